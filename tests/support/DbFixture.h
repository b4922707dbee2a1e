#pragma once
// A new program folder with a delivered Data.db3, its connection, a log, live
// settings and a run context over them.

#include <memory>
#include <string>
#include <vector>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "db/Connection.h"
#include "import/RunContext.h"
#include "support/TempDir.h"

namespace tarnwell::test {

struct DbFixture {
    DbFixture();

    // Runs SQL outside the statement pattern (fixture set-up).
    void sql(const std::string& text) { connection->execRaw(text); }
    // The first column of the first row of a query, as text ("" when no row).
    std::string scalar(const std::string& select);
    // Every row of a query, its columns joined by "|" (NULL as "").
    std::vector<std::string> rows(const std::string& select);
    // Log lines with their timestamps cut off.
    std::vector<std::string> logTexts() const;

    TempDir dir;
    std::string folder;
    base::RunLog log;
    base::ShopSettings settings;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<import::RunContext> ctx;
};

}  // namespace tarnwell::test
