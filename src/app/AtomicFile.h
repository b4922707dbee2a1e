#pragma once
// Writes a file so that readers see either the old or the whole new content:
// the bytes go to a temporary file beside it, which is renamed over it.

#include <string>
#include <string_view>

namespace tarnwell::app {

// Throws std::runtime_error naming path when the file cannot be written.
void WriteFileAtomically(const std::string& path, std::string_view content,
                         unsigned permissions = 0644);

}  // namespace tarnwell::app
