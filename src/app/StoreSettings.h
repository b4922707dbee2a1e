#pragma once
// What the store dialog shows and what its save writes, kept apart from the
// window: the four FTP boxes are taken from and put back into the one access
// string of the settings file.

#include <string>

#include "app/ShopSettings.h"

namespace tarnwell::app {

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
};

// Everything the dialog edits.
struct StoreForm {
    std::string name;
    std::string link;
    std::string company;
    bool autoStart = false;
    bool ftpSend = false;
    bool debug = false;
    FtpBoxes ftp;
};

struct StoreFormLoad {
    StoreForm form;
    // Set when the stored access string does not take apart (its port is not a
    // number); form.ftp then holds the boxes as they were shown before.
    std::string ftpError;
};

// The form for values; shown is what the FTP boxes hold now, kept when the
// access string cannot be read.
StoreFormLoad LoadStoreForm(const ShopValues& values, const FtpBoxes& shown);

// "ftp://" + login + ":" + password + "@" + host + ":" + port + "/", the texts
// as typed: the folder part is always empty.
std::string BuildAccessFTP(const FtpBoxes& boxes);

// Updates the process-wide copies first, then writes iniPath. When writing
// fails the copies keep the new values and the error escapes.
void SaveStoreForm(const StoreForm& form, ShopSettings& settings, const std::string& iniPath);

}  // namespace tarnwell::app
