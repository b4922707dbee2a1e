/*
 * Wraps a Query built over a silent trace, logs each statement itself, and turns every failure
 * into log lines plus a StoreError carrying the statement text.
 */
#include "db/WindowQuery.h"

#include <exception>

#include "db/Query.h"
#include "db/StoreError.h"

namespace tarnwell::db {

namespace {
constexpr const char* kNoDatabase = "База данных не открыта";
}

WindowQuery::WindowQuery(Connection* connection, const base::Trace& trace, Lines lines)
    : m_trace(trace), m_lines(lines), m_quiet(trace.log(), m_quietSettings) {
    if (connection) m_query = std::make_unique<Query>(*connection, m_quiet);
}

WindowQuery::~WindowQuery() = default;

void WindowQuery::fail(const std::string& message) {
    if (m_lines == Lines::Standard) {
        m_trace.line(" Err SQL: " + m_lastText);
        m_trace.line(" Err: " + message);
    } else {
        m_trace.line(" " + message);
    }
    throw StoreError(message, m_lastText);
}

void WindowQuery::exec(Sql sql, std::string_view debugPrefix) {
    // The text is taken before sql is moved into the query, so fail() can still report the
    // statement.
    m_lastText = sql.text();
    if (m_trace.debug()) m_trace.line(std::string(debugPrefix) + m_lastText);
    // Without a connection every exec() fails; the readers then give eof, NULL, 0 and the empty
    // text.
    if (!m_query) fail(kNoDatabase);
    try {
        m_query->exec(std::move(sql));
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

bool WindowQuery::eof() const {
    return !m_query || m_query->eof();
}

void WindowQuery::next() {
    if (!m_query) return;
    try {
        m_query->next();
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

std::int64_t WindowQuery::fieldInt(int column) const {
    return m_query ? m_query->fieldInt(column) : 0;
}

std::string WindowQuery::fieldText(int column) const {
    return m_query ? m_query->fieldText(column) : std::string();
}

bool WindowQuery::fieldIsNull(int column) const {
    return !m_query || m_query->fieldIsNull(column);
}

}  // namespace tarnwell::db
