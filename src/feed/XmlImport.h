#pragma once
// The XML step of a run: every enabled XML supplier's feed file is read as
// working text, a window at a time, and its categories and offers are cut out
// by literal marks and written to the database. An error ends only the
// smallest piece of work it strikes (one category, one offer, else the
// supplier) and is reported with the supplier's name.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell::import {
struct RunContext;
}

namespace tarnwell::feed {

// Imports every enabled XML supplier's feed, one supplier after the other.
void ImportXmlFeeds(import::RunContext& ctx);

// Upserts the categories of one supplier's working text. Errors of the whole
// (a failing commit) escape; errors of one category are logged and skipped.
void ImportXmlCategories(import::RunContext& ctx, std::int64_t supplierId,
                         const std::string& supplierName, std::string_view text);

// Upserts the offers of one supplier's working text with their parameters,
// pictures and variant groups, marking prices up by the category's or the
// supplier's rule.
void ImportXmlOffers(import::RunContext& ctx, std::int64_t supplierId,
                     const std::string& supplierName, const std::string& supplierRule,
                     std::string_view text);

}  // namespace tarnwell::feed
