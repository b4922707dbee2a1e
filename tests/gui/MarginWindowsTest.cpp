// The category markup tree and the category markup editor against a temporary
// program folder with a real Data.db3, and the check that asks before a markup
// rule with a band that is no number is stored.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "base/TextRoutines.h"
#include "base/Trace.h"
#include "gui/CurrentRows.h"
#include "gui/MarkupRuleCheck.h"
#include "gui/MessageBoxes.h"
#include "gui/TF_EditMargin.h"
#include "gui/TF_Margin.h"
#include "import/Markup.h"
#include "support/ConfigWindows.h"

using tarnwell::gui::CurrentCategoryId;
using tarnwell::gui::CurrentSupplierId;
using tarnwell::gui::MarkupRuleProblem;
using tarnwell::gui::MessageBoxRequest;
using tarnwell::gui::ScopedMessageBoxHandler;
using tarnwell::gui::TF_EditMargin;
using tarnwell::gui::TF_Margin;
using tarnwell::test::Answers;
using tarnwell::test::child;
using tarnwell::test::ConfigProgram;
using tarnwell::test::WhenModal;

namespace {

void addCategory(ConfigProgram& p, int id, int supplier, int parent, const std::string& name,
                 const std::string& margin = "0") {
    p.sql(
        "INSERT INTO category (id, supplier_id, supplier_cat_id, name, parent_id, margin) "
        "VALUES (" +
        std::to_string(id) + ", " + std::to_string(supplier) + ", " + std::to_string(id) + ", '" +
        name + "', " + std::to_string(parent) + ", '" + margin + "')");
}

// The tree as indented lines, depth first.
QStringList outline(QTreeWidget* tree) {
    QStringList lines;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        lines << QString(depth * 2, ' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return lines;
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& startsWith) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(startsWith)) return *it;
    return nullptr;
}

}  // namespace

class MarginWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        CurrentSupplierId = 0;
        CurrentCategoryId = 0;
    }
    void treeShowsTheSuppliersCategoriesLevelByLevel();
    void editWithoutSelectionOnlyRebuilds();
    void editorSavesTheRuleAndTheTreeShowsIt();
    void escapeAsksAndEnterSaves();
    void unparsedRuleAsksBeforeSaving();
    void failingSaveIsLoggedAndTheEditorCloses();
    void ruleProblems_data();
    void ruleProblems();
};

void MarginWindowsTest::treeShowsTheSuppliersCategoriesLevelByLevel() {
    ConfigProgram p;
    addCategory(p, 1, 1, 0, "Спорт", "1000:1.3;");
    addCategory(p, 2, 1, 0, "Книги", "");
    addCategory(p, 3, 1, 2, "Романы");
    addCategory(p, 4, 1, 2, "Атласы", "-1");
    addCategory(p, 5, 1, 1, "Мячи");
    addCategory(p, 6, 1, 3, "Детективы");
    addCategory(p, 7, 1, 6, "Нуар");
    addCategory(p, 8, 2, 0, "Чужой");
    addCategory(p, 9, 1, 8, "Под чужим");
    addCategory(p, 10, 1, 99, "Без родителя");

    TF_Margin window(p.program);
    QCOMPARE(window.objectName(), QString("F_Margin"));
    QCOMPARE(window.windowTitle(), QString("Наценка по категории"));
    QVERIFY(window.width() >= 362 && window.height() >= 477);
    auto* tree = child<QTreeWidget>(window, "TV_Group");
    QCOMPARE(tree->indentation(), 19);
    QCOMPARE(child<QAction>(window, "PM_Edit")->text().remove('&'), QString("Изменить"));

    CurrentSupplierId = 1;
    p.sql("INSERT INTO supplier (id, name) VALUES (1, 'Книжный склад')");
    window.show();
    // The title names whose categories these are.
    QCOMPARE(window.windowTitle(), QString("Наценка по категории — Книжный склад"));
    QCOMPARE(outline(tree), QStringList({
                                "Книги   []   id: 2",
                                "  Атласы   [-1]   id: 4",
                                "  Романы   [0]   id: 3",
                                "    Детективы   [0]   id: 6",
                                "      Нуар   [0]   id: 7",
                                "Спорт   [1000:1.3;]   id: 1",
                                "  Мячи   [0]   id: 5",
                            }));
    QVERIFY(!tree->topLevelItem(0)->isExpanded());
    QVERIFY(tree->selectedItems().isEmpty());
    tree->expandAll();
    tree->setCurrentItem(findNode(tree, "Романы"));
    tarnwell::test::saveScreenshot(window, "markup-tree.png");
    window.hide();

    CurrentSupplierId = 3;
    window.show();
    QCOMPARE(tree->topLevelItemCount(), 0);
    window.hide();
}

