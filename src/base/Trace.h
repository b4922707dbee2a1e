#pragma once
// The pair every phase writes its log through: the run log and the live Debug
// switch, which is read at each line so a change takes effect at once.

#include <string_view>

#include "base/RunLog.h"
#include "base/ShopSettings.h"

namespace tarnwell::base {

class Trace {
public:
    Trace(RunLog& log, const ShopSettings& settings) : m_log(log), m_settings(settings) {}

    bool debug() const { return m_settings.debug(); }
    RunLog& log() const { return m_log; }
    // A log line written whatever Debug says.
    void line(std::string_view text) const { m_log.AppendLog(text); }
    // A detail line, written only when Debug is on.
    void detail(std::string_view text) const {
        if (debug()) m_log.AppendLog(text);
    }
    // A line for the user (and the same words after a blank in the log).
    void phase(std::string_view text) const;

private:
    RunLog& m_log;
    const ShopSettings& m_settings;
};

}  // namespace tarnwell::base
