#pragma once
// Reads a supplier's feed file into the working text the importers cut apart:
// UTF-8, every line ended by CR LF.

#include <cstdint>
#include <string>

namespace tarnwell::feed {

// A byte-order mark decides the decoding (EF BB BF UTF-8, FF FE UTF-16LE,
// FE FF UTF-16BE) whatever utf says; without one, utf == 1 means UTF-8 (each
// ill-formed sequence becomes U+FFFD) and any other value Windows-1251. NULs
// are dropped (XML forbids them; the text after one is kept); lines end at
// CR LF, CR or LF and are joined with CR LF after every line. A file that cannot be read throws
// std::runtime_error naming the path.
std::string LoadFeedText(const std::string& path, std::int64_t utf);

}  // namespace tarnwell::feed
