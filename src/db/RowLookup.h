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

// Upsert by lookup: the id of the row that select() finds, after insert() has
// added it when it was missing (0 when even then none is found). Both return
// the statement to run.
template <typename Select, typename Insert>
std::int64_t FindOrInsert(Query& query, Select select, Insert insert) {
    std::int64_t id = LookUpId(query, select());
    if (id == 0) {
        query.exec(insert());
        id = LookUpId(query, select());
    }
    return id;
}

}  // namespace tarnwell::db
