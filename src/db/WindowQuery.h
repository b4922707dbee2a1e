#pragma once
// The query object of one configuration window handler. It writes the window's
// own statement lines and turns every failure into logged lines plus a
// StoreError, so the windows never log a database error themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/ShopSettings.h"
#include "base/Trace.h"
#include "db/Sql.h"

namespace tarnwell::db {

class Connection;
class Query;

class WindowQuery {
public:
    enum class Lines {
        // Debug: prefix + statement; failure: " Err SQL: " + statement, " Err: " + message.
        Standard,
        // Failure: " " + message only (the category markup tree).
        Bare,
    };

    // connection is null when Data.db3 did not open at start-up; every
    // statement then fails as one on a missing database would.
    WindowQuery(Connection* connection, const base::Trace& trace, Lines lines = Lines::Standard);
    ~WindowQuery();
    WindowQuery(const WindowQuery&) = delete;
    WindowQuery& operator=(const WindowQuery&) = delete;

    // Runs sql through the statement pattern; with Debug on, debugPrefix +
    // statement goes to the log first. Throws StoreError.
    void exec(Sql sql, std::string_view debugPrefix = " SQL: ");

    bool eof() const;
    // Throws StoreError.
    void next();
    std::int64_t fieldInt(int column) const;
    std::string fieldText(int column) const;
    bool fieldIsNull(int column) const;
    // The underlying query, for readers that take one (positioned on the current row).
    const Query& query() const { return *m_query; }

private:
    [[noreturn]] void fail(const std::string& message);

    const base::Trace& m_trace;
    Lines m_lines;
    // The query itself must not write " SQL: " lines: this object writes the
    // statement line with the prefix the window uses.
    base::ShopSettings m_quietSettings;
    base::Trace m_quiet;
    std::unique_ptr<Query> m_query;
    std::string m_lastText;
};

}  // namespace tarnwell::db
