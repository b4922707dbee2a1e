#pragma once
// Finds the column positions of a supplier's workbook from the texts of its
// header rows, so the user need not count columns. The header row of a sheet
// is the row above its first data row.

#include <string>

namespace tarnwell::base {
class Trace;
}

namespace tarnwell::db {
struct ExcelSettings;
}

namespace tarnwell::excel {

// Where the headers stand: sheet numbers and first data rows, from 1.
struct HeaderRows {
    int pageCategory = 0;
    int pcRowFirst = 0;
    int pageProduct = 0;
    int ppRowFirst = 0;
};

// The columns as the workbook at path heads them, starting from start: a
// column whose header text is one of the known ones sets its setting to the
// column's number. Texts are compared whole, ASCII letters without regard to
// case; of two columns with the same header the rightmost wins, except that
// the first parameter column is the leftmost "Название_Характеристики" (and
// 0 when the products sheet has none). No file at path returns start as it
// is. A workbook that cannot be read or lacks a sheet throws workbook::WorkbookError.
db::ExcelSettings DetectColumns(const std::string& path, const HeaderRows& rows,
                                const db::ExcelSettings& start, const base::Trace& trace);

}  // namespace tarnwell::excel
