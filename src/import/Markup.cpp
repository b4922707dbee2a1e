#include "import/Markup.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TextRoutines.h"
#include "base/Trace.h"
#include "db/Query.h"
#include "db/Sql.h"

namespace tarnwell::import {

using base::FormatFixed2;
using base::NormalizeNumber;
using base::ParseFloat;
using base::TextAfter;
using base::TextBefore;
using base::ToSingle;

namespace {

// The special rules count only as whole texts: " 0" or "0;" are ordinary rules.
bool defersToParent(std::string_view rule) {
    return rule == "0";
}
bool disablesCategory(std::string_view rule) {
    return rule == "-1";
}

float parseBandNumber(std::string_view text) {
    return ToSingle(ParseFloat(NormalizeNumber(text)));
}

}  // namespace

CategoryMarkup ResolveCategoryMarkup(db::Query& query, std::int64_t supplierId,
                                     std::int64_t supplierCatId, bool verbose) {
    const base::Trace& trace = query.trace();
    CategoryMarkup result;
    std::vector<std::int64_t> visited;
    std::int64_t current = supplierCatId;
    for (;;) {
        // A chain that comes back on itself has only "0" rules on its loop (any
        // other rule would have ended the walk), so it ends as a root would,
        // with the rule "0" it holds.
        if (std::find(visited.begin(), visited.end(), current) != visited.end()) break;
        visited.push_back(current);

        std::int64_t parent = 0;
        db::Sql sql("SELECT supplier_parent_cat_id, margin FROM category WHERE supplier_id=");
        sql.integer(supplierId) << " AND supplier_cat_id=";
        sql.integer(current);
        query.exec(std::move(sql));
        if (!query.eof()) {
            parent = query.fieldInt(0);
            result.rule = query.fieldText(1);
            trace.detail(" GroupMarginRule: " + result.rule);
        }

        bool done = false;
        if (parent == 0) {
            done = true;
            if (verbose && defersToParent(result.rule)) trace.detail(" GroupMargin BAD");
        }
        if (!defersToParent(result.rule)) {
            done = true;
            if (verbose) trace.detail(" GroupMargin OK");
        }
        if (disablesCategory(result.rule)) {
            result.disabled = true;
            done = true;
            trace.detail(" Group Disabled");
        }
        if (done) break;
        current = parent;
    }
    query.close();
    return result;
}

float MarkupCoefficient(float price, const std::string& categoryRule, bool disabled,
                        const std::string& supplierRule, bool verbose, const base::Trace& trace) {
    float coefficient = 1.0f;
    if (disabled) {
        coefficient = -1.0f;
    } else {
        std::string_view rule = defersToParent(categoryRule) ? supplierRule : categoryRule;
        if (verbose) {
            std::string line(" ProductMarginRule: ");
            line.append(rule);
            trace.detail(line);
        }
        while (rule.find(':') != std::string_view::npos) {
            const float limit = parseBandNumber(TextBefore(rule, ":"));
            rule = TextAfter(rule, ":");
            if (verbose) trace.detail(" CurSum: " + FormatFixed2(limit));
            // The last band may lack its closing ";": it is still the band the
            // user wrote, and dropping it would price goods with the band above.
            const float band = parseBandNumber(TextBefore(rule, ";"));
            rule = rule.find(';') == std::string_view::npos ? std::string_view()
                                                            : TextAfter(rule, ";");
            if (verbose) trace.detail(" CurMargin: " + FormatFixed2(band));
            // Every band whose limit lies above the price overrides the one
            // before, so with limits going down the nearest band above wins.
            if (price < limit) {
                coefficient = band;
                if (verbose) trace.detail(" ProductMargin: " + FormatFixed2(coefficient));
            }
        }
    }
    return coefficient;
}

float ApplyCoefficient(float price, float coefficient) {
    // float * float is exact in double: the product is rounded once.
    return ToSingle(static_cast<double>(price) * static_cast<double>(coefficient));
}

float ApplyMarkup(float price, const std::string& categoryRule, bool disabled,
                  const std::string& supplierRule, bool verbose, const base::Trace& trace) {
    return ApplyCoefficient(
        price, MarkupCoefficient(price, categoryRule, disabled, supplierRule, verbose, trace));
}

}  // namespace tarnwell::import
