// The main window against a temporary program folder: start-up, the countdown
// and refresh rules driven tick by tick, and real runs on the worker thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <filesystem>

#include "base/FolderLock.h"
#include "db/Connection.h"
#include "gui/MessageBoxes.h"
#include "gui/TF_Main.h"
#include "gui/Translations.h"
#include "run/Program.h"
#include "support/LocalServers.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

using tarnwell::gui::MessageBoxRequest;
using tarnwell::gui::ScopedMessageBoxHandler;
using tarnwell::gui::TF_Main;
using tarnwell::run::Program;
using tarnwell::test::readFile;
using tarnwell::test::TempDir;
using tarnwell::test::writeFile;

namespace {

// Timers that never fire by themselves: the test ticks them.
constexpr TF_Main::Intervals kManualTicks{3600 * 1000, 3600 * 1000};

// A program folder with a new Data.db3.
struct Folder {
    // InitDatabase runs in the constructor body, after the TempDir member has been built, so each
    // Folder starts with its own new Data.db3.
    Folder() { tarnwell::db::InitDatabase(dir.folder()); }
    void sql(const std::string& text) const {
        // Each call opens its own Connection on Data.db3 and runs the text as given. Rows inserted
        // before a window is built are what that window finds.
        tarnwell::db::Connection(dir.folder() + "Data.db3").execRaw(text);
    }
    TempDir dir;
};

// A port on 127.0.0.1 that takes connections and never answers, so a feed
// download (and with it the run) waits until release() resets them.
class SilentPort {
public:
    // The address is zero-initialised, so sin_port is 0 and bind takes any free port; getsockname
    // then reads back which one. listen with a backlog of 4 lets connections queue even though
    // accept is never called, so a client connects and then waits for a reply.
    SilentPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("cannot listen on 127.0.0.1");
        // The port arrives in network byte order and is converted for use in URLs.
        m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { release(); }
    int port() const { return m_port; }
    // Setting m_fd to -1 after close makes later calls, including the destructor's, do nothing.
    void release() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Tries QLabel, then QPushButton, then QPlainTextEdit under the given name. The name must belong
// to one of the three.
QString text(TF_Main& window, const char* name) {
    if (auto* label = window.findChild<QLabel*>(name)) return label->text();
    if (auto* button = window.findChild<QPushButton*>(name)) return button->text();
    return window.findChild<QPlainTextEdit*>(name)->toPlainText();
}

QPushButton* runButton(TF_Main& window) {
    return window.findChild<QPushButton*>("B_Run");
}
QTimer* timer(TF_Main& window, const char* name) {
    return window.findChild<QTimer*>(name);
}

// Does nothing unless TARNWELL_SCREENSHOTS is set. When it is, the widget is grabbed into that
// folder, and a failed save fails the calling test.
void saveScreenshot(QWidget& widget, const char* file) {
    const QByteArray folder = qgetenv("TARNWELL_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QVERIFY(widget.grab().save(QString::fromLocal8Bit(folder) + "/" + file));
}

}  // namespace

// QDesktopServices::setUrlHandler sends each URL of the registered scheme to the slot named
// "open". The tests collect what would have been opened instead of launching anything.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startUpShowsTheWindowAsDesigned();
    void startUpWithoutDatabaseLeavesRunsAndWindowsOff();
    void firstStartCreatesTheDatabaseWhenAsked();
    void stopDuringADownloadPublishesNothing();
    void folderMenuOpensTheProgramFolder();
    void autoStartsTheCountdownAndTheFirstRefreshOffersStop();
    void countdownRunsFrom29To01AndStartsARun();
    void secondClickCancelsAndThirdRestartsFrom30();
    void runWithRealTimersEndsInTheMemo();
    void refreshKeepsTheButtonOffAndClosingAsksDuringARun();
    void aRunWhileAnotherHoldsTheFolderSaysSo();
    void bannerOpensTheHomePage();
    void aCatalogueKeptAsideCanBePublishedAnywayAndTheReportOpens();
    void menusShowTheirWindowsModally();
    void qtsOwnButtonsSpeakRussian();
};

void MainWindowTest::startUpShowsTheWindowAsDesigned() {
    Folder folder;
    Program program;
    // kManualTicks keeps both timers at an hour, so neither fires during the test. The test drives
    // Timer1Timer and TimerAutoTimer itself.
    TF_Main window(program, folder.dir.folder(), kManualTicks);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.objectName(), QString("F_Main"));
    QCOMPARE(window.windowTitle(), QString("Tarnwell v.3.2 - Larkspur"));
    QVERIFY(window.centralWidget()->width() >= 374);
    QVERIFY(window.centralWidget()->height() >= 358);
    // Resizable: the messages grow with the window.
    QVERIFY(window.maximumSize().width() > window.minimumSize().width());
    QCOMPARE(text(window, "L_Info"), QString("info"));
    QVERIFY(window.findChild<QLabel*>("L_Info")->font().bold());
    QCOMPARE(text(window, "B_Run"), QString("Обработать"));
    QVERIFY(!runButton(window)->isEnabled());
    auto* memo = window.findChild<QPlainTextEdit*>("M_Msg");
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    // Alt reaches the menus: each item has its mnemonic.
    QCOMPARE(window.findChild<QAction*>("MM_Store")->text(), QString("&Мой магазин"));
    QCOMPARE(window.findChild<QAction*>("MM_Supplier")->text(), QString("&Поставщики"));
    QCOMPARE(window.findChild<QAction*>("MM_Folder")->text(), QString("Папка &программы"));
    // Timer1 runs from start-up. TimerAuto stays off until a click or the Auto setting starts the
    // countdown.
    QCOMPARE(timer(window, "Timer1")->isActive(), true);
    QCOMPARE(timer(window, "TimerAuto")->isActive(), false);

