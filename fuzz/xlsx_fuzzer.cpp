// Feeds arbitrary bytes, as a file, to the .xlsx reader and reads whatever it
// accepts the way the import does. Any exception is a fine answer; a crash, a
// sanitizer report, a hang or runaway memory is not.
//
// Input that is a zip package is read as it is. Anything else becomes the sheet
// part of a fixed one-sheet package (from "<sst" on, its shared strings), so
// that mutations reach the XML instead of dying in deflate. The .xls reader has
// a target of its own, xls_fuzzer.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "ReadSheets.h"
#include "workbook/XlsxWorkbook.h"
#include "workbook/ZipWriter.h"

namespace {

const std::string& inputPath() {
    static const std::string path = [] {
        std::string p = "/tmp/xlsx_fuzzer_" + std::to_string(::getpid()) + ".xlsx";
        std::atexit([] { std::remove(inputPath().c_str()); });
        return p;
    }();
    return path;
}

bool writeInput(std::string_view bytes) {
    std::FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

void writeSheetPackage(std::string_view bytes) {
    const auto split = bytes.find("<sst");
    tarnwell::test::ZipWriter zip(inputPath());
    zip.add("xl/workbook.xml",
            R"(<workbook xmlns:r="r"><sheets><sheet name="a" r:id="rId1"/></sheets></workbook>)",
            0);
    zip.add(
        "xl/_rels/workbook.xml.rels",
        R"(<Relationships><Relationship Id="rId1" Type="/worksheet" Target="/xl/s.xml"/><Relationship Id="rId2" Type="/sharedStrings" Target="t.xml"/></Relationships>)",
        0);
    zip.add("xl/s.xml", std::string(bytes.substr(0, split)), 0);
    if (split != std::string_view::npos) zip.add("xl/t.xml", std::string(bytes.substr(split)), 0);
    zip.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwell::workbook;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.starts_with("PK")) {
        if (!writeInput(bytes)) std::abort();
    } else {
        writeSheetPackage(bytes);
    }

    // Smaller bounds than the program's keep each input quick.
    WorkbookLimits limits;
    limits.maxSheetBytes = 64 << 20;
    limits.maxSharedStringsBytes = 16 << 20;
    limits.maxOtherPartBytes = 4 << 20;
    limits.ratioGraceBytes = 8 << 20;
    try {
        XlsxWorkbook workbook(inputPath(), limits);
        // Sheets may span 65536 rows: a corner of each is enough.
        tarnwell::fuzz::ReadSheets(workbook, 2000, 64);
    } catch (const std::exception&) {
    }
    return 0;
}
