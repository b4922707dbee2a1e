#pragma once
// One SQLite connection to Data.db3. The file is never created by opening it:
// only InitDatabase() writes a new one. Connections run in WAL mode with a busy
// time-out, so a run's connection and the windows' connection can both write.
// A connection serves one thread at a time: the run opens its own.

#include <string>

struct sqlite3;

namespace tarnwell::db {

class Connection {
public:
    // Opens an existing database; throws DbError naming path when it is
    // missing or not a database.
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }
    const std::string& path() const { return m_path; }

    // Runs statements that return no rows, outside the statement pattern
    // (transactions, pragmas). Throws DbError.
    void execRaw(const std::string& sql);

private:
    sqlite3* m_db = nullptr;
    std::string m_path;
};

// Creates folder (and parents), a new Data.db3 holding the delivered schema and
// the tmp folder. Throws std::runtime_error when Data.db3 already exists.
void InitDatabase(const std::string& folder);

}  // namespace tarnwell::db
