/*
 * Reads an OLE2 compound file's header, FAT and directory with its own small parser, finds the
 * workbook stream and adds up the cell grids its worksheets declare or use. ScanCompoundFile
 * drives it: CompoundFile::load must succeed before forEachEntry or stream are called, since both
 * rely on the sector size, FAT and directory it fills. forEachEntry yields the root entry's start
 * and the first "Workbook" or "Book" stream, stream assembles that stream's bytes from regular or
 * 64-byte mini sectors, and gridCells walks its records. Each structural failure it detects turns
 * into nullopt.
 */
#include "workbook/BiffScan.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnwell::workbook {
namespace {

// kEndOfChain ends a chain; kLastRegular is the highest value treated as a real sector number, and
// sectorBytes refuses anything above it.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kLastRegular = 0xFFFFFFFA;

std::uint16_t u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(u16(bytes, at)) |
           static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

class CompoundFile {
public:
    explicit CompoundFile(std::string_view bytes) : m_bytes(bytes) {}

    bool load() {
        if (m_bytes.size() < 512) return false;
        // The sector size is 2 to the power stored at byte 30: 9 gives 512, 12 gives 4096, and
        // anything else is refused.
        const unsigned shift = u16(m_bytes, 30);
        if (shift != 9 && shift != 12) return false;
        m_sectorSize = std::size_t{1} << shift;
        m_miniCutoff = u32(m_bytes, 56);

        // The FAT's own sectors: 109 in the header, the rest in a DIFAT chain.
        std::vector<std::uint32_t> fatSectors;
        // The declared count of FAT sectors; the header lists at most 109 of them from byte 76,
        // four bytes each.
        const std::uint32_t fatCount = u32(m_bytes, 44);
        for (std::size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) {
            fatSectors.push_back(u32(m_bytes, 76 + 4 * i));
        }
        // Each DIFAT sector holds sectorSize/4 - 1 FAT sector numbers (127 for 512-byte sectors)
        // and ends with the next DIFAT sector; guard, compared with the file's sector count, stops
        // a looping chain.
        std::uint32_t difat = u32(m_bytes, 68);
        for (std::size_t guard = 0; fatSectors.size() < fatCount && difat <= kLastRegular;
             ++guard) {
            const auto sector = sectorBytes(difat);
            if (sector.empty() || guard > sectorCount()) return false;
            const std::size_t perSector = m_sectorSize / 4 - 1;
            for (std::size_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i) {
                fatSectors.push_back(u32(sector, 4 * i));
            }
            difat = u32(sector, 4 * perSector);
        }
        // Each FAT sector adds sectorSize/4 entries, so a 512-byte sector adds 128.
        for (const auto sector : fatSectors) {
            const auto bytes = sectorBytes(sector);
            if (bytes.empty()) return false;
            for (std::size_t i = 0; i < m_sectorSize; i += 4) m_fat.push_back(u32(bytes, i));
        }
        // The directory chain starts at the number at byte 48, and its bytes are kept whole for
        // forEachEntry.
        if (!chain(
                u32(m_bytes, 48), m_fat, [this](std::uint32_t s) { return sectorBytes(s); },
                m_directory)) {
            return false;
        }
        // Read here but followed only in stream(), for small streams.
        m_miniFatStart = u32(m_bytes, 60);
        return true;
    }

    // The streams of the directory by name, as UTF-16LE names and their data.
    template <typename Visit>
    bool forEachEntry(Visit&& visit) const {
        // Entries are 128 bytes, and a trailing partial entry is skipped. The name length at byte
        // 64 counts bytes and is capped at 64; only ASCII units are kept as they are, and others
        // show as '?'.
        for (std::size_t at = 0; at + 128 <= m_directory.size(); at += 128) {
            const std::string_view entry(m_directory.data() + at, 128);
            const std::size_t nameBytes = std::min<std::size_t>(u16(entry, 64), 64);
            std::string name;
            for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
                const std::uint16_t unit = u16(entry, i);
                if (unit == 0) break;
                name += unit < 0x80 ? static_cast<char>(unit) : '?';
            }
            // Passes the entry type at byte 66, the start sector at 116 and the size at 120; the
            // function returns true once every entry has been visited.
            visit(name, static_cast<unsigned char>(entry[66]), u32(entry, 116), u32(entry, 120));
        }
        return true;
    }

