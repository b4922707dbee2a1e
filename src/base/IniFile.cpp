/*
 * Keeps an INI file as its lines, each with its own ending, so save writes back untouched lines,
 * comments and blanks byte for byte. load picks the encoding once (UTF-8 mark, then valid UTF-8,
 * else Windows-1251) and stores UTF-8 text. Reads find the first matching section and the first
 * matching key in it, folding ASCII case only. writeString edits a value in place or inserts a
 * line, and save writes the whole file atomically with mode 0600.
 */
#include "base/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/AtomicFile.h"
#include "base/Encoding.h"
#include "base/TextRoutines.h"

namespace tarnwell::base {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// No '\n' here: parse has already split the text at it.
constexpr std::string_view kBlanks = " \t\v\f\r";
constexpr std::size_t npos = std::string::npos;

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == npos) return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Only ASCII letters fold, so names with Cyrillic letters must match byte for byte.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

bool isComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The name of a "[name]" line; false for any other line.
bool headerName(std::string_view text, std::string_view& name) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty() || trimmed.front() != '[') return false;
    // Text after the first ']' is ignored: "[ Shop ] ; x" names Shop.
    const std::size_t close = trimmed.find(']');
    if (close == npos) return false;
    name = trim(trimmed.substr(1, close - 1));
    return true;
}

// The key and the value of a "key=value" line; false for any other line.
bool keyValue(std::string_view text, std::string_view& key, std::string_view& value) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty() || isComment(trimmed) || trimmed.front() == '[') return false;
    // The first '=' splits, so "k = a=b" gives key k and value a=b; comment lines and headers are
    // never entries.
    const std::size_t eq = trimmed.find('=');
    if (eq == npos) return false;
    key = trim(trimmed.substr(0, eq));
    if (key.empty()) return false;
    value = trim(trimmed.substr(eq + 1));
    return true;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != npos;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// The lines are cleared first, so a missing file (false) leaves an empty document that save can
// still write; any other failure throws.
bool IniFile::load(const std::string& path) {
    m_lines.clear();
    m_bom = false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (errno == ENOENT) return false;
        throw std::runtime_error("Не удалось прочитать файл " + path + ": " + std::strerror(errno));
    }
    std::string bytes;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
    if (std::ferror(file.get())) {
        throw std::runtime_error("Не удалось прочитать файл " + path + ": " + std::strerror(errno));
    }

    std::string_view content = bytes;
    if (content.starts_with(kBom)) {
        m_bom = true;
        content.remove_prefix(kBom.size());
        // The mark declares UTF-8: a stray bad byte costs one character, whereas
        // reading it as Windows-1251 would garble every letter at the next save.
        parse(base::SanitizeUtf8(content));
    } else if (base::IsValidUtf8(content)) {
        // Without the mark, text that is valid UTF-8 is kept as it is; only invalid text is taken
        // for Windows-1251.
        parse(content);
    } else {
        parse(base::Cp1251ToUtf8(content));
    }
    return true;
}

void IniFile::parse(std::string_view text) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        if (lf == npos) {
            m_lines.push_back({std::string(text), ""});
            break;
        }
        // Only '\n' ends a line, and a '\r' right before it goes into the ending: "a\r\nb" gives
        // ("a", CR LF) and ("b", no ending), and a final '\n' adds no empty line.
        const bool crlf = lf > 0 && text[lf - 1] == '\r';
        m_lines.push_back({std::string(text.substr(0, crlf ? lf - 1 : lf)), crlf ? "\r\n" : "\n"});
        text.remove_prefix(lf + 1);
    }
}

// The first matching header wins; keys under a later section of the same name are never read.
std::size_t IniFile::findSection(std::string_view section) const {
    std::string_view name;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (headerName(m_lines[i].text, name) && sameName(name, section)) return i;
    }
    return npos;
}

// Searches up to the next header; the value is a view into m_lines and lasts only until they
// change.
IniFile::Entry IniFile::findKey(std::size_t header, std::string_view key) const {
    std::string_view name;
    std::string_view value;
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        if (headerName(m_lines[i].text, name)) break;
        if (keyValue(m_lines[i].text, name, value) && sameName(name, key)) return {i, value};
    }
    return {npos, {}};
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::size_t header = findSection(section);
    if (header == npos) return std::string(defaultValue);
    const Entry entry = findKey(header, key);
    return std::string(entry.index == npos ? defaultValue : entry.value);
}

