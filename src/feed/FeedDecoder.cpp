#include "feed/FeedDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "base/Encoding.h"

namespace tarnwell::feed {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kXmlPrefix = "<?xml";
constexpr std::string_view kEncoding = "encoding";
// Longer than any name we know: what follows cannot make it one.
constexpr std::size_t kLongestName = 16;

// A character that goes into the working text as it is: ASCII, and neither a
// line break nor a NUL.
bool isPlain(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && b != '\0' && b != '\r' && b != '\n';
}

// A character's UTF-8 (at most three bytes for Windows-1251), in four.
struct Utf8Letter {
    std::array<char, 4> bytes{};
    std::size_t size = 0;
};

// The UTF-8 of every Windows-1251 byte from 0x80, from the one table there is.
const std::array<Utf8Letter, 128>& cp1251High() {
    static const std::array<Utf8Letter, 128> table = [] {
        std::array<Utf8Letter, 128> letters;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const std::string utf8 =
                base::Cp1251ToUtf8(std::string(1, static_cast<char>(0x80 + i)));
            // Windows-1251 has nothing beyond the Basic Multilingual Plane.
            if (utf8.size() > 3) throw std::logic_error("Windows-1251 letter beyond three bytes");
            letters[i].size = utf8.size();
            std::memcpy(letters[i].bytes.data(), utf8.data(), letters[i].size);
        }
        return letters;
    }();
    return table;
}

}  // namespace

bool FeedDecoder::Utf8Sequence::lead(unsigned char byte) {
    const base::Utf8Lead rule = base::Utf8LeadOf(byte);
    low = rule.low;
    high = rule.high;
    need = rule.continuations;
    return need > 0;
}

bool FeedDecoder::Utf8Sequence::follow(unsigned char byte) {
    if (byte < low || byte > high) {
        need = 0;
        return false;
    }
    --need;
    low = 0x80;
    high = 0xBF;
    return true;
}

FeedDecoder::FeedDecoder(std::int64_t utf) : m_utf(utf) {}

bool FeedDecoder::survey(std::string_view bytes) {
    std::size_t i = 0;
    for (; i < bytes.size() && (m_surveyed < 3 || m_declaration != Declaration::Done); ++i) {
        if (m_surveyed < 3) m_head[m_surveyed] = static_cast<unsigned char>(bytes[i]);
        ++m_surveyed;
        if (m_declaration != Declaration::Done) surveyDeclaration(bytes[i]);
        if (!m_notUtf8) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (m_check.need > 0 ? !m_check.follow(b) : b >= 0x80 && !m_check.lead(b))
                m_notUtf8 = true;
        }
    }
    m_surveyed += bytes.size() - i;
    for (; i < bytes.size() && !m_notUtf8; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (m_check.need == 0) {
            if (b >= 0x80 && !m_check.lead(b)) m_notUtf8 = true;
        } else if (!m_check.follow(b)) {
            m_notUtf8 = true;
        }
    }
    if (m_surveyed < 3 || m_declaration != Declaration::Done) return true;
    // Only a feed read as UTF-8 needs all of it seen, and only until it fails.
    return choice().encoding == FeedEncoding::Utf8 && !m_notUtf8;
}

// Follows the XML declaration a byte at a time, so a declaration that never
// ends needs no more memory than one that does. What it finds is what the
// declaration's text up to its first "?>" says: the first "encoding" there,
// blanks and "=", then a value in quotes that closes before that "?>".
void FeedDecoder::surveyDeclaration(char c) {
    switch (m_declaration) {
        case Declaration::Prefix:
            if (c != kXmlPrefix[static_cast<std::size_t>(m_matched)]) {
                m_declaration = Declaration::Done;
            } else if (++m_matched == static_cast<int>(kXmlPrefix.size())) {
                m_declaration = Declaration::Scan;
                m_matched = 0;
            }
            return;
        case Declaration::Scan:
            if (m_afterQuestion && c == '>') {
                m_declaration = Declaration::Done;
                return;
            }
            m_afterQuestion = c == '?';
            // "encoding" has no "e" after its first letter, so a failed match
            // can only start again at this very letter.
            if (c == kEncoding[static_cast<std::size_t>(m_matched)]) {
                if (++m_matched == static_cast<int>(kEncoding.size()))
                    m_declaration = Declaration::AfterName;
            } else {
                m_matched = c == kEncoding[0] ? 1 : 0;
            }
            return;
        case Declaration::AfterName:
            if (c == ' ' || c == '=' || c == '\t') return;
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_afterQuestion = false;
                m_declaration = Declaration::Value;
            } else {
                m_declaration = Declaration::Done;
            }
            return;
        case Declaration::Value:
            if (c == m_quote) {
                m_declaration = Declaration::Done;
                return;
            }
            if (m_afterQuestion && c == '>') {
                m_declared.clear();
                m_declaration = Declaration::Done;
                return;
            }
            m_afterQuestion = c == '?';
            if (m_declared.size() <= kLongestName)
                m_declared += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            return;
        case Declaration::Done:
            return;
    }
}