    // A stream's bytes: in regular sectors, or in the mini stream when small.
    bool stream(std::uint32_t start, std::uint32_t size, std::uint32_t rootStart,
                std::string& out) {
        // Streams below the cutoff from byte 56 live in the mini stream: the root entry's chain
        // gives the mini stream and the mini FAT's own chain gives its table, both followed
        // through the regular FAT.
        if (size < m_miniCutoff) {
            std::string miniStream;
            std::string miniFatBytes;
            const auto regular = [this](std::uint32_t s) { return sectorBytes(s); };
            if (!chain(rootStart, m_fat, regular, miniStream) ||
                !chain(m_miniFatStart, m_fat, regular, miniFatBytes)) {
                return false;
            }
            std::vector<std::uint32_t> miniFat;
            for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) {
                miniFat.push_back(u32(miniFatBytes, i));
            }
            const std::string_view mini(miniStream);
            if (!chain(
                    start, miniFat,
                    [mini](std::uint32_t s) {
                        // Mini sector n is bytes 64n to 64n+63 of the mini stream, so sector 3 is
                        // bytes 192 to 255.
                        const std::size_t at = std::size_t{s} * 64;
                        return at + 64 <= mini.size() ? mini.substr(at, 64) : std::string_view();
                    },
                    out)) {
                return false;
            }
        } else if (!chain(
                       start, m_fat, [this](std::uint32_t s) { return sectorBytes(s); }, out)) {
            return false;
        }
        // Chains deliver whole sectors, so out is cut to the declared size: 5000 bytes in 512-byte
        // sectors arrive as 5120 and keep 5000. Fewer bytes than declared fail.
        if (out.size() < size) return false;
        out.resize(size);
        return true;
    }

private:
    std::size_t sectorCount() const { return m_bytes.size() / m_sectorSize; }

    std::string_view sectorBytes(std::uint32_t sector) const {
        // Sector n starts after the header's slot, at (n + 1) * sectorSize, so with 512-byte
        // sectors sector 0 starts at byte 512; a sector ending past the file gives an empty view.
        const std::size_t at = (std::size_t{sector} + 1) * m_sectorSize;
        if (sector > kLastRegular || at + m_sectorSize > m_bytes.size()) return {};
        return m_bytes.substr(at, m_sectorSize);
    }

    // Follows a chain through fat; a loop or a sector outside the file fails.
    template <typename Sector>
    bool chain(std::uint32_t start, const std::vector<std::uint32_t>& fat, Sector&& sector,
               std::string& out) const {
        out.clear();
        // More steps than the table has entries means the chain revisits one, so a loop fails; s
        // is bounds-checked in the body before the increment reads fat[s].
        for (std::uint32_t s = start, steps = 0; s != kEndOfChain; s = fat[s], ++steps) {
            if (s >= fat.size() || steps > fat.size()) return false;
            const std::string_view bytes = sector(s);
            if (bytes.empty()) return false;
            out.append(bytes);
        }
        return true;
    }

    std::string_view m_bytes;
    std::size_t m_sectorSize = 512;
    std::uint32_t m_miniCutoff = 4096;
    std::uint32_t m_miniFatStart = kEndOfChain;
    std::vector<std::uint32_t> m_fat;
    std::string m_directory;
};

