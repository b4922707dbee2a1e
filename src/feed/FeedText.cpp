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
using base::IsValidUtf8;
using base::SanitizeUtf8;
using base::Utf16ToUtf8;

namespace {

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

// The value of encoding="..." (or '...') in an XML declaration at the start
// of the text, empty when there is none.
std::string declaredEncoding(std::string_view bytes) {
    if (!bytes.starts_with("<?xml")) return {};
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    std::size_t i = at + 8;
    while (i < declaration.size() &&
           (declaration[i] == ' ' || declaration[i] == '=' || declaration[i] == '\t'))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
    const char quote = declaration[i];
    const std::size_t end = declaration.find(quote, i + 1);
    if (end == std::string_view::npos) return {};
    std::string name(declaration.substr(i + 1, end - i - 1));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

}  // namespace

FeedEncodingChoice ChooseFeedEncoding(std::string_view bytes, std::int64_t utf) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return {FeedEncoding::Utf8, 3};
    if (bytes.starts_with("\xFF\xFE")) return {FeedEncoding::Utf16Le, 2};
    if (bytes.starts_with("\xFE\xFF")) return {FeedEncoding::Utf16Be, 2};
    const std::string name = declaredEncoding(bytes);
    if (name == "windows-1251" || name == "cp1251" || name == "win-1251" || name == "cp-1251")
        return {FeedEncoding::Cp1251, 0};
    if (name == "utf-8" || name == "utf8") return {FeedEncoding::Utf8, 0};
    return {utf == 1 ? FeedEncoding::Utf8 : FeedEncoding::Cp1251, 0};
}

std::string LoadFeedText(const std::string& path, std::int64_t utf, std::string* warning) {
    std::string bytes = readBytes(path);
    const std::string_view all(bytes);

    const FeedEncodingChoice choice = ChooseFeedEncoding(all, utf);
    FeedEncoding source = choice.encoding;
    const std::size_t bom = choice.bomSize;
    const std::string_view body = all.substr(bom);
    std::string out;

    if (source == FeedEncoding::Utf8 && !IsValidUtf8(body)) {
        source = FeedEncoding::Cp1251;
        if (warning)
            *warning =
                "файл не в кодировке UTF-8, прочитан как Windows-1251; проверьте "
                "«Кодировка» поставщика";
    }

    if (source == FeedEncoding::Utf16Le || source == FeedEncoding::Utf16Be) {
        std::string decoded = Utf16ToUtf8(body, source == FeedEncoding::Utf16Be);
        bytes.clear();
        bytes.shrink_to_fit();
        const std::string_view text(decoded);
        out.reserve(estimateSize(text, false));
        appendLines(out, text, [](const std::string& w) -> const std::string& { return w; });
        return out;
    }

    if (source == FeedEncoding::Utf8) {
        out.reserve(estimateSize(body, false));
        appendLines(out, body, [](std::string_view w) { return SanitizeUtf8(w); });
    } else {
        out.reserve(estimateSize(body, true));
        appendLines(out, body, [](std::string_view w) { return Cp1251ToUtf8(w); });
    }
    return out;
}

}  // namespace tarnwell::feed
