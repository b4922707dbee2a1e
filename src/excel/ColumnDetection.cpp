#include "excel/ColumnDetection.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/Trace.h"
#include "db/ExcelSettings.h"
#include "workbook/CellReads.h"
#include "workbook/SheetValues.h"
#include "workbook/Workbook.h"

namespace tarnwell::excel {

using db::ExcelSettings;
using workbook::ReadCellText;
using workbook::SheetValues;
using workbook::Workbook;

namespace {

struct Header {
    std::string_view text;
    int ExcelSettings::*column;
};

constexpr Header kGroupHeaders[] = {
    {"Номер_группы", &ExcelSettings::pcColCategoryId},
    {"Номер_родителя", &ExcelSettings::pcColParentCategoryId},
    {"Название_группы", &ExcelSettings::pcColCategoryName},
};

constexpr std::string_view kParameterHeader = "Название_Характеристики";

constexpr Header kProductHeaders[] = {
    {"Уникальный_идентификатор", &ExcelSettings::ppColSupplierProductId},
    {"Номер_группы", &ExcelSettings::ppColSupplierCategoryId},
    {"Код_товара", &ExcelSettings::ppColProductVendorCode},
    {"Название_позиции", &ExcelSettings::ppColProductName},
    {"Описание", &ExcelSettings::ppColProductDescription},
    {"Цена", &ExcelSettings::ppColProductPrice},
    {"Валюта", &ExcelSettings::ppColProductCurrency},
    {"Производитель", &ExcelSettings::ppColProductVendor},
    {"Наличие", &ExcelSettings::ppColProductQnt},
    {"ID_группы_разновидностей", &ExcelSettings::ppColProductGroup},
    {"Ссылка_изображения", &ExcelSettings::ppColProductImage},
};

// Whole texts; only the ASCII letters fold (a byte of a multi-byte character
// is never one, so Cyrillic must match exactly).
bool sameHeader(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Calls match(column, text) for each column of the header row, left to right.
template <typename Match>
void walkHeaderRow(const SheetValues& sheet, int rowFirst, const base::Trace& trace, Match match) {
    const std::int64_t header = static_cast<std::int64_t>(rowFirst) - 1;
    for (int c = 1; c <= sheet.lastColumn(); ++c) {
        // A cell outside the array counts as an empty text.
        const std::string text = ReadCellText(sheet, header, c).value_or(std::string());
        trace.detail(" TmpStr: " + text);
        match(c, text);
    }
}

}  // namespace

ExcelSettings DetectColumns(const std::string& path, const HeaderRows& rows,
                            const ExcelSettings& start, const base::Trace& trace) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return start;

    ExcelSettings found = start;
    trace.line(" " + path);
    const std::unique_ptr<Workbook> book = Workbook::open(path);

    std::optional<SheetValues> sheet = book->readSheet(rows.pageCategory);
    walkHeaderRow(*sheet, rows.pcRowFirst, trace, [&](int column, const std::string& text) {
        for (const Header& header : kGroupHeaders)
            if (sameHeader(text, header.text)) found.*header.column = column;
    });

    // One sheet for both lists is read once.
    if (rows.pageProduct != rows.pageCategory) {
        sheet.reset();
        sheet = book->readSheet(rows.pageProduct);
    }
    found.ppParameterColFirst = 0;
    walkHeaderRow(*sheet, rows.ppRowFirst, trace, [&](int column, const std::string& text) {
        for (const Header& header : kProductHeaders)
            if (sameHeader(text, header.text)) found.*header.column = column;
        if (sameHeader(text, kParameterHeader)) {
            if (found.ppParameterColFirst == 0) found.ppParameterColFirst = column;
            found.ppParameterColLast = column;
        }
    });
    return found;
}

}  // namespace tarnwell::excel
