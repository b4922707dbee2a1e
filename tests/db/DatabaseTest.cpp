/*
 * Tests the database layer against SQLite. Sql builds a statement's full text and a pattern with
 * placeholders; Connection opens only an existing database and adds a missing unit column to an
 * older parameter table. The tests also cover the schema defaults importers need, Query's debug
 * logging and positional reads with NULL as zero or empty, and two queries sharing one connection.
 * WriteBatch must let another connection write between batches and stop on request. EXPLAIN QUERY
 * PLAN checks that per-row lookups avoid table scans and temporary sorts.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "base/Trace.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Sql.h"
#include "db/WriteBatch.h"
#include "support/DbFixture.h"
#include "support/TempDir.h"

namespace tarnwell::db {
namespace {

using test::DbFixture;

TEST(SqlTest, TextIsTheConcatenatedStatement) {
    Sql s("INSERT INTO product (name, price, qnt) VALUES (");
    s.quoted("O'Reilly ? book") << ", ";
    s.price(1234.5f) << ", ";
    s.integer(-7) << ")";
    EXPECT_EQ(s.text(),
              "INSERT INTO product (name, price, qnt) VALUES ('O''Reilly ? book', 1234.500, -7)");
    // pattern puts one ? for each value, whatever the quoted value itself contains.
    EXPECT_EQ(s.pattern(), "INSERT INTO product (name, price, qnt) VALUES (?, ?, ?)");
}

// A missing file must raise DbError naming the path and must not be created; a plain text file
// must be refused too.
TEST(DatabaseTest, OpeningRefusesWhatIsNotTheDeliveredDatabase) {
    test::TempDir dir;
    const std::string missing = dir.folder() + "Data.db3";
    try {
        Connection c(missing);
        FAIL() << "opened a missing database";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "the open must not create the file";

    test::writeFile(missing, "this is a text file, not a database, long enough to have a header");
    EXPECT_THROW(Connection c(missing), DbError);
}

// A folder that already holds the database makes InitDatabase throw rather than overwrite it.
TEST(DatabaseTest, InitRefusesAnExistingDatabase) {
    DbFixture f;
    EXPECT_TRUE(std::filesystem::is_directory(f.folder + "tmp"));
    EXPECT_THROW(InitDatabase(f.folder), std::runtime_error);
}

// Importers leave out these columns: parent_id and margin must default to 0, supplier_prod_id_code
// to an empty string in all three product tables, and supplier.en to 1.
TEST(DatabaseTest, ImportersRelyOnTheSchemaDefaults) {
    DbFixture f;
    f.sql(
        "INSERT INTO category (supplier_id, supplier_cat_id, supplier_parent_cat_id, name, en) "
        "VALUES (1, 5, 0, 'x', 1)");
    EXPECT_EQ(f.scalar("SELECT parent_id FROM category"), "0");
    EXPECT_EQ(f.scalar("SELECT margin FROM category"), "0");
    f.sql("INSERT INTO product (supplier_id, supplier_prod_id, name) VALUES (1, 2, 'p')");
    f.sql(
        "INSERT INTO parameter (supplier_id, supplier_prod_id, name, value, en) VALUES (1, 2, 'n', "
        "'v', 1)");
    f.sql("INSERT INTO picture (supplier_id, supplier_prod_id, link, en) VALUES (1, 2, 'l', 1)");
    for (const char* table : {"product", "parameter", "picture"})
        EXPECT_EQ(f.scalar(std::string("SELECT count(*) FROM ") + table +
                           " WHERE supplier_prod_id_code=''"),
                  "1")
            << table;
    f.sql("INSERT INTO supplier (name, link, type, utf, margin) VALUES ('s', 'l', 'xml', 0, '1')");
    EXPECT_EQ(f.scalar("SELECT en FROM supplier"), "1");
}

// Builds the parameter table without a unit column through raw sqlite3, then opens it twice
// through Connection.
TEST(DatabaseTest, AnOlderParameterTableGainsItsUnitColumnAndKeepsItsRows) {
    test::TempDir dir;
    InitDatabase(dir.folder());
    const std::string path = dir.folder() + "Data.db3";
    {
        // The parameter table as the first delivered schema made it.
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db,
                               "DROP TABLE parameter; CREATE TABLE parameter (id INTEGER PRIMARY "
                               "KEY, supplier_id INTEGER, supplier_prod_id INTEGER, "
                               "supplier_prod_id_code TEXT DEFAULT '', name TEXT DEFAULT '', "
                               "value TEXT DEFAULT '', en INTEGER DEFAULT 0); INSERT INTO "
                               "parameter (supplier_id, supplier_prod_id, name, value, en) "
                               "VALUES (1, 2, 'Вес', '5', 1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The first open must add unit, leaving the old row with an empty unit; the second finds the
    // column present and must not fail.
    for (int open = 0; open < 2; ++open) {  // the second open finds nothing to add
        Connection connection(path);
        base::RunLog log;
        base::ShopSettings settings;
        base::Trace trace(log, settings);
        Query q(connection, trace);
        q.exec("SELECT name, value, unit, en FROM parameter");
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.fieldText(0) + "|" + q.fieldText(1) + "|" + q.fieldText(2), "Вес|5|");
        EXPECT_EQ(q.fieldInt(3), 1);
    }
}

// Without debug nothing is logged; with it, the statement is logged after " SQL: ", and lastText
// keeps it without the prefix.
TEST(DatabaseTest, StatementsAreLoggedOnlyWithDebug) {
    DbFixture f;
    Query& q = f.ctx->writing;
    q.exec("UPDATE category SET en=0");
    EXPECT_TRUE(f.logTexts().empty());

    f.settings.setDebug(true);
    Sql s("SELECT id FROM supplier WHERE name=");
    s.quoted("it's");
    q.exec(std::move(s));
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(f.logTexts(),
              std::vector<std::string>{" SQL: SELECT id FROM supplier WHERE name='it''s'"});
    EXPECT_EQ(q.lastText(), "SELECT id FROM supplier WHERE name='it''s'");
}

// 123456789012 needs 64 bits; a NULL column reads as 0 through fieldInt and as an empty string
// through fieldText.
TEST(DatabaseTest, ColumnsReadByPositionWithNullAsZeroOrEmpty) {
    DbFixture f;
    f.sql(
        "INSERT INTO product (supplier_id, supplier_prod_id, name, price) VALUES (3, 123456789012, "
        "NULL, 12.5)");
    Query& q = f.ctx->reading;
    q.exec("SELECT supplier_prod_id, name, price, NULL, oldprice FROM product");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldInt(0), 123456789012);
    EXPECT_EQ(q.fieldText(1), "");
    EXPECT_DOUBLE_EQ(q.fieldFloat(2), 12.5);
    EXPECT_EQ(q.fieldInt(3), 0);
    EXPECT_EQ(q.fieldText(3), "");
    // Stepping past the only row sets eof.
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST(DatabaseTest, AMissingTableGivesTheDriversMessage) {
    DbFixture f;
    try {
        f.ctx->writing.exec("SELECT id FROM no_such_table");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("no such table"), std::string::npos) << e.what();
    }
}

// The reading query keeps its result open while the writing query runs an UPDATE for each row, and
// all three rows are still visited once.
TEST(DatabaseTest, ReadingStaysOpenWhileWritingExecutes) {
    DbFixture f;
    f.sql("INSERT INTO category (supplier_id, supplier_cat_id) VALUES (1, 1), (1, 2), (1, 3)");
    Query& r = f.ctx->reading;
    Query& w = f.ctx->writing;
    int rows = 0;
    for (r.exec("SELECT id FROM category"); !r.eof(); r.next()) {
        Sql s("UPDATE category SET en=1 WHERE id=");
        s.integer(r.fieldInt(0));
        w.exec(std::move(s));
        ++rows;
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(f.scalar("SELECT sum(en) FROM category"), "3");
}

// A window saving during a run waits at most one batch, and the run loses nothing.
TEST(DatabaseTest, AnotherConnectionWritesBetweenBatches) {
    // A second connection stands in for a window saving; the saver thread waits until the run has
    // written a row, then times its own UPDATE.
    DbFixture f;
    Connection window(f.folder + "Data.db3");
    Query& w = f.ctx->writing;
    std::atomic<bool> started{false};
    std::chrono::steady_clock::duration waited{};
    std::thread saver([&] {
        while (!started) std::this_thread::yield();
        const auto before = std::chrono::steady_clock::now();
        window.execRaw("UPDATE supplier SET en=0");
        waited = std::chrono::steady_clock::now() - before;
    });
    {
        // A 50 ms batch over 300 rows each followed by a 1 ms sleep, so the run spans several
        // batches; batch.step is called before every row's write.
        WriteBatch batch(*f.connection, std::chrono::milliseconds(50));
        for (int i = 0; i < 300; ++i) {
            batch.step();
            Sql s("INSERT INTO productgroup (supplier_id, supplier_group_id, en) VALUES (1, ");
            s.integer(i) << ", 1)";
            w.exec(std::move(s));
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        batch.finish();
    }
    saver.join();
    EXPECT_EQ(f.scalar("SELECT count(*) FROM productgroup"), "300");
    // Wall-clock limit: the saver may wait for one batch, but not for the whole run.
    EXPECT_LT(waited, std::chrono::seconds(1));
}

// Closing the program during a run: the batch commits the pieces done so far
// and the run writes nothing more. Run in a child process, since a stopped
// batch holds its thread for good.
TEST(DatabaseTest, AStoppedBatchCommitsWhatItHoldsAndWritesNoMore) {
    // The child runs the batch on a detached thread and waits for 50 rows. It checks that
    // StopAndWait reports the thread parked, that the committed count equals the rows written at
    // the stop, and that none follow in the next 100 ms.
    DbFixture f;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> written{0};
        std::thread run([&] {
            // A 60 s interval means nothing commits by time; only the stop can commit.
            WriteBatch batch(*f.connection, std::chrono::seconds(60));  // never commits by time
            for (int i = 0;; ++i) {
                batch.step();
                Sql s("INSERT INTO productgroup (supplier_id, supplier_group_id, en) VALUES (1, ");
                s.integer(i) << ", 1)";
                f.ctx->writing.exec(std::move(s));
                written = i + 1;
            }
        });
        run.detach();
        while (written < 50) std::this_thread::yield();
        const bool parked = WriteBatch::StopAndWait(std::chrono::seconds(5));
        const int atStop = written;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Connection other(f.folder + "Data.db3");
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(other.handle(), "SELECT count(*) FROM productgroup", -1, &count,
                           nullptr);
        sqlite3_step(count);
        const int committed = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        // _Exit ends the child without destructors, leaving the parked thread and the fixture
        // alone, and reports the result through the exit status.
        std::_Exit(parked && committed == atStop && written == atStop ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The parent passes only if the child exited normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Every lookup an importer or the writer makes once per row or supplier must
// use an index, and none may sort.
TEST(DatabaseTest, PerRowLookupsUseIndexes) {
    // Each case pairs a lookup with how many full-table SCAN steps its plan may contain.
    DbFixture f;
    struct Case {
        const char* sql;
        int tableWalks;  // the outer walk of a whole table, once per run
    };
    const Case cases[] = {
        {"SELECT id FROM category WHERE supplier_id=1 AND supplier_cat_id=2", 0},
        {"SELECT supplier_parent_cat_id, margin FROM category WHERE supplier_id=1 AND "
         "supplier_cat_id=2",
         0},
        // An import's reads of its supplier's rows, and its switching off.
        {"SELECT id, supplier_prod_id, supplier_prod_id_code, en, supplier_category_id, "
         "supplier_group_id, name, vendor, vendor_code, description, currency, price, oldprice, "
         "vendor_price, qnt, stock_status FROM product WHERE supplier_id=1",
         0},
        {"SELECT id, supplier_prod_id, supplier_prod_id_code, en, name, value, unit FROM "
         "parameter WHERE supplier_id=1",
         0},
        {"SELECT id, supplier_prod_id, supplier_prod_id_code, en, link FROM picture WHERE "
         "supplier_id=1",
         0},
        {"SELECT id, supplier_group_id, en FROM productgroup WHERE supplier_id=1", 0},
        {"UPDATE parameter SET en=0 WHERE id=3", 0},
        {"UPDATE picture SET en=0 WHERE supplier_id=1", 0},
        {"UPDATE product SET en=0 WHERE supplier_id=1 AND en IS NOT 0", 0},
        {"SELECT DISTINCT supplier_id FROM parameter", 1},
        // The workbook import's pictures.
        {"SELECT id FROM picture WHERE supplier_id=1 AND supplier_prod_id=2 AND link LIKE '%l%'",
         0},
        {"SELECT id FROM picture WHERE supplier_id=1 AND supplier_prod_id=2 AND "
         "supplier_prod_id_code='a' AND link='l'",
         0},
        // The writer's pictures and parameters, walked with the offers.
        {"SELECT prod.id, pic.link FROM product AS prod JOIN picture AS pic ON "
         "pic.supplier_id=prod.supplier_id AND pic.supplier_prod_id=prod.supplier_prod_id AND "
         "pic.supplier_prod_id_code=ifnull(prod.supplier_prod_id_code, '') WHERE prod.en=1 AND "
         "pic.en=1 ORDER BY prod.id, pic.id",
         1},
        {"SELECT prod.id, par.name, par.value, par.unit FROM product AS prod JOIN parameter AS par "
         "ON par.supplier_id=prod.supplier_id AND par.supplier_prod_id=prod.supplier_prod_id AND "
         "par.supplier_prod_id_code=ifnull(prod.supplier_prod_id_code, '') WHERE prod.en=1 AND "
         "par.en=1 ORDER BY prod.id, par.id",
         1},
        {"SELECT id, parent_id, name FROM category AS cat WHERE en=1 AND parent_id IN (0, 4)", 0},
        {"SELECT id, parent_id FROM category WHERE id IN (3, 4)", 0},
        {"UPDATE category SET en=1 WHERE id=3", 0},
        {"UPDATE product SET en=1 WHERE id=3", 0},
        {"SELECT supplier_id FROM supplier_excel_settings WHERE supplier_id=3", 0},
        {"SELECT id FROM supplier WHERE name='x' AND id<>3", 0},
        // The correlated lookups inside the activation's and the writer's walks.
        {"SELECT id, supplier_id, supplier_cat_id, supplier_parent_cat_id, (SELECT id FROM "
         "category AS pcat "
         "WHERE pcat.supplier_cat_id=cat.supplier_parent_cat_id AND "
         "pcat.supplier_id=cat.supplier_id), "
         "parent_id FROM category AS cat",
         1},
        {"SELECT id, (SELECT id FROM category AS cat WHERE "
         "cat.supplier_cat_id=prod.supplier_category_id "
         "AND cat.supplier_id=prod.supplier_id), (SELECT id FROM productgroup AS grp WHERE "
         "grp.supplier_group_id=prod.supplier_group_id AND grp.supplier_id=prod.supplier_id) FROM "
         "product "
         "AS prod WHERE en=1",
         1},
    };
    // Column 3 of each EXPLAIN QUERY PLAN row is its detail text; a detail starting "SCAN " is a
    // walk of a whole table, counted against the allowance.
    for (const auto& [sql, tableWalks] : cases) {
        sqlite3_stmt* stmt = nullptr;
        const std::string plan = std::string("EXPLAIN QUERY PLAN ") + sql;
        ASSERT_EQ(sqlite3_prepare_v2(f.connection->handle(), plan.c_str(), -1, &stmt, nullptr),
                  SQLITE_OK)
            << sql;
        int scans = 0;
        std::string details;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
            details += detail + "; ";
            if (detail.rfind("SCAN ", 0) == 0) ++scans;
            // A sort of every row would cost the time the walks save.
            EXPECT_EQ(detail.find("TEMP B-TREE"), std::string::npos) << sql;
        }
        sqlite3_finalize(stmt);
        EXPECT_LE(scans, tableWalks) << sql << "\n  plan: " << details;
    }
}

}  // namespace
}  // namespace tarnwell::db
