#pragma once
// What the category markup tree and the category markup editor read and
// write. A failing statement is logged and thrown as StoreError; the tree logs
// only " " + message (its statements' Debug lines are " " + statement), the
// editor " Err SQL: " + statement and " Err: " + message.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwell::base {
class Trace;
}

namespace tarnwell::db {

class Connection;

struct CategoryRecord {
    std::int64_t id = 0;
    std::int64_t parentId = 0;
    std::string name;
    std::string margin;
};

class CategoryStore {
public:
    // connection may be null (Data.db3 did not open): every call then fails.
    CategoryStore(Connection* connection, const base::Trace& trace)
        : m_connection(connection), m_trace(trace) {}

    // The supplier's categories that hang from a root, one level per entry of
    // levels (the roots first), each level in name order. The levels read
    // before a failure stay in levels.
    void loadTree(std::int64_t supplierId, std::vector<std::vector<CategoryRecord>>& levels);

    std::optional<CategoryRecord> loadCategory(std::int64_t id);
    // Stores margin exactly as typed.
    void saveMargin(std::int64_t id, const std::string& margin);

private:
    Connection* m_connection;
    const base::Trace& m_trace;
};

}  // namespace tarnwell::db
