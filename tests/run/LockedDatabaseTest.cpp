// Another program holding the database's write lock for a while, when a run
// starts and again while it imports, must neither fail the run nor lose rows.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "db/Connection.h"
#include "support/ChildProcess.h"
#include "support/LocalServers.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace tarnwell::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each of the two runs must publish exactly this many offers, all of them under leaf category 2.
constexpr int kOffers = 20000;

// Builds one feed with category 2 as the child of root category 1, then offers 1 to kOffers. Each
// offer is priced at its own id, lies in category 2 and has two params, so offer 7 has price 7 and
// the name "Offer 7".
std::string feed() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<yml_catalog><shop>\n<categories>\n"
        "<category id=\"1\">Root</category>\n<category id=\"2\" parentId=\"1\">Leaf</category>\n"
        "</categories>\n<offers>\n";
    for (int i = 1; i <= kOffers; ++i) {
        const std::string id = std::to_string(i);
        text += "<offer id=\"" + id + "\" available=\"true\"><price>" + id +
                "</price><categoryId>2</categoryId><name>Offer " + id +
                "</name><param name=\"a\">1</param><param name=\"b\">2</param></offer>\n";
    }
    return text + "</offers>\n</shop></yml_catalog>\n";
}

// A second program that takes the write lock, says so, holds it, and lets go.
class LockHolder {
public:
    // The python3 child opens the database with a 60 s busy timeout and takes the write lock with
    // BEGIN IMMEDIATE. It then runs a no-op UPDATE, creates the marker file, sleeps `seconds` and
    // commits, so the marker exists only while the lock is held or after it. The child's output
    // goes to locker.log in `folder`.
    LockHolder(const std::string& database, const fs::path& folder, double seconds)
        : m_marker(folder / "locked") {
        const std::string script =
            "import sqlite3, sys, time\n"
            "c = sqlite3.connect(sys.argv[1], timeout=60, isolation_level=None)\n"
            "c.execute('BEGIN IMMEDIATE')\n"
            "c.execute('UPDATE supplier SET margin=margin')\n"
            "open(sys.argv[2], 'w').close()\n"
            "time.sleep(float(sys.argv[3]))\n"
            "c.execute('COMMIT')\n";
        m_process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"python3", "-c", script, database, m_marker.string(),
                                     std::to_string(seconds)},
            (folder / "locker.log").string());
    }
    // Polls every 5 ms for the marker, giving up after 30 s and then failing the assertion.
    void waitUntilLocked() const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(m_marker) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(fs::exists(m_marker));
    }
    bool running() { return m_process->running(); }

private:
    fs::path m_marker;
    // Destroying the holder destroys the ChildProcess, whose destructor stops the python process
    // group if it is still running.
    std::unique_ptr<ChildProcess> m_process;
};

TEST(LockedDatabaseTest, RunWaitsForAnotherWriterAndLosesNothing) {
    if (auto reason = HttpTestServer::unavailableReason(); !reason.empty()) GTEST_SKIP() << reason;
    HttpTestServer server;
    writeFile(server.root() / "feed.xml", feed());

    TempDir dir;
    const std::string folder = dir.folder() + "shop/";
    db::InitDatabase(folder);
    const std::string database = folder + "Data.db3";
    {
        db::Connection connection(database);
        connection.execRaw("INSERT INTO supplier (name, link, type, utf, margin) VALUES ('S', '" +
                           server.url("/feed.xml") + "', 'xml', 1, '1000000:1.0;')");
    }

    // The second run starts from the database and catalogue that the first run left behind.
    for (int run = 0; run < 2; ++run) {
        // Locked before the run starts: the resets wait for it.
        TempDir lockDir;
        // The program is started only after the marker appears, so it always begins against a held
        // lock.
        LockHolder atStart(database, lockDir.path(), 3.0);
        atStart.waitUntilLocked();
        RunningTarnwell tarnwell({"--run", "--folder", folder});

        // Locked again while the run imports.
        TempDir lockDir2;
        // By now the first 3 s lock has been released, and the second holder takes the lock for
        // another 3 s while the run is still going.
        std::this_thread::sleep_for(3500ms);
        LockHolder whileImporting(database, lockDir2.path(), 3.0);
        const ProgramResult result = tarnwell.wait();
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output.find("Ошибка"), std::string::npos) << result.output;

        // Searching for "<offer " with its trailing space skips "<offers>", so each offer element
        // is counted once.
        const std::string catalogue = readFile(folder + "YML_for_import.xml");
        std::size_t offers = 0;
        for (std::size_t at = catalogue.find("<offer "); at != std::string::npos;
             at = catalogue.find("<offer ", at + 1))
            ++offers;
        EXPECT_EQ(offers, static_cast<std::size_t>(kOffers)) << "run " << run;
    }
}

}  // namespace
}  // namespace tarnwell::test
