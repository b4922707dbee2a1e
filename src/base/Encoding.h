#pragma once
// Conversions of supplier bytes into the program's UTF-8 text.

#include <string>
#include <string_view>

namespace tarnwell::base {

// Windows-1251 bytes to UTF-8 (the one undefined byte, 0x98, becomes U+FFFD).
std::string Cp1251ToUtf8(std::string_view bytes);
// UTF-8 that is already valid stays; every ill-formed sequence becomes U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);
// What a UTF-8 sequence led by a byte needs: the number of continuation bytes
// (0 for a byte that leads none) and the range the first of them must lie in
// (no overlong forms, no surrogates, nothing above U+10FFFF); later ones lie
// in 0x80..0xBF.
struct Utf8Lead {
    int continuations = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};
Utf8Lead Utf8LeadOf(unsigned char byte);

bool IsValidUtf8(std::string_view bytes);
// UTF-16 (little or big endian, without BOM) to UTF-8; unpaired surrogates
// become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
// Appends code point cp as UTF-8 (cp must be a Unicode scalar value).
void AppendUtf8(std::string& out, char32_t cp);
// Number of code points in valid UTF-8 text (continuation bytes not counted).
std::size_t CharCount(std::string_view text);

}  // namespace tarnwell::base
