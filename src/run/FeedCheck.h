#pragma once
// Tells a whole supplier feed from what a server may hand over instead: a body
// cut off mid-transfer, an HTML page, an empty answer. Only the markup is
// looked at, which is ASCII in Windows-1251 and UTF-8 alike (UTF-16 with its
// byte-order mark is read too); nothing is parsed.

#include <string>
#include <string_view>

namespace tarnwell::run {

// Why bytes are not a whole feed, or an empty text when they are one. A feed
// holds an "<offer" or a "<categories>" block, and the end tag of its document
// ("</yml_catalog>", or "</shop>" for a feed without that root) comes after
// the last of them. Blanks, a byte-order mark and NULs are allowed anywhere.
std::string FeedDefect(std::string_view bytes);

// FeedDefect of the file's content. Throws std::runtime_error naming path when
// the file cannot be read.
std::string FeedFileDefect(const std::string& path);

}  // namespace tarnwell::run
