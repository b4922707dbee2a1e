// What counts as a whole feed before it may replace the last good one.

#include "run/FeedCheck.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace tarnwell::run {
namespace {

using namespace std::string_literals;

// ASCII text as UTF-16 little-endian with its byte-order mark.
std::string utf16le(const std::string& ascii) {
    // The two leading bytes are the little-endian byte-order mark, so FeedDefect receives a marked
    // UTF-16 text rather than ASCII with stray NULs; for example "<a" becomes FF FE 3C 00 61 00.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        // Each ASCII character followed by a zero byte is exactly its UTF-16LE code unit, so the
        // helper is only correct for ASCII input, which is all the cases pass it.
        out += c;
        out += '\0';
    }
    return out;
}

// Each case pairs a raw body with the exact text FeedDefect must return, where an empty text means
// the body counts as a whole feed; the cases cover encodings, trailing blanks and comments, a shop
// root without yml_catalog, and bodies cut at different points.
TEST(FeedCheckTest, TellsAWholeFeedFromACutOrForeignBody) {
    // Shared expectation for a yml_catalog body whose last offer is not followed by the closing
    // root tag; several cases differ only in where the cut falls, including the UTF-16 one.
    const std::string cut =
        "Неполный файл: нет </yml_catalog> после последнего предложения <offer>";
    // Shared expectation for bodies with neither an offer nor a categories block, such as an HTML
    // page, a JSON error or an offers block left empty.
    const std::string notFeed = "Не XML-фид: нет ни предложений <offer>, ни блока <categories>";
    struct Case {
        std::string what;
        std::string bytes;
        std::string defect;
    };
    // The NUL cases need the s suffix, because a plain literal would end the std::string at its
    // first NUL; the "end tag of an earlier document" case shows that the closing tag must come
    // after the last offer, not merely appear somewhere in the body.
    const std::vector<Case> cases = {
        {"Windows-1251 offers",
         "<yml_catalog><shop><offers><offer id=\"1\"><name>\xCF\xE8</name>"
         "</offer></offers></shop></yml_catalog>",
         ""},
        {"UTF-8 with a mark, blanks after the end",
         "\xEF\xBB\xBF<yml_catalog><offer>\xD0\x9F</offer></yml_catalog>\r\n\r\n \t", ""},
        {"blank before the end tag's >", "<yml_catalog><offer/></yml_catalog >", ""},
        {"a comment after the end", "<yml_catalog><offer/></yml_catalog><!-- 0.2 s -->", ""},
        {"categories only",
         "<yml_catalog><shop><categories><category id=\"1\">A</category>"
         "</categories></shop></yml_catalog>",
         ""},
        {"no root: ends with </shop>", "<shop><offers><offer id=\"1\"/></offers></shop>", ""},
        {"UTF-16 with its mark", utf16le("<yml_catalog><offer id=\"1\"/></yml_catalog>"), ""},
        {"NULs", "<yml_catalog>\0<offer/>\0</yml_catalog>\0\0"s, ""},
        {"empty", "", "Пустой файл"},
        {"a mark and blanks", "\xEF\xBB\xBF \r\n\0"s, "Пустой файл"},
        {"cut in an offer", "<yml_catalog><offer id=\"1\"><price>12", cut},
        {"cut in the end tag", "<yml_catalog><offer/></offers></shop></yml_cat", cut},
        {"end tag of an earlier document",
         "<yml_catalog><offer/></yml_catalog><yml_catalog><offer id=\"2\">", cut},
        {"cut right after an offer's name", "<yml_catalog><offer/></yml_catalog><offer", cut},
        {"cut after the categories",
         "<yml_catalog><shop><categories><category id=\"1\">A</category></categories>",
         "Неполный файл: нет </yml_catalog> после последнего блока <categories>"},
        {"no root", "<offers><offer id=\"1\"/></offers>",
         "Не XML-фид: нет корневого элемента <yml_catalog> или <shop>"},
        {"shop feed cut", "<shop><offers><offer id=\"1\"/>",
         "Неполный файл: нет </shop> после последнего предложения <offer>"},
        {"HTML page", "<!DOCTYPE html><html><body>Техработы</body></html>", notFeed},
        {"offers block without offers", "<yml_catalog><offers></offers></yml_catalog>", notFeed},
        {"a JSON error", "{\"error\": \"quota\"}", notFeed},
        {"UTF-16 cut", utf16le("<yml_catalog><offer id=\"1\">"), cut},
    };
    // EXPECT rather than ASSERT, so every failing case is reported in one run, each labelled by
    // its what text.
    for (const Case& c : cases) EXPECT_EQ(FeedDefect(c.bytes), c.defect) << c.what;
}

}  // namespace
}  // namespace tarnwell::run

namespace tarnwell::run {
namespace {

// A big feed is judged by its head and tail where they settle it; the verdict
// is always the one the whole text gives.
TEST(FeedCheckTest, ABigFileGetsTheVerdictOfItsWholeText) {
    // Builds about 5 MiB of offers (5 << 20 = 5,242,880 bytes), far more than a head and a tail
    // can cover, so cases whose verdict depends on text in the middle are exercised.
    const std::string offers = [] {
        std::string text;
        // The loop stops at the first size at or past 5 MiB, so the text always ends on a complete
        // offer line with its CR LF.
        while (text.size() < (std::size_t{5} << 20))
            text += "<offer id=\"1\"><name>Товар</name><price>10</price></offer>\r\n";
        return text;
    }();
    // The head already holds an empty categories element; in the "cut" case the defect must still
    // name the last offer, since offers follow it.
    const std::string head = "<?xml version=\"1.0\"?><yml_catalog><shop><categories/><offers>";
    struct Case {
        const char* what;
        std::string text;
        std::string defect;
    };
    // "blank head" puts 100,000 spaces before the XML; "categories last" and "no offers near the
    // end" put 3 MiB (3 << 20 = 3,145,728 bytes) of spaces near the end, so the last offer or
    // categories block lies far from the tail; in "categories last" the shop closes but the root
    // does not.
    const std::vector<Case> cases = {
        {"whole", head + offers + "</offers></shop></yml_catalog>", ""},
        {"cut", head + offers,
         "Неполный файл: нет </yml_catalog> после последнего предложения <offer>"},
        {"blank head", std::string(100000, ' ') + head + offers + "</offers></shop></yml_catalog>",
         ""},
        {"shop root", "<shop><offers>" + offers + "</offers></shop>", ""},
        {"categories last",
         head + offers + "</offers><categories>" + std::string(3 << 20, ' ') +
             "</categories></shop>",
         "Неполный файл: нет </yml_catalog> после последнего блока <categories>"},
        {"categories after the offers",
         head + offers + "</offers><categories><category id=\"1\">К</category></categories>",
         "Неполный файл: нет </yml_catalog> после последнего блока <categories>"},
        {"no offers near the end",
         head + offers + "</offers>" + std::string(3 << 20, ' ') + "</shop></yml_catalog>", ""},
    };
    // One temporary folder serves every case; each case overwrites the same feed.xml before both
    // checks run.
    test::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.path() / "feed.xml";
        test::writeFile(path, c.text);
        // The in-memory check and the file check must give the same text for every case, so
        // reading the file by its head and tail never changes the verdict.
        EXPECT_EQ(FeedDefect(c.text), c.defect) << c.what;
        EXPECT_EQ(FeedFileDefect(path), c.defect) << c.what;
    }
}

}  // namespace
}  // namespace tarnwell::run
