/*
 * Shows the supplier table and opens the per-supplier dialogs from it. LoadSuppliers fills VT_Info
 * from a db::SupplierStore, cuts its texts and sorts it by name; ShowSuppliers rebuilds LV_Info
 * from VT_Info with m_filling raised. Add, edit, markup and delete each set CurrentSupplierId
 * before their step and then reload and redraw the list. A run switch is written when its check
 * box is toggled, and again for every row by FormClose, which done calls on any close and
 * B_DeleteClick calls before deleting. store() builds a new SupplierStore on each call, given no
 * connection while the database is closed.
 */
#include "gui/TF_Supplier.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "db/StoreError.h"
#include "gui/CurrentRows.h"
#include "gui/DialogPlace.h"
#include "gui/Fonts.h"
#include "gui/MessageBoxes.h"
#include "gui/TF_EditSupplier.h"
#include "gui/TF_Margin.h"
#include "run/Program.h"

namespace tarnwell::gui {

namespace {

// The order matches the header labels and the texts array in ShowSuppliers, whose index is c -
// ColName.
enum Column { ColEnabled, ColName, ColType, ColDecode, ColMargin, ColLink, ColumnCount };

// The first column is only wide enough for the check box: the id it carries as
// its caption is read back, never shown.
class CheckOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Clearing the text leaves the check box alone in the cell, while the item still carries the
    // supplier id that selectedId, LV_InfoItemChanged and FormClose read back.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear();
        option->features &= ~QStyleOptionViewItem::HasDisplay;
    }
};

