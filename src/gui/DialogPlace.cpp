/*
 * Saves a dialog's frame geometry when it hides and restores it at the next show, centring it on
 * the parent window the first time; every event is passed on unchanged.
 */
#include "gui/DialogPlace.h"

#include <QEvent>
#include <QWidget>

namespace tarnwell::gui {

DialogPlace::DialogPlace(QWidget* dialog) : QObject(dialog), m_dialog(dialog) {
    dialog->installEventFilter(this);
}

bool DialogPlace::eventFilter(QObject* watched, QEvent* event) {
    // Only events the application raises count, so hide and show events from the window system
    // leave the saved place alone.
    if (watched == m_dialog && !event->spontaneous()) {
        if (event->type() == QEvent::Hide) {
            m_geometry = m_dialog->saveGeometry();
        } else if (event->type() == QEvent::Show) {
            // The show event comes before the window is mapped: moving now
            // places it without a jump.
            if (!m_geometry.isEmpty()) {
                m_dialog->restoreGeometry(m_geometry);
            } else if (const QWidget* parent = m_dialog->parentWidget()) {
                QRect frame = m_dialog->frameGeometry();
                frame.moveCenter(parent->window()->frameGeometry().center());
                m_dialog->move(frame.topLeft());
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tarnwell::gui
