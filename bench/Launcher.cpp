/*
 * Runs each measured program through a helper process forked in the constructor. run packs argv,
 * the extra environment entries and the output path into one length-prefixed request on a pipe.
 * The helper forks and execs the program, waits for it with wait4, and writes a raw Result back on
 * a second pipe. Requests and answers strictly alternate. The helper lives until the destructor
 * closes the request pipe, which makes its next read fail so that it exits.
 */
#include "Launcher.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tarnwell::bench {

namespace {

// Handles short writes and retries on EINTR; returns false on any other error or on a zero-byte
// write.
bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Returns false on end of file before size bytes, as well as on error; serve takes that to mean
// the pipe closed.
bool readAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a count, then each string's length and bytes, all as native-order uint32, since both ends
// run this same program; {"a","bc"} takes 4 + 4 + 1 + 4 + 2 = 15 bytes.
void putStrings(std::string& out, const std::vector<std::string>& strings) {
    const auto count = static_cast<std::uint32_t>(strings.size());
    out.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (const std::string& s : strings) {
        const auto length = static_cast<std::uint32_t>(s.size());
        out.append(reinterpret_cast<const char*>(&length), sizeof length);
        out += s;
    }
}

// Appends to strings and moves pos past one list; returns false, with pos part-way, if any count,
// length or body would run past the end of in.
bool getStrings(const std::string& in, std::size_t& pos, std::vector<std::string>& strings) {
    std::uint32_t count = 0;
    if (pos + sizeof count > in.size()) return false;
    std::memcpy(&count, in.data() + pos, sizeof count);
    pos += sizeof count;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (pos + sizeof length > in.size()) return false;
        std::memcpy(&length, in.data() + pos, sizeof length);
        pos += sizeof length;
        if (pos + length > in.size()) return false;
        strings.emplace_back(in, pos, length);
        pos += length;
    }
    return true;
}

// The grandchild: the program itself.
[[noreturn]] void execProgram(std::vector<std::string>& argv, std::vector<std::string>& environment,
                              const std::string& outputFile) {
    // The descriptor is close-on-exec but its dup2 copies on 1 and 2 are not, so the program keeps
    // only its output and error.
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Exit 126 here, and 127 after a failed execv, reach the caller as the program's own wait
    // status.
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
    // putenv keeps the pointer rather than a copy; the strings stay alive because this function
    // never returns.
    for (std::string& entry : environment) ::putenv(entry.data());
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// The helper's loop: one request, one program, one answer, until the pipe closes.
[[noreturn]] void serve(int in, int out) {
    for (;;) {
        std::uint32_t size = 0;
        // A failed read here means the launcher closed its end, which is the normal way the helper
        // ends.
        if (!readAll(in, &size, sizeof size)) ::_exit(0);
        std::string request(size, '\0');
        if (!readAll(in, request.data(), size)) ::_exit(0);
        std::vector<std::string> argv, environment, output;
        std::size_t pos = 0;
        // A malformed request exits with 3, a failed fork or wait4 with 4 or 5; the launcher's
        // read then fails and run throws.
        if (!getStrings(request, pos, argv) || !getStrings(request, pos, environment) ||
            !getStrings(request, pos, output) || argv.empty() || output.size() != 1)
            ::_exit(3);

        Launcher::Result result;
        // The clock starts before the fork, so seconds includes the fork and the exec.
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) execProgram(argv, environment, output[0]);
        if (pid < 0) ::_exit(4);
        rusage usage{};
        while (::wait4(pid, &result.waitStatus, 0, &usage) < 0) {
            if (errno != EINTR) ::_exit(5);
        }
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.maxRssKb = usage.ru_maxrss;
        const auto toSeconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        result.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
        // The struct is sent as raw bytes; the reader is the same binary, so the layout matches.
        if (!writeAll(out, &result, sizeof result)) ::_exit(0);
    }
}

}  // namespace

bool Launcher::Result::exitedWith(int code) const {
    return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == code;
}

Launcher::Launcher() {
    int request[2];
    int answer[2];
    // Both pipes are close-on-exec, so no measured program inherits their ends.
    if (::pipe2(request, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        ::close(request[0]);
        ::close(request[1]);
        throw std::runtime_error("pipe failed");
    }
    m_helper = ::fork();
    if (m_helper == 0) {
        ::close(request[1]);
        ::close(answer[0]);
        serve(request[0], answer[1]);
    }
    ::close(request[0]);
    ::close(answer[1]);
    if (m_helper < 0) {
        ::close(request[1]);
        ::close(answer[0]);
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    m_toHelper = request[1];
    m_fromHelper = answer[0];
}

Launcher::~Launcher() {
    // Closing the request pipe is what makes the helper leave, so it must come before the wait.
    if (m_toHelper >= 0) ::close(m_toHelper);
    if (m_fromHelper >= 0) ::close(m_fromHelper);
    if (m_helper > 0) {
        int status = 0;
        while (::waitpid(m_helper, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

Launcher::Result Launcher::run(const std::vector<std::string>& argv,
                               const std::vector<std::string>& environment,
                               const std::string& outputFile) {
    std::string request;
    putStrings(request, argv);
    putStrings(request, environment);
    putStrings(request, {outputFile});
    const auto size = static_cast<std::uint32_t>(request.size());
    Result result;
    if (!writeAll(m_toHelper, &size, sizeof size) ||
        !writeAll(m_toHelper, request.data(), request.size()) ||
        !readAll(m_fromHelper, &result, sizeof result))
        throw std::runtime_error("the launcher helper process failed");
    return result;
}

}  // namespace tarnwell::bench
