#pragma once
// Turns a supplier's feed bytes into working text (UTF-8, every line ended by
// CR LF) piece by piece, so a feed of any size is read through a small buffer.
// Pieces may be cut anywhere: inside a character, a UTF-16 unit or a CR LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell::feed {

enum class FeedEncoding { Cp1251, Utf8, Utf16Le, Utf16Be };
struct FeedEncodingChoice {
    FeedEncoding encoding;
    std::size_t bomSize;  // bytes of the byte-order mark to skip
};

// Reads a feed in two passes over its bytes. The survey learns how to decode
// it: the byte-order mark and the XML declaration at the start, and, for a
// feed to be read as UTF-8, whether all of it is UTF-8 (a single bad byte at
// the end turns the whole feed into Windows-1251). Decoding then goes through
// the bytes again from the first. A copy keeps what the survey learnt, so
// one survey serves several decoding passes.
class FeedDecoder {
public:
    // utf is the supplier's setting, for a feed that names no encoding.
    explicit FeedDecoder(std::int64_t utf);

    // The feed's bytes in order, in pieces of any size. Returns false once
    // the rest of the feed cannot change how it is read; the caller may stop.
    bool survey(std::string_view bytes);

    // What the start of the feed says, as ChooseFeedEncoding does for the
    // whole feed: the byte-order mark, else the declaration, else the setting.
    FeedEncodingChoice choice() const;
    // The line for the user when a feed to be read as UTF-8 is not UTF-8 and
    // is read as Windows-1251 instead; empty otherwise.
    std::string warning() const;

    // Ends the survey and begins decoding at the feed's first byte, again
    // after an earlier decoding pass.
    void start();
    // Appends the working text of the next bytes to out.
    void decode(std::string_view bytes, std::string& out);
    // Appends what the feed's last bytes leave open: a cut character, the
    // break after an unended last line.
    void finish(std::string& out);

private:
    // Follows UTF-8 one byte at a time across pieces.
    struct Utf8Sequence {
        int need = 0;  // continuation bytes still to come
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        bool lead(unsigned char byte);
        bool follow(unsigned char byte);
    };

    void surveyDeclaration(char c);
    FeedEncoding decodedAs() const;
    void decodeCp1251(std::string_view bytes, std::string& out);
    void decodeUtf8(std::string_view bytes, std::string& out);
    void decodeUtf16(std::string_view bytes, std::string& out);
    void putCodePoint(std::string& out, char32_t cp);
    void putBreakOrControl(std::string& out, char c);
    void putText(std::string& out, std::string_view text);

    std::int64_t m_utf;

    // The survey.
    std::uint64_t m_surveyed = 0;  // bytes seen
    unsigned char m_head[3] = {0, 0, 0};
    enum class Declaration { Prefix, Scan, AfterName, Value, Done };
    Declaration m_declaration = Declaration::Prefix;
    int m_matched = 0;  // of "<?xml" or of "encoding"
    bool m_afterQuestion = false;
    char m_quote = 0;
    std::string m_declared;  // the encoding's name, lower case; empty for none
    Utf8Sequence m_check;
    bool m_notUtf8 = false;

    // The decoding.
    bool m_started = false;
    FeedEncoding m_source = FeedEncoding::Cp1251;
    std::size_t m_skip = 0;  // bytes of the byte-order mark still to skip
    bool m_afterCr = false;
    bool m_lineOpen = false;
    Utf8Sequence m_sequence;
    std::string m_pending;  // an unfinished UTF-8 sequence
    int m_oddByte = -1;     // the first byte of an unfinished UTF-16 unit
    char16_t m_highSurrogate = 0;
};

}  // namespace tarnwell::feed
