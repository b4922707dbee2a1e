/*
 * Wraps one libcurl easy handle per object, making sure the library's global setup has run, once
 * for all threads, before the first handle is made. The constructor points libcurl's error buffer
 * at m_error. perform clears that buffer, so errorText reports the latest transfer's detail, and
 * check turns any refused option into an exception.
 */
#include "run/CurlHandle.h"

#include <mutex>
#include <stdexcept>

namespace tarnwell::run {

namespace {

void initGlobal() {
    static std::once_flag once;
    // Kept static so every later handle also sees a failed global setup and throws, not just the
    // first caller.
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("libcurl: ") + curl_easy_strerror(result));
}

}  // namespace

CurlHandle::CurlHandle() {
    initGlobal();
    m_curl = curl_easy_init();
    if (!m_curl) throw std::runtime_error("libcurl: cannot create a transfer handle");
    check(curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error), CURLOPT_ERRORBUFFER);
    // Time-outs must not raise signals: runs execute on a worker thread.
    check(curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L), CURLOPT_NOSIGNAL);
}

CurlHandle::~CurlHandle() {
    if (m_curl) curl_easy_cleanup(m_curl);
}

CURLcode CurlHandle::perform() {
    // Cleared first, so a message left by an earlier failed transfer is never reported for this
    // one.
    m_error[0] = '\0';
    return curl_easy_perform(m_curl);
}

std::string CurlHandle::errorText(CURLcode code) const {
    return m_error[0] ? std::string(m_error) : std::string(curl_easy_strerror(code));
}

void CurlHandle::check(CURLcode code, CURLoption option) const {
    if (code != CURLE_OK)
        throw std::runtime_error("libcurl refused option " + std::to_string(option) + ": " +
                                 curl_easy_strerror(code));
}

}  // namespace tarnwell::run
