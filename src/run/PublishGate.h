#pragma once
// The safety gate before a catalogue replaces the published one: a catalogue
// that lost more than MaxDrop percent of the published offers, or in which a
// supplier that had offers last time has none, is kept aside as
// YML_rejected.xml instead, and the user decides. The state of the last
// published catalogue is stored only when a catalogue is really published.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "db/PublishedState.h"

namespace tarnwell::import {
struct RunContext;
}

namespace tarnwell::run {

inline constexpr const char* kRejectedCatalogue = "YML_rejected.xml";

struct GateVerdict {
    bool passed = true;
    // Why not, one message line each: the total and every supplier that fell.
    std::vector<std::string> problems;
};

// maxDrop: the percentage of the published offers a catalogue may lose; 0
// switches the gate off. Nothing published yet (a new shop) passes. A supplier
// the user switched off or removed does not count as vanished, though its
// offers still count in the total.
GateVerdict CheckPublishGate(const db::PublishedState& last, const catalogue::CatalogueSummary& now,
                             int maxDrop);

// Saves ctx.document as YML_rejected.xml beside the catalogue and tells the
// user what happened and how to publish anyway. Throws when the file cannot
// be written.
void RejectCatalogue(import::RunContext& ctx, const GateVerdict& verdict);

// Tells the user that a catalogue the gate would have stopped is published on
// request (--force, or the window's button).
void ReportForcedPublication(import::RunContext& ctx, const GateVerdict& verdict);

// The state to keep for the next comparison.
db::PublishedState PublishedStateOf(const catalogue::CatalogueSummary& summary);

// Stores PublishedStateOf(summary) once the catalogue is saved, unless it is
// the stored state last (a day without changes rewrites nothing). A failure
// is reported and does not stop the upload: the next run then compares with
// the catalogue published before.
void RecordPublishedCatalogue(import::RunContext& ctx, const catalogue::CatalogueSummary& summary,
                              const db::PublishedState& last);

}  // namespace tarnwell::run
