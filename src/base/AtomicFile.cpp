#include "base/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwell::base {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::runtime_error writeError(const std::string& path, int err) {
    return std::runtime_error("Не удалось записать файл " + path + ": " + std::strerror(err));
}

// The final target of path when it is a symbolic link (a dangling one too),
// else path itself. A loop of links is left to fail at the rename.
std::string resolveLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) break;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

// The temporary files being written, removed when the program is ended by
// quick_exit, which runs no destructors.
class LiveTemporaries {
public:
    static LiveTemporaries& instance() {
        static LiveTemporaries* live = [] {
            auto* created = new LiveTemporaries;  // never destroyed: used at exit
            std::at_quick_exit([] { LiveTemporaries::instance().removeAll(); });
            return created;
        }();
        return *live;
    }
    void add(const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_paths.insert(path);
    }
    void remove(const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_paths.erase(path);
    }

private:
    void removeAll() {
        // A writer thread may be in the middle of a write: no waiting on it.
        if (!m_mutex.try_lock()) return;
        for (const std::string& path : m_paths) ::unlink(path.c_str());
        m_mutex.unlock();
    }
    std::mutex m_mutex;
    std::set<std::string> m_paths;
};

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, unsigned permissions)
    : m_path(resolveLinks(path)), m_tempPath(m_path + ".XXXXXX") {
    // mkostemp opens a fresh name exclusively: two writers never share a
    // temporary file and no planted link is followed.
    m_fd = ::mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (m_fd < 0) throw writeError(m_path, errno);
    LiveTemporaries::instance().add(m_tempPath);
    // The mode of a new file is masked by umask; a password file must not be.
    if (::fchmod(m_fd, permissions) != 0) {
        const int err = errno;
        ::close(m_fd);
        ::unlink(m_tempPath.c_str());
        LiveTemporaries::instance().remove(m_tempPath);
        throw writeError(m_path, err);
    }
    m_buffer.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed) ::unlink(m_tempPath.c_str());
    LiveTemporaries::instance().remove(m_tempPath);
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (m_buffer.size() + bytes.size() > kBufferSize) flush();
    if (bytes.size() >= kBufferSize) {
        m_buffer.assign(bytes);
        flush();
        return;
    }
    m_buffer.append(bytes);
}

void AtomicFileWriter::flush() {
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw writeError(m_path, errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    m_buffer.clear();
}

void AtomicFileWriter::commit() {
    commitAs(m_path);
}

void AtomicFileWriter::commitAs(const std::string& path) {
    m_path = resolveLinks(path);
    flush();
    if (::fsync(m_fd) != 0) throw writeError(m_path, errno);
    const int rc = ::close(m_fd);
    m_fd = -1;
    if (rc != 0) throw writeError(m_path, errno);
    if (std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) throw writeError(m_path, errno);
    m_committed = true;
}

void WriteFileAtomically(const std::string& path, std::string_view content, unsigned permissions) {
    AtomicFileWriter writer(path, permissions);
    writer.write(content);
    writer.commit();
}

}  // namespace tarnwell::base
