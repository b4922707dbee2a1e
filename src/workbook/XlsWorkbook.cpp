#include "workbook/XlsWorkbook.h"

#include <freexl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "workbook/BiffScan.h"
#include "workbook/DateSerial.h"

namespace tarnwell::workbook {
namespace {

std::string freexlErrorText(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return "файл не найден";
        case FREEXL_INSUFFICIENT_MEMORY:
            return "не хватает памяти";
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
        case FREEXL_CFBF_INVALID_SECTOR_SIZE:
            return "неверный заголовок составного файла";
        case FREEXL_CFBF_READ_ERROR:
        case FREEXL_CFBF_SEEK_ERROR:
            return "файл обрывается раньше конца";
        case FREEXL_CFBF_EMPTY_FAT_CHAIN:
        case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
        case FREEXL_INVALID_MINI_STREAM:
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
            return "нарушена таблица размещения составного файла";
        case FREEXL_BIFF_INVALID_BOF:
            return "неверная запись BOF";
        case FREEXL_BIFF_INVALID_SST:
        case FREEXL_BIFF_ILLEGAL_SST_INDEX:
            return "нарушена таблица строк";
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return "в файле нет потока книги";
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            return "неподдерживаемая кодировка текста";
        case FREEXL_CRAFTED_FILE:
            return "файл намеренно искажён";
        default:
            return "ошибка FreeXL " + std::to_string(code);
    }
}

}  // namespace

void XlsWorkbook::HandleCloser::operator()(const void* handle) const {
    freexl_close(handle);
}

XlsWorkbook::XlsWorkbook(const std::string& path, const WorkbookLimits& limits) : Workbook(path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        throw WorkbookError("Не удалось открыть книгу " + path + ": " + error.message());
    }
    if (size > limits.maxSheetBytes) {
        throw WorkbookError("Книга " + path + " отклонена: файл больше " +
                            std::to_string(limits.maxSheetBytes) + " байт");
    }
    std::optional<BiffScan> scan;
    {
        std::ifstream file(path, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            throw WorkbookError("Не удалось прочитать книгу " + path);
        }
        scan = ScanCompoundFile(bytes);
    }
    if (scan && scan->encryptedPackage) {
        throw WorkbookError("Книга " + path + " защищена паролем");
    }
    if (scan && scan->gridCells > limits.maxXlsCells) {
        throw WorkbookError("Книга " + path + " отклонена: её листы объявляют " +
                            std::to_string(scan->gridCells) + " ячеек, допустимо " +
                            std::to_string(limits.maxXlsCells));
    }

    const void* handle = nullptr;
    const int opened = freexl_open(path.c_str(), &handle);
    // FreeXL wants its handle closed after a failed open as well.
    m_handle.reset(handle);
    // FreeXL can give up inside a record it cannot parse and still report
    // success, without a handle.
    if (opened != FREEXL_OK || !handle) {
        m_handle.reset();
        throw WorkbookError("Книга " + path + " не читается: " +
                            (opened != FREEXL_OK ? freexlErrorText(opened)
                                                 : std::string("FreeXL не разобрал её записи")));
    }
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        throw WorkbookError("Книга " + path + " защищена паролем");
    }
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK) {
        throw WorkbookError("Книга " + path + " повреждена: не читается число листов");
    }
    m_sheetCount = static_cast<int>(info);
}

int XlsWorkbook::sheetCount() const {
    return m_sheetCount;
}

std::string XlsWorkbook::sheetName(int number) const {
    if (number < 1 || number > m_sheetCount) throwNoSuchSheet(number);
    const char* name = nullptr;
    if (freexl_get_worksheet_name(m_handle.get(), static_cast<unsigned short>(number - 1), &name) !=
            FREEXL_OK ||
        !name) {
        return {};
    }
    return name;
}

SheetValues XlsWorkbook::readSheet(int number) {
    if (number < 1 || number > m_sheetCount) throwNoSuchSheet(number);
    const void* handle = m_handle.get();
    int rc = freexl_select_active_worksheet(handle, static_cast<unsigned short>(number - 1));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (rc != FREEXL_OK) {
        throw WorkbookError("Книга " + path() + " повреждена: лист " + std::to_string(number) +
                            " не читается (" + freexlErrorText(rc) + ")");
    }
    // The dimensions are the counts of rows and columns the sheet's cells span
    // from A1 (indices from 0 below them), formatting included; the used range
    // comes from the cells that hold a value.
    SheetValues::Builder builder;
    for (unsigned int row = 0; row < rows && row < SheetValues::kMaxRows; ++row) {
        for (unsigned short column = 0; column < columns && column < SheetValues::kMaxColumns;
             ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK) continue;
            const std::uint32_t r = row + 1;
            const std::uint32_t c = column + 1u;
            switch (value.type) {
                case FREEXL_CELL_INT:
                    builder.addNumber(r, c, value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    builder.addNumber(r, c, value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (value.value.text_value) builder.addText(r, c, value.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (!value.value.text_value) break;
                    if (const auto serial = ParseDateSerial(value.value.text_value)) {
                        builder.addNumber(r, c, *serial);
                    } else {
                        builder.addText(r, c, value.value.text_value);
                    }
                    break;
                default:
                    break;
            }
        }
    }
    return builder.finish();
}

}  // namespace tarnwell::workbook
