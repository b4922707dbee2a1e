#pragma once
// One processing run per program folder at a time: an exclusive advisory lock
// (flock) on the folder's file "tarnwell.lock". The system drops the lock when
// its holder's process ends, however it ends, so a crash never leaves a stale
// lock behind. Two holders in one process exclude each other as well (each
// opens the file anew), so the window's run and a run from the command line
// never overlap.

#include <string>

namespace tarnwell::base {

class FolderLock {
public:
    // Opens folder + "tarnwell.lock" (creating it), without locking yet. folder
    // ends with a slash. Throws std::runtime_error naming the file.
    explicit FolderLock(const std::string& folder);
    // Releases the lock if held.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    static constexpr const char* kFileName = "tarnwell.lock";

    // Takes the lock if nobody holds it; false at once when somebody does.
    bool tryLock();
    // Waits until the lock is free and takes it.
    void lock();
    void unlock();
    bool locked() const { return m_locked; }

private:
    bool take(bool wait);

    std::string m_path;
    int m_fd = -1;
    bool m_locked = false;
};

}  // namespace tarnwell::base