void MarginWindowsTest::editWithoutSelectionOnlyRebuilds() {
    ConfigProgram p;
    addCategory(p, 1, 1, 0, "A");
    TF_Margin window(p.program);
    CurrentSupplierId = 1;
    window.show();
    WhenModal<TF_EditMargin> never([](TF_EditMargin& d) { d.reject(); });
    p.sql("UPDATE category SET margin='5:5;'");
    child<QAction>(window, "PM_Edit")->trigger();
    QVERIFY(!never.done());
    QCOMPARE(CurrentCategoryId, 0);
    QCOMPARE(child<QTreeWidget>(window, "TV_Group")->topLevelItem(0)->text(0),
             QString("A   [5:5;]   id: 1"));
    window.hide();
}

void MarginWindowsTest::editorSavesTheRuleAndTheTreeShowsIt() {
    ConfigProgram p;
    addCategory(p, 1, 1, 0, "Root");
    // A name that carries the node's own marker still opens its own row.
    addCategory(p, 2, 1, 1, "Trap   id: 1");
    TF_Margin window(p.program);
    CurrentSupplierId = 1;
    window.show();
    auto* tree = child<QTreeWidget>(window, "TV_Group");
    tree->expandAll();
    tree->setCurrentItem(findNode(tree, "Trap"));

    QString shownName;
    QString shownRule;
    WhenModal<TF_EditMargin> edit([&](TF_EditMargin& d) {
        shownName = child<QLabel>(d, "L_Name")->text();
        shownRule = child<QLineEdit>(d, "E_Margin")->text();
        child<QLineEdit>(d, "E_Margin")->setText("1000:1.5;'x'");
        child<QPushButton>(d, "B_OK")->click();
    });
    p.program.settings().setDebug(true);
    // The quote tail is no band: saved as typed after the question.
    Answers saveAnyway(QMessageBox::Yes);
    child<QAction>(window, "PM_Edit")->trigger();
    QVERIFY(edit.done());
    QCOMPARE(saveAnyway.asked.size(), qsizetype(1));
    QCOMPARE(CurrentCategoryId, 2);
    QCOMPARE(shownName, QString("Trap   id: 1"));
    QCOMPARE(shownRule, QString("0"));
    QCOMPARE(p.scalar("SELECT margin FROM category WHERE id=2"), std::string("1000:1.5;'x'"));
    QCOMPARE(p.scalar("SELECT margin FROM category WHERE id=1"), std::string("0"));
    QVERIFY((p.logLines(" SQL: ") ==
             std::vector<std::string>{"SELECT id, name, margin FROM category WHERE id=2",
                                      "UPDATE category SET margin='1000:1.5;''x''' WHERE id=2"}));
    // Rebuilt with the new rule, the open branch still open and the category
    // still selected.
    QVERIFY(tree->topLevelItem(0)->isExpanded());
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0),
             QString("Trap   id: 1   [1000:1.5;'x']   id: 2"));

    // Enter on a category opens its editor as well (double-click too).
    WhenModal<TF_EditMargin> byKey([](TF_EditMargin& d) { d.reject(); });
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(byKey.done());
    QCOMPARE(CurrentCategoryId, 2);
    window.hide();
    // A new showing starts collapsed.
    window.show();
    QVERIFY(!tree->topLevelItem(0)->isExpanded());
    window.hide();
}

