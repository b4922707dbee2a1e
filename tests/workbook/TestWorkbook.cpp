#include "workbook/TestWorkbook.h"

#include <zip.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/TextRoutines.h"

namespace tarnwell::test {
namespace {

std::string columnName(std::size_t column) {  // from 0
    std::string name;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::string sheetXml(const TestSheet& sheet) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (std::size_t r = 0; r < sheet.size(); ++r) {
        const std::string row = std::to_string(r + 1);
        xml += "<row r=\"" + row + "\">";
        for (std::size_t c = 0; c < sheet[r].size(); ++c) {
            const std::string ref = columnName(c) + row;
            if (const auto* number = std::get_if<double>(&sheet[r][c])) {
                char buffer[32];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, *number).ptr;
                xml += "<c r=\"" + ref + "\"><v>" + std::string(buffer, end) + "</v></c>";
            } else if (const auto* text = std::get_if<std::string>(&sheet[r][c])) {
                xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                       base::XmlEscape(*text) + "</t></is></c>";
            }
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

void add(zip_t* archive, const std::string& name, const std::string& content) {
    // The archive reads the buffer only when it is closed, so it gets a copy it frees.
    void* copy = std::malloc(content.size() + 1);
    if (!copy) throw std::runtime_error("out of memory");
    std::memcpy(copy, content.data(), content.size());
    zip_source_t* data = zip_source_buffer(archive, copy, content.size(), 1);
    if (!data) {
        std::free(copy);
        throw std::runtime_error("cannot add " + name + ": " + zip_strerror(archive));
    }
    if (zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(data);
        throw std::runtime_error("cannot add " + name + ": " + zip_strerror(archive));
    }
}

}  // namespace

void WriteXlsx(const std::string& path, const std::vector<TestSheet>& sheets) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + path);
    try {
        std::string workbook =
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
        std::string rels =
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            workbook +=
                "<sheet name=\"Лист" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
            rels += "<Relationship Id=\"rId" + n +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/worksheet\" Target=\"worksheets/sheet" +
                    n + ".xml\"/>";
            add(archive, "xl/worksheets/sheet" + n + ".xml", sheetXml(sheets[i]));
        }
        add(archive, "xl/workbook.xml", workbook + "</sheets></workbook>");
        add(archive, "xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path + ": " + message);
    }
}

}  // namespace tarnwell::test
