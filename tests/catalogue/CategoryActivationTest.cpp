/*
 * Tests EnableCategories by putting rows in with plain SQL and reading the category table back.
 * Judging by what the tests expect, the step first sets each category's parent_id from its
 * supplier's parent number, then switches every category off. It then switches on those holding an
 * enabled product, and walks up switching on their ancestors. With debug on, the first test pins
 * every logged statement in order; the others check only the final id, parent_id and en of each
 * row. They cover suppliers, roots, cycles, NULL links and another connection holding the write
 * lock.
 */
#include "catalogue/CategoryActivation.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "catalogue/RunFixture.h"
#include "db/Connection.h"

namespace tarnwell::catalogue {
namespace {

// One category row as the tests compare it, so EXPECT_EQ over whole vectors shows which row
// differs; operator<< below lets gtest print a mismatch.
struct CategoryState {
    std::int64_t id;
    std::int64_t parentId;
    std::int64_t en;
    bool operator==(const CategoryState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CategoryState& s) {
    return out << "{" << s.id << ", parent " << s.parentId << ", en " << s.en << "}";
}

class CategoryActivationTest : public test::RunFixture {
protected:
    // Rows get ids 1, 2, ... in the order they are added.
    void category(int supplier, int number, int parentNumber) {
        // New categories start with en=1, so a test can see the step switch off a category that
        // holds no enabled product; parent_id is left to the schema default.
        sql("INSERT INTO category (supplier_id, supplier_cat_id, supplier_parent_cat_id, en) "
            "VALUES (" +
            std::to_string(supplier) + ", " + std::to_string(number) + ", " +
            std::to_string(parentNumber) + ", 1)");
    }
    // supplier_prod_id comes from ++m_products, so each product gets its own number 1, 2, ...
    // within one test; en=0 gives a product the step must not count.
    void product(int supplier, int categoryNumber, int en = 1) {
        sql("INSERT INTO product (supplier_id, supplier_category_id, supplier_prod_id, en) VALUES "
            "(" +
            std::to_string(supplier) + ", " + std::to_string(categoryNumber) + ", " +
            std::to_string(++m_products) + ", " + std::to_string(en) + ")");
    }
    // Reads through the context's writing query and closes it afterwards, so no result is left
    // open on the shared query.
    std::vector<CategoryState> categories() {
        std::vector<CategoryState> rows;
        db::Query& q = ctx().writing;
        for (q.exec("SELECT id, parent_id, en FROM category ORDER BY id"); !q.eof(); q.next())
            rows.push_back({q.fieldInt(0), q.fieldInt(1), q.fieldInt(2)});
        q.close();
        return rows;
    }
    std::vector<std::string> sqlAndPhaseLines() {
        std::vector<std::string> lines;
        for (auto& text : logTexts())
            if (text.rfind(" Err", 0) != 0) lines.push_back(text);
        return lines;
    }