FeedEncodingChoice FeedDecoder::choice() const {
    if (m_surveyed >= 3 && m_head[0] == 0xEF && m_head[1] == 0xBB && m_head[2] == 0xBF)
        return {FeedEncoding::Utf8, 3};
    if (m_surveyed >= 2 && m_head[0] == 0xFF && m_head[1] == 0xFE)
        return {FeedEncoding::Utf16Le, 2};
    if (m_surveyed >= 2 && m_head[0] == 0xFE && m_head[1] == 0xFF)
        return {FeedEncoding::Utf16Be, 2};
    // A value still open when the bytes ended names nothing.
    if (m_declaration == Declaration::Done) {
        const std::string& name = m_declared;
        if (name == "windows-1251" || name == "cp1251" || name == "win-1251" || name == "cp-1251")
            return {FeedEncoding::Cp1251, 0};
        if (name == "utf-8" || name == "utf8") return {FeedEncoding::Utf8, 0};
    }
    return {m_utf == 1 ? FeedEncoding::Utf8 : FeedEncoding::Cp1251, 0};
}

FeedEncoding FeedDecoder::decodedAs() const {
    const FeedEncoding encoding = choice().encoding;
    // A sequence cut off by the end of the feed is no UTF-8 either.
    if (encoding == FeedEncoding::Utf8 && (m_notUtf8 || m_check.need > 0))
        return FeedEncoding::Cp1251;
    return encoding;
}

std::string FeedDecoder::warning() const {
    if (choice().encoding != FeedEncoding::Utf8 || decodedAs() == FeedEncoding::Utf8) return {};
    return "файл не в кодировке UTF-8, прочитан как Windows-1251; проверьте «Кодировка» "
           "поставщика";
}

void FeedDecoder::start() {
    m_started = true;
    m_source = decodedAs();
    m_skip = choice().bomSize;
    m_afterCr = false;
    m_lineOpen = false;
    m_sequence = {};
    m_pending.clear();
    m_oddByte = -1;
    m_highSurrogate = 0;
}

void FeedDecoder::decode(std::string_view bytes, std::string& out) {
    if (!m_started) start();
    const std::size_t skip = std::min(m_skip, bytes.size());
    bytes.remove_prefix(skip);
    m_skip -= skip;
    switch (m_source) {
        case FeedEncoding::Cp1251:
            decodeCp1251(bytes, out);
            break;
        case FeedEncoding::Utf8:
            decodeUtf8(bytes, out);
            break;
        case FeedEncoding::Utf16Le:
        case FeedEncoding::Utf16Be:
            decodeUtf16(bytes, out);
            break;
    }
}

void FeedDecoder::finish(std::string& out) {
    if (!m_started) start();
    if (m_sequence.need > 0) putCodePoint(out, kReplacement);
    if (m_highSurrogate != 0) putCodePoint(out, kReplacement);
    // A dangling odd byte is half a character.
    if (m_oddByte >= 0) putCodePoint(out, kReplacement);
    if (m_lineOpen) out += "\r\n";
    m_sequence = {};
    m_pending.clear();
    m_highSurrogate = 0;
    m_oddByte = -1;
    m_lineOpen = false;
}

