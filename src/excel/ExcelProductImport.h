#pragma once
// The products sheet of a supplier's workbook: one product per row, with its
// variant group, parameters and pictures, at the price its category's or the
// supplier's markup gives.

namespace tarnwell::import {
struct RunContext;
class SupplierErrors;
}  // namespace tarnwell::import

namespace tarnwell::db {
struct ExcelSettings;
}
namespace tarnwell::workbook {
class SheetValues;
}

namespace tarnwell::excel {

struct ExcelSupplier;

// Stores every row from pp_row_first to the sheet's last row that has a
// product number. An error in a row (a price or markup rule that does not
// convert, a failing statement) ends only that row and goes to errors; the
// rows before and after it are stored. Only a failing commit escapes.
void ImportExcelProducts(import::RunContext& ctx, const ExcelSupplier& supplier,
                         const workbook::SheetValues& sheet, const db::ExcelSettings& settings,
                         import::SupplierErrors& errors);

}  // namespace tarnwell::excel
