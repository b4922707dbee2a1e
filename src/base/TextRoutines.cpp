#include "base/TextRoutines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "base/Encoding.h"

namespace tarnwell::base {

namespace {

constexpr bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset after the first count characters of text (the end when shorter).
std::size_t skipChars(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    while (count > 0 && pos < text.size()) {
        ++pos;
        while (pos < text.size() && isContinuation(text[pos])) ++pos;
        --count;
    }
    return pos;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = text.find(from);
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    while (pos != std::string::npos) {
        out.append(text, done, pos - done);
        out.append(to);
        done = pos + from.size();
        pos = text.find(from, done);
    }
    out.append(text, done, std::string::npos);
    text.swap(out);
}

void replaceChar(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
}

// The sign and magnitude of a ParseInt-shaped text; false when the shape is
// wrong or the magnitude exceeds the limit for its sign.
bool parseIntegerShape(std::string_view text, std::uint64_t negLimit, std::uint64_t posLimit,
                       bool& negative, std::uint64_t& magnitude) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return false;
    const std::uint64_t limit = negative ? negLimit : posLimit;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (isDigit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        if (value > (limit - digit) / base) return false;
        value = value * base + digit;
    }
    magnitude = value;
    return true;
}

[[noreturn]] void throwIntError(std::string_view text) {
    std::string message("'");
    message.append(ShortPiece(text));
    message.append("' is not a valid integer value");
    throw ConversionError(message);
}

constexpr std::array<double, 10> kPowersOfTen = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// Writes the digits of magnitude with a point before the last `decimals` of them
// (at least one digit before the point) to the end of buffer; returns the start.
char* writeFixedDigits(char* end, std::uint64_t magnitude, int decimals) {
    char* p = end;
    int written = 0;
    do {
        if (written == decimals && decimals > 0) *--p = '.';
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++written;
    } while (magnitude != 0 || written <= decimals);
    return p;
}

}  // namespace

std::string_view TextAfter(std::string_view text, std::string_view mark) {
    if (!mark.empty()) {
        const std::size_t pos = text.find(mark);
        if (pos != std::string_view::npos) return text.substr(pos + mark.size());
    }
    // An absent mark still advances the start by its length less one.
    const std::size_t markChars = CharCount(mark);
    if (markChars <= 1) return text;
    return text.substr(skipChars(text, markChars - 1));
}

std::string ShortPiece(std::string_view text, std::size_t maxChars) {
    const std::size_t end = skipChars(text, maxChars);
    if (end >= text.size()) return std::string(text);
    std::string piece(text.substr(0, end));
    piece.append("...");
    return piece;
}

std::string_view TextBefore(std::string_view text, std::string_view mark) {
    if (mark.empty()) return text;
    const std::size_t pos = text.find(mark);
    return pos == std::string_view::npos ? text : text.substr(0, pos);
}

std::string_view TextBeforeEither(std::string_view text, std::string_view first,
                                  std::string_view second) {
    return TextBefore(TextBefore(text, first), second);
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string StripCData(std::string_view text) {
    constexpr std::string_view open = "<![CDATA[";
    const std::size_t start = text.find(open);
    if (start != std::string_view::npos) {
        text.remove_prefix(start + open.size());
        const std::size_t close = text.find("]]>");
        // An unclosed section is not trusted: nothing of it is kept.
        if (close == std::string_view::npos) return {};
        text = text.substr(0, close);
    }
    return std::string(TrimBlanks(text));
}

std::string CleanDescription(std::string_view input) {
    std::string text(input);
    replaceAll(text, "</p>", "\n");
    replaceAll(text, "<br>", "\n");

    // Each tag becomes one blank, until a ">" turns up before the next "<": the
    // text from there on is left as it is.
    {
        std::string out;
        out.reserve(text.size());
        std::size_t pos = 0;
        for (;;) {
            const std::size_t lt = text.find('<', pos);
            const std::size_t gt = text.find('>', pos);
            if (lt == std::string::npos || gt == std::string::npos || gt < lt) break;
            out.append(text, pos, lt - pos);
            out += ' ';
            pos = gt + 1;
        }
        out.append(text, pos, std::string::npos);
        text.swap(out);
    }

    replaceAll(text, "&quot;", " ");
    replaceAll(text, "&nbsp;", " ");
    replaceAll(text, "&mdash;", "-");
    replaceChar(text, '\r', ' ');
    replaceChar(text, '\t', ' ');

    // A single blank between two line feeds goes (its neighbours never change by
    // the removal of another such blank, so one pass does it).
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ' && i > 0 && i + 1 < text.size() && text[i - 1] == '\n' &&
                text[i + 1] == '\n')
                continue;
            out += text[i];
        }
        text.swap(out);
    }
    // Runs of line feeds, then runs of blanks, become one.
    for (char c : {'\n', ' '}) {
        std::string out;
        out.reserve(text.size());
        for (char d : text) {
            if (d == c && !out.empty() && out.back() == c) continue;
            out += d;
        }
        text.swap(out);
    }
    return std::string(TrimBlanks(text));
}

