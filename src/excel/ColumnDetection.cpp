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
    int ExcelColumns::*column;
};

constexpr Header kGroupHeaders[] = {
    {"Номер_группы", &ExcelColumns::pcColCategoryId},
    {"Номер_родителя", &ExcelColumns::pcColParentCategoryId},
    {"Название_группы", &ExcelColumns::pcColCategoryName},
};

constexpr std::string_view kParameterHeader = "Название_Характеристики";

constexpr Header kProductHeaders[] = {
    {"Уникальный_идентификатор", &ExcelColumns::ppColSupplierProductId},
    {"Номер_группы", &ExcelColumns::ppColSupplierCategoryId},
    {"Код_товара", &ExcelColumns::ppColProductVendorCode},
    {"Название_позиции", &ExcelColumns::ppColProductName},
    {"Описание", &ExcelColumns::ppColProductDescription},
    {"Цена", &ExcelColumns::ppColProductPrice},
    {"Валюта", &ExcelColumns::ppColProductCurrency},
    {"Производитель", &ExcelColumns::ppColProductVendor},
    {"Наличие", &ExcelColumns::ppColProductQnt},
    {"ID_группы_разновидностей", &ExcelColumns::ppColProductGroup},
    {"Ссылка_изображения", &ExcelColumns::ppColProductImage},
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

ExcelColumns ColumnsOf(const ExcelSettings& s) {
    return {s.pcColCategoryId,        s.pcColParentCategoryId,   s.pcColCategoryName,
            s.ppColSupplierProductId, s.ppColSupplierCategoryId, s.ppColProductVendorCode,
            s.ppColProductName,       s.ppColProductDescription, s.ppColProductPrice,
            s.ppColProductCurrency,   s.ppColProductVendor,      s.ppColProductQnt,
            s.ppColProductGroup,      s.ppColProductImage,       s.ppParameterColFirst,
            s.ppParameterColLast};
}

void StoreColumns(const ExcelColumns& c, ExcelSettings& s) {
    s.pcColCategoryId = c.pcColCategoryId;
    s.pcColParentCategoryId = c.pcColParentCategoryId;
    s.pcColCategoryName = c.pcColCategoryName;
    s.ppColSupplierProductId = c.ppColSupplierProductId;
    s.ppColSupplierCategoryId = c.ppColSupplierCategoryId;
    s.ppColProductVendorCode = c.ppColProductVendorCode;
    s.ppColProductName = c.ppColProductName;
    s.ppColProductDescription = c.ppColProductDescription;
    s.ppColProductPrice = c.ppColProductPrice;
    s.ppColProductCurrency = c.ppColProductCurrency;
    s.ppColProductVendor = c.ppColProductVendor;
    s.ppColProductQnt = c.ppColProductQnt;
    s.ppColProductGroup = c.ppColProductGroup;
    s.ppColProductImage = c.ppColProductImage;
    s.ppParameterColFirst = c.ppParameterColFirst;
    s.ppParameterColLast = c.ppParameterColLast;
}

ExcelColumns DetectColumns(const std::string& path, const HeaderRows& rows,
                           const ExcelColumns& start, const base::Trace& trace) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return start;

    ExcelColumns found = start;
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
