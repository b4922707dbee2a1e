/*
 * Checks how the shop folder is chosen and prepared. FindShopFolder takes the folder argument
 * first, then a portable copy (a program folder that holds Data.db3), then an absolute
 * XDG_DATA_HOME, then HOME/.local/share; it reads variables only through the lookup passed to it.
 * PrepareShopFolder creates only a per-user folder, and only when it is not there yet.
 */
#include "run/ShopFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace tarnwell::run {
namespace {

TEST(ShopFolderTest, TheFolderArgumentThenAPortableCopyThenTheUsersDataFolder) {
    test::TempDir program;
    test::TempDir portable;
    // An empty Data.db3 is enough to mark `portable` as a portable copy; `program` has none.
    test::writeFile(portable.path() / "Data.db3", "");
    struct Case {
        const char* name;
        std::optional<std::string> argument;
        std::string programFolder;
        std::map<std::string, std::string> env;
        std::string expected;
        bool perUser;
    };
    const Case cases[] = {
        {"argument wins",
         "/srv/shop",
         portable.folder(),
         {{"HOME", "/home/a"}},
         "/srv/shop/",
         false},
        {"portable copy",
         std::nullopt,
         portable.folder(),
         {{"HOME", "/home/a"}},
         portable.folder(),
         false},
        {"XDG_DATA_HOME",
         std::nullopt,
         program.folder(),
         {{"HOME", "/home/a"}, {"XDG_DATA_HOME", "/data"}},
         "/data/tarnwell/",
         true},
        {"relative XDG_DATA_HOME is ignored",
         std::nullopt,
         program.folder(),
         {{"HOME", "/home/a"}, {"XDG_DATA_HOME", "data"}},
         "/home/a/.local/share/tarnwell/",
         true},
        {"HOME only",
         std::nullopt,
         program.folder(),
         {{"HOME", "/home/a/"}},
         "/home/a/.local/share/tarnwell/",
         true},
    };
    for (const Case& c : cases) {
        // Variables missing from the case's map read as unset.
        const auto env = [&](const std::string& name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        const ShopFolder found = FindShopFolder(c.argument, c.programFolder, env);
        // Paths come back with one trailing slash: "/srv/shop" gains one, and "/home/a/" does not
        // get a second.
        EXPECT_EQ(found.path, c.expected) << c.name;
        EXPECT_EQ(found.perUser, c.perUser) << c.name;
        // Every choice states its reason.
        EXPECT_FALSE(found.reason.empty()) << c.name;
    }
    // With no portable copy, no XDG_DATA_HOME and no HOME, there is nowhere to go and the call
    // throws.
    EXPECT_THROW(FindShopFolder(std::nullopt, program.folder(),
                                [](const std::string&) { return std::optional<std::string>(); }),
                 std::runtime_error);
}

TEST(ShopFolderTest, OnlyTheUsersFolderIsMadeAndOnlyOnce) {
    test::TempDir home;
    const ShopFolder own{home.folder() + "tarnwell/", "", true};
    // The first call creates the folder, Data.db3 and tmp/ and returns true; the second finds them
    // and returns false.
    EXPECT_TRUE(PrepareShopFolder(own));
    EXPECT_TRUE(std::filesystem::exists(own.path + "Data.db3"));
    EXPECT_TRUE(std::filesystem::is_directory(own.path + "tmp"));
    EXPECT_FALSE(PrepareShopFolder(own));
    // A folder named by the user is never made behind their back.
    EXPECT_FALSE(PrepareShopFolder({home.folder() + "other/", "", false}));
    EXPECT_FALSE(std::filesystem::exists(home.path() / "other"));
}

}  // namespace
}  // namespace tarnwell::run