    const auto log = program.log().logLines();
    QCOMPARE(log.size(), std::size_t(5));
    QVERIFY(log[0].ends_with(" *** Запуск программы ***"));
    QVERIFY(log[1].ends_with(" MyProgLocation: " + folder.dir.folder()));
    QVERIFY(log[3].ends_with(" Debug: No"));

    // The memo is filled with a sample run only so that the screenshot shows one.
    window.findChild<QPlainTextEdit*>("M_Msg")->setPlainText(
        "——— Обработка 12.12.2026 09:00:00 ———\nКачаем XML файлы поставщиков\n"
        "Ошибка. Поставщик: Битая ссылка: HTTP 404 Not Found\n"
        "Обрабатываем XML файлы поставщиков\nПоставщик: Демо\n"
        "Формируем xml\nОбработка завершена");
    saveScreenshot(window, "main-window.png");

    // Both log.txt and msg.txt exist in the program folder once the window has closed.
    window.close();
    QVERIFY(std::filesystem::exists(folder.dir.path() / "log.txt"));
    QVERIFY(std::filesystem::exists(folder.dir.path() / "msg.txt"));
}

void MainWindowTest::startUpWithoutDatabaseLeavesRunsAndWindowsOff() {
    TempDir empty;
    // Auto=1 would start the countdown, but TimerAuto stays off below because the settings are
    // never read without a database.
    writeFile(empty.path() / "tarnwell.ini", "[APPLICATION]\r\nAuto=1\r\n");
    QList<MessageBoxRequest> shown;
    // Every box is answered Ok. For the Yes/No offer to create Data.db3 that is not Yes, so no
    // database is made.
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        shown.append(request);
        return QMessageBox::Ok;
    });
    Program program;
    TF_Main window(program, empty.folder(), kManualTicks);

    // Offered to create it, and declined.
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.contains("Data.db3"));
    QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!std::filesystem::exists(empty.path() / "Data.db3"));
    QVERIFY(!window.startedUp());
    // The label says why everything is off.
    QCOMPARE(text(window, "L_Info"),
             QString("Нет базы Data.db3 — обработка и настройки недоступны"));
    QVERIFY(!timer(window, "Timer1")->isActive());
    QVERIFY(!timer(window, "TimerAuto")->isActive());  // the settings were not read
    QVERIFY(!runButton(window)->isEnabled());
    QVERIFY(!window.findChild<QAction*>("MM_Store")->isEnabled());
    QVERIFY(!window.findChild<QAction*>("MM_Supplier")->isEnabled());

    window.close();
    // After close, log.txt mentions the missing Data.db3.
    QVERIFY(readFile(empty.path() / "log.txt").find("Data.db3") != std::string::npos);
}

