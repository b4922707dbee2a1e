/*
 * Tests FeedListReader, which reads a list's elements from the file piece by piece. It must yield
 * exactly what the import gets when it loads the whole working text, cuts the block between the
 * list's start and end marks, and walks that block with NextListElement. Each feed is written to a
 * temporary file and compared for both offers and categories. The comparison runs at the reader's
 * own piece size and at small sizes that move piece edges everywhere. A second test repeats the
 * comparison over sample feeds when their folder exists.
 */
#include "feed/FeedListReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextRoutines.h"
#include "feed/FeedText.h"
#include "support/TempDir.h"

namespace tarnwell::feed {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct List {
    const char* list;
    const char* element;
};
constexpr List kLists[] = {{"offers", "offer"}, {"categories", "category"}};

// The raw text of the whole element is included, so the reader must reproduce the same span of the
// working text, not just its parts.
std::string describe(const ListElement& e) {
    return std::string(e.attributes) + "|" + std::string(e.content) + "|" + std::string(e.whole) +
           (e.closed ? "|closed" : "|open");
}

// What the import cut from the whole working text.
std::vector<std::string> fromWholeText(const std::string& path, int utf, const List& l) {
    const std::string text = LoadFeedText(path, utf);
    const std::string list(l.list);
    // The streamed reader must match whatever these two cuts give, including feeds where either
    // mark is missing or the marks come in the wrong order.
    std::string_view block =
        base::TextBefore(base::TextAfter(text, "<" + list + ">"), "</" + list + ">");
    std::vector<std::string> out;
    while (const auto e = NextListElement(block, l.element)) out.push_back(describe(*e));
    return out;
}

std::vector<std::string> streamed(const std::string& path, int utf, const List& l,
                                  std::size_t piece) {
    // The reader is given the file's survey, made before any piece is read, and the same setting
    // that LoadFeedText uses.
    FeedListReader reader(path, SurveyFeedFile(path, utf), l.list, l.element, piece);
    std::vector<std::string> out;
    while (const auto e = reader.next()) out.push_back(describe(*e));
    return out;
}

// The window's edges fall everywhere with pieces this small: inside tags,
// marks and characters, between CR and LF.
constexpr std::size_t kSmallPieces[] = {1, 2, 3, 5, 8, 13, 29, 64};

TEST(FeedListReaderTest, ReadsTheElementsTheWholeTextHolds) {
    const std::string offers =
        "<offer id='1'><name>Я</name></offer>\r\n"
        "<offer id=\"2\" note=\"a>b\"><name>B</name>\r\n"  // never closed
        "<offer id='3'/><offer id='4' <offer id='5'></offer >\n"
        "<offer_x>not one</offer_x><offer\tid='6'>\r</offer>";
    const std::string categories =
        "<categories>\r\n<category id=\"1\">Root</category>\r\n"
        "<category id=\"2\" parentId=\"1\">Д<category id=\"3\"/></categories>\r\n";
    // At 300000 bytes this spans many pieces even at the reader's own piece size, so one element
    // must be carried across many windows.
    const std::string broken(300000, 'z');
    // Names that begin like the element's, at every distance from each other.
    std::string nearMisses;
    // Each near-miss tag is followed by 0 to 8 filler letters, so the next candidate tag falls at
    // every small distance from the last one.
    for (int i = 0; i < 40; ++i) nearMisses += "<offer_x>" + std::string(i % 9, 'y');
    const struct {
        const char* what;
        std::string feed;
        int utf;
    } cases[] = {
        {"categories, then offers",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<yml_catalog><shop>" + categories +
             "<offers>" + offers + "</offers></shop></yml_catalog>",
         0},
        {"offers before categories", "<shop><offers>" + offers + "</offers>" + categories, 1},
        {"in Windows-1251", "<offers>\xCF" + offers + "</offers>" + categories, 0},
        // The block ends at the first end mark, inside an offer's text or not.
        {"end mark inside a description",
         "<offers><offer id='1'><description>a</offers>b</description></offer>"
         "<offer id='2'/></offers>",
         1},
        {"end mark before the start mark", "</offers><offers><offer id='1'/></offers>", 1},
        {"no end mark", "<offers>" + offers + "\r\n</shop>", 1},
        // Without its start mark the block begins as many characters in as the
        // mark has, less one: the first offer here is cut, the next is read.
        {"no start mark", "ab<offer id='1'/>" + offers + "</offers>", 1},
        {"no start mark, letters", "ЯЯЯЯ<offer id='1'/><offer id='2'/>", 1},
        {"no start mark, Windows-1251", "\xDF\xDF<offer id='1'/><offer id='2'/>", 0},
        {"no marks", categories + offers, 1},
        {"start mark, then nothing", "<offers>", 1},
        {"an element cut at the end", "<offers><offer id='1'></offer><offer", 1},
        {"an unclosed offer among near misses",
         "<offers><offer id='1'>" + nearMisses + "<offer id='2'/>" + nearMisses + "</offers>", 1},
        {"an offer longer than many pieces",
         "<offers><offer id='1'>" + broken + "<offer id='2'></offer></offers>", 1},
        {"a broken offer running to the end", "<offers><offer id='1'>" + broken, 1},
        {"empty", "", 1},
    };
    test::TempDir dir;
    const std::string path = (dir.path() / "feed.xml").string();
    for (const auto& c : cases) {
        // One file is rewritten for each case, and both lists are read from it.
        test::writeFile(path, c.feed);
        for (const List& l : kLists) {
            SCOPED_TRACE(std::string(c.what) + ", " + l.list);
            const auto expected = fromWholeText(path, c.utf, l);
            // kPieceSize is the reader's own piece size, the one the import uses.
            EXPECT_EQ(streamed(path, c.utf, l, FeedListReader::kPieceSize), expected);
            for (std::size_t piece : kSmallPieces)
                EXPECT_EQ(streamed(path, c.utf, l, piece), expected) << "pieces of " << piece;
        }
    }
}

TEST(FeedListReaderTest, ReadsTheSampleFeedsAsTheWholeTextDoes) {
    const fs::path folder(TARNWELL_SAMPLE_FEEDS);
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample feeds at " << folder;
    std::size_t offers = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") continue;
        const std::string path = entry.path().string();
        for (const List& l : kLists) {
            SCOPED_TRACE(entry.path().filename().string() + ", " + l.list);
            const auto expected = fromWholeText(path, 1, l);
            // The suffix s makes this a std::string comparison, so the names are compared by their
            // text rather than as two pointers.
            if (l.list == "offers"s) offers += expected.size();
            // Pieces of 1 byte and of 61 bytes cut real feeds at odd places, alongside the
            // reader's own size.
            for (std::size_t piece : {std::size_t{1}, std::size_t{61}, FeedListReader::kPieceSize})
                EXPECT_EQ(streamed(path, 1, l, piece), expected) << "pieces of " << piece;
        }
    }
    // The offer count keeps the test from passing when every sample feed gives an empty list.
    EXPECT_GT(offers, 0u);
}

}  // namespace
}  // namespace tarnwell::feed
