/*
 * Reads .xls workbooks, BIFF5 and BIFF8, as record streams. The file is read whole within
 * maxSheetBytes, and the compound file yields the workbook stream. readGlobals walks the global
 * records from offset 0: the BOF sets the version, CODEPAGE the code page for byte strings, SST
 * fills the shared pool, and BOUNDSHEET records, decoded after the loop, give each worksheet's
 * name and stream offset. readSheet starts a RecordCursor at that offset and feeds cell records to
 * a SheetValues::Builder, using Segments and StringReader to join CONTINUE records and decode
 * strings. Damage shows up as BiffError, std::length_error or std::out_of_range and is rethrown as
 * WorkbookError naming the file.
 */
#include "workbook/XlsWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/Encoding.h"
#include "workbook/CompoundFile.h"
#include "workbook/SheetValues.h"

namespace tarnwell::workbook {
namespace {

// A record or a structure inside one that the stream cannot hold.
class BiffError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum RecordType : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kBof = 0x0809,
};

// Little-endian, with no bounds check, so the caller must keep at + 1 inside bytes; bytes 0x34
// 0x12 give 0x1234.
std::uint16_t u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(u16(bytes, at)) |
           static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

// Eight little-endian bytes taken as the bits of an IEEE double.
double f64(std::string_view bytes, std::size_t at) {
    const std::uint64_t bits = static_cast<std::uint64_t>(u32(bytes, at)) |
                               static_cast<std::uint64_t>(u32(bytes, at + 4)) << 32;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK value: a double's upper 30 bits or a signed 30-bit integer, either
// possibly scaled by 100.
double rkValue(std::uint32_t rk) {
    double value = 0;
    // Bit 1 chooses the integer form and bit 0 the division by 100; the signed shift keeps
    // negatives negative, so 0x0A reads 2 and 0x0B reads 2 / 100 = 0.02.
    if (rk & 2) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // The top 30 bits become the double's high word and the low word stays zero: 0x3FF00000
        // gives 1.0.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

std::string errorText(std::uint8_t code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        case 0x2A:
            return "#N/A";
        // A code without a name keeps its number, so code 5 reads "#ERR5!".
        default:
            return "#ERR" + std::to_string(code) + "!";
    }
}

struct Record {
    std::uint16_t type = 0;
    std::string_view body;
    // Where the record's 4-byte header starts in the stream.
    std::size_t offset = 0;
};

// The records of a stream one after the other from a given offset.
class RecordCursor {
public:
    RecordCursor(std::string_view stream, std::size_t at) : m_stream(stream), m_at(at) {}

    // false at the stream's end; throws BiffError for a record that runs past it.
    bool next(Record& record) {
        // Fewer than four bytes left is taken as the end of the stream, not as an error.
        if (m_at >= m_stream.size() || m_stream.size() - m_at < 4) return false;
        // Header: type in bytes 0-1 and body length in bytes 2-3, so a body holds at most 65535
        // bytes.
        const std::uint16_t length = u16(m_stream, m_at + 2);
        if (m_stream.size() - m_at - 4 < length) {
            throw BiffError("запись по смещению " + std::to_string(m_at) +
                            " выходит за конец потока книги");
        }
        record = {u16(m_stream, m_at), m_stream.substr(m_at + 4, length), m_at};
        m_at += 4 + std::size_t{length};
        return true;
    }

    // The type of the next record, or 0 at the stream's end.
    std::uint16_t peekType() const {
        // Returning 0 at the end lets the CONTINUE loops stop without reading.
        if (m_at >= m_stream.size() || m_stream.size() - m_at < 4) return 0;
        return u16(m_stream, m_at);
    }

private:
    std::string_view m_stream;
    std::size_t m_at;
};

// A record's body together with the bodies of the CONTINUE records after it,
// read as one: raw bytes run on across the joins, while a run of characters
// carries on in the next part after a fresh option byte (compressed or
// UTF-16), as BIFF8 splits long strings.
class Segments {
public:
    explicit Segments(std::string_view first) { m_parts.push_back(first); }
    void append(std::string_view part) {
        m_parts.push_back(part);
        // m_left counts only the parts after the current one; the first part is current from the
        // start and is never added.
        m_left += part.size();
    }

    // Reads the CONTINUE records that follow in cursor into this.
    void appendContinues(RecordCursor& cursor) {
        Record record;
        while (cursor.peekType() == kContinue && cursor.next(record)) append(record.body);
    }

    // Unread bytes of the current part plus all later parts.
    std::size_t bytesLeft() const { return m_left + (m_parts[m_part].size() - m_at); }

    std::uint8_t byte() {
        while (m_at == m_parts[m_part].size()) nextPart();
        return static_cast<std::uint8_t>(m_parts[m_part][m_at++]);
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }

    void skip(std::uint64_t count) {
        // Checked up front, so a count from a damaged header throws before any part is passed.
        if (count > bytesLeft()) throw BiffError("строка выходит за конец записи");
        while (count > 0) {
            if (m_at == m_parts[m_part].size()) nextPart();
            const std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(count, m_parts[m_part].size() - m_at));
            m_at += take;
            count -= take;
        }
    }

    // A string starts afresh in the next part when this one is used up.
    void startString() {
        // Moves on only when another part exists; at the very end the next read throws instead.
        if (m_at == m_parts[m_part].size() && m_part + 1 < m_parts.size()) nextPart();
    }

    // count characters as UTF-16LE bytes appended to out; wide tells the
    // form of the first run.
    void characters(std::size_t count, bool wide, std::string& out) {
        while (count > 0) {
            std::string_view part = m_parts[m_part];
            // Whole characters left in this part: with 3 bytes left and wide set, 1.
            std::size_t available = (part.size() - m_at) / (wide ? 2 : 1);
            if (available == 0) {
                nextPart();
                // Each later part opens with an option byte whose bit 0 gives the width of the
                // rest: 5 narrow characters with 3 left here read 3, then, after option byte 0x01,
                // the other two as 4 bytes.
                wide = (byte() & 1) != 0;
                continue;
            }
            const std::size_t take = std::min(available, count);
            const std::string_view run = part.substr(m_at, take * (wide ? 2 : 1));
            if (wide) {
                out.append(run);
            } else {
                // A narrow character gets a zero high byte, which makes it UTF-16LE.
                for (const char c : run) {
                    out.push_back(c);
                    out.push_back('\0');
                }
            }
            m_at += run.size();
            count -= take;
        }
    }

private:
    void nextPart() {
        if (m_part + 1 >= m_parts.size()) throw BiffError("строка выходит за конец записи");
        // The part that becomes current leaves the count of later bytes.
        m_left -= m_parts[m_part + 1].size();
        ++m_part;
        m_at = 0;
    }

    std::vector<std::string_view> m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
    std::size_t m_left = 0;  // bytes in the parts after the current one
};

// Decodes strings as the workbook's BIFF version stores them.
class StringReader {
public:
    StringReader(bool biff8, std::uint16_t codePage) : m_biff8(biff8), m_codePage(codePage) {}

