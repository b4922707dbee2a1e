#pragma once
// The Excel phase of a run: for every enabled Excel supplier, its settings row
// and workbook, then its groups and products sheets. A supplier whose
// settings, workbook or sheets fail ends alone; the suppliers after it are
// imported all the same.

#include <cstdint>
#include <string>

#include "db/ExcelSettings.h"

namespace tarnwell::import {
struct RunContext;
class SupplierErrors;
}  // namespace tarnwell::import

namespace tarnwell::excel {

struct ExcelSupplier {
    std::int64_t id = 0;
    std::string name;
    std::string link;  // the workbook's path
    std::string margin;
};

void ImportExcelFeeds(import::RunContext& ctx);

// Imports one supplier's workbook whose settings row and file exist. Errors
// of the workbook or of a sheet number escape; errors of single products
// go to errors.
void ImportWorkbook(import::RunContext& ctx, const ExcelSupplier& supplier,
                    const db::ExcelSettings& settings, import::SupplierErrors& errors);

}  // namespace tarnwell::excel
