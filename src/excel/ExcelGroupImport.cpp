#include "excel/ExcelGroupImport.h"

#include <algorithm>
#include <exception>
#include <string>

#include "db/ExcelSettings.h"
#include "db/Sql.h"
#include "db/WriteBatch.h"
#include "import/CategoryRows.h"
#include "import/RunContext.h"
#include "workbook/CellReads.h"
#include "workbook/SheetValues.h"

namespace tarnwell::excel {

using db::ExcelSettings;
using workbook::ReadCellInt;
using workbook::ReadCellKey;
using workbook::ReadCellText;
using workbook::SheetValues;

void ImportExcelGroups(import::RunContext& ctx, std::int64_t supplierId, const SheetValues& sheet,
                       const ExcelSettings& settings) {
    db::WriteBatch batch(ctx.connection);
    try {
        if (ctx.trace.debug()) ctx.trace.line(" Найдено строк: " + std::to_string(sheet.lastRow()));
        // Rows above the array hold no group number, so they would be skipped anyway.
        const std::int64_t first = std::max<std::int64_t>(settings.pcRowFirst, 1);
        for (std::int64_t r = first; r <= sheet.lastRow(); ++r) {
            // A row without a group number is no group: stored, every such
            // row would merge into one nameless category numbered 0.
            const auto number = ReadCellKey(sheet, r, settings.pcColCategoryId);
            if (!number) continue;
            const std::int64_t parent =
                ReadCellInt(sheet, r, settings.pcColParentCategoryId).value_or(0);
            const std::string name =
                ReadCellText(sheet, r, settings.pcColCategoryName).value_or(std::string());

            ctx.writing.close();
            batch.step();
            import::StoreCategory(ctx.writing, supplierId, *number, parent, name);
        }
    } catch (const std::exception& e) {
        ctx.trace.line(std::string(" Err: ") + e.what());
    }
    ctx.writing.close();
    batch.finish();
}

}  // namespace tarnwell::excel
