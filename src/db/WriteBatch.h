#pragma once
// Groups a run's statements into short write transactions (BEGIN IMMEDIATE ...
// COMMIT). Committing one statement at a time costs a disk sync each; holding
// the lock for the whole run would make a configuration window wait. A batch
// commits once it has been open for a fraction of a second, so rows written
// before an error stay and another writer never waits long.
//
// The run never walks an open result across a batch boundary: a reader whose
// snapshot predates another connection's commit cannot start writing in WAL
// mode (SQLITE_BUSY_SNAPSHOT), so callers read the rows they walk first.

#include <chrono>

namespace tarnwell::db {

class Connection;

class WriteBatch {
public:
    explicit WriteBatch(Connection& connection,
                        std::chrono::milliseconds span = std::chrono::milliseconds(200));
    // Commits what is pending; errors are swallowed here (call finish() to see them).
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Called between pieces of work: commits when the batch has been open long
    // enough, and opens a new one lazily at the next piece.
    void step();
    // Opens a transaction when none is open.
    void begin();
    // Commits what is pending. Throws DbError.
    void finish();

    // For closing the program during a run: every batch, at its next step
    // (so between two pieces of work), commits what it holds and then keeps
    // its thread waiting for good, so the run writes nothing more. Returns
    // true when a batch did so within timeout; false when no batch stepped
    // (the run was downloading, writing the catalogue, or done).
    static bool StopAndWait(std::chrono::milliseconds timeout);

private:
    Connection& m_connection;
    std::chrono::milliseconds m_span;
    std::chrono::steady_clock::time_point m_started;
    bool m_open = false;
};

}  // namespace tarnwell::db
