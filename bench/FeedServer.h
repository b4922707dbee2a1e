#pragma once
// The test web server (tests/servers/http_server.py) serving the benchmark's
// feeds on 127.0.0.1, started by this process and ended by its process id.

#include <sys/types.h>
#include <filesystem>

namespace tarnwell::bench {

class FeedServer {
public:
    // Serves the files of root; waits until the server has told its port.
    // Its own output goes to logFile. Throws std::runtime_error.
    FeedServer(const std::filesystem::path& root, const std::filesystem::path& logFile);
    // Ends the server (SIGTERM to its id) and reaps it.
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    int port() const { return m_port; }

private:
    void stop();

    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace tarnwell::bench
