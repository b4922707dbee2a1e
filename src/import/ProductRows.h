#pragma once
// The rows both importers write for one product: the product itself, its
// parameters and its variant group, each found by its natural key and inserted
// when missing, then updated. A feed's offers are keyed by their number and
// the code they were written with; a workbook's products by their number only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell::db {
class Query;
class Sql;
}  // namespace tarnwell::db

namespace tarnwell::import {

struct ProductKey {
    std::int64_t supplierId = 0;
    std::int64_t number = 0;
    std::optional<std::string_view> code;  // the offer's id as written, for feeds
};

// supplierId + " AND supplier_prod_id=" + number [+ " AND supplier_prod_id_code=" + code]:
// the rest of a "... WHERE supplier_id=" lookup.
void AppendProductKey(db::Sql& sql, const ProductKey& key);

struct ProductRow {
    std::int64_t category = 0;
    std::int64_t variantGroup = 0;
    std::string name;
    std::string vendor;
    std::string vendorCode;
    std::string description;
    std::string currency;
    float price = 0;
    // Without a value the statements write a plain 0.
    std::optional<float> oldPrice;
    std::optional<float> vendorPrice;
    std::int64_t quantity = 0;
    std::int64_t stockStatus = 0;
    bool disabled = false;  // its category's markup is "-1"
};

// A product of a disabled category is stored with en = 0.
void StoreProduct(db::Query& query, const ProductKey& key, const ProductRow& product);
void StoreParameter(db::Query& query, const ProductKey& key, const std::string& name,
                    const std::string& value, const std::string& unit);
void StoreVariantGroup(db::Query& query, std::int64_t supplierId, std::int64_t group);

}  // namespace tarnwell::import
