#pragma once
// A statement composed of SQL text and values. Its text() is exactly what
// concatenation would give (integers in decimal, prices with three decimals,
// texts quoted with doubled quotes); the query executes the same statement as a
// prepared pattern with bound values, so the text is only built when logged.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwell::db {

class Sql {
public:
    Sql() = default;
    // Room for the rest of an importer's statement, composed piece by piece.
    Sql(std::string_view text) {  // NOLINT: plain text converts
        m_pattern.reserve(text.size() + 160);
        m_pattern.append(text);
    }
    Sql(const char* text) : Sql(std::string_view(text)) {}         // NOLINT
    Sql(const std::string& text) : Sql(std::string_view(text)) {}  // NOLINT

    // SQL text, appended as it stands.
    Sql& operator<<(std::string_view text) {
        m_pattern.append(text);
        return *this;
    }
    // A whole number, written in decimal.
    Sql& integer(std::int64_t value);
    // A price, written as FormatFixed3 gives it and bound as that text's value.
    Sql& price(float value);
    // The value price() binds for value: what the database stores.
    static double PriceValue(float value);
    // A text literal: "'" + SqlQuote(value) + "'".
    Sql& quoted(std::string_view value);

    // The statement as it would be typed: for the log and for error lines.
    std::string text() const;
    // The statement with "?" in place of each value.
    const std::string& pattern() const { return m_pattern; }

    struct Price {
        std::string text;
        double value;
    };
    using Value = std::variant<std::int64_t, Price, std::string>;
    const std::vector<Value>& values() const { return m_values; }

private:
    void addSlot();

    std::string m_pattern;
    std::vector<std::size_t> m_slots;  // where each value's "?" stands in m_pattern
    std::vector<Value> m_values;
};

}  // namespace tarnwell::db
