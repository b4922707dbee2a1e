/*
 * Reads and writes supplier rows and their Excel settings by composing Sql statements and running
 * each method's statements on its own WindowQuery. That query logs each statement and turns any
 * failure into a StoreError. saveFromEditor chains nameTaken, then an insert or update, then an id
 * lookup for a new supplier, then the settings save. deleteSupplier wraps its deletes in one
 * transaction.
 */
#include "db/SupplierStore.h"

#include <cctype>
#include <utility>

#include "db/StoreError.h"
#include "db/WindowQuery.h"

namespace tarnwell::db {

namespace {

// readSupplier reads these columns by position, so their order here fixes which field each index
// gives.
constexpr const char* kSupplierColumns =
    "SELECT id, name, en, link, type, utf, margin FROM supplier";

SupplierRecord readSupplier(const WindowQuery& q) {
    SupplierRecord r;
    r.id = q.fieldInt(0);
    r.name = q.fieldText(1);
    r.en = q.fieldInt(2);
    r.link = q.fieldText(3);
    r.type = q.fieldText(4);
    r.utf = q.fieldInt(5);
    r.margin = q.fieldText(6);
    return r;
}

// The first row's first column of a SELECT, when there is a row and it is not NULL.
std::optional<std::int64_t> firstId(WindowQuery& q, Sql sql) {
    q.exec(std::move(sql));
    if (q.eof() || q.fieldIsNull(0)) return std::nullopt;
    return q.fieldInt(0);
}

}  // namespace

void SupplierStore::loadSuppliers(std::vector<SupplierRecord>& out) {
    WindowQuery q(m_connection, m_trace);
    q.exec(Sql(kSupplierColumns));
    while (!q.eof()) {
        out.push_back(readSupplier(q));
        q.next();
    }
}

void SupplierStore::saveEnabled(std::int64_t id, bool enabled) {
    WindowQuery q(m_connection, m_trace);
    Sql sql("UPDATE supplier SET en=");
    // The flag goes into the text as a literal, not as a bound value.
    sql << (enabled ? "1" : "0") << " WHERE id=";
    sql.integer(id);
    q.exec(std::move(sql));
}

std::optional<SupplierRecord> SupplierStore::loadSupplier(std::int64_t id) {
    WindowQuery q(m_connection, m_trace);
    Sql sql(kSupplierColumns);
    sql << " WHERE id=";
    sql.integer(id);
    q.exec(std::move(sql));
    if (q.eof()) return std::nullopt;
    return readSupplier(q);
}

std::optional<ExcelSettings> SupplierStore::loadExcelSettings(std::int64_t supplierId) {
    WindowQuery q(m_connection, m_trace);
    Sql sql("SELECT supplier_id, ");
    sql << ExcelSettingsColumns() << " FROM supplier_excel_settings WHERE supplier_id=";
    sql.integer(supplierId);
    q.exec(std::move(sql));
    if (q.eof()) return std::nullopt;
    // Column 0 is supplier_id, so the settings columns start at index 1.
    return db::ReadExcelSettings(q.query(), 1);
}

bool SupplierStore::nameTaken(const std::string& name, std::int64_t exceptId) {
    WindowQuery q(m_connection, m_trace);
    Sql sql("SELECT id FROM supplier WHERE name=");
    // Excluding exceptId lets a supplier keep its own name on update; with exceptId 0, every
    // supplier carrying the name except row 0 counts.
    sql.quoted(name) << " AND id<>";
    sql.integer(exceptId);
    return firstId(q, std::move(sql)).has_value();
}

void SupplierStore::insertSupplier(const SupplierRecord& r) {
    WindowQuery q(m_connection, m_trace);
    Sql sql("INSERT INTO Supplier (name, link, type, utf, margin) VALUES (");
    sql.quoted(r.name) << ", ";
    sql.quoted(r.link) << ", ";
    sql.quoted(r.type) << ", ";
    sql.integer(r.utf) << ", ";
    sql.quoted(r.margin) << ")";
    q.exec(std::move(sql), " BB SQL: ");
}

void SupplierStore::updateSupplier(const SupplierRecord& r) {
    WindowQuery q(m_connection, m_trace);
    Sql sql("UPDATE Supplier SET name=");
    sql.quoted(r.name) << ", link=";
    sql.quoted(r.link) << ", type=";
    sql.quoted(r.type) << ", utf=";
    sql.integer(r.utf) << ", margin=";
    sql.quoted(r.margin) << " WHERE id=";
    sql.integer(r.id);
    q.exec(std::move(sql), " BB SQL: ");
}

std::optional<std::int64_t> SupplierStore::findSupplierId(const std::string& name) {
    WindowQuery q(m_connection, m_trace);
    Sql sql("SELECT id FROM supplier WHERE name=");
    sql.quoted(name) << " AND id<>0";
    return firstId(q, std::move(sql));
}

bool IsExcelType(const std::string& type) {
    if (type.size() != 5) return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(type[i])) != "excel"[i]) return false;
    return true;
}

