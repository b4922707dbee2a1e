#pragma once
// The technical log (timestamped lines) and the user's message list, shared by
// the run's worker thread and the window's thread. One mutex keeps appends and
// reads from overlapping; listeners hear every new message line.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::base {

// The local time now as "dd.mm.yyyy hh:nn:ss.zzz".
std::string LogTimestamp();

class RunLog {
public:
    using MessageListener = std::function<void(const std::string&)>;

    // Appends LogTimestamp() + text to the log; text brings its own leading blank.
    void AppendLog(std::string_view text);
    // Appends text unchanged to the message list and tells the listener.
    void AppendMsg(std::string_view text);

    void clear();
    std::vector<std::string> logLines() const;
    std::vector<std::string> msgLines() const;
    std::size_t msgCount() const;

    // Called, outside the lock, for each message line appended from now on.
    void setMessageListener(MessageListener listener);

    // Writes "log.txt" then "msg.txt" into folder (which ends with a slash),
    // each replaced whole: UTF-8 without BOM, every line ended by CR LF.
    void save(const std::string& folder) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::vector<std::string> m_msg;
    MessageListener m_listener;
};

}  // namespace tarnwell::base
