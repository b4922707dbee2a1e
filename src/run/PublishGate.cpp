/*
 * Compares the stored state of the last published catalogue with the new catalogue's summary,
 * merged per supplier id, and returns a verdict with the reasons for a failure. ProcessPrices then
 * calls RejectCatalogue or ReportForcedPublication with that verdict. PublishedStateOf reduces a
 * summary to what is stored. RecordPublishedCatalogue stores it after a real publication, so the
 * next run compares against the catalogue actually published.
 */
#include "run/PublishGate.h"

#include <algorithm>
#include <exception>
#include <map>

#include "import/RunContext.h"

namespace tarnwell::run {

namespace {

struct Counts {
    std::string name;
    std::int64_t before = 0;
    std::int64_t now = 0;
    bool enabled = false;  // switched on in the supplier list now
};

std::string countsLine(const Counts& c) {
    std::string line = "Поставщик: " + c.name + ". Товаров: " + std::to_string(c.before) + " → " +
                       std::to_string(c.now);
    if (!c.enabled) line += " (отключён в списке поставщиков)";
    return line;
}

}  // namespace

GateVerdict CheckPublishGate(const db::PublishedState& last, const catalogue::CatalogueSummary& now,
                             int maxDrop) {
    GateVerdict verdict;
    // With the gate off or nothing published yet, the verdict passes with no problem lines.
    if (maxDrop <= 0 || last.empty()) return verdict;

    // std::map keeps ids in ascending order, so suppliers with equal losses stay in id order
    // through the stable sort below.
    std::map<std::int64_t, Counts> bySupplier;
    std::int64_t totalBefore = 0;
    // A supplier present only in the last state keeps now = 0 and enabled = false, so a removed
    // supplier never counts as vanished.
    for (const auto& s : last.suppliers) {
        Counts& c = bySupplier[s.supplierId];
        c.name = s.name;
        c.before = s.offers;
        totalBefore += s.offers;
    }
    for (const auto& s : now.suppliers) {
        Counts& c = bySupplier[s.supplierId];
        c.name = s.name;
        c.now = s.published;
        c.enabled = s.enabled;
    }
    const std::int64_t totalNow = now.published();

    bool vanished = false;
    // Vanished means it had offers last time, has none now and is still switched on.
    for (const auto& [id, c] : bySupplier)
        if (c.before > 0 && c.now == 0 && c.enabled) vanished = true;
    // Whole numbers: more than maxDrop percent lost.
    const bool tooSmall =
        totalNow < totalBefore &&
        (totalBefore - totalNow) * 100 > static_cast<std::int64_t>(maxDrop) * totalBefore;
    // Example with maxDrop 10 and 1000 offers before: 890 now gives 110*100 = 11000 > 10000 and
    // fails; 900 now gives exactly 10000 and passes.
    if (!vanished && !tooSmall) return verdict;

    verdict.passed = false;
    std::string total =
        "Товаров в каталоге: " + std::to_string(totalBefore) + " → " + std::to_string(totalNow);
    // The shown percentage is truncated: 1000 → 890 prints 11%, and 1000 → 895 prints 10% although
    // it failed.
    if (totalNow < totalBefore)
        total += " (меньше на " + std::to_string((totalBefore - totalNow) * 100 / totalBefore) +
                 "%, допустимо не больше " + std::to_string(maxDrop) + "%, настройка MaxDrop)";
    verdict.problems.push_back(total);

    // The suppliers that fell, the largest loss first.
    std::vector<const Counts*> fell;
    // Only suppliers that lost offers are listed, including switched-off ones, whose losses count
    // toward the total.
    for (const auto& [id, c] : bySupplier)
        if (c.now < c.before) fell.push_back(&c);
    std::stable_sort(fell.begin(), fell.end(), [](const Counts* a, const Counts* b) {
        // Ordered by offers lost, largest first; equal losses keep id order.
        return a->before - a->now > b->before - b->now;
    });
    for (const Counts* c : fell) verdict.problems.push_back(countsLine(*c));
    return verdict;
}

void RejectCatalogue(import::RunContext& ctx, const GateVerdict& verdict) {
    // Saved before any message is logged, so if the write throws, the only report is the
    // publication phase's error handler.
    const std::string rejected = ctx.programFolder + kRejectedCatalogue;
    catalogue::SaveCatalogue(ctx.document, rejected);
    auto say = [&](const std::string& text) {
        ctx.log.AppendMsg(text);
        ctx.log.AppendLog(" " + text);
    };
    say("Каталог не опубликован: в нём пропали товары, опубликованные в прошлый раз");
    for (const auto& line : verdict.problems) say(line);
    say(std::string("Новый каталог сохранён как ") + kRejectedCatalogue +
        "; опубликованный YML_for_import.xml не изменён и не отправлен");
    say("Опубликовать всё равно: кнопка «Опубликовать всё равно» в окне программы или "
        "tarnwell --run --force");
}

void ReportForcedPublication(import::RunContext& ctx, const GateVerdict& verdict) {
    auto say = [&](const std::string& text) {
        ctx.log.AppendMsg(text);
        ctx.log.AppendLog(" " + text);
    };
    say("Каталог публикуется по требованию, хотя в нём пропали товары, опубликованные в прошлый "
        "раз");
    for (const auto& line : verdict.problems) say(line);
}

db::PublishedState PublishedStateOf(const catalogue::CatalogueSummary& summary) {
    db::PublishedState state;
    // A supplier that is switched off and published nothing is left out of the stored state.
    for (const auto& s : summary.suppliers)
        if (s.enabled || s.published > 0)
            state.suppliers.push_back({s.supplierId, s.name, s.published});
    state.offers = summary.offers;
    return state;
}

}  // namespace tarnwell::run

namespace tarnwell::run {

void RecordPublishedCatalogue(import::RunContext& ctx, const catalogue::CatalogueSummary& summary,
                              const db::PublishedState& last) {
    // Caught here rather than in the phase's guard, so a storage failure does not skip the FTP
    // upload that follows.
    try {
        const db::PublishedState state = PublishedStateOf(summary);
        // An unchanged catalogue leaves the stored state untouched.
        if (state == last) return;
        db::StorePublishedState(ctx.connection, state);
    } catch (const std::exception& e) {
        ctx.log.AppendMsg("Ошибка сохранения сведений об опубликованном каталоге");
        ctx.log.AppendLog(std::string(" Err: ") + e.what());
    }
}

}  // namespace tarnwell::run
