/*
 * Checks how LoadFeedText turns a supplier's feed file into UTF-8 text. A byte order mark decides
 * the encoding first, then the encoding named in an XML declaration, then the supplier flag: 1
 * means UTF-8, and 0 or 2 mean Windows-1251. Text flagged or declared as UTF-8 that is not
 * well-formed UTF-8 is read as Windows-1251, and the optional third argument receives a warning.
 * Every output line ends in CR LF, NULs are dropped, and non-empty text always ends with one CR
 * LF. Each case writes its bytes to a fresh file in the fixture's temporary directory.
 */
#include "feed/FeedText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace tarnwell::feed {
namespace {

using namespace std::string_literals;

// The same word in four byte forms. The UTF-16 forms use two bytes per letter, low byte first for
// LE and high byte first for BE. None of them carries a byte order mark, so the cases prepend one
// where they need it.
const std::string kPrivet = "Привет";                        // UTF-8
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Windows-1251
const std::string kPrivet16Le = "\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04"s;
const std::string kPrivet16Be = "\x04\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42"s;

// One decoding case: a label printed on failure, the raw file bytes, the supplier's encoding flag,
// and the UTF-8 text LoadFeedText must return.
struct DecodeCase {
    const char* what;
    std::string bytes;
    int utf;
    std::string text;
};

class FeedTextTest : public ::testing::Test {
protected:
    // Each call overwrites the same feed.xml, so the cases in a loop run one after another on a
    // single file.
    std::string load(const std::string& bytes, int utf) {
        const auto path = m_dir.path() / "feed.xml";
        test::writeFile(path, bytes);
        return LoadFeedText(path.string(), utf);
    }
    test::TempDir m_dir;
};

// A mark outranks the flag in both directions, and a UTF-16 NUL code unit is dropped like a byte
// NUL. Without a mark, a UTF-8 pair read with flag 0 becomes two Windows-1251 letters, so 2 bytes
// give 4. A mark alone, or an empty file, yields empty text with no closing CR LF.
TEST_F(FeedTextTest, AByteOrderMarkDecidesWhateverTheSupplierFlagSays) {
    const DecodeCase cases[] = {
        {"UTF-8 mark, flag 0", "\xEF\xBB\xBF" + kPrivet, 0, kPrivet + "\r\n"},
        {"UTF-8 mark, flag 1", "\xEF\xBB\xBF" + kPrivet, 1, kPrivet + "\r\n"},
        {"UTF-16LE mark, flag 0", "\xFF\xFE" + kPrivet16Le, 0, kPrivet + "\r\n"},
        {"UTF-16LE mark, flag 1", "\xFF\xFE" + kPrivet16Le, 1, kPrivet + "\r\n"},
        {"UTF-16BE mark, flag 1", "\xFE\xFF" + kPrivet16Be, 1, kPrivet + "\r\n"},
        {"UTF-16LE lines and NUL",
         "\xFF\xFE"
         "a\0\n\0b\0\r\0\0\0c\0"s,
         0, "a\r\nb\r\nc\r\n"},
        {"no mark, flag 1: UTF-8", kPrivet, 1, kPrivet + "\r\n"},
        {"no mark, flag 0: Windows-1251", kPrivet1251, 0, kPrivet + "\r\n"},
        {"no mark, flag 2: Windows-1251", kPrivet1251, 2, kPrivet + "\r\n"},
        {"UTF-8 read as Windows-1251", "\xD0\x9F", 0, "\xD0\xA0\xD1\x9F\r\n"},
        // Not UTF-8 after all: read as Windows-1251 ("я", "Р").
        {"ill-formed UTF-8",
         "a\xFF"
         "b\xD0",
         1,
         "a\xD1\x8F"
         "b\xD0\xA0\r\n"},
        {"mark only", "\xEF\xBB\xBF", 0, ""},
        {"empty file", "", 1, ""},
    };
    // The label is streamed into each failure so the failing case is named without stopping the
    // loop.
    for (const auto& c : cases) EXPECT_EQ(load(c.bytes, c.utf), c.text) << c.what;
}

// What the feed says of itself comes before the supplier's setting: a wrong
// "Кодировка" must not garble every name.
TEST_F(FeedTextTest, TheFeedNamesItsOwnEncoding) {
    // Both declarations end in LF. The expected texts therefore cut that byte with substr and
    // append CR LF, because the declaration line is normalised like any other line.
    const std::string decl1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n";
    const std::string declUtf8 = "<?xml version='1.0' encoding='UTF-8'?>\n";
    const struct {
        const char* what;
        std::string bytes;
        int utf;
        std::string text;
        bool warns;
    } cases[] = {
        {"BOM over declaration", "\xEF\xBB\xBF" + decl1251 + kPrivet, 0,
         decl1251.substr(0, decl1251.size() - 1) + "\r\n" + kPrivet + "\r\n", false},
        {"declared windows-1251, flag utf8", decl1251 + kPrivet1251, 1,
         decl1251.substr(0, decl1251.size() - 1) + "\r\n" + kPrivet + "\r\n", false},
        {"declared CP1251 in capitals",
         "<?xml version=\"1.0\" encoding = \"CP1251\"?>" + kPrivet1251, 1,
         "<?xml version=\"1.0\" encoding = \"CP1251\"?>" + kPrivet + "\r\n", false},
        {"declared utf-8, flag win", declUtf8 + kPrivet, 0,
         declUtf8.substr(0, declUtf8.size() - 1) + "\r\n" + kPrivet + "\r\n", false},
        {"declaration without encoding, flag win", "<?xml version=\"1.0\"?>" + kPrivet1251, 0,
         "<?xml version=\"1.0\"?>" + kPrivet + "\r\n", false},
        {"no declaration, flag utf8", kPrivet, 1, kPrivet + "\r\n", false},
        {"declared utf-8 but Windows-1251 bytes", declUtf8 + kPrivet1251, 0,
         declUtf8.substr(0, declUtf8.size() - 1) + "\r\n" + kPrivet + "\r\n", true},
        {"flag utf8, Windows-1251 bytes", kPrivet1251, 1, kPrivet + "\r\n", true},
        {"encoding only in the text", "<a>encoding=\"windows-1251\"</a>" + kPrivet, 1,
         "<a>encoding=\"windows-1251\"</a>" + kPrivet + "\r\n", false},
    };
    // A declaration outranks the flag, but a byte order mark outranks the declaration. The keyword
    // must sit inside an XML declaration, with any case and with spaces around "=". A declaration
    // with no encoding falls back to the flag.
    for (const auto& c : cases) {
        const auto path = m_dir.path() / "feed.xml";
        test::writeFile(path, c.bytes);
        // Filled only when the bytes contradict the UTF-8 they were declared or flagged as and are
        // read as Windows-1251 instead; it stays empty otherwise.
        std::string warning;
        EXPECT_EQ(LoadFeedText(path.string(), c.utf, &warning), c.text) << c.what;
        // Checks both directions: no warning for clean cases, and a non-empty one for the two
        // fallbacks. The text itself is still expected to decode correctly in both.
        EXPECT_EQ(!warning.empty(), c.warns) << c.what << ": " << warning;
    }
}

// CR, LF and CR LF each become one CR LF, so "a\r\r\n" gives two breaks and LF CR also gives two.
// A text already ending in a break gets no second one. A NUL vanishes even between a letter and a
// Windows-1251 byte, leaving "b" plus a two-byte letter.
TEST_F(FeedTextTest, LinesEndWithCrLfAndNulsAreDropped) {
    const DecodeCase cases[] = {
        {"mixed breaks", "a\rb\nc\r\nd", 0, "a\r\nb\r\nc\r\nd\r\n"},
        {"CR before CR LF", "a\r\r\n", 0, "a\r\n\r\n"},
        {"LF CR is two breaks", "a\n\rb", 0, "a\r\n\r\nb\r\n"},
        {"a lone break", "\n", 0, "\r\n"},
        {"closing break kept once", "a\n", 1, "a\r\n"},
        {"NUL", "ab\0cd\n"s, 1, "abcd\r\n"},
        {"NUL first", "\0ab"s, 0, "ab\r\n"},
        {"NULs only", "\0\0"s, 0, ""},
        {"NUL between letters", "b\0\xCF\r\n"s, 0, "b\xD0\x9F\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(load(c.bytes, c.utf), c.text) << c.what;
}

TEST_F(FeedTextTest, LongTextsDecodeAcrossTheirInnerPieces) {
    // Long enough to be decoded in several pieces; a CR LF pair and UTF-8
    // letters at every offset must not be split.
    std::string bytes;
    // Each round appends a run of i % 7 x's, the word and CR LF, then a bare LF. The expected text
    // has two CR LF per round. The shifting run length moves every letter and break across all
    // byte offsets of the input pieces.
    std::string expected;
    for (int i = 0; bytes.size() < (3u << 20); ++i) {
        const std::string word(static_cast<std::size_t>(i % 7), 'x');
        bytes += word + kPrivet + "\r\n";
        expected += word + kPrivet + "\r\n";
        bytes += "\n";
        expected += "\r\n";
    }
    // A plain equality test is used so that a failure does not print two strings of several
    // megabytes.
    EXPECT_TRUE(load(bytes, 1) == expected);

    // A CR LF pair is placed across the 1 MiB boundary: CR at byte 1048575 and LF at 1048576.
    std::string bytes1251(3u << 20, '\xE9');  // "й" only, then one line
    bytes1251[(1u << 20) - 1] = '\r';
    bytes1251[1u << 20] = '\n';
    const std::string text = load(bytes1251, 0);
    // Each of the other 3145726 bytes becomes a two-byte letter, and the pair stays 2 bytes. With
    // the closing CR LF the total is 2 × 3145726 + 4 = 6291456.
    EXPECT_EQ(text.size(), 2 * (bytes1251.size() - 2) + 4);
    // The 1048575 letters before the CR fill 2097150 output bytes. Starting 2 bytes earlier reads
    // the last letter, the single CR LF and the next letter: 6 bytes.
    EXPECT_EQ(text.substr(2 * ((1u << 20) - 1) - 2, 6), "й\r\nй");
}

TEST_F(FeedTextTest, AFileThatCannotBeOpenedNamesItsPath) {
    // The tmp subdirectory is never created, so opening the file must fail.
    const std::string path = (m_dir.path() / "tmp" / "supplier_7.xml").string();
    try {
        LoadFeedText(path, 0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The exception text must contain the full path, so the log can name the file that failed.
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tarnwell::feed
