/*
 * Wraps one descriptor of the folder's lock file. The constructor only opens it, and tryLock and
 * lock both go through take. m_locked mirrors whether this object holds the flock, so repeated
 * locking, and unlock without a lock, do nothing.
 */
#include "base/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarnwell::base {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(error));
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) : m_path(folder + kFileName) {
    // Close-on-exec: a program the run starts must not keep the folder locked.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) fail("Cannot open lock file", m_path, errno);
}

FolderLock::~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing also releases the lock
}

bool FolderLock::tryLock() {
    return take(false);
}

void FolderLock::lock() {
    take(true);
}

void FolderLock::unlock() {
    if (!m_locked) return;
    ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

bool FolderLock::take(bool wait) {
    if (m_locked) return true;
    for (;;) {
        // Without wait, LOCK_NB makes flock fail at once with EWOULDBLOCK while another descriptor
        // holds the lock; a signal only restarts the attempt, and any other error throws.
        if (::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) {
            m_locked = true;
            return true;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EWOULDBLOCK) return false;
        fail("Cannot lock file", m_path, error);
    }
}

}  // namespace tarnwell::base