    // A BIFF8 unicode string, with its rich-text runs and extended data
    // skipped; lengthBytes is 1 or 2. BIFF5: a byte string in the code page.
    std::string read(Segments& in, int lengthBytes) const {
        in.startString();
        const std::size_t count = lengthBytes == 1 ? in.byte() : in.u16();
        if (!m_biff8) {
            std::string bytes;
            // The reserve is capped by bytesLeft, so a bogus count cannot allocate beyond the
            // record, and each byte() still throws at the end.
            bytes.reserve(std::min(count, in.bytesLeft()));
            for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(in.byte()));
            return fromCodePage(bytes);
        }
        // Option bits used: 0x01 wide characters, 0x08 a rich-text run count follows, 0x04 an
        // extended data size follows; both counts come before the characters.
        const std::uint8_t flags = in.byte();
        std::uint16_t runs = 0;
        std::uint32_t extended = 0;
        if (flags & 0x08) runs = in.u16();
        if (flags & 0x04) extended = in.u32();
        // A character takes at least one byte: a length the record cannot
        // hold is refused before anything is allocated for it.
        if (count > in.bytesLeft()) throw BiffError("строка длиннее своей записи");
        std::string utf16;
        // The count is at most 65535 characters, so at most 131070 bytes are reserved.
        utf16.reserve(count * 2);
        in.characters(count, (flags & 0x01) != 0, utf16);
        // Each rich-text run takes four bytes and the extended block its stated size; both are
        // passed over after the characters.
        in.skip(std::uint64_t{runs} * 4 + extended);
        return base::Utf16ToUtf8(utf16, false);
    }

private:
    std::string fromCodePage(std::string_view bytes) const {
        if (m_codePage == 1251) return base::Cp1251ToUtf8(bytes);
        // Other code pages are read as Latin-1, which covers ASCII and the
        // Western European letters.
        std::string out;
        // Each byte becomes the code point of its own value, which is Latin-1.
        for (const char c : bytes) base::AppendUtf8(out, static_cast<unsigned char>(c));
        return out;
    }

