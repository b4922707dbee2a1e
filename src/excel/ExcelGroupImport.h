#pragma once
// The groups sheet of a supplier's workbook: one supplier category per row,
// stored with en = 1 and never with a markup, so the shop's rules survive.

#include <cstdint>

namespace tarnwell::import {
struct RunContext;
}
namespace tarnwell::db {
struct ExcelSettings;
}
namespace tarnwell::workbook {
class SheetValues;
}

namespace tarnwell::excel {

// Stores every row from pc_row_first to the sheet's last row that has a group
// number. An error of a statement ends the sheet with its " Err: " line; the
// groups stored before it stay. Only a failing commit escapes.
void ImportExcelGroups(import::RunContext& ctx, std::int64_t supplierId,
                       const workbook::SheetValues& sheet, const db::ExcelSettings& settings);

}  // namespace tarnwell::excel
