#pragma once
// A run context over a fresh database in a temporary folder, for the tests of
// the catalogue phases. Rows are put in with plain SQL.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "db/Connection.h"
#include "import/RunContext.h"
#include "support/TempDir.h"

namespace tarnwell::test {

class RunFixture : public ::testing::Test {
protected:
    RunFixture() : m_folder(m_dir.folder()) {
        db::InitDatabase(m_folder);
        m_connection = std::make_unique<db::Connection>(m_folder + "Data.db3");
        m_ctx = std::make_unique<import::RunContext>(m_folder, m_log, m_settings, *m_connection);
    }

    import::RunContext& ctx() { return *m_ctx;
}

    void sql(const std::string& text) {
    m_ctx->writing.exec(text);
}

// The first column of the first row; 0 for no row or NULL.
std::int64_t scalar(const std::string& text) {
    m_ctx->writing.exec(text);
    const std::int64_t value = m_ctx->writing.fieldInt(0);
    m_ctx->writing.close();
    return value;
}

// The log lines without their timestamps ("dd.mm.yyyy hh:nn:ss.zzz").
std::vector<std::string> logTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : m_log.logLines()) texts.push_back(line.substr(23));
    return texts;
}

void setDebug(bool on) {
    m_settings.setDebug(on);
}

TempDir m_dir;
std::string m_folder;
std::unique_ptr<db::Connection> m_connection;
base::RunLog m_log;
base::ShopSettings m_settings;
std::unique_ptr<import::RunContext> m_ctx;
};  // namespace tarnwell::test

}  // namespace tarnwell::test
