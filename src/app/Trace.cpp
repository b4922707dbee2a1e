/*
 * Passes the text to AppendLog with one leading space, and the bare text to AppendMsg.
 */
#include "app/Trace.h"

#include <string>

namespace tarnwell::app {

void Trace::phase(std::string_view text) const {
    std::string line(" ");
    line.append(text);
    m_log.AppendLog(line);
    m_log.AppendMsg(text);
}

}  // namespace tarnwell::app
