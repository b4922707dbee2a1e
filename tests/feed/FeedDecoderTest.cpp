#include "feed/FeedDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "feed/FeedText.h"
#include "support/TempDir.h"

namespace tarnwell::feed {
namespace {

using namespace std::string_literals;

// Both passes in pieces of the given size, as a file is read.
std::string decodeInPieces(std::string_view bytes, int utf, std::size_t piece,
                           std::string& warning) {
    FeedDecoder decoder(utf);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        if (!decoder.survey(bytes.substr(at, piece))) break;
    decoder.start();
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        decoder.decode(bytes.substr(at, piece), text);
    decoder.finish(text);
    warning = decoder.warning();
    return text;
}

// Every place a piece may end: inside a character, a UTF-16 unit or
// surrogate pair, a CR LF, the byte-order mark or the declaration.
TEST(FeedDecoderTest, PiecesOfAnySizeGiveTheTextOfTheWholeFile) {
    const struct {
        const char* what;
        std::string bytes;
        int utf;
        std::string text;
        bool warns;
    } cases[] = {
        {"Windows-1251 with every break", "\xCF\xF0\r\n\xE8\r\r\n\n\xE2", 0,
         "Пр\r\nи\r\n\r\n\r\nв\r\n", false},
        // A NUL between CR and LF parts them; NULs elsewhere just go.
        {"NULs among breaks", "a\0\r\0\nb\0"s, 0, "a\r\n\r\nb\r\n", false},
        {"UTF-8 of two, three and four bytes", "Привет €😀\r\nx\r", 1, "Привет €😀\r\nx\r\n", false},
        {"UTF-8 mark", "\xEF\xBB\xBFЯ\nя", 0, "Я\r\nя\r\n", false},
        {"declared UTF-8 over the setting", "<?xml version='1.0' encoding='utf-8'?>\nЯ", 0,
         "<?xml version='1.0' encoding='utf-8'?>\r\nЯ\r\n", false},
        {"declared Windows-1251 across a line",
         "<?xml version='1.0'\r\n encoding = \"Windows-1251\" ?>\xCF", 1,
         "<?xml version='1.0'\r\n encoding = \"Windows-1251\" ?>П\r\n", false},
        // The declaration ends at its first "?>": a value running past it names nothing.
        {"value past the declaration's end", "<?xml encoding='utf-8?>'\xCF", 0,
         "<?xml encoding='utf-8?>'П\r\n", false},
        {"encoding only after the declaration", "<?xml?><a encoding='utf-8'>\xCF", 0,
         "<?xml?><a encoding='utf-8'>П\r\n", false},
        {"declaration never ended", "<?xml version='1.0' encoding=\"UTF-8\"\xD0\x9F", 0,
         "<?xml version='1.0' encoding=\"UTF-8\"П\r\n", false},
        {"UTF-16LE with a surrogate pair and NUL",
         "\xFF\xFE"
         "a\0\r\0\n\0\x3D\xD8\x00\xDE\0\0\x1F\x04"s,
         1, "a\r\n😀П\r\n", false},
        {"UTF-16BE with a lone low surrogate and an odd byte",
         "\xFE\xFF\xD8\x3D\xDE\x00\xDC\x00\x00\x41\x00"s, 0, "😀\uFFFDA\uFFFD\r\n", false},
        {"UTF-16BE with a lone high surrogate", "\xFE\xFF\xD8\x3D\x00\x41\x00\x42"s, 0,
         "\uFFFDAB\r\n", false},
        {"UTF-16BE ending in a high surrogate", "\xFE\xFF\xD8\x3D", 0, "\uFFFD\r\n", false},
        {"not UTF-8 at the last byte", "Пр\xFF", 1, "РџСЂя\r\n", true},
        {"a cut UTF-8 sequence at the end", "ab\xD0", 1, "abР\r\n", true},
        {"declared UTF-8, Windows-1251 bytes", "<?xml encoding='UTF-8'?>\xD7\xE0\xE9", 0,
         "<?xml encoding='UTF-8'?>Чай\r\n", true},
        {"not UTF-8 after a UTF-8 mark", "\xEF\xBB\xBF\xCF", 0, "П\r\n", true},
        {"mark only", "\xFF\xFE", 1, "", false},
        {"empty", "", 1, "", false},
    };
    test::TempDir dir;
    const auto path = (dir.path() / "feed.xml").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(path, c.bytes);
        std::string warning;
        EXPECT_EQ(LoadFeedText(path, c.utf, &warning), c.text);
        EXPECT_EQ(!warning.empty(), c.warns);
        for (std::size_t piece = 1; piece <= c.bytes.size() + 1; ++piece) {
            const std::string text = decodeInPieces(c.bytes, c.utf, piece, warning);
            EXPECT_EQ(text, c.text) << "pieces of " << piece;
            EXPECT_EQ(!warning.empty(), c.warns) << "pieces of " << piece;
        }
    }
}

// A second pass decodes the same text: the reader goes back to the start of
// a feed that lacks its list's start mark.
TEST(FeedDecoderTest, StartingAgainDecodesTheSameText) {
    const std::string bytes = "\xEF\xBB\xBFЯ\r";
    FeedDecoder decoder(0);
    decoder.survey(bytes);
    std::string first;
    decoder.start();
    decoder.decode(bytes.substr(0, 4), first);
    std::string second;
    decoder.start();
    decoder.decode(bytes, second);
    decoder.finish(second);
    EXPECT_EQ(second, "Я\r\n");
}

}  // namespace
}  // namespace tarnwell::feed
