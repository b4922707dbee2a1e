/*
 * Builds SQL fragments shared by the product statements: the key tail of a supplier_id lookup,
 * which names the code column only when a code is given, and optional prices, written as 0 when
 * absent.
 */
#include "import/ProductRows.h"

#include "db/Sql.h"

namespace tarnwell::import {

void AppendProductKey(db::Sql& s, const ProductKey& key) {
    s.integer(key.supplierId) << " AND supplier_prod_id=";
    s.integer(key.number);
    if (key.code) {
        s << " AND supplier_prod_id_code=";
        s.quoted(*key.code);
    }
}

void AppendPriceOrZero(db::Sql& s, const std::optional<float>& price) {
    if (price)
        s.price(*price);
    else
        s << "0";
}

}  // namespace tarnwell::import
