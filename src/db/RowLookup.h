#pragma once
// Finding a row by its natural key, the first step of every upsert of the
// importers.

#include <cstdint>
#include <utility>

#include "db/Query.h"
#include "db/Sql.h"

namespace tarnwell::db {

// The id of the first row the lookup returns, 0 when none came back or its id
// is NULL. The query is closed afterwards.
inline std::int64_t LookUpId(Query& query, Sql sql) {
    query.exec(std::move(sql));
    std::int64_t id = 0;
    if (!query.eof() && !query.fieldIsNull(0)) id = query.fieldInt(0);
    query.close();
    return id;
}

struct FoundRow {
    std::int64_t id = 0;    // 0: none found and none made
    bool inserted = false;  // made just now, with the values the insert gave it
};

// Inserts one row and gives its id, known to the connection afterwards (a
// " RETURNING id" would cost a temporary table per row).
inline std::int64_t InsertRow(Query& query, Sql sql) {
    query.exec(std::move(sql));
    return query.lastInsertId();
}

// Upsert by lookup: the row that select() finds, or the one insert() adds when
// it is missing. Both return the statement to run; a new row costs no second
// lookup.
template <typename Select, typename Insert>
FoundRow FindOrInsert(Query& query, Select select, Insert insert) {
    if (const std::int64_t id = LookUpId(query, select())) return {id, false};
    return {InsertRow(query, insert()), true};
}

}  // namespace tarnwell::db
