/*
 * Tests CategoryStore on a fixture database: loadTree gives a supplier's categories level by
 * level, each level sorted by name. The next level's query takes the previous level's ids in that
 * order. saveMargin and loadCategory round-trip the margin text unchanged. The debug log records
 * the statements, and failures are logged in two formats.
 */
#include "db/CategoryStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/StoreError.h"
#include "support/DbFixture.h"

namespace tarnwell::db {
namespace {

class CategoryStoreTest : public ::testing::Test {
protected:
    // Uses the id as supplier_cat_id too; name and margin are spliced between single quotes as
    // given, so the names used here contain no quote.
    void category(int id, int supplier, int parent, const std::string& name,
                  const std::string& margin = "0") {
        f.sql(
            "INSERT INTO category (id, supplier_id, supplier_cat_id, name, parent_id, margin) "
            "VALUES (" +
            std::to_string(id) + ", " + std::to_string(supplier) + ", " + std::to_string(id) +
            ", '" + name + "', " + std::to_string(parent) + ", '" + margin + "')");
    }

    // Each level as "name<parent" entries.
    std::vector<std::vector<std::string>> tree(int supplier) {
        // Filled by loadTree, one inner vector per depth starting at the roots.
        std::vector<std::vector<CategoryRecord>> levels;
        store.loadTree(supplier, levels);
        std::vector<std::vector<std::string>> out;
        for (const auto& level : levels) {
            out.emplace_back();
            for (const auto& r : level)
                out.back().push_back(r.name + "<" + std::to_string(r.parentId));
        }
        return out;
    }

    test::DbFixture f;
    // Declared after f, so members initialise in that order and the fixture's connection and trace
    // exist when the store is built.
    CategoryStore store{f.connection.get(), f.ctx->trace};
};

using Levels = std::vector<std::vector<std::string>>;

// Supplier 1's roots are Sport (1) and Books (2), sorted as Books then Sport, so level 2 asks for
// parent_id IN (2, 1). Row 8 is supplier 2, and rows 9 to 11 hang under rows never reached, so
// none appear. The fifth logged query, for Noir's children, returns nothing and ends the walk.
TEST_F(CategoryStoreTest, TreeLevelsInNameOrderToAnyDepth) {
    category(1, 1, 0, "Sport");
    category(2, 1, 0, "Books");
    category(3, 1, 2, "Novels");
    category(4, 1, 2, "Atlases");
    category(5, 1, 1, "Balls");
    category(6, 1, 3, "Crime");
    category(7, 1, 6, "Noir");
    category(8, 2, 0, "Other supplier");
    category(9, 1, 8, "Under another supplier");
    category(10, 1, 99, "Under a missing row");
    category(11, 1, 10, "Below the missing row");

    f.settings.setDebug(true);
    EXPECT_EQ(tree(1), (Levels{{"Books<0", "Sport<0"},
                               {"Atlases<2", "Balls<1", "Novels<2"},
                               {"Crime<3"},
                               {"Noir<6"}}));
    // The tree's statement lines are " " + statement.
    const auto texts = f.logTexts();
    // Four levels that found rows plus the final empty query.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0],
              " SELECT id, name, margin FROM category WHERE supplier_id=1 AND parent_id=0 "
              "ORDER BY name");
    EXPECT_EQ(texts[1],
              " SELECT id, name, parent_id, margin FROM category WHERE supplier_id=1 AND "
              "parent_id IN (2, 1) ORDER BY name");
    EXPECT_EQ(texts[4],
              " SELECT id, name, parent_id, margin FROM category WHERE supplier_id=1 AND "
              "parent_id IN (7) ORDER BY name");
}

TEST_F(CategoryStoreTest, EmptyTreeAndCategoryWithIdZero) {
    // With no rows the root query still runs, giving one empty level.
    EXPECT_EQ(tree(1), (Levels{{}}));
    // Id 0 is its own parent under the roots' parent_id 0: the walk must still end.
    category(0, 1, 0, "Zero");
    category(1, 1, 0, "Root");
    category(2, 1, 1, "Child");
    // Row 0 matches the roots' parent_id 0, yet it appears only once among the roots and never
    // again as a child.
    EXPECT_EQ(tree(1), (Levels{{"Root<0", "Zero<0"}, {"Child<1"}}));
}

TEST_F(CategoryStoreTest, MarginIsStoredExactlyAsTyped) {
    category(4, 1, 0, "Tools", "0");
    // Empty, negative, separators, spaces and quotes: each must come back byte for byte, and the
    // name must stay untouched.
    for (const std::string rule : {"", "-1", "1000:1,3;abc", "1 000:1.2;'quoted';"}) {
        store.saveMargin(4, rule);
        const auto loaded = store.loadCategory(4);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->margin, rule);
        EXPECT_EQ(loaded->name, "Tools");
    }
    f.settings.setDebug(true);
    store.saveMargin(4, "a'b");
    // The single quote is doubled in the statement.
    EXPECT_EQ(f.logTexts().back(), " SQL: UPDATE category SET margin='a''b' WHERE id=4");
    // An id with no row gives an empty optional, not an error.
    EXPECT_FALSE(store.loadCategory(5).has_value());
}

// With the table gone both calls throw StoreError. saveMargin logs the statement and then the
// driver message, each after " Err"; loadTree logs only the bare message.
TEST_F(CategoryStoreTest, FailuresLogTheLinesOfEachWindow) {
    f.sql("DROP TABLE category");
    EXPECT_THROW(store.saveMargin(4, "1"), StoreError);
    std::vector<std::vector<CategoryRecord>> levels;
    EXPECT_THROW(store.loadTree(1, levels), StoreError);
    const auto texts = f.logTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], " Err SQL: UPDATE category SET margin='1' WHERE id=4");
    EXPECT_EQ(texts[1], " Err: no such table: category");
    EXPECT_EQ(texts[2], " no such table: category") << "the tree logs the message alone";
}

}  // namespace
}  // namespace tarnwell::db
