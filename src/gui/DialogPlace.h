#pragma once
// Keeps where a dialog stood when it was last closed, so that it opens there
// again; the first time it opens centred on its parent window. The geometry
// is saved with the frame, so a window manager that adds a title bar does not
// move the dialog down by its height at every opening.

#include <QByteArray>
#include <QObject>

class QWidget;

namespace tarnwell::gui {

class DialogPlace : public QObject {
public:
    // Watches dialog, which owns this object.
    explicit DialogPlace(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_dialog;
    QByteArray m_geometry;
};

}  // namespace tarnwell::gui
