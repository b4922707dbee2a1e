/*
 * Builds the YML catalogue document from the database and gathers per-supplier counts of published
 * and unfit offers. WriteCatalogue drives one Writer in a fixed order: supplier names first so the
 * tallies carry names, then the head with its currencies, the category tree, the offers, the
 * closing tags and the report of unfit offers, ending with the summary. Every line is assembled in
 * one reused buffer and handed to the context's document. The reading query carries the main
 * walks, while two further queries on the same connection stream pictures and parameters sorted by
 * product id and are advanced in step with the offers.
 */
#include "catalogue/CatalogueWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "base/AtomicFile.h"
#include "base/ShopSettings.h"
#include "base/TextRoutines.h"
#include "catalogue/Currencies.h"
#include "catalogue/XmlText.h"
#include "db/Query.h"
#include "db/Sql.h"
#include "import/RunContext.h"

namespace tarnwell::catalogue {

namespace {

// Only enabled products; the two subselects turn the supplier's category and group ids into this
// database's own category and group ids. offers() reads the columns by position, so any change to
// the select list means renumbering there.
constexpr const char* kOffersSql =
    "SELECT id, supplier_id, supplier_category_id, supplier_prod_id, name, vendor, vendor_code, "
    "description, currency, price, oldprice, vendor_price, qnt, (SELECT id FROM category AS cat "
    "WHERE cat.supplier_cat_id=prod.supplier_category_id AND cat.supplier_id=prod.supplier_id), "
    "(SELECT id FROM productgroup AS grp WHERE grp.supplier_group_id=prod.supplier_group_id AND "
    "grp.supplier_id=prod.supplier_id), stock_status, supplier_prod_id_code FROM product AS prod "
    "WHERE en=1";

// The pictures and parameters of every enabled product, in the order of the
// products and, within one, in the order they were first stored: walked in
// step with the offers, one statement each instead of two per offer.
constexpr const char* kPicturesSql =
    "SELECT prod.id, pic.link FROM product AS prod JOIN picture AS pic ON "
    "pic.supplier_id=prod.supplier_id AND pic.supplier_prod_id=prod.supplier_prod_id AND "
    "pic.supplier_prod_id_code=ifnull(prod.supplier_prod_id_code, '') WHERE prod.en=1 AND "
    "pic.en=1 ORDER BY prod.id, pic.id";
// Sorted like the pictures so writeOffer can walk it forward only once; a product whose code is
// NULL matches parameters stored with an empty code through ifnull.
constexpr const char* kParametersSql =
    "SELECT prod.id, par.name, par.value, par.unit FROM product AS prod JOIN parameter AS par ON "
    "par.supplier_id=prod.supplier_id AND par.supplier_prod_id=prod.supplier_prod_id AND "
    "par.supplier_prod_id_code=ifnull(prod.supplier_prod_id_code, '') WHERE prod.en=1 AND "
    "par.en=1 ORDER BY prod.id, par.id";

// The first few unfit offers of a supplier named in the log, to find them by.
constexpr std::size_t kUnfitExamples = 5;

// Any 64-bit value needs at most 20 characters with its sign, so to_chars cannot run out of room
// in 24 and r.ptr always marks the end.
void appendInt(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

// "yyyy-mm-dd hh:nn", local time.
std::string catalogueDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local struct, so nothing depends on the shared static result that
    // localtime would return.
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
    return buffer;
}

// Leaves no result open behind an error, so no snapshot outlives the phase.
class CloseQueries {
public:
    explicit CloseQueries(import::RunContext& ctx) : m_ctx(ctx) {}
    // Runs on normal return and on a thrown error alike, since WriteCatalogue creates it before
    // the document is begun.
    ~CloseQueries() {
        m_ctx.reading.close();
        m_ctx.writing.close();
    }
    CloseQueries(const CloseQueries&) = delete;
    CloseQueries& operator=(const CloseQueries&) = delete;

private:
    import::RunContext& m_ctx;
};

// Builds each line in one reused buffer and hands it to the document file.
class Writer {
public:
    explicit Writer(import::RunContext& ctx) : m_ctx(ctx), m_document(ctx.document) {}

    // Creates a tally for every supplier row, enabled or not, so the summary lists them all; it
    // must run before offers() so tallyOf finds real names instead of numbered ones.
    void suppliers() {
        db::Query& q = m_ctx.reading;
        for (q.exec("SELECT id, name, en FROM supplier ORDER BY id"); !q.eof(); q.next()) {
            // operator[] inserts the entry; the std::map keeps tallies ordered by supplier id for
            // the report and the summary.
            Tally& tally = m_tallies[q.fieldInt(0)];
            tally.row.supplierId = q.fieldInt(0);
            tally.row.name = q.fieldText(1);
            tally.row.enabled = q.fieldInt(2) != 0;
        }
        q.close();
    }

