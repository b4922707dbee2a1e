#pragma once
// Every message box of the windows goes through here, so tests can answer
// them without a modal loop.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace tarnwell::gui {

struct MessageBoxRequest {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;

// Shows a modal message box and returns the button pressed; when a handler is
// installed, asks it instead.
QMessageBox::StandardButton ShowMessage(QWidget* parent, const MessageBoxRequest& request);

// Installs handler for the life of the returned object (tests).
class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler);
    ~ScopedMessageBoxHandler();
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

private:
    MessageBoxHandler m_previous;
};

}  // namespace tarnwell::gui
