/*
 * Shows the markup dialog for the category CurrentCategoryId and keeps its one field in step with
 * the database. Each program-initiated show calls FormActivate, which loads the name and rule and
 * takes a snapshot in m_loadedRule. Saving runs the rule check, stores the text and accepts.
 * Cancel, Esc and the title-bar close all go through mayDiscard, which asks only when the field
 * differs from the snapshot. Store errors on load and on save are swallowed.
 */
#include "gui/TF_EditMargin.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "db/CategoryStore.h"
#include "db/StoreError.h"
#include "gui/CurrentRows.h"
#include "gui/DialogPlace.h"
#include "gui/Fonts.h"
#include "gui/MarkupRuleCheck.h"
#include "gui/MessageBoxes.h"
#include "run/Program.h"

namespace tarnwell::gui {

namespace {

constexpr const char* kMarkupHelp =
    "Строка наценки формируется следующим образом. Ценовые группы отделяется друг от друга "
    "символом ;\n"
    "Слева направо ценовые группы идут на уменьшение. После двоеточия идет коэффициент группы\n"
    "Например 1000000:1.1;1000:1.3; \n"
    "Две ценовые группы до 1000 и до 1000000, то есть от 0 до 1000 и от 1000 до 1000000\n"
    "Товары до 1000 будут увелиины на 30%, Товары от 1000000 будут увелиины на 10%\n"
    "0 Означает что наценка будет как у родительской группы\n"
    "-1 Означает, что группа не используется";

}  // namespace

TF_EditMargin::TF_EditMargin(run::Program& program, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_program(program),
      m_trace(program.log(), program.settings()) {
    setObjectName(QStringLiteral("F_EditMargin"));
    setWindowTitle(QStringLiteral("Наценка группы"));
    setFont(gui::DialogFont(8));
    setModal(true);
    new DialogPlace(this);

    L_Name = new QLabel(this);
    L_Name->setObjectName(QStringLiteral("L_Name"));
    E_Margin = new QLineEdit(this);
    E_Margin->setObjectName(QStringLiteral("E_Margin"));
    E_Margin->setMinimumWidth(481);
    auto* marginLabel = new QLabel(QStringLiteral("&Наценка"), this);
    // The buddy makes Alt with the underlined letter move focus to the rule field.
    marginLabel->setBuddy(E_Margin);

    auto* help = new QLabel(QString::fromUtf8(kMarkupHelp), this);
    // Disabling the label draws the help greyed, as passive text.
    help->setEnabled(false);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setMinimumHeight(97);

    // Enter saves (after the rule's check), Esc cancels.
    B_OK = new QPushButton(QStringLiteral("Со&хранить"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_OK->setMinimumWidth(75);
    B_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    // With auto-default off, Cancel never becomes the default button when it has focus, so Enter
    // always means Save.
    B_Cancel->setAutoDefault(false);
    B_Cancel->setMinimumWidth(75);

    auto* rule = new QHBoxLayout;
    rule->setSpacing(8);
    rule->addWidget(marginLabel);
    rule->addWidget(E_Margin, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(L_Name);
    layout->addLayout(rule);
    layout->addWidget(help, 1);
    layout->addLayout(buttons);

    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { B_CancelClick(); });

    // The minimum follows the layout's size hint, so the chosen fonts never get clipped. The first
    // size is at least 562×191.
    setMinimumSize(sizeHint());
    resize(sizeHint().expandedTo(QSize(562, 191)));
}

void TF_EditMargin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring a minimized window, do not reload, so a rule being
    // typed is kept.
    if (!event->spontaneous()) FormActivate();
}

void TF_EditMargin::FormActivate() {
    try {
        // No connection is passed while the database is not open.
        db::CategoryStore categories(m_program.databaseOpen() ? &m_program.connection() : nullptr,
                                     m_trace);
        // When no category comes back, the fields keep what they showed before, and that text
        // becomes the snapshot.
        if (const auto category = categories.loadCategory(CurrentCategoryId)) {
            L_Name->setText(QString::fromStdString(category->name));
            E_Margin->setText(QString::fromStdString(category->margin));
        }
        // The snapshot is taken after loading, so an untouched dialog closes without asking.
        m_loadedRule = E_Margin->text();
    } catch (const db::StoreError&) {
        // Logged; the user is not told.
        m_loadedRule = E_Margin->text();
    }
    E_Margin->setFocus();
    // With the whole rule selected, typing replaces it.
    E_Margin->selectAll();
}

bool TF_EditMargin::mayDiscard() {
    if (E_Margin->text() == m_loadedRule) return true;
    return ShowMessage(this, {QMessageBox::Question, windowTitle(),
                              QStringLiteral("Изменения не сохранены. Закрыть без сохранения?"),
                              QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes;
}

void TF_EditMargin::keyPressEvent(QKeyEvent* event) {
    // QDialog's own Esc handling rejects directly and would skip mayDiscard. Esc is therefore
    // routed through B_CancelClick. Esc with a modifier keeps the default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        B_CancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_EditMargin::closeEvent(QCloseEvent* event) {
    // No question is asked when the dialog is hidden or already accepted, because the rule has
    // then been saved.
    if (isVisible() && result() != QDialog::Accepted && !mayDiscard()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TF_EditMargin::B_OKClick() {
    const std::string rule = E_Margin->text().toStdString();
    // The default Category owner lets "0" and "-1" through without asking. A No answer leaves the
    // dialog open for editing.
    if (!ConfirmMarkupRule(this, rule)) return;
    try {
        // The rule is stored exactly as typed, without trimming.
        db::CategoryStore(m_program.databaseOpen() ? &m_program.connection() : nullptr, m_trace)
            .saveMargin(CurrentCategoryId, rule);
    } catch (const db::StoreError&) {
        // Logged; the dialog closes all the same.
    }
    // The dialog accepts even after a store error.
    accept();
}

void TF_EditMargin::B_CancelClick() {
    // The dialog rejects only if the rule is unchanged or the user confirms.
    if (mayDiscard()) reject();
}

}  // namespace tarnwell::gui
