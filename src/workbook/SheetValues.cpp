/*
 * Builds and reads a sheet's sparse value array. The Builder's add checks bounds and packs each
 * value into a Stored entry: eight payload bytes, a zero-based column and a kind. It appends the
 * entry to the last row or to a new one and flags any row or column that arrives out of order;
 * finish then sorts and deduplicates once and derives the used range from the rows. at maps array
 * coordinates to sheet coordinates and finds the row and cell by direct index first, binary search
 * second. toCell turns the payload back into a Cell, taking texts from the shared pool or the
 * sheet's own pool.
 */
#include "workbook/SheetValues.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace tarnwell::workbook {
namespace {

std::uint64_t payloadOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

Cell SheetValues::at(int row, int column) const {
    if (row < 1 || row > m_rowCount || column < 1 || column > m_columnCount) {
        throw std::out_of_range("Ячейка (" + std::to_string(row) + ", " + std::to_string(column) +
                                ") вне массива значений листа (" + std::to_string(m_rowCount) +
                                " x " + std::to_string(m_columnCount) + ")");
    }
    // Array row 1 is the first used sheet row: with m_firstRow 5, array row 3 is sheet row 7.
    const auto sheetRow = static_cast<std::uint32_t>(m_firstRow + row - 1);
    const Row* found = nullptr;
    // Price lists fill nearly every row, so the row usually sits at its own index.
    if (static_cast<std::size_t>(row - 1) < m_rows.size() && m_rows[row - 1].number == sheetRow) {
        found = &m_rows[row - 1];
    } else {
        const auto it =
            std::lower_bound(m_rows.begin(), m_rows.end(), sheetRow,
                             [](const Row& r, std::uint32_t number) { return r.number < number; });
        // A row with no values reads as an empty Cell, as does a missing cell below.
        if (it == m_rows.end() || it->number != sheetRow) return {};
        found = &*it;
    }
    // Stored columns are sheet column minus 1 and m_firstColumn is a sheet column, hence minus 2:
    // with m_firstColumn 3, array column 1 is stored column 2, sheet column C.
    const auto stored = static_cast<std::uint16_t>(m_firstColumn + column - 2);
    const auto& cells = found->cells;
    // Every row holds at least one cell, because add pushes a cell right after creating its row,
    // so front() is valid; in a row without gaps a cell sits at its offset from the first column,
    // and the unsigned guess is used only after stored >= front has been checked.
    const auto guess = static_cast<std::size_t>(stored - (cells.front().column));
    if (stored >= cells.front().column && guess < cells.size() && cells[guess].column == stored) {
        return toCell(cells[guess]);
    }
    const auto it = std::lower_bound(cells.begin(), cells.end(), stored,
                                     [](const Stored& s, std::uint16_t c) { return s.column < c; });
    if (it == cells.end() || it->column != stored) return {};
    return toCell(*it);
}

std::size_t SheetValues::valueCount() const {
    std::size_t count = 0;
    for (const auto& row : m_rows) count += row.cells.size();
    return count;
}

Cell SheetValues::toCell(const Stored& stored) const {
    std::uint64_t payload = 0;
    std::memcpy(&payload, stored.payload, sizeof payload);
    // Texts and errors keep their pool number in the low 32 bits of the payload.
    const auto index = static_cast<std::uint32_t>(payload);
    switch (stored.kind) {
        case Kind::Number: {
            double value = 0;
            std::memcpy(&value, &payload, sizeof value);
            return Cell::makeNumber(value);
        }
        case Kind::Bool:
            return Cell::makeBool(payload != 0);
        case Kind::Error:
            // Error texts live in the sheet's own pool, like plain texts.
            return Cell::makeError(m_own.at(index));
        case Kind::SharedText:
            return Cell::makeText(m_shared->at(index));
        case Kind::OwnText:
            return Cell::makeText(m_own.at(index));
    }
    return {};
}

SheetValues::Builder::Builder(std::shared_ptr<const StringPool> shared) {
    m_values.m_shared = std::move(shared);
}

void SheetValues::Builder::addNumber(std::uint32_t row, std::uint32_t column, double value) {
    add(row, column, Kind::Number, payloadOf(value));
}

void SheetValues::Builder::addText(std::uint32_t row, std::uint32_t column, std::string_view text) {
    if (text.empty()) return;
    add(row, column, Kind::OwnText, m_values.m_own.add(text));
}

void SheetValues::Builder::addSharedText(std::uint32_t row, std::uint32_t column,
                                         std::uint32_t index) {
    // Checked while building, so a bad number fails here and not later in at.
    if (!m_values.m_shared || index >= m_values.m_shared->size()) {
        throw std::out_of_range("нет общей строки номер " + std::to_string(index));
    }
    // An empty shared text counts as no value, the same as in addText.
    if (m_values.m_shared->at(index).empty()) return;
    add(row, column, Kind::SharedText, index);
}

void SheetValues::Builder::addBool(std::uint32_t row, std::uint32_t column, bool value) {
    add(row, column, Kind::Bool, value ? 1 : 0);
}

void SheetValues::Builder::addError(std::uint32_t row, std::uint32_t column,
                                    std::string_view text) {
    add(row, column, Kind::Error, m_values.m_own.add(text));
}

void SheetValues::Builder::add(std::uint32_t row, std::uint32_t column, Kind kind,
                               std::uint64_t payload) {
    // These checks keep column - 1 within 0..16383, so it fits the 16-bit column field.
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        throw std::out_of_range("ячейка (" + std::to_string(row) + ", " + std::to_string(column) +
                                ") вне листа");
    }
    Stored stored{};
    std::memcpy(stored.payload, &payload, sizeof payload);
    stored.column = static_cast<std::uint16_t>(column - 1);
    stored.kind = kind;

