#pragma once
// Finds the column positions of a supplier's workbook from the texts of its
// header rows, so the user need not count columns. The header row of a sheet
// is the row above its first data row. A column whose header is not found is
// set to 0 (not read): a preset left standing would read some other column.

#include <stdexcept>
#include <string>
#include <vector>

#include "db/ExcelSettings.h"

namespace tarnwell::base {
class Trace;
}

namespace tarnwell::excel {

// Where the headers stand: sheet numbers and first data rows, from 1.
struct HeaderRows {
    int pageCategory = 0;
    int pcRowFirst = 0;
    int pageProduct = 0;
    int ppRowFirst = 0;
};

// The workbook or its header rows cannot serve for detection (no file at the
// path, a header row above the sheet, a header row without any text); the
// message says which, in Russian, for the user.
class ColumnDetectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DetectedColumns {
    db::ExcelSettings settings;
    // Header texts with the column found ("Цена: 6"), in the order of the
    // settings, groups sheet first; and the header texts found nowhere.
    std::vector<std::string> found;
    std::vector<std::string> missing;
};

// The columns as the workbook at path heads them; settings other than columns
// keep their values from start. Texts are compared whole, ASCII letters
// without regard to case; of two columns with the same header the rightmost
// wins, except that the first parameter column is the leftmost
// "Название_Характеристики". Throws ColumnDetectionError as above, and
// workbook::WorkbookError for a workbook that cannot be read or lacks a sheet.
DetectedColumns DetectColumns(const std::string& path, const HeaderRows& rows,
                              const db::ExcelSettings& start, const base::Trace& trace);

// A short summary for the user: the columns found and those not found.
std::string ColumnSummary(const DetectedColumns& detected);

}  // namespace tarnwell::excel
