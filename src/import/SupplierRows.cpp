/*
 * Loads each stored product, parameter, picture and variant-group row of one supplier once, keyed
 * by product number and code, holding id, en flag and a hash of values. The import's store calls
 * then mark the matching row seen. They write an UPDATE only when hash or en differ, or an INSERT
 * when nothing matches, and keep the cache equal to what they wrote. Unmatchable rows and younger
 * duplicates wait in m_unkeyed. switchOffUnseen, run after the last store, disables every row left
 * untouched.
 */
#include "import/SupplierRows.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

#include "base/TextRoutines.h"
#include "db/Query.h"
#include "db/RowLookup.h"
#include "db/Sql.h"
#include "db/WriteBatch.h"
#include "import/RunContext.h"

namespace tarnwell::import {

namespace {

using FieldType = db::Query::FieldType;

// The en flag as read: kOther stands for any stored value other than the integers 0 and 1, so it
// equals neither kOn nor kOff, and such a row is rewritten when stored or switched off when
// unseen.
constexpr std::int8_t kOff = 0;
constexpr std::int8_t kOn = 1;
constexpr std::int8_t kOther = -1;

// Only the integer storage class counts, so a text "1" or a real 1.0 reads as kOther, not kOn.
std::int8_t flagAt(const db::Query& q, int column) {
    if (q.fieldType(column) != FieldType::integer) return kOther;
    const std::int64_t value = q.fieldInt(column);
    return value == 0 ? kOff : value == 1 ? kOn : kOther;
}

// Only a text code counts; a NULL code or one stored as a number yields no code, so that row joins
// the codeless key of its number.
std::optional<std::string> codeAt(const db::Query& q, int column) {
    if (q.fieldType(column) != FieldType::text) return std::nullopt;
    return q.fieldText(column);
}

// The values a row holds, as the database compares them: each with its
// storage class, so a text "5" never equals the number 5. Stored and new
// values give the same fingerprint exactly when an update would write what
// is already there (but for a 64-bit hash collision).
class Fingerprint {
public:
    // buffer: reused between rows, so a row costs no allocation.
    explicit Fingerprint(std::string& buffer) : m_bytes(buffer) { m_bytes.clear(); }

