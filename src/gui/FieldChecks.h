#pragma once
// The checks the dialogs make before they store a field, as functions the
// tests call without a window. Each returns the reason in Russian for the
// user, or nothing when the field may be stored.

#include <QString>
#include <QStringList>
#include <optional>

namespace tarnwell::gui {

// An FTP port: digits only, 1 to 65535.
std::optional<QString> FtpPortProblem(const QString& port);

// A supplier's name: not blank, and unlike every name in others once blanks
// around them are trimmed and letter case is ignored.
std::optional<QString> SupplierNameProblem(const QString& name, const QStringList& others);

// A supplier's link: an http or https address with a host for a feed, an
// existing file for a workbook.
std::optional<QString> SupplierLinkProblem(const QString& link, bool excel);

}  // namespace tarnwell::gui
