// The store dialog against a temporary program folder: what it shows for the
// settings, what it writes to tarnwell.ini, and what it refuses.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "base/ShopForm.h"
#include "db/Connection.h"
#include "gui/MessageBoxes.h"
#include "gui/TF_Store.h"
#include "run/Program.h"
#include "support/TempDir.h"

using tarnwell::gui::MessageBoxRequest;
using tarnwell::gui::ScopedMessageBoxHandler;
using tarnwell::gui::TF_Store;
using tarnwell::run::Program;
using tarnwell::test::readFile;
using tarnwell::test::TempDir;
using tarnwell::test::writeFile;

namespace {

// A started program over a new folder, optionally with a settings file.
struct StartedProgram {
    explicit StartedProgram(const std::string& ini = {}) {
        tarnwell::db::InitDatabase(dir.folder());
        if (!ini.empty()) writeFile(iniPath(), ini);
        program.startUp(dir.folder());
    }
    std::filesystem::path iniPath() const { return dir.path() / "tarnwell.ini"; }
    TempDir dir;
    Program program;
};

QLineEdit* edit(TF_Store& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(name);
}
QCheckBox* check(TF_Store& dialog, const char* name) {
    return dialog.findChild<QCheckBox*>(name);
}

void saveScreenshot(QWidget& widget, const char* file) {
    const QByteArray folder = qgetenv("TARNWELL_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QVERIFY(widget.grab().save(QString::fromLocal8Bit(folder) + "/" + file));
}

}  // namespace

class StoreDialogTest : public QObject {
    Q_OBJECT

private slots:
    void controlsCarryTheirCaptions();
    void emptyAccessShowsPlaceholdersAndSavesThem();
    void passwordWithAtAndColonSurvivesSavingAndReopening();
    void escapeClosesWithoutSavingAndTheNextShowingRefills();
    void unreadablePortKeepsTheFtpBoxes();
    void portMustBeANumberFrom1To65535();
    void failedWriteKeepsTheDialogOpen();
    void acceptedFtpCertificateIsShownAndCanBeForgotten();
    void shopCurrencyIsShownAndSavedInCapitals();
    void loadAndBuildOfTheAccessString_data();
    void loadAndBuildOfTheAccessString();
};

void StoreDialogTest::controlsCarryTheirCaptions() {
    StartedProgram started;
    TF_Store dialog(started.program);
    QCOMPARE(dialog.objectName(), QString("F_Store"));
    QCOMPARE(dialog.windowTitle(), QString("Мой магазин"));
    QVERIFY(dialog.width() >= 323 && dialog.height() >= 290);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    QStringList labels;
    for (auto* label : dialog.findChildren<QLabel*>()) labels << label->text();
    for (const char* caption :
         {"Наименование", "Ссылка", "Описание", "Host", "Port", "Login", "Password"})
        QVERIFY2(labels.contains(QString::fromUtf8(caption)), caption);
    QCOMPARE(check(dialog, "CB_Auto")->text(),
             QString("Запускать формирование файла при запуске программы"));
    QCOMPARE(check(dialog, "CB_FTPSend")->text(), QString("Отправлять результат на FTP"));
    QCOMPARE(check(dialog, "CB_Debug")->text(), QString("Вести расширенный лог"));
    QCOMPARE(dialog.findChild<QPushButton*>("B_Ok")->text(), QString("Сохранить"));
    QVERIFY(dialog.findChild<QPushButton*>("B_Cancel"));
    QVERIFY(edit(dialog, "E_FTPPort")->alignment() & Qt::AlignRight);
    QCOMPARE(edit(dialog, "E_FTPPass")->echoMode(), QLineEdit::Normal);
}

void StoreDialogTest::emptyAccessShowsPlaceholdersAndSavesThem() {
    StartedProgram started;
    TF_Store dialog(started.program);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(edit(dialog, "E_Name")->text(), QString("Мой магазин"));
    QCOMPARE(edit(dialog, "E_Company")->text(), QString("Мой магазин. Крутейшие товары"));
    QCOMPARE(edit(dialog, "E_Link")->text(), QString(tarnwell::base::kDefaultShopUrl));
    QCOMPARE(edit(dialog, "E_FTPUser")->text(), QString("ftpuser"));
    QCOMPARE(edit(dialog, "E_FTPPass")->text(), QString("password"));
    QCOMPARE(edit(dialog, "E_FTPHost")->text(), QString("192.168.0.1"));
    QCOMPARE(edit(dialog, "E_FTPPort")->text(), QString("21"));
    QVERIFY(!check(dialog, "CB_FTPSend")->isChecked());
    saveScreenshot(dialog, "store-dialog.png");

    QTest::mouseClick(dialog.findChild<QPushButton*>("B_Ok"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(readFile(started.iniPath()),
             std::string("[SHOP]\r\nName=Мой магазин\r\nURL=") + tarnwell::base::kDefaultShopUrl +
                 "\r\nCompany=Мой магазин. Крутейшие товары\r\nEnFTP=0\r\n"
                 "AccessFTP=ftp://ftpuser:password@192.168.0.1:21/\r\n"
                 "\r\n[APPLICATION]\r\nDebug=0\r\nAuto=0\r\n");
    using std::filesystem::perms;
    QCOMPARE(std::filesystem::status(started.iniPath()).permissions() & perms::all,
             perms::owner_read | perms::owner_write);
    QCOMPARE(started.program.settings().values().accessFtp,
             std::string("ftp://ftpuser:password@192.168.0.1:21/"));
}

void StoreDialogTest::shopCurrencyIsShownAndSavedInCapitals() {
    StartedProgram started;
    TF_Store dialog(started.program);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(edit(dialog, "E_Currency")->text(), QString("UAH"));
    edit(dialog, "E_Currency")->setText("eur");
    QTest::mouseClick(dialog.findChild<QPushButton*>("B_Ok"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(started.program.settings().values().currency, std::string("EUR"));
    QVERIFY(readFile(started.iniPath()).find("\r\nCurrency=EUR\r\n") != std::string::npos);
}

void StoreDialogTest::passwordWithAtAndColonSurvivesSavingAndReopening() {
    StartedProgram started("[SHOP]\r\nAccessFTP=ftp://old:old@old.test:21/hand/made/\r\n");
    {
        TF_Store dialog(started.program);
        dialog.show();
        QCOMPARE(edit(dialog, "E_FTPHost")->text(), QString("old.test"));
        edit(dialog, "E_Name")->setText("Лавка «Д'Артаньян»");
        edit(dialog, "E_FTPUser")->setText("shop");
        edit(dialog, "E_FTPPass")->setText("p@ss:w@rd");
        edit(dialog, "E_FTPHost")->setText("127.0.0.1");
        edit(dialog, "E_FTPPort")->setText("2121");
        check(dialog, "CB_FTPSend")->setChecked(true);
        check(dialog, "CB_Debug")->setChecked(true);
        check(dialog, "CB_Auto")->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>("B_Ok"), Qt::LeftButton);
    }
    // The hand-made folder part stays; the switches take effect at once.
    QCOMPARE(started.program.settings().values().accessFtp,
             std::string("ftp://shop:p@ss:w@rd@127.0.0.1:2121/hand/made/"));
    QVERIFY(started.program.settings().debug());

    Program restarted;
    restarted.startUp(started.dir.folder());
    TF_Store dialog(restarted);
    dialog.show();
    QCOMPARE(edit(dialog, "E_Name")->text(), QString("Лавка «Д'Артаньян»"));
    QCOMPARE(edit(dialog, "E_FTPUser")->text(), QString("shop"));
    QCOMPARE(edit(dialog, "E_FTPPass")->text(), QString("p@ss:w@rd"));
    QCOMPARE(edit(dialog, "E_FTPHost")->text(), QString("127.0.0.1"));
    QCOMPARE(edit(dialog, "E_FTPPort")->text(), QString("2121"));
    QVERIFY(check(dialog, "CB_FTPSend")->isChecked());
    QVERIFY(check(dialog, "CB_Debug")->isChecked());
    QVERIFY(check(dialog, "CB_Auto")->isChecked());
}

void StoreDialogTest::escapeClosesWithoutSavingAndTheNextShowingRefills() {
    StartedProgram started;
    TF_Store dialog(started.program);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    edit(dialog, "E_Name")->setText("Не сохранять");
    check(dialog, "CB_Debug")->setChecked(true);

    // Changes are dropped only after a question: "No" keeps the dialog open.
    QStringList asked;
    QMessageBox::StandardButton reply = QMessageBox::No;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        asked << request.text;
        return reply;
    });
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(asked, QStringList{"Изменения не сохранены. Закрыть без сохранения?"});
    reply = QMessageBox::Yes;
    dialog.findChild<QPushButton*>("B_Cancel")->click();
    QCOMPARE(asked.size(), qsizetype(2));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!std::filesystem::exists(started.iniPath()));
    QCOMPARE(started.program.settings().values().name, std::string("Мой магазин"));
    QVERIFY(!started.program.settings().debug());

    dialog.show();
    QCOMPARE(edit(dialog, "E_Name")->text(), QString("Мой магазин"));
    QVERIFY(!check(dialog, "CB_Debug")->isChecked());

    // Unchanged, Esc closes without a question; Enter saves.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(asked.size(), qsizetype(2));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit(dialog, "E_Name")->setText("Сохранить Enter");
    QTest::keyClick(edit(dialog, "E_Name"), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(started.program.settings().values().name, std::string("Сохранить Enter"));
}

void StoreDialogTest::portMustBeANumberFrom1To65535() {
    StartedProgram started;
    TF_Store dialog(started.program);
    dialog.show();
    auto* port = edit(dialog, "E_FTPPort");
    // Letters cannot even be typed.
    port->clear();
    QTest::keyClicks(port, "2a1");
    QCOMPARE(port->text(), QString("21"));

    QStringList asked;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        asked << request.text;
        return QMessageBox::Ok;
    });
    for (const char* bad : {"", "0", "65536", "99999"}) {
        port->setText(bad);
        dialog.findChild<QPushButton*>("B_Ok")->click();
        QVERIFY2(dialog.isVisible(), bad);
        QVERIFY(!std::filesystem::exists(started.iniPath()));
    }
    QCOMPARE(asked.size(), qsizetype(4));
    QCOMPARE(asked[0], QString("Порт FTP — число от 1 до 65535."));
    port->setText("65535");
    dialog.findChild<QPushButton*>("B_Ok")->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(readFile(started.iniPath()).find(":65535/") != std::string::npos);
}