bool SupplierStore::saveFromEditor(SupplierRecord record, const ExcelSettings& settings,
                                   std::int64_t& id) {
    // The name is checked before any write, so a refused name leaves the database untouched.
    if (nameTaken(record.name, id)) return false;
    record.id = id;
    if (id < 1)
        insertSupplier(record);
    else
        updateSupplier(record);
    // Only an id of exactly 0 is looked up. nameTaken already refused every other supplier with
    // this name apart from row 0, so the row found is the one just inserted.
    if (id == 0) {
        if (const auto found = findSupplierId(record.name)) id = *found;
    }
    // The settings are written under the id just learned; a failure here throws after the supplier
    // row is already stored.
    if (IsExcelType(record.type)) saveExcelSettings(id, settings);
    return true;
}

void SupplierStore::deleteSupplier(std::int64_t id) {
    WindowQuery q(m_connection, m_trace);
    // BEGIN runs outside the try, so if it fails, the exception leaves without a ROLLBACK.
    q.exec(Sql("BEGIN IMMEDIATE"));
    try {
        // The dependent tables are emptied before the supplier row itself, all inside the one
        // transaction.
        for (const char* table : {"parameter", "picture", "productgroup", "product", "category",
                                  "supplier_excel_settings"}) {
            Sql sql("DELETE FROM ");
            sql << table << " WHERE supplier_id=";
            sql.integer(id);
            q.exec(std::move(sql));
        }
        Sql sql("DELETE FROM supplier WHERE id=");
        sql.integer(id);
        q.exec(std::move(sql));
        q.exec(Sql("COMMIT"));
    } catch (const StoreError&) {
        // A failing ROLLBACK is swallowed so that the original StoreError is the one rethrown; its
        // lines are already in the log.
        try {
            q.exec(Sql("ROLLBACK"));
        } catch (const StoreError&) {
            // Logged; a failed BEGIN's transaction was never open.
        }
        throw;
    }
}

void SupplierStore::saveExcelSettings(std::int64_t supplierId, const ExcelSettings& settings) {
    WindowQuery q(m_connection, m_trace);
    Sql find("SELECT supplier_id FROM supplier_excel_settings WHERE supplier_id=");
    find.integer(supplierId);
    // An existing row is updated column by column through the member pointers of
    // kExcelSettingsFields; otherwise one row is inserted.
    if (firstId(q, std::move(find))) {
        Sql sql("UPDATE supplier_excel_settings SET ");
        bool first = true;
        for (const auto& f : kExcelSettingsFields) {
            sql << (first ? " " : ", ") << f.column << "=";
            sql.integer(settings.*f.field);
            first = false;
        }
        sql << " WHERE supplier_id=";
        sql.integer(supplierId);
        q.exec(std::move(sql));
        return;
    }
    Sql sql("INSERT INTO supplier_excel_settings (supplier_id");
    // Columns and values both follow kExcelSettingsFields in the same order, so each value lands
    // under its own column.
    for (const auto& f : kExcelSettingsFields) sql << ", " << f.column;
    sql << ")  VALUES (";
    sql.integer(supplierId);
    for (const auto& f : kExcelSettingsFields) {
        sql << ", ";
        sql.integer(settings.*f.field);
    }
    sql << ")";
    q.exec(std::move(sql));
}

}  // namespace tarnwell::db
