#include "base/RunLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/AtomicFile.h"

namespace tarnwell::base {

std::string LogTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // A run logs a line per offer: the local time is worked out once a second.
    thread_local std::time_t lastSeconds = -1;
    thread_local char lastSecond[64];
    if (seconds != lastSeconds) {
        std::tm local{};
        localtime_r(&seconds, &local);
        std::snprintf(lastSecond, sizeof lastSecond, "%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                      local.tm_sec);
        lastSeconds = seconds;
    }
    std::string stamp(lastSecond);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
    stamp += fraction;
    return stamp;
}

void RunLog::AppendLog(std::string_view text) {
    std::string line = LogTimestamp();
    line.append(text);
    std::lock_guard lock(m_mutex);
    m_log.push_back(std::move(line));
}

void RunLog::AppendMsg(std::string_view text) {
    MessageListener listener;
    {
        std::lock_guard lock(m_mutex);
        m_msg.emplace_back(text);
        listener = m_listener;
    }
    if (listener) listener(std::string(text));
}

void RunLog::clear() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
    m_msg.clear();
}

std::vector<std::string> RunLog::logLines() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<std::string> RunLog::msgLines() const {
    std::lock_guard lock(m_mutex);
    return m_msg;
}

std::size_t RunLog::msgCount() const {
    std::lock_guard lock(m_mutex);
    return m_msg.size();
}

void RunLog::setMessageListener(MessageListener listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

namespace {

void saveLines(const std::string& path, const std::vector<std::string>& lines) {
    AtomicFileWriter file(path);
    for (const auto& line : lines) {
        file.write(line);
        file.write("\r\n");
    }
    file.commit();
}

}  // namespace

void RunLog::save(const std::string& folder) const {
    // Copy under the lock, write outside it: a run may still be appending.
    const auto log = logLines();
    const auto msg = msgLines();
    saveLines(folder + "log.txt", log);
    saveLines(folder + "msg.txt", msg);
}

}  // namespace tarnwell::base
