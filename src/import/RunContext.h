#pragma once
// What one processing run works with: the program folder, the log, the live
// settings, the run's connection with its reading and writing queries, and the
// lines of the catalogue being written. Every phase is a plain function over it.

#include <string>
#include <vector>

#include "base/DocumentFile.h"
#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "base/Trace.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "import/RunControl.h"

namespace tarnwell::import {

struct RunContext {
    RunContext(std::string folder, base::RunLog& runLog, base::ShopSettings& shopSettings,
               db::Connection& db)
        : programFolder(std::move(folder)),
          log(runLog),
          settings(shopSettings),
          trace(runLog, shopSettings),
          connection(db),
          reading(db, trace),
          writing(db, trace) {}

    // "tmp/supplier_" + id + ".xml" under the program folder.
    std::string feedPath(long long supplierId) const {
        return programFolder + "tmp/supplier_" + std::to_string(supplierId) + ".xml";
    }

    std::string programFolder;  // ends with "/"
    base::RunLog& log;
    base::ShopSettings& settings;
    base::Trace trace;
    db::Connection& connection;
    db::Query reading;
    db::Query writing;
    base::DocumentFile document;    // the catalogue being written
    RunControl* control = nullptr;  // the window's, when it started the run
    RunProgress where;              // what progress() last reported
    // Suppliers whose import brought the flags of all their rows up to date.
    std::vector<std::int64_t> refreshedSuppliers;

    // Throws RunStopped when the user has asked the run to stop.
    void throwIfStopped() const {
        if (control && control->stopRequested()) throw RunStopped{};
    }
    // Tells the window where the run is, and stops there when asked to.
    void progress(const RunProgress& now) {
        throwIfStopped();
        where = now;
        if (control && control->onProgress) control->onProgress(where);
    }
    // The offers read so far of the supplier last reported.
    void offersRead(std::int64_t count) {
        RunProgress now = where;
        now.offers = count;
        progress(now);
    }
};

}  // namespace tarnwell::import
