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

// The sixteen column settings that the header texts can set.
struct ExcelColumns {
    int pcColCategoryId = 0;
    int pcColParentCategoryId = 0;
    int pcColCategoryName = 0;
    int ppColSupplierProductId = 0;
    int ppColSupplierCategoryId = 0;
    int ppColProductVendorCode = 0;
    int ppColProductName = 0;
    int ppColProductDescription = 0;
    int ppColProductPrice = 0;
    int ppColProductCurrency = 0;
    int ppColProductVendor = 0;
    int ppColProductQnt = 0;
    int ppColProductGroup = 0;
    int ppColProductImage = 0;
    int ppParameterColFirst = 0;
    int ppParameterColLast = 0;

    bool operator==(const ExcelColumns&) const = default;
};

ExcelColumns ColumnsOf(const db::ExcelSettings& settings);
void StoreColumns(const ExcelColumns& columns, db::ExcelSettings& settings);

// The columns as the workbook at path heads them, starting from start: a
// column whose header text is one of the known ones sets its setting to the
// column's number. Texts are compared whole, ASCII letters without regard to
// case; of two columns with the same header the rightmost wins, except that
// the first parameter column is the leftmost "Название_Характеристики" (and
// 0 when the products sheet has none). No file at path returns start as it
// is. A workbook that cannot be read or lacks a sheet throws workbook::WorkbookError.
ExcelColumns DetectColumns(const std::string& path, const HeaderRows& rows,
                           const ExcelColumns& start, const base::Trace& trace);

}  // namespace tarnwell::excel