    bool m_biff8;
    std::uint16_t m_codePage;
};

std::string readFile(const std::string& path, const WorkbookLimits& limits) {
    std::error_code error;
    // The size is checked before anything is read, so an oversized file is refused without
    // allocating for it.
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw WorkbookError("Не удалось открыть книгу " + path + ": " + error.message());
    if (size > limits.maxSheetBytes) {
        throw WorkbookError("Книга " + path + " отклонена: файл больше " +
                            std::to_string(limits.maxSheetBytes) + " байт");
    }
    std::ifstream file(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The buffer is sized from file_size; a shorter read fails here.
    if (!file || !file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw WorkbookError("Не удалось прочитать книгу " + path);
    }
    return bytes;
}

}  // namespace

XlsWorkbook::XlsWorkbook(const std::string& path, const WorkbookLimits& limits)
    : Workbook(path), m_limits(limits) {
    // The file's bytes live only during load, which copies the workbook stream into m_stream.
    load(readFile(path, limits));
}

XlsWorkbook::XlsWorkbook(const std::string& path, std::string_view bytes,
                         const WorkbookLimits& limits)
    : Workbook(path), m_limits(limits) {
    // The same size bound as for a file read from disk.
    if (bytes.size() > limits.maxSheetBytes) {
        throw WorkbookError("Книга " + path + " отклонена: файл больше " +
                            std::to_string(limits.maxSheetBytes) + " байт");
    }
    load(bytes);
}

void XlsWorkbook::load(std::string_view bytes) {
    try {
        const CompoundFile file(bytes);
        // A compound file holding this stream is refused as password-protected before the workbook
        // stream is looked for.
        if (file.hasStream("EncryptedPackage")) {
            throw WorkbookError("Книга " + path() + " защищена паролем");
        }
        auto stream = file.readStream("Workbook");
        if (!stream) stream = file.readStream("Book");
        if (!stream) throw CompoundFileError("в файле нет потока книги");
        m_stream = std::move(*stream);
    } catch (const CompoundFileError& e) {
        throw WorkbookError("Книга " + path() + " не читается: " + e.what());
    }
    try {
        // A FILEPASS record throws WorkbookError, which passes out unchanged; length_error comes
        // from the shared pool outgrowing its 32-bit limits.
        readGlobals();
    } catch (const BiffError& e) {
        throw WorkbookError("Книга " + path() + " не читается: " + e.what());
    } catch (const std::length_error& e) {
        throw WorkbookError("Книга " + path() + " не читается: " + e.what());
    }
}

void XlsWorkbook::readGlobals() {
    RecordCursor cursor(m_stream, 0);
    Record record;
    // The body needs at least 4 bytes for the version word.
    if (!cursor.next(record) || record.type != kBof || record.body.size() < 4) {
        throw BiffError("поток книги не начинается с записи BOF");
    }
    const std::uint16_t version = u16(record.body, 0);
    if (version != 0x0600 && version != 0x0500) {
        // The message gives the high byte, so 0x0400 shows as version 4.
        throw BiffError("версия BIFF " + std::to_string(version >> 8) +
                        " не поддерживается (нужна книга Excel 97 или новее)");
    }
    m_biff8 = version == 0x0600;
    // A fresh pool for each load; every sheet read later shares it through its builder.
    m_shared = std::make_shared<StringPool>();

    std::vector<Record> boundSheets;
    while (cursor.next(record)) {
        switch (record.type) {
            case kEof:
                // This break leaves the switch and the break after it leaves the loop; every other
                // case ends with continue to skip that break, so reading stops at the globals'
                // EOF.
                break;
            case kFilePass:
                throw WorkbookError("Книга " + path() + " защищена паролем");
            case kCodePage:
                if (record.body.size() >= 2) m_codePage = u16(record.body, 0);
                continue;
            case kBoundSheet:
                // Kept whole and decoded after the loop, so the names use the code page whatever
                // the record order; the views stay valid because m_stream is not changed
                // afterwards.
                boundSheets.push_back(record);
                continue;
            case kSst: {
                if (!m_biff8) continue;
                Segments in(record.body);
                // The table may run on over CONTINUE records, which are gathered before any string
                // is read.
                in.appendContinues(cursor);
                in.skip(4);  // the total of references to the strings
                const std::uint32_t unique = in.u32();
                // Each string takes at least three bytes (length and options).
                if (unique > in.bytesLeft() / 3) {
                    throw BiffError("таблица строк объявляет " + std::to_string(unique) +
                                    " строк, а её записи вмещают не больше " +
                                    std::to_string(in.bytesLeft() / 3));
                }
                const StringReader strings(true, m_codePage);
                // Strings are numbered in table order, the numbers LABELSST cells refer to.
                for (std::uint32_t i = 0; i < unique; ++i) m_shared->add(strings.read(in, 2));
                continue;
            }
            default:
                continue;
        }
        break;
    }
    m_shared->shrinkToFit();

    const StringReader strings(m_biff8, m_codePage);
    for (const Record& sheet : boundSheets) {
        // Bytes 0-3 hold the sheet's offset, byte 5 its type and byte 6 the name length, so 7
        // bytes is the least.
        if (sheet.body.size() < 7) throw BiffError("запись листа короче положенного");
        // Worksheets only: macro sheets, charts and VBA modules are no worksheets.
        if (static_cast<std::uint8_t>(sheet.body[5]) != 0) continue;
        Segments in(sheet.body.substr(6));
        // The name is paired with the offset of the sheet's BOF; a sheet's number is its place
        // among worksheets, not among all BOUNDSHEET records.
        m_sheets.push_back({strings.read(in, 1), u32(sheet.body, 0)});
    }
}