void MainWindowTest::firstStartCreatesTheDatabaseWhenAsked() {
    TempDir empty;
    QStringList shown;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        shown << request.text;
        return QMessageBox::Yes;
    });
    Program program;
    TF_Main window(program, empty.folder(), kManualTicks);
    QCOMPARE(shown.size(), 1);
    // Answering Yes creates Data.db3 and starts the window up with its menus on. The run button
    // turns on only after a Timer1 tick.
    QVERIFY(window.startedUp());
    QVERIFY(std::filesystem::exists(empty.path() / "Data.db3"));
    QVERIFY(window.findChild<QAction*>("MM_Supplier")->isEnabled());
    window.Timer1Timer();
    QVERIFY(runButton(window)->isEnabled());
    // The delivered schema: a supplier can be stored at once.
    tarnwell::db::Connection(empty.folder() + "Data.db3")
        .execRaw("INSERT INTO supplier (name) VALUES ('Первый')");

    // A database that exists but does not open is never replaced.
    TempDir broken;
    // The file exists but is not a database. The window still asks once, and the file stays byte
    // for byte as written.
    writeFile(broken.path() / "Data.db3", "not a database");
    shown.clear();
    Program second;
    TF_Main other(second, broken.folder(), kManualTicks);
    QVERIFY(!other.startedUp());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(readFile(broken.path() / "Data.db3"), std::string("not a database"));
}

void MainWindowTest::autoStartsTheCountdownAndTheFirstRefreshOffersStop() {
    Folder folder;
    writeFile(folder.dir.path() / "tarnwell.ini", "[APPLICATION]\r\nAuto=1\r\n");
    Program program;
    TF_Main window(program, folder.dir.folder(), kManualTicks);

    // With Auto=1 the countdown starts in the constructor at 30, and B_Run already offers Стоп.
    QVERIFY(timer(window, "TimerAuto")->isActive());
    QCOMPARE(window.countdown(), 30);
    // The countdown can be cancelled from its first second.
    QVERIFY(runButton(window)->isEnabled());
    QCOMPARE(text(window, "B_Run"), QString("Стоп"));

    window.TimerAutoTimer();
    QCOMPARE(text(window, "L_Info"), QString("До старта 29 сек."));
    // A Timer1 refresh during the countdown keeps both Стоп and the countdown text.
    window.Timer1Timer();
    QVERIFY(runButton(window)->isEnabled());
    QCOMPARE(text(window, "B_Run"), QString("Стоп"));
    QCOMPARE(text(window, "L_Info"), QString("До старта 29 сек."));
}

void MainWindowTest::countdownRunsFrom29To01AndStartsARun() {
    Folder folder;
    Program program;
    TF_Main window(program, folder.dir.folder(), kManualTicks);
    window.Timer1Timer();
    QVERIFY(runButton(window)->isEnabled());

    QTest::mouseClick(runButton(window), Qt::LeftButton);
    QCOMPARE(text(window, "B_Run"), QString("Стоп"));
    QVERIFY(timer(window, "TimerAuto")->isActive());
    // Each TimerAutoTimer call removes one second. The label pads with arg width 2 and fill '0',
    // so 9 shows as "09" and 1 as "01".
    for (int second = 29; second >= 1; --second) {
        window.TimerAutoTimer();
        QCOMPARE(text(window, "L_Info"),
                 QString("До старта %1 сек.").arg(second, 2, 10, QLatin1Char('0')));
    }
    // After 29 ticks the count stands at 1 and no run has started.
    QVERIFY(!window.running());

    // The thirtieth tick starts the run and stops TimerAuto.
    window.TimerAutoTimer();
    QCOMPARE(text(window, "L_Info"), QString("Обработка прайсов"));
    // During the run the button stops it.
    QVERIFY(runButton(window)->isEnabled());
    QCOMPARE(text(window, "B_Run"), QString("Стоп"));
    QVERIFY(!timer(window, "TimerAuto")->isActive());
    // The run works on another thread. QTRY keeps the event loop turning while it polls, for up to
    // 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 20000);

    // The window follows the end at once, without waiting for a refresh.
    QTRY_COMPARE(text(window, "B_Run"), QString("Обработать"));
    QVERIFY(runButton(window)->isEnabled());
    QCOMPARE(text(window, "B_Run"), QString("Обработать"));
    QCOMPARE(text(window, "L_Info"), QString());
    QVERIFY(text(window, "M_Msg").endsWith("Обработка завершена"));
    // With no supplier rows, the run still writes YML_for_import.xml.
    QVERIFY(std::filesystem::exists(folder.dir.path() / "YML_for_import.xml"));
}

