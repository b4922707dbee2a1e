#pragma once
// The process-wide copies of the settings file. The window's thread may save new
// values while a run reads them, so every read is a consistent copy.

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tarnwell::base {

class RunLog;

// The placeholder address a new shop starts with.
inline constexpr const char* kDefaultShopUrl = "https://shop.example.com/";

// The percentage of the published offers a new catalogue may lose before the
// run keeps it aside instead of publishing it.
inline constexpr int kDefaultMaxDrop = 30;
inline constexpr int kDefaultMaxFeedMb = 2048;

struct ShopValues {
    bool debug = false;
    bool autoStart = false;  // key "Auto"
    std::string name;
    std::string company;
    std::string url;
    bool enFtp = false;
    std::string accessFtp;
    // Key "FTPCert": the SHA-256 fingerprint of the FTP server's certificate
    // the shop accepted although the system's trust store does not vouch for
    // it (self-signed, another name); empty until the first upload meets one.
    std::string ftpCert;
    // Key "MaxFeedMB" of APPLICATION, only ever written by hand: the largest
    // feed a download accepts, in MiB; a missing, non-numeric or non-positive
    // value gives the default.
    int maxFeedMb = kDefaultMaxFeedMb;
    // [APPLICATION] MaxDrop: 0 switches the gate off. Edited in the file only,
    // so the store dialog's save leaves it as the user wrote it.
    int maxDrop = kDefaultMaxDrop;
    // [SHOP] Currency: what the shop prices in, declared with rate 1; offers
    // without a currency are in it.
    std::string currency = "UAH";
    // [CURRENCIES]: a rate per other currency ("EUR=41.17"), edited in the file.
    std::vector<std::pair<std::string, std::string>> currencyRates{};
};

// Values a missing file or key yields.
ShopValues DefaultShopValues();

class ShopSettings {
public:
    ShopValues values() const;
    void assign(const ShopValues& values);

    // Read at every log line and statement, so kept lock-free.
    bool debug() const { return m_debug.load(std::memory_order_relaxed); }
    void setDebug(bool on);

    // Reads the seven keys of path in their order, then MaxDrop, into this object, logging
    // " Debug: Yes" or " Debug: No" right after the Debug key is read.
    void load(const std::string& path, RunLog& log);
    // Writes the keys in the store dialog's order; other lines of the file stay.
    void save(const std::string& path) const;
    // Sets FTPCert in the copies, then writes only that key to path (a run
    // stores a newly accepted certificate this way). Throws when writing fails;
    // the copy keeps the new value.
    void saveFtpCert(const std::string& path, const std::string& fingerprint);

private:
    mutable std::mutex m_mutex;
    ShopValues m_values;
    std::atomic<bool> m_debug{false};
};

struct FtpAccess {
    std::string login;
    std::string password;
    std::string host;
    int port = 0;
    std::string folder;  // always begins with "/"
};

// Takes "ftp://login:password@host:port/folder" apart; the password ends at the
// last "@". A port that is not a number throws ConversionError.
FtpAccess ParseAccessFTP(const std::string& access);

}  // namespace tarnwell::base