int XlsWorkbook::sheetCount() const {
    return static_cast<int>(m_sheets.size());
}

std::string XlsWorkbook::sheetName(int number) const {
    if (number < 1 || number > sheetCount()) throwNoSuchSheet(number);
    return m_sheets[static_cast<std::size_t>(number - 1)].name;
}

SheetValues XlsWorkbook::readSheet(int number) {
    if (number < 1 || number > sheetCount()) throwNoSuchSheet(number);
    const Sheet& sheet = m_sheets[static_cast<std::size_t>(number - 1)];
    const auto failure = [&](const std::string& reason) {
        return WorkbookError("Книга " + path() + " повреждена: лист " + std::to_string(number) +
                             " не читается (" + reason + ")");
    };
    try {
        // Starts where the BOUNDSHEET record put the sheet's substream; an offset that lands
        // mid-record shows as a missing BOF or a record past the end.
        RecordCursor cursor(m_stream, sheet.offset);
        Record record;
        if (!cursor.next(record) || record.type != kBof) {
            throw BiffError("по смещению " + std::to_string(sheet.offset) + " нет записи BOF");
        }
        const StringReader strings(m_biff8, m_codePage);
        // The builder shares m_shared, so LABELSST numbers stay valid in the returned SheetValues.
        SheetValues::Builder builder(m_shared);
        std::uint64_t values = 0;
        const auto counted = [&] {
            // The count rises before each value is added: with maxXlsCells 25,000,000, the
            // 25,000,001st value throws.
            if (++values > m_limits.maxXlsCells) {
                throw BiffError("в листе больше " + std::to_string(m_limits.maxXlsCells) +
                                " значений");
            }
        };
        // Cells outside a sheet's grid cannot be shown by any program; they
        // are passed over.
        const auto inSheet = [](std::uint32_t column) { return column < SheetValues::kMaxColumns; };
        // Row and column of a formula whose text result comes in the next STRING record.
        std::optional<std::pair<std::uint32_t, std::uint32_t>> pendingString;
        int depth = 1;  // substreams nest: a chart inside a sheet has its own BOF..EOF
        // Ends at the sheet's own EOF, when depth drops back to 0, or at the end of the stream.
        while (depth > 0 && cursor.next(record)) {
            const std::string_view body = record.body;
            if (record.type == kBof) {
                ++depth;
                continue;
            }
            if (record.type == kEof) {
                --depth;
                continue;
            }
            if (depth > 1) continue;
            if (record.type == kString) {
                // A STRING with no pending formula belongs to no cell and is passed over.
                if (!pendingString) continue;
                Segments in(body);
                in.appendContinues(cursor);
                const auto [row, column] = *pendingString;
                pendingString.reset();
                // In BIFF5 the string is read as bytes in the code page, otherwise as a BIFF8
                // unicode string, both with a 2-byte length.
                const std::string text = strings.read(in, 2);
                if (!text.empty()) {
                    counted();
                    builder.addText(row, column, text);
                }
                continue;
            }
            if (record.type == kMulRk) {
                if (body.size() < 6) continue;
                const std::uint32_t row = u16(body, 0) + 1u;
                const std::uint32_t first = u16(body, 2);
                // Body: row, first column, 6 bytes per cell (a 2-byte format index, then the RK)
                // and a 2-byte last column; the 6 framing bytes leave (18 - 6) / 6 = 2 cells in an
                // 18-byte body.
                const std::size_t count = (body.size() - 6) / 6;
                // The first column past the grid ends the record; the cells after it are not read.
                for (std::size_t i = 0; i < count && inSheet(first + i); ++i) {
                    counted();
                    builder.addNumber(row, static_cast<std::uint32_t>(first + i + 1),
                                      rkValue(u32(body, 4 + 6 * i + 2)));
                }
                continue;
            }
            const bool cell = record.type == kNumber || record.type == kRk ||
                              record.type == kLabelSst || record.type == kLabel ||
                              record.type == kRString || record.type == kBoolErr ||
                              record.type == kFormula;
            if (!cell || body.size() < 6) continue;
            // Any cell record drops a pending formula text, so a STRING counts only right after
            // its FORMULA; a formula with a text result sets it again below.
            pendingString.reset();
            // Rows and columns are stored from 0, and the builder takes them from 1.
            const std::uint32_t row = u16(body, 0) + 1u;
            const std::uint32_t column = u16(body, 2) + 1u;
            if (!inSheet(column - 1)) continue;
            switch (record.type) {
                case kNumber:
                    // A body too short for its type is passed over, not refused.
                    if (body.size() < 14) break;
                    counted();
                    builder.addNumber(row, column, f64(body, 6));
                    break;
                case kRk:
                    if (body.size() < 10) break;
                    counted();
                    builder.addNumber(row, column, rkValue(u32(body, 6)));
                    break;
                case kLabelSst: {
                    if (body.size() < 10) break;
                    const std::uint32_t index = u32(body, 6);
                    // Checked here so the failure is a BiffError with this message; the builder
                    // would refuse the number as well.
                    if (index >= m_shared->size()) {
                        throw BiffError("нет общей строки номер " + std::to_string(index));
                    }
                    counted();
                    builder.addSharedText(row, column, index);
                    break;
                }
                case kLabel:
                case kRString: {
                    // The text follows the 6-byte cell header; any bytes after the string are not
                    // read.
                    Segments in(body.substr(6));
                    const std::string text = strings.read(in, 2);
                    if (text.empty()) break;
                    counted();
                    builder.addText(row, column, text);
                    break;
                }
                case kBoolErr:
                    if (body.size() < 8) break;
                    counted();
                    // Byte 7 tells an error from a bool, and byte 6 holds the error code or the
                    // bool value.
                    if (body[7] != 0) {
                        builder.addError(row, column,
                                         errorText(static_cast<std::uint8_t>(body[6])));
                    } else {
                        builder.addBool(row, column, body[6] != 0);
                    }
                    break;
                case kFormula: {
                    if (body.size() < 14) break;
                    // The cached result: a double, or a marker of 0xFFFF in its
                    // top bytes with the kind in its first byte.
                    if (u16(body, 12) != 0xFFFF) {
                        counted();
                        builder.addNumber(row, column, f64(body, 6));
                        break;
                    }
                    // Byte 6 gives the result kind; bool and error values sit at byte 8.
                    switch (body[6]) {
                        case 0:  // a text, in the STRING record that follows
                            // The cell is written only when the STRING record arrives.
                            pendingString.emplace(row, column);
                            break;
                        case 1:
                            counted();
                            builder.addBool(row, column, body[8] != 0);
                            break;
                        case 2:
                            counted();
                            builder.addError(row, column,
                                             errorText(static_cast<std::uint8_t>(body[8])));
                            break;
                        default:  // an empty text
                            break;
                    }
                    break;
                }
                default:
                    break;
            }
        }
        // A sheet with no EOF still yields what was read up to the end of the stream.
        return builder.finish();
    } catch (const BiffError& e) {
        throw failure(e.what());
    } catch (const std::length_error& e) {
        // length_error comes from the sheet's own pool, out_of_range from the builder's bound and
        // pool checks.
        throw failure(e.what());
    } catch (const std::out_of_range& e) {
        throw failure(e.what());
    }
}

}  // namespace tarnwell::workbook
