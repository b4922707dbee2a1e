#include "app/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwell::app {

namespace {

std::runtime_error writeError(const std::string& path, int err) {
    return std::runtime_error("Не удалось записать файл " + path + ": " + std::strerror(err));
}

// Closes the descriptor and removes the temporary file unless it was committed.
class TempFile {
public:
    // A fresh name beside the target (mkstemp opens it exclusively), so two
    // writers never share a temporary file and no planted link is followed.
    explicit TempFile(const std::string& target) : m_path(target + ".XXXXXX") {
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
    }
    ~TempFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_committed) ::unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    int closeFd() {
        int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }
    void committed() { m_committed = true; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_committed = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content, unsigned permissions) {
    TempFile file(path);
    if (file.fd() < 0) throw writeError(path, errno);
    // The mode given to open() is masked by umask; a password file must not be.
    if (::fchmod(file.fd(), permissions) != 0) throw writeError(path, errno);
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(file.fd(), data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw writeError(path, errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(file.fd()) != 0) throw writeError(path, errno);
    if (file.closeFd() != 0) throw writeError(path, errno);
    if (std::rename(file.path().c_str(), path.c_str()) != 0) throw writeError(path, errno);
    file.committed();
}

}  // namespace tarnwell::app
