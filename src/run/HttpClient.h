#pragma once
// The program's HTTP(S) client, created once and used by every feed download of
// every run, so the cookies a supplier sets are sent back for as long as the
// program runs. Only http and https addresses are fetched, also as redirect
// targets; certificates are not verified (suppliers' sites often have broken
// ones). The body goes straight to its destination, byte for byte.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

#include "run/TransferError.h"

struct curl_slist;

namespace tarnwell::run {

class CurlHandle;

class HttpClient {
public:
    struct Limits {
        long connectSeconds = 30;
        // A transfer that receives nothing for this long is aborted.
        long stallSeconds = 300;
    };

    HttpClient() : HttpClient(Limits{}) {}
    explicit HttpClient(const Limits& limits);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Told the bytes received so far, several times a second also while the
    // server sends nothing; returning false aborts the transfer.
    using Progress = std::function<bool(std::int64_t bytes)>;

    // GET url, following up to 10 redirects, writing the body to out as it
    // arrives. An error status (400 and above) fails without writing its body.
    // Throws TransferError (also when progress aborted the transfer).
    void get(const std::string& url, std::ostream& out, const Progress& progress = {});

private:
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, std::int64_t, std::int64_t now, std::int64_t, std::int64_t);
    std::string statusText(long code) const;

    struct SlistDeleter {
        void operator()(curl_slist* list) const;
    };

    std::mutex m_mutex;
    // Declared before the handle, so it outlives the handle that points to it.
    std::unique_ptr<curl_slist, SlistDeleter> m_headers;
    std::unique_ptr<CurlHandle> m_curl;
    std::ostream* m_out = nullptr;
    const Progress* m_progress = nullptr;
    std::string m_statusLine;  // the last response's status line
};

}  // namespace tarnwell::run
