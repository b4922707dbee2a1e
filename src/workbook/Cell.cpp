/*
 * Converts sheet cells to integers and to text for the import. CellAsInt rounds numbers, and text
 * that parseNumberText accepts, half to even through roundHalfEven, which throws
 * base::ConversionError beyond the int64 range; the other cell types throw too. CellAsText and the
 * error messages write numbers with FormatGeneralNumber, a fifteen-significant-digit general
 * format.
 */
#include "workbook/Cell.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "base/TextRoutines.h"

namespace tarnwell::workbook {
namespace {

bool isBlank(char c) {
    // Any byte up to space counts, control characters included; UTF-8 sequence bytes are above 127
    // and never blank.
    return static_cast<unsigned char>(c) <= 32;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Sign, digits with at most one "." or ",", optional exponent; nothing else but
// blanks around it. Thousands separators are not numbers here: "1 234" and
// "1,234.5" are refused rather than guessed.
std::optional<double> parseNumberText(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // normal is rebuilt for from_chars, with '+' dropped, ',' turned into '.' and the exponent
    // sign kept: "  -1,5e2 " becomes "-1.5e2", which gives -150.
    std::string normal;
    normal.reserve(text.size());
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') normal += '-';
        ++i;
    }
    const auto takeDigits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) normal += text[i++];
        return i - start;
    };
    std::size_t digits = takeDigits();
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        normal += '.';
        ++i;
        digits += takeDigits();
    }
    // The digits may sit on one side of the separator only, so "5." and ",5" pass, but a lone "."
    // or "-" does not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
        if (takeDigits() == 0) return std::nullopt;
    }
    // Any leftover character, such as a second separator or an inner space, refuses the text.
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) {
        return std::nullopt;  // out of the double range
    }
    return value;
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. shown is used only
// in the message.
std::int64_t roundHalfEven(double value, std::string_view shown) {
    // nearbyint follows the default rounding mode, which is to nearest, ties to even.
    const double rounded = std::nearbyint(value);
    // 2^63 is exact as a double; everything below it converts without overflow.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 ||
        rounded < -9223372036854775808.0) {
        throw base::ConversionError("Число " + std::string(shown) +
                                    " в ячейке не помещается в целое");
    }
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

std::int64_t CellAsInt(const Cell& cell) {
    switch (cell.type) {
        case Cell::Type::Empty:
            return 0;
        case Cell::Type::Number:
            // The message shows the number as FormatGeneralNumber writes it, not the raw double.
            return roundHalfEven(cell.number, FormatGeneralNumber(cell.number));
        case Cell::Type::Text:
            if (const auto value = parseNumberText(cell.text)) {
                return roundHalfEven(*value, cell.text);
            }
            throw base::ConversionError("Текст \"" + std::string(cell.text) +
                                        "\" в ячейке не является числом");
        case Cell::Type::Bool:
            throw base::ConversionError(std::string("Логическое значение ") +
                                        (cell.boolean ? "TRUE" : "FALSE") +
                                        " в ячейке не является числом");
        case Cell::Type::Error:
            throw base::ConversionError("Ошибка " + std::string(cell.text) +
                                        " в ячейке не является числом");
    }
    // Reached only for a type value outside the enum's five.
    throw base::ConversionError("Неизвестный тип ячейки");
}

std::string CellAsText(const Cell& cell) {
    switch (cell.type) {
        case Cell::Type::Empty:
            return {};
        case Cell::Type::Number:
            return FormatGeneralNumber(cell.number);
        case Cell::Type::Text:
        case Cell::Type::Error:
            return std::string(cell.text);
        case Cell::Type::Bool:
            return cell.boolean ? "TRUE" : "FALSE";
    }
    // A type value outside the enum reads as empty text.
    return {};
}

std::string FormatGeneralNumber(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";  // negative zero too

    // Fifteen significant digits, rounded once; the exponent is the rounded one,
    // so 999999999999999.9 counts as 1E15.
    char buffer[32];
    // Scientific notation with 14 decimals gives 15 significant digits, so 1234.5 comes out as
    // 1.23450000000000e+03.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    const std::string_view formatted(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = formatted.front() == '-';
    std::string digits;
    std::size_t i = negative ? 1 : 0;
    // Collects the mantissa digits without point or sign; the exponent follows 'e', with a '+'
    // skipped and a '-' left for from_chars to read.
    for (; i < formatted.size() && formatted[i] != 'e'; ++i) {
        if (isDigit(formatted[i])) digits += formatted[i];
    }
    int exponent = 0;
    const char* exponentText = formatted.data() + i + 1;
    if (*exponentText == '+') ++exponentText;
    std::from_chars(exponentText, end, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // After the trailing zeros are stripped, 1234.5 leaves digits 12345 and exponent 3.
    std::string out = negative ? "-" : "";
    // 1E15 and 1.5E-6 take the exponent form, while 0.00001 is the smallest value kept as a plain
    // decimal.
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        // -exponent - 1 zeros follow the point, so exponent -4 with digits 12 gives 0.00012.
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        // whole digits go before the point: 12345 with exponent 3 gives 1234.5, and 12 with
        // exponent 2 is padded to 120.
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out.append(digits, 0, whole);
            out += '.';
            out.append(digits, whole);
        }
    }
    return out;
}

}  // namespace tarnwell::workbook
