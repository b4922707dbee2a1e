#pragma once
// Shared by the tests of the supplier and markup windows: a started program
// over a new folder, the log without time stamps, answering a modal dialog that
// a handler opens, and the screenshots for the documentation.

#include <sqlite3.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "gui/MessageBoxes.h"
#include "run/Program.h"
#include "support/TempDir.h"

namespace tarnwell::test {

struct ConfigProgram {
    ConfigProgram() {
        db::InitDatabase(dir.folder());
        program.startUp(dir.folder());
        program.log().clear();
    }
    void sql(const std::string& text) { program.connection().execRaw(text); }
    // The first column of the first row, as text ("" when no row or NULL).
    std::string scalar(const std::string& select) {
        db::Connection reader(dir.folder() + "Data.db3");
        std::string result;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(reader.handle(), select.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return result;
    }
    // Log lines with their time stamps cut off.
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : const_cast<run::Program&>(program).log().logLines())
            texts.push_back(line.substr(23));
        return texts;
    }
    // The log lines beginning with prefix, without it.
    std::vector<std::string> logLines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : logTexts())
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }

    TempDir dir;
    run::Program program;
};

// Runs act on the dialog of type T once a handler has shown it modally (the
// handler is called after this, and act must close the dialog). done() tells
// whether act ran.
template <typename T>
class WhenModal {
public:
    explicit WhenModal(std::function<void(T&)> act) : m_act(std::move(act)) {
        auto* timer = new QTimer(qApp);
        m_timer = timer;
        timer->setInterval(10);
        m_clock.start();
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                timer->deleteLater();
                m_done = true;
                m_act(*dialog);
            } else if (m_clock.elapsed() > 5000) {
                timer->deleteLater();
                // Close whatever is open so the test fails instead of hanging.
                if (auto* open = QApplication::activeModalWidget()) open->close();
            }
        });
        timer->start();
    }
    ~WhenModal() { delete m_timer.data(); }
    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;

    bool done() const { return m_done; }

private:
    QPointer<QTimer> m_timer;
    std::function<void(T&)> m_act;
    QElapsedTimer m_clock;
    bool m_done = false;
};

// Message boxes asked for, answered with reply.
struct Answers {
    explicit Answers(QMessageBox::StandardButton reply = QMessageBox::Ok)
        : handler([this, reply](const gui::MessageBoxRequest& r) {
              asked << r.text;
              return reply;
          }) {}
    QStringList asked;
    gui::ScopedMessageBoxHandler handler;
};

// The child widget of that objectName; the test stops when there is none.
template <typename T>
T* child(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no %s", name);
    return found;
}

inline void saveScreenshot(QWidget& widget, const char* file) {
    const QByteArray folder = qgetenv("TARNWELL_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QVERIFY(widget.grab().save(QString::fromLocal8Bit(folder) + "/" + file));
}

}  // namespace tarnwell::test
