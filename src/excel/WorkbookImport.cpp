#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "excel/ExcelGroupImport.h"
#include "excel/ExcelImport.h"
#include "excel/ExcelProductImport.h"
#include "import/RunContext.h"
#include "workbook/SheetValues.h"
#include "workbook/Workbook.h"

namespace tarnwell::excel {

using db::ExcelSettings;
using workbook::SheetValues;
using workbook::Workbook;

namespace {

std::string bounds(const SheetValues& sheet) {
    return " Строк: " + std::to_string(sheet.lastRow()) +
           " Колонок: " + std::to_string(sheet.lastColumn());
}

}  // namespace

void ImportWorkbook(import::RunContext& ctx, const ExcelSupplier& supplier,
                    const ExcelSettings& settings, import::SupplierErrors& errors) {
    ctx.trace.line(" " + supplier.link);
    // Closed, with every part it holds, on every way out of this function.
    const std::unique_ptr<Workbook> book = Workbook::open(supplier.link);

    // The number is checked before anything is logged of the sheet.
    book->sheetName(settings.pageCategory);
    ctx.trace.detail(" Получение данных по группам из Excel");
    std::optional<SheetValues> sheet = book->readSheet(settings.pageCategory);
    ctx.trace.line(bounds(*sheet));
    ImportExcelGroups(ctx, supplier.id, *sheet, settings);

    // Only one sheet's values are held at a time; one sheet for both lists is
    // read once.
    const bool sameSheet = settings.pageProduct == settings.pageCategory;
    if (!sameSheet) {
        sheet.reset();
        book->sheetName(settings.pageProduct);
    }
    ctx.trace.detail(" Получение данных по товарам из Excel");
    if (!sameSheet) sheet = book->readSheet(settings.pageProduct);
    ctx.trace.detail(bounds(*sheet));
    ImportExcelProducts(ctx, supplier, *sheet, settings, errors);
}

}  // namespace tarnwell::excel
