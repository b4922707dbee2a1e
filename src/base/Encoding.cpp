/*
 * Turns supplier bytes into UTF-8: Windows-1251 through a 128-entry table for the high half,
 * UTF-16 unit by unit, and UTF-8 checked by sequenceAt using the per-lead rules of Utf8LeadOf.
 * IsValidUtf8 and SanitizeUtf8 share that check, so text one accepts the other copies unchanged.
 * Every conversion emits code points through AppendUtf8.
 */
#include "base/Encoding.h"

#include <array>
#include <cstdint>

namespace tarnwell::base {

namespace {

// Code points of the Windows-1251 bytes 0x80..0xFF; 0x98 is unassigned.
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence starting at pos, or 0 when ill-formed; in
// that case `bad` is the length of its maximal well-formed prefix (at least 1),
// which becomes one U+FFFD, as Unicode recommends.
std::size_t sequenceAt(std::string_view s, std::size_t pos, std::size_t& bad) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    bad = 1;
    if (lead < 0x80) return 1;
    const Utf8Lead rule = Utf8LeadOf(lead);
    // Stray continuation bytes 80..BF and the leads C0, C1 and F5..FF start no sequence and cost
    // one byte.
    if (rule.continuations == 0) return 0;
    const std::size_t length = static_cast<std::size_t>(rule.continuations) + 1;
    for (std::size_t k = 1; k < length; ++k) {
        // A sequence cut off by the end of the text is ill-formed, and bad keeps the bytes that
        // matched: E2 82 at the end gives bad = 2 and one U+FFFD.
        if (pos + k >= s.size()) return 0;
        const unsigned char b = byte(pos + k);
        const unsigned char lo = k == 1 ? rule.low : 0x80;
        const unsigned char hi = k == 1 ? rule.high : 0xBF;
        // A wrong byte is not consumed: for E0 80, 80 is below the A0 floor, so bad stays 1 and 80
        // is then read on its own as a stray continuation.
        if (b < lo || b > hi) return 0;
        bad = k + 1;
    }
    return length;
}

}  // namespace

// Bytes outside the three lead ranges keep the default of no continuations, which sequenceAt reads
// as ill-formed.
Utf8Lead Utf8LeadOf(unsigned char byte) {
    Utf8Lead rule;
    if (byte >= 0xC2 && byte <= 0xDF) {
        rule.continuations = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        rule.continuations = 2;
        if (byte == 0xE0) rule.low = 0xA0;   // no overlong forms
        if (byte == 0xED) rule.high = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        rule.continuations = 3;
        if (byte == 0xF0) rule.low = 0x90;   // no overlong forms
        if (byte == 0xF4) rule.high = 0x8F;  // nothing above U+10FFFF
    }
    return rule;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Each high byte grows to two or three UTF-8 bytes, so this reserve is an estimate for mostly
    // two-byte text, not a bound.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            AppendUtf8(out, kCp1251High[b - 0x80]);
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        std::size_t bad;
        const std::size_t length = sequenceAt(bytes, pos, bad);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view bytes) {
    // Valid input is copied whole, without rebuilding it sequence by sequence.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t bad;
        const std::size_t length = sequenceAt(bytes, pos, bad);
        if (length != 0) {
            out.append(bytes, pos, length);
            pos += length;
        } else {
            AppendUtf8(out, kReplacement);
            // bad is at least 1, so the loop always advances, and the valid prefix of a cut
            // sequence becomes a single U+FFFD.
            pos += bad;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    const auto unitAt = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        // A high surrogate combines only with a low one right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char16_t next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        // A high surrogate without its pair, one at the end or a stray low one becomes U+FFFD;
        // other units are code points as they stand.
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : char32_t(unit));
    }
    // A dangling odd byte is half a character.
    if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
    return out;
}

// Counts every byte that is not 10xxxxxx; in invalid text each stray lead byte counts as a
// character.
std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The range of cp picks the length: U+00E9 is below 0x800, so it becomes 0xC0 | 3 = C3 and then
// 0x80 | 0x29 = A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace tarnwell::base
