#pragma once
// A quick look inside an OLE2 compound file before FreeXL opens it. FreeXL
// allocates every sheet's full declared grid up front, so a few kilobytes that
// declare 65536 x 256 cells in many sheets would take gigabytes; the scan adds
// up the grid sizes so that such a file can be refused first. It also tells an
// encrypted .xlsx (a compound file holding "EncryptedPackage") from an .xls.

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwell::workbook {

struct BiffScan {
    bool encryptedPackage = false;  // an encrypted Office Open XML package
    bool workbookStream = false;    // a "Workbook" or "Book" stream was found
    // Cells of all sheets' grids as FreeXL sizes them (rows times columns from
    // A1 to the declared or the last used cell).
    std::uint64_t gridCells = 0;
};

// nullopt when the compound file's structure cannot be followed; FreeXL then
// gives its own verdict.
std::optional<BiffScan> ScanCompoundFile(const std::string& bytes);

}  // namespace tarnwell::workbook
