#pragma once
// What the supplier list and the supplier editor read and write: the supplier
// rows, their uniqueness by name and the Excel settings row of a supplier.
// Every method runs on a window's own query; a failing statement is logged
// (" Err SQL: ", " Err: ") and thrown as StoreError for the window to show or not.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/ExcelSettings.h"

namespace tarnwell::base {
class Trace;
}

namespace tarnwell::db {

class Connection;

struct SupplierRecord {
    std::int64_t id = 0;
    std::string name;
    std::int64_t en = 0;
    std::string link;
    std::string type;
    std::int64_t utf = 0;  // 1: the feed is UTF-8, 0: Windows-1251
    std::string margin;
};

// "excel" in any case: the supplier's list is a workbook.
bool IsExcelType(const std::string& type);

class SupplierStore {
public:
    // connection may be null (Data.db3 did not open): every call then fails.
    SupplierStore(Connection* connection, const base::Trace& trace)
        : m_connection(connection), m_trace(trace) {}

    // Appends every supplier to out in the database's order; the rows read
    // before a failure stay there.
    void loadSuppliers(std::vector<SupplierRecord>& out);
    // Switches one supplier on or off for the runs.
    void saveEnabled(std::int64_t id, bool enabled);

    std::optional<SupplierRecord> loadSupplier(std::int64_t id);
    std::optional<db::ExcelSettings> loadExcelSettings(std::int64_t supplierId);

    // True when a supplier other than exceptId already carries name (compared as
    // the database compares text).
    bool nameTaken(const std::string& name, std::int64_t exceptId);
    // name, link, type, utf and margin of record; en keeps the column default.
    void insertSupplier(const SupplierRecord& record);
    void updateSupplier(const SupplierRecord& record);
    // The id of the supplier called name, if there is one.
    std::optional<std::int64_t> findSupplierId(const std::string& name);
    // Updates the supplier's settings row, or inserts it when there is none.
    void saveExcelSettings(std::int64_t supplierId, const db::ExcelSettings& settings);

    // The supplier editor's save of the supplier shown as id. A name another
    // supplier carries is refused: false, nothing written. Otherwise a new
    // supplier (id below 1) is inserted and one shown as 0 learns its id, at
    // once, so that it keeps it when storing an Excel supplier's settings then
    // fails; an existing one is updated.
    bool saveFromEditor(SupplierRecord record, const db::ExcelSettings& settings, std::int64_t& id);

    // Removes the supplier with everything imported for it (categories,
    // products, parameters, pictures, product groups) and its Excel settings,
    // all or nothing. The next catalogue no longer holds its goods.
    void deleteSupplier(std::int64_t id);

private:
    Connection* m_connection;
    const base::Trace& m_trace;
};

}  // namespace tarnwell::db
