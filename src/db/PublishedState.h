#pragma once
// What the last published catalogue held, kept in Data.db3 between runs: per
// supplier its name and number of offers, per offer its key, name and price.
// The safety gate and the run report compare a new catalogue with it.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwell::db {

class Connection;

struct PublishedSupplier {
    std::int64_t supplierId = 0;
    std::string name;
    std::int64_t offers = 0;
    bool operator==(const PublishedSupplier&) const = default;
};

struct PublishedOffer {
    std::int64_t supplierId = 0;
    std::int64_t supplierProdId = 0;
    std::string code;  // supplier_prod_id_code
    std::string name;
    float price = 0;
    bool operator==(const PublishedOffer&) const = default;
};

struct PublishedState {
    std::vector<PublishedSupplier> suppliers;
    std::vector<PublishedOffer> offers;
    // No catalogue was published since the tables exist: a new shop.
    bool empty() const { return suppliers.empty(); }
    bool operator==(const PublishedState&) const = default;
};

// Throws DbError.
PublishedState LoadPublishedState(Connection& connection);

// Replaces the stored state by state in one transaction: either all of it is
// stored or, on an error, the previous state stays. Throws DbError.
void StorePublishedState(Connection& connection, const PublishedState& state);

}  // namespace tarnwell::db
