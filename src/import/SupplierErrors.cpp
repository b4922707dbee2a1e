/*
 * Turns each supplier error into two trace lines. Through m_reported, each SupplierErrors object
 * adds only one entry to the message list, carrying the first error's reason.
 */
#include "import/SupplierErrors.h"

#include <utility>

#include "base/TextRoutines.h"
#include "import/RunContext.h"

namespace tarnwell::import {

SupplierErrors::SupplierErrors(RunContext& ctx, std::string supplierName)
    : m_ctx(ctx), m_name(std::move(supplierName)) {}

void SupplierErrors::item(std::string_view what, std::string_view id, const std::exception& error) {
    std::string context(" Ошибка. Поставщик: " + m_name);
    context.append(what);
    context.append(base::ShortPiece(id));
    report(context, error);
}

void SupplierErrors::supplier(const std::exception& error) {
    report(" Ошибка. Поставщик: " + m_name, error);
}

void SupplierErrors::report(const std::string& context, const std::exception& error) {
    m_ctx.trace.line(context);
    m_ctx.trace.line(std::string(" Err: ") + error.what());
    // Once per supplier in a phase, with the reason of the first error.
    if (!m_reported) m_ctx.log.AppendMsg("Ошибка. Поставщик: " + m_name + ": " + error.what());
    // The flag is set after the check, so the first report still reaches the log; reported() then
    // tells callers that at least one error occurred.
    m_reported = true;
}

}  // namespace tarnwell::import