std::string NormalizeNumber(std::string_view text) {
    if (text.size() == 4 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'u' &&
        (text[2] | 0x20) == 'l' && (text[3] | 0x20) == 'l')
        return "0.00";
    std::string out;
    out.reserve(text.size());
    bool comma = false;
    bool point = false;
    for (char c : text) {
        if (isDigit(c) || c == '-' || c == '+') {
            out += c;
        } else if (c == '.') {
            point = true;
            out += c;
        } else if (c == ',') {
            comma = true;
            out += c;
        }
    }
    if (out.empty()) return "0.00";
    if (comma && point) {
        std::erase(out, ',');
    } else if (comma) {
        out[out.find(',')] = '.';
    }
    return out;
}

std::string ExtractDigits(std::string_view text) {
    std::string out;
    for (char c : text)
        if (isDigit(c)) out += c;
    // Ten-digit codes get "38" in front, as the stored product numbers have it.
    if (out.size() == 10) out.insert(0, "38");
    return out;
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string SqlQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

void AppendFixed(std::string& out, float value, int decimals) {
    if (decimals < 0 || decimals > 9)
        throw std::invalid_argument("AppendFixed: decimals must lie in 0..9");
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    const bool negative = std::signbit(value);
    // A float has 24 significant bits and 10^9 = 2^9 * 5^9 with 5^9 < 2^22, so
    // the scaled value is exact in double and needs no decimal detour.
    const double scaled = std::fabs(static_cast<double>(value)) * kPowersOfTen[decimals];
    // Below 10^17 the rounding digit lies within the 18 significant digits, and a
    // float is never close enough to a half to make the 18-digit expansion and
    // the exact value round differently, so the exact value decides.
    if (scaled < 1e17) {
        auto magnitude = static_cast<std::uint64_t>(scaled);
        // Exact: the integer part of a double below 2^57 subtracts without loss.
        if (scaled - static_cast<double>(magnitude) >= 0.5) ++magnitude;
        char buffer[40];
        char* end = buffer + sizeof buffer;
        char* begin = writeFixedDigits(end, magnitude, decimals);
        if (negative && magnitude != 0) *--begin = '-';
        out.append(begin, end);
        return;
    }
    // From 10^17 on, the 18 significant digits reach no further than the last
    // decimal, so no rounding is left to do: they are written followed by zeros.
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(static_cast<double>(value)),
                                 std::chars_format::scientific, 17);
    // sci holds "d.ddddddddddddddddde+XX".
    char* e = std::find(sci, r.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
    char digits[18];
    digits[0] = sci[0];
    std::copy(sci + 2, e, digits + 1);
    const auto digitAt = [&](int i) { return i < 18 ? digits[i] : '0'; };
    const int intDigits = exponent + 1;
    if (negative) out += '-';
    for (int i = 0; i < intDigits; ++i) out += digitAt(i);
    if (decimals > 0) out += '.';
    for (int i = intDigits; i < intDigits + decimals; ++i) out += digitAt(i);
}

std::string FormatFixed2(float value) {
    std::string out;
    AppendFixed(out, value, 2);
    return out;
}

std::string FormatFixed3(float value) {
    std::string out;
    AppendFixed(out, value, 3);
    return out;
}

std::int32_t ParseInt(std::string_view text) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!parseIntegerShape(text, 2147483648ULL, 2147483647ULL, negative, magnitude))
        throwIntError(text);
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

std::int64_t ParseInt64(std::string_view text) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!parseIntegerShape(text, 9223372036854775808ULL, 9223372036854775807ULL, negative,
                           magnitude))
        throwIntError(text);
    if (!negative) return static_cast<std::int64_t>(magnitude);
    if (magnitude == 9223372036854775808ULL) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

double ParseFloat(std::string_view text) {
    auto fail = [text]() {
        std::string message("'");
        message.append(ShortPiece(text));
        message.append("' is not a valid floating point value");
        throw ConversionError(message);
    };
    const std::string_view body = TrimBlanks(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
        negative = body[i] == '-';
        ++i;
    }
    const std::size_t intBegin = i;
    while (i < body.size() && isDigit(body[i])) ++i;
    const std::string_view intPart = body.substr(intBegin, i - intBegin);
    std::string_view fracPart;
    if (i < body.size() && body[i] == '.') {
        const std::size_t fracBegin = ++i;
        while (i < body.size() && isDigit(body[i])) ++i;
        fracPart = body.substr(fracBegin, i - fracBegin);
    }
    if (i != body.size() || (intPart.empty() && fracPart.empty())) fail();

    // from_chars wants neither "+" nor a bare point; give it "-int.frac".
    std::string canonical;
    canonical.reserve(body.size() + 3);
    if (negative) canonical += '-';
    if (intPart.empty()) canonical += '0';
    canonical.append(intPart);
    if (!fracPart.empty()) {
        canonical += '.';
        canonical.append(fracPart);
    }
    double value = 0.0;
    const auto r = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is not a usable number.
        if (intPart.find_first_not_of('0') != std::string_view::npos) fail();
        return negative ? -0.0 : 0.0;
    }
    if (r.ec != std::errc() || r.ptr != canonical.data() + canonical.size()) fail();
    return value;
}

float ToSingle(double value) {
    // 2^128 - 2^103: the midpoint above the largest float, from which IEEE
    // rounding gives infinity. Converting such a double directly is undefined.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (std::isfinite(value) && std::fabs(value) >= kOverflow)
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace tarnwell::base