// The first count characters (code points) of a UTF-8 text.
std::string cut(const std::string& text, std::size_t count) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so every other byte starts one; the
    // text is cut before the start of character count + 1. For "абвг" (two bytes each) and count
    // 3, the lead bytes at 0, 2 and 4 raise chars to 3, and the one at 6 returns the first six
    // bytes, "абв". A text of count characters or fewer comes back whole, and count 0 gives an
    // empty string.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == count)
            return text.substr(0, i);
    }
    return text;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint) {
    // The panel passed as parent owns the button; autoDefault is off so Enter in the list is not
    // taken by a button.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setFixedSize(25, 25);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TF_Supplier::TF_Supplier(run::Program& program, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_program(program),
      m_trace(program.log(), program.settings()) {
    setObjectName(QStringLiteral("F_Supplier"));
    setWindowTitle(QStringLiteral("Поставщики"));
    setFont(gui::DialogFont(8));
    setModal(true);
    new DialogPlace(this);

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(35);
    B_Add = makeButton(Panel1, "B_Add", QStringLiteral("+"), QStringLiteral("Добавить"));
    B_Edit = makeButton(Panel1, "B_Edit", QStringLiteral("Ed"), QStringLiteral("Изменить"));
    Button1 = makeButton(Panel1, "Button1", QStringLiteral("%"), QStringLiteral("Наценка"));
    B_Delete = makeButton(Panel1, "B_Delete", QStringLiteral("✕"),
                          QStringLiteral("Удалить поставщика (Delete)"));
    // Keys for the three small buttons: Insert adds, Enter edits, Ctrl+M markup.
    B_Add->setShortcut(QKeySequence(Qt::Key_Insert));
    // Enter and Delete on the list are handled by eventFilter, and B_Edit has no shortcut of its
    // own.
    Button1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 4, 0, 6);
    buttons->setSpacing(6);
    buttons->addWidget(B_Add);
    buttons->addWidget(B_Edit);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(B_Delete);

    LV_Info = new QTableWidget(0, ColumnCount, this);
    LV_Info->setObjectName(QStringLiteral("LV_Info"));
    LV_Info->setHorizontalHeaderLabels({QString(), QStringLiteral("Наименование"),
                                        QStringLiteral("Тип"), QStringLiteral("Код"),
                                        QStringLiteral("Наценка"), QStringLiteral("Ссылка")});
    LV_Info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the buttons instead of walking its cells.
    LV_Info->setTabKeyNavigation(false);
    // The dialog sees the list's key presses first, for Enter and Delete.
    LV_Info->installEventFilter(this);
    LV_Info->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection, selectedId has at most one row to read.
    LV_Info->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_Info->setShowGrid(true);
    LV_Info->setWordWrap(false);
    LV_Info->verticalHeader()->hide();
    // Rows are six pixels taller than a line of the list's font.
    LV_Info->verticalHeader()->setDefaultSectionSize(LV_Info->fontMetrics().height() + 6);
    LV_Info->setItemDelegateForColumn(ColEnabled, new CheckOnlyDelegate(LV_Info));
    QHeaderView* header = LV_Info->horizontalHeader();
    header->setHighlightSections(false);
    header->setMinimumSectionSize(20);
    // The link column takes what is left; no caption is cut when the font is wider.
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[ColumnCount] = {20, 85, 40, 35, 150, 250};
    for (int c = 0; c < ColumnCount; ++c) {
        const QString caption = LV_Info->horizontalHeaderItem(c)->text();
        // A column gets its default width or its caption's width plus 12, whichever is larger: a
        // caption measuring 90 pixels makes the name column 102 instead of 85.
        LV_Info->setColumnWidth(
            c, std::max(widths[c], header->fontMetrics().horizontalAdvance(caption) + 12));
    }
    // The check column keeps its width; the others can still be dragged.
    header->setSectionResizeMode(ColEnabled, QHeaderView::Fixed);
    for (int c : {ColType, ColDecode})
        LV_Info->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(LV_Info, 1);

    connect(B_Add, &QPushButton::clicked, this, [this] { B_AddClick(); });
    // The Edit button and a double click share one path, which works on the selected row and not
    // on the cell clicked.
    connect(B_Edit, &QPushButton::clicked, this, [this] { LV_InfoDblClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(B_Delete, &QPushButton::clicked, this, [this] { B_DeleteClick(); });
    connect(LV_Info, &QTableWidget::cellDoubleClicked, this, [this] { LV_InfoDblClick(); });
    connect(LV_Info, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { LV_InfoItemChanged(item); });

    setTabOrder(LV_Info, B_Add);
    setTabOrder(B_Add, B_Edit);
    setTabOrder(B_Edit, Button1);
    setTabOrder(Button1, B_Delete);

    // The client area of the original window, or more when the fonts need it;
    // a long list is easier to read in a larger window.
    setMinimumSize(400, 200);
    // Unlike the store dialog the size is not fixed, only kept above 400 by 200.
    resize(sizeHint().expandedTo(QSize(609, 349)));

    // Both child dialogs are created once, owned by this window and reused by every exec below.
    F_EditSupplier = new TF_EditSupplier(program, this);
    F_Margin = new TF_Margin(program, this);
    FormCreate();
}

db::SupplierStore TF_Supplier::store() {
    // Each call gives a new store over the current connection, or over none while the database is
    // not open.
    return db::SupplierStore(m_program.databaseOpen() ? &m_program.connection() : nullptr, m_trace);
}

void TF_Supplier::FormCreate() {
    m_trace.detail(" Supplier::FormCreate");
    // Starts with an empty list; the rows come only when the window is shown.
    VT_Info.clear();
}

void TF_Supplier::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // As in the store dialog, a restore from minimized does not reload the list.
    if (!event->spontaneous()) FormActivate();
}

void TF_Supplier::FormActivate() {
    m_trace.detail(" Поставщики");
    LoadSuppliers();
    ShowSuppliers();
    // Arrows and Enter work on the list at once.
    LV_Info->setFocus();
}

void TF_Supplier::LoadSuppliers() {
    VT_Info.clear();
    try {
        // The vector is cleared first, so an error leaves only the suppliers read before it.
        store().loadSuppliers(VT_Info);
    } catch (const db::StoreError&) {
        // Logged; the suppliers read before the error are shown.
    }
    for (auto& r : VT_Info) {
        // The limits are counted in characters, not bytes, through cut.
        r.name = cut(r.name, 32);
        r.link = cut(r.link, 512);
        r.type = cut(r.type, 8);
        r.margin = cut(r.margin, 64);
    }
    std::stable_sort(VT_Info.begin(), VT_Info.end(), [](const auto& a, const auto& b) {
        const QString left = qs(a.name);
        const QString right = qs(b.name);
        // Names that differ only in letter case compare equal at first and are then ordered
        // case-sensitively, so "abc" and "ABC" always land in the same order; stable_sort keeps
        // the load order only for names that are identical.
        const int folded = QString::compare(left, right, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : QString::compare(left, right) < 0;
    });
}

void TF_Supplier::ShowSuppliers() {
    m_trace.detail(" ReDrawSupplier");
    // The flag makes LV_InfoItemChanged ignore any itemChanged raised while the rows are being
    // filled, so a redraw writes no switch to the store.
    m_filling = true;
    LV_Info->clearContents();
    LV_Info->setRowCount(0);
    m_trace.detail(" Найдено: " + std::to_string(VT_Info.size()));
    int current = -1;
    // The old rows are dropped first, then the new count is set in one step before the cells are
    // filled.
    LV_Info->setRowCount(static_cast<int>(VT_Info.size()));
    for (int row = 0; row < static_cast<int>(VT_Info.size()); ++row) {
        const auto& r = VT_Info[static_cast<std::size_t>(row)];
        // The id is the check cell's text, hidden by CheckOnlyDelegate and read back whenever a
        // row has to be matched to a supplier.
        auto* caption = new QTableWidgetItem(QString::number(r.id));
        // The box can be ticked but the cell cannot be edited, so the id text stays as written.
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        caption->setCheckState(r.en != 0 ? Qt::Checked : Qt::Unchecked);
        LV_Info->setItem(row, ColEnabled, caption);
        const QString texts[] = {qs(r.name), qs(r.type),
                                 QString::fromLatin1(r.utf == 0 ? "win" : "utf"), qs(r.margin),
                                 qs(r.link)};
        for (int c = ColName; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(texts[c - ColName]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c == ColType || c == ColDecode) item->setTextAlignment(Qt::AlignCenter);
            LV_Info->setItem(row, c, item);
        }
        // The row of CurrentSupplierId is selected and scrolled into view after the fill; if no
        // row has that id, nothing is selected.
        if (r.id == CurrentSupplierId) current = row;
    }
    LV_Info->clearSelection();
    if (current >= 0) {
        LV_Info->selectRow(current);
        LV_Info->scrollToItem(LV_Info->item(current, ColEnabled));
    }
    m_filling = false;
}

std::optional<int> TF_Supplier::selectedId() const {
    const auto rows = LV_Info->selectionModel()->selectedRows(ColEnabled);
    if (rows.isEmpty()) return std::nullopt;
    // toInt gives 0 if the caption is not a number.
    return LV_Info->item(rows.first().row(), ColEnabled)->text().toInt();
}

void TF_Supplier::LV_InfoItemChanged(QTableWidgetItem* item) {
    // Only a check box toggled by the user is stored; other columns and toggles made while filling
    // are ignored.
    if (m_filling || item->column() != ColEnabled) return;
    const int id = item->text().toInt();
    const bool enabled = item->checkState() == Qt::Checked;
    try {
        store().saveEnabled(id, enabled);
    } catch (const db::StoreError&) {
        // Logged; closing the window tries again.
    }
}

void TF_Supplier::B_AddClick() {
    // The editor opens with CurrentSupplierId at 0, unlike the edit path, which sets it to the
    // selected id.
    CurrentSupplierId = 0;
    F_EditSupplier->exec();
    // The list is read again whatever the editor returned.
    LoadSuppliers();
    ShowSuppliers();
}

void TF_Supplier::LV_InfoDblClick() {
    const auto id = selectedId();
    if (!id) return;
    CurrentSupplierId = *id;
    m_trace.line(" Редактируем поставщика. ID: " + std::to_string(*id));
    F_EditSupplier->exec();
    LoadSuppliers();
    ShowSuppliers();
}

void TF_Supplier::Button1Click() {
    const auto id = selectedId();
    if (!id) return;
    CurrentSupplierId = *id;
    m_trace.line(" Редактируем поставщика. ID: " + std::to_string(*id));
    // The markup tree opens for the selected supplier, logged with the same line as the edit path.
    F_Margin->exec();
    LoadSuppliers();
    ShowSuppliers();
}

void TF_Supplier::B_DeleteClick() {
    const auto id = selectedId();
    if (!id) return;
    QString name;
    // The name for the question comes from VT_Info; if the id is not found, the question shows an
    // empty name.
    for (const auto& supplier : VT_Info)
        if (supplier.id == *id) name = qs(supplier.name);
    const auto answer = ShowMessage(
        this, {QMessageBox::Question, windowTitle(),
               QStringLiteral("Удалить поставщика «%1» (ID %2) вместе с его категориями, "
                              "товарами, параметрами, картинками, группами и настройками "
                              "Excel?\nЭто нельзя отменить.")
                   .arg(name)
                   .arg(*id),
               QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes) return;
    // The switches are stored first: reloading the list would drop them.
    FormClose();
    try {
        store().deleteSupplier(*id);
        m_trace.line(" Удалён поставщик. ID: " + std::to_string(*id));
    } catch (const db::StoreError& e) {
        ShowMessage(this, {QMessageBox::Critical, windowTitle(),
                           QStringLiteral("Поставщик не удалён.\n") + QString::fromUtf8(e.what()),
                           QMessageBox::Ok});
    }
    // CurrentSupplierId returns to 0 when it pointed at the chosen supplier; reading the list
    // again removes a deleted row and keeps one whose delete failed.
    if (CurrentSupplierId == *id) CurrentSupplierId = 0;
    LoadSuppliers();
    ShowSuppliers();
}

bool TF_Supplier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LV_Info && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return and the keypad Enter open the supplier; the key is consumed so the
        // list does not act on it too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            LV_InfoDblClick();
            return true;
        }
        if (key == Qt::Key_Delete) {
            B_DeleteClick();
            return true;
        }
    }
    // Every other event goes on to the list as usual.
    return QDialog::eventFilter(watched, event);
}

void TF_Supplier::FormClose() {
    // One store serves all rows, and each row's check state is written with the id from its
    // caption.
    auto suppliers = store();
    for (int row = 0; row < LV_Info->rowCount(); ++row) {
        const QTableWidgetItem* item = LV_Info->item(row, ColEnabled);
        try {
            suppliers.saveEnabled(item->text().toInt(), item->checkState() == Qt::Checked);
        } catch (const db::StoreError&) {
            return;  // logged; the rows below are not written
        }
    }
}

void TF_Supplier::done(int result) {
    // accept, reject and the title bar's close all end here, so the switches are stored before the
    // window closes.
    FormClose();
    QDialog::done(result);
}

}  // namespace tarnwell::gui