void MarginWindowsTest::escapeAsksAndEnterSaves() {
    ConfigProgram p;
    addCategory(p, 4, 1, 0, "Ручной инструмент", "1000:1.3;500:1.5;");
    TF_EditMargin editor(p.program);
    QCOMPARE(editor.windowTitle(), QString("Наценка группы"));
    QVERIFY(editor.width() >= 562 && editor.height() >= 191);
    QVERIFY(child<QLineEdit>(editor, "E_Margin")->width() >= 481);
    CurrentCategoryId = 4;
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(child<QLabel>(editor, "L_Name")->text(), QString("Ручной инструмент"));
    auto* margin = child<QLineEdit>(editor, "E_Margin");
    QCOMPARE(margin->text(), QString("1000:1.3;500:1.5;"));
    tarnwell::test::saveScreenshot(editor, "markup-editor.png");
    margin->setFocus();
    margin->setText("2:2;");
    {
        // Esc after a change asks; "No" keeps the editor open.
        Answers no(QMessageBox::No);
        QTest::keyClick(margin, Qt::Key_Escape);
        QCOMPARE(no.asked, QStringList{"Изменения не сохранены. Закрыть без сохранения?"});
        QVERIFY(editor.isVisible());
    }
    {
        Answers yes(QMessageBox::Yes);
        child<QPushButton>(editor, "B_Cancel")->click();
        QCOMPARE(yes.asked.size(), qsizetype(1));
        QVERIFY(!editor.isVisible());
    }
    QCOMPARE(p.scalar("SELECT margin FROM category"), std::string("1000:1.3;500:1.5;"));

    // Enter saves.
    Answers none;
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    margin->setText("2:2;");
    QTest::keyClick(margin, Qt::Key_Return);
    QVERIFY(!editor.isVisible());
    QCOMPARE(p.scalar("SELECT margin FROM category"), std::string("2:2;"));
    // Unchanged, Esc closes without a question.
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QTest::keyClick(margin, Qt::Key_Escape);
    QVERIFY(!editor.isVisible());
    QVERIFY(none.asked.isEmpty());
}

void MarginWindowsTest::unparsedRuleAsksBeforeSaving() {
    ConfigProgram p;
    addCategory(p, 4, 1, 0, "Tools", "1:1;");
    TF_EditMargin editor(p.program);
    CurrentCategoryId = 4;
    auto* margin = child<QLineEdit>(editor, "E_Margin");
    {
        Answers no(QMessageBox::No);
        editor.show();
        margin->setText("abc:1.5;");
        child<QPushButton>(editor, "B_OK")->click();
        QCOMPARE(no.asked.size(), qsizetype(1));
        QVERIFY(no.asked[0].startsWith("Правило наценки не разобрано: «abc» в группе «abc:1.5;»"));
        QVERIFY(editor.isVisible());
        QCOMPARE(p.scalar("SELECT margin FROM category"), std::string("1:1;"));
    }
    {
        Answers yes(QMessageBox::Yes);
        child<QPushButton>(editor, "B_OK")->click();
        QVERIFY(!editor.isVisible());
        QCOMPARE(p.scalar("SELECT margin FROM category"), std::string("abc:1.5;"));
    }
    {
        Answers none;
        for (const char* rule : {"0", "-1", "1000000:1.2;1000:1.5;"}) {
            editor.show();
            margin->setText(rule);
            child<QPushButton>(editor, "B_OK")->click();
            QVERIFY(!editor.isVisible());
            QCOMPARE(p.scalar("SELECT margin FROM category"), std::string(rule));
        }
        QVERIFY(none.asked.isEmpty());
    }
    // The slips that used to pass: text without bands, a missing final ";".
    for (const char* rule : {"abc", "1000000:1.2;1000:1.5", ""}) {
        Answers no(QMessageBox::No);
        editor.show();
        margin->setText(rule);
        child<QPushButton>(editor, "B_OK")->click();
        QCOMPARE(no.asked.size(), qsizetype(1));
        QVERIFY(no.asked[0].endsWith("Сохранить всё равно?"));
        QVERIFY(editor.isVisible());
        editor.hide();
    }
    QCOMPARE(p.scalar("SELECT margin FROM category"), std::string("1000000:1.2;1000:1.5;"));
}

