// Whole runs of the program on fixture folders, against a local web server.
// A case folder holds: setup.sql (run on a new Data.db3; {BASE} stands for the
// server's address, {CASE} for the case folder), the files the server serves,
// an optional tarnwell.ini, and what the run must leave: expected-msg.txt,
// expected-catalogue.xml (its date is not compared) and, when not 0,
// expected-exit.
//
// TARNWELL_E2E_UPDATE=1 writes what the run left as the new expectations, to
// be read and checked by hand before they are committed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "db/Connection.h"
#include "support/LocalServers.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace tarnwell::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(TARNWELL_TEST_DATA) / "e2e";

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string undated(const std::string& catalogue) {
    static const std::regex date(R"(<yml_catalog date="[^"]*">)");
    return std::regex_replace(catalogue, date, R"(<yml_catalog date="">)");
}

// Lines of a and b side by side where they differ, for a readable failure.
std::string difference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string le, la, out;
    for (int line = 1; (std::getline(e, le), !e.fail()) | (std::getline(a, la), !a.fail());
         ++line) {
        if (e.fail()) le = "<none>";
        if (a.fail()) la = "<none>";
        if (le != la) {
            out += "line " + std::to_string(line) + "\n  expected: " + le + "\n  actual:   " + la +
                   "\n";
            if (out.size() > 3000) break;
        }
        le.clear();
        la.clear();
    }
    return out;
}

bool xmllintAccepts(const fs::path& file, std::string& output) {
    if (system("command -v xmllint >/dev/null 2>&1") != 0) return true;
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    return pipe && pclose(pipe) == 0;
}

class EndToEndTest : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEndTest, RunLeavesTheExpectedCatalogueAndMessages) {
    if (auto reason = HttpTestServer::unavailableReason(); !reason.empty()) GTEST_SKIP() << reason;
    const fs::path caseDir = kCases / GetParam();
    HttpTestServer server;
    fs::copy(caseDir, server.root(), fs::copy_options::recursive);

    TempDir dir;
    const std::string folder = dir.folder() + "shop/";
    db::InitDatabase(folder);
    {
        db::Connection connection(folder + "Data.db3");
        std::string setup = readFile(caseDir / "setup.sql");
        setup = replaceAll(setup, "{BASE}", server.url(""));
        setup = replaceAll(setup, "{CASE}", caseDir.string());
        connection.execRaw(setup);
    }
    if (fs::exists(caseDir / "tarnwell.ini"))
        fs::copy(caseDir / "tarnwell.ini", folder + "tarnwell.ini");

    const ProgramResult result = RunTarnwell({"--run", "--folder", folder});
    // The messages carry their reasons, which may name the run's folder, the
    // case's folder or the server's address.
    std::string actualMsgPortable = replaceAll(readFile(folder + "msg.txt"), "\r\n", "\n");
    actualMsgPortable = replaceAll(actualMsgPortable, folder, "{FOLDER}/");
    actualMsgPortable = replaceAll(actualMsgPortable, caseDir.string(), "{CASE}");
    actualMsgPortable = replaceAll(actualMsgPortable, server.url(""), "{BASE}");
    if (std::getenv("TARNWELL_E2E_UPDATE")) {
        writeFile(caseDir / "expected-msg.txt", actualMsgPortable);
        writeFile(caseDir / "expected-catalogue.xml",
                  replaceAll(undated(readFile(folder + "YML_for_import.xml")), "\r\n", "\n"));
        if (result.status != 0)
            writeFile(caseDir / "expected-exit", std::to_string(result.status) + "\n");
        writeFile(caseDir / "actual-log.txt", readFile(folder + "log.txt"));
    }
    int expectedExit = 0;
    if (fs::exists(caseDir / "expected-exit"))
        expectedExit = std::stoi(readFile(caseDir / "expected-exit"));
    EXPECT_EQ(result.status, expectedExit) << result.output;

    const std::string expectedMsg = readFile(caseDir / "expected-msg.txt");
    EXPECT_EQ(actualMsgPortable, expectedMsg) << difference(expectedMsg, actualMsgPortable);

    const fs::path catalogue = folder + "YML_for_import.xml";
    ASSERT_TRUE(fs::exists(catalogue)) << result.output;
    const std::string actual = undated(readFile(catalogue));
    EXPECT_EQ(actual.find("\n"), actual.find("\r\n") + 1) << "lines end with CR LF";
    const std::string expected = readFile(caseDir / "expected-catalogue.xml");
    const std::string actualLf = replaceAll(actual, "\r\n", "\n");
    EXPECT_EQ(actualLf, expected) << difference(expected, actualLf);

    std::string lint;
    EXPECT_TRUE(xmllintAccepts(catalogue, lint)) << lint;
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    if (fs::is_directory(kCases))
        for (const auto& entry : fs::directory_iterator(kCases))
            if (fs::exists(entry.path() / "setup.sql"))
                names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEndTest, ::testing::ValuesIn(caseNames()),
                         [](const auto& param) {
                             std::string name = param.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace tarnwell::test
