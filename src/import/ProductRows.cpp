#include "import/ProductRows.h"

#include "base/TextRoutines.h"
#include "db/Query.h"
#include "db/RowLookup.h"
#include "db/Sql.h"

namespace tarnwell::import {

namespace {

void appendPrice(db::Sql& s, const std::optional<float>& price) {
    if (price)
        s.price(*price);
    else
        s << "0";
}

}  // namespace

void AppendProductKey(db::Sql& s, const ProductKey& key) {
    s.integer(key.supplierId) << " AND supplier_prod_id=";
    s.integer(key.number);
    if (key.code) {
        s << " AND supplier_prod_id_code=";
        s.quoted(*key.code);
    }
}

void StoreProduct(db::Query& q, const ProductKey& key, const ProductRow& p) {
    const db::FoundRow found = db::FindOrInsert(
        q,
        [&] {
            db::Sql s("SELECT id FROM product WHERE supplier_id=");
            AppendProductKey(s, key);
            return s;
        },
        [&] {
            db::Sql s("INSERT INTO product (supplier_id, supplier_category_id, supplier_prod_id, ");
            if (key.code) s << "supplier_prod_id_code,";
            s << "supplier_group_id, name, vendor, vendor_code, description, currency, price, "
                 "oldprice, vendor_price, qnt, en, stock_status) VALUES (";
            s.integer(key.supplierId) << ", ";
            s.integer(p.category) << ", ";
            s.integer(key.number) << ", ";
            if (key.code) s.quoted(*key.code) << ",";
            s.integer(p.variantGroup) << ", ";
            s.quoted(p.name) << ", ";
            s.quoted(p.vendor) << ", ";
            s.quoted(p.vendorCode) << ", ";
            s.quoted(p.description) << ", ";
            s.quoted(p.currency) << ", ";
            s.price(p.price) << ", ";
            appendPrice(s, p.oldPrice);
            s << ", ";
            appendPrice(s, p.vendorPrice);
            s << ", ";
            s.integer(p.quantity) << ", " << base::FlagText(!p.disabled) << ", ";
            s.integer(p.stockStatus) << ")";
            return s;
        });
    // A row inserted just now already holds these values.
    if (found.id > 0 && !found.inserted) {
        const std::int64_t row = found.id;
        db::Sql s("UPDATE product SET supplier_category_id=");
        s.integer(p.category) << ",supplier_group_id=";
        s.integer(p.variantGroup) << ", name=";
        s.quoted(p.name) << ", vendor=";
        s.quoted(p.vendor) << ", vendor_code=";
        s.quoted(p.vendorCode) << ", description=";
        s.quoted(p.description) << ", currency=";
        s.quoted(p.currency) << ", price=";
        s.price(p.price) << ", oldprice=";
        appendPrice(s, p.oldPrice);
        s << ", vendor_price=";
        appendPrice(s, p.vendorPrice);
        s << ", qnt=";
        s.integer(p.quantity) << ", en=" << base::FlagText(!p.disabled) << ", stock_status=";
        s.integer(p.stockStatus) << " WHERE id=";
        s.integer(row);
        q.exec(std::move(s));
    }
}

void StoreParameter(db::Query& q, const ProductKey& key, const std::string& name,
                    const std::string& value, const std::string& unit) {
    const db::FoundRow found = db::FindOrInsert(
        q,
        [&] {
            db::Sql s("SELECT id FROM parameter WHERE supplier_id=");
            AppendProductKey(s, key);
            s << " AND name=";
            s.quoted(name);
            return s;
        },
        [&] {
            db::Sql s("INSERT INTO parameter (supplier_id, supplier_prod_id, ");
            if (key.code) s << "supplier_prod_id_code, ";
            s << "name, value, unit, en) VALUES (";
            s.integer(key.supplierId) << ", ";
            s.integer(key.number) << ", ";
            if (key.code) s.quoted(*key.code) << ",";
            s.quoted(name) << ", ";
            s.quoted(value) << ", ";
            s.quoted(unit) << ", 1)";
            return s;
        });
    // A row inserted just now already holds these values.
    if (found.id > 0 && !found.inserted) {
        const std::int64_t row = found.id;
        db::Sql s("UPDATE parameter SET value=");
        s.quoted(value) << ", unit=";
        s.quoted(unit) << ", en=1 WHERE id=";
        s.integer(row);
        q.exec(std::move(s));
    }
}

void StoreVariantGroup(db::Query& q, std::int64_t supplierId, std::int64_t group) {
    const db::FoundRow found = db::FindOrInsert(
        q,
        [&] {
            db::Sql s("SELECT id FROM productgroup WHERE supplier_id=");
            s.integer(supplierId) << " AND supplier_group_id=";
            s.integer(group);
            return s;
        },
        [&] {
            db::Sql s("INSERT INTO productgroup (supplier_id, supplier_group_id, en) VALUES (");
            s.integer(supplierId) << ", ";
            s.integer(group) << ", 1)";
            return s;
        });
    // A row inserted just now already holds these values.
    if (found.id > 0 && !found.inserted) {
        const std::int64_t row = found.id;
        db::Sql s("UPDATE productgroup SET en=1 WHERE id=");
        s.integer(row);
        q.exec(std::move(s));
    }
}

}  // namespace tarnwell::import