void MarginWindowsTest::failingSaveIsLoggedAndTheEditorCloses() {
    ConfigProgram p;
    addCategory(p, 4, 1, 0, "Tools");
    TF_EditMargin editor(p.program);
    CurrentCategoryId = 4;
    Answers answers;
    editor.show();
    p.sql("ALTER TABLE category RENAME TO category_gone");
    child<QLineEdit>(editor, "E_Margin")->setText("7:7;");
    child<QPushButton>(editor, "B_OK")->click();
    QVERIFY(!editor.isVisible());
    QVERIFY(answers.asked.isEmpty());
    QVERIFY((p.logTexts() ==
             std::vector<std::string>{" Err SQL: UPDATE category SET margin='7:7;' WHERE id=4",
                                      " Err: no such table: category"}));

    // The tree logs the bare message.
    p.program.log().clear();
    TF_Margin window(p.program);
    CurrentSupplierId = 1;
    window.show();
    QVERIFY(p.logTexts() == std::vector<std::string>{" no such table: category"});
    QCOMPARE(child<QTreeWidget>(window, "TV_Group")->topLevelItemCount(), 0);
    window.hide();
}

void MarginWindowsTest::ruleProblems_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("problem");  // empty: accepted
    QTest::newRow("parent") << "0"
                            << "";
    QTest::newRow("disabled") << "-1"
                              << "";
    QTest::newRow("hint") << "1000000:1.1;1000:1.3;"
                          << "";
    QTest::newRow("grouped and comma") << "1 000 000:1,1;"
                                       << "";
    QTest::newRow("zero coefficient") << "1000:0;"
                                      << "";
    QTest::newRow("empty") << ""
                           << "правило пустое, цены не меняются";
    QTest::newRow("letters") << "abc"
                             << "«abc» — не группа «предел:коэффициент;»";
    QTest::newRow("no bands") << "1.2"
                              << "«1.2» — не группа «предел:коэффициент;»";
    QTest::newRow("unclosed band") << "1000:1.3"
                                   << "в конце группы «1000:1.3» нет «;»";
    QTest::newRow("unclosed last band") << "1000000:1.2;1000:1.5"
                                        << "в конце группы «1000:1.5» нет «;»";
    QTest::newRow("tail without colon") << "1000:1.3;500"
                                        << "«500» — не группа «предел:коэффициент;»";
    QTest::newRow("parent with semicolon") << "0;"
                                           << "«0» — не группа «предел:коэффициент;»";
    QTest::newRow("letters as limit") << "abc:1.5;"
                                      << "«abc» в группе «abc:1.5;» — не число";
    QTest::newRow("letters as coefficient") << "1000:1.1;500:x;"
                                            << "«x» в группе «500:x;» — не число";
    QTest::newRow("currency in a number") << "1000:1.1руб;"
                                          << "«1.1руб» в группе «1000:1.1руб;» — не число";
    QTest::newRow("empty limit") << ":1.2;"
                                 << "«» в группе «:1.2;» — не число";
    QTest::newRow("two points") << "1.2.3:1;"
                                << "«1.2.3» в группе «1.2.3:1;» — не число";
    QTest::newRow("sign after digits") << "100:1-;"
                                       << "«1-» в группе «100:1-;» — не число";
}

void MarginWindowsTest::ruleProblems() {
    QFETCH(QString, rule);
    QFETCH(QString, problem);
    const auto found = MarkupRuleProblem(rule.toStdString());
    QCOMPARE(QString::fromStdString(found.value_or("")), problem);
    // A supplier's rule has no "0" or "-1" of its own.
    if (rule == "0" || rule == "-1")
        QVERIFY(MarkupRuleProblem(rule.toStdString(), tarnwell::gui::MarkupOwner::Supplier));

    // A rule the check passes never stops the price calculation.
    if (problem.isEmpty()) {
        tarnwell::base::RunLog log;
        tarnwell::base::ShopSettings settings;
        tarnwell::base::Trace trace(log, settings);
        for (float price : {0.5f, 999.0f, 5e6f})
            tarnwell::import::ApplyMarkup(price, rule.toStdString(), false, "", false, trace);
    }
}

QTEST_MAIN(MarginWindowsTest)
#include "MarginWindowsTest.moc"
