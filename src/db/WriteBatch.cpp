#include "db/WriteBatch.h"

#include <sqlite3.h>

#include "db/Connection.h"

namespace tarnwell::db {

WriteBatch::WriteBatch(Connection& connection, std::chrono::milliseconds span)
    : m_connection(connection), m_span(span) {}

WriteBatch::~WriteBatch() {
    try {
        finish();
    } catch (...) {
        // A destructor must not throw; the statements already ran, and a
        // failed commit leaves the database as it was before the batch.
    }
}

void WriteBatch::begin() {
    if (m_open && !sqlite3_get_autocommit(m_connection.handle())) return;
    // IMMEDIATE takes the write lock now (waiting through the busy time-out),
    // so no statement inside can fail for want of it.
    m_connection.execRaw("BEGIN IMMEDIATE");
    m_open = true;
    m_started = std::chrono::steady_clock::now();
}

void WriteBatch::step() {
    if (!m_open) {
        begin();
        return;
    }
    if (std::chrono::steady_clock::now() - m_started >= m_span) {
        finish();
        begin();
    }
}

void WriteBatch::finish() {
    if (!m_open) return;
    m_open = false;
    // Some errors (a full disk) roll the transaction back by themselves.
    if (sqlite3_get_autocommit(m_connection.handle())) return;
    m_connection.execRaw("COMMIT");
}

}  // namespace tarnwell::db
