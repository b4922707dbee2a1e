// The supplier editor's "Подобрать колонки по наименованию": the column boxes
// filled from the workbook's header rows (0 where no header names a column),
// the other boxes left alone, a summary afterwards, and the reason shown when
// the workbook or its header rows cannot serve.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <algorithm>
#include <map>
#include <string>

#include "gui/CurrentRows.h"
#include "gui/MessageBoxes.h"
#include "gui/TF_EditSupplier.h"
#include "support/ConfigWindows.h"
#include "support/TempDir.h"

using tarnwell::gui::CurrentSupplierId;
using tarnwell::gui::MessageBoxRequest;
using tarnwell::gui::ScopedMessageBoxHandler;
using tarnwell::gui::TF_EditSupplier;
using tarnwell::test::Answers;
using tarnwell::test::child;
using tarnwell::test::ConfigProgram;

namespace {

// The TARNWELL_TEST_DATA macro is joined to the relative path as adjacent string literals at
// compile time. Each case that needs a real workbook puts this path in E_Link.
const QString kFixture = QStringLiteral(TARNWELL_TEST_DATA "/workbooks/column-detection.xlsx");

// Looks up a spin box by object name. If the box is absent, qFatal aborts the whole test binary,
// so a renamed widget fails at once instead of being used as a null pointer later.
QSpinBox* box(QWidget& window, const char* name) {
    auto* found = window.findChild<QSpinBox*>(QString::fromLatin1(name));
    if (!found) qFatal("no %s", name);
    return found;
}

// These are all the spin boxes the comparisons cover: sheet numbers, first rows, column boxes and
// the parameter settings. A box left off this list is neither compared nor checked for being left
// alone.
const char* const kBoxes[] = {
    "E_ExcelPageCategory",
    "E_ExcelPCRowFirst",
    "E_ExcelPCColCategoryID",
    "E_ExcelPCColParentCategoryID",
    "E_ExcelPCColCategoryName",
    "E_ExcelPageProduct",
    "E_ExcelPPRowFirst",
    "E_ExcelPPColSupplierProductID",
    "E_ExcelPPColSupplierCategoryID",
    "E_ExcelPPColProductVendorCode",
    "E_ExcelPPColProductName",
    "E_ExcelPPColProductDescription",
    "E_ExcelPPColProductPrice",
    "E_ExcelPPColProductCurrency",
    "E_ExcelPPColProductVendor",
    "E_ExcelPPColProductQnt",
    "E_ExcelPPColProductGroup",
    "E_ExcelPPColProductImage",
    "E_ExcelPPParameterColFirst",
    "E_ExcelPPParameterColLast",
    "E_ExcelPPParameterStep",
    "E_ExcelPPParameterName",
    "E_ExcelPPParameterValue",
};

// Snapshots every box in kBoxes, keyed by object name. Two snapshots compare by both key and
// value, so QCOMPARE reports whichever box changed.
std::map<std::string, int> boxValues(QWidget& window) {
    std::map<std::string, int> values;
    for (const char* name : kBoxes) values[name] = box(window, name)->value();
    return values;
}

// Message boxes asked for, each answered with Ok.
}  // namespace

class ColumnDetectionButtonTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each slot. Setting CurrentSupplierId back to 0 stops an id left by one slot's
    // editor from reaching the next.
    void init() { CurrentSupplierId = 0; }
    void buttonFillsTheColumnBoxesFromTheHeaderRows();
    void missingFileOrHeaderRowLeavesTheBoxesAndSaysWhy();
    void unreadableWorkbookShowsTheReasonAndLeavesTheBoxes();
};

