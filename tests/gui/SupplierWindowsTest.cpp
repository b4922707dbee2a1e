// The supplier list and the supplier editor against a temporary program folder
// with a real Data.db3: what they show, what they write and what they refuse.

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "gui/CurrentRows.h"
#include "gui/FieldChecks.h"
#include "gui/MessageBoxes.h"
#include "gui/TF_EditSupplier.h"
#include "gui/TF_Margin.h"
#include "gui/TF_Supplier.h"
#include "support/ConfigWindows.h"

using tarnwell::gui::CurrentSupplierId;
using tarnwell::gui::MessageBoxRequest;
using tarnwell::gui::ScopedMessageBoxHandler;
using tarnwell::gui::TF_EditSupplier;
using tarnwell::gui::TF_Margin;
using tarnwell::gui::TF_Supplier;
using tarnwell::test::Answers;
using tarnwell::test::child;
using tarnwell::test::ConfigProgram;
using tarnwell::test::WhenModal;

namespace {

// Looks up the spin box with that object name through child(), which stops the whole run with
// qFatal when the dialog has no such box, so a renamed control fails loudly instead of returning
// null.
QSpinBox* box(QWidget& window, const char* name) {
    return child<QSpinBox>(window, name);
}

// Puts a supplier row straight into Data.db3 through the program's connection, bypassing the
// windows under test. Text values are spliced in between single quotes as they are. The defaults
// give an xml supplier with utf 0, which the list shows as "win" and the editor as "win-1251", and
// a single markup group "1000:1.2;".
void addSupplier(ConfigProgram& p, int id, const std::string& name, int en,
                 const std::string& type = "xml", int utf = 0,
                 const std::string& margin = "1000:1.2;", const std::string& link = "https://x/") {
    p.sql("INSERT INTO supplier (id, name, en, link, type, utf, margin) VALUES (" +
          std::to_string(id) + ", '" + name + "', " + std::to_string(en) + ", '" + link + "', '" +
          type + "', " + std::to_string(utf) + ", '" + margin + "')");
}

// An existing workbook. The excel link check refuses paths that are not files, so every test that
// saves an excel supplier points its link here.
const QString kWorkbook = QStringLiteral(TARNWELL_TEST_DATA "/workbooks/column-detection.xlsx");

// Collects the texts of column c from the top row down, so a comparison checks the sort order as
// well as the contents.
QStringList column(QTableWidget* list, int c) {
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row) texts << list->item(row, c)->text();
    return texts;
}

// selectedRows() lists only rows whose every column is selected; the first one's index is
// returned, or -1 when nothing is selected, which the tests use to prove the window selected
// nothing.
int selectedRow(QTableWidget* list) {
    const auto rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace

// QtTest runs each private slot as one test function, calling init() before each of them.
class SupplierWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // CurrentSupplierId is global state that both windows read and write, and 0 makes the editor
    // show the presets for a new supplier. Without this reset, an id left by one test would make
    // the next editor load a supplier from another database.
    void init() { CurrentSupplierId = 0; }
    void listShowsSuppliersInNameOrderWithCutNames();
    void toggledCheckBoxIsSavedAtOnceAndClosingWritesAll();
    void closingStopsAtTheFirstFailingStatement();
    void addingThroughTheEditorSelectsTheNewSupplier();
    void editorShowsPresetsOrTheStoredSupplier();
    void typeSwitchesTheExcelControls();
    void nameWithApostropheIsSavedAndFoundAgain();
    void takenNameIsRefused();
    void excelSettingsAreInsertedThenUpdated();
    void escapeClosesWithoutSavingAndEnterSaves();
    void unparsedMarkupRuleAsksBeforeSaving();
    void failingSaveShowsTheErrorAndAllowsRetry();
    void failedLoadDoesNotSaveStaleBoxes();
    // Supplies the rows for fieldChecks(), which QtTest then runs once per row.
    void fieldChecks_data();
    void fieldChecks();
    void editorRefusesBadNamesAndLinks();
    void deletingASupplierAsksByNameAndRemovesItsRows();
    void keyboardReachesEveryButtonAndEnterOpensTheSupplier();
};

