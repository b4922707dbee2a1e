/*
 * Reports one supplier's errors. row and supplier each build a context line and pass it to report,
 * which traces that line and the error's text. The log gets a single message, on the first error
 * only, tracked by m_reported.
 */
#include "excel/SupplierErrorReport.h"

#include <utility>

#include "run/RunContext.h"

namespace tarnwell::excel {

SupplierErrorReport::SupplierErrorReport(run::RunContext& ctx, std::string supplierName)
    : m_ctx(ctx), m_name(std::move(supplierName)) {}

void SupplierErrorReport::row(std::int64_t row, const std::exception& error) {
    report(" Ошибка. Поставщик: " + m_name + ". Строка: " + std::to_string(row), error);
}

void SupplierErrorReport::supplier(const std::exception& error) {
    report(" Ошибка. Поставщик: " + m_name, error);
}

void SupplierErrorReport::report(const std::string& context, const std::exception& error) {
    m_ctx.trace.line(context);
    m_ctx.trace.line(std::string(" Err: ") + error.what());
    if (!m_reported) m_ctx.log.AppendMsg("Ошибка. Поставщик: " + m_name);
    m_reported = true;
}

}  // namespace tarnwell::excel
