#include "run/HttpClient.h"

#include <chrono>
#include <ostream>
#include <stdexcept>

#include "run/CurlHandle.h"

namespace tarnwell::run {

namespace {

constexpr const char* kAccept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* kUserAgent = "Larkspur Application";
constexpr const char* kWebSchemes = "http,https";

// The scheme of an address as written, lower-cased; empty when it has none.
std::string schemeOf(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool schemeChar =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!schemeChar) return {};  // "://" further on, in a path or query
    }
    return scheme;
}

TransferError unsupported(const std::string& url) {
    return TransferError("Unsupported address \"" + url +
                         "\": only http and https addresses are fetched");
}

}  // namespace

void HttpClient::SlistDeleter::operator()(curl_slist* list) const {
    curl_slist_free_all(list);
}

HttpClient::HttpClient(const Limits& limits)
    : m_curl(std::make_unique<CurlHandle>()), m_limits(limits) {
    CurlHandle& c = *m_curl;
    // An empty cookie file switches the cookie store on without reading a file;
    // the store lives in this handle, which is reused for every download.
    c.set(CURLOPT_COOKIEFILE, "");
    c.set(CURLOPT_PROTOCOLS_STR, kWebSchemes);
    c.set(CURLOPT_REDIR_PROTOCOLS_STR, kWebSchemes);
    // An address without a scheme is a web address, never guessed from its host.
    c.set(CURLOPT_DEFAULT_PROTOCOL, "http");
    c.set(CURLOPT_FOLLOWLOCATION, 1L);
    c.set(CURLOPT_MAXREDIRS, 10L);
    c.set(CURLOPT_HTTPGET, 1L);
    c.set(CURLOPT_FAILONERROR, 1L);

    m_headers.reset(curl_slist_append(nullptr, kAccept));
    if (!m_headers) throw std::runtime_error("libcurl: out of memory");
    c.set(CURLOPT_HTTPHEADER, m_headers.get());
    c.set(CURLOPT_USERAGENT, kUserAgent);

    // The feed is stored as sent: no content decoding (none is asked for either).
    c.set(CURLOPT_HTTP_CONTENT_DECODING, 0L);

    c.set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    c.set(CURLOPT_SSL_VERIFYPEER, 1L);
    c.set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.caFile.empty()) c.set(CURLOPT_CAINFO, limits.caFile.c_str());
    c.set(CURLOPT_PROXY, "");  // also ignores proxy settings of the environment

    c.set(CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    c.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    c.set(CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    c.set(CURLOPT_TIMEOUT, limits.totalSeconds);

    c.set(CURLOPT_WRITEFUNCTION, &HttpClient::onBody);
    c.set(CURLOPT_WRITEDATA, this);
    c.set(CURLOPT_HEADERFUNCTION, &HttpClient::onHeader);
    c.set(CURLOPT_HEADERDATA, this);
    c.set(CURLOPT_XFERINFOFUNCTION, &HttpClient::onProgress);
    c.set(CURLOPT_XFERINFODATA, this);
    c.set(CURLOPT_NOPROGRESS, 0L);
}

HttpClient::~HttpClient() = default;

std::string HttpClient::get(const std::string& url, std::ostream& out, std::uint64_t maxBytes,
                            const Progress& progress) {
    std::lock_guard lock(m_mutex);
    const std::string scheme = schemeOf(url);
    if (!scheme.empty() && scheme != "http" && scheme != "https") throw unsupported(url);

    m_out = &out;
    m_progress = progress ? &progress : nullptr;
    m_maxBytes = maxBytes > 0 ? maxBytes : m_limits.maxBytes;
    // A declared length over the limit is refused before any byte arrives.
    m_curl->set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes));
    const auto started = std::chrono::steady_clock::now();
    CURLcode code = static_cast<CURLcode>(transfer(url));

    std::string certificateProblem;
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        // The handshake failed, so nothing reached out: fetch again unverified.
        certificateProblem = m_curl->errorText(code);
        m_curl->set(CURLOPT_SSL_VERIFYPEER, 0L);
        m_curl->set(CURLOPT_SSL_VERIFYHOST, 0L);
        code = static_cast<CURLcode>(transfer(url));
        m_curl->set(CURLOPT_SSL_VERIFYPEER, 1L);
        m_curl->set(CURLOPT_SSL_VERIFYHOST, 2L);
    }
    m_out = nullptr;
    m_progress = nullptr;
    if (code == CURLE_OK) return certificateProblem;
    if (code == CURLE_ABORTED_BY_CALLBACK) throw TransferError("Загрузка остановлена");

    const std::uint64_t limitMb = m_maxBytes >> 20;
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && m_tooLarge))
        throw TransferError("The feed is larger than the limit of " +
                            (limitMb > 0 ? std::to_string(limitMb) + " MB"
                                         : std::to_string(m_maxBytes) + " bytes") +
                            " ([APPLICATION] MaxFeedMB)");
    // libcurl's own clock may end the transfer a hair before this one agrees.
    if (code == CURLE_OPERATION_TIMEDOUT &&
        std::chrono::steady_clock::now() - started + std::chrono::milliseconds(100) >=
            std::chrono::seconds(m_limits.totalSeconds))
        throw TransferError("The download took longer than the limit of " +
                            std::to_string(m_limits.totalSeconds) + " seconds (" +
                            m_curl->errorText(code) + ")");
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(m_curl->get(), CURLINFO_RESPONSE_CODE, &status);
        throw TransferError(statusText(status));
    }
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        // Reached through a redirect: name the address that was refused.
        const char* last = nullptr;
        curl_easy_getinfo(m_curl->get(), CURLINFO_EFFECTIVE_URL, &last);
        throw unsupported(last ? last : url);
    }
    throw TransferError(m_curl->errorText(code));
}

