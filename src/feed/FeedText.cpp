/*
 * Builds working text from a feed file in two passes over one FeedFile: surveyFile feeds fixed
 * pieces to a FeedDecoder so it can choose an encoding, then LoadFeedText rewinds and decodes
 * every piece into a single string.
 */
#include "feed/FeedText.h"

#include <utility>

#include "feed/FeedFile.h"

namespace tarnwell::feed {

namespace {

constexpr std::size_t kPiece = 1 << 18;

FeedDecoder surveyFile(FeedFile& file, std::int64_t utf) {
    FeedDecoder decoder(utf);
    std::string piece(kPiece, '\0');
    // The survey stops at the first piece that survey answers false to, so it may not read the
    // whole file.
    while (const std::size_t got = file.read(piece.data(), piece.size()))
        if (!decoder.survey(std::string_view(piece.data(), got))) break;
    return decoder;
}

}  // namespace

FeedEncodingChoice ChooseFeedEncoding(std::string_view bytes, std::int64_t utf) {
    FeedDecoder decoder(utf);
    decoder.survey(bytes);
    return decoder.choice();
}

FeedDecoder SurveyFeedFile(const std::string& path, std::int64_t utf) {
    FeedFile file(path);
    return surveyFile(file, utf);
}

std::string LoadFeedText(const std::string& path, std::int64_t utf, std::string* warning) {
    FeedFile file(path);
    FeedDecoder decoder = surveyFile(file, utf);
    // The survey has consumed the file, so decoding must start again from its first byte.
    file.rewind();
    decoder.start();
    std::string text;
    std::string piece(kPiece, '\0');
    while (const std::size_t got = file.read(piece.data(), piece.size()))
        decoder.decode(std::string_view(piece.data(), got), text);
    decoder.finish(text);
    if (warning) {
        // An empty warning leaves the caller's string untouched.
        if (std::string line = decoder.warning(); !line.empty()) *warning = std::move(line);
    }
    return text;
}

}  // namespace tarnwell::feed
