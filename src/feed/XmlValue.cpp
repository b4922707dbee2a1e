#include "feed/XmlValue.h"

#include <cstdint>

#include "base/Encoding.h"
#include "base/TextRoutines.h"

namespace tarnwell::feed {

using base::AppendUtf8;
using base::StripCData;
using base::TrimBlanks;

namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";

bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The character a numeric reference "&#...;" names; `ref` starts after "&#"
// and ends before ";". False when the reference is malformed or names a
// character XML does not allow.
bool numericReference(std::string_view ref, std::uint32_t& code) {
    const bool hex = !ref.empty() && ref.front() == 'x';
    if (hex) ref.remove_prefix(1);
    if (ref.empty()) return false;
    std::uint32_t value = 0;
    for (char c : ref) {
        const int digit = digitValue(c, hex);
        if (digit < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) return false;  // also keeps the sum from overflowing
    }
    if (!isXmlChar(value)) return false;
    code = value;
    return true;
}

// The replacement of a named entity, or an empty view when it is not one of
// the five XML predefines.
std::string_view namedEntity(std::string_view name) {
    if (name == "amp") return "&";
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    return {};
}

// Longest reference looked at: "&#x10FFFF;" with a few leading zeros to spare.
constexpr std::size_t kMaxReference = 16;

}  // namespace

std::string DecodeXmlReferences(std::string_view text) {
    std::size_t amp = text.find('&');
    if (amp == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    while (amp != std::string_view::npos) {
        out.append(text.substr(done, amp - done));
        done = amp;
        const std::size_t semi = text.substr(amp + 1, kMaxReference).find(';');
        if (semi != std::string_view::npos) {
            const std::string_view ref = text.substr(amp + 1, semi);
            std::uint32_t code = 0;
            if (!ref.empty() && ref.front() == '#') {
                if (numericReference(ref.substr(1), code)) {
                    AppendUtf8(out, static_cast<char32_t>(code));
                    done = amp + semi + 2;
                }
            } else if (const std::string_view named = namedEntity(ref); !named.empty()) {
                out.append(named);
                done = amp + semi + 2;
            }
        }
        if (done == amp) {
            // Not a reference we know: the "&" stays and the search goes on after it.
            out += '&';
            ++done;
        }
        amp = text.find('&', done);
    }
    out.append(text.substr(done));
    return out;
}

std::string PlainXmlText(std::string_view value) {
    if (value.find(kCDataOpen) != std::string_view::npos) return StripCData(value);
    return DecodeXmlReferences(TrimBlanks(value));
}

std::string RawXmlText(std::string_view value) {
    if (value.find(kCDataOpen) != std::string_view::npos) return StripCData(value);
    return DecodeXmlReferences(value);
}

}  // namespace tarnwell::feed
