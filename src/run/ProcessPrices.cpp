/*
 * Runs one price-processing pass over a working folder, with every phase sharing one RunContext
 * built on a connection of its own. The pass clears the category flags, downloads feeds, imports
 * XML and Excel suppliers, switches off unrefreshed rows and enables categories. It then writes,
 * gates, saves and, when FTP is on, uploads the catalogue. Most phases run inside guarded, so an
 * exception there is logged and the next phase still runs; the reset, the download and the
 * switch-off are not guarded and end the run on failure. The run report exists only once
 * CompareWithPublished has returned. It is written after the publication phase whether the
 * catalogue was published, rejected or failed later. RunWorker wraps the whole pass and turns
 * anything that escapes into log lines and an all-false outcome.
 */
#include "run/ProcessPrices.h"

#include <exception>
#include <optional>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/CategoryActivation.h"
#include "excel/ExcelImport.h"
#include "feed/XmlImport.h"
#include "import/RunContext.h"
#include "import/SupplierRows.h"
#include "run/DownloadFeeds.h"
#include "run/FtpUpload.h"
#include "run/PublishGate.h"
#include "run/RunReport.h"

namespace tarnwell::run {

using import::RunContext;

namespace {

// A phase guarded as a whole: its failure goes to the user and the log, and
// the run goes on.
template <typename Phase, typename Report>
void guarded(Phase&& phase, Report&& report) {
    // Only exceptions derived from std::exception are caught here; anything else leaves
    // ProcessPrices and reaches RunWorker's handlers.
    try {
        phase();
    } catch (const std::exception& e) {
        report(e.what());
    }
}

}  // namespace

RunOutcome ProcessPrices(const std::string& folder, base::RunLog& log, base::ShopSettings& settings,
                         HttpClient& http, const RunOptions& options) {
    db::Connection connection(folder + "Data.db3");
    RunContext ctx(folder, log, settings, connection);
    // Each phase reaches the window's progress line and stop request through ctx.control; it stays
    // nullptr when the options give none.
    ctx.control = options.control;
    RunOutcome outcome;

    // The other tables' flags are brought up to date by the imports, each
    // supplier's rows by its own import and the rest afterwards.
    ctx.reading.exec("UPDATE category SET en=0");

    // Not wrapped in guarded, so an exception from the download ends ProcessPrices and is handled
    // by RunWorker.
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

    // Not guarded: a row left switched on here would be published.
    import::SwitchOffUnrefreshed(ctx);

    guarded([&] { catalogue::EnableCategories(ctx); },
            [&](const std::string& message) {
                log.AppendMsg("Ошибка активации категорий");
                log.AppendLog(" Err: " + message);
            });

    std::optional<RunReport> report;
    guarded(
        [&] {
            // A stopped run publishes nothing: the previous catalogue stays.
            ctx.progress({"Формирование каталога", 0, 0, {}, -1, -1});
            // Builds ctx.document and returns the per-supplier counts that both the report and the
            // gate read.
            const catalogue::CatalogueSummary summary = catalogue::WriteCatalogue(ctx);
            // Compared before a published catalogue replaces the state it is compared with.
            const db::PublishedState last = db::LoadPublishedState(connection);
            // The report is built before the gate decides, so a rejected catalogue still gets
            // report.html and its message lines.
            report = CompareWithPublished(last, summary);
            // maxDrop is read from the settings at this point; 0 means every catalogue passes.
            const GateVerdict verdict = CheckPublishGate(last, summary, settings.values().maxDrop);
            // force only matters for a failed verdict; a passing catalogue takes the same path
            // with or without it.
            if (!verdict.passed && !options.force) {
                RejectCatalogue(ctx, verdict);
                // The gate's problem lines become the notes at the top of the page, and
                // report->published stays false.
                report->notes = verdict.problems;
                outcome.rejected = true;
                return;
            }
            if (!verdict.passed) ReportForcedPublication(ctx, verdict);
            log.AppendMsg("Обработка завершена");
            log.AppendLog(" Обработка завершена");
            // Set before the save and the upload, so an exception after this point makes the
            // handler below mark documentError; an exception before it leaves both flags false.
            outcome.finished = true;
            const std::string path = folder + "YML_for_import.xml";
            catalogue::SaveCatalogue(ctx.document, path);
            report->published = true;
            // Runs only after SaveCatalogue returned, so the stored state always describes a
            // catalogue that is on disk.
            RecordPublishedCatalogue(ctx, summary, last);
            const base::ShopValues shop = settings.values();
            const FtpTrust trust{settings, folder + "tarnwell.ini"};
            // An upload failure comes back as false rather than an exception, so it sets
            // uploadFailed and the run still counts as finished.
            if (shop.enFtp && !FTPSend(path, shop.accessFtp, log, ctx.trace, trust))
                outcome.uploadFailed = true;
        },
        [&](const std::string& message) {
            log.AppendMsg("Ошибка формирования документа");
            log.AppendLog(" Err: " + message);
            // Copies finished: true only when the error struck after "Обработка завершена" was
            // logged.
            outcome.documentError = outcome.finished;
        });
    // Skipped when the publication phase threw before CompareWithPublished returned.
    if (report) FinishRunReport(ctx, *report);
    return outcome;
}

RunOutcome RunWorker(const std::string& folder, base::RunLog& log, base::ShopSettings& settings,
                     HttpClient& http, const RunOptions& options) {
    try {
        // RunStopped is caught before std::exception, so a user stop gets its own message instead
        // of the generic error line.
        return ProcessPrices(folder, log, settings, http, options);
    } catch (const import::RunStopped&) {
        log.AppendMsg("Обработка остановлена пользователем, каталог не обновлён");
        log.AppendLog(" Обработка остановлена пользователем, каталог не обновлён");
    } catch (const std::exception& e) {
        log.AppendLog(std::string(" ") + e.what());
    } catch (...) {
        log.AppendLog(" Неизвестная ошибка");
    }
    // Every caught path returns a default RunOutcome, whose succeeded() is false.
    return {};
}

}  // namespace tarnwell::run