int HttpClient::transfer(const std::string& url) {
    m_statusLine.clear();
    m_received = 0;
    m_tooLarge = false;
    m_curl->set(CURLOPT_URL, url.c_str());
    return m_curl->perform();
}

std::size_t HttpClient::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<HttpClient*>(self);
    const std::size_t bytes = size * count;
    if (!client->m_out) return 0;
    // A body without a declared length is counted as it comes.
    if (bytes > client->m_maxBytes - client->m_received) {
        client->m_tooLarge = true;
        return 0;
    }
    client->m_received += bytes;
    client->m_out->write(data, static_cast<std::streamsize>(bytes));
    // A short count makes libcurl abort with a write error.
    return client->m_out->good() ? bytes : 0;
}

int HttpClient::onProgress(void* self, std::int64_t, std::int64_t now, std::int64_t, std::int64_t) {
    auto* client = static_cast<HttpClient*>(self);
    if (!client->m_progress) return 0;
    return (*client->m_progress)(now) ? 0 : 1;
}

std::size_t HttpClient::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<HttpClient*>(self);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        client->m_statusLine.assign(line);
        while (!client->m_statusLine.empty() &&
               (client->m_statusLine.back() == '\r' || client->m_statusLine.back() == '\n'))
            client->m_statusLine.pop_back();
    }
    return bytes;
}

// "HTTP 404 Not Found": the code and the server's reason phrase, if it sent one.
std::string HttpClient::statusText(long code) const {
    std::string text = "HTTP " + std::to_string(code);
    // Status line: version, blank, three digits, blank, reason phrase.
    const auto firstBlank = m_statusLine.find(' ');
    if (firstBlank != std::string::npos) {
        const auto secondBlank = m_statusLine.find(' ', firstBlank + 1);
        if (secondBlank != std::string::npos && secondBlank + 1 < m_statusLine.size())
            text += " " + m_statusLine.substr(secondBlank + 1);
    }
    return text;
}

}  // namespace tarnwell::run
