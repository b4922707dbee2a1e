#pragma once
// A workbook opened for reading: what the Excel import needs of a price list and
// nothing more. The format is told by the file's first bytes, not its name: a
// zip package is read as .xlsx/.xlsm, an OLE2 compound file as .xls (BIFF5/8).
// Destroying the object closes the file.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "workbook/SheetValues.h"

namespace tarnwell::workbook {

// A workbook that cannot be opened or read; the message names the file.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds that keep a hostile or broken file from eating the machine. A package
// part may not inflate beyond its limit, nor, past the grace size, beyond
// maxRatio times its compressed size (deflate of real sheets stays far below).
// An .xls file may not exceed maxSheetBytes.
struct WorkbookLimits {
    std::uint64_t maxSheetBytes = std::uint64_t{1} << 30;
    std::uint64_t maxSharedStringsBytes = std::uint64_t{256} << 20;
    std::uint64_t maxOtherPartBytes = std::uint64_t{64} << 20;
    std::uint64_t ratioGraceBytes = std::uint64_t{64} << 20;
    std::uint64_t maxRatio = 500;
    // Values one sheet of an .xls may hold (a full BIFF8 sheet has 16.8
    // million cells); each costs about twelve bytes once read.
    std::uint64_t maxXlsCells = 25'000'000;
};

class Workbook {
public:
    virtual ~Workbook() = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Throws WorkbookError naming the path when the file is missing, is no
    // workbook, is protected by a password or is damaged.
    static std::unique_ptr<Workbook> open(const std::string& path,
                                          const WorkbookLimits& limits = {});

    const std::string& path() const { return m_path; }

    // Worksheets in workbook order (chart sheets are not counted).
    virtual int sheetCount() const = 0;
    // number from 1; throws WorkbookError naming the number when there is no such sheet.
    virtual std::string sheetName(int number) const = 0;
    virtual SheetValues readSheet(int number) = 0;

protected:
    explicit Workbook(std::string path) : m_path(std::move(path)) {}

    // The error for a sheet number outside 1..sheetCount().
    [[noreturn]] void throwNoSuchSheet(int number) const;

private:
    std::string m_path;
};

}  // namespace tarnwell::workbook
