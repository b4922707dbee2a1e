// One run per folder: the lock excludes a second holder, in this process or
// another, and goes with its holder's process.

#include "base/FolderLock.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tarnwell::base {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FolderLockTest, ASecondHolderWaitsUntilTheFirstLetsGo) {
    test::TempDir dir;
    FolderLock first(dir.folder());
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(fs::exists(dir.folder() + FolderLock::kFileName));
    {
        FolderLock second(dir.folder());
        EXPECT_FALSE(second.tryLock());
        EXPECT_FALSE(second.locked());

        std::thread release([&] {
            std::this_thread::sleep_for(200ms);
            first.unlock();
        });
        const auto start = std::chrono::steady_clock::now();
        second.lock();  // waits for the release
        release.join();
        EXPECT_TRUE(second.locked());
        EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
        EXPECT_FALSE(first.tryLock());
    }  // the second holder goes and takes its lock along
    EXPECT_TRUE(first.tryLock());
}

TEST(FolderLockTest, AKilledHolderLeavesNoStaleLock) {
    test::TempDir dir;
    const std::string marker = dir.folder() + "holding";
    const std::string script =
        "import fcntl, sys, time\n"
        "f = open(sys.argv[1], 'a')\n"
        "fcntl.flock(f, fcntl.LOCK_EX)\n"
        "open(sys.argv[2], 'w').close()\n"
        "time.sleep(600)\n";
    test::ChildProcess holder(
        {"python3", "-c", script, dir.folder() + FolderLock::kFileName, marker},
        dir.folder() + "holder.log");
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(fs::exists(marker));

    FolderLock lock(dir.folder());
    EXPECT_FALSE(lock.tryLock());
    holder.stop();  // killed, as a crash would end it
    EXPECT_TRUE(lock.tryLock());
}

TEST(FolderLockTest, AMissingFolderIsAnError) {
    test::TempDir dir;
    EXPECT_THROW(FolderLock(dir.folder() + "missing/"), std::runtime_error);
}

}  // namespace
}  // namespace tarnwell::base
