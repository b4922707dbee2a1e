#pragma once
// Where a supplier's workbook keeps its groups and products: sheet numbers,
// first data rows and column positions, all counted from 1.

#include <string>

namespace tarnwell::db {
class Query;
}

namespace tarnwell::db {

struct ExcelSettings {
    std::string primaryKey;
    int pageCategory = 0;
    int pcRowFirst = 0;
    int pcColCategoryId = 0;
    int pcColParentCategoryId = 0;
    int pcColCategoryName = 0;
    int pageProduct = 0;
    int ppRowFirst = 0;
    int ppColSupplierProductId = 0;
    int ppColSupplierCategoryId = 0;
    int ppColProductVendorCode = 0;
    int ppColProductName = 0;
    int ppColProductDescription = 0;
    int ppColProductPrice = 0;
    int ppColProductCurrency = 0;
    int ppColProductVendor = 0;
    int ppColProductQnt = 0;
    int ppColProductGroup = 0;
    int ppColProductImage = 0;
    int ppParameterColFirst = 0;
    int ppParameterColLast = 0;
    int ppParameterStep = 0;
    int ppParameterName = 0;
    int ppParameterValue = 0;
};

// The column list of the settings row, in the order the import reads them.
inline constexpr const char* kExcelSettingsColumns =
    "primary_key, page_category, pc_row_first, pc_col_category_id, pc_col_parent_category_id, "
    "pc_col_category_name, page_product, pp_row_first, pp_col_supplier_product_id, "
    "pp_col_supplier_category_id, pp_col_product_vendor_code, pp_col_product_name, "
    "pp_col_product_description, pp_col_product_price, pp_col_product_currency, "
    "pp_col_product_vendor, pp_col_product_qnt, pp_col_product_group, pp_col_product_image, "
    "pp_parameter_col_first, pp_parameter_col_last, pp_parameter_step, pp_parameter_name, "
    "pp_parameter_value";

// Reads the settings from the current row of query, whose columns start with
// kExcelSettingsColumns at position first.
ExcelSettings ReadExcelSettings(const db::Query& query, int first = 0);

}  // namespace tarnwell::db
