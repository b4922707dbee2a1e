/*
 * Sends every message box through one process-wide handler slot. ShowMessage asks the installed
 * handler if there is one, and otherwise runs a real modal box. ScopedMessageBoxHandler swaps a
 * handler in and restores the previous one when destroyed, so scopes nest.
 */
#include "gui/MessageBoxes.h"

namespace tarnwell::gui {

namespace {

MessageBoxHandler& currentHandler() {
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

QMessageBox::StandardButton ShowMessage(QWidget* parent, const MessageBoxRequest& request) {
    if (currentHandler()) return currentHandler()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

ScopedMessageBoxHandler::ScopedMessageBoxHandler(MessageBoxHandler handler)
    : m_previous(std::exchange(currentHandler(), std::move(handler))) {}

ScopedMessageBoxHandler::~ScopedMessageBoxHandler() {
    currentHandler() = std::move(m_previous);
}

}  // namespace tarnwell::gui
