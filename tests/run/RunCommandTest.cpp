// The command line's run as a timer uses it: one run per folder at a time, and
// an exit status that tells a published catalogue from anything else.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/FolderLock.h"
#include "db/Connection.h"
#include "support/LocalServers.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace tarnwell::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class RunCommandTest : public ::testing::Test {
protected:
    void SetUp() override { db::InitDatabase(folder); }

    TempDir dir;
    const std::string folder = dir.folder() + "shop/";
};

TEST_F(RunCommandTest, ASecondRunOnTheSameFolderStopsAtOnce) {
    base::FolderLock running(folder);  // a run under way in another process
    ASSERT_TRUE(running.tryLock());

    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result = RunTarnwell({"--run", "--folder", folder});

    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(result.output, "Обработка уже идёт\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // The run under way keeps its log and its catalogue to itself.
    EXPECT_FALSE(fs::exists(folder + "log.txt"));
    EXPECT_FALSE(fs::exists(folder + "msg.txt"));
    EXPECT_FALSE(fs::exists(folder + "YML_for_import.xml"));
}

TEST_F(RunCommandTest, WithWaitTheRunStartsWhenTheOtherOneEnds) {
    base::FolderLock running(folder);
    ASSERT_TRUE(running.tryLock());

    RunningTarnwell waiting({"--run", "--wait", "--folder", folder});
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(fs::exists(folder + "msg.txt")) << "started while the other run held the folder";
    running.unlock();

    const ProgramResult result = waiting.wait();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(result.output, "Обработка уже идёт, ждём её окончания\n"))
        << result.output;
    EXPECT_TRUE(contains(readFile(folder + "msg.txt"), "Обработка завершена")) << result.output;
    EXPECT_TRUE(fs::exists(folder + "YML_for_import.xml"));
}

TEST_F(RunCommandTest, AFailedUploadFailsTheRun) {
    if (const auto why = FtpTestServer::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    FtpTestServer server;
    struct Case {
        std::string what;
        std::string password;
        int status;
    };
    const Case cases[] = {
        {"uploaded", FtpTestServer::kPassword, 0},
        {"login refused", "wrong", 1},
    };
    std::string uploaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(folder + "tarnwell.ini",
                  "[SHOP]\r\nEnFTP=1\r\nAccessFTP=" + server.access("", c.password) + "\r\n");

        const ProgramResult result = RunTarnwell({"--run", "--folder", folder});

        EXPECT_EQ(result.status, c.status) << result.output;
        const std::string messages = readFile(folder + "msg.txt");
        EXPECT_TRUE(contains(messages, "Обработка завершена")) << messages;
        EXPECT_EQ(contains(messages, "Ошибка отправки файла по FTP"), c.status != 0) << messages;
        EXPECT_EQ(contains(result.output, "Ошибка отправки файла по FTP"), c.status != 0)
            << result.output;
        if (c.status == 0) uploaded = readFile(server.root() / "YML_for_import.xml");
        // The system's store does not know the tests' authority: the server's
        // certificate was accepted on first use and remembered.
        EXPECT_TRUE(contains(readFile(folder + "tarnwell.ini"), "FTPCert=" + server.fingerprint()));
    }
    // The refused run left the earlier upload as it was.
    EXPECT_TRUE(contains(uploaded, "<yml_catalog"));
    EXPECT_EQ(readFile(server.root() / "YML_for_import.xml"), uploaded);
}

}  // namespace
}  // namespace tarnwell::test
