#include "feed/XmlImport.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "base/TextRoutines.h"
#include "db/Sql.h"
#include "db/WriteBatch.h"
#include "feed/FeedElements.h"
#include "feed/FeedListReader.h"
#include "feed/FeedText.h"
#include "feed/XmlValue.h"
#include "import/CategoryMarkups.h"
#include "import/CategoryRows.h"
#include "import/Markup.h"
#include "import/ProductRows.h"
#include "import/RunContext.h"
#include "import/SupplierErrors.h"
#include "import/SupplierRows.h"

namespace tarnwell::feed {

using base::ExtractDigits;
using base::FormatFixed2;
using base::NormalizeNumber;
using base::ParseFloat;
using base::ParseInt;
using base::ParseInt64;
using base::TextAfter;
using base::TextBefore;
using base::ToSingle;
using import::CategoryMarkup;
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

std::string_view idText(const ListElement& element) {
    return AttributeValue(element.attributes, "id").value_or(std::string_view());
}

void importCategory(import::RunContext& ctx, std::int64_t supplierId, const ListElement& category) {
    if (!category.closed) throw std::runtime_error("Нет закрывающего тега </category>");
    const std::int32_t categoryId = ParseInt(idText(category));
    detail(ctx, " SupplierCatID: ", categoryId);

    // Some feeds spell the link parent_id.
    auto parentText = AttributeValue(category.attributes, "parentId");
    if (!parentText) parentText = AttributeValue(category.attributes, "parent_id");
    std::int32_t parentId = 0;
    if (parentText && !parentText->empty()) {
        parentId = ParseInt(*parentText);
        detail(ctx, " SupplierParentCatID: ", parentId);
    }

    const std::string name = PlainXmlText(category.content);
    detail(ctx, " SupplierCatName: ", name);

    StoreCategory(ctx.writing, supplierId, categoryId, parentId, name,
                  [&](std::int64_t row) { detail(ctx, " CatID: ", row); });
}

// The elements of a list in a whole working text, as FeedListReader reads
// them from a feed file.
auto listInText(std::string_view text, std::string_view list, std::string_view element) {
    const std::string name(list);
    std::string_view block = TextBefore(TextAfter(text, "<" + name + ">"), "</" + name + ">");
    return [block, element]() mutable { return NextListElement(block, element); };
}

// nextCategory() gives the categories one after the other.
template <typename NextElement>
void importCategories(import::RunContext& ctx, std::int64_t supplierId, NextElement nextCategory,
                      import::SupplierErrors& errors) {
    db::WriteBatch batch(ctx.connection);
    while (const auto category = nextCategory()) {
        ctx.writing.close();
        batch.step();
        try {
            importCategory(ctx, supplierId, *category);
        } catch (const std::exception& e) {
            errors.item(". Категория: ", idText(*category), e);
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

// A start tag without its end tag in the offer makes the offer an error: its
// value would otherwise run on through the rest of the offer.
Element readElement(std::string_view text, std::string_view startTag, std::string_view endTag) {
    const std::size_t pos = text.find(startTag);
    if (pos == std::string_view::npos) return {false, {}, text};
    const std::string_view cursor = text.substr(pos + startTag.size());
    const std::string_view name = endTag.substr(2, endTag.size() - 3);
    const auto end = FindEndTag(cursor, name);
    if (!end) throw std::runtime_error("Нет закрывающего тега " + std::string(endTag));
    return {true, cursor.substr(0, end->begin), cursor};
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

// An offer without a name (the vendor.model kind) is called by its type,
// vendor and model, as a shop shows it.
std::string offerName(std::string_view offer, const std::string& vendor) {
    std::string name = PlainXmlText(readElement(offer, "<name>", "</name>").value);
    if (!name.empty()) return name;
    for (const std::string& part :
         {PlainXmlText(readElement(offer, "<typePrefix>", "</typePrefix>").value), vendor,
          PlainXmlText(readElement(offer, "<model>", "</model>").value)}) {
        if (part.empty()) continue;
        if (!name.empty()) name += ' ';
        name += part;
    }
    return name;
}

float priceElement(std::string_view offer, std::string_view startTag, std::string_view endTag) {
    const Element element = readElement(offer, startTag, endTag);
    if (!element.found) return 0.0f;
    return ToSingle(ParseFloat(NormalizeNumber(element.value)));
}

struct Parameter {
    std::string name;
    std::string value;
    std::string unit;
};

// An offer's parameters and pictures are read whole before anything of the
// offer is stored, so a broken one leaves no half-stored offer behind.
std::vector<Parameter> readParameters(std::string_view offer) {
    std::vector<Parameter> parameters;
    std::string_view rest = offer;
    while (const auto param = NextListElement(rest, "param")) {
        if (!param->closed) throw std::runtime_error("Нет закрывающего тега </param>");
        parameters.push_back(
            {RawXmlText(AttributeValue(param->attributes, "name").value_or(std::string_view())),
             RawXmlText(param->content),
             PlainXmlText(AttributeValue(param->attributes, "unit").value_or(std::string_view()))});
    }
    return parameters;
}

std::vector<std::string> readPictures(std::string_view offer) {
    std::vector<std::string> links;
    std::string_view rest = offer;
    while (const auto picture = NextListElement(rest, "picture")) {
        if (!picture->closed) throw std::runtime_error("Нет закрывающего тега </picture>");
        links.push_back(PlainXmlText(picture->content));
    }
    return links;
}

void importOffer(import::RunContext& ctx, import::CategoryMarkups& markups,
                 import::SupplierRows& rows, std::int64_t supplierId,
                 const std::string& supplierRule, const ListElement& element) {
    if (!element.closed) throw std::runtime_error("Нет закрывающего тега </offer>");
    const std::string_view offer = element.whole;
    const std::string_view code = idText(element);
    const import::ProductKey key{supplierId, ParseInt64(ExtractDigits(code)), code};

    std::int32_t quantity = 0;
    std::int32_t stockStatus = -1;
    if (const auto value = AttributeValue(element.attributes, "available")) {
        if (contains(*value, "true")) {
            quantity = 1;
            stockStatus = 1;
        }
        if (contains(*value, "false")) {
            quantity = 0;
            stockStatus = 0;
        }
    }

    std::int32_t groupId = 0;
    if (const auto group = AttributeValue(element.attributes, "group_id")) {
        groupId = ParseInt(*group);
        if (groupId > 0) rows.storeVariantGroup(groupId);
    }

    // No test that the element exists: without it the cut yields no number.
    // An empty element is an offer outside every category: stored, but with
    // no category to publish it in.
    const std::string_view categoryText = base::TrimBlanks(
        TextBefore(TextAfter(TextAfter(offer, "<categoryId"), ">"), "</categoryId>"));
    const std::int32_t categoryId = categoryText.empty() ? 0 : ParseInt(categoryText);
    const CategoryMarkup& markup = markups.of(categoryId);

    const std::string vendor = plainElement(offer, "<vendor>", "</vendor>", "<brend>", "</brend>");
    const std::string name = offerName(offer, vendor);
    ctx.trace.line(" ProductName: " + name);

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
    float coefficient = 1.0f;
    if (const Element priceTag = readElement(offer, "<price>", "</price>"); priceTag.found) {
        price = ToSingle(ParseFloat(NormalizeNumber(priceTag.value)));
        coefficient = import::MarkupCoefficient(price, markup.rule, markup.disabled, supplierRule,
                                                false, ctx.trace);
        price = import::ApplyCoefficient(price, coefficient);
    }
    detail(ctx, " ProductPrice: ", FormatFixed2(price));
    // The old price moves with the price, by the same band.
    const float oldPrice =
        import::ApplyCoefficient(priceElement(offer, "<oldprice>", "</oldprice>"), coefficient);
    const float vendorPrice = priceElement(offer, "<vendor_price>", "</vendor_price>");

    const std::vector<Parameter> parameters = readParameters(offer);
    const std::vector<std::string> pictures = readPictures(offer);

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
    rows.storeProduct(key, product);
    for (const Parameter& parameter : parameters)
        rows.storeParameter(key, parameter.name, parameter.value, parameter.unit);
    for (const std::string& link : pictures) rows.storePicture(key, link);
}

// nextOffer() gives the offers one after the other.
template <typename NextElement>
void importOffers(import::RunContext& ctx, std::int64_t supplierId, const std::string& supplierRule,
                  NextElement nextOffer, import::SupplierErrors& errors) {
    db::WriteBatch batch(ctx.connection);
    import::CategoryMarkups markups(ctx.writing, supplierId, false);
    import::SupplierRows rows(ctx.writing, supplierId, true);
    std::int64_t read = 0;
    while (const auto offer = nextOffer()) {
        if (++read % 200 == 0) ctx.offersRead(read);
        ctx.writing.close();
        batch.step();
        try {
            importOffer(ctx, markups, rows, supplierId, supplierRule, *offer);
        } catch (const std::exception& e) {
            errors.item(". Товар: ", idText(*offer), e);
        }
    }
    ctx.writing.close();
    rows.switchOffUnseen(batch);
    batch.finish();
    ctx.refreshedSuppliers.push_back(supplierId);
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
    importCategories(ctx, supplierId, listInText(text, "categories", "category"), errors);
}

void ImportXmlOffers(import::RunContext& ctx, std::int64_t supplierId,
                     const std::string& supplierName, const std::string& supplierRule,
                     std::string_view text) {
    import::SupplierErrors errors(ctx, supplierName);
    importOffers(ctx, supplierId, supplierRule, listInText(text, "offers", "offer"), errors);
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

    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        const XmlSupplier& supplier = suppliers[i];
        ctx.progress({"Обработка XML", static_cast<int>(i + 1), static_cast<int>(suppliers.size()),
                      supplier.name, -1, 0});
        ctx.trace.phase("Поставщик: " + supplier.name);
        import::SupplierErrors errors(ctx, supplier.name);
        try {
            // The feed is read as a stream, once for its categories (which the
            // offers' markups look up) and once more for its offers, so a feed
            // of any size is never held whole.
            const std::string path = ctx.feedPath(supplier.id);
            const FeedDecoder decoder = SurveyFeedFile(path, supplier.utf);
            if (const std::string warning = decoder.warning(); !warning.empty())
                ctx.trace.phase("Внимание. Поставщик: " + supplier.name + ": " + warning);
            detail(ctx, " SupplierNeedUTF: ", supplier.utf);
            {
                FeedListReader categories(path, decoder, "categories", "category");
                const auto nextCategory = [&] { return categories.next(); };
                importCategories(ctx, supplier.id, nextCategory, errors);
            }
            FeedListReader offers(path, decoder, "offers", "offer");
            const auto nextOffer = [&] { return offers.next(); };
            importOffers(ctx, supplier.id, supplier.rule, nextOffer, errors);
        } catch (const std::exception& e) {
            errors.supplier(e);
        }
    }
}

}  // namespace tarnwell::feed