    // Must precede offers(): it sets m_shopCurrency, which writeOffer uses for offers that name no
    // currency.
    void head() {
        const base::ShopValues shop = m_ctx.settings.values();
        add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        add("<!DOCTYPE yml_catalog SYSTEM \"shops.dtd\">");
        add("<yml_catalog date=\"" + catalogueDate() + "\">");
        add("    <shop>");
        addElement("        <name>", shop.name, "</name>");
        addElement("        <company>", shop.company, "</company>");
        addElement("        <url>", shop.url, "</url>");
        add("        <currencies>");
        // Normalized before currenciesInUse runs, because that compares each offer currency
        // against it.
        m_shopCurrency = NormalizeCurrency(shop.currency);
        for (const std::string& id : currenciesInUse()) {
            m_line.assign("            <currency id=\"");
            AppendXmlEscaped(m_line, id);
            m_line += "\" rate=\"";
            AppendXmlEscaped(m_line, CurrencyRate(id, m_shopCurrency, shop.currencyRates));
            m_line += "\"/>";
            flush();
        }
        add("        </currencies>");
    }

    // The shop's own currency first, then every other one an enabled offer
    // names, each once.
    std::vector<std::string> currenciesInUse() {
        // Raw values that DISTINCT keeps apart can normalize to the same id; the set keeps such an
        // id once, and the other ids follow the shop's in sorted order.
        std::vector<std::string> ids{m_shopCurrency};
        std::set<std::string> others;
        db::Query& q = m_ctx.reading;
        for (q.exec("SELECT DISTINCT currency FROM product WHERE en=1"); !q.eof(); q.next()) {
            const std::string id = NormalizeCurrency(q.fieldText(0));
            if (!id.empty() && id != m_shopCurrency) others.insert(id);
        }
        q.close();
        ids.insert(ids.end(), others.begin(), others.end());
        return ids;
    }

    // Level by level from the roots. A row already written is neither written
    // nor queued again, so no shape of the parent links can make the walk endless.
    void categories() {
        add("        <categories>");
        // Pass one asks for the children of parent 0, the roots; each later pass asks for the
        // children of the ids written in the pass before, e.g. "0", then "3, 7", then their
        // children.
        std::string idList = "0";
        std::unordered_set<std::int64_t> written;
        db::Query& q = m_ctx.reading;
        // The walk stops after a pass that writes no new category, because only newly written ids
        // refill the list.
        while (!idList.empty()) {
            db::Sql sql(
                "SELECT id, parent_id, name FROM category AS cat WHERE en=1 AND parent_id IN (");
            // idList holds only digits and ", " built by appendInt, so splicing it into the
            // statement text adds nothing but numbers.
            sql << idList << ")";
            idList.clear();
            for (q.exec(std::move(sql)); !q.eof(); q.next()) {
                const std::int64_t id = q.fieldInt(0);
                const std::int64_t parent = q.fieldInt(1);
                // A category reached a second time, through a cycle or a repeated row, is skipped
                // before it can be written or queued again.
                if (!written.insert(id).second) continue;
                m_line.assign("            <category id=\"");
                appendInt(m_line, id);
                // A root, whose parent is 0, gets no parentId attribute at all.
                if (parent > 0) {
                    m_line += "\" parentId=\"";
                    appendInt(m_line, parent);
                    m_line += "\">";
                } else {
                    m_line += "\" >";
                }
                AppendXmlEscaped(m_line, q.fieldText(2));
                m_line += "</category>";
                flush();
                if (!idList.empty()) idList += ", ";
                appendInt(idList, id);
            }
        }
        q.close();
        add("        </categories>");
    }

