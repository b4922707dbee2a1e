#include "db/Connection.h"

#include <sqlite3.h>
#include <filesystem>
#include <string_view>

#include "db/DbError.h"
#include "db/SchemaText.h"

namespace tarnwell::db {

namespace {

// Long enough to outlast another thread's or process's batch of writes.
constexpr int kBusyTimeoutMs = 30000;

bool hasTable(sqlite3* db, const char* name) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?", -1,
                           &stmt, nullptr) != SQLITE_OK)
        throw DbError(sqlite3_errmsg(db));
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw DbError(sqlite3_errmsg(db));
    return rc == SQLITE_ROW;
}

// The statements of the delivered schema written "IF NOT EXISTS" are the ones
// a database made by an older program may lack; running them again adds what
// is missing and leaves every existing row alone.
void addMissingTables(sqlite3* db) {
    if (hasTable(db, "published_supplier") && hasTable(db, "published_offer")) return;
    std::string upgrade = "BEGIN IMMEDIATE;";
    // SQLite's own test of a complete statement splits the text, so a ";" in
    // a comment or a literal cannot cut a statement.
    const std::string_view schema(kSchemaSql);
    std::size_t begin = 0;
    for (std::size_t at = schema.find(';'); at != std::string_view::npos;
         at = schema.find(';', at + 1)) {
        const std::string statement(schema.substr(begin, at + 1 - begin));
        if (!sqlite3_complete(statement.c_str())) continue;
        if (statement.find("IF NOT EXISTS") != std::string::npos) upgrade += statement;
        begin = at + 1;
    }
    upgrade += "COMMIT;";
    char* error = nullptr;
    if (sqlite3_exec(db, upgrade.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw DbError(message);
    }
}

bool hasColumn(sqlite3* db, const char* table, const char* column) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info(?) WHERE name=?", -1, &stmt,
                           nullptr) != SQLITE_OK)
        throw DbError(sqlite3_errmsg(db));
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, column, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw DbError(sqlite3_errmsg(db));
    return rc == SQLITE_ROW;
}

// Columns added since the first delivered schema, each with its default, so
// the rows of an older Data.db3 read as they always did.
void addMissingColumns(sqlite3* db) {
    if (hasColumn(db, "parameter", "unit")) return;
    char* error = nullptr;
    if (sqlite3_exec(db, "ALTER TABLE parameter ADD COLUMN unit TEXT DEFAULT ''", nullptr, nullptr,
                     &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw DbError(message);
    }
}

}  // namespace

Connection::Connection(const std::string& path) : m_path(path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw DbError("Файл базы данных не найден: " + path);
    // Without SQLITE_OPEN_CREATE a missing file is refused, never created empty.
    // Each connection serves one thread (the run opens its own), so SQLite's
    // own per-call locking is not needed.
    int rc =
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError("Не удалось открыть базу данных " + path + ": " + message);
    }
    try {
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        // The first read of the file: a file that is not a database fails here.
        execRaw("PRAGMA journal_mode=WAL");
        execRaw("PRAGMA synchronous=NORMAL");
        // The writer reads every product again; a larger cache spares re-reading pages.
        execRaw("PRAGMA cache_size=-32768");
        addMissingTables(m_db);
        addMissingColumns(m_db);
    } catch (const DbError& e) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError("Не удалось открыть базу данных " + path + ": " + e.what());
    }
}

Connection::~Connection() {
    // sqlite3_close_v2 defers the close until every statement is finalized.
    if (m_db) sqlite3_close_v2(m_db);
}

void Connection::execRaw(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DbError(message);
    }
}

void InitDatabase(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path dir(folder);
    const fs::path file = dir / "Data.db3";
    fs::create_directories(dir);
    fs::create_directories(dir / "tmp");
    if (fs::exists(file)) throw std::runtime_error("База данных уже существует: " + file.string());

    // Built under a temporary name, so a failure never leaves a half-made Data.db3.
    const fs::path temp = dir / "Data.db3.new";
    fs::remove(temp);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string message;
    if (rc == SQLITE_OK) {
        char* error = nullptr;
        rc = sqlite3_exec(db, (std::string("BEGIN;") + kSchemaSql + "COMMIT;").c_str(), nullptr,
                          nullptr, &error);
        if (rc != SQLITE_OK) message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        }
    } else {
        message = sqlite3_errstr(rc);
    }
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        fs::remove(temp);
        throw DbError("Не удалось создать базу данных " + file.string() + ": " + message);
    }
    fs::rename(temp, file);
}

}  // namespace tarnwell::db
