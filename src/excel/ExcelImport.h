#pragma once
// The Excel phase of a run: for every enabled Excel supplier, its settings row
// and workbook, then its groups and products sheets.

#include <cstdint>
#include <string>

#include "excel/ExcelSettings.h"

namespace tarnwell::run {
struct RunContext;
}

namespace tarnwell::excel {

struct ExcelSupplier {
    std::int64_t id = 0;
    std::string name;
    std::string link;  // the workbook's path
    std::string margin;
};

void ImportExcelFeeds(run::RunContext& ctx);

// Imports one supplier's workbook whose settings row and file exist.
void ImportWorkbook(run::RunContext& ctx, const ExcelSupplier& supplier,
                    const ExcelSettings& settings);

}  // namespace tarnwell::excel
