/*
 * Builds a per-supplier comparison between the last published catalogue and the new one, then
 * renders it as message lines and as an HTML page. CompareWithPublished matches offers by a
 * supplier, product number and code key and sorts each into added, changed or removed. ReportLines
 * and ReportHtml read only the resulting RunReport. FinishRunReport writes the page, then appends
 * the lines to the messages and the log. Each list in the page stops at kListLimit rows and gives
 * a count of the rest.
 */
#include "run/RunReport.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <unordered_map>

#include "base/AtomicFile.h"
#include "base/RunLog.h"
#include "base/TextRoutines.h"
#include "catalogue/XmlText.h"
#include "import/RunContext.h"

namespace tarnwell::run {

namespace {

// Rows per list in the page: enough to read, small enough for a first
// publication of a large shop.
constexpr std::size_t kListLimit = 1000;

// The \x1f separator keeps adjacent numbers apart: supplier 1 product 23 gives "1\x1f23\x1f…"
// while supplier 12 product 3 gives "12\x1f3\x1f…".
std::string offerKey(std::int64_t supplierId, std::int64_t prodId, const std::string& code) {
    std::string key = std::to_string(supplierId);
    key += '\x1f';
    key += std::to_string(prodId);
    key += '\x1f';
    key += code;
    return key;
}

// The key shown to the user is the supplier's code, or the product number when the code is empty.
std::string shownKey(std::int64_t prodId, const std::string& code) {
    return code.empty() ? std::to_string(prodId) : code;
}

// The XML escaper also covers the characters that matter in HTML text and attributes.
std::string html(std::string_view text) {
    std::string out;
    catalogue::AppendXmlEscaped(out, text);
    return out;
}

// The same two-decimal text serves for display and, in CompareWithPublished, for deciding whether
// a price changed.
std::string money(float value) {
    return base::FormatFixed2(value);
}

void offerTable(std::string& out, const char* title, const std::vector<ReportOffer>& offers) {
    if (offers.empty()) return;
    out += "<h3>" + std::string(title) + ": " + std::to_string(offers.size()) + "</h3>\n";
    out += "<table><tr><th>Код</th><th>Название</th><th>Цена</th></tr>\n";
    // At most kListLimit rows are written; the remainder is reported as a count after the table.
    for (std::size_t i = 0; i < offers.size() && i < kListLimit; ++i) {
        const auto& o = offers[i];
        out += "<tr><td>" + html(o.key) + "</td><td>" + html(o.name) + "</td><td class=\"n\">" +
               money(o.price) + "</td></tr>\n";
    }
    out += "</table>\n";
    if (offers.size() > kListLimit)
        out += "<p>… и ещё " + std::to_string(offers.size() - kListLimit) + "</p>\n";
}

void changeTable(std::string& out, const std::vector<PriceChange>& changes) {
    if (changes.empty()) return;
    out += "<h3>Изменились цены: " + std::to_string(changes.size()) + "</h3>\n";
    out +=
        "<table><tr><th>Код</th><th>Название</th><th>Было</th><th>Стало</th><th>Разница</th>"
        "</tr>\n";
    for (std::size_t i = 0; i < changes.size() && i < kListLimit; ++i) {
        const auto& c = changes[i];
        const float diff = c.newPrice - c.oldPrice;
        out += "<tr><td>" + html(c.key) + "</td><td>" + html(c.name) + "</td><td class=\"n\">" +
               money(c.oldPrice) + "</td><td class=\"n\">" + money(c.newPrice) +
               "</td><td class=\"n\">" + (diff > 0 ? "+" : "") + money(diff) + "</td></tr>\n";
    }
    out += "</table>\n";
    if (changes.size() > kListLimit)
        out += "<p>… и ещё " + std::to_string(changes.size() - kListLimit) + "</p>\n";
}

std::string nowText() {
    // "dd.mm.yyyy hh:nn:ss" of the log's time stamp.
    return base::LogTimestamp().substr(0, 19);
}

}  // namespace

RunReport CompareWithPublished(const db::PublishedState& last,
                               const catalogue::CatalogueSummary& now) {
    RunReport report;
    // With no published state every new offer falls into added, since nothing can match.
    report.firstPublication = last.empty();

    std::map<std::int64_t, SupplierReport> bySupplier;
    // Decides whether a supplier appears at all. It does when it had offers last time, or is now
    // switched on, publishes or has unfit offers.
    std::map<std::int64_t, bool> listed;
    for (const auto& s : last.suppliers) {
        SupplierReport& r = bySupplier[s.supplierId];
        r.supplierId = s.supplierId;
        r.name = s.name;
        // The OR keeps an earlier true when the same id appears more than once.
        listed[s.supplierId] = listed[s.supplierId] || s.offers > 0;
    }
    for (const auto& s : now.suppliers) {
        SupplierReport& r = bySupplier[s.supplierId];
        r.supplierId = s.supplierId;
        r.name = s.name;
        r.published = s.published;
        r.unfit = s.unfit;
        listed[s.supplierId] = listed[s.supplierId] || s.enabled || s.published > 0 || s.unfit > 0;
    }

    // Holds pointers into last.offers, which outlives this function's use of them.
    std::unordered_map<std::string, const db::PublishedOffer*> before;
    before.reserve(last.offers.size());
    for (const auto& o : last.offers)
        before.emplace(offerKey(o.supplierId, o.supplierProdId, o.code), &o);

    for (const auto& o : now.offers) {
        SupplierReport& r = bySupplier[o.supplierId];
        const auto found = before.find(offerKey(o.supplierId, o.supplierProdId, o.code));
        if (found == before.end()) {
            r.added.push_back({shownKey(o.supplierProdId, o.code), o.name, o.price});
            continue;
        }
        const db::PublishedOffer& old = *found->second;
        // Prices with the same two-decimal text, e.g. 10.001 and 10.004, are not a change.
        if (money(old.price) != money(o.price))
            r.changed.push_back({shownKey(o.supplierProdId, o.code), o.name, old.price, o.price});
        // Each matched key is erased, so a second new offer with the same key counts as added, and
        // what remains in before is exactly the removed offers.
        before.erase(found);  // what is left over was removed
    }
    // Walks last.offers rather than the map, so removed offers keep their published order.
    for (const auto& o : last.offers) {
        if (!before.count(offerKey(o.supplierId, o.supplierProdId, o.code))) continue;
        bySupplier[o.supplierId].removed.push_back(
            {shownKey(o.supplierProdId, o.code), o.name, o.price});
    }

    for (auto& [id, r] : bySupplier) {
        // A supplier that is not listed still appears when offers were added or removed for it.
        if (!listed[id] && r.added.empty() && r.removed.empty()) continue;
        std::stable_sort(r.changed.begin(), r.changed.end(),
                         [](const PriceChange& a, const PriceChange& b) {
                             // Computed in double so the absolute difference of two floats is
                             // taken without further float rounding.
                             return std::fabs(double(a.newPrice) - a.oldPrice) >
                                    std::fabs(double(b.newPrice) - b.oldPrice);
                         });
        // Falls back to "№" plus the id when neither state named the supplier.
        if (r.name.empty()) r.name = "№" + std::to_string(id);
        report.suppliers.push_back(std::move(r));
    }
    return report;
}

std::vector<std::string> ReportLines(const RunReport& report) {
    std::vector<std::string> lines;
    for (const auto& r : report.suppliers)
        lines.push_back("Поставщик: " + r.name + ". Опубликовано: " + std::to_string(r.published) +
                        ", добавлено: " + std::to_string(r.added.size()) +
                        ", снято: " + std::to_string(r.removed.size()) +
                        ", изменилось цен: " + std::to_string(r.changed.size()) +
                        ", не опубликовано: " + std::to_string(r.unfit));
    return lines;
}

std::string ReportHtml(const RunReport& report, const std::string& created) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Отчёт об обработке прайсов</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1.5em;color:#222}\n"
        "table{border-collapse:collapse;margin-bottom:1em}\n"
        "th,td{border:1px solid #bbb;padding:2px 8px;text-align:left}\n"
        "th{background:#eee}\ntd.n{text-align:right;white-space:nowrap}\n"
        ".bad{color:#a00;font-weight:bold}\n</style>\n</head>\n<body>\n";
    out += "<h1>Отчёт об обработке прайсов</h1>\n<p>" + html(created) + "</p>\n";
    // published is set by ProcessPrices only after the catalogue was saved.
    if (report.published)
        out += "<p>Каталог опубликован.</p>\n";
    else
        out += "<p class=\"bad\">Каталог не опубликован.</p>\n";
    for (const auto& note : report.notes) out += "<p>" + html(note) + "</p>\n";
    if (report.firstPublication)
        out += "<p>Опубликованного каталога ещё не было: все товары считаются добавленными.</p>\n";