void MainWindowTest::secondClickCancelsAndThirdRestartsFrom30() {
    Folder folder;
    Program program;
    TF_Main window(program, folder.dir.folder(), kManualTicks);
    window.Timer1Timer();

    // The first click starts the countdown at 30, and ten ticks bring it to 20.
    window.B_RunClick();
    for (int i = 0; i < 10; ++i) window.TimerAutoTimer();
    QCOMPARE(text(window, "L_Info"), QString("До старта 20 сек."));

    // The second click cancels the countdown: TimerAuto stops, the label empties and the button
    // goes back to Обработать.
    window.B_RunClick();
    QVERIFY(!timer(window, "TimerAuto")->isActive());
    QCOMPARE(text(window, "L_Info"), QString());
    QCOMPARE(text(window, "B_Run"), QString("Обработать"));
    window.Timer1Timer();
    QCOMPARE(text(window, "B_Run"), QString("Обработать"));
    QVERIFY(runButton(window)->isEnabled());

    // The third click starts again from 30, not from the 20 where the countdown stopped.
    window.B_RunClick();
    QCOMPARE(window.countdown(), 30);
    window.TimerAutoTimer();
    QCOMPARE(text(window, "L_Info"), QString("До старта 29 сек."));
    // A click during the countdown cancels it again before any run has begun.
    window.B_RunClick();
    QVERIFY(!window.running());
}

