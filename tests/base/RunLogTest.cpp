#include "base/RunLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "support/TempDir.h"

namespace tarnwell::base {
namespace {

TEST(RunLogTest, TimestampHasTheLogPattern) {
    EXPECT_TRUE(
        std::regex_match(LogTimestamp(), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3})")));
}

TEST(RunLogTest, LinesKeepTheirOrderAndMessagesStayUnstamped) {
    RunLog log;
    std::vector<std::string> heard;
    log.setMessageListener([&](const std::string& line) { heard.push_back(line); });
    log.AppendLog(" первая");
    log.AppendLog(" вторая");
    log.AppendMsg("Обработка завершена");

    const auto lines = log.logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(23), " первая");
    EXPECT_EQ(lines[1].substr(23), " вторая");
    EXPECT_EQ(log.msgLines(), std::vector<std::string>{"Обработка завершена"});
    EXPECT_EQ(heard, std::vector<std::string>{"Обработка завершена"});
}

TEST(RunLogTest, SaveReplacesBothFilesWithCrLfLines) {
    test::TempDir dir;
    test::writeFile(dir.path() / "log.txt", "old content that must go\r\n");
    RunLog log;
    log.AppendLog(" Запуск");
    log.AppendMsg("Формируем xml");
    log.AppendMsg("Обработка завершена");
    log.save(dir.folder());

    const std::string logText = test::readFile(dir.path() / "log.txt");
    EXPECT_EQ(logText.size(), 23 + std::string(" Запуск").size() + 2);
    EXPECT_EQ(logText.substr(23), " Запуск\r\n");
    EXPECT_EQ(test::readFile(dir.path() / "msg.txt"), "Формируем xml\r\nОбработка завершена\r\n");

    log.clear();
    log.save(dir.folder());
    EXPECT_EQ(test::readFile(dir.path() / "msg.txt"), "");
}

TEST(RunLogTest, TwoThreadsAppendWithoutLosingLines) {
    RunLog log;
    auto writer = [&log](const char* text) {
        for (int i = 0; i < 2000; ++i) {
            log.AppendLog(text);
            log.AppendMsg(text);
        }
    };
    std::thread a(writer, " a");
    std::thread b(writer, " b");
    for (int i = 0; i < 100; ++i) (void)log.msgLines();
    a.join();
    b.join();
    EXPECT_EQ(log.logLines().size(), 4000u);
    EXPECT_EQ(log.msgCount(), 4000u);
}

}  // namespace
}  // namespace tarnwell::base
