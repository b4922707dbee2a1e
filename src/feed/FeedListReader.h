#pragma once
// Reads one list of a feed file, its categories or its offers, element by
// element through a window of working text, so a feed of any size costs a few
// pieces of memory. The window grows only as far as one element needs: a
// broken offer that runs on for megabytes is held whole, then let go.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "feed/FeedDecoder.h"
#include "feed/FeedElements.h"
#include "feed/FeedFile.h"

namespace tarnwell::feed {

class FeedListReader {
public:
    static constexpr std::size_t kPieceSize = 1 << 18;

    // The elements named element (e.g. "offer") of the list named list (e.g.
    // "offers") in the feed at path, decoded as surveyed says; pieceSize bytes
    // are read at a time. Throws std::runtime_error naming the path when the
    // file cannot be read.
    FeedListReader(const std::string& path, const FeedDecoder& surveyed, std::string_view list,
                   std::string_view element, std::size_t pieceSize = kPieceSize);

    // The next element, exactly as NextListElement cuts it from the whole
    // working text's block TextBefore(TextAfter(text, "<list>"), "</list>");
    // nothing after the last. Its views stay valid until the next call.
    std::optional<ListElement> next();

private:
    enum class Stage { Seeking, InBlock, Done };

    void findBlock();
    void beginBlock(std::size_t start);
    void findBlockEnd();
    void readMore(std::size_t atLeast);
    void restart();
    void dropRead();

    FeedFile m_file;
    FeedDecoder m_surveyed;
    FeedDecoder m_decoder;
    std::string m_startMark;
    std::string m_endMark;
    std::string m_element;
    std::string m_piece;
    // Working text from somewhere in the feed on: the window.
    std::string m_text;
    bool m_ended = false;  // the window reaches the end of the working text
    Stage m_stage = Stage::Seeking;
    // Where the block's unread part begins in the window.
    std::size_t m_cursor = 0;
    // No mark searched for (the block's start while seeking it, else its end)
    // begins before this position in the window.
    std::size_t m_scan = 0;
    // Where the block ends in the window, once its end mark is read.
    std::size_t m_blockEnd = std::string::npos;
};

}  // namespace tarnwell::feed
