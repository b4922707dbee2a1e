#pragma once
// An OLE2 compound file held in memory, read through libgsf: the container of
// an .xls workbook. Before libgsf sees the bytes, the structure it would
// follow (header, DIFAT chain, allocation table, directory chain) is checked
// here, so that a chain that loops or points outside the file, or a count the
// file cannot hold, ends in a clear error instead of runaway time or memory.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwell::workbook {

class CompoundFile {
public:
    // bytes must outlive the object. Throws CompoundFileError.
    explicit CompoundFile(std::string_view bytes);
    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // Whether a stream of that name sits in the root storage.
    bool hasStream(const char* name) const;
    // The whole stream of that name in the root storage, nullopt when there is
    // none; throws CompoundFileError when it cannot be read.
    std::optional<std::string> readStream(const char* name) const;

private:
    void* m_infile = nullptr;  // GsfInfile*
};

// Why a compound file cannot be read, in words for the user.
class CompoundFileError : public std::exception {
public:
    explicit CompoundFileError(std::string reason) : m_reason(std::move(reason)) {}
    const char* what() const noexcept override { return m_reason.c_str(); }

private:
    std::string m_reason;
};

}  // namespace tarnwell::workbook
