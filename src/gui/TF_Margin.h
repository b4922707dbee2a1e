#pragma once
// The category markup tree "Наценка по категории": the categories of
// CurrentSupplierId that hang from a root, each level in name order, every node
// showing its rule and id. "Изменить" opens the category markup editor; the
// tree is rebuilt on every showing and after every use of the editor.

#include <QDialog>

#include "base/Trace.h"

class QAction;
class QMenu;
class QShowEvent;
class QTreeWidget;

namespace tarnwell::run {
class Program;
}

namespace tarnwell::gui {

class TF_EditMargin;

class TF_Margin : public QDialog {
    Q_OBJECT

public:
    explicit TF_Margin(run::Program& program, QWidget* parent = nullptr);

    void FormActivate();
    void PM_EditClick();
    void BuildCategoryTree();

    TF_EditMargin* editMargin() const { return F_EditMargin; }

    // The category id a node of TV_Group stands for.
    static constexpr int kCategoryIdRole = Qt::UserRole;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The tree rebuilt with the same nodes expanded and the same one selected.
    void rebuildKeepingState();

    run::Program& m_program;
    base::Trace m_trace;
    QTreeWidget* TV_Group = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PM_Edit = nullptr;
    TF_EditMargin* F_EditMargin = nullptr;
};

}  // namespace tarnwell::gui
