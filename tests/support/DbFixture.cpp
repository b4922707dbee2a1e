#include "support/DbFixture.h"

#include <sqlite3.h>

#include "db/Connection.h"
#include "db/DbError.h"

namespace tarnwell::test {

DbFixture::DbFixture() : folder(dir.folder()) {
    db::InitDatabase(folder);
    connection = std::make_unique<db::Connection>(folder + "Data.db3");
    ctx = std::make_unique<import::RunContext>(folder, log, settings, *connection);
}

std::string DbFixture::scalar(const std::string& select) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(connection->handle(), select.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw db::DbError(sqlite3_errmsg(connection->handle()));
    std::string result;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return result;
}

std::vector<std::string> DbFixture::rows(const std::string& select) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(connection->handle(), select.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw db::DbError(sqlite3_errmsg(connection->handle()));
    std::vector<std::string> result;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (c > 0) row += '|';
            if (const auto* text = sqlite3_column_text(stmt, c))
                row += reinterpret_cast<const char*>(text);
        }
        result.push_back(row);
    }
    sqlite3_finalize(stmt);
    return result;
}

std::vector<std::string> DbFixture::logTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : log.logLines()) texts.push_back(line.substr(23));
    return texts;
}

}  // namespace tarnwell::test
