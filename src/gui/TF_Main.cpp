/*
 * Builds and drives the main window: a banner, the message log, the status line, the run and
 * follow-up buttons, and the menu to the configuration dialogs. Timer1 refreshes the button,
 * status and messages every refresh period, while TimerAuto counts down the seconds before a run
 * and then starts the worker thread. The worker and the window share Running, m_lastRunRejected
 * and m_control. Progress reports cross from the worker under m_progressMutex and are shown
 * through queued calls on the window's thread. FormCreate must start the program before any timer
 * or run starts, and closing during a run saves the logs before calling m_abandonRun.
 */
#include "gui/TF_Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "base/FolderLock.h"
#include "db/Connection.h"
#include "db/WriteBatch.h"
#include "gui/Fonts.h"
#include "gui/MessageBoxes.h"
#include "gui/TF_Store.h"
#include "gui/TF_Supplier.h"
#include "run/ProcessPrices.h"
#include "run/Program.h"
#include "run/RunReport.h"

namespace tarnwell::gui {

namespace {

// The run button's two captions. "Стоп" both stops a run and cancels a countdown, so followRun and
// B_RunClick tell these states apart by Running and TimerAuto, not by the caption.
const QString kRunCaption = QStringLiteral("Обработать");
const QString kStopCaption = QStringLiteral("Стоп");
// Written both to the user's messages and to the log when another run holds the folder lock.
constexpr const char* kBusyMessage = "Обработка уже идёт";

// Pads to two digits, so 5 seconds reads "До старта 05 сек.".
QString countdownText(int seconds) {
    return QStringLiteral("До старта %1 сек.").arg(seconds, 2, 10, QLatin1Char('0'));
}

// The banner: our own picture, drawn once at twice its size so it stays sharp
// on high-density screens.
QPixmap drawBanner(QSize size) {
    // The pixmap has twice the pixels but a device pixel ratio of 2, so the painter below still
    // works in the coordinates of the logical size.
    constexpr qreal kScale = 2.0;
    QPixmap pixmap(size * kScale);
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a unit so the 1-unit outline lies wholly inside the pixmap instead of being
    // clipped at its edges.
    const QRectF area(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);

    QLinearGradient sky(area.topLeft(), area.bottomRight());
    sky.setColorAt(0.0, QColor(0x1d, 0x4e, 0x6b));
    sky.setColorAt(1.0, QColor(0x2f, 0x8f, 0x83));
    p.setPen(QPen(QColor(0x15, 0x3a, 0x50), 1.0));
    p.setBrush(sky);
    p.drawRoundedRect(area, 6, 6);

    // A price tag with its hole and string.
    const qreal h = area.height();
    // The tag points left, with its tip at x 18 on the vertical middle and its body running from x
    // 34 to 76, 44 units tall.
    QPainterPath tag;
    const QPointF tip(18, h / 2);
    tag.moveTo(tip);
    tag.lineTo(34, h / 2 - 22);
    tag.lineTo(76, h / 2 - 22);
    tag.lineTo(76, h / 2 + 22);
    tag.lineTo(34, h / 2 + 22);
    tag.closeSubpath();
    p.setPen(QPen(QColor(0xf4, 0xc4, 0x30), 2.0));
    p.setBrush(QColor(0xff, 0xe0, 0x82));
    p.drawPath(tag);
    p.setBrush(QColor(0x1d, 0x4e, 0x6b));
    // The hole is filled with the background's starting colour, just right of the tip, so it looks
    // punched through.
    p.drawEllipse(QPointF(36, h / 2), 4, 4);
    p.setPen(QPen(QColor(0x6d, 0x4c, 0x00), 1.5));
    QFont tagFont = DialogFont(11, true);
    p.setFont(tagFont);
    p.drawText(QRectF(42, h / 2 - 20, 34, 40), Qt::AlignCenter, QStringLiteral("₽"));

    p.setPen(Qt::white);
    QFont title = DialogFont(20, true);
    p.setFont(title);
    // Title and subtitle share one area right of the tag, from x 92 to 8 units short of the right
    // edge. The title hangs from the area's top and the subtitle sits on its bottom.
    const QRectF textArea(92, 6, area.width() - 100, h - 12);
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Tarnwell"));
    p.setPen(QColor(0xd8, 0xf0, 0xec));
    p.setFont(DialogFont(8.5));
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Прайсы поставщиков — в один каталог\nверсия 3.2 · Larkspur"));
    return pixmap;
}

}  // namespace

// The widgets are built first because the timers and FormCreate use them. FormCreate runs last,
// after both timers exist, since it may start them.
TF_Main::TF_Main(run::Program& program, std::string folder, Intervals intervals, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_program(program),
      m_folder(std::move(folder)),
      m_abandonRun([] {
          // The run commits what it wrote up to its current piece of work and
          // stops there; temporary files go at quick_exit.
          db::WriteBatch::StopAndWait(std::chrono::seconds(3));
          std::fflush(nullptr);
          std::quick_exit(0);
      }) {
    buildWindow();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(intervals.refreshMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    TimerAuto = new QTimer(this);
    TimerAuto->setObjectName(QStringLiteral("TimerAuto"));
    TimerAuto->setInterval(intervals.countdownMs);
    connect(TimerAuto, &QTimer::timeout, this, [this] { TimerAutoTimer(); });

    FormCreate();
}

// A std::thread that is still joinable when destroyed calls std::terminate, so the worker is
// joined even when it has already finished.
TF_Main::~TF_Main() {
    if (m_worker.joinable()) m_worker.join();
}

void TF_Main::buildWindow() {
    setObjectName(QStringLiteral("F_Main"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setFont(DialogFont(8));

    auto* menu = menuBar();
    menu->setObjectName(QStringLiteral("MainMenu1"));
    MM_Store = new QAction(QStringLiteral("&Мой магазин"), this);
    MM_Store->setObjectName(QStringLiteral("MM_Store"));
    MM_Supplier = new QAction(QStringLiteral("&Поставщики"), this);
    MM_Supplier->setObjectName(QStringLiteral("MM_Supplier"));
    MM_Folder = new QAction(QStringLiteral("Папка &программы"), this);
    MM_Folder->setObjectName(QStringLiteral("MM_Folder"));
    MM_Folder->setToolTip(QStringLiteral("Открыть папку с log.txt, msg.txt и каталогом"));
    menu->addAction(MM_Store);
    menu->addAction(MM_Supplier);
    menu->addAction(MM_Folder);
    connect(MM_Folder, &QAction::triggered, this, [this] { MM_FolderClick(); });
    connect(MM_Store, &QAction::triggered, this, [this] { MM_StoreClick(); });
    connect(MM_Supplier, &QAction::triggered, this, [this] { MM_SupplierClick(); });

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // The content never shrinks below 374 by 358; the window's final minimum comes from
    // minimumSizeHint below.
    client->setMinimumSize(374, 358);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top panel: the banner, centred, with a 4 px border.
    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    // The label fills the 89 px top panel less its 4 px border above and below, which is 81 px,
    // room for the 77 px banner.
    Image1->setFixedHeight(89 - 2 * 4);
    Image1->setPixmap(drawBanner(QSize(358, 77)));
    Image1->setToolTip(QString::fromUtf8(kHomePage));
    // A QLabel emits no click signal, so clicks on the banner are caught in eventFilter.
    Image1->installEventFilter(this);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(Image1);
    column->addLayout(top);

    // Middle panel: the user's messages.
    M_Msg = new QPlainTextEdit(client);
    M_Msg->setObjectName(QStringLiteral("M_Msg"));
    M_Msg->setReadOnly(true);
    M_Msg->setFont(ConsoleFont(8));
    M_Msg->setLineWrapMode(QPlainTextEdit::NoWrap);
    // No wrapping and both scroll bars always shown, so long log lines scroll sideways instead of
    // reflowing.
    M_Msg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_Msg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(4, 4, 4, 4);
    middle->addWidget(M_Msg);
    column->addLayout(middle, 1);

    // Under the messages: what the last run offers to do next.
    B_Report = new QPushButton(QStringLiteral("Отчёт"), client);
    B_Report->setObjectName(QStringLiteral("B_Report"));
    B_Report->setToolTip(QStringLiteral("Что изменилось в каталоге за последнюю обработку"));
    // Stays disabled until showRunActions finds the report file of a finished run.
    B_Report->setEnabled(false);
    connect(B_Report, &QPushButton::clicked, this, [this] { B_ReportClick(); });
    B_Force = new QPushButton(QStringLiteral("Опубликовать всё равно"), client);
    B_Force->setObjectName(QStringLiteral("B_Force"));
    B_Force->setToolTip(QStringLiteral(
        "Обработать прайсы сейчас и опубликовать каталог, даже если в нём пропали товары"));
    // Hidden until a run ends with its catalogue rejected; showRunActions shows it.
    B_Force->setVisible(false);
    connect(B_Force, &QPushButton::clicked, this, [this] { B_ForceClick(); });
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(4, 0, 8, 0);
    actions->addStretch(1);
    actions->addWidget(B_Force);
    actions->addWidget(B_Report);
    column->addLayout(actions);

    // Bottom panel, 41 px: the status line left of the run button.
    L_Info = new QLabel(QStringLiteral("info"), client);
    L_Info->setObjectName(QStringLiteral("L_Info"));
    L_Info->setFont(DialogFont(12, true));
    L_Info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An ignored width lets a long status text be cut off instead of widening the window.
    L_Info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    B_Run = new QPushButton(kRunCaption, client);
    B_Run->setObjectName(QStringLiteral("B_Run"));
    B_Run->setMinimumSize(75, 25);  // wider when the caption needs it
    B_Run->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Enabled only by followRun. When start-up fails, FormCreate returns before any refresh, so
    // the button stays disabled.
    B_Run->setEnabled(false);
    connect(B_Run, &QPushButton::clicked, this, [this] { B_RunClick(); });
    // Under the messages: where a run is, and how far.
    PB_Progress = new QProgressBar(client);
    PB_Progress->setObjectName(QStringLiteral("PB_Progress"));
    PB_Progress->setTextVisible(false);
    PB_Progress->setMaximumHeight(12);
    // A range of 0..1 at 0 shows an empty bar, while a range of 0..0 set later makes Qt show a
    // busy indicator.
    PB_Progress->setRange(0, 1);
    PB_Progress->setValue(0);
    L_Progress = new QLabel(client);
    L_Progress->setObjectName(QStringLiteral("L_Progress"));
    L_Progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* progress = new QVBoxLayout;
    progress->setContentsMargins(4, 0, 4, 0);
    progress->setSpacing(2);
    progress->addWidget(PB_Progress);
    progress->addWidget(L_Progress);
    column->addLayout(progress);
    // Called from the worker. It only stores the report under the mutex and queues showProgress on
    // the window's thread. If several reports arrive before the window gets to them, only the last
    // is shown, since showProgress reads m_progress and not the report it was queued for.
    m_control.onProgress = [this](const import::RunProgress& where) {
        {
            const std::lock_guard lock(m_progressMutex);
            m_progress = where;
        }
        QMetaObject::invokeMethod(
            this, [this] { showProgress(); }, Qt::QueuedConnection);
    };

    auto* bottomPanel = new QWidget(client);
    bottomPanel->setMinimumHeight(41);
    auto* bottom = new QHBoxLayout(bottomPanel);
    bottom->setContentsMargins(4, 0, 8, 0);
    bottom->setSpacing(8);
    auto* info = new QVBoxLayout;
    info->setContentsMargins(0, 10, 0, 0);
    info->addWidget(L_Info);
    bottom->addLayout(info, 1);
    bottom->addWidget(B_Run, 0, Qt::AlignVCenter);
    column->addWidget(bottomPanel);

    setCentralWidget(client);
    // The client area of the original window, or more when the fonts need it;
    // the messages grow with the window.
    setMinimumSize(minimumSizeHint());

    // Sizes the window to its content and centres it on the primary screen's free area. Without a
    // screen, the window keeps the system's placement.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

// The program must be started up before the timers, since each refresh reads its log and settings.
void TF_Main::FormCreate() {
    try {
        m_program.startUp(m_folder);
    } catch (const std::exception& e) {
        // Without the database no run and no configuration window can work
        // until the program is restarted; the log keeps the reason.
        m_program.log().AppendLog(std::string(" ") + e.what());
        // offerNewDatabase returns true only after a new database was created and start-up
        // succeeded, and then the normal start follows.
        if (!offerNewDatabase(e.what())) {
            MM_Store->setEnabled(false);
            MM_Supplier->setEnabled(false);
            L_Info->setText(QStringLiteral("Нет базы Data.db3 — обработка и настройки недоступны"));
            L_Info->setToolTip(QString::fromStdString(e.what()));
            return;
        }
    }
    m_startedUp = true;
    Timer1->start();
    // With Auto, the countdown starts at once from Countdown's initial 30 seconds.
    if (m_program.settings().values().autoStart) {
        TimerAuto->start();
        // Cancellable from the first second, not only after the first refresh.
        followRun();
    }
}

// There are four states. Running with no stop asked gives an enabled "Стоп", and running with a
// stop asked gives a disabled one. Idle with a countdown gives an enabled "Стоп" that cancels it.
// Idle without one gives "Обработать" and an empty status line.
void TF_Main::followRun() {
    const bool running = Running.load();
    // During a run "Стоп" stops it; once asked, it waits for the run to end.
    B_Run->setEnabled(!running || !m_control.stopRequested());
    if (running) B_Run->setText(kStopCaption);
    if (!running && !TimerAuto->isActive()) {
        L_Info->clear();
        B_Run->setText(kRunCaption);
    }
    if (!running && TimerAuto->isActive()) B_Run->setText(kStopCaption);
    showRunActions();
}

// For phase P, supplier 3 of 5 named N and 1536 bytes, it gives "P: поставщик 3 из 5 — N, 1 КБ",
// with whole kilobytes by integer division; 1572864 bytes give ", 1.5 МБ". A negative byte count,
// zero suppliers or zero offers each leave their part out.
QString TF_Main::ProgressText(const import::RunProgress& where) {
    QString text = QString::fromStdString(where.phase);
    if (where.suppliers > 0)
        text += QStringLiteral(": поставщик %1 из %2 — %3")
                    .arg(where.supplier)
                    .arg(where.suppliers)
                    .arg(QString::fromStdString(where.name));
    if (where.bytes >= 0) {
        if (where.bytes < 1024)
            text += QStringLiteral(", %1 Б").arg(where.bytes);
        else if (where.bytes < 1024 * 1024)
            text += QStringLiteral(", %1 КБ").arg(where.bytes / 1024);
        else
            text += QStringLiteral(", %1 МБ").arg(double(where.bytes) / (1024 * 1024), 0, 'f', 1);
    }
    if (where.offers > 0) text += QStringLiteral(", прочитано товаров: %1").arg(where.offers);
    return text;
}

void TF_Main::showProgress() {
    std::optional<import::RunProgress> where;
    {
        const std::lock_guard lock(m_progressMutex);
        where = m_progress;
    }
    // Reports still queued when the run ended are dropped once Running is false, so they cannot
    // overwrite what runEnded shows.
    if (!where || !Running.load()) return;
    L_Progress->setText(ProgressText(*where));
    if (where->suppliers > 0) {
        PB_Progress->setRange(0, where->suppliers);
        // The bar stands at supplier - 1, so while supplier 3 of 5 is under way it fills 2 of 5.
        PB_Progress->setValue(where->supplier - 1);
    } else {
        PB_Progress->setRange(0, 0);  // busy, no count to show
    }
}

bool TF_Main::offerNewDatabase(const std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::path(m_folder) / "Data.db3";
    // With the error_code overload, a failure to check counts as no file, and creation is offered.
    if (fs::exists(file, ec)) {
        // A database that is there but does not open is not replaced.
        ShowMessage(this, {QMessageBox::Critical, windowTitle(), QString::fromStdString(reason),
                           QMessageBox::Ok});
        return false;
    }
    const auto answer = ShowMessage(
        this, {QMessageBox::Question, windowTitle(),
               QStringLiteral("В папке программы нет базы данных Data.db3:\n%1\n\nСоздать "
                              "новую пустую базу?")
                   .arg(QString::fromStdString(file.string())),
               QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes) return false;
    // Start-up is retried on the new file. A failure in either step is logged and shown, and
    // leaves the window without a database.
    try {
        db::InitDatabase(m_folder);
        m_program.startUp(m_folder);
        m_program.log().AppendLog(" Создана база данных: " + file.string());
        return true;
    } catch (const std::exception& e) {
        m_program.log().AppendLog(std::string(" ") + e.what());
        ShowMessage(this, {QMessageBox::Critical, windowTitle(), QString::fromStdString(e.what()),
                           QMessageBox::Ok});
        return false;
    }
}

// Each refresh first updates the run controls, then mirrors the program's message lines into the
// memo, joined by newlines.
void TF_Main::Timer1Timer() {
    followRun();

    const QString text = QString::fromStdString([&] {
        std::string joined;
        for (const auto& line : m_program.log().msgLines()) {
            if (!joined.empty()) joined += '\n';
            joined += line;
        }
        return joined;
    }());
    // Replacing an unchanged text would throw away the reader's scroll position.
    if (text != M_Msg->toPlainText()) {
        M_Msg->setPlainText(text);
        // After new text, the view jumps to the newest line.
        M_Msg->verticalScrollBar()->setValue(M_Msg->verticalScrollBar()->maximum());
    }
}

// The one button has three roles, tried in order: stop a running run, cancel a countdown, or start
// a countdown of kCountdownSeconds.
void TF_Main::B_RunClick() {
    if (Running.load()) {
        // The transfer under way is aborted; nothing is published.
        m_control.requestStop();
        L_Info->setText(QStringLiteral("Останавливаем обработку..."));
        followRun();
        return;
    }
    if (TimerAuto->isActive()) {
        TimerAuto->stop();
        L_Info->clear();
        B_Run->setText(kRunCaption);
        return;
    }
    B_Run->setText(kStopCaption);
    // The countdown restarts from 30 even after one was cancelled part way.
    Countdown = kCountdownSeconds;
    TimerAuto->start();
}

// Each tick counts down one second. From 30, the label shows 29 down to 1, and the 30th tick
// starts the run unless one is already going.
void TF_Main::TimerAutoTimer() {
    --Countdown;
    if (Countdown > 0) {
        L_Info->setText(countdownText(Countdown));
        return;
    }
    TimerAuto->stop();
    L_Info->setText(QStringLiteral("Обработка прайсов"));
    if (!Running.load()) startWorker();
    followRun();
}

// Report is offered only between runs, when the file at the program folder plus run::kReportFile
// exists. Force is offered only between runs, after a rejected catalogue.
void TF_Main::showRunActions() {
    const bool running = Running.load();
    std::error_code ec;
    B_Report->setEnabled(!running &&
                         std::filesystem::exists(m_program.folder() + run::kReportFile, ec));
    B_Force->setVisible(!running && m_lastRunRejected.load());
}

void TF_Main::startWorker(bool force) {
    // A finished run's thread has cleared Running and is at its very end.
    if (m_worker.joinable()) m_worker.join();
    // Set here rather than by the thread, so that no refresh between the start
    // and the thread's first step can offer the button for a second run.
    Running = true;
    // Clearing the stop flag and the last progress keeps a previous stopped run from stopping this
    // one or showing its old place.
    m_control.reset();
    {
        const std::lock_guard lock(m_progressMutex);
        m_progress.reset();
    }
    L_Progress->clear();
    // The bar stays busy until the first report gives a supplier count.
    PB_Progress->setRange(0, 0);
    try {
        // The thread uses this window through this; the destructor's join, or m_abandonRun ending
        // the process, keeps the window in place until the thread is done.
        m_worker = std::thread([this, force] { WorkerThread(force); });
    } catch (const std::system_error&) {
        // Nothing is reported; the next refresh returns the window to idle.
        Running = false;
    }
}

void TF_Main::WorkerThread(bool force) {
    Running = true;
    // The messages of successive runs stay apart, each under its start.
    m_program.log().AppendMsg(
        QStringLiteral("——— Обработка %1 ———")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
            .toStdString());
    try {
        // A run from the timer's command line (or another window) on the same
        // folder would reset this run's flags halfway: one run at a time.
        base::FolderLock lock(m_program.folder());
        if (lock.tryLock()) {
            run::RunOptions options;
            options.force = force;
            options.control = &m_control;
            const run::RunOutcome outcome =
                run::RunWorker(m_program.folder(), m_program.log(), m_program.settings(),
                               m_program.http(), options);
            // Read by showRunActions on the window's thread, hence atomic.
            m_lastRunRejected = outcome.rejected;
        } else {
            m_program.log().AppendMsg(kBusyMessage);
            m_program.log().AppendLog(std::string(" ") + kBusyMessage);
        }
    } catch (const std::exception& e) {
        // Any exception from the lock or the run goes only to the log, and the thread still
        // reaches the log saving and the end below.
        m_program.log().AppendLog(std::string(" ") + e.what());
    }
    // The reasons are on disk at once, not only when the window closes.
    try {
        m_program.saveLogs();
    } catch (const std::exception& e) {
        m_program.log().AppendLog(std::string(" ") + e.what());
    }
    // Cleared before the queued call, so runEnded and the refresh it makes see the run as over.
    Running = false;
    // The window shows the end at once, not at its next refresh.
    QMetaObject::invokeMethod(
        this, [this] { runEnded(); }, Qt::QueuedConnection);
}

// A run that ended by itself leaves a full bar, and one stopped by the user leaves an empty bar
// with a note. The stop flag stays set until the next startWorker. The refresh then updates
// buttons and messages at once.
void TF_Main::runEnded() {
    PB_Progress->setRange(0, 1);
    PB_Progress->setValue(m_control.stopRequested() ? 0 : 1);
    L_Progress->setText(m_control.stopRequested() ? QStringLiteral("Обработка остановлена")
                                                  : QString());
    Timer1Timer();
}

void TF_Main::MM_FolderClick() {
    // A local folder URL is handed to the desktop's file manager.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(m_program.folder())));
}

void TF_Main::B_ReportClick() {
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(m_program.folder() + run::kReportFile)));
}

void TF_Main::B_ForceClick() {
    // Ignored while a run is going, or when start-up failed and there is no database.
    if (Running.load() || !m_startedUp) return;
    // The countdown, if one is going, gives way to the run the user asked for.
    TimerAuto->stop();
    // Cleared so the offer stays gone until a run rejects a catalogue again. A run that cannot
    // take the folder lock leaves it cleared.
    m_lastRunRejected = false;
    B_Force->setVisible(false);
    // Stays disabled until followRun sees Running and offers "Стоп".
    B_Run->setEnabled(false);
    L_Info->setText(QStringLiteral("Обработка прайсов"));
    startWorker(true);
}

void TF_Main::Image1Click() {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(kHomePage)));
}

void TF_Main::MM_StoreClick() {
    // The QPointer becomes null if the dialog is deleted, and the dialog is then made again;
    // otherwise the same dialog is shown modally each time.
    if (!F_Store) F_Store = new gui::TF_Store(m_program, this);
    F_Store->exec();
}

void TF_Main::MM_SupplierClick() {
    if (!F_Supplier) F_Supplier = new gui::TF_Supplier(m_program, this);
    F_Supplier->exec();
}

// Only a left-button release on the banner is taken and consumed; every other event goes on as
// usual.
bool TF_Main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image1Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TF_Main::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

// Asks only while a run is going. Declining keeps the window open and the run going.
void TF_Main::FormClose(QCloseEvent* event) {
    if (Running.load()) {
        const auto answer = ShowMessage(
            this, {QMessageBox::Question, windowTitle(),
                   QStringLiteral("Идёт обработка прайсов. Закрыть программу, не дожидаясь её "
                                  "окончания?"),
                   QMessageBox::Yes | QMessageBox::No});
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    // Timers are stopped before the logs are saved, so no refresh or countdown runs between the
    // save and the exit.
    Timer1->stop();
    TimerAuto->stop();
    saveLogs();
    // Running is read again after the question. A run that ended meanwhile needs no abandoning,
    // and the destructor's join then returns at once.
    event->accept();
    // The run's last open batch is committed before the process ends, and
    // the catalogue is replaced whole, so leaving the run half way loses
    // nothing written.
    if (Running.load()) m_abandonRun();
}

// A failure to save is shown rather than thrown, so the close still goes through.
void TF_Main::saveLogs() {
    try {
        m_program.saveLogs();
    } catch (const std::exception& e) {
        ShowMessage(this, {QMessageBox::Critical, windowTitle(), QString::fromStdString(e.what()),
                           QMessageBox::Ok});
    }
}

}  // namespace tarnwell::gui