void StoreDialogTest::unreadablePortKeepsTheFtpBoxes() {
    StartedProgram started("[SHOP]\r\nAccessFTP=ftp://user:pw@host.test:21/\r\n");
    TF_Store dialog(started.program);
    dialog.show();
    dialog.hide();

    auto values = started.program.settings().values();
    values.name = "Новое имя";
    values.accessFtp = "ftp://other:secret@other.test:port/";
    started.program.settings().assign(values);
    QList<MessageBoxRequest> shown;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        shown.append(request);
        return QMessageBox::Ok;
    });
    dialog.show();

    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("'port' is not a valid integer value"));
    QCOMPARE(edit(dialog, "E_Name")->text(), QString("Новое имя"));
    QCOMPARE(edit(dialog, "E_FTPUser")->text(), QString("user"));
    QCOMPARE(edit(dialog, "E_FTPPass")->text(), QString("pw"));
    QCOMPARE(edit(dialog, "E_FTPHost")->text(), QString("host.test"));
    QCOMPARE(edit(dialog, "E_FTPPort")->text(), QString("21"));
}

void StoreDialogTest::failedWriteKeepsTheDialogOpen() {
    StartedProgram started;
    std::filesystem::create_directory(started.iniPath());  // cannot be written as a file
    TF_Store dialog(started.program);
    dialog.show();
    edit(dialog, "E_Company")->setText("Новое описание");
    QList<MessageBoxRequest> shown;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        shown.append(request);
        return QMessageBox::Ok;
    });

    QTest::mouseClick(dialog.findChild<QPushButton*>("B_Ok"), Qt::LeftButton);
    QCOMPARE(shown.size(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(started.program.settings().values().company, std::string("Новое описание"));
}

void StoreDialogTest::acceptedFtpCertificateIsShownAndCanBeForgotten() {
    StartedProgram started("[SHOP]\r\nFTPCert=AB:CD\r\n");
    TF_Store dialog(started.program);
    dialog.show();
    QLineEdit* cert = edit(dialog, "E_FTPCert");
    QCOMPARE(cert->text(), QString("AB:CD"));
    QVERIFY(cert->isReadOnly());

    // Saved without forgetting: a certificate a run accepted meanwhile stays.
    started.program.settings().saveFtpCert(started.iniPath().string(), "EF:01");
    QTest::mouseClick(dialog.findChild<QPushButton*>("B_Ok"), Qt::LeftButton);
    QCOMPARE(started.program.settings().values().ftpCert, std::string("EF:01"));

    dialog.show();
    QCOMPARE(cert->text(), QString("EF:01"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("B_FTPCertClear"), Qt::LeftButton);
    QVERIFY(cert->text().isEmpty());
    QTest::mouseClick(dialog.findChild<QPushButton*>("B_Ok"), Qt::LeftButton);
    QCOMPARE(started.program.settings().values().ftpCert, std::string());
    QVERIFY(QString::fromStdString(readFile(started.iniPath())).contains("FTPCert=\r\n"));

    // Forgetting and then cancelling forgets nothing.
    started.program.settings().saveFtpCert(started.iniPath().string(), "12:34");
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>("B_FTPCertClear"), Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(started.program.settings().values().ftpCert, std::string("12:34"));
}

void StoreDialogTest::loadAndBuildOfTheAccessString_data() {
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("saved");
    QTest::newRow("empty: placeholders") << ""
                                         << "ftpuser"
                                         << "password"
                                         << "192.168.0.1"
                                         << "21"
                                         << "ftp://ftpuser:password@192.168.0.1:21/";
    QTest::newRow("folder part kept") << "ftp://a:b@h:2121/out/"
                                      << "a"
                                      << "b"
                                      << "h"
                                      << "2121"
                                      << "ftp://a:b@h:2121/out/";
    QTest::newRow("folder without a closing slash kept") << "ftp://a:b@h:21/shop/feed"
                                                         << "a"
                                                         << "b"
                                                         << "h"
                                                         << "21"
                                                         << "ftp://a:b@h:21/shop/feed";
    QTest::newRow("password with @ and :") << "ftp://a:x@y:z@h:21/"
                                           << "a"
                                           << "x@y:z"
                                           << "h"
                                           << "21"
                                           << "ftp://a:x@y:z@h:21/";
    QTest::newRow("login with : is cut at the first :") << "ftp://a:b:c@h:21/"
                                                        << "a"
                                                        << "b:c"
                                                        << "h"
                                                        << "21"
                                                        << "ftp://a:b:c@h:21/";
}

void StoreDialogTest::loadAndBuildOfTheAccessString() {
    QFETCH(QString, access);
    tarnwell::base::ShopValues values;
    values.accessFtp = access.toStdString();
    const auto loaded = tarnwell::base::LoadShopForm(values, {});
    QVERIFY(loaded.ftpError.empty());
    const auto& ftp = loaded.form.ftp;
    QTEST(QString::fromStdString(ftp.login), "login");
    QTEST(QString::fromStdString(ftp.password), "password");
    QTEST(QString::fromStdString(ftp.host), "host");
    QTEST(QString::fromStdString(ftp.port), "port");
    QTEST(QString::fromStdString(tarnwell::base::BuildAccessFTP(ftp)), "saved");
}

QTEST_MAIN(StoreDialogTest)
#include "StoreDialogTest.moc"
