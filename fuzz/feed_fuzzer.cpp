// Feeds arbitrary bytes, as one supplier's feed file, through the XML import,
// the category activation and the catalogue writer, then saves the catalogue.
// Whatever the feed holds, nothing may crash and the saved catalogue must be
// well-formed XML (checked with expat); a failed import is a fine answer.

#include <expat.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/CategoryActivation.h"
#include "db/Connection.h"
#include "feed/XmlImport.h"
#include "import/RunContext.h"

namespace {

namespace base = tarnwell::base;
namespace db = tarnwell::db;

struct World {
    World() {
        char pattern[] = "/tmp/feed_fuzzer_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = std::string(pattern) + "/";
        db::InitDatabase(folder);
        std::system(("mkdir -p '" + folder + "tmp'").c_str());
        connection = std::make_unique<db::Connection>(folder + "Data.db3");
        ctx = std::make_unique<tarnwell::import::RunContext>(folder, log, settings, *connection);
        ctx->writing.exec(
            "INSERT INTO supplier (name, link, type, utf, margin, en) VALUES "
            "('Fuzz', 'http://127.0.0.1/', 'xml', 0, '1000:1.5;1000000:1.2;', 1)");
        ctx->writing.exec(
            "INSERT INTO supplier (name, link, type, utf, margin, en) VALUES "
            "('FuzzUtf', 'http://127.0.0.1/', 'xml', 1, '1000000:1.1;', 1)");
    }
    ~World() { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string folder;
    base::RunLog log;
    base::ShopSettings settings;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<tarnwell::import::RunContext> ctx;
};

World& world() {
    static World w;
    return w;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void requireWellFormed(const std::string& xml) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool ok =
        XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    if (!ok) {
        std::fprintf(stderr, "catalogue is not well-formed: %s at line %lu\n",
                     XML_ErrorString(XML_GetErrorCode(parser)),
                     static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
        XML_ParserFree(parser);
        std::abort();
    }
    XML_ParserFree(parser);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    auto& ctx = *w.ctx;
    // Both suppliers read the same bytes: once as Windows-1251, once as UTF-8.
    writeFile(ctx.feedPath(1), data, size);
    writeFile(ctx.feedPath(2), data, size);
    for (const char* reset :
         {"DELETE FROM parameter", "DELETE FROM picture", "DELETE FROM productgroup",
          "DELETE FROM product", "DELETE FROM category"})
        ctx.writing.exec(reset);
    ctx.refreshedSuppliers.clear();
    w.log.clear();

    try {
        tarnwell::feed::ImportXmlFeeds(ctx);
    } catch (const std::exception&) {
        // The run goes on after a failed XML phase, and so does this.
    }
    try {
        tarnwell::catalogue::EnableCategories(ctx);
    } catch (const std::exception&) {
    }
    const std::string path = w.folder + "YML_for_import.xml";
    tarnwell::catalogue::WriteCatalogue(ctx);
    tarnwell::catalogue::SaveCatalogue(ctx.document, path);
    requireWellFormed(readFile(path));
    return 0;
}
