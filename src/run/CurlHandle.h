#pragma once
// One libcurl easy handle with its error buffer. The library's global state is
// set up once, before the first handle, and kept for the life of the program.

#include <string>

#include <curl/curl.h>

namespace tarnwell::run {

class CurlHandle {
public:
    // Throws std::runtime_error when libcurl cannot be initialised.
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    CURL* get() const { return m_curl; }

    // Sets an option; a refused option is a programming or build fault and throws.
    template <typename T>
    void set(CURLoption option, T value) {
        check(curl_easy_setopt(m_curl, option, value), option);
    }

    CURLcode perform();
    // The readable text of a failed perform: libcurl's detailed message when it
    // left one, else the generic text of the code.
    std::string errorText(CURLcode code) const;

private:
    void check(CURLcode code, CURLoption option) const;

    CURL* m_curl = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
};

}  // namespace tarnwell::run
