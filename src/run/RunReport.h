#pragma once
// The run report: per supplier, what the new catalogue publishes compared with
// the last published one (offers added and removed, prices changed) and how
// many offers were left out as unfit to sell. One message line per supplier
// ends msg.txt; report.html beside the catalogue lists the offers themselves.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "db/PublishedState.h"

namespace tarnwell::import {
struct RunContext;
}

namespace tarnwell::run {

inline constexpr const char* kReportFile = "report.html";

struct ReportOffer {
    std::string key;  // the supplier's product code, else its number
    std::string name;
    float price = 0;
};

struct PriceChange {
    std::string key;
    std::string name;
    float oldPrice = 0;
    float newPrice = 0;
};

struct SupplierReport {
    std::int64_t supplierId = 0;
    std::string name;
    std::int64_t published = 0;
    std::int64_t unfit = 0;
    std::vector<ReportOffer> added;
    std::vector<ReportOffer> removed;
    std::vector<PriceChange> changed;  // the largest change (in money) first
};

struct RunReport {
    bool firstPublication = false;          // nothing was published before
    bool published = false;                 // the new catalogue replaced the published one
    std::vector<std::string> notes;         // shown at the top of report.html
    std::vector<SupplierReport> suppliers;  // by supplier id
};

// Offers are the same when supplier, product number and code agree; a price
// has changed when its two-decimal text has. Lists the suppliers switched on,
// and any other that published something now or last time.
RunReport CompareWithPublished(const db::PublishedState& last,
                               const catalogue::CatalogueSummary& now);

// "Поставщик: X. Опубликовано: 10, добавлено: 2, снято: 1, изменилось цен: 3,
// не опубликовано: 0", one per supplier.
std::vector<std::string> ReportLines(const RunReport& report);

// A whole HTML page, its texts escaped, with no outside resources; created is
// the time shown in its heading.
std::string ReportHtml(const RunReport& report, const std::string& created);

// Appends the report lines to the messages and the log and replaces
// report.html in the program folder as a whole. A failure to write the page
// is reported and does not end the run.
void FinishRunReport(import::RunContext& ctx, const RunReport& report);

}  // namespace tarnwell::run