    out +=
        "<h2>Поставщики</h2>\n<table><tr><th>Поставщик</th><th>Опубликовано</th>"
        "<th>Добавлено</th><th>Снято</th><th>Изменилось цен</th><th>Не опубликовано</th>"
        "</tr>\n";
    for (const auto& r : report.suppliers)
        out += "<tr><td>" + html(r.name) + "</td><td class=\"n\">" + std::to_string(r.published) +
               "</td><td class=\"n\">" + std::to_string(r.added.size()) + "</td><td class=\"n\">" +
               std::to_string(r.removed.size()) + "</td><td class=\"n\">" +
               std::to_string(r.changed.size()) + "</td><td class=\"n\">" +
               std::to_string(r.unfit) + "</td></tr>\n";
    out += "</table>\n";

    for (const auto& r : report.suppliers) {
        // A supplier with nothing to list keeps only its row in the summary table.
        if (r.added.empty() && r.removed.empty() && r.changed.empty()) continue;
        out += "<h2>" + html(r.name) + "</h2>\n";
        offerTable(out, "Добавлены", r.added);
        offerTable(out, "Сняты", r.removed);
        changeTable(out, r.changed);
    }
    out += "</body>\n</html>\n";
    return out;
}

void FinishRunReport(import::RunContext& ctx, const RunReport& report) {
    try {
        // The page is attempted first; a write failure is caught, so the message lines below are
        // still appended.
        base::WriteFileAtomically(ctx.programFolder + kReportFile, ReportHtml(report, nowText()));
    } catch (const std::exception& e) {
        ctx.log.AppendMsg("Ошибка записи отчёта " + std::string(kReportFile));
        ctx.log.AppendLog(std::string(" Err: ") + e.what());
    }
    for (const auto& line : ReportLines(report)) {
        ctx.log.AppendMsg(line);
        ctx.log.AppendLog(" " + line);
    }
}

}  // namespace tarnwell::run
