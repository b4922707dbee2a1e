#include "run/DownloadFeeds.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "import/RunContext.h"
#include "run/FeedCheck.h"
#include "run/HttpClient.h"

namespace tarnwell::run {

using import::RunContext;

namespace {

struct Supplier {
    std::int64_t id = 0;
    std::string name;
    std::string link;
};

// Reads the whole selection first: the run never keeps a result open while the
// download takes minutes.
std::vector<Supplier> readSuppliers(RunContext& ctx) {
    std::vector<Supplier> suppliers;
    auto& q = ctx.reading;
    q.exec("SELECT id, name, link, utf, margin FROM supplier WHERE en=1 AND type='xml'");
    while (!q.eof()) {
        Supplier s;
        s.id = q.fieldInt(0);
        s.name = q.fieldText(1);
        s.link = q.fieldText(2);
        suppliers.push_back(std::move(s));
        q.next();
    }
    q.close();
    return suppliers;
}

// The transfer goes into this file; only a complete one is renamed over the feed.
std::string partialPath(const std::string& feedPath) {
    return feedPath + ".part";
}

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// Returns why the site's certificate did not verify (empty when it did).
std::string fetch(HttpClient& http, const std::string& link, std::uint64_t maxBytes,
                  std::ofstream& file, const std::string& tempPath, const std::string& feedPath,
                  const HttpClient::Progress& progress) {
    const std::string certificateProblem = http.get(link, file, maxBytes, progress);
    file.close();
    if (file.fail()) throw std::runtime_error("Cannot write file \"" + tempPath + "\"");
    // A server that closes early without a length, or answers with a page of
    // its own, reports success: the body itself must show it is a whole feed.
    const std::string defect = FeedFileDefect(tempPath);
    if (!defect.empty()) throw std::runtime_error(defect);
    std::error_code ec;
    std::filesystem::rename(tempPath, feedPath, ec);
    if (ec) throw std::runtime_error("Cannot replace file \"" + feedPath + "\": " + ec.message());
    return certificateProblem;
}

}  // namespace

void DownloadFeeds(RunContext& ctx, HttpClient& http) {
    ctx.trace.phase("Качаем XML файлы поставщиков");
    const std::vector<Supplier> suppliers = readSuppliers(ctx);

    const int count = static_cast<int>(suppliers.size());
    for (int i = 0; i < count; ++i) {
        const Supplier& supplier = suppliers[static_cast<std::size_t>(i)];
        import::RunProgress where{"Загрузка XML", i + 1, count, supplier.name, 0, -1};
        ctx.progress(where);
        const std::string feedPath = ctx.feedPath(supplier.id);
        // With Debug on, a feed already on disk is reused: developers re-run the
        // import without fetching again.
        if (ctx.trace.debug() && fileExists(feedPath)) continue;

        const std::string tempPath = partialPath(feedPath);
        std::ofstream file(tempPath, std::ios::binary | std::ios::trunc);
        if (!file) {
            const int error = errno;
            throw std::runtime_error("Cannot create file \"" + tempPath +
                                     "\": " + std::strerror(error));
        }

        ctx.trace.line(" Качаем файл: " + supplier.link);
        try {
            const std::uint64_t maxBytes =
                static_cast<std::uint64_t>(ctx.settings.values().maxFeedMb) << 20;
            const std::string certificateProblem = fetch(
                http, supplier.link, maxBytes, file, tempPath, feedPath, [&](std::int64_t bytes) {
                    if (ctx.control && ctx.control->stopRequested()) return false;
                    if (bytes != where.bytes && ctx.control && ctx.control->onProgress) {
                        where.bytes = bytes;
                        ctx.control->onProgress(where);
                    }
                    return true;
                });
            if (!certificateProblem.empty())
                ctx.trace.line(
                    " Сертификат сайта поставщика " + supplier.name +
                    " не прошёл проверку, файл всё равно загружен: " + certificateProblem);
        } catch (const std::exception& e) {
            if (file.is_open()) file.close();
            removeQuietly(tempPath);
            // A transfer the user stopped is no supplier's fault.
            ctx.throwIfStopped();
            // The user's line carries the reason too: the log is out of sight.
            ctx.trace.line(" Ошибка. Поставщик: " + supplier.name);
            ctx.log.AppendMsg("Ошибка. Поставщик: " + supplier.name + ": " + e.what());
            ctx.trace.line(std::string(" Err: ") + e.what());
            if (fileExists(feedPath)) ctx.trace.line(" Используется предыдущий файл: " + feedPath);
        }
    }
}

}  // namespace tarnwell::run
