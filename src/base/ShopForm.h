#pragma once
// What the store dialog shows and what its save writes, kept apart from the
// window: the four FTP boxes are taken from and put back into the one access
// string of the settings file.

#include <string>

#include "base/ShopSettings.h"

namespace tarnwell::base {

// What the FTP boxes show while the settings hold no access string; plainly
// placeholders, for the shop owner to replace.
inline constexpr const char* kPlaceholderFtpLogin = "ftpuser";
inline constexpr const char* kPlaceholderFtpPassword = "password";
inline constexpr const char* kPlaceholderFtpHost = "192.168.0.1";
inline constexpr int kPlaceholderFtpPort = 21;

// The FTP account as the four boxes hold it: texts as typed, port included.
struct FtpBoxes {
    std::string host;
    std::string port;
    std::string login;
    std::string password;
    // Not a box: the remote folder of the access string ("/" + path), which
    // the owner may have written into the settings file by hand; kept as it is.
    std::string folder = "/";
};

// Everything the dialog edits.
struct ShopForm {
    std::string name;
    std::string link;
    std::string company;
    std::string currency;  // the shop's own, three letters
    bool autoStart = false;
    bool ftpSend = false;
    bool debug = false;
    FtpBoxes ftp;
    // The fingerprint of the FTP server's certificate accepted on first use,
    // shown read-only; the owner may only forget it, so that the next upload
    // accepts the server's new certificate.
    std::string ftpCert;
    bool forgetFtpCert = false;
};

struct ShopFormLoad {
    ShopForm form;
    // Set when the stored access string does not take apart (its port is not a
    // number); form.ftp then holds the boxes as they were shown before.
    std::string ftpError;
};

// The form for values; shown is what the FTP boxes hold now, kept when the
// access string cannot be read.
ShopFormLoad LoadShopForm(const ShopValues& values, const FtpBoxes& shown);

// "ftp://" + login + ":" + password + "@" + host + ":" + port + folder, the
// texts as typed; a folder that does not begin with "/" gets one.
std::string BuildAccessFTP(const FtpBoxes& boxes);

// Updates the process-wide copies first, then writes iniPath. When writing
// fails the copies keep the new values and the error escapes. The accepted
// certificate is the one the copies hold now (a run may have accepted one
// while the dialog was open), unless the form forgets it.
void SaveShopForm(const ShopForm& form, ShopSettings& settings, const std::string& iniPath);

}  // namespace tarnwell::base
