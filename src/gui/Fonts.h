#pragma once
// The windows' fonts. The faces the windows were drawn for are not on every
// system, so each comes with look-alikes that Debian ships and a style hint.

#include <QFont>

namespace tarnwell::gui {

// The dialog face (Tahoma where present) at points, for texts and controls.
QFont DialogFont(qreal points, bool bold = false);

// A fixed-pitch face (Lucida Console where present) for the message memo.
QFont ConsoleFont(qreal points);

}  // namespace tarnwell::gui
