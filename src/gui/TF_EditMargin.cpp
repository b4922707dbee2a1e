#include "gui/TF_EditMargin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "db/CategoryStore.h"
#include "db/StoreError.h"
#include "gui/CurrentRows.h"
#include "gui/Fonts.h"
#include "gui/MarkupRuleCheck.h"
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
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_program(program),
      m_trace(program.log(), program.settings()) {
    setObjectName(QStringLiteral("F_EditMargin"));
    setWindowTitle(QStringLiteral("Наценка группы"));
    setFont(gui::DialogFont(8));
    setModal(true);

    L_Name = new QLabel(this);
    L_Name->setObjectName(QStringLiteral("L_Name"));
    E_Margin = new QLineEdit(this);
    E_Margin->setObjectName(QStringLiteral("E_Margin"));
    E_Margin->setFixedWidth(481);
    auto* marginLabel = new QLabel(QStringLiteral("Наценка"), this);
    marginLabel->setBuddy(E_Margin);

    auto* help = new QLabel(QString::fromUtf8(kMarkupHelp), this);
    help->setEnabled(false);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setMinimumHeight(97);

    // Enter in the rule box must not save: no button is the default.
    B_OK = new QPushButton(QStringLiteral("Сохранить"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setAutoDefault(false);
    B_OK->setMinimumWidth(75);
    // Never shown: it stands for Esc, which cancels.
    B_Cancel = new QPushButton(QStringLiteral("B_Cancel"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setAutoDefault(false);
    B_Cancel->hide();

    auto* rule = new QHBoxLayout;
    rule->setSpacing(8);
    rule->addWidget(marginLabel);
    rule->addWidget(E_Margin);
    rule->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_OK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(L_Name);
    layout->addLayout(rule);
    layout->addWidget(help, 1);
    layout->addLayout(buttons);

    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { B_CancelClick(); });

    setFixedSize(sizeHint().expandedTo(QSize(562, 191)));
}

void TF_EditMargin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormActivate();
}

void TF_EditMargin::FormActivate() {
    try {
        db::CategoryStore categories(m_program.databaseOpen() ? &m_program.connection() : nullptr,
                                     m_trace);
        if (const auto category = categories.loadCategory(CurrentCategoryId)) {
            L_Name->setText(QString::fromStdString(category->name));
            E_Margin->setText(QString::fromStdString(category->margin));
        }
    } catch (const db::StoreError&) {
        // Logged; the user is not told.
    }
}

void TF_EditMargin::B_OKClick() {
    const std::string rule = E_Margin->text().toStdString();
    if (!ConfirmMarkupRule(this, rule)) return;
    try {
        db::CategoryStore(m_program.databaseOpen() ? &m_program.connection() : nullptr, m_trace)
            .saveMargin(CurrentCategoryId, rule);
    } catch (const db::StoreError&) {
        // Logged; the dialog closes all the same.
    }
    accept();
}

void TF_EditMargin::B_CancelClick() {
    reject();
}

}  // namespace tarnwell::gui
