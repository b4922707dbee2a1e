/*
 * Reads the cell values of an .xlsx workbook, a zip package of XML parts, opened with libzip and
 * parsed with expat's streaming SAX interface. The constructor follows the package relationships
 * from the root to the workbook part, reads its worksheet list and each sheet's part name, and
 * notes where the shared strings part is. Package::parse streams one part in fixed chunks into an
 * XmlHandler subclass, counting the inflated bytes against a size limit and a compression-ratio
 * limit. Handlers may throw inside expat callbacks; the exception is held and rethrown once
 * XML_ParseBuffer returns. readSheet loads the shared strings on its first call, keeps that pool
 * for later sheets, then streams the sheet's part into a SheetValues::Builder.
 */
#include "workbook/XlsxWorkbook.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "base/Encoding.h"
#include "workbook/DateSerial.h"

namespace tarnwell::workbook {
namespace {

// Bytes taken from the part per step, read straight into expat's buffer. Both size limits are
// checked after each step, before that chunk is parsed, so no more than one chunk beyond a limit
// is ever read.
constexpr int kChunk = 64 * 1024;

// zip_discard frees the archive without writing anything back, which fits an archive opened
// read-only.
struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

// An element's or attribute's name without its namespace prefix: generators
// differ in the prefixes they bind ("x:c" and "c" are the same cell).
std::string_view localName(const XML_Char* name) {
    // The parser is created without namespace processing, so expat passes qualified names as
    // written. For example "x:c" gives "c", and "row" comes back unchanged.
    std::string_view view(name);
    const auto colon = view.find(':');
    return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

// The value of an unprefixed attribute (prefixed: one with any prefix, such as
// the relationship id "r:id"), or nullptr.
const char* attribute(const XML_Char** attributes, std::string_view name, bool prefixed = false) {
    // Expat passes attributes as a null-terminated array of name/value pairs, hence the step of
    // two. With prefixed set, "r:id" matches the name "id" but a bare "id" does not. Without it,
    // only the exact name matches.
    for (; *attributes; attributes += 2) {
        const std::string_view full(attributes[0]);
        const auto colon = full.find(':');
        if (prefixed ? (colon != std::string_view::npos && full.substr(colon + 1) == name)
                     : full == name) {
            return attributes[1];
        }
    }
    return nullptr;
}

// Relationship types are URIs that end in a fixed name, such as ".../officeDocument", and are
// matched by that tail.
bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Only the four XML whitespace characters are removed.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

template <typename T>
std::optional<T> parseUnsigned(std::string_view text) {
    // The whole trimmed text must be digits. " 12 " gives 12, while "12a", an empty text and a
    // value too large for T all give nullopt.
    text = trimmed(text);
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDouble(std::string_view text) {
    text = trimmed(text);
    // std::from_chars accepts a leading '-' but not a '+', so a single '+' is dropped first.
    // "+1.5" gives 1.5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    // Text that parses as infinity or NaN is rejected by the isfinite test. "1e999" is rejected
    // because from_chars reports it out of range.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Texts in the package escape characters XML cannot carry (a carriage return,
// for one) as "_xHHHH_", UTF-16 code units; a literal "_x" sequence is itself
// written "_x005F_x...". Spreadsheet programs show the decoded text.
std::optional<char16_t> escapedUnit(std::string_view text, std::size_t at) {
    // The escape needs exactly seven characters: '_', 'x', four hex digits and '_'. "_x000D_"
    // gives 0x000D, while "_x00G1_" gives nullopt because from_chars stops at 'G'.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
        return std::nullopt;
    }
    std::uint16_t unit = 0;
    const auto result = std::from_chars(text.data() + at + 2, text.data() + at + 6, unit, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + at + 6) return std::nullopt;
    return static_cast<char16_t>(unit);
}

void decodeEscapes(std::string& text) {
    // Most texts contain no escape at all and are left untouched.
    if (text.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto unit = escapedUnit(text, i);
        if (!unit) {
            // Bytes that do not start an escape are copied one by one, so UTF-8 sequences pass
            // through unchanged.
            out += text[i++];
            continue;
        }
        i += 7;
        char32_t code = *unit;
        // A high surrogate joins with a following low-surrogate escape. "_xD83D__xDE00_" gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF) {
            const auto low = escapedUnit(text, i);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                i += 7;
            } else {
                // An unpaired high surrogate becomes U+FFFD, and the escape after it, if any, is
                // decoded on its own in the next pass.
                code = 0xFFFD;
            }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        base::AppendUtf8(out, code);
    }
    text = std::move(out);
}

// Base of the SAX handlers. Handlers may throw; the trampolines stop the parser
// and the exception is rethrown once expat has returned, so it never crosses
// expat's C frames.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const XML_Char** attributes) = 0;
    virtual void end(std::string_view name) = 0;
    // Character data is ignored unless a handler overrides this.
    virtual void text(std::string_view) {}

    // Must be called on a parser before it is fed. The handler must outlive the parse, because
    // expat is given this as its user data and the trampolines cast it back.
    void attach(XML_Parser parser) {
        m_parser = parser;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &XmlHandler::onStart, &XmlHandler::onEnd);
        XML_SetCharacterDataHandler(parser, &XmlHandler::onText);
        // Package parts never carry a document type; refusing one shuts out entity
        // expansion of every kind.
        XML_SetStartDoctypeDeclHandler(parser, &XmlHandler::onDoctype);
    }
    // The pending exception is cleared before it is rethrown, so the handler does not carry it
    // into a later parse.
    void rethrowPending() {
        if (m_pending) std::rethrow_exception(std::exchange(m_pending, nullptr));
    }

private:
    template <typename Call>
    static void guarded(void* self, Call&& call) {
        auto* handler = static_cast<XmlHandler*>(self);
        // Once an exception is pending, any callback expat still delivers is skipped, so the first
        // exception is the one reported.
        if (handler->m_pending) return;
        try {
            call(*handler);
        } catch (...) {
            handler->m_pending = std::current_exception();
            // Stopping without the resumable flag makes the running XML_ParseBuffer return an
            // error status, which Package::parse checks for the pending exception.
            XML_StopParser(handler->m_parser, XML_FALSE);
        }
    }
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        guarded(self, [&](XmlHandler& h) { h.start(localName(name), attributes); });
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name) {
        guarded(self, [&](XmlHandler& h) { h.end(localName(name)); });
    }
    static void XMLCALL onText(void* self, const XML_Char* data, int length) {
        guarded(self, [&](XmlHandler& h) {
            h.text(std::string_view(data, static_cast<std::size_t>(length)));
        });
    }
    // The throw goes through guarded like any handler error, so a document type aborts the parse
    // and is reported under the part's name.
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int) {
        guarded(self,
                [](XmlHandler&) { throw std::runtime_error("объявление DOCTYPE недопустимо"); });
    }

    XML_Parser m_parser = nullptr;
    std::exception_ptr m_pending;
};

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // resolved part name; empty for external targets
};

