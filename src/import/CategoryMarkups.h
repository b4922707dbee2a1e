#pragma once
// The markup of each of one supplier's categories, resolved once per import:
// the shop's rules do not change while a supplier's list is read, and walking
// the category chain again for every offer would cost a statement per level.

#include <cstdint>
#include <unordered_map>

#include "import/Markup.h"

namespace tarnwell::db {
class Query;
}

namespace tarnwell::import {

class CategoryMarkups {
public:
    CategoryMarkups(db::Query& query, std::int64_t supplierId, bool verbose)
        : m_query(query), m_supplierId(supplierId), m_verbose(verbose) {}

    // ResolveCategoryMarkup for supplierCatId, asked of the database only the
    // first time.
    const CategoryMarkup& of(std::int64_t supplierCatId);

private:
    db::Query& m_query;
    std::int64_t m_supplierId;
    bool m_verbose;
    std::unordered_map<std::int64_t, CategoryMarkup> m_resolved;
};

}  // namespace tarnwell::import
