/*
 * Tests the three scanners that element reading rests on. AttributeValue reads one named attribute
 * from a start tag's attribute text. FindEndTag locates an end tag, allowing blanks before its
 * bracket. NextListElement walks a block of same-named elements, advancing the view it is given.
 * The listOf helper turns each element into attributes, content and whether it was closed, so a
 * whole block's results compare as one vector.
 */
#include "feed/FeedElements.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::feed {
namespace {

TEST(FeedElementsTest, AttributesAreReadAsXmlWritesThem) {
    struct Case {
        const char* attributes;
        const char* name;
        // An empty optional means the attribute is absent, which is kept apart from an attribute
        // whose value is empty.
        std::optional<std::string_view> expected;
    };
    const Case cases[] = {
        {R"( id="7" available="true")", "id", "7"},
        {R"( id='7' available='true')", "available", "true"},
        {" id = \"7\"\r\n\tavailable\t=\t'false' ", "available", "false"},
        {R"( available="true" id="12")", "id", "12"},
        {R"( group_id="5" id="9")", "id", "9"},             // not the tail of group_id
        {R"( name="id=&quot;3&quot;" id="4")", "id", "4"},  // not inside another value
        {R"( title='say "hi"' id="4")", "title", R"(say "hi")"},
        {R"( parentId="")", "parentId", ""},
        {R"( id="7")", "parentId", std::nullopt},
        {R"( id="7)", "id", "7"},  // cut short: the value runs to the end
        {"", "id", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttributeValue(c.attributes, c.name), c.expected) << c.attributes;
}

TEST(FeedElementsTest, EndTagsMayHaveBlanksBeforeTheirBracket) {
    // begin is the offset of the end tag's "<", here just past the two letters "ab".
    EXPECT_EQ(FindEndTag("ab</offer>", "offer")->begin, 2u);
    // end is one past the ">": "</offer" fills offsets 2 to 8, then the space, CR and LF fill 9 to
    // 11, the ">" sits at 12, so end is 13.
    EXPECT_EQ(FindEndTag("ab</offer \r\n>x", "offer")->end, 13u);
    // A longer name that starts with the element's name is no match for it.
    EXPECT_FALSE(FindEndTag("ab</offers>", "offer"));
    // An end tag with no ">" is not found.
    EXPECT_FALSE(FindEndTag("ab</offer", "offer"));
}

std::vector<std::string> listOf(std::string_view block) {
    std::vector<std::string> out;
    while (const auto e = NextListElement(block, "offer"))
        out.push_back(std::string(e->attributes) + "|" + std::string(e->content) + "|" +
                      (e->closed ? "closed" : "open"));
    return out;
}

// The second offer has no end tag, so it stops at the next start tag and keeps its trailing CR LF.
// A ">" inside a quoted value does not end the start tag. A self-closing tag gives empty content
// and counts as closed.
TEST(FeedElementsTest, AMissingEndTagCostsOnlyItsOwnElement) {
    EXPECT_EQ(listOf("<offer id=\"1\"><name>A</name></offer>\r\n"
                     "<offer id=\"2\"><name>B</name>\r\n"
                     "<offer id='3'/>\r\n"
                     "<offer id=\"4\" note=\"a>b\"><name>D</name></offer >"
                     "<offer id=\"5\"><name>E"),
              (std::vector<std::string>{" id=\"1\"|<name>A</name>|closed",
                                        " id=\"2\"|<name>B</name>\r\n|open", " id='3'||closed",
                                        " id=\"4\" note=\"a>b\"|<name>D</name>|closed",
                                        " id=\"5\"|<name>E|open"}));
    // An element of another name is no offer; a start tag that never ends is an open one.
    EXPECT_EQ(listOf("<offers><offer_x>1</offer_x><offer id=\"6\" <offer id=\"7\"></offer>"),
              (std::vector<std::string>{" id=\"6\" ||open", " id=\"7\"||closed"}));
}

}  // namespace
}  // namespace tarnwell::feed