class RelationshipsHandler final : public XmlHandler {
public:
    // base is the folder of the part the relationships belong to, with a trailing slash, such as
    // "xl/", or empty for the package root.
    explicit RelationshipsHandler(std::string base) : m_base(std::move(base)) {}
    std::vector<Relationship> relationships;

    void start(std::string_view name, const XML_Char** attributes) override;
    void end(std::string_view) override {}

private:
    std::string m_base;
};

// A relationship target as a part name: relative to the source part's folder,
// or from the package root when it begins with "/"; "." and ".." resolved,
// %-escapes decoded.
std::string resolveTarget(std::string_view base, std::string_view target) {
    // %-escapes need two hex digits. "%20" becomes a space, while a '%' without two digits after
    // it is kept as is. Backslashes become forward slashes.
    std::string decoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        unsigned value = 0;
        if (target[i] == '%' && i + 2 < target.size() &&
            std::from_chars(target.data() + i + 1, target.data() + i + 3, value, 16).ptr ==
                target.data() + i + 3) {
            decoded += static_cast<char>(value);
            i += 2;
        } else {
            decoded += target[i] == '\\' ? '/' : target[i];
        }
    }
    // A leading '/' is dropped so the name matches the archive's entry names, which carry none.
    // With base "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // "../docProps/app.xml" gives "docProps/app.xml" and "/xl/styles.xml" gives "xl/styles.xml".
    std::string joined = !decoded.empty() && decoded.front() == '/' ? decoded.substr(1)
                                                                    : std::string(base) + decoded;
    std::vector<std::string_view> segments;
    std::string_view rest(joined);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Empty segments from "//" or a trailing slash are skipped.
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            // A ".." with nothing left to remove is dropped, so "../../x" from "xl/" resolves to
            // "x".
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string out;
    for (const auto& segment : segments) {
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

void RelationshipsHandler::start(std::string_view name, const XML_Char** attributes) {
    if (name != "Relationship") return;
    const char* id = attribute(attributes, "Id");
    const char* type = attribute(attributes, "Type");
    const char* target = attribute(attributes, "Target");
    const char* mode = attribute(attributes, "TargetMode");
    // A relationship lacking Id, Type or Target is left out entirely.
    if (!id || !type || !target) return;
    Relationship relationship{id, type, {}};
    // External targets keep an empty target, and the callers skip relationships whose target is
    // empty.
    if (!mode || std::string_view(mode) != "External") {
        relationship.target = resolveTarget(m_base, target);
    }
    relationships.push_back(std::move(relationship));
}

class WorkbookHandler final : public XmlHandler {
public:
    struct Entry {
        std::string name;
        std::string relationshipId;
    };
    std::vector<Entry> sheets;

    // A <sheet> counts only between <sheets> and </sheets>. A missing name or id still adds an
    // entry with an empty string, so the entries keep document order.
    void start(std::string_view name, const XML_Char** attributes) override {
        if (name == "sheets") m_inSheets = true;
        if (name != "sheet" || !m_inSheets) return;
        const char* sheetName = attribute(attributes, "name");
        const char* id = attribute(attributes, "id", true);
        sheets.push_back({sheetName ? sheetName : "", id ? id : ""});
    }
    void end(std::string_view name) override {
        if (name == "sheets") m_inSheets = false;
    }

private:
    bool m_inSheets = false;
};

// Every <si> is one text: its <t> runs joined, the phonetic guides (<rPh>) left out.
class SharedStringsHandler final : public XmlHandler {
public:
    explicit SharedStringsHandler(StringPool& pool) : m_pool(pool) {}

    // An empty <si> still adds an entry, so pool index i stays the i-th <si>, which is what "s"
    // cells refer to. m_phonetic counts nested <rPh>, and a <t> inside one is never collected.
    void start(std::string_view name, const XML_Char**) override {
        if (name == "si") {
            m_inItem = true;
            m_text.clear();
        } else if (name == "rPh") {
            ++m_phonetic;
        } else if (name == "t" && m_inItem && m_phonetic == 0) {
            m_collect = true;
        }
    }
    void end(std::string_view name) override {
        if (name == "t") {
            m_collect = false;
        } else if (name == "rPh") {
            if (m_phonetic > 0) --m_phonetic;
        } else if (name == "si" && m_inItem) {
            // Runs from several <r> elements have been appended into m_text; decoding is done once
            // the whole text is in.
            decodeEscapes(m_text);
            m_pool.add(m_text);
            m_inItem = false;
        }
    }
    void text(std::string_view data) override {
        if (m_collect) m_text.append(data);
    }

private:
    StringPool& m_pool;
    std::string m_text;
    bool m_inItem = false;
    bool m_collect = false;
    int m_phonetic = 0;
};

// A cell reference such as "AB12": the column (1 for A) and, when present, the row.
struct Reference {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
};

std::optional<Reference> parseReference(std::string_view text) {
    Reference reference;
    std::size_t i = 0;
    // At most four letters are read. "AB12" gives column 1*26+2 = 28 and row 12. "ab12" gives the
    // same, and "AB" alone gives row 0, meaning no row.
    for (; i < text.size() && i < 4; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        reference.column = reference.column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    }
    if (i == 0 || reference.column > SheetValues::kMaxColumns) return std::nullopt;
    // Whatever follows the letters must be a row number. "ABCDE1" fails because the fifth letter
    // reaches parseUnsigned.
    if (i < text.size()) {
        const auto row = parseUnsigned<std::uint32_t>(text.substr(i));
        if (!row || *row == 0 || *row > SheetValues::kMaxRows) return std::nullopt;
        reference.row = *row;
    }
    return reference;
}

// Streams <sheetData> into the builder. Rows and cells without a reference
// follow the previous one, as generators that leave them out intend.
class SheetHandler final : public XmlHandler {
public:
    explicit SheetHandler(SheetValues::Builder& builder) : m_builder(builder) {}

    void start(std::string_view name, const XML_Char** attributes) override {
        // Everything outside <sheetData> is ignored, so elements with the same local names
        // elsewhere in the part cannot add cells.
        if (name == "sheetData") {
            m_inData = true;
            return;
        }
        if (!m_inData) return;
        if (name == "row") {
            startRow(attributes);
        } else if (name == "c") {
            startCell(attributes);
        } else if (m_inCell) {
            if (name == "v") {
                m_collect = &m_value;
            } else if (name == "is") {
                m_inInline = true;
            } else if (name == "rPh") {
                ++m_phonetic;
            } else if (name == "t" && m_inInline && m_phonetic == 0) {
                m_collect = &m_inlineText;
            }
        }
    }

    void end(std::string_view name) override {
        if (!m_inData) return;
        if (name == "v" || name == "t") {
            m_collect = nullptr;
        } else if (name == "rPh") {
            if (m_phonetic > 0) --m_phonetic;
        } else if (name == "is") {
            m_inInline = false;
        } else if (name == "c" && m_inCell) {
            finishCell();
        } else if (name == "sheetData") {
            m_inData = false;
        }
    }

    void text(std::string_view data) override {
        if (m_collect) m_collect->append(data);
    }

private:
    void startRow(const XML_Char** attributes) {
        const char* r = attribute(attributes, "r");
        // A row without r follows the previous one; the first such row in a sheet is row 1.
        std::uint32_t number = m_row + 1;
        if (r) {
            const auto parsed = parseUnsigned<std::uint32_t>(r);
            if (!parsed || *parsed == 0) {
                throw std::runtime_error("неверный номер строки \"" + std::string(r) + "\"");
            }
            number = *parsed;
        }
        if (number > SheetValues::kMaxRows) {
            throw std::runtime_error("строка " + std::to_string(number) + " за пределами листа");
        }
        m_row = number;
        // Cells of a new row without a reference start again at column 1.
        m_column = 0;
    }

    void startCell(const XML_Char** attributes) {
        // All per-cell state is reset here, so nothing collected for the previous cell carries
        // into this one.
        m_inCell = true;
        m_inInline = false;
        m_phonetic = 0;
        m_collect = nullptr;
        m_value.clear();
        m_inlineText.clear();
        m_cellRow = m_row;
        std::optional<Reference> reference;
        // A reference that does not parse is treated like a missing one, and the cell takes the
        // next column.
        if (const char* r = attribute(attributes, "r")) reference = parseReference(r);
        if (reference) {
            m_column = reference->column;
            // A reference without digits keeps the current row's number.
            if (reference->row != 0) m_cellRow = reference->row;
        } else {
            ++m_column;
        }
        if (m_column > SheetValues::kMaxColumns) {
            throw std::runtime_error("столбец " + std::to_string(m_column) + " за пределами листа");
        }
        const char* type = attribute(attributes, "t");
        // A cell without a t attribute is numeric, and any unknown type also ends in the final,
        // numeric branch of finishCell.
        m_type = type ? type : "n";
    }

    void finishCell() {
        m_inCell = false;
        m_collect = nullptr;
        if (m_cellRow == 0) return;  // a cell outside any row carries no position
        const std::uint32_t row = m_cellRow;
        const std::uint32_t column = m_column;
        if (m_type == "s") {
            // An "s" cell holds an index into the shared strings. It is passed to the builder
            // unchanged, and an empty value adds no cell.
            if (trimmed(m_value).empty()) return;
            const auto index = parseUnsigned<std::uint32_t>(m_value);
            if (!index) {
                throw std::runtime_error("неверный номер общей строки \"" + m_value + "\"");
            }
            m_builder.addSharedText(row, column, *index);
        } else if (m_type == "inlineStr") {
            // An inline string's text comes from <is><t>. If that is empty, the cell's <v> text is
            // used instead.
            std::string& text = m_inlineText.empty() ? m_value : m_inlineText;
            decodeEscapes(text);
            m_builder.addText(row, column, text);
        } else if (m_type == "str") {
            decodeEscapes(m_value);
            m_builder.addText(row, column, m_value);
        } else if (m_type == "b") {
            const auto value = trimmed(m_value);
            // A boolean other than 1, 0, true or false is kept as text.
            if (value == "1" || value == "true") {
                m_builder.addBool(row, column, true);
            } else if (value == "0" || value == "false") {
                m_builder.addBool(row, column, false);
            } else {
                m_builder.addText(row, column, m_value);
            }
        } else if (m_type == "e") {
            const auto value = trimmed(m_value);
            if (!value.empty()) m_builder.addError(row, column, value);
        } else if (m_type == "d") {
            if (trimmed(m_value).empty()) return;
            // A "d" cell holds a date as text. When ParseDateSerial gives a serial number, the
            // cell is stored as that number, otherwise as text.
            if (const auto serial = ParseDateSerial(m_value)) {
                m_builder.addNumber(row, column, *serial);
            } else {
                m_builder.addText(row, column, m_value);
            }
        } else {
            if (trimmed(m_value).empty()) return;  // formatting only, or a formula never computed
            // A value that is not a finite decimal number is kept as text instead of being
            // dropped.
            if (const auto number = parseDouble(m_value)) {
                m_builder.addNumber(row, column, *number);
            } else {
                m_builder.addText(row, column, m_value);
            }
        }
    }

    SheetValues::Builder& m_builder;
    bool m_inData = false;
    bool m_inCell = false;
    bool m_inInline = false;
    int m_phonetic = 0;
    std::uint32_t m_row = 0;
    std::uint32_t m_column = 0;
    std::uint32_t m_cellRow = 0;
    std::string m_type;
    std::string m_value;
    std::string m_inlineText;
    // Points at m_value inside <v> or at m_inlineText inside an inline <t>, and is null elsewhere,
    // so other character data is dropped.
    std::string* m_collect = nullptr;
};

std::string zipErrorText(int code) {
    // zip_error_t needs init and fini around zip_error_strerror; the text is copied out before
    // fini.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

struct XlsxWorkbook::Package {
    ZipPtr archive;
    std::string path;
    WorkbookLimits limits;

    // Every damage report goes through here, so each message names the workbook's path.
    [[noreturn]] void fail(const std::string& what) const {
        throw WorkbookError("Книга " + path + " повреждена: " + what);
    }

    std::optional<zip_uint64_t> locate(const std::string& part) const {
        // The exact name is tried first, so when entries differ only in case the exact one wins.
        // Otherwise a case-insensitive match is accepted.
        zip_int64_t index = zip_name_locate(archive.get(), part.c_str(), 0);
        if (index < 0) index = zip_name_locate(archive.get(), part.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return std::nullopt;
        return static_cast<zip_uint64_t>(index);
    }

    bool has(const std::string& part) const { return locate(part).has_value(); }

    // Streams one part through the handler; limit bounds its inflated size.
    void parse(const std::string& part, XmlHandler& handler, std::uint64_t limit) const {
        const auto index = locate(part);
        if (!index) fail("нет части " + part);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), *index, 0, &stat) != 0) {
            fail(std::string(zip_strerror(archive.get())));
        }
        // An encrypted entry gets its own message rather than a damage report.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            throw WorkbookError("Книга " + path + " защищена паролем");
        }
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
            stat.comp_method != ZIP_CM_DEFLATE) {
            fail("часть " + part + " сжата неподдерживаемым методом " +
                 std::to_string(stat.comp_method));
        }
        const auto tooLarge = [&] {
            throw WorkbookError("Книга " + path + " отклонена: часть " + part +
                                " распаковывается больше чем в " + std::to_string(limit) + " байт");
        };
        // The declared size gives an early rejection when it is known. The counted bytes below are
        // checked in any case.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > limit) tooLarge();
        // Past the grace size a part may not outgrow its compressed size by more
        // than maxRatio; the declared size is not trusted, the bytes are counted.
        std::uint64_t allowed = limit;
        if (stat.valid & ZIP_STAT_COMP_SIZE) {
            // The multiplication is guarded against overflow. With comp_size 1 MB, maxRatio 100,
            // grace 10 MB and limit 200 MB, allowed is min(200 MB, max(10 MB, 100 MB)) = 100 MB.
            const std::uint64_t byRatio =
                stat.comp_size > std::numeric_limits<std::uint64_t>::max() / limits.maxRatio
                    ? std::numeric_limits<std::uint64_t>::max()
                    : stat.comp_size * limits.maxRatio;
            allowed = std::min(limit, std::max(limits.ratioGraceBytes, byRatio));
        }

        ZipFilePtr file(zip_fopen_index(archive.get(), *index, 0));
        if (!file) fail("часть " + part + ": " + zip_strerror(archive.get()));
        // A null encoding lets expat take the encoding from the document's declaration.
        ParserPtr parser(XML_ParserCreate(nullptr));
        if (!parser) throw std::bad_alloc();
        handler.attach(parser.get());

        std::uint64_t total = 0;
        for (;;) {
            // The chunk is inflated straight into expat's own buffer, and XML_ParseBuffer then
            // parses it in place.
            void* buffer = XML_GetBuffer(parser.get(), kChunk);
            if (!buffer) throw std::bad_alloc();
            // zip_fread returns 0 once the part is exhausted.
            const zip_int64_t got = zip_fread(file.get(), buffer, kChunk);
            if (got < 0) fail("часть " + part + ": " + zip_file_strerror(file.get()));
            total += static_cast<std::uint64_t>(got);
            if (total > limit) tooLarge();
            if (total > allowed) {
                throw WorkbookError("Книга " + path + " отклонена: часть " + part +
                                    " сжата подозрительно сильно (больше чем в " +
                                    std::to_string(limits.maxRatio) + " раз)");
            }
            // got is at most kChunk and so fits an int. The last call, with zero bytes and the
            // final flag set, lets expat report a document that ends early.
            const auto status = XML_ParseBuffer(parser.get(), static_cast<int>(got),
                                                got == 0 ? XML_TRUE : XML_FALSE);
            // A pending handler exception explains the error first. WorkbookError and bad_alloc
            // pass through unchanged, and any other std::exception is reported with the part's
            // name. Without one, it is a syntax error reported with its line.
            if (status != XML_STATUS_OK) {
                try {
                    handler.rethrowPending();
                } catch (const WorkbookError&) {
                    throw;
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (const std::exception& e) {
                    fail("часть " + part + ": " + e.what());
                }
                fail("часть " + part + ", строка " +
                     std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                     XML_ErrorString(XML_GetErrorCode(parser.get())));
            }
            if (got == 0) break;
        }
    }

    std::vector<Relationship> relationships(const std::string& part) const {
        const auto slash = part.rfind('/');
        // For "xl/workbook.xml" the relationships part is "xl/_rels/workbook.xml.rels". For the
        // root, given as "", it is "_rels/.rels" and the base folder is empty.
        const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
        const std::string relsPart = folder + "_rels/" + file + ".rels";
        RelationshipsHandler handler(folder);
        // A part without a relationships part simply has none; this is not an error.
        if (has(relsPart)) parse(relsPart, handler, limits.maxOtherPartBytes);
        return std::move(handler.relationships);
    }
};

