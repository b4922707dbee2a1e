#pragma once
// The program's process-wide state and its start-up: the folder it works in,
// the run log, the settings copies, the connection of the windows and the HTTP
// client whose cookies last as long as the program.

#include <memory>
#include <string>

#include "base/RunLog.h"
#include "base/ShopSettings.h"

namespace tarnwell::db {
class Connection;
}
namespace tarnwell::run {
class HttpClient;
}

namespace tarnwell::run {

// The folder of the running executable, with a trailing slash.
std::string ExecutableFolder();

class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The start-up lines, the database, then the settings file. Throws (after
    // the lines before it are logged) when Data.db3 cannot be opened; the
    // settings are then not read.
    void startUp(const std::string& folder);
    // Saves "log.txt" and "msg.txt", as closing the window does.
    void saveLogs() const;

    const std::string& folder() const { return m_folder; }
    base::RunLog& log() { return m_log; }
    base::ShopSettings& settings() { return m_settings; }
    db::Connection& connection() { return *m_connection; }
    bool databaseOpen() const { return m_connection != nullptr; }
    run::HttpClient& http() { return *m_http; }

private:
    std::string m_folder;
    base::RunLog m_log;
    base::ShopSettings m_settings;
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<run::HttpClient> m_http;
};

}  // namespace tarnwell::run
