#pragma once
// Uploads the finished catalogue to the shop's FTP server over explicit TLS
// (required, data channel protected too, passive, binary), replacing the
// remote file. Connection, login and transfer errors are logged, never thrown.

#include <string>

namespace tarnwell::base {
class RunLog;
class Trace;
}  // namespace tarnwell::base

namespace tarnwell::run {

// access is "ftp://login:password@host:port/folder"; the remote file is the
// folder + the part of filePath after its last "/". Lines go to logList, except
// " Отправка файла по FTP", which goes to trace's log. An access string whose
// port is not a number throws (before any connection is made).
void FTPSend(const std::string& filePath, const std::string& access, base::RunLog& logList,
             const base::Trace& trace);

}  // namespace tarnwell::run
