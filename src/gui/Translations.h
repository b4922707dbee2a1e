#pragma once
// Qt's own texts (the Yes/No/OK/Cancel of message boxes, the file chooser)
// in Russian, from the translations Debian ships (qt6-translations-l10n).

class QCoreApplication;

namespace tarnwell::gui {

// Installs the Russian translation of Qt's texts into app; false when the
// translation files are not installed (Qt's English texts stay).
bool LoadQtTranslations(QCoreApplication& app);

}  // namespace tarnwell::gui