    auto& rows = m_values.m_rows;
    // A new row starts whenever the row number changes; going back to a lower number, even one
    // already seen (rows 1, 2, 1), flags a sort, and finish merges the repeated rows.
    if (rows.empty() || rows.back().number != row) {
        if (!rows.empty() && rows.back().number > row) m_needsSort = true;
        // The new row reserves as many cells as the previous row ended with, so rows of equal
        // width allocate once.
        if (!rows.empty()) m_lastRowSize = rows.back().cells.size();
        rows.push_back(Row{row, {}});
        rows.back().cells.reserve(m_lastRowSize);
    } else if (rows.back().cells.back().column >= stored.column) {
        m_needsSort = true;
    }
    rows.back().cells.push_back(stored);
}

SheetValues SheetValues::Builder::finish() {
    auto& rows = m_values.m_rows;
    if (m_needsSort) {
        // Out-of-order input is rare; settle it once here: rows and cells by
        // number, the later of two values for one cell winning.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row& a, const Row& b) { return a.number < b.number; });
        // Rows with the same number are joined in arrival order, so later values stay behind
        // earlier ones.
        std::vector<Row> merged;
        for (auto& row : rows) {
            if (!merged.empty() && merged.back().number == row.number) {
                auto& into = merged.back().cells;
                into.insert(into.end(), row.cells.begin(), row.cells.end());
            } else {
                merged.push_back(std::move(row));
            }
        }
        for (auto& row : merged) {
            auto& cells = row.cells;
            // The stable sort keeps arrival order within a column and the loop keeps the last
            // entry: setting (2, 3) to 5 and then to 7 leaves 7.
            std::stable_sort(cells.begin(), cells.end(),
                             [](const Stored& a, const Stored& b) { return a.column < b.column; });
            std::vector<Stored> unique;
            unique.reserve(cells.size());
            for (const auto& cell : cells) {
                if (!unique.empty() && unique.back().column == cell.column) {
                    unique.back() = cell;
                } else {
                    unique.push_back(cell);
                }
            }
            cells = std::move(unique);
        }
        rows = std::move(merged);
        m_needsSort = false;
    }

    // Without a sort, add already kept rows ascending and cells strictly ascending, so the front
    // and back of each row are its lowest and highest columns; values only in B2 and D5 give first
    // row 2, row count 4, first column 2, column count 3.
    if (!rows.empty()) {
        std::uint16_t minColumn = std::numeric_limits<std::uint16_t>::max();
        std::uint16_t maxColumn = 0;
        for (const auto& row : rows) {
            minColumn = std::min(minColumn, row.cells.front().column);
            maxColumn = std::max(maxColumn, row.cells.back().column);
        }
        m_values.m_firstRow = static_cast<int>(rows.front().number);
        m_values.m_rowCount = static_cast<int>(rows.back().number - rows.front().number + 1);
        m_values.m_firstColumn = minColumn + 1;
        m_values.m_columnCount = maxColumn - minColumn + 1;
    }
    // An empty builder leaves the defaults: first row and column 1 with a zero-sized array.
    // m_values is moved out, so a builder serves a single finish.
    m_values.m_own.shrinkToFit();
    return std::move(m_values);
}

}  // namespace tarnwell::workbook
