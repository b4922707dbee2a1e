#include "feed/XmlValue.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwell::feed {
namespace {

struct Case {
    const char* input;
    const char* plain;  // PlainXmlText
    const char* raw;    // RawXmlText
};

TEST(XmlValueTest, FeedValuesBecomePlainText) {
    const Case cases[] = {
        {"  Tom &amp; Jerry  ", "Tom & Jerry", "  Tom & Jerry  "},
        {"&lt;p&gt;&quot;x&quot; &apos;y&apos;&lt;/p&gt;", "<p>\"x\" 'y'</p>", "<p>\"x\" 'y'</p>"},
        {"&#1071;&#x44f;&#x1F600;&#65;", "Яя😀A", "Яя😀A"},
        // Unknown or malformed references, and characters XML does not allow, stay.
        {"&nbsp;&copy;&#;&#x;&#12a;&#xZZ;&#X41;", "&nbsp;&copy;&#;&#x;&#12a;&#xZZ;&#X41;",
         "&nbsp;&copy;&#;&#x;&#12a;&#xZZ;&#X41;"},
        {"&#0;&#xD800;&#x110000;&#99999999999;", "&#0;&#xD800;&#x110000;&#99999999999;",
         "&#0;&#xD800;&#x110000;&#99999999999;"},
        {"a & b &amp c; &", "a & b &amp c; &", "a & b &amp c; &"},
        {"&amp;amp;", "&amp;", "&amp;"},
        // A CDATA section is taken as it stands, trimmed, whatever surrounds it.
        {" x <![CDATA[ a &amp; <b> ]]> y", "a &amp; <b>", "a &amp; <b>"},
        {"<![CDATA[open", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlainXmlText(c.input), c.plain) << c.input;
        EXPECT_EQ(RawXmlText(c.input), c.raw) << c.input;
    }
}

}  // namespace
}  // namespace tarnwell::feed
