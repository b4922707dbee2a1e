#pragma once
// Uploads the finished catalogue to the shop's FTP server over explicit TLS
// (required, data channel protected too, passive, binary). The file goes up
// under a temporary name beside the live one and is renamed over it only when
// the transfer completed, so the shop's site never reads half a catalogue.
// Connection, login, transfer and rename errors are reported, never thrown.

#include <string>

namespace tarnwell::base {
class RunLog;
class Trace;
}  // namespace tarnwell::base

namespace tarnwell::run {

// access is "ftp://login:password@host:port/folder"; the remote file is the
// folder + the part of filePath after its last "/". Lines go to logList, except
// " Отправка файла по FTP", which goes to trace's log. The upload goes to the
// remote file + ".part" first. True when the live file was replaced; else
// "Ошибка отправки файла по FTP" is added to logList's messages and its log
// gets that line and " Err: " + the reason, the live file stays as it was and
// the part is deleted when the server lets it. An access string whose port is
// not a number throws (before any connection is made).
bool FTPSend(const std::string& filePath, const std::string& access, base::RunLog& logList,
             const base::Trace& trace);

}  // namespace tarnwell::run