    // The offers are walked on the reading query while the writing query looks
    // up each offer's pictures and parameters; nothing is written to the database.
    void offers() {
        add("        <offers>");
        db::Query& q = m_ctx.reading;
        // The side queries are opened before the main walk and only move forward; reachOffer and
        // atOffer rely on the offers arriving in ascending id order, matching their ORDER BY
        // prod.id.
        m_pictures.exec(kPicturesSql);
        m_parameters.exec(kParametersSql);
        for (q.exec(kOffersSql); !q.eof(); q.next()) {
            Offer offer;
            offer.id = q.fieldInt(0);
            offer.supplierId = q.fieldInt(1);
            offer.supplierProdId = q.fieldInt(3);
            offer.name = q.fieldText(4);
            offer.vendor = q.fieldText(5);
            offer.vendorCode = q.fieldText(6);
            offer.description = q.fieldText(7);
            offer.currency = q.fieldText(8);
            offer.price = base::ToSingle(q.fieldFloat(9));
            offer.oldPrice = base::ToSingle(q.fieldFloat(10));
            offer.qnt = q.fieldInt(12);
            offer.categoryId = q.fieldInt(13);
            offer.groupId = q.fieldInt(14);
            // -1 marks a missing status, which leaves the available attribute without true or
            // false in writeOffer.
            offer.stockStatus = q.fieldIsNull(15) ? -1 : q.fieldInt(15);
            offer.code = q.fieldText(16);
            Tally& tally = tallyOf(offer.supplierId);
            m_priceText.clear();
            // Built before the fitness check; a NaN or infinite price leaves it empty, but
            // FitToSell rejects such an offer, so an empty price is never written.
            if (std::isfinite(offer.price)) base::AppendFixed(m_priceText, offer.price, 2);
            // An unfit offer is counted and skipped; its pictures and parameters stay unread and
            // are passed over by the next reachOffer.
            if (!FitToSell(offer.name, offer.price)) {
                ++tally.row.unfit;
                if (tally.examples.size() < kUnfitExamples)
                    tally.examples.push_back(
                        offer.code.empty() ? std::to_string(offer.supplierProdId) : offer.code);
                continue;
            }
            ++tally.row.published;
            // Recorded in the same order as the offers are written.
            m_summary.offers.push_back(
                {offer.supplierId, offer.supplierProdId, offer.code, offer.name, offer.price});
            if (m_ctx.trace.debug()) {
                const std::string qnt = " ProductQnt: " + std::to_string(offer.qnt);
                m_ctx.trace.detail(qnt);
                m_ctx.trace.detail(qnt);
            }
            writeOffer(offer);
        }
        q.close();
        m_pictures.close();
        m_parameters.close();
        add("        </offers>");
    }

    // Each supplier's unfit offers, once, in the order of the suppliers' ids.
    void reportUnfit() {
        // Iterates the std::map, so suppliers are reported in ascending id order.
        for (const auto& [id, tally] : m_tallies) {
            if (tally.row.unfit == 0) continue;
            const std::string text = "Поставщик: " + tally.row.name +
                                     ". Не опубликовано товаров без названия или цены: " +
                                     std::to_string(tally.row.unfit);
            m_ctx.log.AppendMsg(text);
            // Same words as the message, with a leading blank in the log, as Trace::phase does.
            m_ctx.log.AppendLog(" " + text);
            std::string examples = " Поставщик: " + tally.row.name + ". Например, товары: ";
            for (std::size_t i = 0; i < tally.examples.size(); ++i) {
                if (i > 0) examples += ", ";
                examples += tally.examples[i];
            }
            m_ctx.log.AppendLog(examples);
        }
    }

    CatalogueSummary summary() {
        // Moves the rows out of the tallies, so it must come last: reportUnfit reads the names
        // this would empty. The Writer's own summary is left moved-from.
        for (auto& [id, tally] : m_tallies) m_summary.suppliers.push_back(std::move(tally.row));
        return std::move(m_summary);
    }

    void tail() {
        add("    </shop>");
        add("</yml_catalog>");
    }

private:
    struct Tally {
        SupplierTally row;
        std::vector<std::string> examples;
    };

    Tally& tallyOf(std::int64_t supplierId) {
        Tally& tally = m_tallies[supplierId];
        // A tally with id 0 and no name was just created by operator[], meaning suppliers() found
        // no row for this id.
        if (tally.row.supplierId == 0 && tally.row.name.empty()) {
            // Offers of a supplier row that is gone: still counted, named by number.
            tally.row.supplierId = supplierId;
            tally.row.name = "№" + std::to_string(supplierId);
        }
        return tally;
    }

    struct Offer {
        std::int64_t id = 0;
        std::int64_t supplierId = 0;
        std::int64_t supplierProdId = 0;
        std::string name, vendor, vendorCode, description, currency, code;
        float price = 0;
        float oldPrice = 0;
        std::int64_t qnt = 0;
        std::int64_t categoryId = 0;
        std::int64_t groupId = 0;
        std::int64_t stockStatus = -1;
    };

