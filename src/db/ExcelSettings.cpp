#include "db/ExcelSettings.h"

#include "db/Query.h"

namespace tarnwell::db {

ExcelSettings ReadExcelSettings(const db::Query& query, int first) {
    ExcelSettings s;
    int column = first;
    s.primaryKey = query.fieldText(column++);
    for (int* field : {&s.pageCategory,
                       &s.pcRowFirst,
                       &s.pcColCategoryId,
                       &s.pcColParentCategoryId,
                       &s.pcColCategoryName,
                       &s.pageProduct,
                       &s.ppRowFirst,
                       &s.ppColSupplierProductId,
                       &s.ppColSupplierCategoryId,
                       &s.ppColProductVendorCode,
                       &s.ppColProductName,
                       &s.ppColProductDescription,
                       &s.ppColProductPrice,
                       &s.ppColProductCurrency,
                       &s.ppColProductVendor,
                       &s.ppColProductQnt,
                       &s.ppColProductGroup,
                       &s.ppColProductImage,
                       &s.ppParameterColFirst,
                       &s.ppParameterColLast,
                       &s.ppParameterStep,
                       &s.ppParameterName,
                       &s.ppParameterValue})
        *field = static_cast<int>(query.fieldInt(column++));
    return s;
}

}  // namespace tarnwell::db
