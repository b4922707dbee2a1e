#pragma once
// One processing run: resets the seen-flags, downloads the feeds, imports the
// XML and Excel suppliers, publishes the categories, writes the catalogue,
// saves it and, when asked, uploads it. Each phase's failure is reported and
// the later phases still run.

#include <string>

namespace tarnwell::base {
class RunLog;
class ShopSettings;
}  // namespace tarnwell::base

namespace tarnwell::import {
class RunControl;
}

namespace tarnwell::run {

class HttpClient;

struct RunOutcome {
    bool finished = false;  // "Обработка завершена" was reached
    bool documentError = false;  // "Ошибка формирования документа" came after it
    bool uploadFailed = false;  // "Ошибка отправки файла по FTP"
    bool rejected = false;      // the safety gate kept the new catalogue aside
    bool succeeded() const { return finished && !documentError && !uploadFailed && !rejected; }
};

struct RunOptions {
    bool force = false;  // publish even when the safety gate would stop the catalogue
    // The window's progress line and "Стоп"; none on the command line.
    import::RunControl* control = nullptr;
};

// Opens its own connection to folder + "Data.db3" for the run's duration.
// Errors outside the phases' guards (the resets, the download's set-up) escape.
// control (when given) follows the run and can stop it: a stopped run ends
// with import::RunStopped before anything is published.
RunOutcome ProcessPrices(const std::string& folder, base::RunLog& log, base::ShopSettings& settings,
                         HttpClient& http, const RunOptions& options = {});

// The worker's procedure: ProcessPrices with a last-resort handler that logs
// " " + message for anything escaping it.
// A stopped run is logged as such ("Обработка остановлена пользователем").
RunOutcome RunWorker(const std::string& folder, base::RunLog& log, base::ShopSettings& settings,
                     HttpClient& http, const RunOptions& options = {});

}  // namespace tarnwell::run
