/*
 * Stores texts back to back in one string and records where each ends; a text's number is its
 * position in m_ends.
 */
#include "workbook/StringPool.h"

#include <limits>
#include <stdexcept>

namespace tarnwell::workbook {

std::uint32_t StringPool::add(std::string_view text) {
    constexpr auto limit = std::numeric_limits<std::uint32_t>::max();
    // Both the byte total and the text count must fit in 32 bits, the width of the stored ends and
    // numbers.
    if (text.size() > limit - m_text.size() || m_ends.size() >= limit) {
        throw std::length_error("Слишком много текста в книге");
    }
    m_text.append(text);
    m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
    return static_cast<std::uint32_t>(m_ends.size() - 1);
}

std::string_view StringPool::at(std::uint32_t index) const {
    if (index >= m_ends.size())
        throw std::out_of_range("StringPool: no text " + std::to_string(index));
    // Adding "ab", "" and "cde" gives "abcde" with ends 2, 2, 5: text 2 starts at the end of text
    // 1 (2) and runs 3 bytes, and text 1 is empty.
    const std::uint32_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_text).substr(begin, m_ends[index] - begin);
}

void StringPool::shrinkToFit() {
    m_text.shrink_to_fit();
    m_ends.shrink_to_fit();
}

}  // namespace tarnwell::workbook