// Rows times columns of each worksheet substream, as FreeXL will allocate them:
// from the DIMENSIONS record, or from the farthest cell record without one.
std::uint64_t gridCells(std::string_view stream) {
    std::uint64_t total = 0;
    bool inSheet = false;
    bool declared = false;
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    // Adds the current substream's rows times columns. Rows fit in 32 bits and columns in 17, so
    // each product fits in 64 bits, and a substream without cells adds 0.
    const auto closeSheet = [&] {
        if (inSheet) total += rows * columns;
        inSheet = declared = false;
        rows = columns = 0;
    };
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t type = u16(stream, at);
        const std::uint16_t length = u16(stream, at + 2);
        // A record whose length runs past the stream keeps only the bytes that are there; the loop
        // ends when fewer than 4 bytes remain.
        const std::string_view body =
            stream.substr(at + 4, std::min<std::size_t>(length, stream.size() - at - 4));
        at += 4 + length;
        switch (type) {
            case 0x0809:  // BOF: a new substream
                closeSheet();
                inSheet = true;
                break;
            case 0x000A:  // EOF
                closeSheet();
                break;
            case 0x0200:  // DIMENSIONS: BIFF8 with 32-bit rows, BIFF5 with 16-bit
                // A body of 14 or more bytes is read as BIFF8 (32-bit row end at 4, column end at
                // 10), 10 to 13 bytes as BIFF5, and shorter bodies are ignored; 65536 rows by 256
                // columns adds 16777216 cells.
                if (body.size() >= 14) {
                    rows = u32(body, 4);
                    columns = u16(body, 10);
                    declared = true;
                } else if (body.size() >= 10) {
                    rows = u16(body, 2);
                    columns = u16(body, 6);
                    declared = true;
                }
                break;
            case 0x0006:
            case 0x00BD:
            case 0x00BE:
            case 0x00D6:
            case 0x00FD:
            case 0x0201:
            case 0x0203:
            case 0x0204:
            case 0x0205:
            case 0x027E:
                // Without DIMENSIONS the grid reaches the farthest cell: a cell at zero-based row
                // 9, column 3 makes the grid 10 by 4. For 0x00BD and 0x00BE the body's last two
                // bytes can also give the last column.
                if (!declared && body.size() >= 4) {
                    std::uint64_t lastColumn = u16(body, 2);
                    if ((type == 0x00BD || type == 0x00BE) && body.size() >= 6) {
                        lastColumn =
                            std::max<std::uint64_t>(lastColumn, u16(body, body.size() - 2));
                    }
                    rows = std::max<std::uint64_t>(rows, u16(body, 0) + std::uint64_t{1});
                    columns = std::max(columns, lastColumn + 1);
                }
                break;
            default:
                break;
        }
    }
    // Counts a substream that lacks an EOF record.
    closeSheet();
    return total;
}

}  // namespace

std::optional<BiffScan> ScanCompoundFile(const std::string& bytes) {
    CompoundFile file(bytes);
    if (!file.load()) return std::nullopt;
    BiffScan scan;
    std::uint32_t rootStart = kEndOfChain;
    std::uint32_t workbookStart = kEndOfChain;
    std::uint32_t workbookSize = 0;
    file.forEachEntry(
        [&](const std::string& name, unsigned type, std::uint32_t start, std::uint32_t size) {
            // The type 5 entry holds the mini stream's start. Only type 2 entries are taken as
            // streams, and the first Workbook or Book entry wins.
            if (type == 5) rootStart = start;
            if (type != 2) return;
            if (name == "EncryptedPackage") scan.encryptedPackage = true;
            if ((name == "Workbook" || name == "Book") && !scan.workbookStream) {
                scan.workbookStream = true;
                workbookStart = start;
                workbookSize = size;
            }
        });
    // Without a workbook stream gridCells stays 0, while a workbook stream that cannot be read
    // makes the whole scan nullopt.
    if (scan.workbookStream) {
        std::string stream;
        if (!file.stream(workbookStart, workbookSize, rootStart, stream)) return std::nullopt;
        scan.gridCells = gridCells(stream);
    }
    return scan;
}

}  // namespace tarnwell::workbook
