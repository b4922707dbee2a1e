/*
 * Builds the shop settings dialog and moves a base::ShopForm between its controls and the
 * program's settings. Each showing that the program itself triggers runs FormActivate, which loads
 * the form through base::LoadShopForm, fills the boxes and copies what the controls then hold into
 * m_loaded. Cancel and plain Esc compare the controls with that copy before rejecting. Save first
 * checks the port, then hands formFromControls to base::SaveShopForm with the settings and the ini
 * path, and closes only if that does not throw. m_ftpFolder and m_forgetFtpCert carry values that
 * have no visible box from loading to saving.
 */
#include "gui/TF_Store.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

#include "gui/DialogPlace.h"
#include "gui/FieldChecks.h"
#include "gui/Fonts.h"
#include "gui/MessageBoxes.h"
#include "run/Program.h"

namespace tarnwell::gui {

namespace {

// QString::fromStdString reads the bytes as UTF-8, and toStdString below writes UTF-8 back.
QString toQt(const std::string& text) {
    return QString::fromStdString(text);
}
std::string fromQt(const QString& text) {
    return text.toStdString();
}

// The dialog passed as parent owns the new box, so no one deletes it by hand.
QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A label that gives the keyboard focus to its box (Alt is not needed).
QLabel* makeLabel(QWidget* parent, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    // The buddy gets the focus when the caption's mnemonic is used, and only "&Валюта" below has
    // one.
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TF_Store::TF_Store(run::Program& program, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_program(program) {
    setObjectName(QStringLiteral("F_Store"));
    setWindowTitle(QStringLiteral("Мой магазин"));
    setFont(gui::DialogFont(8));
    setModal(true);
    new DialogPlace(this);

    E_Name = makeEdit(this, "E_Name");
    E_Link = makeEdit(this, "E_Link");
    E_Company = makeEdit(this, "E_Company");
    E_Currency = makeEdit(this, "E_Currency");
    // Three letters fit in 65 pixels; the validator also accepts an empty or shorter code while
    // typing and does not change letter case.
    E_Currency->setFixedWidth(65);
    E_Currency->setMaxLength(3);
    E_Currency->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z]{0,3}")), E_Currency));
    E_Currency->setToolTip(
        QStringLiteral("Валюта цен магазина (UAH, RUB, EUR...). Курсы других валют — в разделе "
                       "[CURRENCIES] файла tarnwell.ini, например EUR=41.17"));
    CB_Auto = makeCheck(this, "CB_Auto",
                        QStringLiteral("Запускать формирование файла при запуске программы"));
    CB_FTPSend = makeCheck(this, "CB_FTPSend", QStringLiteral("Отправлять результат на FTP"));
    E_FTPHost = makeEdit(this, "E_FTPHost");
    // The validator takes up to five digits, empty included; whether the number is a usable port
    // is checked only on saving, by FtpPortProblem.
    E_FTPPort = makeEdit(this, "E_FTPPort");
    E_FTPPort->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    E_FTPPort->setFixedWidth(65);
    E_FTPPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,5}")), E_FTPPort));
    E_FTPUser = makeEdit(this, "E_FTPUser");
    E_FTPPass = makeEdit(this, "E_FTPPass");  // shown in clear, as the shop owner asked
    E_FTPCert = makeEdit(this, "E_FTPCert");
    E_FTPCert->setReadOnly(true);  // selectable, to compare with the hosting's data
    E_FTPCert->setPlaceholderText(QStringLiteral("не принят"));
    // Forgetting only clears the shown fingerprint and raises m_forgetFtpCert; nothing is stored
    // until Save passes the flag to SaveShopForm.
    B_FTPCertClear = new QPushButton(QStringLiteral("Забыть"), this);
    B_FTPCertClear->setObjectName(QStringLiteral("B_FTPCertClear"));
    // Without autoDefault, Enter in any box still goes to the default Save button.
    B_FTPCertClear->setAutoDefault(false);
    CB_Debug = makeCheck(this, "CB_Debug", QStringLiteral("Вести расширенный лог"));

    B_Ok = new QPushButton(QStringLiteral("Сохранить"), this);
    B_Ok->setObjectName(QStringLiteral("B_Ok"));
    B_Ok->setMinimumSize(75, 25);  // wider when the caption needs it
    B_Ok->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Enter anywhere in the dialog saves.
    B_Ok->setDefault(true);
    // Never shown: it stands for Esc and the title bar's close, which cancel.
    B_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setAutoDefault(false);
    B_Cancel->setMinimumSize(75, 25);

    auto* shop = new QGridLayout;
    shop->setHorizontalSpacing(8);
    shop->addWidget(makeLabel(this, QStringLiteral("Наименование"), E_Name), 0, 0);
    shop->addWidget(E_Name, 0, 1);
    shop->addWidget(makeLabel(this, QStringLiteral("Ссылка"), E_Link), 1, 0);
    shop->addWidget(E_Link, 1, 1);
    shop->addWidget(makeLabel(this, QStringLiteral("&Валюта"), E_Currency), 2, 0);
    shop->addWidget(E_Currency, 2, 1, Qt::AlignLeft);
    shop->setColumnStretch(1, 1);

    auto* ftp = new QGridLayout;
    ftp->setHorizontalSpacing(8);
    ftp->addWidget(makeLabel(this, QStringLiteral("Host"), E_FTPHost), 0, 0);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(E_FTPHost, 1);
    hostRow->addSpacing(8);
    hostRow->addWidget(makeLabel(this, QStringLiteral("Port"), E_FTPPort));
    hostRow->addWidget(E_FTPPort);
    ftp->addLayout(hostRow, 0, 1);
    ftp->addWidget(makeLabel(this, QStringLiteral("Login"), E_FTPUser), 1, 0);
    ftp->addWidget(E_FTPUser, 1, 1);
    ftp->addWidget(makeLabel(this, QStringLiteral("Password"), E_FTPPass), 2, 0);
    ftp->addWidget(E_FTPPass, 2, 1);
    ftp->addWidget(makeLabel(this, QStringLiteral("Сертификат"), E_FTPCert), 3, 0);
    auto* certRow = new QHBoxLayout;
    certRow->addWidget(E_FTPCert, 1);
    certRow->addWidget(B_FTPCertClear);
    ftp->addLayout(certRow, 3, 1);
    ftp->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CB_Debug);
    bottom->addStretch(1);
    bottom->addWidget(B_Ok);
    bottom->addWidget(B_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 10, 9);
    layout->setSpacing(6);
    layout->addLayout(shop);
    layout->addSpacing(2);
    layout->addWidget(makeLabel(this, QStringLiteral("Описание"), E_Company));
    layout->addWidget(E_Company);
    layout->addSpacing(4);
    layout->addWidget(CB_Auto);
    layout->addWidget(CB_FTPSend);
    layout->addSpacing(6);
    layout->addLayout(ftp);
    layout->addStretch(1);
    layout->addLayout(bottom);