// The five inserted ids 5, 2, 9, 1, 3 must come back as 3, 1, 9, 5, 2. The expected order ignores
// case: "Zed" comes before "zeta", "Альфа" before "бета", and "бета" before the name starting with
// capital "П", even though capital letters come first by code point.
void SupplierWindowsTest::listShowsSuppliersInNameOrderWithCutNames() {
    ConfigProgram p;
    const std::string longName = "Поставщик с очень длинным именем номер 40";  // 41 characters
    addSupplier(p, 5, "бета", 1, "excel", 0, "0", "C:\\prices\\b.xlsx");
    addSupplier(p, 2, longName, 0, "xml", 1);
    addSupplier(p, 9, "Альфа", 1);
    addSupplier(p, 1, "zeta", 0);
    addSupplier(p, 3, "Zed", 1);

    TF_Supplier window(p.program);
    QCOMPARE(window.objectName(), QString("F_Supplier"));
    QCOMPARE(window.windowTitle(), QString("Поставщики"));
    // Only lower bounds are checked, so the window may open larger than this.
    QVERIFY(window.width() >= 609 && window.height() >= 349);
    // A long list is easier to read in a larger window.
    QVERIFY(window.maximumSize().width() > window.minimumSize().width());
    QCOMPARE(child<QPushButton>(window, "B_Add")->toolTip(), QString("Добавить"));
    QCOMPARE(child<QPushButton>(window, "B_Edit")->text(), QString("Ed"));
    QCOMPARE(child<QPushButton>(window, "Button1")->toolTip(), QString("Наценка"));
    auto* list = child<QTableWidget>(window, "LV_Info");
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c) headers << list->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, QStringList({"", "Наименование", "Тип", "Код", "Наценка", "Ссылка"}));
    // Column 0 holds the check box and the id; it is fixed at 20 pixels, so the user cannot resize
    // it away.
    QCOMPARE(list->columnWidth(0), 20);
    QCOMPARE(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    // Set before show(), so loading the list selects supplier 5's row. After sorting, that row is
    // index 3 (checked below).
    CurrentSupplierId = 5;
    window.show();
    QCOMPARE(column(list, 0), QStringList({"3", "1", "9", "5", "2"}));
    QCOMPARE(column(list, 1), QStringList({"Zed", "zeta", "Альфа", "бета",
                                           QString::fromStdString(longName).left(32)}));
    QCOMPARE(column(list, 2), QStringList({"xml", "xml", "xml", "excel", "xml"}));
    // The utf flag is shown as text: the one supplier inserted with utf 1 reads "utf", and the
    // rest read "win".
    QCOMPARE(column(list, 3), QStringList({"win", "win", "win", "win", "utf"}));
    // Row 3 is "бета" (id 5): its margin "0" and its Windows path are shown exactly as stored.
    QCOMPARE(list->item(3, 4)->text(), QString("0"));
    QCOMPARE(list->item(3, 5)->text(), QString("C:\\prices\\b.xlsx"));
    // The check state follows the en column: "Zed" has en 1, and the long name in row 4 has en 0.
    QCOMPARE(list->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(list->item(4, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(selectedRow(list), 3);
    // This writes a file only when TARNWELL_SCREENSHOTS names a folder. Otherwise it returns at
    // once and the test goes on.
    tarnwell::test::saveScreenshot(window, "supplier-list.png");

    window.close();
    QCOMPARE(p.scalar("SELECT name FROM supplier WHERE id=2"), longName);
}

void SupplierWindowsTest::toggledCheckBoxIsSavedAtOnceAndClosingWritesAll() {
    ConfigProgram p;
    addSupplier(p, 1, "A", 1);
    addSupplier(p, 2, "B", 0);
    TF_Supplier window(p.program);
    window.show();
    auto* list = child<QTableWidget>(window, "LV_Info");

    // scalar() opens its own connection to Data.db3. Seeing en=1 there right after the toggle
    // shows that the change reached the file at once, not at close.
    list->item(1, 0)->setCheckState(Qt::Checked);
    QCOMPARE(p.scalar("SELECT en FROM supplier WHERE id=2"), std::string("1"));
    list->item(0, 0)->setCheckState(Qt::Unchecked);
    QCOMPARE(p.scalar("SELECT en FROM supplier WHERE id=1"), std::string("0"));

    // A toggled switch survives the reload that follows a dialog.
    list->selectRow(1);
    // The dialog runs modally inside click(), so the watcher has to exist before the click. It
    // polls every 10 ms for a visible TF_EditSupplier as the active modal widget, then rejects it.
    WhenModal<TF_EditSupplier> cancel([](TF_EditSupplier& d) { d.reject(); });
    child<QPushButton>(window, "B_Edit")->click();
    // done() is true only if the lambda ran. After 5 seconds without the dialog, the watcher
    // closes whatever modal widget is open and done() stays false.
    QVERIFY(cancel.done());
    QCOMPARE(list->item(0, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(list->item(1, 0)->checkState(), Qt::Checked);
    // Opening the editor logs the supplier's id once, here 2 for the selected row 1.
    QVERIFY(p.logLines(" Редактируем поставщика. ID: ") == std::vector<std::string>{"2"});

    // Debug mode makes the program log each statement after " SQL: ". The log is then cleared, so
    // only the statements written on close remain: one UPDATE per row, in list order, with the
    // current check states.
    p.program.settings().setDebug(true);
    p.program.log().clear();
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QVERIFY(
        (p.logLines(" SQL: ") == std::vector<std::string>{"UPDATE supplier SET en=0 WHERE id=1",
                                                          "UPDATE supplier SET en=1 WHERE id=2"}));
}

void SupplierWindowsTest::closingStopsAtTheFirstFailingStatement() {
    ConfigProgram p;
    addSupplier(p, 1, "A", 1);
    addSupplier(p, 2, "B", 1);
    TF_Supplier window(p.program);
    window.show();
    // Renaming through the program's own connection makes every later statement on "supplier" fail
    // with "no such table".
    p.sql("ALTER TABLE supplier RENAME TO supplier_gone");
    window.close();
    const auto texts = p.logTexts();
    // Only two lines appear: the failing UPDATE for id 1 and the sqlite error. The UPDATE for id 2
    // never runs, so the writes stop at the first failure.
    QCOMPARE(texts.size(), std::size_t(2));
    QCOMPARE(texts[0], std::string(" Err SQL: UPDATE supplier SET en=1 WHERE id=1"));
    QCOMPARE(texts[1], std::string(" Err: no such table: supplier"));

    // Showing it again logs the failing load and shows an empty list.
    p.program.log().clear();
    // Showing the window reloads from the database. The failing SELECT leaves the list empty
    // rather than keeping the rows it had before.
    window.show();
    QCOMPARE(child<QTableWidget>(window, "LV_Info")->rowCount(), 0);
    QCOMPARE(p.logTexts().front(),
             std::string(" Err SQL: SELECT id, name, en, link, type, utf, margin FROM supplier"));
    window.hide();
}

void SupplierWindowsTest::addingThroughTheEditorSelectsTheNewSupplier() {
    ConfigProgram p;
    addSupplier(p, 4, "Б", 1);
    TF_Supplier window(p.program);
    window.show();
    auto* list = child<QTableWidget>(window, "LV_Info");

    // Nothing selected: "Ed" and "%" do nothing.
    {
        // Both watchers live only inside this block. Their destructors delete the timers, so they
        // cannot catch the dialogs that the later clicks open.
        WhenModal<TF_EditSupplier> noEditor([](TF_EditSupplier& d) { d.reject(); });
        WhenModal<TF_Margin> noTree([](TF_Margin& d) { d.reject(); });
        child<QPushButton>(window, "B_Edit")->click();
        child<QPushButton>(window, "Button1")->click();
        // Waiting 50 ms gives the 10 ms polls several chances to see a dialog. Neither one ran, so
        // the two buttons opened nothing without a selection.
        QTest::qWait(50);
        QVERIFY(!noEditor.done() && !noTree.done());
    }

    // Cancelling an add leaves CurrentSupplierId at 0, the list unchanged and nothing selected.
    WhenModal<TF_EditSupplier> cancel([](TF_EditSupplier& d) { d.reject(); });
    child<QPushButton>(window, "B_Add")->click();
    QVERIFY(cancel.done());
    QCOMPARE(CurrentSupplierId, 0);
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(selectedRow(list), -1);

    // The dialog is filled in and confirmed from inside the watcher, because click() does not
    // return until the modal dialog closes.
    WhenModal<TF_EditSupplier> add([](TF_EditSupplier& d) {
        child<QLineEdit>(d, "E_Name")->setText("А-новый");
        child<QLineEdit>(d, "E_Link")->setText("https://example.com/feed.xml");
        child<QPushButton>(d, "B_OK")->click();
    });
    child<QPushButton>(window, "B_Add")->click();
    QVERIFY(add.done());
    QCOMPARE(list->rowCount(), 2);
    // The id is assigned by the database, so it is read back by name instead of being guessed.
    const int id = std::stoi(p.scalar("SELECT id FROM supplier WHERE name='А-новый'"));
    QCOMPARE(CurrentSupplierId, id);
    // "А-новый" sorts before "Б", so the new supplier lands in row 0. The window selects it from
    // the id the editor left in CurrentSupplierId.
    QCOMPARE(selectedRow(list), 0);
    QCOMPARE(list->item(0, 0)->text(), QString::number(id));

    // "%" opens the markup tree for the selected supplier.
    list->selectRow(1);
    WhenModal<TF_Margin> tree([](TF_Margin& d) { d.reject(); });
    // "%" first sets CurrentSupplierId to the selected supplier (4), then opens the markup tree.
    child<QPushButton>(window, "Button1")->click();
    QVERIFY(tree.done());
    QCOMPARE(CurrentSupplierId, 4);
    // Only "4" is logged: the add and the cancelled add before it wrote no such line, so this came
    // from "%".
    QVERIFY(p.logLines(" Редактируем поставщика. ID: ") == std::vector<std::string>{"4"});
    window.hide();
}

void SupplierWindowsTest::editorShowsPresetsOrTheStoredSupplier() {
    ConfigProgram p;
    addSupplier(p, 7, "Xml supplier", 1, "xml", 0, "500:1.5;", "https://feed/");
    TF_EditSupplier editor(p.program);
    QCOMPARE(editor.windowTitle(), QString("Редактирование поставщика"));
    QVERIFY(editor.width() >= 828 && editor.height() >= 403);
    QCOMPARE(child<QGroupBox>(editor, "GB_Category")->title(), QString("  Категории excel  "));
    QCOMPARE(child<QGroupBox>(editor, "GB_Product")->title(), QString("  Товары excel  "));
    QCOMPARE(child<QPushButton>(editor, "B_ExcelAuto")->text().remove('&'),
             QString("Подобрать колонки по наименованию"));
    QVERIFY(child<QPushButton>(editor, "B_OK")->isDefault());
    QCOMPARE(child<QPushButton>(editor, "B_Cancel")->text(), QString("Отмена"));
    // All 23 spin boxes share the same maximum and arrow buttons. The loop below checks each of
    // them, not just a sample.
    QCOMPARE(editor.findChildren<QSpinBox*>().size(), qsizetype(23));
    for (auto* spin : editor.findChildren<QSpinBox*>()) {
        QCOMPARE(spin->maximum(), 16384);
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    }

    // A new supplier: the presets.
    p.program.settings().setDebug(true);
    // CurrentSupplierId is still 0 from init(), so show() fills in the presets. In debug mode it
    // logs " EditSupplier [" followed by the id and "]".
    editor.show();
    QCOMPARE(child<QLineEdit>(editor, "E_Name")->text(), QString("Уникальное наименование"));
    QCOMPARE(child<QLineEdit>(editor, "E_Margin")->text(), QString("1000000:1.0;"));
    QCOMPARE(child<QLineEdit>(editor, "E_Link")->text(), QString("https://..."));
    QCOMPARE(child<QComboBox>(editor, "CB_Type")->currentText(), QString("xml"));
    QCOMPARE(child<QComboBox>(editor, "CB_Decode")->currentText(), QString("utf8"));
    QCOMPARE(box(editor, "E_ExcelPCColParentCategoryID")->value(), 5);
    QCOMPARE(box(editor, "E_ExcelPPColSupplierProductID")->value(), 24);
    QCOMPARE(box(editor, "E_ExcelPPParameterColLast")->value(), 100);
    QCOMPARE(box(editor, "E_ExcelPPParameterName")->value(), 0);
    QVERIFY(p.logLines(" EditSupplier [") == std::vector<std::string>{"0]"});
    // The same dialog object is reused across the shows below. Each show() reloads every field.
    editor.reject();

    // An xml supplier without Excel settings: its values and the Excel presets.
    CurrentSupplierId = 7;
    // A value set before show() must be overwritten. For a supplier without an Excel settings row,
    // show() puts the preset 9 back.
    box(editor, "E_ExcelPPColProductPrice")->setValue(77);
    editor.show();
    QCOMPARE(child<QLineEdit>(editor, "E_Name")->text(), QString("Xml supplier"));
    QCOMPARE(child<QLineEdit>(editor, "E_Margin")->text(), QString("500:1.5;"));
    QCOMPARE(child<QLineEdit>(editor, "E_Link")->text(), QString("https://feed/"));
    // The stored utf 0 gives "win-1251". The preset for a new supplier is "utf8".
    QCOMPARE(child<QComboBox>(editor, "CB_Decode")->currentText(), QString("win-1251"));
    QCOMPARE(box(editor, "E_ExcelPPColProductPrice")->value(), 9);
    // The empty-settings message is logged exactly once for this show.
    QVERIFY(p.logLines(" Supplier Excel. Пусто. Делаем предустановки").size() == 1);
    tarnwell::test::saveScreenshot(editor, "supplier-editor-xml.png");
    editor.reject();
}

void SupplierWindowsTest::typeSwitchesTheExcelControls() {
    ConfigProgram p;
    // The type is stored as "Excel" with a capital. The editor still picks "excel", so the match
    // ignores case.
    addSupplier(p, 1, "Workbook", 1, "Excel");
    addSupplier(p, 2, "Feed", 1, "xml");
    TF_EditSupplier editor(p.program);
    auto* type = child<QComboBox>(editor, "CB_Type");
    // "category product auto decode browse" as 0 or 1 each: the encoding means
    // nothing for a workbook, the file chooser nothing for a feed.
    auto enabled = [&] {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(int(child<QGroupBox>(editor, "GB_Category")->isEnabled()))
            .arg(int(child<QGroupBox>(editor, "GB_Product")->isEnabled()))
            .arg(int(child<QPushButton>(editor, "B_ExcelAuto")->isEnabled()))
            .arg(int(child<QComboBox>(editor, "CB_Decode")->isEnabled()))
            .arg(int(child<QPushButton>(editor, "B_Browse")->isEnabled()));
    };

    // The controls follow the type of the supplier loaded, whatever was shown before.
    for (int id : {1, 2, 1, 0}) {
        CurrentSupplierId = id;
        editor.show();
        QCOMPARE(enabled(), QString(id == 1 ? "1 1 1 0 1" : "0 0 0 1 0"));
        QCOMPARE(type->currentText(), QString(id == 1 ? "excel" : "xml"));
        editor.reject();
    }
    editor.show();
    // Index 1 is "excel" and index 0 is "xml". Changing the combo switches the controls at once,
    // without saving.
    type->setCurrentIndex(1);
    QCOMPARE(enabled(), QString("1 1 1 0 1"));
    type->setCurrentIndex(0);
    QCOMPARE(enabled(), QString("0 0 0 1 0"));
    editor.reject();
}

void SupplierWindowsTest::nameWithApostropheIsSavedAndFoundAgain() {
    ConfigProgram p;
    // Debug mode is needed for the " BB SQL: " lines checked below.
    p.program.settings().setDebug(true);
    TF_EditSupplier editor(p.program);
    editor.show();
    child<QLineEdit>(editor, "E_Name")->setText("O'Neil's");
    child<QLineEdit>(editor, "E_Link")->setText("https://example.com/o'neil/feed.xml");
    child<QPushButton>(editor, "B_OK")->click();
    QVERIFY(!editor.isVisible());
    QVERIFY(editor.saved());
    // Each apostrophe is doubled inside the SQL literal. The insert carries no id, and it takes
    // utf 1 and the margin from the presets.
    QVERIFY((
        p.logLines(" BB SQL: ") ==
        std::vector<std::string>{"INSERT INTO Supplier (name, link, type, utf, margin) VALUES "
                                 "('O''Neil''s', 'https://example.com/o''neil/feed.xml', 'xml', 1, "
                                 "'1000000:1.0;')"}));
    // The lookup doubles the apostrophes the same way the editor does.
    const int id = std::stoi(p.scalar("SELECT id FROM supplier WHERE name='O''Neil''s'"));
    QCOMPARE(CurrentSupplierId, id);
    // An xml supplier gets no Excel settings row.
    QCOMPARE(p.scalar("SELECT count(*) FROM supplier_excel_settings"), std::string("0"));

    // Reopened, it shows the name; saving it under its own name updates.
    editor.show();
    QCOMPARE(child<QLineEdit>(editor, "E_Name")->text(), QString("O'Neil's"));
    child<QPushButton>(editor, "B_OK")->click();
    QVERIFY(!editor.isVisible());
    QCOMPARE(p.logLines(" BB SQL: ").back(),
             "UPDATE Supplier SET name='O''Neil''s', link='https://example.com/o''neil/feed.xml', "
             "type='xml', "
             "utf=1, margin='1000000:1.0;' WHERE id=" +
                 std::to_string(id));
    QCOMPARE(p.scalar("SELECT count(*) FROM supplier"), std::string("1"));
}

void SupplierWindowsTest::takenNameIsRefused() {
    ConfigProgram p;
    addSupplier(p, 1, "Уникальное наименование", 1);
    addSupplier(p, 2, "Second", 1);
    TF_EditSupplier editor(p.program);
    Answers answers;

    // A new supplier under the preset name, which is taken.
    editor.show();
    // The preset name equals supplier 1's name, so OK without any edit is refused. The default
    // Answers replies Ok and records the message.
    child<QPushButton>(editor, "B_OK")->click();
    QCOMPARE(answers.asked, QStringList{"Наименование поставщика не уникально."});
    QVERIFY(editor.isVisible());
    QVERIFY(!editor.saved());
    QCOMPARE(p.scalar("SELECT count(*) FROM supplier"), std::string("2"));
    editor.reject();

    // Renaming a supplier to another's name.
    CurrentSupplierId = 2;
    editor.show();
    child<QLineEdit>(editor, "E_Name")->setText("Уникальное наименование");
    // The margin is changed as well, so the check on id 2 also shows that nothing at all was
    // written before the name was refused.
    child<QLineEdit>(editor, "E_Margin")->setText("1:2;");
    child<QPushButton>(editor, "B_OK")->click();
    QCOMPARE(answers.asked.size(), qsizetype(2));
    QVERIFY(editor.isVisible());
    QCOMPARE(p.scalar("SELECT name || margin FROM supplier WHERE id=2"),
             std::string("Second1000:1.2;"));
    editor.reject();
}

void SupplierWindowsTest::excelSettingsAreInsertedThenUpdated() {
    ConfigProgram p;
    TF_EditSupplier editor(p.program);
    editor.show();
    child<QLineEdit>(editor, "E_Name")->setText("Workbook");
    child<QComboBox>(editor, "CB_Type")->setCurrentIndex(1);
    child<QLineEdit>(editor, "E_Link")->setText(kWorkbook);
    // 16384 is the spin box maximum, so this checks that the top value is both stored and
    // reloaded.
    box(editor, "E_ExcelPPParameterColLast")->setValue(16384);
    box(editor, "E_ExcelPageCategory")->setValue(3);
    child<QPushButton>(editor, "B_OK")->click();
    QVERIFY(!editor.isVisible());
    const std::string id = p.scalar("SELECT id FROM supplier WHERE name='Workbook'");
    QCOMPARE(p.scalar("SELECT type FROM supplier"), std::string("excel"));
    // The expected values are page_category 3, set above, plus pc_row_first 2 and
    // pp_col_product_vendor 27, which come from the presets.
    QCOMPARE(p.scalar("SELECT supplier_id || ':' || page_category || ':' || pc_row_first || ':' || "
                      "pp_col_product_vendor || ':' || pp_parameter_col_last FROM "
                      "supplier_excel_settings"),
             id + ":3:2:27:16384");

    editor.show();
    QCOMPARE(box(editor, "E_ExcelPPParameterColLast")->value(), 16384);
    box(editor, "E_ExcelPPColProductVendor")->setValue(140);
    child<QPushButton>(editor, "B_OK")->click();
    QVERIFY(!editor.isVisible());
    // A second save of the same supplier updates its one settings row instead of adding another.
    QCOMPARE(p.scalar("SELECT count(*) || ':' || pp_col_product_vendor FROM "
                      "supplier_excel_settings"),
             std::string("1:140"));

    // Switched to xml, the settings row is left as it is.
    editor.show();
    child<QComboBox>(editor, "CB_Type")->setCurrentIndex(0);
    child<QLineEdit>(editor, "E_Link")->setText("https://example.com/feed.xml");
    // The box is changed to 1, yet the stored value stays 140, because an xml save does not touch
    // the Excel settings.
    box(editor, "E_ExcelPPColProductVendor")->setValue(1);
    child<QPushButton>(editor, "B_OK")->click();
    QCOMPARE(p.scalar("SELECT pp_col_product_vendor FROM supplier_excel_settings"),
             std::string("140"));

    // This block only stages the excel view for the screenshot. It is rejected without pressing
    // OK.
    editor.show();
    child<QComboBox>(editor, "CB_Type")->setCurrentIndex(1);
    child<QLineEdit>(editor, "E_Link")->setText(kWorkbook);
    tarnwell::test::saveScreenshot(editor, "supplier-editor-excel.png");
    editor.reject();
}

void SupplierWindowsTest::escapeClosesWithoutSavingAndEnterSaves() {
    ConfigProgram p;
    addSupplier(p, 3, "Before", 1);
    TF_EditSupplier editor(p.program);
    CurrentSupplierId = 3;
    editor.show();
    // Waiting for activation ensures the key clicks below reach the focused edit.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto* name = child<QLineEdit>(editor, "E_Name");
    name->setFocus();
    name->setText("After");
    {
        // A change is dropped only when the user says so.
        Answers no(QMessageBox::No);
        // Escape on a changed name asks first. Answering No keeps the dialog open with the edit in
        // place.
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(no.asked, QStringList{"Изменения не сохранены. Закрыть без сохранения?"});
        QVERIFY(editor.isVisible());
    }
    {
        // Answering Yes closes the dialog, and the check below shows the name was not saved.
        Answers yes(QMessageBox::Yes);
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(yes.asked.size(), qsizetype(1));
        QVERIFY(!editor.isVisible());
    }
    QCOMPARE(p.scalar("SELECT name FROM supplier WHERE id=3"), std::string("Before"));
    {
        // Unchanged, Esc and "Отмена" close without a question.
        Answers none;
        editor.show();
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(!editor.isVisible());
        editor.show();
        child<QPushButton>(editor, "B_Cancel")->click();
        QVERIFY(!editor.isVisible());
        QVERIFY(none.asked.isEmpty());
    }

    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // Reopening reloads from the database, so the discarded "After" is gone.
    QCOMPARE(name->text(), QString("Before"));
    name->setFocus();
    name->setText("After");
    // Return triggers B_OK, the default button, which saves and closes.
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!editor.isVisible());
    QCOMPARE(p.scalar("SELECT name FROM supplier WHERE id=3"), std::string("After"));
}

void SupplierWindowsTest::unparsedMarkupRuleAsksBeforeSaving() {
    ConfigProgram p;
    addSupplier(p, 1, "S", 1);
    TF_EditSupplier editor(p.program);
    CurrentSupplierId = 1;
    auto* margin = child<QLineEdit>(editor, "E_Margin");

    {
        Answers no(QMessageBox::No);
        editor.show();
        // "x" cannot be read as a multiplier. Answering No keeps the dialog open and leaves the
        // stored margin unchanged.
        margin->setText("1000:x;");
        child<QPushButton>(editor, "B_OK")->click();
        QCOMPARE(no.asked.size(), qsizetype(1));
        QVERIFY(no.asked[0].startsWith("Правило наценки не разобрано: «x» в группе «1000:x;»"));
        QVERIFY(no.asked[0].endsWith("Сохранить всё равно?"));
        QVERIFY(editor.isVisible());
        QCOMPARE(p.scalar("SELECT margin FROM supplier"), std::string("1000:1.2;"));
    }
    {
        Answers yes(QMessageBox::Yes);
        // The dialog is still open from the block above. With Yes, the rule is stored exactly as
        // typed.
        child<QPushButton>(editor, "B_OK")->click();
        QCOMPARE(yes.asked.size(), qsizetype(1));
        QVERIFY(!editor.isVisible());
        QCOMPARE(p.scalar("SELECT margin FROM supplier"), std::string("1000:x;"));
    }
    {
        Answers none;
        editor.show();
        // Spaces inside a number and a decimal comma are accepted without a question. The text is
        // stored as typed, not rewritten.
        margin->setText("1 000 000:1,1;");
        child<QPushButton>(editor, "B_OK")->click();
        QVERIFY(!editor.isVisible());
        QCOMPARE(p.scalar("SELECT margin FROM supplier"), std::string("1 000 000:1,1;"));
        QVERIFY(none.asked.isEmpty());
    }
    // A supplier's rule has no "0" or "-1" of its own; empty text or a missing
    // final ";" are slips too.
    for (const char* rule : {"0", "-1", "", "1000000:1.2;1000:1.5"}) {
        Answers no(QMessageBox::No);
        editor.show();
        margin->setText(rule);
        child<QPushButton>(editor, "B_OK")->click();
        QCOMPARE(no.asked.size(), qsizetype(1));
        QVERIFY(editor.isVisible());
        editor.reject();
    }
}

void SupplierWindowsTest::failingSaveShowsTheErrorAndAllowsRetry() {
    ConfigProgram p;
    // Only the Excel settings table is missing, so the supplier INSERT succeeds and the save fails
    // at the settings step.
    p.sql("ALTER TABLE supplier_excel_settings RENAME TO excel_gone");
    TF_EditSupplier editor(p.program);
    Answers answers;
    editor.show();
    child<QLineEdit>(editor, "E_Name")->setText("Workbook");
    child<QComboBox>(editor, "CB_Type")->setCurrentIndex(1);
    child<QLineEdit>(editor, "E_Link")->setText(kWorkbook);
    child<QPushButton>(editor, "B_OK")->click();
    // The error box puts the sqlite message on a new line after "Err:".
    QCOMPARE(
        answers.asked,
        QStringList{"Обратитесь к разработчику. Err:\nno such table: supplier_excel_settings"});
    QVERIFY(editor.isVisible());
    QVERIFY(!editor.saved());
    // The supplier row exists and CurrentSupplierId already points to it, even though the save
    // failed and the dialog stayed open.
    const std::string id = p.scalar("SELECT id FROM supplier WHERE name='Workbook'");
    QCOMPARE(std::to_string(CurrentSupplierId), id);
    const auto texts = p.logTexts();
    QCOMPARE(texts.size(), std::size_t(2));
    // The failing statement is the lookup of an existing settings row, which decides between
    // inserting and updating the settings.
    QCOMPARE(texts[0],
             " Err SQL: SELECT supplier_id FROM supplier_excel_settings WHERE supplier_id=" + id);
    QCOMPARE(texts[1], std::string(" Err: no such table: supplier_excel_settings"));

    // Pressed again once the table is back, the supplier is updated, not inserted twice.
    p.sql("ALTER TABLE excel_gone RENAME TO supplier_excel_settings");
    // Because CurrentSupplierId now holds the new id, the retry updates the supplier instead of
    // inserting it again, and then adds its settings row.
    child<QPushButton>(editor, "B_OK")->click();
    QVERIFY(!editor.isVisible());
    QCOMPARE(p.scalar("SELECT count(*) FROM supplier"), std::string("1"));
    QCOMPARE(p.scalar("SELECT supplier_id FROM supplier_excel_settings"), id);
}

void SupplierWindowsTest::failedLoadDoesNotSaveStaleBoxes() {
    ConfigProgram p;
    addSupplier(p, 1, "First", 1, "excel");
    addSupplier(p, 2, "Second", 1, "excel");
    // Only supplier 1 has settings, with its own page_product, so its values sit in the boxes
    // after the first show.
    p.sql("INSERT INTO supplier_excel_settings (supplier_id, page_product) VALUES (1, 9)");
    TF_EditSupplier editor(p.program);
    CurrentSupplierId = 1;
    editor.show();
    editor.reject();

    p.sql("ALTER TABLE supplier_excel_settings RENAME TO excel_gone");
    CurrentSupplierId = 2;
    // Loading supplier 2's settings fails, so the boxes still hold supplier 1's values.
    editor.show();
    QVERIFY(!p.logLines(" Err SQL: ").empty());
    // OK is disabled, so Return cannot save either, and the dialog stays open.
    QVERIFY(!child<QPushButton>(editor, "B_OK")->isEnabled());
    QTest::keyClick(child<QLineEdit>(editor, "E_Name"), Qt::Key_Return);
    QVERIFY(editor.isVisible());
    editor.reject();
    p.sql("ALTER TABLE excel_gone RENAME TO supplier_excel_settings");
    // Still one row: supplier 1's leftover values were never written under supplier 2.
    QCOMPARE(p.scalar("SELECT count(*) FROM supplier_excel_settings"), std::string("1"));
}

void SupplierWindowsTest::fieldChecks_data() {
    QTest::addColumn<QString>("field");  // "name", "xml", "excel"
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");  // empty: accepted
    const QString notUnique = "Наименование поставщика не уникально.";
    const QString notAddress = "Ссылка на XML должна быть адресом http:// или https://";
    // Checked against the names "Альфа" and "Бета". A trailing blank and other letter case still
    // count as taken, so names are trimmed and compared without case.
    QTest::newRow("name") << "name"
                          << "Новый"
                          << "";
    QTest::newRow("blank name") << "name"
                                << "   "
                                << "Укажите наименование поставщика.";
    QTest::newRow("trailing blank") << "name"
                                    << "Альфа " << notUnique;
    QTest::newRow("other case") << "name"
                                << "АЛЬФА" << notUnique;
    QTest::newRow("https") << "xml"
                           << "https://supplier.example/feed.xml"
                           << "";
    QTest::newRow("http with port") << "xml"
                                    << "http://127.0.0.1:8080/yml"
                                    << "";
    QTest::newRow("placeholder") << "xml"
                                 << "https://..." << notAddress;
    QTest::newRow("ftp") << "xml"
                         << "ftp://supplier.example/feed.xml" << notAddress;
    QTest::newRow("no scheme") << "xml"
                               << "supplier.example/feed.xml" << notAddress;
    // An excel link must name an existing file. A folder is refused with the same "not found"
    // message.
    QTest::newRow("workbook") << "excel" << kWorkbook << "";
    QTest::newRow("missing workbook") << "excel"
                                      << "/nonexistent/прайс.xlsx"
                                      << "Файл не найден: /nonexistent/прайс.xlsx";
    QTest::newRow("folder, not a file") << "excel" << QString(TARNWELL_TEST_DATA)
                                        << "Файл не найден: " + QString(TARNWELL_TEST_DATA);
}

void SupplierWindowsTest::fieldChecks() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    // Each check returns a message, or nothing when the value is accepted. The excel flag selects
    // the file check over the address check.
    const auto found = field == "name"
                           ? tarnwell::gui::SupplierNameProblem(value, {"Альфа", "Бета"})
                           : tarnwell::gui::SupplierLinkProblem(value, field == "excel");
    if (problem.isEmpty())
        QVERIFY2(!found, qPrintable(found.value_or("")));
    else
        QVERIFY2(found && found->startsWith(problem), qPrintable(found.value_or("(none)")));
}

void SupplierWindowsTest::editorRefusesBadNamesAndLinks() {
    ConfigProgram p;
    addSupplier(p, 1, "Альфа", 1);
    TF_EditSupplier editor(p.program);
    Answers answers;
    editor.show();
    auto* name = child<QLineEdit>(editor, "E_Name");
    auto* link = child<QLineEdit>(editor, "E_Link");
    // Each pair breaks one rule: an empty name, a taken name in other case with a trailing blank,
    // and the placeholder link. Each is refused with one message while the dialog stays open.
    for (const auto& [nameText, linkText] :
         {std::pair{QString(""), QString("https://x.example/")},
          std::pair{QString("альфа "), QString("https://x.example/")},
          std::pair{QString("Бета"), QString("https://...")}}) {
        name->setText(nameText);
        link->setText(linkText);
        child<QPushButton>(editor, "B_OK")->click();
        QVERIFY(editor.isVisible());
    }
    QCOMPARE(answers.asked.size(), qsizetype(3));
    QCOMPARE(p.scalar("SELECT count(*) FROM supplier"), std::string("1"));

    // Accepted, the name is stored without the blanks around it.
    name->setText("  Бета ");
    link->setText("https://x.example/");
    child<QPushButton>(editor, "B_OK")->click();
    QVERIFY(!editor.isVisible());
    QCOMPARE(p.scalar("SELECT name FROM supplier WHERE id<>1"), std::string("Бета"));

    // Renaming a supplier to its own name in other letters is allowed.
    CurrentSupplierId = 1;
    editor.show();
    name->setText("АЛЬФА");
    child<QPushButton>(editor, "B_OK")->click();
    QVERIFY(!editor.isVisible());
    QCOMPARE(answers.asked.size(), qsizetype(3));
}

void SupplierWindowsTest::deletingASupplierAsksByNameAndRemovesItsRows() {
    ConfigProgram p;
    addSupplier(p, 1, "Уходит", 1, "excel");
    addSupplier(p, 2, "Остаётся", 1);
    // Each supplier gets one row in every related table, so the delete can be checked table by
    // table.
    for (int s : {1, 2}) {
        const std::string id = std::to_string(s);
        p.sql("INSERT INTO category (supplier_id, supplier_cat_id, name) VALUES (" + id +
              ", 5, 'C')");
        p.sql("INSERT INTO product (supplier_id, supplier_prod_id, name) VALUES (" + id +
              ", 7, 'P')");
        p.sql("INSERT INTO parameter (supplier_id, supplier_prod_id, name) VALUES (" + id +
              ", 7, 'N')");
        p.sql("INSERT INTO picture (supplier_id, supplier_prod_id, link) VALUES (" + id +
              ", 7, 'L')");
        p.sql("INSERT INTO productgroup (supplier_id, supplier_group_id) VALUES (" + id + ", 3)");
        p.sql("INSERT INTO supplier_excel_settings (supplier_id) VALUES (" + id + ")");
    }
    // The seven counts are joined into one string: "2222222" means two rows in each table, and
    // "1111111" one.
    const std::string countRows =
        "SELECT (SELECT count(*) FROM supplier) || (SELECT count(*) FROM category) || "
        "(SELECT count(*) FROM product) || (SELECT count(*) FROM parameter) || "
        "(SELECT count(*) FROM picture) || (SELECT count(*) FROM productgroup) || "
        "(SELECT count(*) FROM supplier_excel_settings)";
    TF_Supplier window(p.program);
    window.show();
    auto* list = child<QTableWidget>(window, "LV_Info");
    list->selectRow(1);  // name order: "Остаётся", "Уходит"
    {
        Answers no(QMessageBox::No);
        // Answering No removes nothing. The question names the supplier and its id.
        child<QPushButton>(window, "B_Delete")->click();
        QCOMPARE(no.asked.size(), qsizetype(1));
        QVERIFY2(no.asked[0].contains("«Уходит» (ID 1)"), qPrintable(no.asked[0]));
        QCOMPARE(p.scalar(countRows), std::string("2222222"));
    }
    {
        Answers yes(QMessageBox::Yes);
        list->setFocus();
        // The Delete key on the focused list asks the same question as the button.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(yes.asked.size(), qsizetype(1));
    }
    QCOMPARE(p.scalar(countRows), std::string("1111111"));
    // The remaining rows belong to supplier 2, so only the deleted supplier's rows went.
    QCOMPARE(p.scalar("SELECT count(*) FROM product WHERE supplier_id=2"), std::string("1"));
    QCOMPARE(column(list, 1), QStringList{"Остаётся"});
    window.hide();
}

void SupplierWindowsTest::keyboardReachesEveryButtonAndEnterOpensTheSupplier() {
    ConfigProgram p;
    addSupplier(p, 4, "Один", 1);
    TF_Supplier window(p.program);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* list = child<QTableWidget>(window, "LV_Info");
    list->setFocus();
    QStringList reached;
    // Five Tabs from the list pass through the four buttons and wrap back to the list.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached, QStringList({"B_Add", "B_Edit", "Button1", "B_Delete", "LV_Info"}));

    list->selectRow(0);
    WhenModal<TF_EditSupplier> opened([](TF_EditSupplier& d) { d.reject(); });
    // Return on the selected row opens the editor for it, after setting CurrentSupplierId to 4.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(opened.done());
    QCOMPARE(CurrentSupplierId, 4);
    window.hide();
}

// The test class is declared in this .cpp, so moc's output must be included here for Q_OBJECT to
// link.
QTEST_MAIN(SupplierWindowsTest)
#include "SupplierWindowsTest.moc"
