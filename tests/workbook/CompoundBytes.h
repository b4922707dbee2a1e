#pragma once
// Compound files built byte by byte for the .xls reader's tests: a version 3
// file (512-byte sectors) holding one stream, "Workbook", in regular sectors,
// laid out as header, FAT sectors, one directory sector, the stream's sectors
// and any extra free sectors. Tests then break what they need to.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell::test {

class CompoundBytes {
public:
    // stream is padded with zeros to 4096 bytes, the smallest regular stream.
    explicit CompoundBytes(std::string stream, std::size_t extraSectors = 0);

    const std::string& bytes() const { return m_bytes; }
    std::uint32_t fatCount() const { return m_fatCount; }
    std::uint32_t directorySector() const { return m_fatCount; }
    std::uint32_t streamStart() const { return m_fatCount + 1; }

    // The FAT entry of a sector (the sector that follows it in its chain).
    void setNext(std::uint32_t sector, std::uint32_t next);
    // Zero sectors past the end that the FAT does not describe.
    void appendSectors(std::size_t count) { m_bytes.append(count * 512, '\0'); }
    // A 32-bit little-endian value anywhere in the file.
    void put32(std::size_t at, std::uint32_t value);

    static constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

private:
    std::string m_bytes;
    std::uint32_t m_fatCount = 1;
};

// One BIFF record: type, length and body.
std::string BiffRecord(std::uint16_t type, std::string_view body);
// Little-endian fields for record bodies.
std::string Le16(std::uint16_t value);
std::string Le32(std::uint32_t value);

}  // namespace tarnwell::test
