#include "workbook/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace tarnwell::workbook {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::size_t kHeaderFatEntries = 109;
// Real workbooks hold a few dozen directory entries, a VBA project a few
// hundred; libgsf walks the directory tree recursively, so its size is capped.
constexpr std::size_t kMaxDirectoryEntries = 4096;

std::uint16_t u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(u16(bytes, at)) |
           static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

// The structure libgsf follows, checked so that it cannot run away: libgsf
// sizes a bitmap on the stack from the declared FAT and recurses over the
// directory, so both are bounded by what the file really holds.
void checkStructure(std::string_view bytes) {
    if (bytes.size() < 512) throw CompoundFileError("файл обрывается внутри заголовка");
    if (bytes.substr(0, 8) != std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        throw CompoundFileError("неверный заголовок составного файла");
    }
    const unsigned shift = u16(bytes, 30);
    if ((shift != 9 && shift != 12) || u16(bytes, 32) != 6) {
        throw CompoundFileError("неверный размер сектора составного файла");
    }
    const std::size_t sectorSize = std::size_t{1} << shift;
    if (bytes.size() < 2 * sectorSize) throw CompoundFileError("файл обрывается после заголовка");
    // Sectors wholly inside the file, numbered from 0 after the header sector.
    const std::size_t sectorCount = bytes.size() / sectorSize - 1;
    const std::size_t perSector = sectorSize / 4;
    const auto sector = [&](std::uint32_t number) {
        return bytes.substr((std::size_t{number} + 1) * sectorSize, sectorSize);
    };

    const std::uint32_t fatCount = u32(bytes, 44);
    const std::size_t fatNeeded = (sectorCount + perSector - 1) / perSector;
    if (fatCount == 0 || fatCount > fatNeeded + 8) {
        throw CompoundFileError("таблица размещения объявляет " + std::to_string(fatCount) +
                                " секторов, файл вмещает " + std::to_string(fatNeeded));
    }

    // The FAT's own sectors: 109 in the header, the rest along the DIFAT chain.
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (std::size_t i = 0; i < kHeaderFatEntries && fatSectors.size() < fatCount; ++i) {
        fatSectors.push_back(u32(bytes, 76 + 4 * i));
    }
    std::vector<bool> seen(sectorCount);
    for (std::uint32_t difat = u32(bytes, 68); fatSectors.size() < fatCount;) {
        if (difat >= sectorCount) {
            throw CompoundFileError("цепочка DIFAT указывает за пределы файла");
        }
        if (seen[difat]) throw CompoundFileError("цепочка DIFAT зациклена");
        seen[difat] = true;
        const std::string_view bytesOf = sector(difat);
        for (std::size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i) {
            fatSectors.push_back(u32(bytesOf, 4 * i));
        }
        difat = u32(bytesOf, 4 * (perSector - 1));
    }
    std::vector<std::uint32_t> fat;
    fat.reserve(fatSectors.size() * perSector);
    for (const std::uint32_t number : fatSectors) {
        if (number >= sectorCount) {
            throw CompoundFileError("сектор таблицы размещения за пределами файла");
        }
        const std::string_view bytesOf = sector(number);
        for (std::size_t i = 0; i < perSector; ++i) fat.push_back(u32(bytesOf, 4 * i));
    }

    // A sector in use past the end: the file was cut short. A last sector
    // that is there in part is given the benefit of the doubt here.
    const std::size_t sectorsBegun = (bytes.size() - 1) / sectorSize;
    for (std::size_t s = sectorsBegun; s < fat.size(); ++s) {
        if (fat[s] != kFreeSector) {
            throw CompoundFileError("файл обрывается: сектор " + std::to_string(s) +
                                    " занят, а файл кончается раньше");
        }
    }

    std::fill(seen.begin(), seen.end(), false);
    std::size_t directorySectors = 0;
    for (std::uint32_t s = u32(bytes, 48); s != kEndOfChain; s = fat[s]) {
        if (s >= sectorCount || s >= fat.size()) {
            throw CompoundFileError("цепочка каталога указывает за пределы файла");
        }
        if (seen[s]) throw CompoundFileError("цепочка каталога зациклена");
        seen[s] = true;
        if (++directorySectors * sectorSize / 128 > kMaxDirectoryEntries) {
            throw CompoundFileError("каталог составного файла больше " +
                                    std::to_string(kMaxDirectoryEntries) + " записей");
        }
    }
    if (directorySectors == 0) throw CompoundFileError("в составном файле нет каталога");
}

// libgsf reports what it refuses through GLib's log, partly in its own domain,
// partly in the default one (no other library of the program logs there); the
// refusal reaches the caller as a failed call, so the lines are not wanted on
// the console.
void quietLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void initialiseGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL |
                                                        G_LOG_LEVEL_MESSAGE);
        for (const char* domain : {"libgsf:msole", "libgsf", static_cast<const char*>(nullptr)}) {
            g_log_set_handler(domain, levels, quietLog, nullptr);
        }
    });
}

GsfInfile* infileOf(void* handle) {
    return static_cast<GsfInfile*>(handle);
}

}  // namespace

CompoundFile::CompoundFile(std::string_view bytes) {
    checkStructure(bytes);
    initialiseGsf();
    GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                           static_cast<gsf_off_t>(bytes.size()), FALSE);
    if (!input) throw CompoundFileError("не хватает памяти");
    GError* error = nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, &error);
    g_object_unref(input);
    if (!infile) {
        std::string reason = "составной файл не разобран";
        if (error) {
            reason += std::string(" (") + error->message + ")";
            g_error_free(error);
        }
        throw CompoundFileError(reason);
    }
    m_infile = infile;
}

CompoundFile::~CompoundFile() {
    if (m_infile) g_object_unref(infileOf(m_infile));
}

bool CompoundFile::hasStream(const char* name) const {
    GsfInfile* infile = infileOf(m_infile);
    const int count = gsf_infile_num_children(infile);
    for (int i = 0; i < count; ++i) {
        const char* child = gsf_infile_name_by_index(infile, i);
        if (child && std::string_view(child) == name) return true;
    }
    return false;
}

std::optional<std::string> CompoundFile::readStream(const char* name) const {
    if (!hasStream(name)) return std::nullopt;
    GsfInput* child = gsf_infile_child_by_name(infileOf(m_infile), name);
    if (!child) throw CompoundFileError(std::string("поток ") + name + " не открывается");
    const gsf_off_t size = gsf_input_size(child);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    const bool read =
        out.empty() || gsf_input_read(child, out.size(), reinterpret_cast<guint8*>(out.data()));
    g_object_unref(child);
    if (!read) {
        throw CompoundFileError(std::string("цепочка секторов потока ") + name +
                                " обрывается, зациклена или выходит за пределы файла");
    }
    return out;
}

}  // namespace tarnwell::workbook