XlsxWorkbook::XlsxWorkbook(const std::string& path, const WorkbookLimits& limits)
    : Workbook(path), m_package(std::make_unique<Package>()) {
    m_package->path = path;
    m_package->limits = limits;
    int error = 0;
    m_package->archive.reset(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!m_package->archive) {
        // Only these two codes mean the file is not a readable zip. Others, such as a missing
        // file, are reported as failing to open.
        if (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS) {
            m_package->fail("не читается как zip-архив (" + zipErrorText(error) + ")");
        }
        throw WorkbookError("Не удалось открыть книгу " + path + ": " + zipErrorText(error));
    }

    std::string workbookPart;
    // The first officeDocument relationship of the package root names the workbook part.
    for (const auto& relationship : m_package->relationships("")) {
        if (endsWith(relationship.type, "/officeDocument") && !relationship.target.empty()) {
            workbookPart = relationship.target;
            break;
        }
    }
    // "xl/workbook.xml" is used when no relationship names the workbook, or when the one named is
    // absent from the archive.
    if (workbookPart.empty() || !m_package->has(workbookPart)) workbookPart = "xl/workbook.xml";
    if (!m_package->has(workbookPart)) {
        if (m_package->has("xl/workbook.bin")) {
            throw WorkbookError("Книга " + path +
                                " в двоичном формате .xlsb, он не поддерживается");
        }
        throw WorkbookError("Файл " + path + " не является книгой Excel: в архиве нет " +
                            workbookPart);
    }

    WorkbookHandler workbook;
    m_package->parse(workbookPart, workbook, limits.maxOtherPartBytes);
    const auto relationships = m_package->relationships(workbookPart);
    for (const auto& relationship : relationships) {
        // The shared strings part is only noted here and is read on the first readSheet.
        if (endsWith(relationship.type, "/sharedStrings") && !relationship.target.empty()) {
            m_sharedStringsPart = relationship.target;
            break;
        }
    }
    if (m_sharedStringsPart.empty() && m_package->has("xl/sharedStrings.xml")) {
        m_sharedStringsPart = "xl/sharedStrings.xml";
    }

    // Only worksheets are numbered: chart and dialog sheets are not in the
    // workbook's worksheet list. A sheet whose relationship is missing keeps its
    // number and fails when it is read.
    for (const auto& entry : workbook.sheets) {
        const auto found =
            std::find_if(relationships.begin(), relationships.end(),
                         [&](const Relationship& r) { return r.id == entry.relationshipId; });
        // An entry with no matching relationship is kept, so later numbers do not shift. Only a
        // found relationship of another type, such as a chart sheet, removes the entry.
        if (found != relationships.end() && !endsWith(found->type, "/worksheet")) continue;
        SheetEntry sheet{entry.name, {}};
        // When the target is absent from the archive, part stays empty and readSheet reports the
        // sheet as missing.
        if (found != relationships.end() && m_package->has(found->target)) {
            sheet.part = found->target;
        }
        m_sheets.push_back(std::move(sheet));
    }
}

