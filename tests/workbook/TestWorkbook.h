#pragma once
// Small .xlsx workbooks written by the tests themselves: each sheet a table of
// numbers and texts from A1, an empty cell where a row is short or holds
// nothing. Texts are inline strings, so every character stays as given.

#include <string>
#include <variant>
#include <vector>

namespace tarnwell::test {

using TestCell = std::variant<std::monostate, double, std::string>;
using TestRow = std::vector<TestCell>;
using TestSheet = std::vector<TestRow>;

// Throws std::runtime_error when the file cannot be written.
void WriteXlsx(const std::string& path, const std::vector<TestSheet>& sheets);

}  // namespace tarnwell::test
