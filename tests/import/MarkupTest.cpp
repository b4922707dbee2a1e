/*
 * Tests the markup step of the import. ApplyMarkup turns a price into a marked-up price using a
 * category's band rule, or the supplier's rule when the category's rule is exactly "0".
 * ResolveCategoryMarkup walks a category's parent chain within one supplier's rows of a seeded
 * category table to find the rule that applies. The cases cover rule parsing (separators, missing
 * digits, malformed numbers) and walk endings (missing parents, NULL margins, loops, rows of other
 * suppliers). Both functions also write detail lines into a RunLog through a Trace, and the tests
 * check that these appear only while debug is on.
 */
#include "import/Markup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "base/TextRoutines.h"
#include "base/Trace.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/TempDir.h"

namespace tarnwell::import {

using base::ConversionError;
namespace {

// The log lines without their time stamps ("dd.mm.yyyy hh:nn:ss.zzz").
std::vector<std::string> logTexts(const base::RunLog& log) {
    // Drops the first 23 characters, the length of the stamp, so each kept text starts with the
    // space after it; that is why every expected line begins with a blank. It assumes every line
    // carries a full stamp, because a shorter line makes substr throw std::out_of_range.
    std::vector<std::string> texts;
    for (const auto& line : log.logLines()) texts.push_back(line.substr(23));
    return texts;
}

// Keeps, in their order, the lines that start with p; rfind(p, 0) == 0 is a starts-with test.
std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& p) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(p, 0) == 0) out.push_back(l);
    return out;
}

// The price times the coefficient, rounded once.
float times(float price, float coefficient) {
    // The double product of two floats is exact, so the cast back to float is the only rounding.
    // EXPECT_EQ compares floats exactly, so ApplyMarkup's result must match this value bit for
    // bit.
    return static_cast<float>(static_cast<double>(price) * static_cast<double>(coefficient));
}

// trace is built from log and settings, so those two members must stay declared before it.
class ApplyMarkupTest : public ::testing::Test {
protected:
    base::RunLog log;
    base::ShopSettings settings;
    base::Trace trace{log, settings};
};

// One ApplyMarkup call: disabled is the category's flag, supplierRule is used only when
// categoryRule defers, and expected is compared exactly.
struct ApplyCase {
    float price;
    std::string categoryRule;
    bool disabled;
    std::string supplierRule;
    float expected;
};

TEST_F(ApplyMarkupTest, Bands) {
    // Bands are "limit:coefficient;". Each band whose limit is above the price sets the
    // coefficient, and the last such band wins. For 500: it is below 1000000, giving 1.1, then
    // below 1000, giving 1.3, so the result is 650. A price at or above every limit is unchanged,
    // and a disabled category yields the negated price.
    const std::string bands = "1000000:1.1;1000:1.3;";
    const std::vector<ApplyCase> cases = {
        {500, bands, false, "", 650},
        {1000, bands, false, "", 1100},  // not below 1000: only the first band
        {999999, bands, false, "", times(999999, 1.1f)},
        {1000000, bands, false, "", 1000000},
        {2000000, bands, false, "", 2000000},
        {500, "0", false, bands, 650},  // "0" defers to the supplier
        {123.45f, "0", false, "1000000:1.0;", 123.45f},
        {10, "0", false, "1000:2;", 20},
        {100, "1000:2;", true, "1000:3;", -100},
        {100, "", false, "1000:3;", 100},    // an empty rule is a rule: no bands
        {100, " 0", false, "1000:3;", 100},  // only the whole text "0" defers
        {100, "0;", false, "1000:3;", 100},
        {100, "00", false, "1000:3;", 100},
        {100, "-1", false, "1000:3;", 100},              // "-1" acts through the disabled flag only
        {100, "1000:1.3", false, "", times(100, 1.3f)},  // the last band without ";" counts
        {499, "1000000:1.2;1000:1.5", false, "", times(499, 1.5f)},
        {5000, "1000000:1.2;1000:1.5", false, "", times(5000, 1.2f)},
        {500, "1000:1.3;500", false, "", times(500, 1.3f)},
        {1000, "1000:2;", false, "", 1000},  // a price equal to the limit stays
        {999.99f, "1000:2;", false, "", times(999.99f, 2)},
        {999999, "1 000 000:1,1;", false, "", times(999999, 1.1f)},
        {0.5f, "1,000:1.2;", false, "", times(0.5f, 1.2f)},  // limit 1.0
        {2, "1,000:1.2;", false, "", 2},
        {500, "1000:1.3;1000000:1.1;", false, "", 550},  // the last band above wins
        {-10, "abc:1.5;", false, "", -15},               // no digits: limit 0
        {10, "abc:1.5;", false, "", 10},
        {10, "1000:x;", false, "", 0},
        {10, "null:2;", false, "", 10},
    };
    // The detail flag is false, so these calls only compute and log nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyMarkup(c.price, c.categoryRule, c.disabled, c.supplierRule, false, trace),
                  c.expected)
            << c.price << " with '" << c.categoryRule << "' / '" << c.supplierRule << "'";
    }
}

