/*
 * Checks dialog fields before they are stored, each check giving a reason for the user or nullopt
 * when the field passes.
 */
#include "gui/FieldChecks.h"

#include <QFileInfo>
#include <QUrl>

namespace tarnwell::gui {

std::optional<QString> FtpPortProblem(const QString& port) {
    const QString reason = QStringLiteral("Порт FTP — число от 1 до 65535.");
    // Five digits at most keeps toInt within range before the value test; "0" and "70000" pass the
    // digit loop but fail the range.
    if (port.isEmpty() || port.size() > 5) return reason;
    for (QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return reason;
    const int value = port.toInt();
    if (value < 1 || value > 65535) return reason;
    return std::nullopt;
}

std::optional<QString> SupplierNameProblem(const QString& name, const QStringList& others) {
    // Trimming and case folding make " Acme " and "ACME" the same key.
    const QString key = name.trimmed().toCaseFolded();
    if (key.isEmpty()) return QStringLiteral("Укажите наименование поставщика.");
    for (const QString& other : others)
        if (other.trimmed().toCaseFolded() == key)
            return QStringLiteral("Наименование поставщика не уникально.");
    return std::nullopt;
}

std::optional<QString> SupplierLinkProblem(const QString& link, bool excel) {
    const QString text = link.trimmed();
    // A workbook path is checked against the filesystem; a feed link is only parsed, never
    // fetched.
    if (excel) {
        if (text.isEmpty()) return QStringLiteral("Укажите путь к файлу прайса.");
        if (!QFileInfo(text).isFile()) return QStringLiteral("Файл не найден: ") + text;
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    // "https://..." is the editor's placeholder, not an address.
    const bool hostOk = !host.isEmpty() && !host.startsWith(QLatin1Char('.')) &&
                        !host.endsWith(QLatin1Char('.')) && !host.contains(QStringLiteral(".."));
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        !hostOk)
        return QStringLiteral("Ссылка на XML должна быть адресом http:// или https://, а не «") +
               text + QStringLiteral("».");
    return std::nullopt;
}

}  // namespace tarnwell::gui
