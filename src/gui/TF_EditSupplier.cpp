/*
 * Edits the supplier named by CurrentSupplierId, where 0 means a new one. FormActivate fills the
 * text fields, both combos and 23 spin boxes from the store or from presets, then snapshots them
 * through shownState. mayDiscard compares against that snapshot on Cancel, Esc or close.
 * kExcelBoxes ties each spin box by index to a settings field, a preset and a label, and loading
 * and saving both walk it in that order. B_OKClick checks the name, link and markup rule before
 * saveFromEditor, then writes the resulting id back to CurrentSupplierId.
 */
#include "gui/TF_EditSupplier.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "db/StoreError.h"
#include "excel/ColumnDetection.h"
#include "gui/CurrentRows.h"
#include "gui/DialogPlace.h"
#include "gui/FieldChecks.h"
#include "gui/Fonts.h"
#include "gui/MarkupRuleCheck.h"
#include "gui/MessageBoxes.h"
#include "run/Program.h"

namespace tarnwell::gui {

namespace {

// A workbook has at most 16384 columns; parameter columns beyond 100 are real.
constexpr int kExcelBoxMaximum = 16384;

// Each box names the setting it shows; the layout places them by their
// position in this table.
struct ExcelBox {
    // A member pointer to the ExcelSettings field this box shows. showExcelSettings reads through
    // it and excelSettingsFromBoxes writes through it.
    int db::ExcelSettings::*field;
    const char* name;
    const char* label;
    // The value fillExcelPresets sets for a new supplier, or for one with no stored Excel
    // settings.
    int preset;
};

// Indexes matter here. Entries 0–4 go in the category group, because the constructor parents by i
// < 5, and 5–22 go in the product group. The addBoxes calls name these same indexes. The length
// follows the tuple size of db::kExcelSettingsFields.
constexpr ExcelBox kExcelBoxes[std::tuple_size_v<decltype(db::kExcelSettingsFields)>] = {
    {&db::ExcelSettings::pageCategory, "E_ExcelPageCategory", "Страница", 2},
    {&db::ExcelSettings::pcRowFirst, "E_ExcelPCRowFirst", "Первая строка", 2},
    {&db::ExcelSettings::pcColCategoryId, "E_ExcelPCColCategoryID", "Идентификатор", 1},
    {&db::ExcelSettings::pcColParentCategoryId, "E_ExcelPCColParentCategoryID",
     "Родительская категория", 5},
    {&db::ExcelSettings::pcColCategoryName, "E_ExcelPCColCategoryName", "Наименование", 2},
    {&db::ExcelSettings::pageProduct, "E_ExcelPageProduct", "Страница", 1},
    {&db::ExcelSettings::ppRowFirst, "E_ExcelPPRowFirst", "Первая строка", 2},
    {&db::ExcelSettings::ppColSupplierProductId, "E_ExcelPPColSupplierProductID", "Идентификатор",
     24},
    {&db::ExcelSettings::ppColSupplierCategoryId, "E_ExcelPPColSupplierCategoryID", "Категория",
     18},
    {&db::ExcelSettings::ppColProductVendorCode, "E_ExcelPPColProductVendorCode",
     "Код производителя", 1},
    {&db::ExcelSettings::ppColProductName, "E_ExcelPPColProductName", "Наименование", 2},
    {&db::ExcelSettings::ppColProductDescription, "E_ExcelPPColProductDescription", "Описание", 6},
    {&db::ExcelSettings::ppColProductPrice, "E_ExcelPPColProductPrice", "Цена", 9},
    {&db::ExcelSettings::ppColProductCurrency, "E_ExcelPPColProductCurrency", "Валюта", 10},
    {&db::ExcelSettings::ppColProductVendor, "E_ExcelPPColProductVendor", "Производитель", 27},
    {&db::ExcelSettings::ppColProductQnt, "E_ExcelPPColProductQnt", "Наличие", 16},
    {&db::ExcelSettings::ppColProductGroup, "E_ExcelPPColProductGroup", "Группа", 30},
    {&db::ExcelSettings::ppColProductImage, "E_ExcelPPColProductImage", "Картинки", 15},
    {&db::ExcelSettings::ppParameterColFirst, "E_ExcelPPParameterColFirst", "Первая", 49},
    {&db::ExcelSettings::ppParameterColLast, "E_ExcelPPParameterColLast", "Последняя", 100},
    {&db::ExcelSettings::ppParameterStep, "E_ExcelPPParameterStep", "Шаг", 3},
    {&db::ExcelSettings::ppParameterName, "E_ExcelPPParameterName", "Наименование", 0},
    {&db::ExcelSettings::ppParameterValue, "E_ExcelPPParameterValue", "Значение", 2},
};

constexpr const char* kMarkupHelp =
    "Строка наценки формируется следующим образом.\n"
    "Ценовые группы отделяется друг от друга символом ;\n"
    "Слева направо ценовые группы идут на уменьшение.\n"
    "После двоеточия идет коэффициент группы\n"
    "Например 1000000:1.1;1000:1.3;\n"
    "Две ценовые группы до 1000 и до 1000000\n"
    "То есть от 0 до 1000 и от 1000 до 1000000\n"
    "Товары до 1000 будут увелиины на 30%\n"
    "Товары от 1000000 будут увелиины на 10%";

// Reading a large workbook takes a while, and the editor waits for it.
class WaitCursor {
public:
    // Override cursors stack, so each constructor is paired with exactly one restore in the
    // destructor. The restore also runs when the guarded call throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The buddy lets the label's & mnemonic move focus to the box.
QLabel* makeLabel(QWidget* parent, const QString& text, QWidget* buddy = nullptr) {
    auto* label = new QLabel(text, parent);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Rows of "label  box" under an optional heading, added to grid from row on in
// the columns from column on; returns the next free row.
int addBoxes(QGridLayout* grid, int row, int column, const QString& heading,
             const std::array<QSpinBox*, 23>& boxes, std::initializer_list<int> indexes) {
    // A heading takes a row of its own, spanning the label and box columns. Worked for the
    // category group: the first call fills rows 0 and 1 and returns 2. The second call puts
    // "Колонки" on row 2 and boxes 2, 3 and 4 on rows 3 to 5.
    if (!heading.isEmpty()) grid->addWidget(new QLabel(heading), row++, column, 1, 2);
    for (int i : indexes) {
        // The same index picks both the box and its kExcelBoxes label.
        QSpinBox* box = boxes[static_cast<std::size_t>(i)];
        grid->addWidget(
            makeLabel(box->parentWidget(), QString::fromUtf8(kExcelBoxes[i].label), box), row,
            column);
        grid->addWidget(box, row++, column + 1);
    }
    return row;
}

}  // namespace

TF_EditSupplier::TF_EditSupplier(run::Program& program, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_program(program),
      m_trace(program.log(), program.settings()) {
    setObjectName(QStringLiteral("F_EditSupplier"));
    setWindowTitle(QStringLiteral("Редактирование поставщика"));
    setFont(gui::DialogFont(8));
    setModal(true);
    new DialogPlace(this);

    E_Name = makeEdit(this, "E_Name");
    E_Margin = makeEdit(this, "E_Margin");
    E_Link = makeEdit(this, "E_Link");
    CB_Type = new QComboBox(this);
    CB_Type->setObjectName(QStringLiteral("CB_Type"));
    CB_Type->addItems({QStringLiteral("xml"), QStringLiteral("excel")});
    CB_Decode = new QComboBox(this);
    CB_Decode->setObjectName(QStringLiteral("CB_Decode"));
    CB_Decode->addItems({QStringLiteral("win-1251"), QStringLiteral("utf8")});

    // Labels above their boxes, as narrow as the help text below them.
    auto* supplier = new QGridLayout;
    supplier->setHorizontalSpacing(8);
    supplier->setVerticalSpacing(2);
    int row = 0;
    B_Browse = new QPushButton(QStringLiteral("О&бзор..."), this);
    B_Browse->setObjectName(QStringLiteral("B_Browse"));
    B_Browse->setAutoDefault(false);
    B_Browse->setToolTip(QStringLiteral("Выбрать файл прайса Excel"));
    // Each field takes three grid rows: its label, the field, and an empty row at least 6 pixels
    // high. Worked: the name uses rows 0–1, the markup rows 3–4 and the link rows 6–7. The type
    // and encoding labels therefore land on row 9 and their combos on row 10.
    for (auto [label, edit] : {std::pair{"&Наименование", E_Name}, std::pair{"Н&аценка", E_Margin},
                               std::pair{"&Ссылка / путь к файлу", E_Link}}) {
        supplier->addWidget(makeLabel(this, QString::fromUtf8(label), edit), row++, 0, 1, 2);
        // The link field shares its row with the browse button.
        if (edit == E_Link) {
            auto* linkRow = new QHBoxLayout;
            linkRow->addWidget(E_Link, 1);
            linkRow->addWidget(B_Browse);
            supplier->addLayout(linkRow, row, 0, 1, 2);
        } else {
            supplier->addWidget(edit, row, 0, 1, 2);
        }
        supplier->setRowMinimumHeight(row + 1, 6);
        row += 2;
    }
    supplier->addWidget(makeLabel(this, QStringLiteral("&Тип"), CB_Type), row, 0);
    supplier->addWidget(makeLabel(this, QStringLiteral("&Кодировка"), CB_Decode), row++, 1);
    supplier->addWidget(CB_Type, row, 0);
    supplier->addWidget(CB_Decode, row, 1);

    auto* help = new QLabel(QString::fromUtf8(kMarkupHelp), this);
    help->setEnabled(false);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setFixedWidth(298);
    help->setMinimumHeight(117);

    GB_Category = new QGroupBox(QStringLiteral("  Категории excel  "), this);
    GB_Category->setObjectName(QStringLiteral("GB_Category"));
    GB_Product = new QGroupBox(QStringLiteral("  Товары excel  "), this);
    GB_Product->setObjectName(QStringLiteral("GB_Product"));
    for (std::size_t i = 0; i < m_excelBoxes.size(); ++i) {
        // Indexes below 5 are the category settings and the rest the product ones, matching
        // kExcelBoxes.
        auto* box = new QSpinBox(i < 5 ? GB_Category : GB_Product);
        box->setObjectName(QString::fromLatin1(kExcelBoxes[i].name));
        // The range 0 to 16384 covers every column a workbook can have.
        box->setRange(0, kExcelBoxMaximum);
        box->setSingleStep(1);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        // The box is wide enough for the five digits of the maximum, plus 28 pixels for the arrows
        // and frame.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("16384")) + 28);
        m_excelBoxes[i] = box;
    }

    auto* category = new QGridLayout(GB_Category);
    category->setHorizontalSpacing(8);
    category->setVerticalSpacing(4);
    row = addBoxes(category, 0, 0, QString(), m_excelBoxes, {0, 1});
    addBoxes(category, row, 0, QStringLiteral("Колонки"), m_excelBoxes, {2, 3, 4});
    // A stretch on the row after the last box pushes the boxes to the top.
    category->setRowStretch(category->rowCount(), 1);
    category->setColumnStretch(0, 1);

    // One grid for both halves, so their rows line up.
    auto* product = new QGridLayout(GB_Product);
    product->setHorizontalSpacing(8);
    product->setVerticalSpacing(4);
    row = addBoxes(product, 0, 0, QString(), m_excelBoxes, {5, 6});
    // The left half has the page and first row on rows 0–1, the parameter heading on row 2 and
    // boxes 18–22 on rows 3–7. The right half starts again at row 0 in columns 3–4, with its
    // heading and then boxes 7–17 on rows 1–11.
    addBoxes(product, row, 0, QStringLiteral("Колонки параметров"), m_excelBoxes,
             {18, 19, 20, 21, 22});
    addBoxes(product, 0, 3, QStringLiteral("Колонки"), m_excelBoxes,
             {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
    // Column 2 stays empty as a 4-pixel gap between the halves.
    product->setColumnMinimumWidth(2, 4);
    product->setRowStretch(product->rowCount(), 1);
    product->setColumnStretch(0, 1);
    product->setColumnStretch(3, 1);

    B_OK = new QPushButton(QStringLiteral("Со&хранить"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_OK->setMinimumWidth(75);
    B_ExcelAuto = new QPushButton(QStringLiteral("&Подобрать колонки по наименованию"), this);
    B_ExcelAuto->setObjectName(QStringLiteral("B_ExcelAuto"));
    B_ExcelAuto->setAutoDefault(false);
    // The button stays disabled until CB_TypeChange sees an Excel type.
    B_ExcelAuto->setEnabled(false);
    B_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setAutoDefault(false);
    B_Cancel->setMinimumWidth(75);

    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addLayout(supplier);
    left->addWidget(help);
    left->addStretch(1);

    auto* groups = new QHBoxLayout;
    groups->setSpacing(8);
    groups->addWidget(GB_Category, 0);
    groups->addWidget(GB_Product, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(B_ExcelAuto);
    buttons->addStretch(1);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addLayout(groups, 1);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    connect(CB_Type, &QComboBox::currentIndexChanged, this, [this] { CB_TypeChange(); });
    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(B_ExcelAuto, &QPushButton::clicked, this, [this] { B_ExcelAutoClick(); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { B_CancelClick(); });
    connect(B_Browse, &QPushButton::clicked, this, [this] { B_BrowseClick(); });
    // Tab walks the fields in the order they stand.
    setTabOrder(E_Link, B_Browse);
    setTabOrder(B_Browse, CB_Type);

    // The client area of the original window, or more when the fonts need it;
    // larger when the user wants it.
    setMinimumSize(sizeHint());
    resize(sizeHint().expandedTo(QSize(828, 403)));
}

// A fresh store is made on each call, with no connection while the database is closed.
db::SupplierStore TF_EditSupplier::store() {
    return db::SupplierStore(m_program.databaseOpen() ? &m_program.connection() : nullptr, m_trace);
}

void TF_EditSupplier::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only program-initiated shows reload, so restoring a minimized window keeps the edits.
    if (!event->spontaneous()) FormActivate();
}

void TF_EditSupplier::fillSupplierPresets() {
    E_Name->setText(QStringLiteral("Уникальное наименование"));
    E_Margin->setText(QStringLiteral("1000000:1.0;"));
    E_Link->setText(QStringLiteral("https://..."));
    // Type index 0 is "xml" and encoding index 1 is "utf8".
    CB_Type->setCurrentIndex(0);
    CB_Decode->setCurrentIndex(1);
}

void TF_EditSupplier::fillExcelPresets() {
    for (std::size_t i = 0; i < m_excelBoxes.size(); ++i)
        m_excelBoxes[i]->setValue(kExcelBoxes[i].preset);
}

void TF_EditSupplier::showExcelSettings(const db::ExcelSettings& settings) {
    for (std::size_t i = 0; i < m_excelBoxes.size(); ++i)
        m_excelBoxes[i]->setValue(settings.*kExcelBoxes[i].field);
}

db::ExcelSettings TF_EditSupplier::excelSettingsFromBoxes() const {
    db::ExcelSettings settings;
    for (std::size_t i = 0; i < m_excelBoxes.size(); ++i) {
        m_excelBoxes[i]->interpretText();  // a number still being typed counts
        settings.*kExcelBoxes[i].field = m_excelBoxes[i]->value();
    }
    return settings;
}

void TF_EditSupplier::FormActivate() {
    m_trace.detail(" EditSupplier [" + std::to_string(CurrentSupplierId) + "]");
    // The flag is cleared for each showing, so the discard question applies again.
    m_saved = false;
    // The button is re-enabled here because a failed load in an earlier showing left it off.
    B_OK->setEnabled(true);
    if (CurrentSupplierId == 0) {
        fillSupplierPresets();
        fillExcelPresets();
    } else {
        try {
            auto suppliers = store();
            if (const auto supplier = suppliers.loadSupplier(CurrentSupplierId)) {
                E_Name->setText(qs(supplier->name));
                E_Margin->setText(qs(supplier->margin));
                E_Link->setText(qs(supplier->link));
                // Index 1 is "excel"; any type IsExcelType rejects shows as "xml".
                CB_Type->setCurrentIndex(db::IsExcelType(supplier->type) ? 1 : 0);
                // Only utf 1 selects "utf8"; any other value shows "win-1251". Saving writes the
                // index back, so the stored value becomes 0 or 1.
                CB_Decode->setCurrentIndex(supplier->utf == 1 ? 1 : 0);
            } else {
                m_trace.detail(" Supplier. Пусто. Делаем предустановки");
                // Only the supplier fields get presets here. The Excel boxes are loaded or preset
                // separately just below.
                fillSupplierPresets();
            }
            if (const auto settings = suppliers.loadExcelSettings(CurrentSupplierId)) {
                showExcelSettings(*settings);
            } else {
                m_trace.detail(" Supplier Excel. Пусто. Делаем предустановки");
                fillExcelPresets();
            }
        } catch (const db::StoreError&) {
            // Logged. The boxes may still hold another supplier's values, and
            // saving them would write those over this supplier.
            B_OK->setEnabled(false);
        }
    }
    // The Excel boxes follow the kind of the supplier shown.
    CB_TypeChange();
    // The snapshot is taken after every field is set, including after a failed load, so an
    // untouched dialog closes without asking.
    m_loadedState = shownState();
    E_Name->setFocus();
}

QString TF_EditSupplier::shownState() const {
    // The state is made of every text field, both combo indexes, and each box's text in table
    // order. A box's text includes a number still being typed.
    QStringList parts{E_Name->text(), E_Margin->text(), E_Link->text(),
                      QString::number(CB_Type->currentIndex()),
                      QString::number(CB_Decode->currentIndex())};
    for (const QSpinBox* box : m_excelBoxes) parts << box->text();
    // The 0x1F separator keeps field boundaries apart: name "ab" with an empty markup and name "a"
    // with markup "b" give different strings.
    return parts.join(QChar(0x1F));
}

bool TF_EditSupplier::mayDiscard() {
    // After a successful save the dialog closes without asking.
    if (m_saved || shownState() == m_loadedState) return true;
    return gui::ShowMessage(this, {QMessageBox::Question, windowTitle(),
                                   QStringLiteral("Изменения не сохранены. Закрыть без "
                                                  "сохранения?"),
                                   QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes;
}

void TF_EditSupplier::keyPressEvent(QKeyEvent* event) {
    // QDialog's own Esc handling rejects directly and would skip mayDiscard, so Esc goes through
    // B_CancelClick. Esc with a modifier keeps the default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        B_CancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_EditSupplier::closeEvent(QCloseEvent* event) {
    // Unlike the markup editor, this tests m_saved rather than result(). A hidden dialog closes
    // without asking.
    if (isVisible() && !mayDiscard()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TF_EditSupplier::B_BrowseClick() {
    const QString start = E_Link->text().trimmed();
    // The file dialog starts at the typed file when it exists, and otherwise in the directory of
    // the typed path.
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Файл прайса Excel"),
        QFileInfo(start).isFile() ? start : QFileInfo(start).absolutePath(),
        QStringLiteral("Книги Excel (*.xlsx *.xlsm *.xls);;Все файлы (*)"));
    // A cancelled file dialog returns an empty path, and the field keeps its text.
    if (!path.isEmpty()) E_Link->setText(QDir::toNativeSeparators(path));
}

void TF_EditSupplier::CB_TypeChange() {
    // The type is judged by db::IsExcelType on the combo text, the same test that saving and the
    // link check use.
    const bool excel = db::IsExcelType(CB_Type->currentText().toStdString());
    GB_Category->setEnabled(excel);
    GB_Product->setEnabled(excel);
    B_ExcelAuto->setEnabled(excel);
    B_Browse->setEnabled(excel);
    // A workbook's texts come decoded: the setting means nothing for it.
    CB_Decode->setEnabled(!excel);
}

void TF_EditSupplier::B_OKClick() {
    // The button is off after a failed load. This check also stops direct calls from saving the
    // stale values.
    if (!B_OK->isEnabled()) return;
    db::SupplierRecord record;
    record.name = E_Name->text().toStdString();
    record.margin = E_Margin->text().toStdString();
    record.link = E_Link->text().toStdString();
    record.type = CB_Type->currentText().toStdString();
    // The index is stored: 0 for win-1251, 1 for utf8, matching how FormActivate reads utf.
    record.utf = CB_Decode->currentIndex();
    // The settings are read before any message box appears, with numbers still being typed taken
    // in.
    const db::ExcelSettings settings = excelSettingsFromBoxes();

    // Shows the reason, focuses the field at fault and leaves the dialog open; every caller
    // returns right after.
    const auto refuse = [this](QLineEdit* field, const QString& reason) {
        gui::ShowMessage(this, {QMessageBox::Warning, windowTitle(), reason, QMessageBox::Ok});
        field->setFocus();
    };
    QStringList others;
    try {
        std::vector<db::SupplierRecord> suppliers;
        store().loadSuppliers(suppliers);
        for (const auto& supplier : suppliers)
            if (supplier.id != CurrentSupplierId) others << qs(supplier.name);
    } catch (const db::StoreError&) {
        // Logged; the store's own check of the name still runs when saving.
    }
    // The check sees the untrimmed text; only once it passes is the trimmed name put in the
    // record.
    if (const auto problem = SupplierNameProblem(E_Name->text(), others))
        return refuse(E_Name, *problem);
    record.name = E_Name->text().trimmed().toStdString();
    // The link check is told whether the type is Excel, and the trimmed link is stored only after
    // it passes.
    if (const auto problem = SupplierLinkProblem(E_Link->text(), db::IsExcelType(record.type)))
        return refuse(E_Link, *problem);
    record.link = E_Link->text().trimmed().toStdString();
    // As a Supplier rule, "0" and "-1" are not exempt and lead to the question. A No answer keeps
    // the dialog open.
    if (!ConfirmMarkupRule(this, record.margin, MarkupOwner::Supplier)) return;

    // The flag is set before the store call and cleared on each failure, so it ends true only when
    // the save went through.
    m_saved = true;
    try {
        std::int64_t id = CurrentSupplierId;
        // The guard writes back whatever saveFromEditor leaves in id when the block is left,
        // whether the call returns true or false or throws. If a new supplier's call leaves 17 in
        // id, CurrentSupplierId becomes 17. The value is narrowed to int.
        const auto learnId = qScopeGuard([&] { CurrentSupplierId = static_cast<int>(id); });
        // A false result is reported to the user as a name that is not unique.
        if (!store().saveFromEditor(record, settings, id)) {
            m_saved = false;
            gui::ShowMessage(
                this, {QMessageBox::Warning, windowTitle(),
                       QStringLiteral("Наименование поставщика не уникально."), QMessageBox::Ok});
        }
    } catch (const db::StoreError& e) {
        m_saved = false;
        gui::ShowMessage(this, {QMessageBox::Critical, windowTitle(),
                                QStringLiteral("Обратитесь к разработчику. Err:\n") +
                                    QString::fromUtf8(e.what()),
                                QMessageBox::Ok});
    }
    // On any failure the dialog stays open with the entries as typed.
    if (m_saved) accept();
}

void TF_EditSupplier::B_CancelClick() {
    if (mayDiscard()) reject();
}

void TF_EditSupplier::B_ExcelAutoClick() {
    // The boxes' current page and first-row values tell DetectColumns where the headers are, and
    // the full settings go along with them.
    db::ExcelSettings settings = excelSettingsFromBoxes();
    const excel::HeaderRows rows{settings.pageCategory, settings.pcRowFirst, settings.pageProduct,
                                 settings.ppRowFirst};
    excel::DetectedColumns detected;
    try {
        // The wait cursor is scoped to the try block, so the normal cursor is back before any
        // message box.
        const WaitCursor wait;
        // The workbook path is the link text, untrimmed.
        detected = excel::DetectColumns(E_Link->text().toStdString(), rows, settings, m_trace);
    } catch (const std::exception& e) {
        // The boxes keep what they showed.
        gui::ShowMessage(this,
                         {QMessageBox::Warning, windowTitle(),
                          QStringLiteral("Колонки не подобраны.\n") + QString::fromUtf8(e.what()),
                          QMessageBox::Ok});
        return;
    }
    // The boxes take the detected values, but nothing is stored until Сохранить. If the values
    // differ from the snapshot, mayDiscard will ask.
    showExcelSettings(detected.settings);
    gui::ShowMessage(this,
                     {QMessageBox::Information, windowTitle(),
                      QString::fromStdString(excel::ColumnSummary(detected)), QMessageBox::Ok});
}

}  // namespace tarnwell::gui
