#pragma once
// The program's HTTP(S) client, created once and used by every feed download of
// every run, so the cookies a supplier sets are sent back for as long as the
// program runs. Only http and https addresses are fetched, also as redirect
// targets. Certificates are verified, but a feed whose certificate does not
// verify is fetched all the same (suppliers' sites are often misconfigured and
// their price lists are public); the caller learns why, to warn. The body goes
// straight to its destination, byte for byte, and no transfer is unbounded in
// size or time.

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
        // Whatever it receives, no transfer lasts longer than this.
        long totalSeconds = 30 * 60;
        // A body larger than this is refused (unless get() names another limit).
        std::uint64_t maxBytes = std::uint64_t{2} << 30;
        // Certificates of the authorities to trust (PEM); empty: the system's store.
        std::string caFile;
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
    // A body over maxBytes (0: the limit of Limits) or a transfer over the time
    // limits fails. Throws TransferError (also when progress aborted the
    // transfer). Returns why the server's certificate did not verify, empty
    // when it did or the address is plain http.
    std::string get(const std::string& url, std::ostream& out, std::uint64_t maxBytes = 0,
                    const Progress& progress = {});

private:
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, std::int64_t, std::int64_t now, std::int64_t, std::int64_t);
    std::string statusText(long code) const;
    // One perform; libcurl's result code.
    int transfer(const std::string& url);

    struct SlistDeleter {
        void operator()(curl_slist* list) const;
    };

    std::mutex m_mutex;
    // Declared before the handle, so it outlives the handle that points to it.
    std::unique_ptr<curl_slist, SlistDeleter> m_headers;
    std::unique_ptr<CurlHandle> m_curl;
    Limits m_limits;
    std::ostream* m_out = nullptr;
    const Progress* m_progress = nullptr;
    std::uint64_t m_maxBytes = 0;
    std::uint64_t m_received = 0;
    bool m_tooLarge = false;
    std::string m_statusLine;  // the last response's status line
};

}  // namespace tarnwell::run
