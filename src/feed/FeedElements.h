#pragma once
// Cutting elements out of a feed's working text without a parser. A feed is a
// supplier's text and may be cut short or broken: a missing end tag costs the
// one element it belongs to, never the rest of the feed, and every search is
// bounded by the next element's start, so the import stays linear in the
// feed's size. Attributes are read as XML writes them: double or single
// quotes, blanks around "=", any order, and only inside their start tag.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarnwell::feed {

// Where an end tag "</" + name + blanks + ">" stands: from begin to end (after ">").
struct TagSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The first end tag of element name in text.
std::optional<TagSpan> FindEndTag(std::string_view text, std::string_view name);

// Where the next start tag of element name begins in text at or after pos:
// "<" + name followed by a blank, ">", "/" or the end of text (where the tag
// may have been cut short). npos without one.
std::size_t FindStartTag(std::string_view text, std::string_view name, std::size_t pos = 0);

// Where the start tag that text begins inside ends: the position of its ">"
// outside quoted values (npos without one). text starts after "<" + name.
std::size_t StartTagEnd(std::string_view text);

// One element of a list such as the offers of a feed.
struct ListElement {
    // The start tag's attributes (after "<" + name, before ">" or "/>").
    std::string_view attributes;
    // The text after the start tag up to the end tag; empty for "<name/>".
    std::string_view content;
    // The whole text after "<" + name up to the end tag, for error lines.
    std::string_view whole;
    // False when no end tag stands before the next element's start (or the end
    // of the block): content then runs to there and must not be trusted.
    bool closed = true;
};

// The next element "<" + name (followed by a blank, ">" or "/") in block, which
// then starts after it.
std::optional<ListElement> NextListElement(std::string_view& block, std::string_view name);

// The raw value of attribute name among attributes (as ListElement gives
// them), or nothing when it is not there.
std::optional<std::string_view> AttributeValue(std::string_view attributes, std::string_view name);

}  // namespace tarnwell::feed