    // Next product number minus one; starts at 0 so the first product gets 1.
    int m_products = 0;
};

// Tree by id: 1 is the root, 2 and 5 sit under 1, 3 and 4 under 2; products are enabled in 3 and
// 4, disabled in 5. So 3 and 4 come on, then 2 (from both), then 1, while 5 stays off.
TEST_F(CategoryActivationTest, PublishesTheChainAboveProductsWithTheExactStatements) {
    category(1, 10, 0);   // 1: root
    category(1, 20, 10);  // 2
    category(1, 30, 20);  // 3: products
    category(1, 31, 20);  // 4: products
    category(1, 40, 10);  // 5: none
    product(1, 30);
    product(1, 31);
    product(1, 40, 0);
    // Debug makes every statement appear as " SQL: " plus its text; without it only the phase
    // lines are written, as the next test shows.
    setDebug(true);

    EnableCategories(ctx());

    // The correlated lookup finds the parent by number within the same supplier; parent number 0
    // and a row matching itself yield NULL, so neither counts as a parent.
    const std::string parents =
        "SELECT id, supplier_id, supplier_cat_id, supplier_parent_cat_id, (SELECT id FROM category "
        "AS pcat WHERE pcat.supplier_cat_id=cat.supplier_parent_cat_id AND "
        "pcat.supplier_id=cat.supplier_id AND cat.supplier_parent_cat_id<>0 AND pcat.id<>cat.id), "
        "parent_id FROM category AS cat";
    // Maps each enabled product to its category's id by supplier and category number.
    const std::string withProducts =
        "SELECT id, parent_id FROM category WHERE id IN (SELECT (SELECT id FROM category AS cat "
        "WHERE cat.supplier_cat_id=prod.supplier_category_id AND cat.supplier_id=prod.supplier_id) "
        "FROM product AS prod WHERE en=1)";
    const std::vector<std::string> expected = {
        " Находим родительские категории",
        " SQL: " + parents,
        " SQL: UPDATE category SET parent_id=1 WHERE id=2",
        " SQL: UPDATE category SET parent_id=2 WHERE id=3",
        " SQL: UPDATE category SET parent_id=2 WHERE id=4",
        " SQL: UPDATE category SET parent_id=1 WHERE id=5",
        " Блокируем все категории",
        " SQL: UPDATE category SET en=0",
        " Разрешаем категории у которых есть товары",
        " SQL: " + withProducts,
        " SQL: UPDATE category SET en=1 WHERE id=3",
        " SQL: UPDATE category SET en=1 WHERE id=4",
        " Разрешаем родительские категории",
        // Siblings queue their parent twice; the list keeps both.
        " SQL: SELECT id, parent_id FROM category WHERE id IN (2, 2)",
        " SQL: UPDATE category SET en=1 WHERE id=2",
        " SQL: SELECT id, parent_id FROM category WHERE id IN (1)",
        " SQL: UPDATE category SET en=1 WHERE id=1",
    };
    EXPECT_EQ(sqlAndPhaseLines(), expected);
    // Parents resolved and only row 5, with no enabled product below it, left off.
    EXPECT_EQ(categories(),
              (std::vector<CategoryState>{{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 2, 1}, {5, 1, 0}}));

    // Links already right are not written again.
    m_log.clear();
    EnableCategories(ctx());
    for (const auto& text : logTexts()) EXPECT_EQ(text.find("SET parent_id"), std::string::npos);
}

// A single root with one product; no " SQL: " lines at all without debug.
TEST_F(CategoryActivationTest, WithoutDebugOnlyThePhaseLines) {
    category(1, 10, 0);
    product(1, 10);
    EnableCategories(ctx());
    EXPECT_EQ(logTexts(), (std::vector<std::string>{" Находим родительские категории",
                                                    " Блокируем все категории",
                                                    " Разрешаем категории у которых есть товары",
                                                    " Разрешаем родительские категории"}));
}

// Each product misses: one disabled, one naming number 99 that no category has, one from supplier
// 2 while the categories belong to supplier 1. Parents still resolve (row 2 under row 1) but every
// row ends off.
TEST_F(CategoryActivationTest, NothingEnabledSwitchesEverythingOff) {
    category(1, 10, 0);
    category(1, 20, 10);
    product(1, 20, 0);  // not delivered
    product(1, 99);     // its category number names no category
    product(2, 10);     // another supplier's number
    EnableCategories(ctx());
    EXPECT_EQ(categories(), (std::vector<CategoryState>{{1, 0, 0}, {2, 1, 0}}));
}

// Row 3 (supplier 2, parent number 10) must resolve to row 4, supplier 2's number 10, never to row
// 1; row 4's parent number 5 matches nothing, so it becomes a root. The product lights row 3 and
// then row 4, while supplier 1 stays off.
TEST_F(CategoryActivationTest, ParentNumbersResolveWithinTheSupplierOnly) {
    category(1, 10, 0);   // 1
    category(1, 20, 10);  // 2
    category(2, 20, 10);  // 3: supplier 2 delivered no category 10
    category(2, 10, 5);   // 4: nor a 5
    product(2, 20);
    EnableCategories(ctx());
    EXPECT_EQ(categories(),
              (std::vector<CategoryState>{{1, 0, 0}, {2, 1, 0}, {3, 4, 1}, {4, 0, 1}}));
}

// Row 2 is numbered 0, yet the roots (parent number 0) must not resolve to it, and row 4 naming
// itself becomes a root. Products in numbers 4, 5 and 0 light rows 3, 4 and 2; row 3's parent, row
// 1, follows.
TEST_F(CategoryActivationTest, ACategoryNumberedZeroIsNoParentOfTheRoots) {
    category(1, 3, 0);  // 1: a root
    category(1, 0, 0);  // 2: numbered 0, a root too
    category(1, 4, 3);  // 3
    category(1, 5, 5);  // 4: names itself
    category(1, 6, 0);  // 5: a root whose only child is below
    category(1, 7, 0);  // 6
    sql("UPDATE category SET supplier_parent_cat_id=0 WHERE id=6");
    category(1, 8, 0);  // 7
    sql("UPDATE category SET supplier_parent_cat_id=0 WHERE id=7");
    product(1, 4);
    product(1, 5);
    product(1, 0);
    EnableCategories(ctx());
    EXPECT_EQ(categories(),
              (std::vector<CategoryState>{
                  {1, 0, 1}, {2, 0, 1}, {3, 1, 1}, {4, 0, 1}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}));
}

// One cycle scenario: (number, parent number) pairs inserted in order for supplier 1, the number
// whose category gets the single product, and the rows expected afterwards.
struct LoopCase {
    const char* name;
    std::vector<std::pair<int, int>> numbersAndParents;  // supplier 1, rows get ids 1, 2, ...
    int productCategory;
    std::vector<CategoryState> expected;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const LoopCase& loopCase, std::ostream* out) {
    *out << loopCase.name;
}

class CategoryLoopTest : public CategoryActivationTest,
                         public ::testing::WithParamInterface<LoopCase> {};

// The upward walk must stop on a cycle yet still reach every category above the product's one.
TEST_P(CategoryLoopTest, EndsWithEveryTrueAncestorOn) {
    for (auto [number, parent] : GetParam().numbersAndParents) category(1, number, parent);
    product(1, GetParam().productCategory);
    EnableCategories(ctx());
    EXPECT_EQ(categories(), GetParam().expected);
}

// TwoCycle traced: number 10 names 20 and 20 names 10, so row 1 gets parent 2 and row 2 parent 1;
// the product lights row 1, then row 2, and the walk ends when row 1 comes round again, leaving
// root row 3 off.
INSTANTIATE_TEST_SUITE_P(
    Loops, CategoryLoopTest,
    ::testing::Values(
        // A category naming itself as its parent is a root.
        LoopCase{"SelfParent", {{10, 10}, {20, 0}}, 10, {{1, 0, 1}, {2, 0, 0}}},
        LoopCase{"TwoCycle", {{10, 20}, {20, 10}, {30, 0}}, 10, {{1, 2, 1}, {2, 1, 1}, {3, 0, 0}}},
        // A leaf under a three-cycle: the leaf and the whole cycle.
        LoopCase{"LeafUnderThreeCycle",
                 {{10, 30}, {20, 10}, {30, 20}, {40, 20}},
                 40,
                 {{1, 3, 1}, {2, 1, 1}, {3, 2, 1}, {4, 2, 1}}},
        // The product's category is an ancestor of itself further up.
        LoopCase{"ProductInMidCycle",
                 {{10, 20}, {20, 30}, {30, 20}},
                 10,
                 {{1, 2, 1}, {2, 3, 1}, {3, 2, 1}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A NULL link counts as not already right: the step must write 0 into it, and the category still
// comes on.
TEST_F(CategoryActivationTest, NullParentLinkBecomesRoot) {
    category(1, 10, 0);
    sql("UPDATE category SET parent_id=NULL");
    product(1, 10);
    EnableCategories(ctx());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM category WHERE parent_id=0 AND en=1"), 1);
}

// Another connection holds the write lock when the step starts and commits
// while the step waits for it. A result still open from before that commit
// would make WAL refuse the step's writes (SQLITE_BUSY_SNAPSHOT); the step reads
// each result whole first, so it waits and goes on.
TEST_F(CategoryActivationTest, WaitsForAnotherWriterWithoutFailing) {
    for (int n = 1; n <= 20; ++n) {
        // Category n sits under n/2, so 1 is the root (1/2 is 0); products sit in the leaves 11 to
        // 20, whose ancestors cover 1 to 10, giving all 20 on and 19 with a parent.
        category(1, n, n / 2);
        if (n > 10) product(1, n);
    }
    // A second connection to the same file; BEGIN IMMEDIATE takes the write lock before the step
    // starts, and its INSERT stays uncommitted.
    db::Connection other(m_folder + "Data.db3");
    other.execRaw("BEGIN IMMEDIATE");
    other.execRaw("INSERT INTO supplier (name) VALUES ('other')");
    // Commits after 300 ms, while the step is running and needs the lock.
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.execRaw("COMMIT");
    });
    // Joins before rethrowing, because destroying a still-joinable std::thread calls
    // std::terminate.
    try {
        EnableCategories(ctx());
    } catch (...) {
        committer.join();
        throw;
    }
    committer.join();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM category WHERE en=1"), 20);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM category WHERE parent_id>0"), 19);
}

}  // namespace
}  // namespace tarnwell::catalogue