void MainWindowTest::runWithRealTimersEndsInTheMemo() {
    // The test is skipped, with the server's stated reason, where the local HTTP server cannot
    // run.
    if (const auto reason = tarnwell::test::HttpTestServer::unavailableReason(); !reason.empty())
        QSKIP(reason.c_str());
    tarnwell::test::HttpTestServer server;
    std::filesystem::copy(std::filesystem::path(TARNWELL_TEST_DATA) / "feeds/demo-cp1251.xml",
                          server.root() / "feed.xml");
    Folder folder;
    folder.sql("INSERT INTO supplier (name, link, type, utf, margin) VALUES ('Демо', '" +
               server.url("/feed.xml") + "', 'xml', 0, '1000000:1.2;')");
    Program program;
    // These intervals are short and real, so the timers fire on their own within the QTRY
    // timeouts.
    TF_Main window(program, folder.dir.folder(), TF_Main::Intervals{100, 5});
    window.show();
    QTRY_VERIFY(runButton(window)->isEnabled());

    QTest::mouseClick(runButton(window), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(text(window, "M_Msg").contains("Обработка завершена"), 20000);
    QTRY_COMPARE(text(window, "B_Run"), QString("Обработать"));
    QVERIFY(runButton(window)->isEnabled());
    QCOMPARE(text(window, "L_Info"), QString());

    QVERIFY(text(window, "M_Msg").contains("Поставщик: Демо"));
    QVERIFY(!text(window, "M_Msg").contains("Ошибка"));

    window.close();
    const std::string messages = readFile(folder.dir.path() / "msg.txt");
    // msg.txt ends its lines with \r\n, while the memo shows the same lines with \n.
    QVERIFY(messages.find("Формируем xml\r\nОбработка завершена\r\n") != std::string::npos);
    const std::string catalogue = readFile(folder.dir.path() / "YML_for_import.xml");
    QVERIFY(catalogue.find("<offer ") != std::string::npos);
}

void MainWindowTest::refreshKeepsTheButtonOffAndClosingAsksDuringARun() {
    Folder folder;
    // The supplier's link points at the SilentPort, so its download hangs and the run stays alive
    // until release().
    SilentPort silent;
    folder.sql(
        "INSERT INTO supplier (name, en, link, type) VALUES ('Молчун', 1, "
        "'http://127.0.0.1:" +
        std::to_string(silent.port()) + "/feed.xml', 'xml')");
    Program program;
    TF_Main window(program, folder.dir.folder(), kManualTicks);
    int abandoned = 0;
    // setAbandonRunAction replaces what closing during a run does with the run. The counter shows
    // it is called only after Yes, and once.
    window.setAbandonRunAction([&] { ++abandoned; });
    window.show();

    window.B_RunClick();
    // Thirty ticks end the countdown and start the run.
    for (int i = 0; i < 30; ++i) window.TimerAutoTimer();
    QVERIFY(window.running());
    // Waits until the run has written at least two message lines before checking the memo.
    QTRY_VERIFY(program.log().msgLines().size() >= 2);
    window.Timer1Timer();
    QVERIFY(runButton(window)->isEnabled());  // "Стоп" stops the run
    QCOMPARE(text(window, "B_Run"), QString("Стоп"));
    QCOMPARE(text(window, "L_Info"), QString("Обработка прайсов"));
    // Each run's messages start under its date and time.
    QVERIFY(text(window, "M_Msg").startsWith("——— Обработка "));
    QVERIFY(text(window, "M_Msg").endsWith(" ———\nКачаем XML файлы поставщиков"));
    QTRY_VERIFY(text(window, "L_Progress").startsWith("Загрузка XML: поставщик 1 из 1 — Молчун"));

    QList<MessageBoxRequest> asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        asked.append(request);
        return answer;
    });
    // With No, close is refused, the window stays visible and log.txt is not yet written.
    QVERIFY(!window.close());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(window.isVisible());
    QVERIFY(!std::filesystem::exists(folder.dir.path() / "log.txt"));
    QCOMPARE(abandoned, 0);

    // With Yes, close goes ahead, the abandon action runs, and msg.txt and log.txt hold what the
    // run wrote so far.
    answer = QMessageBox::Yes;
    QVERIFY(window.close());
    QCOMPARE(asked.size(), 2);
    QCOMPARE(abandoned, 1);
    QVERIFY(readFile(folder.dir.path() / "msg.txt")
                .ends_with(" ———\r\nКачаем XML файлы поставщиков\r\n"));
    QVERIFY(readFile(folder.dir.path() / "log.txt").find(" Качаем XML файлы поставщиков") !=
            std::string::npos);

    // The abandoned run is let go here only so that the test can end cleanly.
    silent.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 20000);
    // The run finished; its report line per supplier comes last.
    const auto lines = program.log().msgLines();
    QVERIFY(std::find(lines.begin(), lines.end(), "Обработка завершена") != lines.end());
    // rfind with position 0 returns 0 only when the last line starts with this text.
    QVERIFY(lines.back().rfind("Поставщик: Молчун. Опубликовано: 0", 0) == 0);
}

// A UTF-8 feed of offers 1..count, each priced 100.
std::string smallFeed(int count) {
    // For example, smallFeed(2) yields offers with id 1 and 2, each priced 100 in category 1.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<yml_catalog><shop>"
        "<categories><category id=\"1\">Всё</category></categories><offers>\n";
    for (int id = 1; id <= count; ++id)
        text += "<offer id=\"" + std::to_string(id) +
                "\"><price>100</price><categoryId>1</categoryId><name>Товар " + std::to_string(id) +
                "</name></offer>\n";
    return text + "</offers></shop></yml_catalog>\n";
}

