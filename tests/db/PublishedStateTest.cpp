/*
 * Tests the upgrade of a Data.db3 that lacks the published_ tables and the replacement of stored
 * published state. publishedSchema reads the tables' CREATE text straight from sqlite_master
 * through a read-only handle of its own, so the comparison does not pass through the code under
 * test. The upgrade test builds its reference schema from a freshly initialised database, then
 * checks that merely constructing a Connection on the older file adds identical tables and leaves
 * the shop's existing supplier and product rows in place.
 */
#include "db/PublishedState.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "db/Connection.h"
#include "support/DbFixture.h"
#include "support/TempDir.h"

namespace tarnwell::db {
namespace {

// The tables' definitions as SQLite keeps them.
std::string publishedSchema(const std::string& path) {
    sqlite3* db = nullptr;
    // A separate read-only handle shows what is on disk, independent of any open Connection.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string schema;
    // ORDER BY name keeps the concatenated text in one order, so two databases compare as equal
    // strings.
    sqlite3_prepare_v2(db,
                       "SELECT sql FROM sqlite_master WHERE name LIKE 'published_%' ORDER BY name",
                       -1, &stmt, nullptr);
    // Each definition is followed by a newline; when no table matches, the result is the empty
    // string that the check after the drop relies on.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        schema += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) + std::string("\n");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return schema;
}

TEST(PublishedStateTest, AnOlderDatabaseGainsTheTablesAndKeepsItsRows) {
    test::TempDir fresh;
    InitDatabase(fresh.folder());
    const std::string expected = publishedSchema(fresh.folder() + "Data.db3");
    // Guards the reference, so that an empty expected schema cannot make the later comparisons
    // pass trivially.
    ASSERT_NE(expected.find("published_offer"), std::string::npos);

    // A Data.db3 of the program before these tables, with a shop's rows in it.
    test::TempDir older;
    InitDatabase(older.folder());
    const std::string path = older.folder() + "Data.db3";
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Supplier 3 and a product pointing at it are the rows the upgrade must keep.
        ASSERT_EQ(sqlite3_exec(db,
                               "DROP TABLE published_supplier; DROP TABLE published_offer; "
                               "INSERT INTO supplier (id, name) VALUES (3, 'Альфа'); "
                               "INSERT INTO product (supplier_id, supplier_prod_id, name, price, "
                               "en) VALUES (3, 9, 'Чайник', 12.5, 1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(publishedSchema(path), "");

    // The first pass adds the tables; the second finds them present, and both must leave the same
    // schema and an empty state.
    for (int open = 0; open < 2; ++open) {  // the second open finds nothing to do
        // Constructing the Connection is the only step that adds the tables; there is no separate
        // upgrade call.
        Connection connection(path);
        EXPECT_EQ(publishedSchema(path), expected);
        EXPECT_TRUE(LoadPublishedState(connection).empty());
    }
    Connection connection(path);
    sqlite3_stmt* stmt = nullptr;
    // Joining on supplier_id shows that the product row still points at its supplier.
    sqlite3_prepare_v2(connection.handle(),
                       "SELECT s.name, p.name, p.price FROM supplier s JOIN product p ON "
                       "p.supplier_id = s.id",
                       -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "Альфа");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), "Чайник");
    EXPECT_EQ(sqlite3_column_double(stmt, 2), 12.5);
    sqlite3_finalize(stmt);
}

// The second state has fewer rows, and only it may be loaded back, so storing must clear the
// earlier rows rather than merge them; offer (2, 10) is in both states, and its price going from
// 1.25 to 2.0 shows it is rewritten.
TEST(PublishedStateTest, StoringReplacesTheWholeState) {
    test::DbFixture f;
    PublishedState first;
    first.suppliers = {{1, "Альфа", 2}, {2, "Бета", 1}};
    first.offers = {
        {1, 10, "", "Чайник", 12.5f}, {1, 11, "A'1", "Кружка", 3.0f}, {2, 10, "", "Ложка", 1.25f}};
    StorePublishedState(*f.connection, first);
    PublishedState second;
    second.suppliers = {{2, "Бета", 1}};
    second.offers = {{2, 10, "", "Ложка", 2.0f}};
    StorePublishedState(*f.connection, second);

    const PublishedState loaded = LoadPublishedState(*f.connection);
    ASSERT_EQ(loaded.suppliers.size(), 1u);
    EXPECT_EQ(loaded.suppliers[0].name, "Бета");
    EXPECT_EQ(loaded.suppliers[0].offers, 1);
    ASSERT_EQ(loaded.offers.size(), 1u);
    EXPECT_EQ(loaded.offers[0].name, "Ложка");
    EXPECT_EQ(loaded.offers[0].price, 2.0f);
}

}  // namespace
}  // namespace tarnwell::db
