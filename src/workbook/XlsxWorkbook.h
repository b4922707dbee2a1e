#pragma once
// An Office Open XML workbook (.xlsx, .xlsm): a zip package whose XML parts are
// streamed through expat, never inflated whole. The package stays open until
// the object is destroyed; shared strings are read with the first sheet.

#include <memory>
#include <string>
#include <vector>

#include "workbook/StringPool.h"
#include "workbook/Workbook.h"

namespace tarnwell::workbook {

class XlsxWorkbook final : public Workbook {
public:
    XlsxWorkbook(const std::string& path, const WorkbookLimits& limits = {});
    ~XlsxWorkbook() override;

    int sheetCount() const override;
    std::string sheetName(int number) const override;
    SheetValues readSheet(int number) override;

private:
    struct Package;
    struct SheetEntry {
        std::string name;
        std::string part;  // empty when the workbook names no existing target
    };

    const SheetEntry& sheet(int number) const;

    std::unique_ptr<Package> m_package;
    std::vector<SheetEntry> m_sheets;
    std::string m_sharedStringsPart;
    std::shared_ptr<const StringPool> m_sharedStrings;
};

}  // namespace tarnwell::workbook
