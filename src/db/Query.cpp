/*
 * Runs each statement through SQLite as a cached prepared statement with its values bound, and
 * keeps at most one result open for reading row by row. exec() closes the previous result,
 * prepares or reuses the pattern, binds the Sql values in order and takes the first step. A SELECT
 * or RETURNING row stays open for next() and the field readers; anything else is stepped to its
 * end and reset. Cached statements are finalized only when the cache is cleared or the query is
 * destroyed.
 */
#include "db/Query.h"

#include <sqlite3.h>

#include <atomic>

#include "base/Trace.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace tarnwell::db {

namespace {

// Prepared statements kept per query; a run issues a few dozen distinct patterns.
constexpr std::size_t kCacheLimit = 256;

// Counts exec() calls across all queries; relaxed ordering is enough because the value is only
// read as a total.
std::atomic<std::uint64_t> g_statements{0};

bool isSelect(const std::string& sql) {
    std::size_t i = 0;
    while (i < sql.size() && static_cast<unsigned char>(sql[i]) <= ' ') ++i;
    static constexpr std::string_view kWord = "SELECT";
    if (sql.size() - i < kWord.size()) return false;
    for (std::size_t k = 0; k < kWord.size(); ++k) {
        char c = sql[i + k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != kWord[k]) return false;
    }
    return true;
}

}  // namespace

std::uint64_t StatementCount() {
    return g_statements.load(std::memory_order_relaxed);
}

void Query::StmtDeleter::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

Query::Query(Connection& connection, const base::Trace& trace)
    : m_connection(connection), m_trace(trace) {}

Query::~Query() {
    close();
}

// Resets the open statement and drops its bindings so the cached statement can run again; the
// statement itself stays in the cache.
void Query::close() {
    if (m_current) {
        sqlite3_reset(m_current);
        sqlite3_clear_bindings(m_current);
    }
    m_current = nullptr;
    m_hasRow = false;
}

// This is read from the connection, so an INSERT run through another query on the same connection
// changes it too.
std::int64_t Query::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_connection.handle());
}

std::string Query::lastText() const {
    return m_last.text();
}

sqlite3_stmt* Query::prepare(const std::string& pattern) {
    if (auto it = m_cache.find(pattern); it != m_cache.end()) return it->second.get();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_connection.handle(), pattern.c_str(),
                                static_cast<int>(pattern.size()), &raw, &tail);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(m_connection.handle()));
    if (!stmt) throw DbError("пустой запрос");
    // Clearing finalizes every cached statement; exec() calls close() before prepare(), so no
    // statement with an open result is finalized here.
    if (m_cache.size() >= kCacheLimit) m_cache.clear();
    return m_cache.emplace(pattern, std::move(stmt)).first->second.get();
}

void Query::exec(Sql&& sql) {
    close();
    g_statements.fetch_add(1, std::memory_order_relaxed);
    // m_last owns the bound strings. They are bound with SQLITE_STATIC, which SQLite does not
    // copy, so they must stay alive until the next exec().
    m_last = std::move(sql);
    if (m_trace.debug()) m_trace.line(" SQL: " + m_last.text());

    sqlite3_stmt* stmt = prepare(m_last.pattern());
    const auto& values = m_last.values();
    for (std::size_t k = 0; k < values.size(); ++k) {
        const int index = static_cast<int>(k + 1);
        int rc;
        if (const auto* i = std::get_if<std::int64_t>(&values[k])) {
            rc = sqlite3_bind_int64(stmt, index, *i);
        } else if (const auto* p = std::get_if<Sql::Price>(&values[k])) {
            rc = sqlite3_bind_double(stmt, index, p->value);
        } else {
            const auto& s = std::get<std::string>(values[k]);
            rc = sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(stmt);
            throw DbError(sqlite3_errmsg(m_connection.handle()));
        }
    }

    const int rc = sqlite3_step(stmt);
    // An INSERT ... RETURNING has made its change at the first step; its row
    // is read like a SELECT's.
    if (rc == SQLITE_ROW &&
        (isSelect(m_last.pattern()) || m_last.pattern().find(" RETURNING ") != std::string::npos)) {
        m_current = stmt;
        m_hasRow = true;
        return;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::string message = sqlite3_errmsg(m_connection.handle());
        // Resetting and clearing before the throw leaves the cached statement ready for its next
        // use.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        throw DbError(message);
    }
    if (rc == SQLITE_ROW) {
        // A statement that is not a SELECT but returns rows (a pragma) runs to its end.
        int more;
        while ((more = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (more != SQLITE_DONE) {
            std::string message = sqlite3_errmsg(m_connection.handle());
            sqlite3_reset(stmt);
            throw DbError(message);
        }
    }
    // Every statement that leaves no result open is reset here, so its next exec() starts from the
    // beginning with fresh bindings.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

void Query::next() {
    if (!m_current || !m_hasRow) return;
    const int rc = sqlite3_step(m_current);
    if (rc == SQLITE_ROW) return;
    // Past the last row the statement stays current but eof() is true; close() or the next exec()
    // resets it.
    m_hasRow = false;
    if (rc != SQLITE_DONE) {
        std::string message = sqlite3_errmsg(m_connection.handle());
        close();
        throw DbError(message);
    }
}

bool Query::fieldIsNull(int column) const {
    return !m_hasRow || sqlite3_column_type(m_current, column) == SQLITE_NULL;
}

Query::FieldType Query::fieldType(int column) const {
    if (!m_hasRow) return FieldType::null;
    switch (sqlite3_column_type(m_current, column)) {
        case SQLITE_INTEGER:
            return FieldType::integer;
        case SQLITE_FLOAT:
            return FieldType::real;
        case SQLITE_TEXT:
            return FieldType::text;
        case SQLITE_BLOB:
            return FieldType::blob;
        default:
            return FieldType::null;
    }
}

std::int64_t Query::fieldInt(int column) const {
    if (fieldIsNull(column)) return 0;
    return sqlite3_column_int64(m_current, column);
}

std::string Query::fieldText(int column) const {
    return std::string(fieldView(column));
}

std::string_view Query::fieldView(int column) const {
    if (fieldIsNull(column)) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_current, column));
    // This is called after sqlite3_column_text so that the byte count is that of the text form,
    // also when a numeric column is converted to text.
    const int size = sqlite3_column_bytes(m_current, column);
    return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

double Query::fieldFloat(int column) const {
    if (fieldIsNull(column)) return 0.0;
    return sqlite3_column_double(m_current, column);
}

}  // namespace tarnwell::db
