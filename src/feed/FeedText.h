#pragma once
// Reads a supplier's feed file into the working text the importers cut apart:
// UTF-8, every line ended by CR LF.

#include <cstdint>
#include <string>
#include <string_view>

#include "feed/FeedDecoder.h"

namespace tarnwell::feed {

// How a feed is decoded, by what the feed says of itself first: a byte-order
// mark decides (EF BB BF UTF-8, FF FE UTF-16LE, FE FF UTF-16BE); else the
// encoding named in the XML declaration ("windows-1251", "cp1251", "utf-8",
// in any letter case); only a feed that names none follows the supplier's
// setting, utf == 1 for UTF-8 and any other value for Windows-1251.
FeedEncodingChoice ChooseFeedEncoding(std::string_view bytes, std::int64_t utf);

// A decoder that has surveyed the feed at path, ready to decode it from its
// first byte. A file that cannot be read throws std::runtime_error naming the
// path.
FeedDecoder SurveyFeedFile(const std::string& path, std::int64_t utf);

// The feed at path as working text, decoded as ChooseFeedEncoding says. A feed
// to be read as UTF-8 that is not valid UTF-8 is read as Windows-1251 instead,
// and warning (when given) receives a line for the user saying so; a garbled
// name in every product would be worse. NULs are dropped (XML forbids them;
// the text after one is kept); lines end at CR LF, CR or LF and are joined
// with CR LF after every line. A file that cannot be read throws
// std::runtime_error naming the path.
std::string LoadFeedText(const std::string& path, std::int64_t utf, std::string* warning = nullptr);

}  // namespace tarnwell::feed
