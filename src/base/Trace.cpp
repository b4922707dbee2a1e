/*
 * Sends a phase line to the user and, after a blank, to the run log.
 */
#include "base/Trace.h"

#include <string>

namespace tarnwell::base {

void Trace::phase(std::string_view text) const {
    std::string line(" ");
    line.append(text);
    m_log.AppendLog(line);
    m_log.AppendMsg(text);
}

}  // namespace tarnwell::base