void FeedDecoder::decodeCp1251(std::string_view bytes, std::string& out) {
    const auto& high = cp1251High();
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t end = i;
        while (end < bytes.size() && isPlain(bytes[end])) ++end;
        if (end > i) {
            putText(out, bytes.substr(i, end - i));
            i = end;
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            putBreakOrControl(out, bytes[i++]);
            continue;
        }
        // A word of letters at a time: most of a Russian feed's text.
        std::size_t run = i;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) >= 0x80) ++run;
        const std::size_t at = out.size();
        // Every letter is copied as four bytes, of which the next one overwrites
        // what is not its own.
        out.resize(at + 3 * (run - i) + 1);
        char* to = out.data() + at;
        for (; i < run; ++i) {
            const Utf8Letter& letter = high[static_cast<unsigned char>(bytes[i]) - 0x80];
            std::memcpy(to, letter.bytes.data(), 4);
            to += letter.size;
        }
        out.resize(static_cast<std::size_t>(to - out.data()));
        m_afterCr = false;
        m_lineOpen = true;
    }
}

// The survey found the feed to be UTF-8, so this passes bytes on as they are;
// should they differ now, a bad sequence still becomes U+FFFD, as
// base::SanitizeUtf8 would make it, and the working text stays UTF-8.
void FeedDecoder::decodeUtf8(std::string_view bytes, std::string& out) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (m_sequence.need > 0) {
            ++i;
            if (m_sequence.follow(b)) {
                m_pending += static_cast<char>(b);
                if (m_sequence.need == 0) {
                    putText(out, m_pending);
                    m_pending.clear();
                }
                continue;
            }
            putCodePoint(out, kReplacement);
            m_pending.clear();
            --i;  // the byte that broke the sequence begins anew
            continue;
        }
        if (b < 0x80) {
            std::size_t end = i;
            while (end < bytes.size() && isPlain(bytes[end])) ++end;
            if (end > i) {
                putText(out, bytes.substr(i, end - i));
                i = end;
            } else {
                putBreakOrControl(out, bytes[i++]);
            }
            continue;
        }
        ++i;
        if (m_sequence.lead(b))
            m_pending.assign(1, static_cast<char>(b));
        else
            putCodePoint(out, kReplacement);
    }
}

void FeedDecoder::decodeUtf16(std::string_view bytes, std::string& out) {
    const bool bigEndian = m_source == FeedEncoding::Utf16Be;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (m_oddByte < 0) {
            m_oddByte = b;
            continue;
        }
        const auto first = static_cast<unsigned>(m_oddByte);
        m_oddByte = -1;
        const auto unit = static_cast<char16_t>(bigEndian ? first << 8 | b : b << 8 | first);
        if (m_highSurrogate != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                putCodePoint(
                    out, 0x10000 + ((char32_t(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00));
                m_highSurrogate = 0;
                continue;
            }
            putCodePoint(out, kReplacement);
            m_highSurrogate = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            m_highSurrogate = unit;
        else
            putCodePoint(out, unit >= 0xDC00 && unit <= 0xDFFF ? kReplacement : char32_t(unit));
    }
}

void FeedDecoder::putCodePoint(std::string& out, char32_t cp) {
    if (cp >= 0x80) {
        base::AppendUtf8(out, cp);
        m_afterCr = false;
        m_lineOpen = true;
    } else if (isPlain(static_cast<char>(cp))) {
        out += static_cast<char>(cp);
        m_afterCr = false;
        m_lineOpen = true;
    } else {
        putBreakOrControl(out, static_cast<char>(cp));
    }
}

// A NUL goes (XML forbids it) and keeps the text after it; CR, LF and CR LF
// each end a line with CR LF. A NUL between a CR and an LF still parts them:
// two breaks, wherever the pieces of the file were cut.
void FeedDecoder::putBreakOrControl(std::string& out, char c) {
    if (c == '\0' || (c == '\n' && m_afterCr)) {
        m_afterCr = false;
        return;
    }
    out += "\r\n";
    m_lineOpen = false;
    m_afterCr = c == '\r';
}

void FeedDecoder::putText(std::string& out, std::string_view text) {
    out.append(text);
    m_afterCr = false;
    m_lineOpen = true;
}

}  // namespace tarnwell::feed
