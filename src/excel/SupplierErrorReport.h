#pragma once
// The errors of one Excel supplier's import in one run: each gets a line that
// names where it struck and the " Err: " line; the user's message list hears
// of the supplier only once, however many rows failed.

#include <cstdint>
#include <exception>
#include <string>

namespace tarnwell::run {
struct RunContext;
}

namespace tarnwell::excel {

class SupplierErrorReport {
public:
    SupplierErrorReport(run::RunContext& ctx, std::string supplierName);

    // An error that ended one row of the products sheet (row counted from 1).
    void row(std::int64_t row, const std::exception& error);
    // An error that ended the supplier's import.
    void supplier(const std::exception& error);

    bool reported() const { return m_reported; }

private:
    void report(const std::string& context, const std::exception& error);

    run::RunContext& m_ctx;
    std::string m_name;
    bool m_reported = false;
};

}  // namespace tarnwell::excel
