#pragma once
// The supplier list "Поставщики": every supplier with its run switch, and the
// way into the supplier editor and the category markup tree. The list is read
// afresh on every showing and after each dialog; a switch is stored the moment
// it is toggled, and closing the window stores them all once more.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "base/Trace.h"
#include "db/SupplierStore.h"

class QPushButton;
class QShowEvent;
class QTableWidget;
class QTableWidgetItem;

namespace tarnwell::run {
class Program;
}

namespace tarnwell::gui {

class TF_EditSupplier;
class TF_Margin;

class TF_Supplier : public QDialog {
    Q_OBJECT

public:
    explicit TF_Supplier(run::Program& program, QWidget* parent = nullptr);

    void FormCreate();
    void FormActivate();
    void FormClose();
    void B_AddClick();
    void LV_InfoDblClick();
    void Button1Click();
    // Deletes the selected supplier with its rows, after a question naming it.
    void B_DeleteClick();

    void LoadSuppliers();
    void ShowSuppliers();

    TF_EditSupplier* editSupplier() const { return F_EditSupplier; }
    TF_Margin* margin() const { return F_Margin; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // Enter opens the selected supplier, Delete deletes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::SupplierStore store();
    // The id of the selected row, if one is selected.
    std::optional<int> selectedId() const;
    void LV_InfoItemChanged(QTableWidgetItem* item);

    run::Program& m_program;
    base::Trace m_trace;
    // VT_Info: the suppliers in name order, texts cut to the table's lengths.
    std::vector<db::SupplierRecord> VT_Info;
    bool m_filling = false;

    QPushButton* B_Add = nullptr;
    QPushButton* B_Edit = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* B_Delete = nullptr;
    QTableWidget* LV_Info = nullptr;
    TF_EditSupplier* F_EditSupplier = nullptr;
    TF_Margin* F_Margin = nullptr;
};

}  // namespace tarnwell::gui
