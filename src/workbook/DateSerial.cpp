/*
 * Turns date and time text into a spreadsheet serial number. ParseDateSerial trims spaces and a
 * trailing Z and hands a bare time to dayFraction. Otherwise it reads a fixed-width
 * year-month-day, adds an optional time after T or a space, and counts days from 1899-12-30 with
 * daysFromCivil.
 */
#include "workbook/DateSerial.h"

#include <charconv>
#include <cstdint>

namespace tarnwell::workbook {
namespace {

// Day count relative to 1970-01-01, with March taken as the first month so the leap day ends the
// year; for 1970-01-01 the year becomes 1969, era 4, year of era 369, day of year 306, day of era
// 135080, and 4 * 146097 + 135080 - 719468 gives 0.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

template <typename T>
bool readNumber(std::string_view text, std::size_t at, std::size_t length, T& into) {
    if (at + length > text.size()) return false;
    const auto result = std::from_chars(text.data() + at, text.data() + at + length, into);
    return result.ec == std::errc() && result.ptr == text.data() + at + length;
}

// "HH:MM" or "HH:MM:SS[.fff]" as a fraction of a day.
std::optional<double> dayFraction(std::string_view text) {
    unsigned hour = 0, minute = 0;
    double second = 0;
    if (text.size() < 5 || text[2] != ':' || !readNumber(text, 0, 2, hour) ||
        !readNumber(text, 3, 2, minute) || hour > 23 || minute > 59) {
        return std::nullopt;
    }
    if (text.size() > 5) {
        if (text[5] != ':' || !readNumber(text, 6, text.size() - 6, second) || second < 0 ||
            second >= 61) {
            return std::nullopt;
        }
    }
    // "08:30:00" gives (28800 + 1800 + 0) / 86400 = 0.354166…; the bound of 61 lets a seconds
    // value of 60.x through.
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

}  // namespace

std::optional<double> ParseDateSerial(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == 'Z')) text.remove_suffix(1);
    // A colon as third character marks a bare time such as "08:30"; a date has its dash at index 4
    // instead.
    if (text.size() >= 3 && text[2] == ':') return dayFraction(text);

    int year = 0;
    unsigned month = 0, day = 0;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !readNumber(text, 0, 4, year) ||
        !readNumber(text, 5, 2, month) || !readNumber(text, 8, 2, day) || month < 1 || month > 12 ||
        day < 1 || day > 31) {
        return std::nullopt;
    }
    double fraction = 0;
    if (text.size() > 10) {
        if (text[10] != 'T' && text[10] != ' ') return std::nullopt;
        const auto time = dayFraction(text.substr(11));
        if (!time) return std::nullopt;
        fraction = *time;
    }
    double serial =
        static_cast<double>(daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30));
    // 1900-02-28 lies 60 days after 1899-12-30 and becomes 59, while 1900-03-01 lies 61 days after
    // and stays 61, so serial 60 is left for the phantom 29 February.
    if (serial > 0 && serial < 61) serial -= 1;
    return serial + fraction;
}

}  // namespace tarnwell::workbook