XlsxWorkbook::~XlsxWorkbook() = default;

int XlsxWorkbook::sheetCount() const {
    return static_cast<int>(m_sheets.size());
}

const XlsxWorkbook::SheetEntry& XlsxWorkbook::sheet(int number) const {
    // Sheet numbers are 1-based, and numbers outside 1..sheetCount() go to throwNoSuchSheet.
    if (number < 1 || number > sheetCount()) throwNoSuchSheet(number);
    return m_sheets[static_cast<std::size_t>(number - 1)];
}

std::string XlsxWorkbook::sheetName(int number) const {
    return sheet(number).name;
}

SheetValues XlsxWorkbook::readSheet(int number) {
    const SheetEntry& entry = sheet(number);
    if (entry.part.empty()) {
        m_package->fail("нет данных листа " + std::to_string(number) + " \"" + entry.name + "\"");
    }
    // The pool is cached only after a successful parse, so a failure here is retried on the next
    // call. A workbook without shared strings caches an empty pool.
    if (!m_sharedStrings) {
        auto pool = std::make_shared<StringPool>();
        if (!m_sharedStringsPart.empty()) {
            SharedStringsHandler handler(*pool);
            m_package->parse(m_sharedStringsPart, handler, m_package->limits.maxSharedStringsBytes);
            pool->shrinkToFit();
        }
        m_sharedStrings = std::move(pool);
    }
    // Every builder receives the same pool, so shared texts are read once per workbook and not
    // once per sheet.
    SheetValues::Builder builder(m_sharedStrings);
    SheetHandler handler(builder);
    m_package->parse(entry.part, handler, m_package->limits.maxSheetBytes);
    return builder.finish();
}

}  // namespace tarnwell::workbook
