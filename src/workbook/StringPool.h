#pragma once
// Texts kept back to back in one buffer and addressed by number: a workbook's
// shared strings or a sheet's own texts, without one allocation per text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::workbook {

class StringPool {
public:
    // The new text's number; throws std::length_error past 4 GiB of text.
    std::uint32_t add(std::string_view text);
    std::string_view at(std::uint32_t index) const;
    std::size_t size() const { return m_ends.size(); }
    std::size_t bytes() const { return m_text.size(); }
    void shrinkToFit();

private:
    std::string m_text;
    std::vector<std::uint32_t> m_ends;  // m_ends[i]: one past text i
};

}  // namespace tarnwell::workbook
