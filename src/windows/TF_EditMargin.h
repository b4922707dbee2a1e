#pragma once
// The category markup editor "Наценка группы": one category's markup rule,
// the category being CurrentCategoryId. "Сохранить" stores the rule as typed
// (after asking about a band that is no number) and closes; Esc closes
// without touching the database.

#include <QDialog>

#include "app/Trace.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace tarnwell::app {
class Program;
}

namespace tarnwell::windows {

class TF_EditMargin : public QDialog {
    Q_OBJECT

public:
    explicit TF_EditMargin(app::Program& program, QWidget* parent = nullptr);

    void FormActivate();
    void B_OKClick();
    void B_CancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    app::Program& m_program;
    app::Trace m_trace;
    QLabel* L_Name = nullptr;
    QLineEdit* E_Margin = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;
};

}  // namespace tarnwell::windows
