#pragma once
// What both importers write for one product: its natural key and the values
// of its row. A feed's offers are keyed by their number and the code they were
// written with; a workbook's products by their number only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell::db {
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

// The price, or a plain 0 without one.
void AppendPriceOrZero(db::Sql& sql, const std::optional<float>& price);

}  // namespace tarnwell::import
