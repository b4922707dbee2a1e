#pragma once
// The catalogue in the YML structure: the shop's details, one currency, the
// published category tree (roots first, then level by level) and one offer
// block per enabled product fit to sell, built line by line; and its saving.

#include <cstdint>
#include <string>
#include <vector>

#include "base/DocumentFile.h"
#include "db/PublishedState.h"

namespace tarnwell::import {
struct RunContext;
}

namespace tarnwell::catalogue {

// One supplier's share of a written catalogue.
struct SupplierTally {
    std::int64_t supplierId = 0;
    std::string name;
    bool enabled = false;  // the user's switch in the supplier list
    std::int64_t published = 0;
    std::int64_t unfit = 0;  // enabled offers left out: no name, or no usable price
};

// What a written catalogue holds: every supplier of the database (by id) and
// every published offer in the document's order.
struct CatalogueSummary {
    std::vector<SupplierTally> suppliers;
    std::vector<db::PublishedOffer> offers;
    std::int64_t published() const { return static_cast<std::int64_t>(offers.size()); }
};

// An offer is fit to sell when its name holds more than blanks and its price
// is a finite number that is at least 0.01 when written with two decimals.
bool FitToSell(const std::string& name, float price);

// Writes the whole document into ctx.document, begun anew. An enabled offer unfit to sell
// stays in the database but is not written; each supplier's count of them is
// reported once (message and log). Reads only; errors propagate.
CatalogueSummary WriteCatalogue(import::RunContext& ctx);

// Keeps the written document (UTF-8, every line ended by CR LF) as path. The
// file is replaced only as a whole, so a crash or a full disk leaves the
// previous catalogue in place. Throws std::runtime_error naming path.
void SaveCatalogue(base::DocumentFile& document, const std::string& path);

}  // namespace tarnwell::catalogue
