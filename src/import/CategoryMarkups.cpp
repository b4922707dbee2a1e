/*
 * Caches each category's resolved markup in a map keyed by the supplier's category number.
 */
#include "import/CategoryMarkups.h"

namespace tarnwell::import {

const CategoryMarkup& CategoryMarkups::of(std::int64_t supplierCatId) {
    if (const auto it = m_resolved.find(supplierCatId); it != m_resolved.end()) return it->second;
    // References handed out stay valid across later inserts, because rehashing an unordered_map
    // never moves its elements.
    return m_resolved
        .emplace(supplierCatId,
                 ResolveCategoryMarkup(m_query, m_supplierId, supplierCatId, m_verbose))
        .first->second;
}

}  // namespace tarnwell::import
