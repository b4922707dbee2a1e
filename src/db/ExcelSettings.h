#pragma once
// Where a supplier's workbook keeps its groups and products: sheet numbers,
// first data rows and column positions, all counted from 1. One list names
// each setting's column of supplier_excel_settings and its member; the
// statements, the reading, the store and the editor's boxes are all made
// from it, so a setting is added in one place.

#include <array>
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

    bool operator==(const ExcelSettings&) const = default;
};

// One numeric setting: its column and its member.
struct ExcelSettingsColumn {
    const char* column;
    int ExcelSettings::*field;
};

// The 23 numeric settings in the order of the table's columns.
inline constexpr std::array<ExcelSettingsColumn, 23> kExcelSettingsFields{{
    {"page_category", &ExcelSettings::pageCategory},
    {"pc_row_first", &ExcelSettings::pcRowFirst},
    {"pc_col_category_id", &ExcelSettings::pcColCategoryId},
    {"pc_col_parent_category_id", &ExcelSettings::pcColParentCategoryId},
    {"pc_col_category_name", &ExcelSettings::pcColCategoryName},
    {"page_product", &ExcelSettings::pageProduct},
    {"pp_row_first", &ExcelSettings::ppRowFirst},
    {"pp_col_supplier_product_id", &ExcelSettings::ppColSupplierProductId},
    {"pp_col_supplier_category_id", &ExcelSettings::ppColSupplierCategoryId},
    {"pp_col_product_vendor_code", &ExcelSettings::ppColProductVendorCode},
    {"pp_col_product_name", &ExcelSettings::ppColProductName},
    {"pp_col_product_description", &ExcelSettings::ppColProductDescription},
    {"pp_col_product_price", &ExcelSettings::ppColProductPrice},
    {"pp_col_product_currency", &ExcelSettings::ppColProductCurrency},
    {"pp_col_product_vendor", &ExcelSettings::ppColProductVendor},
    {"pp_col_product_qnt", &ExcelSettings::ppColProductQnt},
    {"pp_col_product_group", &ExcelSettings::ppColProductGroup},
    {"pp_col_product_image", &ExcelSettings::ppColProductImage},
    {"pp_parameter_col_first", &ExcelSettings::ppParameterColFirst},
    {"pp_parameter_col_last", &ExcelSettings::ppParameterColLast},
    {"pp_parameter_step", &ExcelSettings::ppParameterStep},
    {"pp_parameter_name", &ExcelSettings::ppParameterName},
    {"pp_parameter_value", &ExcelSettings::ppParameterValue},
}};

// "primary_key, page_category, ..., pp_parameter_value": the column list of
// the settings row as the import selects it.
const std::string& ExcelSettingsColumns();

// Reads the settings from the current row of query, whose columns start with
// ExcelSettingsColumns() at position first.
ExcelSettings ReadExcelSettings(const db::Query& query, int first = 0);

}  // namespace tarnwell::db
