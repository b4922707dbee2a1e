#pragma once
// One value of a sheet's value array and the two ways the import reads it: as an
// integer and as text. A cell's text is a view into the SheetValues it came from
// and lives as long as that.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell::workbook {

struct Cell {
    enum class Type : std::uint8_t { Empty, Number, Text, Bool, Error };

    Type type = Type::Empty;
    double number = 0;      // Number
    bool boolean = false;   // Bool
    std::string_view text;  // Text (UTF-8), Error ("#N/A", "#DIV/0!", ...)

    static Cell makeNumber(double value) { return {Type::Number, value, false, {}}; }
    static Cell makeText(std::string_view value) { return {Type::Text, 0, false, value}; }
    static Cell makeBool(bool value) { return {Type::Bool, 0, value, {}}; }
    static Cell makeError(std::string_view value) { return {Type::Error, 0, false, value}; }
};

// A number rounded to the nearest integer, halves to even; a text holding a
// number ("." or "," as the decimal separator, blanks around it allowed) rounded
// alike; an empty cell 0. Anything else, or a value beyond the 64-bit range,
// throws base::ConversionError.
std::int64_t CellAsInt(const Cell& cell);

// A text unchanged; a number as the general number format writes it ("." as the
// decimal separator, at most 15 significant digits, an exponent only from 1E15 up
// and below 1E-5); "TRUE"/"FALSE"; an error's own text; an empty cell "".
std::string CellAsText(const Cell& cell);

// The number part of CellAsText, for callers that hold a double.
std::string FormatGeneralNumber(double value);

}  // namespace tarnwell::workbook
