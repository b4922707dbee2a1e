/*
 * Checks the comparison of the last published state with a new catalogue summary.
 * CompareWithPublished builds each supplier's added, removed and changed offers, and ReportLines
 * turns them into message lines. CheckPublishGate decides, with a maximum drop in percent, whether
 * the new catalogue may replace the published one. Both tests start from the same earlier state
 * built by lastState.
 */
#include "run/RunReport.h"

#include <gtest/gtest.h>

#include "run/PublishGate.h"

namespace tarnwell::run {
namespace {

using catalogue::CatalogueSummary;
using catalogue::SupplierTally;

// The earlier state: supplier 1 with three offers and supplier 2 with one. Offers 1 and 3 have no
// code, so they are keyed by their number, as the removed key "3" shows.
db::PublishedState lastState() {
    db::PublishedState last;
    last.suppliers = {{1, "Альфа", 3}, {2, "Бета", 1}};
    last.offers = {{1, 1, "", "Чайник", 100.0f},
                   {1, 2, "K-2", "Кружка", 50.0f},
                   {1, 3, "", "Ложка", 10.0f},
                   {2, 1, "", "Вилка", 7.0f}};
    return last;
}

TEST(RunReportTest, OffersAreMatchedBySupplierNumberAndCode) {
    CatalogueSummary now;
    now.suppliers = {SupplierTally{1, "Альфа", true, 3, 2}, SupplierTally{2, "Бета", true, 2, 0},
                     SupplierTally{3, "Гамма", false, 0, 0}};
    now.offers = {{1, 1, "", "Чайник", 100.004f},  // the same price to the cent
                  {1, 2, "K-2", "Кружка", 45.0f},
                  {1, 2, "K-3", "Кружка новая", 45.0f},  // another code: another offer
                  {2, 1, "", "Вилка", 9.0f},
                  {2, 3, "", "Нож", 20.0f}};
    // Supplier 1 adds K-3, loses offer 3 and changes K-2 from 50 to 45. Supplier 2 adds offer 3
    // and changes offer 1 from 7 to 9. Supplier 3 is switched off and has nothing, so it is left
    // out.
    const RunReport report = CompareWithPublished(lastState(), now);
    EXPECT_FALSE(report.firstPublication);
    ASSERT_EQ(report.suppliers.size(), 2u) << "a switched-off supplier with nothing is left out";
    const SupplierReport& alpha = report.suppliers[0];
    ASSERT_EQ(alpha.added.size(), 1u);
    EXPECT_EQ(alpha.added[0].key, "K-3");
    ASSERT_EQ(alpha.removed.size(), 1u);
    EXPECT_EQ(alpha.removed[0].key, "3");
    ASSERT_EQ(alpha.changed.size(), 1u);
    EXPECT_EQ(alpha.changed[0].oldPrice, 50.0f);
    EXPECT_EQ(ReportLines(report),
              (std::vector<std::string>{
                  "Поставщик: Альфа. Опубликовано: 3, добавлено: 1, снято: 1, изменилось цен: 1, "
                  "не опубликовано: 2",
                  "Поставщик: Бета. Опубликовано: 2, добавлено: 1, снято: 0, изменилось цен: 1, "
                  "не опубликовано: 0"}));
}

TEST(RunReportTest, TheGateNamesEverySupplierThatFellTheLargestLossFirst) {
    CatalogueSummary now;
    now.suppliers = {SupplierTally{1, "Альфа", true, 1, 0}, SupplierTally{2, "Бета", false, 0, 0}};
    now.offers = {{1, 1, "", "Чайник", 100.0f}};
    // 4 → 1 is a 75% drop, over 30%. Supplier 2 is switched off but still named, with a note;
    // supplier 1's loss of 2 comes before supplier 2's loss of 1.
    const GateVerdict verdict = CheckPublishGate(lastState(), now, 30);
    EXPECT_FALSE(verdict.passed);
    EXPECT_EQ(verdict.problems,
              (std::vector<std::string>{
                  "Товаров в каталоге: 4 → 1 (меньше на 75%, допустимо не больше 30%, настройка "
                  "MaxDrop)",
                  "Поставщик: Альфа. Товаров: 3 → 1",
                  "Поставщик: Бета. Товаров: 1 → 0 (отключён в списке поставщиков)"}));
    // A threshold of 0 turns the gate off entirely.
    EXPECT_TRUE(CheckPublishGate(lastState(), now, 0).passed);
    EXPECT_TRUE(CheckPublishGate(lastState(), now, 80).passed)
        << "Бета was switched off by the user, so only the total counts";
    EXPECT_TRUE(CheckPublishGate({}, now, 30).passed) << "nothing published before";
}

}  // namespace
}  // namespace tarnwell::run