// A number with two points, a bare or inner minus, or a trailing plus throws ConversionError
// naming the offending text, even in a band after a valid one. Text with no digits at all, as in
// the "abc" and "x" cases above, reads as 0 instead.
TEST_F(ApplyMarkupTest, MalformedNumbersThrow) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.000.000:1.1;", "1.000.000"},
        {"1000:1.1.1;", "1.1.1"},
        {"1000:-;", "-"},
        {"10-0:2;", "10-0"},
        {"1000:2;5+:3;", "5+"},
    };
    for (const auto& [rule, bad] : cases) {
        try {
            ApplyMarkup(10, rule, false, "", false, trace);
            // ADD_FAILURE, unlike FAIL, does not return, so the remaining rules are still tried.
            ADD_FAILURE() << "accepted '" << rule << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + bad + "' is not a valid floating point value");
        }
    }
    // A disabled category never reads a rule.
    EXPECT_EQ(ApplyMarkup(10, "1.000.000:1.1;", true, "", false, trace), -10);
}

TEST_F(ApplyMarkupTest, VerboseDetailLines) {
    // Detail lines need both debug on and the verbose argument true; the last two calls each drop
    // one of them.
    settings.setDebug(true);
    ApplyMarkup(500, "0", false, "1000000:1.1;1000:1.3;", true, trace);
    // One line for the rule read, then three per band whose limit is above the price: the limit,
    // its coefficient and the coefficient now in force, each with two decimals.
    const std::vector<std::string> expected = {
        " ProductMarginRule: 1000000:1.1;1000:1.3;",
        " CurSum: 1000000.00",
        " CurMargin: 1.10",
        " ProductMargin: 1.10",
        " CurSum: 1000.00",
        " CurMargin: 1.30",
        " ProductMargin: 1.30",
    };
    EXPECT_EQ(logTexts(log), expected);

    // Cleared so the check after the next call sees only that call's lines.
    log.clear();
    ApplyMarkup(500, "0", false, "1000000:1.1;1000:1.3;", false, trace);
    EXPECT_TRUE(log.logLines().empty());

    settings.setDebug(false);
    ApplyMarkup(500, "0", false, "1000000:1.1;1000:1.3;", true, trace);
    EXPECT_TRUE(log.logLines().empty());
}

class ResolveMarkupTest : public ::testing::Test {
protected:
    // InitDatabase creates the database in the temporary folder before the Connection opens
    // Data.db3 there. The Query logs its statements through trace.
    void SetUp() override {
        db::InitDatabase(dir.folder());
        connection = std::make_unique<db::Connection>(dir.folder() + "Data.db3");
        query = std::make_unique<db::Query>(*connection, trace);
        // supplier_id, supplier_cat_id, supplier_parent_cat_id, margin
        connection->execRaw(
            "INSERT INTO category (supplier_id, supplier_cat_id, supplier_parent_cat_id, margin) "
            "VALUES "
            // Supplier 2's rows come first, so a walk that ignored the supplier
            // would read them.
            "(2, 5, 0, '1000:3;'), (2, 6, 5, '0'), (2, 8, 0, '-1'),"
            "(1, 5, 0, '1000:2;'), (1, 7, 8, '0'),"
            "(1, 10, 0, '1000:2;'), (1, 11, 10, '0'), (1, 12, 11, '0'),"
            "(1, 20, 0, '0'), (1, 21, 20, '0'),"
            "(1, 30, 0, '1000:2;'), (1, 31, 30, '-1'), (1, 32, 31, '0'), (1, 33, 32, '0'),"
            "(1, 40, 999, '0'),"
            "(1, 50, 10, NULL), (1, 60, 10, ' 0'),"
            "(1, 70, 71, '0'), (1, 71, 72, '0'), (1, 72, 70, '0'), (1, 80, 80, '0'),"
            "(1, 90, 0, NULL)");
    }

    // The verbose flag adds the walk's closing lines; see StatementsAndDetailLines.
    CategoryMarkup resolve(std::int64_t supplier, std::int64_t category, bool verbose = false) {
        return ResolveCategoryMarkup(*query, supplier, category, verbose);
    }

    test::TempDir dir;
    base::RunLog log;
    base::ShopSettings settings;
    base::Trace trace{log, settings};
    std::unique_ptr<db::Connection> connection;
    // Declared after connection, so it is destroyed first and never outlives the Connection it
    // uses.
    std::unique_ptr<db::Query> query;
};