void MainWindowTest::aCatalogueKeptAsideCanBePublishedAnywayAndTheReportOpens() {
    if (const auto reason = tarnwell::test::HttpTestServer::unavailableReason(); !reason.empty())
        QSKIP(reason.c_str());
    tarnwell::test::HttpTestServer server;
    writeFile(server.root() / "feed.xml", smallFeed(10));
    Folder folder;
    folder.sql("INSERT INTO supplier (name, link, type, utf) VALUES ('Альфа', '" +
               server.url("/feed.xml") + "', 'xml', 1)");
    // A command-line run first publishes the catalogue from ten offers. That file is kept for
    // comparison.
    QCOMPARE(tarnwell::test::RunTarnwell({"--run", "--folder", folder.dir.folder()}).status, 0);
    const std::string published = readFile(folder.dir.path() / "YML_for_import.xml");

    // The feed drops to two offers. The next run reports "Каталог не опубликован", leaves the
    // published file as it was and shows B_Force.
    writeFile(server.root() / "feed.xml", smallFeed(2));
    Program program;
    TF_Main window(program, folder.dir.folder(), TF_Main::Intervals{100, 5});
    window.show();
    auto* force = window.findChild<QPushButton*>("B_Force");
    QVERIFY(force->isHidden());
    QTRY_VERIFY(runButton(window)->isEnabled());
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(text(window, "M_Msg").contains("Каталог не опубликован"), 20000);
    QTRY_VERIFY(!force->isHidden());
    QCOMPARE(force->text(), QString("Опубликовать всё равно"));
    QCOMPARE(readFile(folder.dir.path() / "YML_for_import.xml"), published);

    UrlCatcher catcher;
    // The file handler catches the report's file URL when B_Report opens it.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTRY_VERIFY(window.findChild<QPushButton*>("B_Report")->isEnabled());
    QTest::mouseClick(window.findChild<QPushButton*>("B_Report"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(
                               QString::fromStdString(folder.dir.folder() + "report.html"))});

    // B_Force hides as soon as it is clicked. The run it starts writes a catalogue that differs
    // from the ten-offer one and still has offers.
    QTest::mouseClick(force, Qt::LeftButton);
    QVERIFY(force->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(text(window, "M_Msg").contains("Обработка завершена"), 20000);
    QTRY_VERIFY(runButton(window)->isEnabled());
    QVERIFY(force->isHidden());
    const std::string now = readFile(folder.dir.path() / "YML_for_import.xml");
    QVERIFY(now != published);
    QVERIFY(now.find("<offer ") != std::string::npos);
}

void MainWindowTest::aRunWhileAnotherHoldsTheFolderSaysSo() {
    Folder folder;
    Program program;
    TF_Main window(program, folder.dir.folder(), kManualTicks);
    // A second FolderLock on the same folder is held, so the window's run finds the folder taken.
    tarnwell::base::FolderLock other(folder.dir.folder());  // a run from the timer
    QVERIFY(other.tryLock());

    window.Timer1Timer();
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    // Thirty ticks start the run. It ends with "Обработка уже идёт" and writes no catalogue.
    for (int second = 30; second >= 1; --second) window.TimerAutoTimer();
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 20000);
    window.Timer1Timer();
    QVERIFY(text(window, "M_Msg").endsWith(" ———\nОбработка уже идёт"));
    QVERIFY(!std::filesystem::exists(folder.dir.path() / "YML_for_import.xml"));

    // Once the other run has ended, the button runs again.
    other.unlock();
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    for (int second = 30; second >= 1; --second) window.TimerAutoTimer();
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 20000);
    window.Timer1Timer();
    QVERIFY(text(window, "M_Msg").endsWith("Обработка завершена"));
}

