#pragma once
// The category markup editor "Наценка группы": one category's markup rule,
// the category being CurrentCategoryId. "Сохранить" stores the rule as typed
// (after asking about a band that is no number) and closes; Esc closes
// without touching the database.

#include <QDialog>

#include "base/Trace.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace tarnwell::run {
class Program;
}

namespace tarnwell::gui {

class TF_EditMargin : public QDialog {
    Q_OBJECT

public:
    explicit TF_EditMargin(run::Program& program, QWidget* parent = nullptr);

    void FormActivate();
    void B_OKClick();
    void B_CancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Esc and the title bar's close ask before dropping a changed rule.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool mayDiscard();

    run::Program& m_program;
    QString m_loadedRule;
    base::Trace m_trace;
    QLabel* L_Name = nullptr;
    QLineEdit* E_Margin = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;
};

}  // namespace tarnwell::gui
