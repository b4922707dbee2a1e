#pragma once
// The errors of one supplier's import in one run: each gets a line that names
// where it struck (the supplier, and the category, offer or row) and the
// " Err: " line; the user's message list hears of the supplier only once,
// however many items failed.

#include <exception>
#include <string>
#include <string_view>

namespace tarnwell::import {

struct RunContext;

class SupplierErrors {
public:
    SupplierErrors(RunContext& ctx, std::string supplierName);

    // An error that ended one item: what is ". Категория: ", ". Товар: " or
    // ". Строка: ", id the item's id as the supplier wrote it.
    void item(std::string_view what, std::string_view id, const std::exception& error);
    // An error that ended the supplier's import.
    void supplier(const std::exception& error);

    bool reported() const { return m_reported; }

private:
    void report(const std::string& context, const std::exception& error);

    RunContext& m_ctx;
    std::string m_name;
    bool m_reported = false;
};

}  // namespace tarnwell::import