// The walk follows supplier_parent_cat_id through the supplier's own rows while the margin is
// exactly "0". It stops at the first other value, NULL giving "". "-1" is returned with disabled
// set. A missing row or a loop ends with "0", which leaves the choice to the supplier's rule.
TEST_F(ResolveMarkupTest, WalksUpTheSuppliersChain) {
    struct Case {
        std::int64_t supplier;
        std::int64_t category;
        std::string rule;
        bool disabled;
    };
    const std::vector<Case> cases = {
        {1, 10, "1000:2;", false},
        {1, 12, "1000:2;", false},  // two "0" levels up
        {1, 21, "0", false},        // every level "0": the supplier's rule applies
        {1, 31, "-1", true},
        {1, 33, "-1", true},   // "-1" on an ancestor
        {1, 40, "0", false},   // the parent does not exist
        {1, 999, "0", false},  // the category does not exist
        {1, 50, "", false},    // NULL margin ends the walk as an empty rule
        {1, 60, " 0", false},
        {1, 90, "", false},
        {1, 70, "0", false},  // a loop of three ends
        {1, 80, "0", false},  // a category that is its own parent
        // Category 5 exists for both suppliers with different rules.
        {1, 5, "1000:2;", false},
        {2, 5, "1000:3;", false},
        {2, 6, "1000:3;", false},
        {1, 7, "0", false},  // its parent 8 belongs to supplier 2 only
    };
    for (const auto& c : cases) {
        const CategoryMarkup markup = resolve(c.supplier, c.category);
        EXPECT_EQ(markup.rule, c.rule) << c.supplier << "/" << c.category;
        EXPECT_EQ(markup.disabled, c.disabled) << c.supplier << "/" << c.category;
    }
}

// Chains resolution into pricing. For example, 1/21 resolves to "0", so the supplier's "1000:3;"
// makes 10 into 30. 1/50 resolves to "", which has no bands, so 10 stays 10. The 70-71-72 loop
// ends in "0", so 1/72 also gives 30.
TEST_F(ResolveMarkupTest, ResolvedRulesPriceProducts) {
    const std::string supplierRule = "1000:3;";
    const auto price = [&](std::int64_t supplier, std::int64_t category, float p) {
        const CategoryMarkup m = resolve(supplier, category);
        return ApplyMarkup(p, m.rule, m.disabled, supplierRule, false, trace);
    };
    EXPECT_EQ(price(1, 12, 10), 20);
    EXPECT_EQ(price(1, 21, 10), 30);
    EXPECT_EQ(price(1, 33, 100), -100);
    EXPECT_EQ(price(1, 40, 10), 30);
    EXPECT_EQ(price(1, 50, 10), 10);
    EXPECT_EQ(price(1, 60, 10), 10);
    EXPECT_EQ(price(1, 72, 10), 30);
    EXPECT_EQ(price(1, 5, 10), 20);
    EXPECT_EQ(price(2, 5, 10), 30);
}

// Each level visited runs one SELECT with both ids written into the text, so 12 logs three: 12, 11
// and 10.
TEST_F(ResolveMarkupTest, StatementsAndDetailLines) {
    settings.setDebug(true);
    resolve(1, 12, true);
    const std::vector<std::string> lines = logTexts(log);
    const std::string select =
        " SQL: SELECT supplier_parent_cat_id, margin FROM category WHERE supplier_id=1 AND "
        "supplier_cat_id=";
    EXPECT_EQ(withPrefix(lines, " SQL:"),
              (std::vector<std::string>{select + "12", select + "11", select + "10"}));
    EXPECT_EQ(withPrefix(lines, " Group"),
              (std::vector<std::string>{" GroupMarginRule: 0", " GroupMarginRule: 0",
                                        " GroupMarginRule: 1000:2;", " GroupMargin OK"}));

    // Clears the log first and keeps only the lines starting " Group" from one walk.
    const auto groupLines = [&](std::int64_t category, bool verbose) {
        log.clear();
        resolve(1, category, verbose);
        return withPrefix(logTexts(log), " Group");
    };
    using Lines = std::vector<std::string>;
    // The per-level rule lines appear without verbose too. "OK" or "BAD" closes the walk only when
    // verbose is set, and "Group Disabled" appears either way.
    EXPECT_EQ(groupLines(12, false),
              (Lines{" GroupMarginRule: 0", " GroupMarginRule: 0", " GroupMarginRule: 1000:2;"}));
    EXPECT_EQ(groupLines(21, true),
              (Lines{" GroupMarginRule: 0", " GroupMarginRule: 0", " GroupMargin BAD"}));
    EXPECT_EQ(groupLines(31, true),
              (Lines{" GroupMarginRule: -1", " GroupMargin OK", " Group Disabled"}));
    EXPECT_EQ(groupLines(31, false), (Lines{" GroupMarginRule: -1", " Group Disabled"}));
    // A category with no row logs no rule line, only the verbose verdict.
    EXPECT_EQ(groupLines(999, true), (Lines{" GroupMargin BAD"}));

    settings.setDebug(false);
    // With debug off nothing is logged, even with verbose set.
    log.clear();
    resolve(1, 12, true);
    EXPECT_TRUE(log.logLines().empty());
}

}  // namespace
}  // namespace tarnwell::import
