#pragma once
// The value array of one sheet: the cells of its used range, the smallest block
// that holds every cell with a value (formatting alone does not count). The
// array is indexed from 1, row then column, counted from the block's top-left
// cell; the bounds are given in the sheet's own row and column numbers. When the
// block starts in A1 the two agree, which is how price lists are laid out.
//
// Only cells with a value are stored, twelve bytes each, texts as numbers into
// the workbook's shared strings or the sheet's own pool, so a sheet costs about
// what its values need however far its formatting reaches.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "workbook/Cell.h"
#include "workbook/StringPool.h"

namespace tarnwell::workbook {

class SheetValues {
public:
    class Builder;

    static constexpr std::uint32_t kMaxRows = 1048576;
    static constexpr std::uint32_t kMaxColumns = 16384;

    // Sheet row and column of the used range's last cell, the loop bounds of the
    // import. An empty sheet names A1, as spreadsheet programs do, with an empty
    // array behind it.
    int lastRow() const { return m_firstRow + (m_rowCount > 0 ? m_rowCount - 1 : 0); }
    int lastColumn() const { return m_firstColumn + (m_columnCount > 0 ? m_columnCount - 1 : 0); }
    // Sheet row and column of the used range's top-left cell.
    int firstRow() const { return m_firstRow; }
    int firstColumn() const { return m_firstColumn; }
    // Size of the array.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }

    // Element (row, column) of the array, both from 1; throws std::out_of_range
    // outside it. Texts point into this object.
    Cell at(int row, int column) const;

    // Cells that hold a value.
    std::size_t valueCount() const;

private:
    enum class Kind : std::uint8_t { Number, Bool, Error, SharedText, OwnText };
    struct Stored {
        std::uint32_t payload[2];  // a double, a bool or a text's number
        std::uint16_t column;      // sheet column minus 1
        Kind kind;
    };
    struct Row {
        std::uint32_t number;  // sheet row
        std::vector<Stored> cells;
    };

    Cell toCell(const Stored& stored) const;

    std::vector<Row> m_rows;  // ascending, only rows with values
    std::shared_ptr<const StringPool> m_shared;
    StringPool m_own;
    int m_firstRow = 1;
    int m_firstColumn = 1;
    int m_rowCount = 0;
    int m_columnCount = 0;
};

// Collects a sheet's cells in any order (later values of a cell win) and makes
// the value array. Rows and columns are the sheet's own, from 1.
class SheetValues::Builder {
public:
    explicit Builder(std::shared_ptr<const StringPool> shared = nullptr);

    void addNumber(std::uint32_t row, std::uint32_t column, double value);
    // An empty text is no value.
    void addText(std::uint32_t row, std::uint32_t column, std::string_view text);
    // A text of the shared pool; throws std::out_of_range for a number it lacks.
    void addSharedText(std::uint32_t row, std::uint32_t column, std::uint32_t index);
    void addBool(std::uint32_t row, std::uint32_t column, bool value);
    void addError(std::uint32_t row, std::uint32_t column, std::string_view text);

    SheetValues finish();

private:
    void add(std::uint32_t row, std::uint32_t column, Kind kind, std::uint64_t payload);

    SheetValues m_values;
    bool m_needsSort = false;
    std::size_t m_lastRowSize = 0;
};

}  // namespace tarnwell::workbook