    void writeOffer(const Offer& offer) {
        // Availability follows the quantity when the supplier states a status at all.
        m_line.assign("            <offer selling_type=\"r\" available=\"");
        if (offer.stockStatus >= 0) m_line += offer.qnt > 0 ? "true" : "false";
        m_line += '"';
        // The group attribute appears only for a positive group id.
        if (offer.groupId > 0) {
            m_line += " group_id=\"";
            appendInt(m_line, offer.groupId);
            m_line += '"';
        }
        m_line += " id=\"";
        appendInt(m_line, offer.id);
        m_line += "\">";
        flush();

        addElement("                <name>", offer.name, "</name>");
        m_line.assign("                <categoryId>");
        appendInt(m_line, offer.categoryId);
        m_line += "</categoryId>";
        flush();
        m_line.assign("                <price>");
        m_line += m_priceText;
        m_line += "</price>";
        flush();
        // An old price that is not a finite positive number is left out like a missing one,
        // and so is one not above the price: a "discount" that raises the price.
        if (offer.oldPrice > 0 && std::isfinite(offer.oldPrice) &&
            std::lround(static_cast<double>(offer.oldPrice) * 100) >
                std::lround(static_cast<double>(offer.price) * 100))
            addPrice("                <oldprice>", offer.oldPrice, "</oldprice>");
        // An offer without a currency is in the shop's.
        const std::string currency = NormalizeCurrency(offer.currency);
        addElement("                <currencyId>", currency.empty() ? m_shopCurrency : currency,
                   "</currencyId>");

        // Skips rows of earlier, unpublished products, then writes while the id matches, leaving
        // the cursor on the next product's first row.
        for (reachOffer(m_pictures, offer.id); atOffer(m_pictures, offer.id); m_pictures.next())
            addElement("                <picture>", m_pictures.fieldView(1), "</picture>");

        addElement("                <vendor>", offer.vendor, "</vendor>");
        addElement("                <vendorCode>", offer.vendorCode, "</vendorCode>");

        db::Query& w = m_parameters;
        for (reachOffer(w, offer.id); atOffer(w, offer.id); w.next()) {
            const std::string_view name = w.fieldView(1);
            // A parameter without a name is consumed but not written.
            if (name.empty()) continue;
            m_line.assign("                <param name=\"");
            AppendXmlEscaped(m_line, name);
            m_line += "\" unit=\"";
            AppendXmlEscaped(m_line, w.fieldView(3));
            m_line += "\">";
            AppendXmlEscaped(m_line, w.fieldView(2));
            m_line += "</param>";
            flush();
        }

        m_line.assign("                <description><![CDATA[");
        // The description goes through AppendCDataContent rather than XML escaping, since it sits
        // inside a CDATA section.
        AppendCDataContent(m_line, offer.description);
        m_line += "]]></description>";
        flush();
        add("            </offer>");
    }

    // Moves rows, whose first column is a product's id, past the products
    // before the offer (those not published).
    static void reachOffer(db::Query& rows, std::int64_t offerId) {
        while (!rows.eof() && rows.fieldInt(0) < offerId) rows.next();
    }
    // Checks eof before reading the id, so an exhausted query simply ends the offer's rows.
    static bool atOffer(const db::Query& rows, std::int64_t offerId) {
        return !rows.eof() && rows.fieldInt(0) == offerId;
    }

    void add(std::string_view line) { m_document.add(line); }

    void addElement(std::string_view open, std::string_view text, std::string_view close) {
        m_line.assign(open);
        AppendXmlEscaped(m_line, text);
        m_line += close;
        flush();
    }

    void addPrice(std::string_view open, float value, std::string_view close) {
        m_line.assign(open);
        base::AppendFixed(m_line, value, 2);
        m_line += close;
        flush();
    }

    // The next builder overwrites m_line with assign, so each line must be flushed before another
    // is started.
    void flush() { m_document.add(m_line); }

    import::RunContext& m_ctx;
    base::DocumentFile& m_document;
    // These use m_ctx in their initializers, which works because m_ctx is declared above them and
    // members initialize in declaration order.
    db::Query m_pictures{m_ctx.connection, m_ctx.trace};
    db::Query m_parameters{m_ctx.connection, m_ctx.trace};
    std::string m_line;
    std::string m_shopCurrency;
    std::string m_priceText;
    std::map<std::int64_t, Tally> m_tallies;
    CatalogueSummary m_summary;
};

}  // namespace

bool FitToSell(const std::string& name, float price) {
    // Blanks here are all characters with codes up to 32, so a name of spaces and tabs is unfit.
    if (base::TrimBlanks(name).empty()) return false;
    if (!std::isfinite(price) || price <= 0) return false;
    std::string text;
    // Formats the price exactly as it would be written, e.g. 0.004 gives "0.00" and is rejected,
    // while 0.01 passes.
    base::AppendFixed(text, price, 2);
    return text != "0.00";
}

CatalogueSummary WriteCatalogue(import::RunContext& ctx) {
    ctx.trace.phase("Формируем xml");
    // Created before the document begins so that any error from here on still closes the reading
    // and writing queries.
    CloseQueries closeQueries(ctx);
    // Starts the document anew, so nothing from an earlier run remains in it.
    ctx.document.begin(ctx.programFolder);
    Writer writer(ctx);
    writer.suppliers();
    writer.head();
    writer.categories();
    writer.offers();
    writer.tail();
    // Reported after the whole document is written, so each supplier's count is complete and
    // printed once.
    writer.reportUnfit();
    return writer.summary();
}

void SaveCatalogue(base::DocumentFile& document, const std::string& path) {
    document.saveAs(path);
}

}  // namespace tarnwell::catalogue
