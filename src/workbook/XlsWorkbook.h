#pragma once
// A BIFF5/BIFF8 workbook (.xls) read through FreeXL, which loads it whole on
// opening (after a scan has made sure its grids fit the limits); the handle is
// closed when the object is destroyed.

#include <memory>
#include <string>

#include "workbook/Workbook.h"

namespace tarnwell::workbook {

class XlsWorkbook final : public Workbook {
public:
    explicit XlsWorkbook(const std::string& path, const WorkbookLimits& limits = {});

    int sheetCount() const override;
    std::string sheetName(int number) const override;
    SheetValues readSheet(int number) override;

private:
    struct HandleCloser {
        void operator()(const void* handle) const;
    };

    std::unique_ptr<const void, HandleCloser> m_handle;
    int m_sheetCount = 0;
};

}  // namespace tarnwell::workbook
