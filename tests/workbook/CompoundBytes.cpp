#include "workbook/CompoundBytes.h"

#include <stdexcept>

namespace tarnwell::test {

std::string Le16(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Le32(std::uint32_t value) {
    return Le16(static_cast<std::uint16_t>(value)) + Le16(static_cast<std::uint16_t>(value >> 16));
}

std::string BiffRecord(std::uint16_t type, std::string_view body) {
    return Le16(type) + Le16(static_cast<std::uint16_t>(body.size())) + std::string(body);
}

CompoundBytes::CompoundBytes(std::string stream, std::size_t extraSectors) {
    constexpr std::size_t kSector = 512;
    const std::size_t streamSize = stream.size() < 4096 ? 4096 : stream.size();
    stream.resize((streamSize + kSector - 1) / kSector * kSector, '\0');
    const std::size_t streamSectors = stream.size() / kSector;
    std::size_t total = 0;
    for (;;) {
        total = m_fatCount + 1 + streamSectors + extraSectors;
        if (m_fatCount * 128 >= total) break;
        ++m_fatCount;
    }
    if (m_fatCount > 109) throw std::length_error("CompoundBytes: the FAT needs a DIFAT");

    m_bytes.assign(kSector * (1 + m_fatCount * 1 + 1) + stream.size() + extraSectors * kSector,
                   '\0');
    const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    m_bytes.replace(0, 8, signature);
    m_bytes.replace(24, 10, Le16(0x3E) + Le16(3) + Le16(0xFFFE) + Le16(9) + Le16(6));
    put32(44, m_fatCount);
    put32(48, directorySector());
    put32(56, 4096);
    put32(60, kEndOfChain);
    put32(68, kEndOfChain);
    for (std::uint32_t i = 0; i < 109; ++i) put32(76 + 4 * i, i < m_fatCount ? i : 0xFFFFFFFF);

    for (std::uint32_t s = 0; s < m_fatCount * 128; ++s) setNext(s, 0xFFFFFFFF);
    for (std::uint32_t s = 0; s < m_fatCount; ++s) setNext(s, 0xFFFFFFFD);
    setNext(directorySector(), kEndOfChain);
    for (std::size_t i = 0; i < streamSectors; ++i) {
        const auto s = static_cast<std::uint32_t>(streamStart() + i);
        setNext(s, i + 1 < streamSectors ? s + 1 : kEndOfChain);
    }

    const auto entry = [](std::u16string_view name, char kind, std::uint32_t child,
                          std::uint32_t start, std::uint32_t size) {
        std::string e(128, '\0');
        for (std::size_t i = 0; i < name.size(); ++i) e.replace(2 * i, 2, Le16(name[i]));
        e.replace(64, 2, Le16(static_cast<std::uint16_t>(2 * name.size() + 2)));
        e[66] = kind;
        e[67] = 1;
        e.replace(68, 12, Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le32(child));
        e.replace(116, 8, Le32(start) + Le32(size));
        return e;
    };
    const std::size_t directory = kSector * (1 + directorySector());
    m_bytes.replace(directory, 128, entry(u"Root Entry", 5, 1, kEndOfChain, 0));
    m_bytes.replace(directory + 128, 128,
                    entry(u"Workbook", 2, 0xFFFFFFFF, streamStart(),
                          static_cast<std::uint32_t>(stream.size())));
    for (std::size_t at = directory + 256; at < directory + kSector; at += 128) {
        m_bytes.replace(at + 68, 12, Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF));
    }
    m_bytes.replace(kSector * (1 + streamStart()), stream.size(), stream);
}

void CompoundBytes::setNext(std::uint32_t sector, std::uint32_t next) {
    put32(512 + 4 * std::size_t{sector}, next);
}

void CompoundBytes::put32(std::size_t at, std::uint32_t value) {
    m_bytes.replace(at, 4, Le32(value));
}

}  // namespace tarnwell::test
