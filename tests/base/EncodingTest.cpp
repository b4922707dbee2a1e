#include "base/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell::base {
namespace {

const std::string kFffd = "\uFFFD";

TEST(EncodingTest, Cp1251HighHalf) {
    // Bytes 0x80..0xFF in order; 0x98 is unassigned.
    const std::string expected =
        "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\uFFFD™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    EXPECT_EQ(Cp1251ToUtf8(bytes), expected);
    EXPECT_EQ(CharCount(Cp1251ToUtf8(bytes)), 128u);
}

TEST(EncodingTest, Cp1251Text) {
    EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2, <offer id=\"1\">"),
              "Привет, <offer id=\"1\">");
    EXPECT_EQ(Cp1251ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(Cp1251ToUtf8(""), "");
}

TEST(EncodingTest, ValidUtf8StaysAsItIs) {
    const std::vector<std::string> cases = {
        "",       "abc",          "Привет",
        "€",      "\U0001F600",   "\xF4\x8F\xBF\xBF",
        "\uFFFD", "\xEF\xBF\xBF", std::string("\0", 1),
    };
    for (const auto& text : cases) {
        EXPECT_TRUE(IsValidUtf8(text)) << text;
        EXPECT_EQ(SanitizeUtf8(text), text);
    }
}

TEST(EncodingTest, IllFormedSequencesBecomeReplacementCharacters) {
    const auto r = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += kFffd;
        return s;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x80", r(1)},
        {"a\xFF"
         "b",
         "a" + r(1) + "b"},
        {"\xC0\xAF", r(2)},      // overlong "/"
        {"\xE0\x80\x80", r(3)},  // overlong three-byte form
        {"\xED\xA0\x80", r(3)},  // a surrogate
        {"\xE2\x82", r(1)},      // truncated: one character lost
        {"\xE2\x82x", r(1) + "x"},
        {"\xF0\x9F\x98", r(1)},
        {"\xF4\x90\x80\x80", r(4)},  // above U+10FFFF
        {"\xF5\x80", r(2)},
        {"\xCF\xF0\xE8", r(3)},  // Windows-1251 read as UTF-8
        {"Цена \xE8 100", "Цена " + r(1) + " 100"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_FALSE(IsValidUtf8(bytes)) << bytes;
        const std::string clean = SanitizeUtf8(bytes);
        EXPECT_EQ(clean, expected);
        EXPECT_TRUE(IsValidUtf8(clean));
    }
}

TEST(EncodingTest, Utf16) {
    struct Case {
        std::string le;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::string("A\0\x1F\x04", 4), "AП"},
        {std::string("\x3D\xD8\x00\xDE", 4), "\U0001F600"},
        {std::string("\x3D\xD8", 2), kFffd},  // high surrogate at the end
        {std::string("\x00\xDE"
                     "A\0",
                     4),
         kFffd + "A"},  // lone low surrogate
        {std::string("\x3D\xD8"
                     "A\0",
                     4),
         kFffd + "A"},                          // high then no low
        {std::string("A\0B", 3), "A" + kFffd},  // odd length
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.le, false), c.expected);
        std::string be = c.le;
        for (std::size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
        EXPECT_EQ(Utf16ToUtf8(be, true), c.expected);
    }
}

TEST(EncodingTest, CharCount) {
    EXPECT_EQ(CharCount(""), 0u);
    EXPECT_EQ(CharCount("abc"), 3u);
    EXPECT_EQ(CharCount("Привет"), 6u);
    EXPECT_EQ(CharCount("\U0001F600"), 1u);
    EXPECT_EQ(CharCount("€a"), 2u);
}

}  // namespace
}  // namespace tarnwell::base
