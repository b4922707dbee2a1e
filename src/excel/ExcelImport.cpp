/*
 * Runs the Excel phase of a run. It reads the enabled Excel suppliers into a list, then for each
 * one loads its settings row, checks its workbook path, and hands both to ImportWorkbook.
 * ctx.reading serves the supplier list and ctx.writing the settings query, and each query is
 * closed before its next statement. An exception raised for one supplier goes to that supplier's
 * SupplierErrors, and the loop moves on.
 */
#include "excel/ExcelImport.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "db/Sql.h"
#include "import/RunContext.h"
#include "import/SupplierErrors.h"

namespace tarnwell::excel {

using db::ExcelSettings;
using db::ReadExcelSettings;

void ImportExcelFeeds(import::RunContext& ctx) {
    ctx.trace.phase("Обрабатываем EXCEL файлы поставщиков");

    // The list is read whole first: the run writes while it walks it.
    std::vector<ExcelSupplier> suppliers;
    ctx.reading.exec("SELECT id, name, link, margin FROM supplier WHERE en=1 AND type='excel'");
    for (; !ctx.reading.eof(); ctx.reading.next())
        suppliers.push_back({ctx.reading.fieldInt(0), ctx.reading.fieldText(1),
                             ctx.reading.fieldText(2), ctx.reading.fieldText(3)});
    ctx.reading.close();

    for (const ExcelSupplier& supplier : suppliers) {
        ctx.trace.phase("Поставщик: " + supplier.name);
        import::SupplierErrors errors(ctx, supplier.name);
        // One supplier's failure never keeps the suppliers after it from a run.
        try {
            db::Sql select("SELECT ");
            select << db::ExcelSettingsColumns()
                   << " FROM supplier_excel_settings WHERE supplier_id=";
            select.integer(supplier.id);
            ctx.writing.exec(std::move(select));
            // With no settings row, the supplier is logged and skipped after its query is closed.
            if (ctx.writing.eof()) {
                ctx.writing.close();
                ctx.trace.phase("Отсутствуют настройки документа для поставщика " + supplier.name);
                continue;
            }
            const ExcelSettings settings = ReadExcelSettings(ctx.writing);
            ctx.writing.close();

            // With the error_code overload, a path whose check fails counts as a missing file and
            // is skipped rather than thrown.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(supplier.link, ec)) {
                ctx.trace.phase("Отсутствуют файл " + supplier.link);
                continue;
            }
            ImportWorkbook(ctx, supplier, settings, errors);
        } catch (const std::exception& e) {
            // Closed before reporting, because the failure may have left the settings query open
            // before the next supplier's statements.
            ctx.writing.close();
            errors.supplier(e);
        }
    }
}

}  // namespace tarnwell::excel
