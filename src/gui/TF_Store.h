#pragma once
// The store dialog "Мой магазин": the shop's texts for the catalogue, the FTP
// account and the program's switches. It shows the process-wide copies each
// time it appears; saving writes the copies and tarnwell.ini together, so a run
// under way sees the change at once.

#include <QDialog>
#include <string>

#include "base/ShopForm.h"

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace tarnwell::run {
class Program;
}

namespace tarnwell::gui {

class TF_Store : public QDialog {
    Q_OBJECT

public:
    explicit TF_Store(run::Program& program, QWidget* parent = nullptr);

    void FormActivate();
    void B_OkClick();
    void B_CancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Esc asks before dropping changes, as "Отмена" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    base::FtpBoxes shownFtpBoxes() const;
    base::ShopForm formFromControls() const;

    run::Program& m_program;
    // The remote folder of the access string, which has no box of its own.
    std::string m_ftpFolder = "/";
    base::ShopForm m_loaded;  // as the controls showed it after loading
    QLineEdit* E_Name = nullptr;
    QLineEdit* E_Link = nullptr;
    QLineEdit* E_Company = nullptr;
    QLineEdit* E_Currency = nullptr;
    QCheckBox* CB_Auto = nullptr;
    QCheckBox* CB_FTPSend = nullptr;
    QLineEdit* E_FTPHost = nullptr;
    QLineEdit* E_FTPPort = nullptr;
    QLineEdit* E_FTPUser = nullptr;
    QLineEdit* E_FTPPass = nullptr;
    // The accepted FTP certificate's fingerprint, read-only, and its eraser.
    QLineEdit* E_FTPCert = nullptr;
    QPushButton* B_FTPCertClear = nullptr;
    bool m_forgetFtpCert = false;
    QCheckBox* CB_Debug = nullptr;
    QPushButton* B_Ok = nullptr;
    QPushButton* B_Cancel = nullptr;
};

}  // namespace tarnwell::gui
