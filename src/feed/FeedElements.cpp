/*
 * Cuts list elements and their attributes out of working text by plain string search.
 * NextListElement finds a start tag with FindStartTag and bounds the element's body by the next
 * start tag of that name. StartTagEnd then finds where the start tag closes, and FindEndTag looks
 * for the end tag only inside that body. AttributeValue reads the attributes NextListElement
 * returned. No state is kept between calls, and every view returned points into the caller's text.
 */
#include "feed/FeedElements.h"

#include <string>

namespace tarnwell::feed {

namespace {

constexpr auto npos = std::string_view::npos;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool endsName(char c) {
    return isBlank(c) || c == '>' || c == '/';
}

}  // namespace

std::size_t FindStartTag(std::string_view text, std::string_view name, std::size_t pos) {
    for (;;) {
        pos = text.find('<', pos);
        if (pos == npos) return npos;
        const std::size_t after = pos + 1 + name.size();
        // A name cut off by the end of text makes compare fail. A name that ends exactly at the
        // end of text still counts, as the tag may have been cut there. For name "offer",
        // "<offers" fails on the "s", and "<offer>" matches.
        if (text.compare(pos + 1, name.size(), name) == 0 &&
            (after >= text.size() || endsName(text[after])))
            return pos;
        // Steps past this "<" so the same place is not found again.
        ++pos;
    }
}

std::optional<TagSpan> FindEndTag(std::string_view text, std::string_view name) {
    std::string mark("</");
    mark.append(name);
    // "</offer" also matches the front of "</offers>". The check below then meets "s" instead of
    // ">", rejects it, and searches again one character on.
    for (std::size_t pos = 0; (pos = text.find(mark, pos)) != npos; ++pos) {
        std::size_t i = pos + mark.size();
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i < text.size() && text[i] == '>') return TagSpan{pos, i + 1};
    }
    return std::nullopt;
}

std::size_t StartTagEnd(std::string_view text) {
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a ">" or "<" belongs to the value and ends nothing.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        } else if (c == '<') {
            return npos;  // the next tag began: this one never closed
        }
    }
    return npos;
}

std::optional<ListElement> NextListElement(std::string_view& block, std::string_view name) {
    const std::size_t start = FindStartTag(block, name);
    if (start == npos) {
        block = {};
        return std::nullopt;
    }
    const std::size_t bodyStart = start + 1 + name.size();
    // The next start tag of the same name bounds the body, so a missing end tag cannot pull in
    // later elements.
    const std::size_t next = FindStartTag(block, name, bodyStart);
    const std::string_view body = block.substr(bodyStart, next == npos ? npos : next - bodyStart);

    ListElement element;
    const std::size_t tagEnd = StartTagEnd(body);
    // The start tag never closed: the whole body stands as attributes, and the block resumes at
    // the next element.
    if (tagEnd == npos) {
        element.attributes = body;
        element.whole = body;
        element.closed = false;
        block = next == npos ? std::string_view() : block.substr(next);
        return element;
    }
    // For body ' id="1"/>', tagEnd is 8, the attributes are ' id="1"' and the block resumes after
    // ">".
    if (tagEnd > 0 && body[tagEnd - 1] == '/') {
        element.attributes = body.substr(0, tagEnd - 1);
        element.whole = body.substr(0, tagEnd + 1);
        block = block.substr(bodyStart + tagEnd + 1);
        return element;
    }
    element.attributes = body.substr(0, tagEnd);
    const std::string_view rest = body.substr(tagEnd + 1);
    // end is relative to rest, so the block resumes at bodyStart + tagEnd + 1 + end->end.
    if (const auto end = FindEndTag(rest, name)) {
        element.content = rest.substr(0, end->begin);
        element.whole = body.substr(0, tagEnd + 1 + end->begin);
        block = block.substr(bodyStart + tagEnd + 1 + end->end);
    } else {
        element.content = rest;
        element.whole = body;
        element.closed = false;
        block = next == npos ? std::string_view() : block.substr(next);
    }
    return element;
}

std::optional<std::string_view> AttributeValue(std::string_view attributes, std::string_view name) {
    std::size_t i = 0;
    const std::size_t n = attributes.size();
    while (i < n) {
        while (i < n && (isBlank(attributes[i]) || attributes[i] == '/')) ++i;
        const std::size_t nameStart = i;
        while (i < n && !isBlank(attributes[i]) && attributes[i] != '=' && attributes[i] != '/')
            ++i;
        const std::string_view found = attributes.substr(nameStart, i - nameStart);
        while (i < n && isBlank(attributes[i])) ++i;
        if (i >= n || attributes[i] != '=') {
            if (i == nameStart) ++i;  // a stray character: step over it
            continue;
        }
        ++i;
        while (i < n && isBlank(attributes[i])) ++i;
        std::string_view value;
        if (i < n && (attributes[i] == '"' || attributes[i] == '\'')) {
            const char quote = attributes[i++];
            // An unclosed quote makes the value run to the end of the attributes.
            const std::size_t close = attributes.find(quote, i);
            const std::size_t end = close == npos ? n : close;
            value = attributes.substr(i, end - i);
            i = close == npos ? n : close + 1;
        } else {
            const std::size_t valueStart = i;
            while (i < n && !isBlank(attributes[i])) ++i;
            value = attributes.substr(valueStart, i - valueStart);
        }
        // Matching is exact and case-sensitive, and the first attribute of that name wins.
        if (found == name) return value;
    }
    return std::nullopt;
}

}  // namespace tarnwell::feed
