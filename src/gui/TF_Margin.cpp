/*
 * Shows the category tree of CurrentSupplierId, each node with its markup and id, and opens
 * TF_EditMargin for the category chosen. Each showing by the application sets the title from the
 * supplier and rebuilds the tree collapsed. After an edit, the tree is rebuilt again and its
 * expanded nodes and selection are put back by category id. Store errors leave the plain title, or
 * the part of the tree read before the error. The chosen id reaches the editor through
 * CurrentCategoryId.
 */
#include "gui/TF_Margin.h"

#include <QAction>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QSet>
#include <QShowEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "db/CategoryStore.h"
#include "db/StoreError.h"
#include "db/SupplierStore.h"
#include "gui/CurrentRows.h"
#include "gui/DialogPlace.h"
#include "gui/Fonts.h"
#include "gui/TF_EditMargin.h"
#include "run/Program.h"

namespace tarnwell::gui {

namespace {

// Gives, for example, "Tools   [10]   id: 7". The text is for display only; the id is read back
// from kCategoryIdRole.
QString nodeText(const db::CategoryRecord& r) {
    return QString::fromStdString(r.name) + QStringLiteral("   [") +
           QString::fromStdString(r.margin) + QStringLiteral("]") + QStringLiteral("   id: ") +
           QString::number(r.id);
}

}  // namespace

TF_Margin::TF_Margin(run::Program& program, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_program(program),
      m_trace(program.log(), program.settings()) {
    setObjectName(QStringLiteral("F_Margin"));
    setWindowTitle(QStringLiteral("Наценка по категории"));
    setFont(gui::DialogFont(8));
    setModal(true);
    new DialogPlace(this);

    TV_Group = new QTreeWidget(this);
    TV_Group->setObjectName(QStringLiteral("TV_Group"));
    TV_Group->setHeaderHidden(true);
    TV_Group->setColumnCount(1);
    TV_Group->setIndentation(19);
    TV_Group->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV_Group->setSelectionMode(QAbstractItemView::SingleSelection);
    TV_Group->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays as visible when the tree loses focus to the menu.
    QPalette palette = TV_Group->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    TV_Group->setPalette(palette);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PM_Edit = PopupMenu1->addAction(QStringLiteral("&Изменить"));
    PM_Edit->setObjectName(QStringLiteral("PM_Edit"));
    connect(PM_Edit, &QAction::triggered, this, [this] { PM_EditClick(); });
    // Double-click or Enter on a category opens its markup, as "Изменить" does.
    TV_Group->setExpandsOnDoubleClick(false);
    connect(TV_Group, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        TV_Group->setCurrentItem(item);
        PM_EditClick();
    });
    connect(TV_Group, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(TV_Group->viewport()->mapToGlobal(pos));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(TV_Group);

    setMinimumSize(240, 200);
    // At least 362 by 477, or more if the content needs it.
    resize(sizeHint().expandedTo(QSize(362, 477)));

    // One editor is made here and reused for every category.
    F_EditMargin = new TF_EditMargin(program, this);
}

void TF_Margin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising. Only the
    // application's own showing reloads, so the tree is not rebuilt while the user is working in
    // it.
    if (!event->spontaneous()) FormActivate();
}

void TF_Margin::FormActivate() {
    // The title names the supplier whose categories these are.
    QString title = QStringLiteral("Наценка по категории");
    try {
        if (const auto supplier =
                db::SupplierStore(m_program.databaseOpen() ? &m_program.connection() : nullptr,
                                  m_trace)
                    .loadSupplier(CurrentSupplierId))
            title += QStringLiteral(" — ") + QString::fromStdString(supplier->name);
    } catch (const db::StoreError&) {
        // Logged; the plain title will do.
    }
    setWindowTitle(title);
    BuildCategoryTree();
}

// Notes the ids of the expanded nodes and of the selected one, rebuilds the tree and restores
// them. A category that is gone is simply not found, and id 0 means nothing was selected.
void TF_Margin::rebuildKeepingState() {
    QSet<qlonglong> expanded;
    qlonglong selected = 0;
    for (QTreeWidgetItemIterator it(TV_Group); *it; ++it) {
        const qlonglong id = (*it)->data(0, kCategoryIdRole).toLongLong();
        if ((*it)->isExpanded()) expanded.insert(id);
        if ((*it)->isSelected()) selected = id;
    }
    BuildCategoryTree();
    for (QTreeWidgetItemIterator it(TV_Group); *it; ++it) {
        const qlonglong id = (*it)->data(0, kCategoryIdRole).toLongLong();
        if (expanded.contains(id)) (*it)->setExpanded(true);
        if (id == selected && selected != 0) {
            TV_Group->setCurrentItem(*it);
            TV_Group->scrollToItem(*it);
        }
    }
}

void TF_Margin::BuildCategoryTree() {
    TV_Group->clear();
    std::vector<std::vector<db::CategoryRecord>> levels;
    try {
        // loadTree fills levels by depth: level 0 holds the roots, and each deeper level holds
        // children of nodes on the level before.
        db::CategoryStore(m_program.databaseOpen() ? &m_program.connection() : nullptr, m_trace)
            .loadTree(CurrentSupplierId, levels);
    } catch (const db::StoreError&) {
        // Logged; the levels read before the error are shown.
    }
    // The node of each category placed so far. The id rides on the node: a
    // category name may itself contain "   id: ".
    QHash<std::int64_t, QTreeWidgetItem*> nodes;
    for (std::size_t level = 0; level < levels.size(); ++level) {
        for (const auto& r : levels[level]) {
            QTreeWidgetItem* parent = nullptr;
            // A category whose parent was not placed on an earlier level is skipped. Everything
            // below it is skipped too, since those categories then find no parent either.
            if (level > 0) {
                parent = nodes.value(r.parentId, nullptr);
                if (!parent) continue;
            }
            auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TV_Group);
            node->setText(0, nodeText(r));
            node->setData(0, kCategoryIdRole, QVariant::fromValue<qlonglong>(r.id));
            nodes.insert(r.id, node);
        }
    }
    // Starts collapsed with nothing selected, so an edit needs a fresh choice.
    TV_Group->collapseAll();
    TV_Group->clearSelection();
    TV_Group->setCurrentItem(nullptr);
}

void TF_Margin::PM_EditClick() {
    // Reset first, so a click with nothing selected opens no editor.
    CurrentCategoryId = 0;
    const auto selected = TV_Group->selectedItems();
    if (!selected.isEmpty())
        CurrentCategoryId =
            static_cast<int>(selected.last()->data(0, kCategoryIdRole).toLongLong());
    if (CurrentCategoryId > 0) F_EditMargin->exec();
    // Rebuilt even when nothing was edited, keeping the open nodes and the selection, so a changed
    // markup shows in its node's text.
    rebuildKeepingState();
}

}  // namespace tarnwell::gui
