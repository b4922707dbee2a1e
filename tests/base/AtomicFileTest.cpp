// Atomic replacement of files: through symbolic links, and without leftovers
// when the program is ended half way.

#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/AtomicFile.h"
#include "support/TempDir.h"

namespace tarnwell::base {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

std::size_t entries(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(AtomicFileTest, WritesThroughASymbolicLinkAndKeepsIt) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "site");
    const fs::path target = dir.path() / "site" / "catalogue.xml";
    const fs::path link = dir.path() / "YML_for_import.xml";
    const struct {
        const char* name;
        bool targetExists;
        fs::path linkText;
    } cases[] = {{"relative link", true, "site/catalogue.xml"},
                 {"absolute link", true, target},
                 {"dangling link", false, "site/catalogue.xml"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(link);
        fs::remove(target);
        if (c.targetExists) writeFile(target, "old");
        fs::create_symlink(c.linkText, link);

        WriteFileAtomically(link.string(), "new");

        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
        EXPECT_EQ(fs::read_symlink(link), c.linkText);
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(entries(dir.path() / "site"), 1u) << "no temporary file is left";
    }
}

TEST(AtomicFileTest, QuickExitRemovesTheTemporaryFileOfAnUnfinishedWrite) {
    test::TempDir dir;
    const std::string path = dir.folder() + "YML_for_import.xml";
    writeFile(path, "yesterday");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The window closed during a run: the process ends without destructors.
        AtomicFileWriter writer(path);
        writer.write("half a catalo");
        std::quick_exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(entries(dir.path()), 1u);
    EXPECT_EQ(readFile(path), "yesterday");
}

}  // namespace
}  // namespace tarnwell::base
