#pragma once
// Dates written as text ("2017-05-10", "2017-05-10T08:30:00", "08:30:00") turned
// back into the serial numbers spreadsheets store them as, so a date reads the
// same from either workbook format.

#include <optional>
#include <string_view>

namespace tarnwell::workbook {

// Days since 1899-12-30 plus the fraction of the day, with the 1900 system's
// phantom 29 February kept for January and February 1900; nullopt for a text
// that is no such date or time.
std::optional<double> ParseDateSerial(std::string_view text);

}  // namespace tarnwell::workbook
