/*
 * Builds the windows' two fonts: each names a preferred family and then fallbacks in order, adds a
 * generic style hint for when none of them is installed, and takes a fractional point size.
 */
#include "gui/Fonts.h"

#include <QStringList>

namespace tarnwell::gui {

QFont DialogFont(qreal points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont ConsoleFont(qreal points) {
    QFont font;
    font.setFamilies({QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Noto Sans Mono"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    // Fixed pitch is requested as well as the hint, so font matching prefers a monospaced face.
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    return font;
}

}  // namespace tarnwell::gui
