/*
 * Starts a python3 web server on a folder with posix_spawnp, sending its standard output and error
 * to a log file. It then polls a port file that the server writes, until a positive port appears.
 * The constructor either returns with a live server and m_port set, or throws with no child left
 * running. stop is used by the destructor and by the start-up timeout: it sends SIGTERM and reaps
 * the child, and an m_pid of -1 means nothing is left to stop.
 */
#include "FeedServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tarnwell::bench {

FeedServer::FeedServer(const std::filesystem::path& root, const std::filesystem::path& logFile) {
    const std::filesystem::path portFile = logFile.parent_path() / "server.port";
    // A port file left by an earlier server would otherwise be read at once.
    std::filesystem::remove(portFile);

    std::vector<std::string> args = {"python3",     TARNWELL_HTTP_SERVER, "--root",
                                     root.string(), "--port-file",        portFile.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // This action runs after the open, so the server's errors go to the same log as its output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start python3 for the feed server");
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // An empty or half-written file fails the read or gives 0, and the loop simply waits
        // again.
        if (std::ifstream in(portFile); in && (in >> m_port) && m_port > 0) return;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("the feed server ended at start; see " + logFile.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The constructor is leaving by exception, so the destructor will not run and the child must
    // be ended here.
    stop();
    throw std::runtime_error("the feed server did not tell its port; see " + logFile.string());
}

FeedServer::~FeedServer() {
    stop();
}

void FeedServer::stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

}  // namespace tarnwell::bench
