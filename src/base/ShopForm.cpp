#include "base/ShopForm.h"

#include <exception>

#include "base/TextRoutines.h"

namespace tarnwell::base {

ShopFormLoad LoadShopForm(const ShopValues& values, const FtpBoxes& shown) {
    ShopFormLoad result;
    ShopForm& form = result.form;
    form.name = values.name;
    form.link = values.url;
    form.company = values.company;
    form.currency = values.currency;
    form.debug = values.debug;
    form.ftpSend = values.enFtp;
    form.autoStart = values.autoStart;
    form.ftpCert = values.ftpCert;

    FtpAccess access{kPlaceholderFtpLogin, kPlaceholderFtpPassword, kPlaceholderFtpHost,
                     kPlaceholderFtpPort, "/"};
    if (!values.accessFtp.empty()) {
        try {
            access = ParseAccessFTP(values.accessFtp);
        } catch (const std::exception& e) {
            result.ftpError = e.what();
            form.ftp = shown;
            return result;
        }
    }
    form.ftp.login = access.login;
    form.ftp.password = access.password;
    form.ftp.host = access.host;
    form.ftp.port = std::to_string(access.port);
    form.ftp.folder = access.folder;
    return result;
}

std::string BuildAccessFTP(const FtpBoxes& boxes) {
    const std::string folder = boxes.folder.starts_with('/') ? boxes.folder : "/" + boxes.folder;
    return "ftp://" + boxes.login + ":" + boxes.password + "@" + boxes.host + ":" + boxes.port +
           folder;
}

void SaveShopForm(const ShopForm& form, ShopSettings& settings, const std::string& iniPath) {
    // Starts from the live values, so settings the form does not show stay.
    ShopValues values = settings.values();
    values.name = form.name;
    values.url = form.link;
    values.company = form.company;
    // Written in capitals; an empty box keeps the shop's currency as it was.
    std::string currency(TrimBlanks(form.currency));
    for (char& c : currency)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!currency.empty()) values.currency = currency;
    values.debug = form.debug;
    values.autoStart = form.autoStart;
    values.enFtp = form.ftpSend;
    values.accessFtp = BuildAccessFTP(form.ftp);
    values.ftpCert = form.forgetFtpCert ? std::string() : settings.values().ftpCert;
    settings.assign(values);
    settings.save(iniPath);
}

}  // namespace tarnwell::base
