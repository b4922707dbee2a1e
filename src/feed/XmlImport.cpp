#include "feed/XmlImport.h"

#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "base/TextRoutines.h"
#include "db/RowLookup.h"
#include "db/Sql.h"
#include "db/WriteBatch.h"
#include "feed/FeedText.h"
#include "feed/XmlValue.h"
#include "import/CategoryRows.h"
#include "import/Markup.h"
#include "import/ProductRows.h"
#include "import/RunContext.h"
#include "import/SupplierErrors.h"

namespace tarnwell::feed {

using base::ExtractDigits;
using base::FlagText;
using base::FormatFixed2;
using base::NormalizeNumber;
using base::ParseFloat;
using base::ParseInt;
using base::ParseInt64;
using base::TextAfter;
using base::TextBefore;
using base::TextBeforeEither;
using base::ToSingle;
using import::ApplyMarkup;
using import::CategoryMarkup;
using import::ResolveCategoryMarkup;
using import::StoreCategory;

namespace {

bool contains(std::string_view text, std::string_view mark) {
    return text.find(mark) != std::string_view::npos;
}

// A detail line, composed only when Debug is on.
template <typename Value>
void detail(const import::RunContext& ctx, std::string_view label, const Value& value) {
    if (!ctx.trace.debug()) return;
    std::string line(label);
    if constexpr (std::is_integral_v<Value>) {
        line += std::to_string(value);
    } else {
        line += value;
    }
    ctx.trace.line(line);
}

// ---- categories ----

std::string_view categoryIdText(std::string_view categoryText) {
    return TextBefore(TextAfter(categoryText, "id=\""), "\"");
}

void importCategory(import::RunContext& ctx, std::int64_t supplierId, std::string_view categoryText,
                    bool selfClosing) {
    const std::int32_t categoryId = ParseInt(categoryIdText(categoryText));
    detail(ctx, " SupplierCatID: ", categoryId);

    std::int32_t parentId = 0;
    if (contains(categoryText, "parentId=\"") && !contains(categoryText, "parentId=\"\"")) {
        parentId = ParseInt(TextBefore(TextAfter(categoryText, "parentId=\""), "\""));
        detail(ctx, " SupplierParentCatID: ", parentId);
    }

    const std::string name =
        selfClosing ? std::string() : PlainXmlText(TextAfter(categoryText, ">"));
    detail(ctx, " SupplierCatName: ", name);

    StoreCategory(ctx.writing, supplierId, categoryId, parentId, name,
                  [&](std::int64_t row) { detail(ctx, " CatID: ", row); });
}

void importCategories(import::RunContext& ctx, std::int64_t supplierId, std::string_view text,
                      import::SupplierErrors& errors) {
    std::string_view block = TextBefore(TextAfter(text, "<categories>"), "</categories>");
    db::WriteBatch batch(ctx.connection);
    constexpr std::string_view kStart = "<category ";
    constexpr std::string_view kEnd = "</category>";
    for (std::size_t start; (start = block.find(kStart)) != std::string_view::npos;) {
        block.remove_prefix(start + kStart.size());
        // A self-closing element ends at its own "/>"; running on to the next
        // "</category>" would swallow the following category into its name.
        // (The first ">" never lies beyond the end tag, which holds one.)
        const std::size_t close = block.find('>');
        const bool selfClosing =
            close != std::string_view::npos && close > 0 && block[close - 1] == '/';
        std::string_view categoryText;
        if (selfClosing) {
            categoryText = block.substr(0, close - 1);
            block.remove_prefix(close + 1);
        } else {
            categoryText = TextBefore(block, kEnd);
            block = TextAfter(block, kEnd);
        }

        ctx.writing.close();
        batch.step();
        try {
            importCategory(ctx, supplierId, categoryText, selfClosing);
        } catch (const std::exception& e) {
            errors.item(". Категория: ", categoryIdText(categoryText), e);
        }
    }
    ctx.writing.close();
    batch.finish();
}

// ---- offers ----

// An element of an offer: its text up to the end tag, and the text after its
// start tag, where a fallback element is looked for. Without the element the
// value is empty and the cursor is the whole offer.
struct Element {
    bool found = false;
    std::string_view value;
    std::string_view cursor;
};

Element readElement(std::string_view text, std::string_view startTag, std::string_view endTag) {
    const std::size_t pos = text.find(startTag);
    if (pos == std::string_view::npos) return {false, {}, text};
    const std::string_view cursor = text.substr(pos + startTag.size());
    return {true, TextBefore(cursor, endTag), cursor};
}

// A plain-text element, or its fallback element after it when it is empty.
std::string plainElement(std::string_view offer, std::string_view startTag, std::string_view endTag,
                         std::string_view fallbackStart, std::string_view fallbackEnd) {
    const Element element = readElement(offer, startTag, endTag);
    std::string value = PlainXmlText(element.value);
    if (value.empty() && contains(element.cursor, fallbackStart))
        value = PlainXmlText(readElement(element.cursor, fallbackStart, fallbackEnd).value);
    return value;
}

float priceElement(std::string_view offer, std::string_view startTag, std::string_view endTag) {
    const Element element = readElement(offer, startTag, endTag);
    if (!element.found) return 0.0f;
    return ToSingle(ParseFloat(NormalizeNumber(element.value)));
}

void upsertParameters(db::Query& q, const import::ProductKey& key, std::string_view offer) {
    std::string_view rest = offer;
    while (contains(rest, "<param ")) {
        rest = TextAfter(rest, "<param ");
        const std::string_view paramText = TextBefore(rest, "</param>");
        rest = TextAfter(rest, "</param>");
        const std::string_view cursor = TextAfter(paramText, "name=\"");
        const std::string name = RawXmlText(TextBeforeEither(cursor, "\">", "\" "));
        const std::string value = RawXmlText(TextAfter(cursor, "\">"));
        import::StoreParameter(q, key, name, value);
    }
}

void upsertPictures(db::Query& q, const import::ProductKey& key, std::string_view offer) {
    std::string_view rest = offer;
    while (contains(rest, "<picture>")) {
        rest = TextAfter(rest, "<picture>");
        const std::string link = PlainXmlText(TextBefore(rest, "</picture>"));
        rest = TextAfter(rest, "</picture>");

        const std::int64_t row = db::FindOrInsert(
            q,
            [&] {
                db::Sql s("SELECT id FROM picture WHERE supplier_id=");
                import::AppendProductKey(s, key);
                s << " AND link=";
                s.quoted(link);
                return s;
            },
            [&] {
                db::Sql s(
                    "INSERT INTO picture (supplier_id, supplier_prod_id, supplier_prod_id_code, "
                    "link, en) VALUES (");
                s.integer(key.supplierId) << ", ";
                s.integer(key.number) << ", ";
                s.quoted(*key.code) << ", ";
                s.quoted(link) << ", 1)";
                return s;
            });
        if (row > 0) {
            db::Sql s("UPDATE picture SET en=1 WHERE id=");
            s.integer(row);
            q.exec(std::move(s));
        }
    }
}

std::string_view offerCode(std::string_view offer) {
    return TextBefore(TextAfter(offer, " id=\""), "\"");
}

void importOffer(import::RunContext& ctx, std::int64_t supplierId, const std::string& supplierRule,
                 std::string_view offer) {
    db::Query& q = ctx.writing;
    const import::ProductKey key{supplierId, ParseInt64(ExtractDigits(offerCode(offer))),
                                 offerCode(offer)};

    std::int32_t quantity = 0;
    std::int32_t stockStatus = -1;
    if (contains(offer, " available=\"")) {
        const std::string_view value = TextBefore(TextAfter(offer, " available=\""), "\"");
        if (contains(value, "true")) {
            quantity = 1;
            stockStatus = 1;
        }
        if (contains(value, "false")) {
            quantity = 0;
            stockStatus = 0;
        }
    }

    std::int32_t groupId = 0;
    if (contains(offer, " group_id=\"")) {
        groupId = ParseInt(TextBefore(TextAfter(offer, " group_id=\""), "\""));
        if (groupId > 0) import::StoreVariantGroup(q, supplierId, groupId);
    }

    // No test that the element exists: without it the cut yields no number.
    const std::int32_t categoryId =
        ParseInt(TextBefore(TextAfter(TextAfter(offer, "<categoryId"), ">"), "</categoryId>"));
    const CategoryMarkup markup = ResolveCategoryMarkup(q, supplierId, categoryId, false);

    const std::string name = plainElement(offer, "<name>", "</name>", "<model>", "</model>");
    ctx.trace.line(" ProductName: " + name);
    const std::string vendor = plainElement(offer, "<vendor>", "</vendor>", "<brend>", "</brend>");

    {
        const Element stock = readElement(offer, "<quantity_in_stock>", "</quantity_in_stock>");
        if (stock.found) quantity = ParseInt(stock.value);
        if (quantity == 0 && contains(stock.cursor, "<stock_quantity>"))
            quantity =
                ParseInt(readElement(stock.cursor, "<stock_quantity>", "</stock_quantity>").value);
    }

    const std::string vendorCode =
        plainElement(offer, "<vendorCode>", "</vendorCode>", "<barcode>", "</barcode>");
    const std::string description =
        PlainXmlText(readElement(offer, "<description>", "</description>").value);
    const std::string currency =
        RawXmlText(readElement(offer, "<currencyId>", "</currencyId>").value);

    float price = 0.0f;
    if (const Element element = readElement(offer, "<price>", "</price>"); element.found) {
        price = ToSingle(ParseFloat(NormalizeNumber(element.value)));
        price = ApplyMarkup(price, markup.rule, markup.disabled, supplierRule, false, ctx.trace);
    }
    detail(ctx, " ProductPrice: ", FormatFixed2(price));
    const float oldPrice = priceElement(offer, "<oldprice>", "</oldprice>");
    const float vendorPrice = priceElement(offer, "<vendor_price>", "</vendor_price>");

    import::ProductRow product;
    product.category = categoryId;
    product.variantGroup = groupId;
    product.name = name;
    product.vendor = vendor;
    product.vendorCode = vendorCode;
    product.description = description;
    product.currency = currency;
    product.price = price;
    product.oldPrice = oldPrice;
    product.vendorPrice = vendorPrice;
    product.quantity = quantity;
    product.stockStatus = stockStatus;
    product.disabled = markup.disabled;
    import::StoreProduct(q, key, product);

    upsertParameters(q, key, offer);
    upsertPictures(q, key, offer);
}

void importOffers(import::RunContext& ctx, std::int64_t supplierId, const std::string& supplierRule,
                  std::string_view text, import::SupplierErrors& errors) {
    std::string_view block = TextBefore(TextAfter(text, "<offers>"), "</offers>");
    db::WriteBatch batch(ctx.connection);
    constexpr std::string_view kStart = "<offer";
    for (std::size_t start; (start = block.find(kStart)) != std::string_view::npos;) {
        block.remove_prefix(start + kStart.size());
        const std::string_view offer = TextBefore(block, "</offer");
        block = TextAfter(block, "</offer>");

        ctx.writing.close();
        batch.step();
        try {
            importOffer(ctx, supplierId, supplierRule, offer);
        } catch (const std::exception& e) {
            errors.item(". Товар: ", offerCode(offer), e);
        }
    }
    ctx.writing.close();
    batch.finish();
}

struct XmlSupplier {
    std::int64_t id;
    std::string name;
    std::int64_t utf;
    std::string rule;
};

}  // namespace

void ImportXmlCategories(import::RunContext& ctx, std::int64_t supplierId,
                         const std::string& supplierName, std::string_view text) {
    import::SupplierErrors errors(ctx, supplierName);
    importCategories(ctx, supplierId, text, errors);
}

void ImportXmlOffers(import::RunContext& ctx, std::int64_t supplierId,
                     const std::string& supplierName, const std::string& supplierRule,
                     std::string_view text) {
    import::SupplierErrors errors(ctx, supplierName);
    importOffers(ctx, supplierId, supplierRule, text, errors);
}

void ImportXmlFeeds(import::RunContext& ctx) {
    ctx.trace.phase("Обрабатываем XML файлы поставщиков");

    // Read to the end before writing: a reader left open across another
    // connection's commit could not start writing afterwards.
    std::vector<XmlSupplier> suppliers;
    ctx.reading.exec(
        db::Sql("SELECT id, name, link, utf, margin FROM supplier WHERE en=1 AND type='xml'"));
    for (; !ctx.reading.eof(); ctx.reading.next()) {
        suppliers.push_back({ctx.reading.fieldInt(0), ctx.reading.fieldText(1),
                             ctx.reading.fieldInt(3), ctx.reading.fieldText(4)});
    }
    ctx.reading.close();

    for (const XmlSupplier& supplier : suppliers) {
        ctx.trace.phase("Поставщик: " + supplier.name);
        import::SupplierErrors errors(ctx, supplier.name);
        try {
            const std::string text = LoadFeedText(ctx.feedPath(supplier.id), supplier.utf);
            detail(ctx, " SupplierNeedUTF: ", supplier.utf);
            importCategories(ctx, supplier.id, text, errors);
            importOffers(ctx, supplier.id, supplier.rule, text, errors);
        } catch (const std::exception& e) {
            errors.supplier(e);
        }
    }
}

}  // namespace tarnwell::feed
