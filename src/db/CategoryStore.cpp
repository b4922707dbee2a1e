#include "db/CategoryStore.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "db/WindowQuery.h"

namespace tarnwell::db {

void CategoryStore::loadTree(std::int64_t supplierId,
                             std::vector<std::vector<CategoryRecord>>& levels) {
    WindowQuery q(m_connection, m_trace, WindowQuery::Lines::Bare);
    // Ids are numbers the database gave, so the list goes into the text as it
    // stands: a level may hold more ids than a statement takes parameters.
    std::string ids;
    std::unordered_set<std::int64_t> seen;
    auto addId = [&](std::int64_t id) {
        if (!ids.empty()) ids += ", ";
        ids += std::to_string(id);
    };

    Sql roots("SELECT id, name, margin FROM category WHERE supplier_id=");
    roots.integer(supplierId) << " AND parent_id=0 ORDER BY name";
    q.exec(std::move(roots), " ");
    levels.emplace_back();
    while (!q.eof()) {
        CategoryRecord r;
        r.id = q.fieldInt(0);
        r.name = q.fieldText(1);
        r.margin = q.fieldText(2);
        levels.back().push_back(r);
        seen.insert(r.id);
        addId(r.id);
        q.next();
    }

    while (!ids.empty()) {
        Sql sql("SELECT id, name, parent_id, margin FROM category WHERE supplier_id=");
        sql.integer(supplierId) << " AND parent_id IN (" << ids << ") ORDER BY name";
        ids.clear();
        q.exec(std::move(sql), " ");
        levels.emplace_back();
        while (!q.eof()) {
            CategoryRecord r;
            r.id = q.fieldInt(0);
            r.name = q.fieldText(1);
            r.parentId = q.fieldInt(2);
            r.margin = q.fieldText(3);
            // A category with id 0 (only a hand-edited database has one) brings
            // the roots back at every level; a row placed before is not placed
            // again, so the walk still ends.
            if (seen.insert(r.id).second) {
                levels.back().push_back(r);
                addId(r.id);
            }
            q.next();
        }
        if (levels.back().empty()) levels.pop_back();
    }
}

std::optional<CategoryRecord> CategoryStore::loadCategory(std::int64_t id) {
    WindowQuery q(m_connection, m_trace);
    Sql sql("SELECT id, name, margin FROM category WHERE id=");
    sql.integer(id);
    q.exec(std::move(sql));
    if (q.eof()) return std::nullopt;
    CategoryRecord r;
    r.id = q.fieldInt(0);
    r.name = q.fieldText(1);
    r.margin = q.fieldText(2);
    return r;
}

void CategoryStore::saveMargin(std::int64_t id, const std::string& margin) {
    WindowQuery q(m_connection, m_trace);
    Sql sql("UPDATE category SET margin=");
    sql.quoted(margin) << " WHERE id=";
    sql.integer(id);
    q.exec(std::move(sql));
}

}  // namespace tarnwell::db
