#include <stdexcept>

#include "excel/ExcelImport.h"
#include "run/RunContext.h"

namespace tarnwell::excel {

void ImportWorkbook(run::RunContext& ctx, const ExcelSupplier& supplier, const ExcelSettings&) {
    ctx.log.AppendLog(" " + supplier.link);
    throw std::runtime_error("Чтение книг Excel ещё не поддерживается: " + supplier.link);
}

}  // namespace tarnwell::excel
