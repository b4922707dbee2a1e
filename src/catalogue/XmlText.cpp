#include "catalogue/XmlText.h"

#include <cstddef>

namespace tarnwell::catalogue {

namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at s, or 0 when it is ill-formed
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t sequenceLength(const unsigned char* s, std::size_t left) {
    const unsigned char c = s[0];
    if (c < 0x80) return 1;
    if (c < 0xC2) return 0;
    if (c < 0xE0) return left >= 2 && isContinuation(s[1]) ? 2 : 0;
    if (c < 0xF0) {
        if (left < 3 || !isContinuation(s[1]) || !isContinuation(s[2])) return 0;
        if (c == 0xE0 && s[1] < 0xA0) return 0;
        if (c == 0xED && s[1] > 0x9F) return 0;
        return 3;
    }
    if (c < 0xF5) {
        if (left < 4 || !isContinuation(s[1]) || !isContinuation(s[2]) || !isContinuation(s[3]))
            return 0;
        if (c == 0xF0 && s[1] < 0x90) return 0;
        if (c == 0xF4 && s[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}

const char* entityFor(unsigned char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '\'':
            return "&apos;";
        case '"':
            return "&quot;";
        default:
            return nullptr;
    }
}

// One pass over the text: plain runs are copied whole, everything else is
// escaped, split or dropped. A dropped character leaves its neighbours adjacent,
// so "]]" + a control + ">" still counts as "]]>".
template <bool CData>
void appendClean(std::string& out, std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t run = 0;  // start of the bytes not copied yet
    std::size_t i = 0;
    int brackets = 0;  // "]" written right before, within a CDATA section
    auto flush = [&](std::size_t end) { out.append(text.data() + run, end - run); };
    auto drop = [&](std::size_t length) {
        flush(i);
        i += length;
        run = i;
    };

    while (i < n) {
        const unsigned char c = s[i];
        if (c >= 0x20 && c < 0x80) {
            if constexpr (CData) {
                if (c == ']') {
                    ++brackets;
                } else {
                    if (c == '>' && brackets >= 2) {
                        flush(i);
                        out += "]]><![CDATA[>";
                        run = i + 1;
                    }
                    brackets = 0;
                }
            } else if (const char* entity = entityFor(c)) {
                flush(i);
                out += entity;
                run = i + 1;
            }
            ++i;
            continue;
        }
        if (c < 0x20) {
            if (c == '\t' || c == '\n' || c == '\r') {
                brackets = 0;
                ++i;
            } else {
                drop(1);
            }
            continue;
        }
        const std::size_t length = sequenceLength(s + i, n - i);
        if (length == 0) {
            drop(1);
        } else if (length == 3 && c == 0xEF && s[i + 1] == 0xBF && s[i + 2] >= 0xBE) {
            drop(3);  // U+FFFE, U+FFFF
        } else {
            brackets = 0;
            i += length;
        }
    }
    flush(n);
}

}  // namespace

void AppendXmlEscaped(std::string& out, std::string_view text) {
    appendClean<false>(out, text);
}

void AppendCDataContent(std::string& out, std::string_view text) {
    appendClean<true>(out, text);
}

}  // namespace tarnwell::catalogue
