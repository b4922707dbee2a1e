#pragma once
// Markup rules: "limit:coefficient;" bands that turn a supplier price into the
// shop's price. A category's "0" defers to its parent, "-1" disables it.

#include <cstdint>
#include <string>

namespace tarnwell::base {
class Trace;
}
namespace tarnwell::db {
class Query;
}

namespace tarnwell::import {

struct CategoryMarkup {
    std::string rule = "0";
    bool disabled = false;
};

// Walks the supplier's category chain upwards from supplierCatId on query
// until a rule other than "0" or the root; a loop in the chain ends the walk
// with "0". verbose adds the detail lines the workbook import writes.
CategoryMarkup ResolveCategoryMarkup(db::Query& query, std::int64_t supplierId,
                                     std::int64_t supplierCatId, bool verbose);

// The price times the coefficient of the last band whose limit lies above the
// price (1 when none does; -1 for a disabled category), rounded once to float.
// A last band without its closing ";" counts as a band.
// A limit or coefficient that does not parse throws base::ConversionError.
float ApplyMarkup(float price, const std::string& categoryRule, bool disabled,
                  const std::string& supplierRule, bool verbose, const base::Trace& trace);

// The coefficient ApplyMarkup multiplies price by, for prices that move with
// it (an old price follows the band of the price, not a band of its own).
float MarkupCoefficient(float price, const std::string& categoryRule, bool disabled,
                        const std::string& supplierRule, bool verbose, const base::Trace& trace);
// price times coefficient, rounded once to float.
float ApplyCoefficient(float price, float coefficient);

}  // namespace tarnwell::import