    connect(B_Ok, &QPushButton::clicked, this, [this] { B_OkClick(); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { B_CancelClick(); });
    // FormActivate resets this flag, so closing without saving and opening again brings the stored
    // fingerprint back.
    connect(B_FTPCertClear, &QPushButton::clicked, this, [this] {
        m_forgetFtpCert = true;
        E_FTPCert->clear();
    });

    // The client area of the original window, or more when the fonts need it.
    setFixedSize(sizeHint().expandedTo(QSize(323, 290)));
}

void TF_Store::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is restored
    // from minimized; reloading only on the others keeps unsaved edits across a restore.
    if (!event->spontaneous()) FormActivate();
}

// The FTP boxes as they stand plus the hidden folder; FormActivate also passes this to
// LoadShopForm before the boxes are refilled.
base::FtpBoxes TF_Store::shownFtpBoxes() const {
    return {fromQt(E_FTPHost->text()), fromQt(E_FTPPort->text()), fromQt(E_FTPUser->text()),
            fromQt(E_FTPPass->text()), m_ftpFolder};
}

// Every control read into one form; ftpCert is the shown text, which is empty after "Забыть".
base::ShopForm TF_Store::formFromControls() const {
    base::ShopForm form;
    form.name = fromQt(E_Name->text());
    form.link = fromQt(E_Link->text());
    form.company = fromQt(E_Company->text());
    form.currency = fromQt(E_Currency->text());
    form.debug = CB_Debug->isChecked();
    form.autoStart = CB_Auto->isChecked();
    form.ftpSend = CB_FTPSend->isChecked();
    form.ftp = shownFtpBoxes();
    form.ftpCert = fromQt(E_FTPCert->text());
    form.forgetFtpCert = m_forgetFtpCert;
    return form;
}

void TF_Store::FormActivate() {
    const base::ShopFormLoad loaded =
        base::LoadShopForm(m_program.settings().values(), shownFtpBoxes());
    const base::ShopForm& form = loaded.form;
    E_Name->setText(toQt(form.name));
    E_Link->setText(toQt(form.link));
    E_Company->setText(toQt(form.company));
    E_Currency->setText(toQt(form.currency));
    CB_Debug->setChecked(form.debug);
    CB_FTPSend->setChecked(form.ftpSend);
    CB_Auto->setChecked(form.autoStart);
    E_FTPUser->setText(toQt(form.ftp.login));
    E_FTPPass->setText(toQt(form.ftp.password));
    E_FTPHost->setText(toQt(form.ftp.host));
    E_FTPPort->setText(toQt(form.ftp.port));
    // The folder is kept aside so saving writes back the one that was loaded.
    m_ftpFolder = form.ftp.folder;
    E_FTPCert->setText(toQt(form.ftpCert));
    // With the cursor at the start, a fingerprint longer than the box shows its beginning.
    E_FTPCert->setCursorPosition(0);
    m_forgetFtpCert = false;
    // The baseline is read back from the controls, not taken from form, so it matches what the
    // boxes really hold: setMaxLength(3) cuts a longer currency code, and comparing with the
    // loaded value would otherwise find a change that the owner never made.
    m_loaded = formFromControls();
    E_Name->setFocus();
    // The FTP error is shown only after every box is filled, so the dialog behind the message
    // already shows the loaded values.
    if (!loaded.ftpError.empty())
        gui::ShowMessage(
            this, {QMessageBox::Critical, windowTitle(), toQt(loaded.ftpError), QMessageBox::Ok});
}

void TF_Store::B_OkClick() {
    // A port that is no number would fail every upload and the next opening.
    if (const auto problem = FtpPortProblem(E_FTPPort->text())) {
        gui::ShowMessage(this, {QMessageBox::Warning, windowTitle(), *problem, QMessageBox::Ok});
        // The dialog stays open with the focus on the port so it can be corrected at once.
        E_FTPPort->setFocus();
        return;
    }
    try {
        // The ini file is named by appending tarnwell.ini to the program's folder string as it
        // stands.
        base::SaveShopForm(formFromControls(), m_program.settings(),
                           m_program.folder() + "tarnwell.ini");
    } catch (const std::exception& e) {
        // The copies already hold the new values; the dialog stays open so the
        // owner can try again.
        gui::ShowMessage(this,
                         {QMessageBox::Critical, windowTitle(), toQt(e.what()), QMessageBox::Ok});
        return;
    }
    // Reached only when saving did not throw.
    accept();
}

void TF_Store::B_CancelClick() {
    // Changes are dropped only when the owner says so.
    const base::ShopForm shown = formFromControls();
    // Name, link, description, the three switches and the FTP access string built from each side
    // are compared; FTP boxes that build the same access string count as unchanged, and when
    // nothing differs the dialog closes without a question.
    if (shown.name != m_loaded.name || shown.link != m_loaded.link ||
        shown.company != m_loaded.company || shown.debug != m_loaded.debug ||
        shown.autoStart != m_loaded.autoStart || shown.ftpSend != m_loaded.ftpSend ||
        base::BuildAccessFTP(shown.ftp) != base::BuildAccessFTP(m_loaded.ftp)) {
        // Any answer other than Yes keeps the dialog open with the edits in place.
        if (gui::ShowMessage(this, {QMessageBox::Question, windowTitle(),
                                    QStringLiteral("Изменения не сохранены. Закрыть без "
                                                   "сохранения?"),
                                    QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
            return;
    }
    reject();
}

void TF_Store::keyPressEvent(QKeyEvent* event) {
    // Only Esc without modifiers is taken here; every other key, Esc with a modifier included,
    // goes to QDialog's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        B_CancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tarnwell::gui
