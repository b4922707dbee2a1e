// Feeds arbitrary bytes to the settings file reader as tarnwell.ini. Loading
// must never crash, and what was loaded must survive a save: load, save, load
// again gives the same values.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "base/RunLog.h"
#include "base/ShopSettings.h"

namespace {

namespace base = tarnwell::base;

const std::string& folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/settings_fuzzer_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        return std::string(pattern) + "/";
    }();
    return path;
}

bool same(const base::ShopValues& a, const base::ShopValues& b) {
    return a.debug == b.debug && a.autoStart == b.autoStart && a.name == b.name &&
           a.company == b.company && a.url == b.url && a.enFtp == b.enFtp &&
           a.accessFtp == b.accessFtp && a.ftpCert == b.ftpCert && a.maxFeedMb == b.maxFeedMb;
}

void report(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s differs after a save: \"%s\" vs \"%s\"\n", what, a.c_str(), b.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = folder() + "tarnwell.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    base::RunLog log;
    base::ShopSettings first;
    first.load(path, log);
    try {
        first.save(path);
    } catch (const std::exception&) {
        // A file that could not be read is not replaced: nothing to compare.
        return 0;
    }
    base::ShopSettings second;
    second.load(path, log);
    const base::ShopValues a = first.values();
    const base::ShopValues b = second.values();
    if (!same(a, b)) {
        report("Name", a.name, b.name);
        report("Company", a.company, b.company);
        report("URL", a.url, b.url);
        report("AccessFTP", a.accessFtp, b.accessFtp);
        report("FTPCert", a.ftpCert, b.ftpCert);
        std::abort();
    }
    return 0;
}
