/*
 * Stores one supplier category through db::FindOrInsert, which runs the SELECT and, when it finds
 * nothing, the INSERT that writes the row with en=1. The id is then passed to the optional
 * callback, and a row that existed before gets its parent number, name and flag rewritten.
 */
#include "import/CategoryRows.h"

#include "db/Query.h"
#include "db/RowLookup.h"
#include "db/Sql.h"

namespace tarnwell::import {

std::int64_t StoreCategory(db::Query& query, std::int64_t supplierId, std::int64_t number,
                           std::int64_t parentNumber, const std::string& name,
                           const std::function<void(std::int64_t)>& onFound) {
    auto select = [&] {
        db::Sql s("SELECT id FROM category WHERE supplier_id=");
        s.integer(supplierId) << " AND supplier_cat_id=";
        s.integer(number);
        return s;
    };
    const db::FoundRow found = db::FindOrInsert(query, select, [&] {
        db::Sql s(
            "INSERT INTO category (supplier_id, supplier_cat_id, supplier_parent_cat_id, name, en) "
            "VALUES (");
        s.integer(supplierId) << ", ";
        s.integer(number) << ", ";
        s.integer(parentNumber) << ", ";
        s.quoted(name) << ", 1)";
        return s;
    });
    const std::int64_t row = found.id;
    // onFound hears existing and freshly inserted ids alike, and always before any UPDATE runs; an
    // id of 0 reaches neither the callback nor the update.
    if (row != 0 && onFound) onFound(row);
    // A row inserted just now already holds these values.
    if (row > 0 && !found.inserted) {
        db::Sql s("UPDATE category SET supplier_parent_cat_id=");
        s.integer(parentNumber) << ", name=";
        s.quoted(name) << ", en=1 WHERE id=";
        s.integer(row);
        query.exec(std::move(s));
    }
    return row;
}

}  // namespace tarnwell::import