void MainWindowTest::stopDuringADownloadPublishesNothing() {
    if (const auto reason = tarnwell::test::HttpTestServer::unavailableReason(); !reason.empty())
        QSKIP(reason.c_str());
    tarnwell::test::HttpTestServer server;
    Folder folder;
    folder.sql("INSERT INTO supplier (name, link, type, utf, margin) VALUES ('Стоялый', '" +
               server.url("/stall") + "', 'xml', 0, '1000000:1.2;')");
    // This catalogue must survive the stopped run unchanged.
    writeFile(folder.dir.path() / "YML_for_import.xml", "yesterday's catalogue");
    Program program;
    TF_Main window(program, folder.dir.folder(), TF_Main::Intervals{100, 5});
    window.show();
    QTRY_VERIFY(runButton(window)->isEnabled());
    QTest::mouseClick(runButton(window), Qt::LeftButton);

    // Where the run is: phase, supplier i of N and its name, bytes so far.
    // A failing check below must not leave the stalled run for the window to wait on.
    const auto stopOnFailure = qScopeGuard([&] {
        if (window.running()) window.B_RunClick();
    });
    // The progress label must show the phase, supplier 1 of 1, its name and the bytes received
    // before the screenshot and the stop.
    QTRY_COMPARE_WITH_TIMEOUT(text(window, "L_Progress"),
                              QString("Загрузка XML: поставщик 1 из 1 — Стоялый, 4 Б"), 20000);
    saveScreenshot(window, "main-window-running.png");
    QElapsedTimer clock;
    clock.start();
    // The click during the run asks it to stop. The button stays off until the run ends by itself.
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    QVERIFY(!runButton(window)->isEnabled());  // asked once; the run ends by itself
    QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 20000);
    // The 15-second bound tells a stop that answers the click apart from the download's own stall
    // limit.
    QVERIFY(clock.elapsed() < 15000);  // not the 5 minutes of the stall limit
    QTRY_COMPARE(text(window, "B_Run"), QString("Обработать"));
    QCOMPARE(text(window, "L_Progress"), QString("Обработка остановлена"));

    // A stopped run leaves the earlier catalogue byte for byte.
    QCOMPARE(readFile(folder.dir.path() / "YML_for_import.xml"),
             std::string("yesterday's catalogue"));
    // msg.txt is written at the end of every run, not only at close.
    const std::string messages = readFile(folder.dir.path() / "msg.txt");
    QVERIFY(messages.ends_with(
        "Качаем XML файлы поставщиков\r\nОбработка остановлена пользователем, каталог не "
        "обновлён\r\n"));
    QVERIFY(readFile(folder.dir.path() / "log.txt").find(" Обработка остановлена") !=
            std::string::npos);
}

void MainWindowTest::folderMenuOpensTheProgramFolder() {
    Folder folder;
    Program program;
    TF_Main window(program, folder.dir.folder(), kManualTicks);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    // Triggering MM_Folder opens the program folder as a file URL, caught here instead of opened.
    window.findChild<QAction*>("MM_Folder")->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls,
             QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.dir.folder()))});
}

void MainWindowTest::bannerOpensTheHomePage() {
    Folder folder;
    Program program;
    TF_Main window(program, folder.dir.folder(), kManualTicks);
    window.show();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // A click on the banner label opens the home page through the https handler.
    QTest::mouseClick(window.findChild<QLabel*>("Image1"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://tarnwell.example.com/")});
}

void MainWindowTest::menusShowTheirWindowsModally() {
    Folder folder;
    Program program;
    TF_Main window(program, folder.dir.folder(), kManualTicks);
    window.show();
    for (const auto& [item, expected] :
         {std::pair{"MM_Store", "F_Store Мой магазин"}, {"MM_Supplier", "F_Supplier Поставщики"}}) {
        QString shown;
        // singleShot(0) queues the lambda, which runs inside the modal dialog's own event loop
        // started by trigger(). It records the active modal's object name and title, then Escape
        // closes the dialog so trigger() returns. With no modal active, shown stays empty and the
        // comparison fails.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            shown = modal->objectName() + " " + modal->windowTitle();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        window.findChild<QAction*>(item)->trigger();
        QCOMPARE(shown, QString(expected));
    }
}

void MainWindowTest::qtsOwnButtonsSpeakRussian() {
    // Loading must succeed, and Qt's own QPlatformTheme button texts must then come out in
    // Russian.
    QVERIFY(tarnwell::gui::LoadQtTranslations(*qApp));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("&Да"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
