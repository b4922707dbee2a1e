#pragma once
// Guarded reads of one element of a sheet's value array, as the importers and
// the column detection take them: a position outside the array or a value
// that does not convert gives nothing, and the caller keeps its default.
// Positions are wide so that settings plus offsets never overflow.

#include <cstdint>
#include <optional>
#include <string>

#include "workbook/SheetValues.h"

namespace tarnwell::workbook {

// CellAsInt of element (row, column); an empty cell reads 0.
std::optional<std::int64_t> ReadCellInt(const SheetValues& sheet, std::int64_t row,
                                        std::int64_t column);

// As ReadCellInt, but an empty cell gives nothing: for the numbers that name a
// row's group or product, where an empty cell means there is no such row.
std::optional<std::int64_t> ReadCellKey(const SheetValues& sheet, std::int64_t row,
                                        std::int64_t column);

// CellAsText of element (row, column); an empty cell reads "".
std::optional<std::string> ReadCellText(const SheetValues& sheet, std::int64_t row,
                                        std::int64_t column);

}  // namespace tarnwell::workbook
