/*
 * Starts and reaps child processes for the tests with fork and execvp. ChildProcess puts its child
 * in a process group of its own, with stdin from /dev/null and stdout and stderr into one file.
 * Its stop(), also called by the destructor, signals that whole group. RunProgram runs a program
 * to the end on given input and throws unless it exits with 0, and FindProgram looks for an
 * executable on PATH and then in the usual system folders.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace tarnwell::test {

namespace {

// The pointers point into `argv`'s strings, so they are valid only while `argv` lives. The list
// ends with nullptr as execvp requires and is built before fork.
std::vector<char*> cArgs(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void execChild(const std::vector<char*>& args, int inFd, int outFd) {
    // The new group's id is the child's pid, so kill(-pid) reaches the child and everything it
    // starts.
    setpgid(0, 0);
    if (inFd >= 0) dup2(inFd, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(outFd, STDERR_FILENO);
    execvp(args[0], args.data());
    // Reached only when exec fails; 127 is the shell's status for a command it cannot run.
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile) {
    const auto args = cArgs(argv);
    // O_CLOEXEC keeps the parent's descriptor out of the exec'd program; the dup2 copies in the
    // child do not carry the flag.
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("cannot create " + outputFile);
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_pid = fork();
    if (m_pid == 0) execChild(args, devNull, out);
    ::close(out);
    ::close(devNull);
    if (m_pid < 0) throw std::runtime_error("fork failed");
    // Also in the parent, so stop() never races the child's own setpgid.
    setpgid(m_pid, m_pid);
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::running() {
    if (m_pid <= 0) return false;
    int status = 0;
    // With WNOHANG the call returns the pid only once the child has exited, and that reaps it.
    // m_pid then becomes -1, so a later stop() does nothing.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

void ChildProcess::stop() {
    if (m_pid <= 0) return;
    // The group holds the child and what it forked (an FTP server's sessions).
    kill(-m_pid, SIGTERM);
    int status = 0;
    // The child gets about 1 s (50 × 20 ms) to exit after SIGTERM before SIGKILL and a blocking
    // wait.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            kill(-m_pid, SIGKILL);  // sessions left behind, if any
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void RunProgram(const std::vector<std::string>& argv, const std::string& input) {
    TempDir dir;
    const std::string inPath = (dir.path() / "in").string();
    const std::string outPath = (dir.path() / "out").string();
    writeFile(inPath, input);
    const auto args = cArgs(argv);
    const int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) throw std::runtime_error("cannot prepare the files of " + argv[0]);
    const pid_t pid = fork();
    if (pid == 0) execChild(args, in, out);
    ::close(in);
    ::close(out);
    if (pid < 0) throw std::runtime_error("fork failed");
    int status = 0;
    // A wait interrupted by a signal is retried until the child is reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The exception text carries the child's combined stdout and stderr.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed: " + readFile(outPath));
}

std::string FindProgram(const std::string& name) {
    // Directories on PATH come before the fixed system folders, and the first executable found
    // wins; "" means none was found.
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= also visits the empty entry after a trailing ':', which is then skipped.
    while (start <= dirs.size()) {
        const auto end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

}  // namespace tarnwell::test
