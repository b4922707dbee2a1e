#pragma once
// A query object: one statement at a time and, after a SELECT, its open result.
// exec() is the one way every statement of the program is issued: close the
// previous result, log " SQL: " + text when Debug is on, then open a SELECT or
// execute anything else. Columns are read by position.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/Sql.h"

struct sqlite3_stmt;

namespace tarnwell::base {
class Trace;
}

namespace tarnwell::db {

class Connection;

// Statements issued through any query of this process (for the benchmark).
std::uint64_t StatementCount();

class Query {
public:
    Query(Connection& connection, const base::Trace& trace);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Throws DbError with the driver's message.
    void exec(const Sql& sql) { exec(Sql(sql)); }
    void exec(Sql&& sql);

    void close();
    // The id of the row the last INSERT on this query's connection added.
    std::int64_t lastInsertId() const;
    // The text of the statement last composed, for " Err SQL: " lines.
    std::string lastText() const;

    bool isOpen() const { return m_current != nullptr; }
    // True when the open result has no (more) rows.
    bool eof() const { return !m_hasRow; }
    void next();

    // NULL reads as 0, the empty text and 0.0.
    std::int64_t fieldInt(int column) const;
    std::string fieldText(int column) const;
    // The text without a copy, valid until the result moves on.
    std::string_view fieldView(int column) const;
    double fieldFloat(int column) const;
    bool fieldIsNull(int column) const;
    // The storage class of the value read: what an equality test in SQL
    // compares by.
    enum class FieldType { null, integer, real, text, blob };
    FieldType fieldType(int column) const;

    Connection& connection() const { return m_connection; }
    const base::Trace& trace() const { return m_trace; }

private:
    sqlite3_stmt* prepare(const std::string& pattern);

    struct StmtDeleter {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

    Connection& m_connection;
    const base::Trace& m_trace;
    std::unordered_map<std::string, StmtPtr> m_cache;
    sqlite3_stmt* m_current = nullptr;
    bool m_hasRow = false;
    Sql m_last;
};

}  // namespace tarnwell::db