    // The tag byte keeps the integer 5 ('i') apart from the real 5.0 ('r'), matching the
    // storage-class rule above.
    Fingerprint& integer(std::int64_t value) {
        m_bytes += 'i';
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    Fingerprint& real(double value) {
        if (value == 0) value = 0;  // -0.0 reads back as 0.0
        m_bytes += 'r';
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    Fingerprint& text(std::string_view value) {
        // The length before the bytes keeps neighbouring texts apart: without it, "a","tb" and
        // "at","b" would both append "tattb".
        const std::uint64_t size = value.size();
        m_bytes += 't';
        m_bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
        m_bytes.append(value);
        return *this;
    }
    // A stored value as it was read; NULL and blobs equal no new value.
    Fingerprint& field(const db::Query& q, int column) {
        // Stored reals are compared with new prices as db::Sql::PriceValue gives them, so a price
        // matches only when the stored real equals that double exactly.
        switch (q.fieldType(column)) {
            case FieldType::integer:
                return integer(q.fieldInt(column));
            case FieldType::real:
                return real(q.fieldFloat(column));
            case FieldType::text:
                return text(q.fieldText(column));
            default:
                m_bytes += 'n';
                return *this;
        }
    }
    // The hash reads the shared buffer, so it must be taken before another Fingerprint on this
    // thread clears that buffer.
    std::uint64_t value() const { return std::hash<std::string_view>{}(m_bytes); }

private:
    std::string& m_bytes;
};

// The buffer of the fingerprints of this thread.
std::string& fingerprintBuffer() {
    // Each Fingerprint clears this buffer when it is constructed, so fingerprints on one thread
    // must be built one after another, never nested.
    thread_local std::string buffer;
    return buffer;
}

// In the order of the product's UPDATE, the en flag aside.
std::uint64_t productValues(const ProductRow& p) {
    // A missing price fingerprints as 0.0, the value the statements write for it as a plain 0.
    const auto price = [](const std::optional<float>& value) {
        return value ? db::Sql::PriceValue(*value) : 0.0;
    };
    // The order and storage classes must match columns 4 to 15 of kProductSelect,
    // supplier_category_id through stock_status; otherwise no stored row would ever compare equal
    // and every store would write.
    return Fingerprint(fingerprintBuffer())
        .integer(p.category)
        .integer(p.variantGroup)
        .text(p.name)
        .text(p.vendor)
        .text(p.vendorCode)
        .text(p.description)
        .text(p.currency)
        .real(db::Sql::PriceValue(p.price))
        .real(price(p.oldPrice))
        .real(price(p.vendorPrice))
        .integer(p.quantity)
        .integer(p.stockStatus)
        .value();
}

// Columns 0 to 3 are id, number, code and en; the twelve from column 4 on are the ones
// productValues hashes.
constexpr int kProductValuesFrom = 4;
constexpr int kProductValuesCount = 12;
constexpr const char* kProductSelect =
    "SELECT id, supplier_prod_id, supplier_prod_id_code, en, supplier_category_id, "
    "supplier_group_id, name, vendor, vendor_code, description, currency, price, oldprice, "
    "vendor_price, qnt, stock_status FROM product WHERE supplier_id=";

// Mirrors readParameters, which hashes the stored value and unit columns in this same order.
std::uint64_t parameterValues(std::string_view value, std::string_view unit) {
    return Fingerprint(fingerprintBuffer()).text(value).text(unit).value();
}

// A product's rows in the order the lookup meets them, the oldest first.
template <typename Keys, typename List>
void sortByIdIn(Keys& keys, List member) {
    // A list that is already in id order costs one pass; only a list read out of order is sorted.
    for (auto& entry : keys) {
        auto& list = entry.second.*member;
        const auto byId = [](const auto& a, const auto& b) { return a.row.id < b.row.id; };
        if (!std::is_sorted(list.begin(), list.end(), byId))
            std::stable_sort(list.begin(), list.end(), byId);
    }
}

// NULL first, then texts byte by byte: the order of the code in the index.
bool codeBefore(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // Returns true only when a is NULL and b is a text, and false for two NULLs, so equal keys
    // never order before each other.
    if (!a || !b) return !a && b;
    return *a < *b;
}

}  // namespace

// A codeless key hashes by its number alone; a code's string hash is mixed in with a fixed
// constant and a shift of h, so keys like (5,"x") and (5, no code) usually land apart.
std::size_t SupplierRows::StoredKeyHash::operator()(const StoredKey& key) const {
    std::size_t h = std::hash<std::int64_t>{}(key.number);
    if (key.code) h ^= std::hash<std::string>{}(*key.code) + 0x9e3779b97f4a7c15ULL + (h << 6);
    return h;
}

// All reading happens here, before any store call; each read closes m_query so the stores can use
// it. Without pictures, every picture of the supplier is switched off at once and none is read, so
// picture lookups find nothing.
SupplierRows::SupplierRows(db::Query& query, std::int64_t supplierId, bool withPictures)
    : m_query(query), m_supplierId(supplierId) {
    readProducts();
    readParameters();
    if (withPictures) {
        readPictures();
    } else {
        db::Sql s("UPDATE picture SET en=0 WHERE supplier_id=");
        s.integer(m_supplierId);
        m_query.exec(std::move(s));
    }
    readGroups();
}

// The hash is built from the stored columns even for rows that later prove unkeyed, because the
// Row needs it either way.
void SupplierRows::readProducts() {
    db::Sql s(kProductSelect);
    s.integer(m_supplierId);
    for (m_query.exec(std::move(s)); !m_query.eof(); m_query.next()) {
        Fingerprint values(fingerprintBuffer());
        for (int c = kProductValuesFrom; c < kProductValuesFrom + kProductValuesCount; ++c)
            values.field(m_query, c);
        Row row{m_query.fieldInt(0), values.value(), flagAt(m_query, 3), false};
        // A row without an integer number can never match an offer, so it goes to m_unkeyed and is
        // switched off at the end unless it is already off.
        if (m_query.fieldType(1) != FieldType::integer) {
            m_unkeyed.push_back({"product", row});
            continue;
        }
        std::optional<Row>& product = rowsOf(m_query.fieldInt(1), codeAt(m_query, 2)).product;
        // Of two rows with one key the lookup meets the older one.
        if (product && product->id < row.id) {
            m_unkeyed.push_back({"product", row});
            continue;
        }
        // When the new row is older, the one kept so far is displaced. For example, ids 9 then 4
        // under one key: 9 moves to m_unkeyed and 4 stays.
        if (product) m_unkeyed.push_back({"product", *product});
        product = row;
    }
    m_query.close();
}

SupplierRows::KeyRows& SupplierRows::rowsAtRead() {
    // The rows of a product come one after another in the index the reads
    // walk: most rows need no lookup at all.
    const std::int64_t number = m_query.fieldInt(1);
    const bool hasCode = m_query.fieldType(2) == FieldType::text;
    // A codeless row matches a codeless cached key by number alone; a coded row also needs its
    // text to equal the cached code.
    if (m_lastRead && m_lastRead->number == number && m_lastRead->code.has_value() == hasCode &&
        (!hasCode || *m_lastRead->code == m_query.fieldView(2)))
        return *m_lastReadRows;
    m_lastRead = StoredKey{number, codeAt(m_query, 2)};
    // The pointer into m_keys stays valid while other keys are added, because unordered_map nodes
    // never move.
    m_lastReadRows = &rowsOf(m_lastRead->number, m_lastRead->code);
    return *m_lastReadRows;
}

void SupplierRows::readParameters() {
    db::Sql s(
        "SELECT id, supplier_prod_id, supplier_prod_id_code, en, name, value, unit FROM parameter "
        "WHERE supplier_id=");
    s.integer(m_supplierId);
    for (m_query.exec(std::move(s)); !m_query.eof(); m_query.next()) {
        Row row{m_query.fieldInt(0), 0, flagAt(m_query, 3), false};
        row.values = Fingerprint(fingerprintBuffer()).field(m_query, 5).field(m_query, 6).value();
        // A parameter needs an integer number and a text name to be found again. Names are
        // interned, so each row keeps a small id instead of a string.
        if (m_query.fieldType(1) != FieldType::integer || m_query.fieldType(4) != FieldType::text) {
            m_unkeyed.push_back({"parameter", row});
            continue;
        }
        rowsAtRead().parameters.push_back({intern(m_query.fieldView(4)), row});
    }
    m_query.close();
    sortByIdIn(m_keys, &KeyRows::parameters);
}

void SupplierRows::readPictures() {
    db::Sql s(
        "SELECT id, supplier_prod_id, supplier_prod_id_code, en, link FROM picture WHERE "
        "supplier_id=");
    s.integer(m_supplierId);
    for (m_query.exec(std::move(s)); !m_query.eof(); m_query.next()) {
        // Pictures are identified by their link alone and only en is ever written, so they carry
        // no value hash (0).
        Row row{m_query.fieldInt(0), 0, flagAt(m_query, 3), false};
        if (m_query.fieldType(1) != FieldType::integer || m_query.fieldType(4) != FieldType::text) {
            m_unkeyed.push_back({"picture", row});
            continue;
        }
        rowsAtRead().pictures.push_back({m_query.fieldText(4), row});
    }
    m_query.close();
    sortByIdIn(m_keys, &KeyRows::pictures);
}

void SupplierRows::readGroups() {
    db::Sql s("SELECT id, supplier_group_id, en FROM productgroup WHERE supplier_id=");
    s.integer(m_supplierId);
    for (m_query.exec(std::move(s)); !m_query.eof(); m_query.next()) {
        Row row{m_query.fieldInt(0), 0, flagAt(m_query, 2), false};
        if (m_query.fieldType(1) != FieldType::integer) {
            m_unkeyed.push_back({"productgroup", row});
            continue;
        }
        // Of duplicate group numbers the lowest id stays in m_groups. For example, ids 7 then 3:
        // the swap keeps 3 in the map, and 7 goes to m_unkeyed.
        const auto [it, added] = m_groups.emplace(m_query.fieldInt(1), row);
        if (added) continue;
        if (it->second.id > row.id) std::swap(it->second, row);
        m_unkeyed.push_back({"productgroup", row});
    }
    m_query.close();
}

SupplierRows::KeyRows& SupplierRows::rowsOf(std::int64_t number, std::optional<std::string> code) {
    // try_emplace leaves an existing entry untouched, so every row with the same key lands in one
    // KeyRows.
    const auto [it, isNew] = m_keys.try_emplace(StoredKey{number, std::move(code)});
    if (isNew) m_foundKey.reset();  // a lookup may meet the new rows too
    // Once byNumber has built its index, a new key goes straight into its number's list at the
    // place codeBefore gives, keeping the list sorted without a re-sort.
    if (isNew && m_byNumberReady) {
        auto& list = m_byNumber[number];
        const auto at =
            std::upper_bound(list.begin(), list.end(), it->first.code,
                             [](const std::optional<std::string>& added, const auto& entry) {
                                 return codeBefore(added, entry.first->code);
                             });
        list.insert(at, {&it->first, &it->second});
    }
    return it->second;
}

// Built on the first codeless lookup: keys grouped by number and sorted with the NULL code first,
// so a codeless offer meets the codeless key's rows before any coded ones. The returned m_found is
// overwritten by the next lookup.
const std::vector<SupplierRows::KeyRows*>& SupplierRows::byNumber(std::int64_t number) {
    if (!m_byNumberReady) {
        for (auto& [key, rows] : m_keys) m_byNumber[key.number].push_back({&key, &rows});
        for (auto& [n, list] : m_byNumber)
            std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return codeBefore(a.first->code, b.first->code);
            });
        m_byNumberReady = true;
    }
    m_found.clear();
    if (const auto it = m_byNumber.find(number); it != m_byNumber.end())
        for (const auto& entry : it->second) m_found.push_back(entry.second);
    return m_found;
}

// Successive lookups with one key reuse m_found until rowsOf adds a key. A coded key reaches only
// its exact (number, code) entry; a codeless key reaches every code under its number.
const std::vector<SupplierRows::KeyRows*>& SupplierRows::candidates(const ProductKey& key) {
    if (m_foundKey && m_foundKey->number == key.number &&
        m_foundKey->code.has_value() == key.code.has_value() &&
        (!key.code || *m_foundKey->code == *key.code))
        return m_found;
    m_foundKey =
        StoredKey{key.number, key.code ? std::optional<std::string>(*key.code) : std::nullopt};
    if (!key.code) return byNumber(key.number);
    m_found.clear();
    if (const auto it = m_keys.find(StoredKey{key.number, std::string(*key.code)});
        it != m_keys.end())
        m_found.push_back(&it->second);
    return m_found;
}

std::uint32_t SupplierRows::intern(std::string_view name) {
    if (const auto id = internedId(name)) return *id;
    // Ids are positions in m_names, handed out in first-seen order, so the first name gets 0.
    const auto id = static_cast<std::uint32_t>(m_names.size());
    m_names.emplace_back(name);
    m_nameIds.emplace(m_names.back(), id);
    return id;
}

std::optional<std::uint32_t> SupplierRows::internedId(std::string_view name) const {
    if (const auto it = m_nameIds.find(name); it != m_nameIds.end()) return it->second;
    return std::nullopt;
}

SupplierRows::Row* SupplierRows::findParameter(const ProductKey& key, std::string_view name) {
    // A name never interned can have no stored row, so the lookup ends here without adding the
    // name.
    const auto id = internedId(name);
    if (!id) return nullptr;
    // The first candidate holding the name wins, in byNumber order for a codeless key.
    for (KeyRows* rows : candidates(key))
        for (Parameter& parameter : rows->parameters)
            if (parameter.name == *id) return &parameter.row;
    return nullptr;
}

SupplierRows::Row* SupplierRows::findPicture(const ProductKey& key, std::string_view link) {
    for (KeyRows* rows : candidates(key))
        for (Picture& picture : rows->pictures)
            if (picture.link == link) return &picture.row;
    return nullptr;
}

SupplierRows::KeyRows& SupplierRows::insertedRowsOf(const ProductKey& key) {
    // Rows inserted during the import are filed under a text code even when the key has none; a
    // later codeless lookup still reaches them through byNumber.
    return rowsOf(key.number, std::string(key.code.value_or(std::string_view())));
}

void SupplierRows::storeProduct(const ProductKey& key, const ProductRow& p) {
    const std::uint64_t values = productValues(p);
    const std::int8_t en = p.disabled ? kOff : kOn;
    Row* found = nullptr;
    // The first candidate that has a product wins; a key holding only parameters or pictures is
    // passed over.
    for (KeyRows* rows : candidates(key)) {
        if (rows->product) {
            found = &*rows->product;
            break;
        }
    }
    if (found) {
        // The row is marked seen even when nothing is written, which keeps switchOffUnseen from
        // disabling it.
        found->seen = true;
        // The UPDATE is skipped only when both the value hash and en match. A stored kOther en
        // never matches, so such a row is always rewritten.
        if (found->values == values && found->en == en) return;
        db::Sql s("UPDATE product SET supplier_category_id=");
        s.integer(p.category) << ",supplier_group_id=";
        s.integer(p.variantGroup) << ", name=";
        s.quoted(p.name) << ", vendor=";
        s.quoted(p.vendor) << ", vendor_code=";
        s.quoted(p.vendorCode) << ", description=";
        s.quoted(p.description) << ", currency=";
        s.quoted(p.currency) << ", price=";
        s.price(p.price) << ", oldprice=";
        AppendPriceOrZero(s, p.oldPrice);
        s << ", vendor_price=";
        AppendPriceOrZero(s, p.vendorPrice);
        s << ", qnt=";
        s.integer(p.quantity) << ", en=" << base::FlagText(!p.disabled) << ", stock_status=";
        s.integer(p.stockStatus) << " WHERE id=";
        s.integer(found->id);
        m_query.exec(std::move(s));
        // The cache follows the write, so storing the same offer again writes nothing.
        found->values = values;
        found->en = en;
        return;
    }

    db::Sql s("INSERT INTO product (supplier_id, supplier_category_id, supplier_prod_id, ");
    if (key.code) s << "supplier_prod_id_code,";
    s << "supplier_group_id, name, vendor, vendor_code, description, currency, price, "
         "oldprice, vendor_price, qnt, en, stock_status) VALUES (";
    s.integer(key.supplierId) << ", ";
    s.integer(p.category) << ", ";
    s.integer(key.number) << ", ";
    if (key.code) s.quoted(*key.code) << ",";
    s.integer(p.variantGroup) << ", ";
    s.quoted(p.name) << ", ";
    s.quoted(p.vendor) << ", ";
    s.quoted(p.vendorCode) << ", ";
    s.quoted(p.description) << ", ";
    s.quoted(p.currency) << ", ";
    s.price(p.price) << ", ";
    AppendPriceOrZero(s, p.oldPrice);
    s << ", ";
    AppendPriceOrZero(s, p.vendorPrice);
    s << ", ";
    s.integer(p.quantity) << ", " << base::FlagText(!p.disabled) << ", ";
    s.integer(p.stockStatus) << ")";
    // With a zero id nothing is cached; an inserted row is cached already seen, so switchOffUnseen
    // leaves it alone.
    if (const std::int64_t id = db::InsertRow(m_query, std::move(s)))
        insertedRowsOf(key).product = Row{id, values, en, true};
}

void SupplierRows::storeParameter(const ProductKey& key, const std::string& name,
                                  const std::string& value, const std::string& unit) {
    // Only value, unit and en are compared and written; the product key and the interned name
    // decide which row is meant.
    const std::uint64_t values = parameterValues(value, unit);
    if (Row* found = findParameter(key, name)) {
        found->seen = true;
        if (found->values == values && found->en == kOn) return;
        db::Sql s("UPDATE parameter SET value=");
        s.quoted(value) << ", unit=";
        s.quoted(unit) << ", en=1 WHERE id=";
        s.integer(found->id);
        m_query.exec(std::move(s));
        found->values = values;
        found->en = kOn;
        return;
    }
    db::Sql s("INSERT INTO parameter (supplier_id, supplier_prod_id, ");
    if (key.code) s << "supplier_prod_id_code, ";
    s << "name, value, unit, en) VALUES (";
    s.integer(key.supplierId) << ", ";
    s.integer(key.number) << ", ";
    if (key.code) s.quoted(*key.code) << ",";
    s.quoted(name) << ", ";
    s.quoted(value) << ", ";
    s.quoted(unit) << ", 1)";
    if (const std::int64_t id = db::InsertRow(m_query, std::move(s)))
        insertedRowsOf(key).parameters.push_back({intern(name), Row{id, values, kOn, true}});
}

void SupplierRows::storePicture(const ProductKey& key, const std::string& link) {
    if (Row* found = findPicture(key, link)) {
        found->seen = true;
        if (found->en == kOn) return;
        db::Sql s("UPDATE picture SET en=1 WHERE id=");
        s.integer(found->id);
        m_query.exec(std::move(s));
        found->en = kOn;
        return;
    }
    db::Sql s(
        "INSERT INTO picture (supplier_id, supplier_prod_id, supplier_prod_id_code, link, en) "
        "VALUES (");
    s.integer(key.supplierId) << ", ";
    s.integer(key.number) << ", ";
    // Unlike the product and parameter inserts, this one always writes the code column, empty for
    // a codeless key.
    s.quoted(key.code.value_or(std::string_view())) << ", ";
    s.quoted(link) << ", 1)";
    if (const std::int64_t id = db::InsertRow(m_query, std::move(s)))
        insertedRowsOf(key).pictures.push_back({link, Row{id, 0, kOn, true}});
}

void SupplierRows::storeVariantGroup(std::int64_t group) {
    // Groups are keyed by their number alone, independent of any product.
    if (const auto it = m_groups.find(group); it != m_groups.end()) {
        Row& found = it->second;
        found.seen = true;
        if (found.en == kOn) return;
        db::Sql s("UPDATE productgroup SET en=1 WHERE id=");
        s.integer(found.id);
        m_query.exec(std::move(s));
        found.en = kOn;
        return;
    }
    db::Sql s("INSERT INTO productgroup (supplier_id, supplier_group_id, en) VALUES (");
    s.integer(m_supplierId) << ", ";
    s.integer(group) << ", 1)";
    if (const std::int64_t id = db::InsertRow(m_query, std::move(s)))
        m_groups[group] = Row{id, 0, kOn, true};
}

void SupplierRows::switchOff(const char* table, Row& row, db::WriteBatch& batch) {
    // Seen rows and rows already off cost neither a statement nor a batch step.
    if (row.seen || row.en == kOff) return;
    batch.step();
    db::Sql s("UPDATE ");
    s << table << " SET en=0 WHERE id=";
    s.integer(row.id);
    m_query.exec(std::move(s));
    row.en = kOff;
}

// Must follow the supplier's last store call. Each m_unkeyed row is never marked seen, so it is
// switched off unless it is already off.
void SupplierRows::switchOffUnseen(db::WriteBatch& batch) {
    for (auto& [key, rows] : m_keys) {
        if (rows.product) switchOff("product", *rows.product, batch);
        for (Parameter& parameter : rows.parameters) switchOff("parameter", parameter.row, batch);
        for (Picture& picture : rows.pictures) switchOff("picture", picture.row, batch);
    }
    for (auto& [group, row] : m_groups) switchOff("productgroup", row, batch);
    for (Unkeyed& unkeyed : m_unkeyed) switchOff(unkeyed.table, unkeyed.row, batch);
}

// For each of the four tables, rows of suppliers missing from refreshedSuppliers, and rows with no
// supplier, get en=0. "en IS NOT 0" also catches rows whose en is NULL, which "en<>0" would skip.
void SwitchOffUnrefreshed(RunContext& ctx) {
    const std::unordered_set<std::int64_t> refreshed(ctx.refreshedSuppliers.begin(),
                                                     ctx.refreshedSuppliers.end());
    for (const char* table : {"product", "parameter", "picture", "productgroup"}) {
        // The suppliers a table holds rows of come from its index alone, and
        // each one's rows are then reached through it: no walk over every row.
        std::vector<std::int64_t> stale;
        bool unowned = false;
        db::Sql distinct("SELECT DISTINCT supplier_id FROM ");
        distinct << table;
        for (ctx.writing.exec(std::move(distinct)); !ctx.writing.eof(); ctx.writing.next()) {
            if (ctx.writing.fieldIsNull(0))
                unowned = true;
            else if (!refreshed.contains(ctx.writing.fieldInt(0)))
                stale.push_back(ctx.writing.fieldInt(0));
        }
        // The supplier list is read in full and the query closed before any UPDATE runs on the
        // same query.
        ctx.writing.close();
        for (const std::int64_t supplier : stale) {
            db::Sql s("UPDATE ");
            s << table << " SET en=0 WHERE supplier_id=";
            s.integer(supplier) << " AND en IS NOT 0";
            ctx.writing.exec(std::move(s));
        }
        if (unowned) {
            db::Sql s("UPDATE ");
            s << table << " SET en=0 WHERE supplier_id IS NULL AND en IS NOT 0";
            ctx.writing.exec(std::move(s));
        }
    }
}

}  // namespace tarnwell::import
