#pragma once
// A BIFF8 (and BIFF5) workbook, .xls: the compound file is opened through
// libgsf, its "Workbook" (or "Book") stream is kept and the records the import
// needs are read here: the sheet list and the shared strings on opening, a
// sheet's cell records when it is read. Every count and offset inside the
// stream is checked against the stream itself, so a damaged or hostile file
// ends in a WorkbookError naming it, in time and memory bounded by its size.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/StringPool.h"
#include "workbook/Workbook.h"

namespace tarnwell::workbook {

class XlsWorkbook final : public Workbook {
public:
    explicit XlsWorkbook(const std::string& path, const WorkbookLimits& limits = {});
    // The file's bytes already in memory; path only names it in messages.
    XlsWorkbook(const std::string& path, std::string_view bytes, const WorkbookLimits& limits = {});

    int sheetCount() const override;
    std::string sheetName(int number) const override;
    SheetValues readSheet(int number) override;

private:
    struct Sheet {
        std::string name;
        std::uint32_t offset;  // of the sheet's BOF record in the stream
    };

    void load(std::string_view bytes);
    void readGlobals();

    WorkbookLimits m_limits;
    std::string m_stream;
    bool m_biff8 = true;
    std::uint16_t m_codePage = 1252;  // of BIFF5 byte strings
    std::shared_ptr<StringPool> m_shared;
    std::vector<Sheet> m_sheets;
};

}  // namespace tarnwell::workbook
