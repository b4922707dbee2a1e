#pragma once
// Storing one supplier category, as both importers do: look the row up by the
// supplier's own number, insert it when missing, then set its parent number,
// name and seen-flag (the user's markup of the row stays).

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwell::db {
class Query;
}

namespace tarnwell::import {

// Returns the row's id (0 when even the insert left no row to find). onFound,
// when given, hears the id before the update (the feed import logs it).
std::int64_t StoreCategory(db::Query& query, std::int64_t supplierId, std::int64_t number,
                           std::int64_t parentNumber, const std::string& name,
                           const std::function<void(std::int64_t)>& onFound = {});

}  // namespace tarnwell::import