std::vector<std::pair<std::string, std::string>> IniFile::readSection(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const std::size_t header = findSection(section);
    if (header == npos) return entries;
    std::string_view name;
    std::string_view value;
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        if (headerName(m_lines[i].text, name)) break;
        if (!keyValue(m_lines[i].text, name, value)) continue;
        // A repeated key keeps its first value, matching what readString returns.
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const auto& e) { return sameName(e.first, name); });
        if (!seen) entries.emplace_back(std::string(name), std::string(value));
    }
    return entries;
}

int IniFile::readInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::size_t header = findSection(section);
    if (header == npos) return defaultValue;
    const Entry entry = findKey(header, key);
    if (entry.index == npos) return defaultValue;
    // An unparsable value reads as the default, like a missing one.
    try {
        return base::ParseInt(entry.value);
    } catch (const base::ConversionError&) {
        return defaultValue;
    }
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string where = "[" + std::string(section) + "] " + std::string(key);
    // Names that would not read back as written are refused: ']' ends a header early, '=' splits a
    // key, and a line break would split the line.
    if (trim(section).empty() || section.find(']') != npos || hasLineBreak(section) ||
        trim(key).empty() || key.find('=') != npos || hasLineBreak(key)) {
        throw std::invalid_argument("Недопустимое имя параметра " + where);
    }
    if (hasLineBreak(value)) {
        throw std::invalid_argument("Значение параметра " + where + " содержит перевод строки");
    }

    const std::size_t header = findSection(section);
    if (header == npos) {
        // A new section goes at the end, after one blank line unless the file is empty or already
        // ends with a blank line.
        if (!m_lines.empty() && !trim(m_lines.back().text).empty()) {
            insertLine(m_lines.size(), "");
        }
        insertLine(m_lines.size(), "[" + std::string(section) + "]");
        insertLine(m_lines.size(), std::string(key) + "=" + std::string(value));
        return;
    }

    const Entry entry = findKey(header, key);
    if (entry.index != npos) {
        // An unchanged value leaves the line untouched.
        if (entry.value == value) return;
        // Keep the key as spelt in the file and the blanks around "=".
        std::string& text = m_lines[entry.index].text;
        const std::size_t eq = text.find('=');
        // Replaces from the first non-blank after '=': "k = old" becomes "k = new". An empty
        // value, or a line with no old value, cuts right after '=', so "k = old" becomes "k =".
        std::size_t start = value.empty() ? eq + 1 : text.find_first_not_of(kBlanks, eq + 1);
        if (start == npos) start = eq + 1;
        text.erase(start);
        text.append(value);
        return;
    }

    // After the section's last entry, so its trailing comments and blank lines
    // (which usually belong to the next section) stay below the new key.
    std::size_t last = header;
    std::string_view name;
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        if (headerName(m_lines[i].text, name)) break;
        const std::string_view trimmed = trim(m_lines[i].text);
        // last ends on the section's last key line: for a, b, ";c" and a blank, the new key goes
        // right after b.
        if (!trimmed.empty() && !isComment(trimmed)) last = i;
    }
    insertLine(last + 1, std::string(key) + "=" + std::string(value));
}

void IniFile::insertLine(std::size_t index, std::string text) {
    const std::string ending = newLineEnding();
    // The file's last line may have no ending; it gets one so it does not run into the inserted
    // line.
    if (index > 0 && m_lines[index - 1].ending.empty()) m_lines[index - 1].ending = ending;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index),
                   Line{std::move(text), ending});
}

std::string IniFile::newLineEnding() const {
    for (const Line& line : m_lines) {
        if (!line.ending.empty()) return line.ending;
    }
    // The first ending found keeps the file's style; a file with none gets CR LF.
    return "\r\n";
}

void IniFile::save(const std::string& path) const {
    std::string content;
    // The mark is written back when the file had one; the text is UTF-8 either way, even if it was
    // read as Windows-1251.
    if (m_bom) content.append(kBom);
    for (const Line& line : m_lines) {
        content += line.text;
        content += line.ending;
    }
    // AtomicFileWriter sets 0600 with fchmod, so the umask does not widen or narrow it.
    WriteFileAtomically(path, content, 0600);
}

}  // namespace tarnwell::base
