#include "run/FeedCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace tarnwell::run {

namespace {

constexpr auto npos = std::string_view::npos;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// UTF-16 reduced to one byte per unit: ASCII stays, everything else is "?".
// Enough to find the markup.
std::string narrowUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

// Where the tag name `name` (written with its "<" or "</") last begins as a
// whole name: followed by a blank, ">", "/" or the end of the text (so
// "<offer" is not "<offers>").
// npos when it never does.
std::size_t lastTag(std::string_view text, std::string_view name) {
    std::size_t from = npos;
    for (;;) {
        const std::size_t at = text.rfind(name, from);
        if (at == npos) return npos;
        const std::size_t after = at + name.size();
        // A text that ends right after the name was cut inside that tag.
        if (after == text.size()) return at;
        if (const char c = text[after]; isBlank(c) || c == '>' || c == '/') return at;
        if (at == 0) return npos;
        from = at - 1;
    }
}

// The last end tag "</name>" (blanks allowed before its ">"), or npos.
std::size_t lastEndTag(std::string_view text, std::string_view name) {
    const std::string open = "</" + std::string(name);
    std::size_t from = npos;
    for (;;) {
        const std::size_t at = text.rfind(open, from);
        if (at == npos) return npos;
        std::size_t i = at + open.size();
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i < text.size() && text[i] == '>') return at;
        if (at == 0) return npos;
        from = at - 1;
    }
}

// The document's end tag must follow the last "<offer" or "<categories" (at
// offer and categories in text, npos when absent; not both).
std::string endDefect(std::string_view text, std::string_view root, std::size_t offer,
                      std::size_t categories) {
    const std::size_t end = lastEndTag(text, root);
    const std::size_t content = offer != npos ? offer : categories;
    const std::size_t last = categories == npos ? content : std::max(content, categories);
    if (end == npos || end < last) {
        return "Неполный файл: нет </" + std::string(root) + "> после последнего " +
               (offer != npos && offer == last ? "предложения <offer>" : "блока <categories>");
    }
    return {};
}

std::string check(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), isBlank)) return "Пустой файл";

    const std::size_t offer = lastTag(text, "<offer");
    const std::size_t categories = lastTag(text, "<categories");
    if (offer == npos && categories == npos)
        return "Не XML-фид: нет ни предложений <offer>, ни блока <categories>";

    std::string_view root = "yml_catalog";
    if (lastTag(text, "<yml_catalog") == npos) {
        if (lastTag(text, "<shop") == npos)
            return "Не XML-фид: нет корневого элемента <yml_catalog> или <shop>";
        root = "shop";
    }
    return endDefect(text, root, offer, categories);
}

}  // namespace

std::string FeedDefect(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return check(narrowUtf16(bytes.substr(2), false));
    if (bytes.starts_with("\xFE\xFF")) return check(narrowUtf16(bytes.substr(2), true));
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return check(bytes);
}

namespace {

// A feed bigger than this is judged by its first and last bytes when they
// tell enough: a daily feed of a million offers is not read into memory
// twice over for a check.
constexpr std::size_t kReadWhole = std::size_t{4} << 20;
constexpr std::size_t kHead = std::size_t{64} << 10;
constexpr std::size_t kTail = std::size_t{2} << 20;

std::string readAt(std::ifstream& file, const std::string& path, std::size_t from,
                   std::size_t size) {
    std::string bytes(size, '\0');
    file.seekg(static_cast<std::streamoff>(from));
    file.read(bytes.data(), static_cast<std::streamsize>(size));
    if (!file) throw std::runtime_error("Cannot read file \"" + path + "\"");
    return bytes;
}

// FeedDefect's verdict from the head and the tail of a big feed, or nothing
// when they do not settle it (the whole text must be read then). The last
// "<offer" or "<categories" and the end tag after it are in the tail of any
// whole feed; the root's start tag is in its head.
std::optional<std::string> defectByEnds(std::string_view head, std::string_view tail) {
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return std::nullopt;
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    // A tag cut by the head's end is no tag.
    head = head.substr(0, head.size() > 64 ? head.size() - 64 : 0);
    if (std::all_of(head.begin(), head.end(), isBlank)) return std::nullopt;
    if (lastTag(head, "<yml_catalog") == npos) return std::nullopt;
    const std::size_t offer = lastTag(tail, "<offer");
    const std::size_t categories = lastTag(tail, "<categories");
    if (offer == npos && categories == npos) return std::nullopt;
    return endDefect(tail, "yml_catalog", offer, categories);
}

}  // namespace

std::string FeedFileDefect(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int error = errno;
        throw std::runtime_error("Cannot open file \"" + path + "\": " + std::strerror(error));
    }
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0));
    if (size > kReadWhole) {
        const std::string head = readAt(file, path, 0, kHead);
        const std::string tail = readAt(file, path, size - kTail, kTail);
        if (const auto defect = defectByEnds(head, tail)) return *defect;
    }
    return FeedDefect(readAt(file, path, 0, size));
}

}  // namespace tarnwell::run
