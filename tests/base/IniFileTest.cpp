#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace tarnwell::base {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

class IniFileTest : public ::testing::Test {
protected:
    // Loads text from a file, applies edit, saves and returns the saved bytes.
    template <typename Edit>
    std::string rewrite(const std::string& text, Edit edit) {
        writeFile(m_path, text);
        IniFile ini;
        EXPECT_TRUE(ini.load(m_path));
        edit(ini);
        ini.save(m_path);
        return readFile(m_path);
    }
    IniFile loaded(const std::string& text) {
        writeFile(m_path, text);
        IniFile ini;
        EXPECT_TRUE(ini.load(m_path));
        return ini;
    }

    TempDir m_dir;
    std::string m_path = (m_dir.path() / "tarnwell.ini").string();
};

TEST_F(IniFileTest, SaveChangesOnlyTheWrittenKeyLines) {
    const std::string before =
        "; shop settings\r\n"
        "stray=before any section\r\n"
        "\r\n"
        "[shop]\r\n"
        "# edited by hand\r\n"
        "name = Old name  \r\n"
        "Extra=keep me\r\n"
        "\r\n"
        "[OTHER]\r\n"
        "Name=not this one\r\n";
    const std::string after = rewrite(before, [](IniFile& ini) {
        EXPECT_EQ(ini.readString("SHOP", "NAME", "-"), "Old name");
        ini.writeString("SHOP", "Name", "New name");
        ini.writeString("Shop", "extra", "keep me");  // same value: line untouched
    });
    std::string expected = before;
    expected.replace(expected.find("name = Old name  "), 17, "name = New name");
    EXPECT_EQ(after, expected);
}

TEST_F(IniFileTest, MissingKeyGoesAfterLastEntryAndMissingSectionToTheEnd) {
    const std::string after = rewrite(
        "[SHOP]\nName=A\n; about the next section\n\n[APPLICATION]\nDebug=1", [](IniFile& ini) {
            ini.writeString("SHOP", "URL", "u");
            ini.writeString("APPLICATION", "Auto", "0");
            ini.writeString("NEW", "Key", "v");
        });
    EXPECT_EQ(after,
              "[SHOP]\nName=A\nURL=u\n; about the next section\n\n"
              "[APPLICATION]\nDebug=1\nAuto=0\n\n[NEW]\nKey=v\n");
}

TEST_F(IniFileTest, NewFileUsesCrLfWithoutMark) {
    IniFile ini;
    EXPECT_FALSE(ini.load(m_path));
    ini.writeString("SHOP", "Name", "Мой магазин");
    ini.writeString("SHOP", "URL", "");
    ini.save(m_path);
    EXPECT_EQ(readFile(m_path), "[SHOP]\r\nName=Мой магазин\r\nURL=\r\n");
}

TEST_F(IniFileTest, ByteOrderMarkIsSkippedAndKept) {
    const std::string after = rewrite("\xEF\xBB\xBF[SHOP]\r\nName=Магазин\r\n", [](IniFile& ini) {
        EXPECT_EQ(ini.readString("SHOP", "Name", "-"), "Магазин");
        ini.writeString("SHOP", "URL", "u");
    });
    EXPECT_EQ(after, "\xEF\xBB\xBF[SHOP]\r\nName=Магазин\r\nURL=u\r\n");
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyWin) {
    const std::string after =
        rewrite("[S]\nk=first\nK=second\n[s]\nk=third\nonly=in second\n", [](IniFile& ini) {
            EXPECT_EQ(ini.readString("S", "k", "-"), "first");
            EXPECT_EQ(ini.readString("S", "only", "-"), "-");
            ini.writeString("S", "K", "new");
        });
    EXPECT_EQ(after, "[S]\nk=new\nK=second\n[s]\nk=third\nonly=in second\n");
}

TEST_F(IniFileTest, KeysBeforeAnySectionAreIgnoredButKept) {
    const std::string after = rewrite("k=v\n", [](IniFile& ini) {
        EXPECT_EQ(ini.readString("", "k", "-"), "-");
        EXPECT_EQ(ini.readString("S", "k", "-"), "-");
        ini.writeString("S", "k", "w");
    });
    EXPECT_EQ(after, "k=v\n\n[S]\nk=w\n");
}

TEST_F(IniFileTest, FileThatIsNotUtf8IsReadAsWindows1251) {
    const std::string after = rewrite(
        "[SHOP]\r\n; \xEA\xEE\xEC\xEC\xE5\xED\xF2\r\nName=\xCC\xEE\xE9 "
        "\xEC\xE0\xE3\xE0\xE7\xE8\xED\r\n",
        [](IniFile& ini) {
            EXPECT_EQ(ini.readString("SHOP", "Name", "-"), "Мой магазин");
            ini.writeString("SHOP", "URL", "u");
        });
    EXPECT_EQ(after, "[SHOP]\r\n; коммент\r\nName=Мой магазин\r\nURL=u\r\n");
}

TEST_F(IniFileTest, ReadIntTakesWholeNumbersOnly) {
    const IniFile ini = loaded("[S]\na=12\nb= -3 \nc=abc\nd=\ne=2x\nf=0x10\n");
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"a", 12}, {"b", -3}, {"c", 7}, {"d", 7}, {"e", 7}, {"f", 16}, {"missing", 7}};
    for (const auto& c : cases) EXPECT_EQ(ini.readInt("S", c.key, 7), c.expected) << c.key;
}

TEST_F(IniFileTest, SavedFileIsOwnerOnlyEvenOverAnOpenOne) {
    writeFile(m_path, "[S]\nk=v\n");
    std::filesystem::permissions(m_path, std::filesystem::perms::all);
    IniFile ini;
    ini.load(m_path);
    ini.writeString("S", "k", "secret");
    ini.save(m_path);
    const auto perms = std::filesystem::status(m_path).permissions() & std::filesystem::perms::all;
    EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1)
        << "no temporary file left behind";
}

TEST_F(IniFileTest, FailedSaveNamesThePath) {
    const std::string path = (m_dir.path() / "no such folder" / "tarnwell.ini").string();
    IniFile ini;
    ini.writeString("S", "k", "v");
    try {
        ini.save(path);
        FAIL() << "save into a missing folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

TEST_F(IniFileTest, UnreadableFileIsNotTakenForMissing) {
    IniFile ini;
    EXPECT_THROW(ini.load(m_dir.path().string()), std::runtime_error);
}

TEST_F(IniFileTest, LineBreakInValueIsRefused) {
    IniFile ini = loaded("[SHOP]\nName=A\n");
    EXPECT_THROW(ini.writeString("SHOP", "Name", "x\r\n[APPLICATION]\r\nDebug=1"),
                 std::invalid_argument);
    EXPECT_EQ(ini.readString("SHOP", "Name", "-"), "A");
}

}  // namespace
}  // namespace tarnwell::base
