#pragma once
// Uploads the finished catalogue to the shop's FTP server over explicit TLS
// (required, data channel protected too, passive, binary). The file goes up
// under a temporary name beside the live one and is renamed over it only when
// the transfer completed, so the shop's site never reads half a catalogue.
// Connection, login, transfer and rename errors are reported, never thrown.
//
// The password goes only to a server that proves who it is: either its
// certificate verifies against the trust store for the host of the access
// string, or it is the certificate the shop accepted before (FTPCert, its
// SHA-256 fingerprint). The first time a server shows a certificate that does
// not verify (shared hosting often uses a self-signed one) and none is stored,
// it is accepted and remembered, and the user is told its fingerprint; a
// different one later stops the upload before the login is sent. libcurl
// checks the remembered certificate itself, in the TLS handshake, by pinning
// its public key, so a server swapped between connections is refused as well.

#include <string>

namespace tarnwell::base {
class RunLog;
class ShopSettings;
class Trace;
}  // namespace tarnwell::base

namespace tarnwell::run {

// Whom the upload trusts and where it keeps the certificate the shop accepted.
struct FtpTrust {
    // FTPCert is read from here; a newly accepted one is set here and saved.
    base::ShopSettings& settings;
    std::string iniPath;
    // Certificates of the authorities to trust (PEM); empty: the system's store.
    std::string caFile = {};
};

// access is "ftp://login:password@host:port/folder"; the remote file is the
// folder + the part of filePath after its last "/". Lines go to logList, except
// " Отправка файла по FTP", which goes to trace's log. The upload goes to the
// remote file + ".part" first. True when the live file was replaced; else
// "Ошибка отправки файла по FTP" is added to logList's messages and its log
// gets that line and " Err: " + the reason, the live file stays as it was and
// the part is deleted when the server lets it. An access string whose port is
// not a number throws (before any connection is made).
bool FTPSend(const std::string& filePath, const std::string& access, base::RunLog& logList,
             const base::Trace& trace, const FtpTrust& trust);

}  // namespace tarnwell::run
