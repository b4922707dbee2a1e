#pragma once
// The supplier editor "Редактирование поставщика": a supplier's name, markup
// rule, feed address or workbook path, kind and encoding and, for a workbook,
// where its groups and products stand. Each showing loads CurrentSupplierId
// (0: a new supplier with presets); saving refuses a name another supplier
// has, and closes only when everything was written.

#include <QDialog>
#include <array>

#include "base/Trace.h"
#include "db/SupplierStore.h"

class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QSpinBox;

namespace tarnwell::run {
class Program;
}

namespace tarnwell::gui {

class TF_EditSupplier : public QDialog {
    Q_OBJECT

public:
    explicit TF_EditSupplier(run::Program& program, QWidget* parent = nullptr);

    void FormActivate();
    void CB_TypeChange();
    void B_OKClick();
    void B_CancelClick();
    void B_ExcelAutoClick();
    void B_BrowseClick();

    // Whether the last "Сохранить" of this showing wrote everything.
    bool saved() const { return m_saved; }

protected:
    void showEvent(QShowEvent* event) override;
    // Esc and the title bar's close ask before dropping changes, as "Отмена" does.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    db::SupplierStore store();
    void fillSupplierPresets();
    void fillExcelPresets();
    void showExcelSettings(const db::ExcelSettings& settings);
    db::ExcelSettings excelSettingsFromBoxes() const;
    // Everything the dialog would save, to tell whether the user changed it.
    QString shownState() const;
    bool mayDiscard();

    run::Program& m_program;
    base::Trace m_trace;
    bool m_saved = false;
    QString m_loadedState;

    QLineEdit* E_Name = nullptr;
    QLineEdit* E_Margin = nullptr;
    QLineEdit* E_Link = nullptr;
    QComboBox* CB_Type = nullptr;
    QComboBox* CB_Decode = nullptr;
    QGroupBox* GB_Category = nullptr;
    QGroupBox* GB_Product = nullptr;
    // The 23 Excel boxes, each beside its entry of the table of boxes.
    std::array<QSpinBox*, 23> m_excelBoxes{};
    QPushButton* B_OK = nullptr;
    QPushButton* B_ExcelAuto = nullptr;
    QPushButton* B_Cancel = nullptr;
    QPushButton* B_Browse = nullptr;
};

}  // namespace tarnwell::gui
