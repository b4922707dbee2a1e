#include "db/WriteBatch.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "db/Connection.h"

namespace tarnwell::db {

namespace {

std::atomic<bool> g_stopRequested{false};
std::mutex g_parkMutex;
std::condition_variable g_parked;
bool g_anyParked = false;

// Never returns: the thread waits here until the process ends.
[[noreturn]] void park() {
    std::unique_lock lock(g_parkMutex);
    g_anyParked = true;
    g_parked.notify_all();
    for (;;) g_parked.wait(lock);
}

}  // namespace

bool WriteBatch::StopAndWait(std::chrono::milliseconds timeout) {
    g_stopRequested = true;
    std::unique_lock lock(g_parkMutex);
    return g_parked.wait_for(lock, timeout, [] { return g_anyParked; });
}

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
    if (g_stopRequested.load()) {
        try {
            finish();
        } catch (...) {
            // Not committed: the open transaction is rolled back as one piece.
        }
        park();
    }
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
