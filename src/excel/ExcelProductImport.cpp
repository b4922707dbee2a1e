#include "excel/ExcelProductImport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TextRoutines.h"
#include "db/ExcelSettings.h"
#include "db/RowLookup.h"
#include "db/Sql.h"
#include "db/WriteBatch.h"
#include "excel/ExcelImport.h"
#include "import/CategoryMarkups.h"
#include "import/Markup.h"
#include "import/ProductRows.h"
#include "import/RunContext.h"
#include "import/SupplierErrors.h"
#include "import/SupplierRows.h"
#include "workbook/CellReads.h"
#include "workbook/SheetValues.h"

namespace tarnwell::excel {

using db::ExcelSettings;
using workbook::ReadCellInt;
using workbook::ReadCellKey;
using workbook::ReadCellText;
using workbook::SheetValues;

namespace {

std::string text(const SheetValues& sheet, std::int64_t row, std::int64_t column) {
    return ReadCellText(sheet, row, column).value_or(std::string());
}

// The parameter groups of a row: from the first column while at most the last,
// by the step. A group whose name and value columns both lie outside the value
// array reads two empty texts; storing that pair again changes nothing, so a
// run of such groups is stored once and skipped, and a column range far beyond
// the sheet costs no more than the sheet's own columns.
void storeParameters(import::SupplierRows& rows, const import::ProductKey& key,
                     const SheetValues& sheet, std::int64_t row, const ExcelSettings& settings) {
    const std::int64_t last = settings.ppParameterColLast;
    const std::int64_t step = settings.ppParameterStep;  // at least 1 here
    const std::int64_t offsets[2] = {settings.ppParameterName, settings.ppParameterValue};
    const std::int64_t width = sheet.columnCount();

    const auto readsACell = [&](std::int64_t c) {
        return std::any_of(std::begin(offsets), std::end(offsets), [&](std::int64_t offset) {
            return c + offset >= 1 && c + offset <= width;
        });
    };
    // The first group at or after c that reads a cell of the array.
    const auto nextReading = [&](std::int64_t c) -> std::optional<std::int64_t> {
        std::optional<std::int64_t> best;
        for (const std::int64_t offset : offsets) {
            const std::int64_t from = std::max(c, 1 - offset);
            const std::int64_t group = c + (from - c + step - 1) / step * step;
            if (group <= width - offset && (!best || group < *best)) best = group;
        }
        return best;
    };

    // A group whose name and value stand two columns apart has its unit in the
    // column between them, as the marketplace export lays out its
    // "Название_/Измерение_/Значение_Характеристики" columns.
    std::optional<std::int64_t> unitOffset;
    if (std::abs(std::int64_t{settings.ppParameterValue} - settings.ppParameterName) == 2 &&
        step >= 3)
        unitOffset = (settings.ppParameterName + settings.ppParameterValue) / 2;

    std::int64_t c = settings.ppParameterColFirst;
    while (c <= last) {
        if (!readsACell(c)) {
            rows.storeParameter(key, std::string(), std::string(), std::string());
            const auto next = nextReading(c);
            if (!next) break;
            c = *next;
            continue;
        }
        rows.storeParameter(key, text(sheet, row, c + settings.ppParameterName),
                            text(sheet, row, c + settings.ppParameterValue),
                            unitOffset ? text(sheet, row, c + *unitOffset) : std::string());
        c += step;
    }
}

// Pictures stored for this row so far: a later link of the same cell never
// takes over the row of an earlier one that its lookup matches (".../1.jpg"
// is part of ".../1.jpg?w=200", and "a_b.jpg" matches "axb.jpg" through the
// wildcard), which would lose a picture.
struct StoredPicture {
    std::int64_t id;
    std::string link;
};

// The first row of the lookup that this row has not stored yet; 0 when none.
std::int64_t unclaimedId(db::Query& q, db::Sql sql, const std::vector<StoredPicture>& stored) {
    q.exec(std::move(sql));
    std::int64_t id = 0;
    for (; !q.eof(); q.next()) {
        if (q.fieldIsNull(0)) continue;
        const std::int64_t candidate = q.fieldInt(0);
        if (std::none_of(stored.begin(), stored.end(),
                         [&](const StoredPicture& p) { return p.id == candidate; })) {
            id = candidate;
            break;
        }
    }
    q.close();
    return id;
}

void storePicture(db::Query& q, const import::ProductKey& key, const std::string& link,
                  std::vector<StoredPicture>& stored) {
    // An empty piece would match every picture of the product and empty its link.
    if (link.empty()) return;
    if (std::any_of(stored.begin(), stored.end(),
                    [&](const StoredPicture& p) { return p.link == link; }))
        return;

    // The lookup finds the stored link that contains this one, so a link the
    // supplier has shortened or moved keeps its row.
    db::Sql like("SELECT id FROM picture WHERE supplier_id=");
    import::AppendProductKey(like, key);
    like << " AND link LIKE ";
    like.quoted("%" + link + "%");
    std::int64_t row = unclaimedId(q, std::move(like), stored);
    if (row == 0) {
        db::Sql s("INSERT INTO picture (supplier_id, supplier_prod_id, link, en) VALUES (");
        s.integer(key.supplierId) << ", ";
        s.integer(key.number) << ", ";
        s.quoted(link) << ", 1)";
        q.exec(std::move(s));
        db::Sql exact("SELECT id FROM picture WHERE supplier_id=");
        import::AppendProductKey(exact, key);
        exact << " AND link=";
        exact.quoted(link);
        row = unclaimedId(q, std::move(exact), stored);
    }
    if (row > 0) {
        db::Sql s("UPDATE picture SET en=1, link=");
        s.quoted(link) << " WHERE id=";
        s.integer(row);
        q.exec(std::move(s));
        stored.push_back({row, link});
    }
}

void storePictures(db::Query& q, const import::ProductKey& key, const std::string& links) {
    if (links.empty()) return;
    std::vector<StoredPicture> stored;
    std::string_view rest = links;
    while (rest.find(',') != std::string_view::npos) {
        storePicture(q, key, std::string(base::TrimBlanks(base::TextBefore(rest, ","))), stored);
        rest = base::TextAfter(rest, ",");
    }
    storePicture(q, key, std::string(base::TrimBlanks(rest)), stored);
}

// Once per supplier: how many rows held no product number, and the first few
// of them in the log.
void reportSkippedRows(import::RunContext& ctx, const ExcelSupplier& supplier,
                       const std::vector<std::int64_t>& rows) {
    if (rows.empty()) return;
    const std::string count = std::to_string(rows.size());
    ctx.log.AppendMsg("Поставщик: " + supplier.name +
                      ". Пропущено строк без числового кода товара: " + count);
    std::string line = " Поставщик: " + supplier.name +
                       ". Пропущено строк без числового кода товара: " + count + ". Строки: ";
    constexpr std::size_t kShown = 10;
    for (std::size_t i = 0; i < rows.size() && i < kShown; ++i)
        line += (i ? ", " : "") + std::to_string(rows[i]);
    if (rows.size() > kShown) line += "...";
    ctx.trace.line(line);
}

void importRow(import::RunContext& ctx, import::CategoryMarkups& markups,
               import::SupplierRows& rows, const ExcelSupplier& supplier, const SheetValues& sheet,
               const ExcelSettings& s, std::int64_t r, std::int64_t number, bool withParameters) {
    db::Query& q = ctx.writing;
    const import::ProductKey key{supplier.id, number, std::nullopt};
    import::ProductRow p;

    // In stock when the cell holds "+" or a count above 0.
    if (text(sheet, r, s.ppColProductQnt) == "+") {
        p.quantity = 1;
    } else {
        try {
            p.quantity =
                std::max<std::int64_t>(ReadCellInt(sheet, r, s.ppColProductQnt).value_or(0), 0);
        } catch (const std::exception&) {
            p.quantity = 0;  // "-", "нет", any other text
        }
    }
    p.stockStatus = p.quantity > 0 ? 1 : 0;

    p.variantGroup = ReadCellInt(sheet, r, s.ppColProductGroup).value_or(0);
    if (p.variantGroup > 0) rows.storeVariantGroup(p.variantGroup);

    p.category = ReadCellInt(sheet, r, s.ppColSupplierCategoryId).value_or(0);
    const import::CategoryMarkup& markup = markups.of(p.category);
    p.disabled = markup.disabled;

    p.name = text(sheet, r, s.ppColProductName);
    ctx.trace.detail(" ProductName: " + p.name);
    p.name = base::StripCData(p.name);
    ctx.trace.detail(" ProductName: " + p.name);

    p.vendor = base::StripCData(text(sheet, r, s.ppColProductVendor));
    p.vendorCode = base::StripCData(text(sheet, r, s.ppColProductVendorCode));
    p.description =
        base::CleanDescription(base::StripCData(text(sheet, r, s.ppColProductDescription)));
    p.currency = text(sheet, r, s.ppColProductCurrency);

    const std::string priceText =
        ReadCellText(sheet, r, s.ppColProductPrice).value_or(std::string("0.00"));
    ctx.trace.line(" TmpStr: " + priceText);
    const float supplierPrice = base::ToSingle(base::ParseFloat(base::NormalizeNumber(priceText)));
    p.price = import::ApplyMarkup(supplierPrice, markup.rule, markup.disabled, supplier.margin,
                                  true, ctx.trace);
    if (ctx.trace.debug()) ctx.trace.line(" ProductPrice: " + base::FormatFixed2(p.price));

    rows.storeProduct(key, p);
    if (withParameters) storeParameters(rows, key, sheet, r, s);
    storePictures(q, key, text(sheet, r, s.ppColProductImage));
}

}  // namespace

void ImportExcelProducts(import::RunContext& ctx, const ExcelSupplier& supplier,
                         const SheetValues& sheet, const ExcelSettings& settings,
                         import::SupplierErrors& errors) {
    if (ctx.trace.debug()) ctx.trace.line(" Найдено строк: " + std::to_string(sheet.lastRow()));

    // A step below 1 would never leave the first parameter column.
    const bool withParameters = settings.ppParameterStep >= 1;
    if (!withParameters && settings.ppParameterColFirst <= settings.ppParameterColLast) {
        ctx.trace.line(" Err: Шаг колонок параметров (pp_parameter_step) равен " +
                       std::to_string(settings.ppParameterStep) +
                       ", а должен быть не меньше 1: параметры товаров не сохраняются");
    }

    std::vector<std::int64_t> skipped;
    import::CategoryMarkups markups(ctx.writing, supplier.id, true);
    db::WriteBatch batch(ctx.connection);
    import::SupplierRows rows(ctx.writing, supplier.id, false);
    // Rows above the array hold no product number, so they would be skipped anyway.
    const std::int64_t first = std::max<std::int64_t>(settings.ppRowFirst, 1);
    for (std::int64_t r = first; r <= sheet.lastRow(); ++r) {
        // A row without a product number is no product: stored, every such
        // row (the empty ones at a sheet's end among them) would merge into
        // one nameless product numbered 0, published at price 0.00.
        const auto number = ReadCellKey(sheet, r, settings.ppColSupplierProductId);
        if (!number) {
            // A blank cell ends nothing worth telling; a text there (a group's
            // title row, "по запиту") is a row the shop may have expected.
            if (!text(sheet, r, settings.ppColSupplierProductId).empty()) skipped.push_back(r);
            continue;
        }

        ctx.writing.close();
        batch.step();
        try {
            importRow(ctx, markups, rows, supplier, sheet, settings, r, *number, withParameters);
        } catch (const std::exception& e) {
            errors.item(". Строка: ", std::to_string(r), e);
        }
    }
    ctx.writing.close();
    rows.switchOffUnseen(batch);
    batch.finish();
    ctx.refreshedSuppliers.push_back(supplier.id);
    reportSkippedRows(ctx, supplier, skipped);
}

}  // namespace tarnwell::excel
