#include "run/ProcessPrices.h"

#include <exception>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/CategoryActivation.h"
#include "excel/ExcelImport.h"
#include "feed/XmlImport.h"
#include "import/RunContext.h"
#include "run/DownloadFeeds.h"
#include "run/FtpUpload.h"

namespace tarnwell::run {

using import::RunContext;

namespace {

// A phase guarded as a whole: its failure goes to the user and the log, and
// the run goes on.
template <typename Phase, typename Report>
void guarded(Phase&& phase, Report&& report) {
    try {
        phase();
    } catch (const std::exception& e) {
        report(e.what());
    }
}

}  // namespace

RunOutcome ProcessPrices(const std::string& folder, base::RunLog& log, base::ShopSettings& settings,
                         HttpClient& http) {
    db::Connection connection(folder + "Data.db3");
    RunContext ctx(folder, log, settings, connection);
    RunOutcome outcome;

    for (const char* reset :
         {"UPDATE category SET en=0", "UPDATE product SET en=0", "UPDATE parameter SET en=0",
          "UPDATE picture SET en=0", "UPDATE productgroup SET en=0"})
        ctx.reading.exec(reset);

    DownloadFeeds(ctx, http);

    guarded([&] { feed::ImportXmlFeeds(ctx); },
            [&](const std::string& message) {
                log.AppendMsg("Ошибка при обработке XML");
                log.AppendLog(" Ошибка при обработке XML");
                log.AppendLog(" Err: " + message);
            });

    guarded([&] { excel::ImportExcelFeeds(ctx); },
            [&](const std::string& message) {
                log.AppendMsg("Ошибка при обработке EXCEL");
                log.AppendLog(" Err: " + message);
            });

    guarded([&] { catalogue::EnableCategories(ctx); },
            [&](const std::string& message) {
                log.AppendMsg("Ошибка активации категорий");
                log.AppendLog(" Err: " + message);
            });

    guarded(
        [&] {
            catalogue::WriteCatalogue(ctx);
            log.AppendMsg("Обработка завершена");
            log.AppendLog(" Обработка завершена");
            outcome.finished = true;
            const std::string path = folder + "YML_for_import.xml";
            catalogue::SaveCatalogue(ctx.document, path);
            const base::ShopValues shop = settings.values();
            const FtpTrust trust{settings, folder + "tarnwell.ini"};
            if (shop.enFtp && !FTPSend(path, shop.accessFtp, log, ctx.trace, trust))
                outcome.uploadFailed = true;
        },
        [&](const std::string& message) {
            log.AppendMsg("Ошибка формирования документа");
            log.AppendLog(" Err: " + message);
            outcome.documentError = outcome.finished;
        });
    return outcome;
}

RunOutcome RunWorker(const std::string& folder, base::RunLog& log, base::ShopSettings& settings,
                     HttpClient& http) {
    try {
        return ProcessPrices(folder, log, settings, http);
    } catch (const std::exception& e) {
        log.AppendLog(std::string(" ") + e.what());
    } catch (...) {
        log.AppendLog(" Неизвестная ошибка");
    }
    return {};
}

}  // namespace tarnwell::run
