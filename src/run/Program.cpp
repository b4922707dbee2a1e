/*
 * Resolves the program folder and holds the state that lasts as long as the process: the log, the
 * settings, the windows' database connection and one HTTP client created in the constructor.
 */
#include "run/Program.h"

#include <filesystem>

#include "db/Connection.h"
#include "run/HttpClient.h"

namespace tarnwell::run {

std::string ExecutableFolder() {
    std::error_code ec;
    // On Linux /proc/self/exe links to the running binary; when it cannot be read, the current
    // directory is used instead.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string folder = ec ? std::filesystem::current_path().string() : exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

Program::Program() : m_http(std::make_unique<run::HttpClient>()) {}

Program::~Program() = default;

void Program::startUp(const std::string& folder) {
    m_folder = folder;
    if (m_folder.empty() || m_folder.back() != '/') m_folder += '/';
    m_log.clear();
    m_log.AppendLog(" *** Запуск программы ***");
    m_log.AppendLog(" MyProgLocation: " + m_folder);
    // Opened before the settings are read, so a throwing Connection leaves m_connection null
    // (databaseOpen() false) and the settings unread.
    m_connection = std::make_unique<db::Connection>(m_folder + "Data.db3");
    m_log.AppendLog(" Чтение настроек");
    m_settings.load(m_folder + "tarnwell.ini", m_log);
    m_log.AppendLog(" Завершили чтение настроек");
}

void Program::saveLogs() const {
    m_log.save(m_folder);
}

}  // namespace tarnwell::run
