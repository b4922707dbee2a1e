#pragma once
// The main window: the banner, the user's messages of the runs, the status line
// and the run button, the menu to the configuration windows, and the run
// control. A run goes on a worker thread 30 seconds after the button (or after
// start-up with Auto); the window never waits for it and learns of its end
// through Running at the next refresh.

#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "import/RunControl.h"

class QAction;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tarnwell::run {
class Program;
}
namespace tarnwell::gui {

class TF_Store;
class TF_Supplier;

class TF_Main : public QMainWindow {
    Q_OBJECT

public:
    // The timers' periods; tests shorten them.
    struct Intervals {
        int refreshMs = 5000;    // Timer1: the button and the memo
        int countdownMs = 1000;  // TimerAuto: one second of the countdown
    };

    static constexpr int kCountdownSeconds = 30;
    static constexpr const char* kCaption = "Tarnwell v.3.2 - Larkspur";
    static constexpr const char* kHomePage = "https://tarnwell.example.com/";

    // Runs FormCreate for folder (which holds Data.db3 and tarnwell.ini).
    TF_Main(run::Program& program, std::string folder, Intervals intervals,
            QWidget* parent = nullptr);
    TF_Main(run::Program& program, std::string folder, QWidget* parent = nullptr)
        : TF_Main(program, std::move(folder), Intervals{}, parent) {}
    // Waits for a run still going (only reached when the process is not ending).
    ~TF_Main() override;

    void FormCreate();
    void Timer1Timer();
    void TimerAutoTimer();
    void B_RunClick();
    void Image1Click();
    void MM_StoreClick();
    void MM_SupplierClick();
    // Opens report.html of the last run in the system's browser.
    void B_ReportClick();
    // After a run whose catalogue the safety gate kept aside: starts a run at
    // once that publishes anyway (as --run --force).
    void B_ForceClick();
    // Opens the program's folder (log.txt, msg.txt, the catalogue) in the file manager.
    void MM_FolderClick();

    bool running() const { return Running.load(); }
    // The progress line for where, as shown under the bar.
    static QString ProgressText(const import::RunProgress& where);
    int countdown() const { return Countdown; }
    bool startedUp() const { return m_startedUp; }

    // What ends the process when the window is closed during a run, after the
    // logs are saved; tests replace it. By default the process exits at once,
    // without running destructors the worker still relies on.
    void setAbandonRunAction(std::function<void()> action) { m_abandonRun = std::move(action); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormClose(QCloseEvent* event);
    void WorkerThread(bool force);
    void startWorker(bool force = false);
    void showRunActions();
    void saveLogs();
    void buildWindow();
    // Shows the run's last progress report; called on the window's thread.
    void showProgress();
    // The run's state in the button and the labels, at once.
    void followRun();
    void runEnded();
    // Without Data.db3: offers to create it (the delivered schema) and starts
    // up again; false when declined or it failed.
    bool offerNewDatabase(const std::string& reason);

    run::Program& m_program;
    std::string m_folder;
    bool m_startedUp = false;
    std::function<void()> m_abandonRun;

    std::atomic<bool> Running{false};
    std::atomic<bool> m_lastRunRejected{false};
    int Countdown = kCountdownSeconds;
    std::thread m_worker;

    QLabel* Image1 = nullptr;
    QPlainTextEdit* M_Msg = nullptr;
    QLabel* L_Info = nullptr;
    QPushButton* B_Run = nullptr;
    QPushButton* B_Report = nullptr;
    QPushButton* B_Force = nullptr;
    QAction* MM_Store = nullptr;
    QAction* MM_Supplier = nullptr;
    QAction* MM_Folder = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* TimerAuto = nullptr;
    QProgressBar* PB_Progress = nullptr;
    QLabel* L_Progress = nullptr;

    // The run's stop flag and its progress, handed over from the worker.
    import::RunControl m_control;
    std::mutex m_progressMutex;
    std::optional<import::RunProgress> m_progress;

    // Made on first use and reused, as the configuration windows keep nothing
    // between showings.
    QPointer<gui::TF_Store> F_Store;
    QPointer<gui::TF_Supplier> F_Supplier;
};

}  // namespace tarnwell::gui