void ColumnDetectionButtonTest::buttonFillsTheColumnBoxesFromTheHeaderRows() {
    ConfigProgram p;
    TF_EditSupplier editor(p.program);
    editor.show();
    // All three slots choose index 1 of CB_Type before pressing B_ExcelAuto.
    editor.findChild<QComboBox*>(QStringLiteral("CB_Type"))->setCurrentIndex(1);
    editor.findChild<QLineEdit*>(QStringLiteral("E_Link"))->setText(kFixture);
    // The header row is the row just above each first row, as the second slot's cases show: first
    // row 60 is reported as "в строке 59". So here the category headers are read from row 3 of
    // sheet 1, and the product headers from row 1 of sheet 2.
    box(editor, "E_ExcelPageCategory")->setValue(1);
    box(editor, "E_ExcelPCRowFirst")->setValue(4);
    box(editor, "E_ExcelPageProduct")->setValue(2);
    box(editor, "E_ExcelPPRowFirst")->setValue(2);
    // The expected map starts as the whole snapshot taken after these settings. Every box not
    // overridden below must therefore come out unchanged.
    std::map<std::string, int> expected = boxValues(editor);

    // Answers records each message box shown while it lives. The click must raise exactly one, the
    // summary.
    Answers answers;
    editor.findChild<QPushButton*>(QStringLiteral("B_ExcelAuto"))->click();
    QCOMPARE(answers.asked.size(), qsizetype(1));
    // The summary names each found field as sheet, field and column. Описание in column 6 of the
    // products sheet matches E_ExcelPPColProductDescription = 6 below.
    QVERIFY2(answers.asked[0].contains(QStringLiteral("товары: Описание: 6")),
             qPrintable(answers.asked[0]));
    // Fields no header names are listed under this heading, and their boxes are set to 0.
    QVERIFY2(answers.asked[0].contains(QStringLiteral("Не найдены (колонка 0, не читается):\n"
                                                      "  товары: Цена")),
             qPrintable(answers.asked[0]));

    // A column no header names is 0, not a preset that reads another column
    // (the price's header has a blank in front); step, offsets, sheets and
    // rows are not touched.
    expected["E_ExcelPPColProductPrice"] = 0;
    // On the category sheet the parent id (column 1) comes before the id (column 2). The boxes
    // follow the header names, not the order the boxes are listed in.
    expected["E_ExcelPCColParentCategoryID"] = 1;
    expected["E_ExcelPCColCategoryID"] = 2;
    expected["E_ExcelPCColCategoryName"] = 5;
    expected["E_ExcelPPColProductVendorCode"] = 1;
    expected["E_ExcelPPColProductName"] = 2;
    expected["E_ExcelPPColProductCurrency"] = 5;
    expected["E_ExcelPPColProductDescription"] = 6;
    expected["E_ExcelPPColSupplierProductID"] = 7;
    expected["E_ExcelPPColSupplierCategoryID"] = 8;
    expected["E_ExcelPPColProductVendor"] = 9;
    expected["E_ExcelPPColProductQnt"] = 10;
    expected["E_ExcelPPColProductGroup"] = 11;
    expected["E_ExcelPPColProductImage"] = 13;
    // The first and last parameter columns, 14 and 20, are detected as well. ParameterStep,
    // ParameterName and ParameterValue keep their snapshot values.
    expected["E_ExcelPPParameterColFirst"] = 14;
    expected["E_ExcelPPParameterColLast"] = 20;
    QCOMPARE(boxValues(editor), expected);
    // The log must contain a line that is exactly one space followed by the workbook path.
    const auto lines = p.logTexts();
    QVERIFY(std::find(lines.begin(), lines.end(), " " + kFixture.toStdString()) != lines.end());

    // The button writes nothing; saving does.
    QCOMPARE(p.scalar("SELECT COUNT(*) FROM supplier_excel_settings"), std::string("0"));
    // A name is filled in before B_OK. The query then reads four of the detected columns back from
    // the saved row, joined with ':'.
    editor.findChild<QLineEdit*>(QStringLiteral("E_Name"))->setText(QStringLiteral("Книга"));
    editor.findChild<QPushButton*>(QStringLiteral("B_OK"))->click();
    // "5:13:14:20" is category name 5, product image 13, and parameter columns 14 to 20, the same
    // numbers the boxes showed.
    QCOMPARE(p.scalar("SELECT pc_col_category_name || ':' || pp_col_product_image || ':' || "
                      "pp_parameter_col_first || ':' || pp_parameter_col_last FROM "
                      "supplier_excel_settings"),
             std::string("5:13:14:20"));
}

void ColumnDetectionButtonTest::missingFileOrHeaderRowLeavesTheBoxesAndSaysWhy() {
    ConfigProgram p;
    TF_EditSupplier editor(p.program);
    editor.show();
    editor.findChild<QComboBox*>(QStringLiteral("CB_Type"))->setCurrentIndex(1);
    // Each case sets a path and a product first row. It expects one message containing the reason
    // and no change to any box.
    const struct {
        QString path;
        int productFirstRow;
        QString says;
    } cases[] = {
        {QStringLiteral("/nonexistent/прайс.xlsx"), 2,
         QStringLiteral("Файл не найден: /nonexistent/прайс.xlsx")},
        {kFixture, 1, QStringLiteral("над ней нет строки заголовков")},
        {kFixture, 60, QStringLiteral("Лист 1: в строке 59 нет заголовков.")},
    };
    for (const auto& c : cases) {
        editor.findChild<QLineEdit*>(QStringLiteral("E_Link"))->setText(c.path);
        box(editor, "E_ExcelPPRowFirst")->setValue(c.productFirstRow);
        // The snapshot is taken after the two setters, so only what the click changes can differ.
        const auto before = boxValues(editor);
        Answers answers;
        editor.findChild<QPushButton*>(QStringLiteral("B_ExcelAuto"))->click();
        QCOMPARE(answers.asked.size(), qsizetype(1));
        QVERIFY2(answers.asked[0].contains(c.says), qPrintable(answers.asked[0]));
        QCOMPARE(boxValues(editor), before);
    }
    // reject closes the dialog without going through B_OK.
    editor.reject();
}

void ColumnDetectionButtonTest::unreadableWorkbookShowsTheReasonAndLeavesTheBoxes() {
    ConfigProgram p;
    tarnwell::test::TempDir dir;
    // folder() is joined directly to the file name, so it ends with a path separator.
    const std::string text = dir.folder() + "прайс.xlsx";
    // A plain text file with an .xlsx name: the extension fits, but the content is not a workbook.
    tarnwell::test::writeFile(text, "Прайс в тексте");
    TF_EditSupplier editor(p.program);
    editor.show();
    editor.findChild<QComboBox*>(QStringLiteral("CB_Type"))->setCurrentIndex(1);

    for (const auto& [path, page] :
         {std::pair{QString::fromStdString(text), 1}, std::pair{kFixture, 9}}) {
        editor.findChild<QLineEdit*>(QStringLiteral("E_Link"))->setText(path);
        box(editor, "E_ExcelPageProduct")->setValue(page);
        const auto before = boxValues(editor);
        Answers answers;
        editor.findChild<QPushButton*>(QStringLiteral("B_ExcelAuto"))->click();
        QCOMPARE(answers.asked.size(), qsizetype(1));
        // For sheet 9 the message must name the sheet number. For the text file it must name the
        // path.
        QVERIFY2(answers.asked[0].contains(page == 9 ? QStringLiteral("9") : path),
                 qPrintable(answers.asked[0]));
        QCOMPARE(boxValues(editor), before);
    }
    editor.reject();
}

QTEST_MAIN(ColumnDetectionButtonTest)
#include "ColumnDetectionButtonTest.moc"
