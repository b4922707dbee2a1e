/*
 * Finds column positions from header texts. DetectColumns copies the start settings, zeroes every
 * column member that the two header tables and the parameter range name, then walks the header row
 * of the groups sheet and then of the products sheet. Each header text that matches a table entry
 * has its column number written through that entry's member pointer. The same tables then drive
 * the report, which sorts each header into found or missing, and ColumnSummary turns that report
 * into the text shown to the user.
 */
#include "excel/ColumnDetection.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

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

// Pairs a header text with the settings member that takes its column; the code writes through the
// pointer as found.*header.column, so one table serves matching, zeroing and reporting.
struct Header {
    std::string_view text;
    int ExcelSettings::*column;
};

// The order here is the order of the groups sheet's lines in found and missing.
constexpr Header kGroupHeaders[] = {
    {"Номер_группы", &ExcelSettings::pcColCategoryId},
    {"Номер_родителя", &ExcelSettings::pcColParentCategoryId},
    {"Название_группы", &ExcelSettings::pcColCategoryName},
};

// Every column headed by this text counts as a parameter column; only the leftmost and the
// rightmost are kept.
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
    // Unequal byte lengths never match, which also keeps b[i] in range inside the loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only bytes 'A' to 'Z' are lowered, so "ID_группы_разновидностей" matches
        // "id_группы_разновидностей", but Cyrillic letters in a different case do not.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Calls match(column, text) for each column of the header row, left to right.
// A header row above the sheet, or one without any text, cannot be what the
// user meant: reading on would set every column to 0.
template <typename Match>
void walkHeaderRow(const SheetValues& sheet, int page, int rowFirst, const base::Trace& trace,
                   Match match) {
    // Computed in 64 bits so that subtracting 1 cannot overflow int. For example, rowFirst 5 gives
    // header row 4, while rowFirst 1 or 0 gives 0 or below and throws.
    const std::int64_t header = static_cast<std::int64_t>(rowFirst) - 1;
    if (header < 1)
        throw ColumnDetectionError("Лист " + std::to_string(page) + ": первая строка данных " +
                                   std::to_string(rowFirst) + ", над ней нет строки заголовков.");
    // The texts are collected before any match call, so a row with no text throws before match has
    // written any column.
    std::vector<std::string> texts;
    bool any = false;
    for (int c = 1; c <= sheet.lastColumn(); ++c) {
        // A cell outside the array counts as an empty text.
        texts.push_back(ReadCellText(sheet, header, c).value_or(std::string()));
        if (!texts.back().empty()) any = true;
    }
    if (!any)
        throw ColumnDetectionError("Лист " + std::to_string(page) + ": в строке " +
                                   std::to_string(header) + " нет заголовков.");
    // Column numbers run from 1, while texts is indexed from 0.
    for (int c = 1; c <= static_cast<int>(texts.size()); ++c) {
        trace.detail(" TmpStr: " + texts[static_cast<std::size_t>(c - 1)]);
        match(c, texts[static_cast<std::size_t>(c - 1)]);
    }
}

// "Номер_группы" heads a column on both sheets, so each line names its sheet.
void report(DetectedColumns& detected, std::string_view sheet, std::string_view header,
            int column) {
    // For example, sheet "товары: ", header "Цена" and column 6 give "товары: Цена: 6". Column 0
    // puts "товары: Цена" into missing instead.
    const std::string name = std::string(sheet) + std::string(header);
    if (column > 0)
        detected.found.push_back(name + ": " + std::to_string(column));
    else
        detected.missing.push_back(name);
}

}  // namespace

DetectedColumns DetectColumns(const std::string& path, const HeaderRows& rows,
                              const ExcelSettings& start, const base::Trace& trace) {
    // With the error_code overload, a path whose check fails counts as no file rather than
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw ColumnDetectionError("Файл не найден: " + path);

    DetectedColumns detected;
    ExcelSettings& found = detected.settings;
    // Settings that are not columns keep their start values.
    found = start;
    // Zeroed first, so a header found nowhere leaves its column at 0 rather than the start value.
    for (const Header& header : kGroupHeaders) found.*header.column = 0;
    for (const Header& header : kProductHeaders) found.*header.column = 0;
    found.ppParameterColFirst = 0;
    found.ppParameterColLast = 0;

    trace.line(" " + path);
    const std::unique_ptr<Workbook> book = Workbook::open(path);
    // Both sheet numbers are checked before either is read.
    book->sheetName(rows.pageCategory);
    book->sheetName(rows.pageProduct);

    // Held in an optional so it can be reset before the products sheet is read, which keeps only
    // one sheet's values at a time.
    std::optional<SheetValues> sheet = book->readSheet(rows.pageCategory);
    walkHeaderRow(*sheet, rows.pageCategory, rows.pcRowFirst, trace,
                  [&](int column, const std::string& text) {
                      for (const Header& header : kGroupHeaders)
                          if (sameHeader(text, header.text)) found.*header.column = column;
                  });

    // One sheet for both lists is read once.
    if (rows.pageProduct != rows.pageCategory) {
        sheet.reset();
        sheet = book->readSheet(rows.pageProduct);
    }
    walkHeaderRow(*sheet, rows.pageProduct, rows.ppRowFirst, trace,
                  [&](int column, const std::string& text) {
                      for (const Header& header : kProductHeaders)
                          if (sameHeader(text, header.text)) found.*header.column = column;
                      // For example, parameter headers in columns 12, 15 and 18 give first 12 (set
                      // once, while still 0) and last 18 (overwritten each time).
                      if (sameHeader(text, kParameterHeader)) {
                          if (found.ppParameterColFirst == 0) found.ppParameterColFirst = column;
                          found.ppParameterColLast = column;
                      }
                  });

    constexpr std::string_view kGroups = "группы: ";
    constexpr std::string_view kProducts = "товары: ";
    for (const Header& header : kGroupHeaders)
        report(detected, kGroups, header.text, found.*header.column);
    for (const Header& header : kProductHeaders)
        report(detected, kProducts, header.text, found.*header.column);
    // First is 0 only when no column carried the parameter header; in that case last is still 0 as
    // well.
    if (found.ppParameterColFirst > 0)
        detected.found.push_back(std::string(kProducts) + std::string(kParameterHeader) + ": " +
                                 std::to_string(found.ppParameterColFirst) + "–" +
                                 std::to_string(found.ppParameterColLast));
    else
        detected.missing.push_back(std::string(kProducts) + std::string(kParameterHeader));
    return detected;
}

// Each section reads " нет" when its list is empty, so the user always sees both headings.
std::string ColumnSummary(const DetectedColumns& detected) {
    std::string text = "Найдены колонки:";
    if (detected.found.empty()) text += " нет";
    for (const std::string& line : detected.found) text += "\n  " + line;
    text += "\n\nНе найдены (колонка 0, не читается):";
    if (detected.missing.empty()) text += " нет";
    for (const std::string& line : detected.missing) text += "\n  " + line;
    return text;
}

}  // namespace tarnwell::excel
