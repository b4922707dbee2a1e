#include "feed/FeedText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "base/Encoding.h"

namespace tarnwell::feed {

using base::Cp1251ToUtf8;
using base::SanitizeUtf8;
using base::Utf16ToUtf8;

namespace {

enum class Source { Cp1251, Utf8, Utf16Le, Utf16Be };

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void throwFileError(const std::string& path, int error) {
    throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(error));
}

std::string readBytes(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throwFileError(path, errno);
    std::string bytes;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
        std::rewind(file.get());
    }
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
    if (std::ferror(file.get())) throwFileError(path, errno);
    return bytes;
}

// A piece of text is decoded a window at a time, so the whole text never
// exists twice over in its encoded and in its decoded form.
constexpr std::size_t kWindow = 1 << 20;

// Appends text with its line breaks made CR LF and its NULs dropped, decoding
// each window with decode. Every window ends before an ASCII byte, which
// never continues a UTF-8 sequence, so a window never splits a character.
template <typename Decode>
void appendLines(std::string& out, std::string_view text, Decode decode) {
    std::string window;
    window.reserve(kWindow + kWindow / 8);
    std::size_t pos = 0;
    bool skipLf = false;  // the previous window ended with CR
    bool lineOpen = false;
    while (pos < text.size()) {
        std::size_t end = std::min(text.size(), pos + kWindow);
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
        window.clear();
        for (std::size_t i = pos; i < end; ++i) {
            const char c = text[i];
            // NUL is a character XML forbids: it goes, the text after it stays.
            if (c == '\0') continue;
            if (c == '\n' && skipLf) {
                skipLf = false;
                continue;
            }
            skipLf = false;
            if (c == '\r' || c == '\n') {
                window += "\r\n";
                lineOpen = false;
                if (c == '\r') {
                    if (i + 1 < end && text[i + 1] == '\n')
                        ++i;
                    else
                        skipLf = i + 1 == end;
                }
            } else {
                window += c;
                lineOpen = true;
            }
        }
        out += decode(window);
        pos = end;
    }
    if (lineOpen) out += "\r\n";
}

// The decoded size, a little generously: Windows-1251 letters take two bytes
// in UTF-8 and a few signs three; line feeds gain a CR.
std::size_t estimateSize(std::string_view text, bool eightBit) {
    std::size_t high = 0;
    std::size_t breaks = 0;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            ++high;
        else if (c == '\n' || c == '\r')
            ++breaks;
    }
    return text.size() + breaks + 2 + (eightBit ? high + high / 8 : 0);
}

}  // namespace

std::string LoadFeedText(const std::string& path, std::int64_t utf) {
    std::string bytes = readBytes(path);
    const std::string_view all(bytes);

    Source source = utf == 1 ? Source::Utf8 : Source::Cp1251;
    std::size_t bom = 0;
    if (all.starts_with("\xEF\xBB\xBF")) {
        source = Source::Utf8;
        bom = 3;
    } else if (all.starts_with("\xFF\xFE")) {
        source = Source::Utf16Le;
        bom = 2;
    } else if (all.starts_with("\xFE\xFF")) {
        source = Source::Utf16Be;
        bom = 2;
    }
    const std::string_view body = all.substr(bom);
    std::string out;

    if (source == Source::Utf16Le || source == Source::Utf16Be) {
        std::string decoded = Utf16ToUtf8(body, source == Source::Utf16Be);
        bytes.clear();
        bytes.shrink_to_fit();
        const std::string_view text(decoded);
        out.reserve(estimateSize(text, false));
        appendLines(out, text, [](const std::string& w) -> const std::string& { return w; });
        return out;
    }

    if (source == Source::Utf8) {
        out.reserve(estimateSize(body, false));
        appendLines(out, body, [](std::string_view w) { return SanitizeUtf8(w); });
    } else {
        out.reserve(estimateSize(body, true));
        appendLines(out, body, [](std::string_view w) { return Cp1251ToUtf8(w); });
    }
    return out;
}

}  // namespace tarnwell::feed
