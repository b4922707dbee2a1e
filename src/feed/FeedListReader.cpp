#include "feed/FeedListReader.h"

#include <algorithm>

namespace tarnwell::feed {

namespace {

constexpr auto npos = std::string::npos;

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first position from which mark may still begin once more text comes,
// when it begins nowhere in text.
std::size_t tailStart(const std::string& text, const std::string& mark) {
    return text.size() < mark.size() ? 0 : text.size() - mark.size() + 1;
}

}  // namespace

FeedListReader::FeedListReader(const std::string& path, const FeedDecoder& surveyed,
                               std::string_view list, std::string_view element,
                               std::size_t pieceSize)
    : m_file(path),
      m_surveyed(surveyed),
      m_decoder(surveyed),
      m_startMark("<" + std::string(list) + ">"),
      m_endMark("</" + std::string(list) + ">"),
      m_element(element),
      m_piece(std::max<std::size_t>(pieceSize, 1), '\0') {
    m_decoder.start();
}

std::optional<ListElement> FeedListReader::next() {
    if (m_stage == Stage::Seeking) findBlock();
    if (m_stage == Stage::Done) return std::nullopt;
    const std::size_t nameEnd = m_element.size() + 1;
    for (;;) {
        dropRead();
        const bool wholeBlock = m_blockEnd != npos || m_ended;
        // Without the block's end in the window, only the text before m_scan
        // is known to lie before it.
        const std::size_t end = m_blockEnd != npos ? m_blockEnd
                                : wholeBlock       ? m_text.size()
                                                   : m_scan;
        const std::string_view known = std::string_view(m_text).substr(m_cursor, end - m_cursor);
        std::string_view rest = known;
        auto element = NextListElement(rest, m_element);
        const std::size_t used =
            rest.empty() ? known.size() : static_cast<std::size_t>(rest.data() - known.data());
        if (wholeBlock) {
            if (!element) {
                m_stage = Stage::Done;
                m_text.clear();
                m_text.shrink_to_fit();
                return std::nullopt;
            }
            m_cursor += used;
            return element;
        }
        // What is cut from the known text is what the whole text gives once
        // all the element depends on is known. A closed one depends on the
        // text up to its end tag: a later start tag cannot come before it. An
        // open one runs to the next element's start, which counts only once
        // the character after its name is known to confirm it.
        if (!element) {
            // A start tag cut by the window may begin in the last characters.
            if (known.size() > nameEnd) m_cursor += known.size() - nameEnd;
        } else if (element->closed || used + nameEnd < known.size()) {
            m_cursor += used;
            return element;
        } else {
            // The element begins here: the text before it is no longer needed.
            m_cursor += static_cast<std::size_t>(element->whole.data() - known.data()) - nameEnd;
        }
        // Growing the window by what it holds unread keeps the searches above
        // linear in an element's size, however small the pieces.
        readMore(m_text.size() - m_cursor);
    }
}

void FeedListReader::findBlock() {
    for (;;) {
        const std::size_t at = m_text.find(m_startMark, m_scan);
        if (at != npos) {
            beginBlock(at + m_startMark.size());
            return;
        }
        m_scan = std::max(m_scan, tailStart(m_text, m_startMark));
        if (m_ended) break;
        m_text.erase(0, m_scan);
        m_scan = 0;
        readMore(1);
    }
    // Without its start mark the block begins as many characters into the text
    // as the mark has, less one, as base::TextAfter cuts it.
    restart();
    std::size_t skip = 0;
    for (char c : m_startMark)
        if (!isContinuation(c)) ++skip;
    skip = skip > 0 ? skip - 1 : 0;
    std::size_t pos = 0;
    for (;;) {
        // The decoder appends whole characters: a character ends at the end of
        // the window or at the next character's start.
        while (skip > 0 && pos < m_text.size()) {
            ++pos;
            while (pos < m_text.size() && isContinuation(m_text[pos])) ++pos;
            --skip;
        }
        if (skip == 0 || m_ended) break;
        readMore(1);
    }
    beginBlock(pos);
}

void FeedListReader::beginBlock(std::size_t start) {
    m_stage = Stage::InBlock;
    m_cursor = start;
    m_scan = start;
    findBlockEnd();
}

void FeedListReader::findBlockEnd() {
    const std::size_t at = m_text.find(m_endMark, m_scan);
    if (at != npos)
        m_blockEnd = at;
    else
        m_scan = std::max(m_scan, tailStart(m_text, m_endMark));
}

void FeedListReader::readMore(std::size_t atLeast) {
    const std::size_t target = m_text.size() + std::max<std::size_t>(atLeast, 1);
    while (!m_ended && m_text.size() < target) {
        const std::size_t got = m_file.read(m_piece.data(), m_piece.size());
        if (got == 0) {
            m_decoder.finish(m_text);
            m_ended = true;
        } else {
            m_decoder.decode(std::string_view(m_piece.data(), got), m_text);
        }
    }
    if (m_stage == Stage::InBlock && m_blockEnd == npos) findBlockEnd();
}

void FeedListReader::restart() {
    m_file.rewind();
    m_decoder = m_surveyed;
    m_decoder.start();
    m_text.clear();
    m_ended = false;
    m_scan = 0;
}

// Lets go of the text before the cursor once it is as long as what is left,
// so moving what is left costs no more than reading what went.
void FeedListReader::dropRead() {
    if (m_cursor == 0 || m_cursor < m_text.size() - m_cursor) return;
    m_text.erase(0, m_cursor);
    m_scan = m_scan > m_cursor ? m_scan - m_cursor : 0;
    if (m_blockEnd != npos) m_blockEnd -= m_cursor;
    m_cursor = 0;
}

}  // namespace tarnwell::feed
