#include "base/ShopSettings.h"

#include <stdexcept>

#include "base/IniFile.h"
#include "base/RunLog.h"
#include "base/TextRoutines.h"

namespace tarnwell::base {

namespace {

constexpr std::string_view kApplication = "APPLICATION";
constexpr std::string_view kShop = "SHOP";

bool hasKey(const IniFile& ini, std::string_view section, std::string_view key) {
    // No value of the file can hold a line break, so this one marks a missing key.
    constexpr std::string_view kMissing = "\n";
    return ini.readString(section, key, kMissing) != kMissing;
}

}  // namespace

ShopValues DefaultShopValues() {
    ShopValues values;
    values.name = "Мой магазин";
    values.company = "Мой магазин. Крутейшие товары";
    values.url = kDefaultShopUrl;
    return values;
}

ShopValues ShopSettings::values() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

void ShopSettings::assign(const ShopValues& values) {
    std::lock_guard lock(m_mutex);
    m_values = values;
    m_debug.store(values.debug, std::memory_order_relaxed);
}

void ShopSettings::setDebug(bool on) {
    std::lock_guard lock(m_mutex);
    m_values.debug = on;
    m_debug.store(on, std::memory_order_relaxed);
}

void ShopSettings::load(const std::string& path, RunLog& log) {
    const ShopValues defaults = DefaultShopValues();
    IniFile ini;
    try {
        ini.load(path);
    } catch (const std::runtime_error& e) {
        // An unreadable file counts as a missing one, but the reason is kept;
        // the next save refuses to replace it.
        log.AppendLog(std::string(" Err: ") + e.what());
    }

    ShopValues loaded;
    loaded.debug = ini.readInt(kApplication, "Debug", defaults.debug) != 0;
    setDebug(loaded.debug);
    log.AppendLog(loaded.debug ? " Debug: Yes" : " Debug: No");
    loaded.autoStart = ini.readInt(kApplication, "Auto", defaults.autoStart) != 0;
    loaded.maxFeedMb = ini.readInt(kApplication, "MaxFeedMB", defaults.maxFeedMb);
    if (loaded.maxFeedMb <= 0) loaded.maxFeedMb = defaults.maxFeedMb;
    loaded.name = ini.readString(kShop, "Name", defaults.name);
    loaded.company = ini.readString(kShop, "Company", defaults.company);
    loaded.url = ini.readString(kShop, "URL", defaults.url);
    loaded.enFtp = ini.readInt(kShop, "EnFTP", defaults.enFtp) != 0;
    loaded.accessFtp = ini.readString(kShop, "AccessFTP", defaults.accessFtp);
    // A negative value is a slip of the pen, not a wish to publish anything.
    loaded.maxDrop = ini.readInt(kApplication, "MaxDrop", defaults.maxDrop);
    if (loaded.maxDrop < 0) loaded.maxDrop = defaults.maxDrop;
    loaded.currency = ini.readString(kShop, "Currency", defaults.currency);
    loaded.currencyRates = ini.readSection("CURRENCIES");
    loaded.ftpCert = ini.readString(kShop, "FTPCert", defaults.ftpCert);
    assign(loaded);
}

void ShopSettings::save(const std::string& path) const {
    const ShopValues current = values();
    IniFile ini;
    ini.load(path);
    ini.writeString(kShop, "Name", current.name);
    ini.writeString(kShop, "URL", current.url);
    ini.writeString(kShop, "Company", current.company);
    ini.writeString(kShop, "EnFTP", base::FlagText(current.enFtp));
    ini.writeString(kShop, "AccessFTP", current.accessFtp);
    // A file without the key means the default: it is written only once it says more.
    if (current.currency != DefaultShopValues().currency ||
        ini.readString(kShop, "Currency", "").size() > 0)
        ini.writeString(kShop, "Currency", current.currency);
    // A shop that never met an unverified FTP server keeps its file as it was.
    if (!current.ftpCert.empty() || hasKey(ini, kShop, "FTPCert"))
        ini.writeString(kShop, "FTPCert", current.ftpCert);
    ini.writeString(kApplication, "Debug", base::FlagText(current.debug));
    ini.writeString(kApplication, "Auto", base::FlagText(current.autoStart));
    ini.save(path);
}

void ShopSettings::saveFtpCert(const std::string& path, const std::string& fingerprint) {
    {
        std::lock_guard lock(m_mutex);
        m_values.ftpCert = fingerprint;
    }
    IniFile ini;
    ini.load(path);
    ini.writeString(kShop, "FTPCert", fingerprint);
    ini.save(path);
}

FtpAccess ParseAccessFTP(const std::string& access) {
    using base::TextAfter;
    using base::TextBefore;
    FtpAccess result;
    std::string_view s = TextAfter(access, "ftp://");
    result.login = TextBefore(s, ":");
    s = TextAfter(s, ":");

    // The password may hold "@" itself: it runs up to the last "@".
    result.password = TextBefore(s, "@");
    result.password += '@';
    for (;;) {
        s = TextAfter(s, "@");
        if (s.find('@') == std::string_view::npos) break;
        result.password += TextBefore(s, "@");
        result.password += '@';
    }
    result.password.pop_back();

    result.host = TextBefore(s, ":");
    s = TextAfter(s, ":");
    result.port = base::ParseInt(TextBefore(s, "/"));
    result.folder = "/";
    result.folder += TextAfter(s, "/");
    return result;
}

}  // namespace tarnwell::base
