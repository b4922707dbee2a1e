/*
 * Composes a statement as a pattern with one "?" per value, plus the values themselves, and
 * rebuilds the typed text from both when asked.
 */
#include "db/Sql.h"

#include <charconv>
#include <cstdlib>

#include "base/TextRoutines.h"

namespace tarnwell::db {

void Sql::addSlot() {
    // An importer's statement carries a dozen values or more.
    if (m_values.capacity() == 0) {
        m_values.reserve(16);
        m_slots.reserve(16);
    }
    // Records where this "?" sits. After Sql("WHERE id=").integer(7) the pattern is "WHERE id=?"
    // with slot 9, and text() splices "7" in there to give "WHERE id=7".
    m_slots.push_back(m_pattern.size());
    m_pattern += '?';
}

Sql& Sql::integer(std::int64_t value) {
    addSlot();
    m_values.emplace_back(value);
    return *this;
}

double Sql::PriceValue(float value) {
    return std::strtod(base::FormatFixed3(value).c_str(), nullptr);
}

Sql& Sql::price(float value) {
    Price p{base::FormatFixed3(value), 0.0};
    // Bound as the value of the text a composed statement would carry.
    p.value = std::strtod(p.text.c_str(), nullptr);
    addSlot();
    m_values.emplace_back(std::move(p));
    return *this;
}

Sql& Sql::quoted(std::string_view value) {
    addSlot();
    m_values.emplace_back(std::string(value));
    return *this;
}

std::string Sql::text() const {
    std::string out;
    out.reserve(m_pattern.size() + 16 * m_values.size());
    std::size_t from = 0;
    for (std::size_t k = 0; k < m_values.size(); ++k) {
        out.append(m_pattern, from, m_slots[k] - from);
        from = m_slots[k] + 1;
        const Value& v = m_values[k];
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            // 24 bytes hold any int64 in decimal, which needs at most 20 characters with its sign.
            char buffer[24];
            auto r = std::to_chars(buffer, buffer + sizeof buffer, *i);
            out.append(buffer, r.ptr);
        } else if (const auto* p = std::get_if<Price>(&v)) {
            out += p->text;
        } else {
            // Only the text form is quoted; exec() binds the raw string.
            out += '\'';
            out += base::SqlQuote(std::get<std::string>(v));
            out += '\'';
        }
    }
    out.append(m_pattern, from, std::string::npos);
    return out;
}

}  // namespace tarnwell::db
