// The classification tree window on both engines, driven by clicks and keys: what the first
// show reads and leaves out, the levels read as they are opened (each once), every way of
// choosing a class, the root that gives none, adding, renaming and deleting classes, and an
// operator without the right to change them.

#include "AppDbTest.h"
#include "uAppSession.h"
#include "uClassTable.h"
#include "uSeedData.h"
#include "uSortSet.h"
#include "uSortSetEdit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Seeds the Type table with eight known rows and runs as the administrator, so every test starts
// from the same tree; the helpers read rows back by key, read nodes and grid cells, and click
// nodes the way a user would.
class SortSetTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // When the base fixture skipped the engine or already failed, the seeding below must not
        // run against a missing database.
        if (IsSkipped() || HasFatalFailure())
            return;
        AppSession().operatorCode = TSeedData::AdminCode();   // holds every right
        // Clearing the table first makes the eight rows below the whole tree, which the later
        // counts of 8 (and 8 + 2 after two additions) depend on.
        db().exec(QStringLiteral("DELETE FROM Type"));
        // Two top-level classes, a third level under 0003, and two rows whose parent is
        // missing (0007 does not exist).
        for (const auto& [key, code, parent] : QList<std::tuple<QString, QString, QString>>{
                 {QStringLiteral("0003"), QStringLiteral("C"), QStringLiteral("00")},
                 {QStringLiteral("00030000"), QStringLiteral("C0"), QStringLiteral("0003")},
                 {QStringLiteral("000300000000"), QStringLiteral("C01"), QStringLiteral("00030000")},
                 {QStringLiteral("00030001"), QStringLiteral("C1"), QStringLiteral("0003")},
                 {QStringLiteral("0004"), QStringLiteral("D"), QStringLiteral("00")},
                 {QStringLiteral("00040000"), QStringLiteral("D0"), QStringLiteral("0004")},
                 {QStringLiteral("00070000"), QStringLiteral("G0"), QStringLiteral("0007")},
                 {QStringLiteral("000700000000"), QStringLiteral("G01"), QStringLiteral("00070000")},
             })
            addRow(key, code, parent);
    }
    void TearDown() override
    {
        // Resetting the operator keeps a later test from running as the administrator or as zhang
        // by leftover state.
        AppSession().operatorCode.clear();
        AppDbTest::TearDown();
    }
    // zhang holds every right but 图书类别 (or that one too).
    void addZhang(bool classRight)
    {
        // zhang needs a SystemUser row before the rights rows below mean anything.
        db().exec(QStringLiteral("INSERT INTO SystemUser (UseCode, UseName, Duty) VALUES ('zhang', '张三', '操作员')"));
        // One UserModule row per right id from 0 to RightCount - 1, each granted except id 1,
        // which takes classRight; with classRight false zhang has every right but that one.
        for (int id = 0; id < TSeedData::RightCount; ++id)
            db().exec(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES ('zhang', ?, ?)"),
                      {id, id != 1 || classRight});
    }
    void setZhangsClassRight(bool granted)
    {
        // Only module 1 changes, so zhang's other rights stay as addZhang left them.
        db().exec(QStringLiteral("UPDATE UserModule SET Ifcheck = ? WHERE Usecode = 'zhang' AND ModuleId = 1"), {granted});
    }
    void addRow(const QString& key, const QString& code, const QString& parent)
    {
        // The name is "类" followed by the code, so row C is named "类C" and its node reads "C 类C".
        db().exec(QStringLiteral("INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES (?, ?, ?, ?)"),
                  {key, code, QStringLiteral("类") + code, parent});
    }
    QStringList keys()
    {
        QStringList result;
        // Ordering by sKey makes the list comparable with fixed expected lists whatever order the
        // engine stores rows in.
        auto q = db().exec(QStringLiteral("SELECT sKey FROM Type ORDER BY sKey"));
        while (q.next())
            result << q.value(0).toString();
        return result;
    }
    static QStringList childKeys(const QTreeWidgetItem* node)
    {
        QStringList result;
        // Children are read in tree order, so comparisons also check the order the window placed
        // them in.
        for (int i = 0; i < node->childCount(); ++i)
            result << TFrmSortSet::NodeKey(node->child(i));
        return result;
    }
    static QStringList gridCodes(TFrmSortSet& w)
    {
        QStringList result;
        // Column 0 of the grid holds the class number, so this yields the codes of the classes the
        // grid currently lists.
        for (int r = 0; r < w.DBGrid1->model()->rowCount(); ++r)
            result << w.DBGrid1->model()->index(r, 0).data().toString();
        return result;
    }
    static void clickNode(TFrmSortSet& w, QTreeWidgetItem* node)
    {
        // Scrolling first keeps the node on screen; the click lands at the centre of its visual
        // rectangle, which would miss a node scrolled out of view.
        w.Tvtemp->scrollToItem(node);
        QTest::mouseClick(w.Tvtemp->viewport(), Qt::LeftButton, {}, w.Tvtemp->visualItemRect(node).center());
    }
    std::unique_ptr<TFrmSortSet> showTree()
    {
        // Each call builds a new window, so every case starts from a freshly read tree.
        auto w = std::make_unique<TFrmSortSet>();
        ShowActive(*w);
        return w;
    }
};
} // namespace

// Only the root and two levels below it are read on show; rows under the missing parent 0007 never
// become nodes.
TEST_P(SortSetTest, TheFirstShowReadsTwoLevelsAndLeavesOutRowsWithoutAParent)
{
    auto w = showTree();
    // The tree has one top-level item, the fixed root with key "00", and the seeded classes hang
    // under it.
    ASSERT_EQ(w->Tvtemp->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w->Tvtemp->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("中图分类简表"));
    EXPECT_EQ(TFrmSortSet::NodeKey(root), QStringLiteral("00"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(childKeys(root), (QStringList{QStringLiteral("0003"), QStringLiteral("0004")}));
    QTreeWidgetItem* c = root->child(0);
    EXPECT_EQ(c->text(0), QStringLiteral("C 类C"));
    EXPECT_EQ(childKeys(c), (QStringList{QStringLiteral("00030000"), QStringLiteral("00030001")}));
    EXPECT_TRUE(childKeys(c->child(0)).isEmpty());   // the third level waits for its parent to open
    // At first the grid lists the root's children, C and D, under its two column headers.
    EXPECT_EQ(gridCodes(*w), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(w->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("类目分类号"));
    EXPECT_EQ(w->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("类目名称"));

    // FindParentNode looks among nodes already in the tree: the root and a second-level node are
    // found.
    EXPECT_EQ(w->FindParentNode(QStringLiteral("00")), root);
    EXPECT_EQ(w->FindParentNode(QStringLiteral("00030001")), c->child(1));
    // Keys of orphan rows, keys of the wrong length, and keys that no row has all give nullptr.
    for (const char* missing : {"0007", "00070000", "000", "000300", "00039999"})
        EXPECT_EQ(w->FindParentNode(QString::fromLatin1(missing)), nullptr) << missing;
    // seam.shown collects message boxes; an empty list shows the first show raised none.
    EXPECT_TRUE(seam.shown.isEmpty());
}

// Each node's children are read once, on the first opening of its parent, and not again until the
// window is shown anew.
TEST_P(SortSetTest, OpeningAClassReadsTheLevelBelowItsChildrenOnce)
{
    auto w = showTree();
    QTreeWidgetItem* c = w->FindParentNode(QStringLiteral("0003"));
    ASSERT_NE(c, nullptr);
    // A click selects the class, and the grid then lists its children C0 and C1.
    clickNode(*w, c);
    EXPECT_EQ(gridCodes(*w), (QStringList{QStringLiteral("C0"), QStringLiteral("C1")}));
    // The Right key expands the selected node, which reads the level below its children.
    QTest::keyClick(w->Tvtemp, Qt::Key_Right);
    ASSERT_TRUE(c->isExpanded());
    EXPECT_EQ(childKeys(c->child(0)), QStringList{QStringLiteral("000300000000")});
    EXPECT_TRUE(TFrmSortSet::ChildrenRead(c->child(1)));   // read, and found to have none

    // Another workstation adds classes below both children; opening again reads nothing.
    addRow(QStringLiteral("000300000001"), QStringLiteral("C02"), QStringLiteral("00030000"));
    addRow(QStringLiteral("000300010000"), QStringLiteral("C10"), QStringLiteral("00030001"));
    QTest::keyClick(w->Tvtemp, Qt::Key_Left);
    ASSERT_FALSE(c->isExpanded());
    QTest::keyClick(w->Tvtemp, Qt::Key_Right);
    ASSERT_TRUE(c->isExpanded());
    EXPECT_EQ(childKeys(c->child(0)), QStringList{QStringLiteral("000300000000")});
    EXPECT_TRUE(childKeys(c->child(1)).isEmpty());
    // A fresh show reads them.
    w->close();
    ShowActive(*w);
    c = w->FindParentNode(QStringLiteral("0003"));
    ASSERT_NE(c, nullptr);
    // Expanding in code triggers the same read as the Right key.
    c->setExpanded(true);
    EXPECT_EQ(childKeys(c->child(0)), (QStringList{QStringLiteral("000300000000"), QStringLiteral("000300000001")}));
    EXPECT_EQ(childKeys(c->child(1)), QStringList{QStringLiteral("000300010000")});
}

// The OK button, a double click or Enter on a node, and a double click on a grid row each return
// the chosen class; the root returns an empty code and key.
TEST_P(SortSetTest, EveryWayOfChoosingGivesTheClassNumberAndKeyAndTheRootGivesNone)
{
    enum Way { OkButton, TreeDoubleClick, TreeEnter, GridDoubleClick };
    struct Case {
        const char* what;
        Way way;
        QString node;   // the node selected (for the grid: the node whose children it shows)
        // For the tree ways gridRow is -1 and unused; for the grid it is the row to double-click.
        int gridRow;
        QString code, key;
    };
    const QList<Case> cases{
        {"OK", OkButton, QStringLiteral("00030001"), -1, QStringLiteral("C1"), QStringLiteral("00030001")},
        {"double click", TreeDoubleClick, QStringLiteral("0004"), -1, QStringLiteral("D"), QStringLiteral("0004")},
        {"Enter", TreeEnter, QStringLiteral("00030000"), -1, QStringLiteral("C0"), QStringLiteral("00030000")},
        {"grid", GridDoubleClick, QStringLiteral("0003"), 1, QStringLiteral("C1"), QStringLiteral("00030001")},
        {"grid of the root", GridDoubleClick, QStringLiteral("00"), 1, QStringLiteral("D"), QStringLiteral("0004")},
        {"OK at the root", OkButton, QStringLiteral("00"), -1, {}, {}},
        {"double click at the root", TreeDoubleClick, QStringLiteral("00"), -1, {}, {}},
        {"Enter at the root", TreeEnter, QStringLiteral("00"), -1, {}, {}},
        {"empty grid", GridDoubleClick, QStringLiteral("00030001"), 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = showTree();
        QTreeWidgetItem* node = w->FindParentNode(c.node);
        ASSERT_NE(node, nullptr);
        clickNode(*w, node);
        ASSERT_EQ(w->Tvtemp->currentItem(), node);
        // Stale values prove that choosing always overwrites both fields, even with empty strings
        // at the root.
        w->SelSortCode = QStringLiteral("stale");
        w->SelSKey = QStringLiteral("stale");
        switch (c.way) {
        case OkButton:
            QTest::mouseClick(w->TbtOk, Qt::LeftButton);
            break;
        case TreeDoubleClick:
            QTest::mouseDClick(w->Tvtemp->viewport(), Qt::LeftButton, {}, w->Tvtemp->visualItemRect(node).center());
            break;
        case TreeEnter:
            QTest::keyClick(w->Tvtemp, Qt::Key_Return);
            break;
        case GridDoubleClick: {
            // If the grid has no row gridRow, the double click falls at (5, 5), below any row; for
            // node 00030001 the grid is empty because the class has no children.
            QPoint at(5, 5);
            if (w->DBGrid1->model()->rowCount() > c.gridRow) {
                const QModelIndex cell = w->DBGrid1->model()->index(c.gridRow, 0);
                // A single click first makes the row current, so the double click acts on that
                // row.
                QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, w->DBGrid1->visualRect(cell).center());
                at = w->DBGrid1->visualRect(cell).center();
            }
            QTest::mouseDClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, at);
            break;
        }
        }
        if (c.way == GridDoubleClick && c.code.isEmpty()) {
            // A double click below the last row of an empty grid chooses nothing and stays.
            EXPECT_TRUE(w->isVisible());
            continue;
        }
        EXPECT_FALSE(w->isVisible());
        // Choosing the root still accepts the dialog, only with empty code and key.
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(w->SelSortCode, c.code);
        EXPECT_EQ(w->SelSKey, c.key);
    }
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(SortSetTest, CancelAndEscLeaveWithoutAClass)
{
    for (bool esc : {false, true}) {
        auto w = showTree();
        clickNode(*w, w->FindParentNode(QStringLiteral("0004")));
        if (esc)
            QTest::keyClick(w->Tvtemp, Qt::Key_Escape);
        else
            QTest::mouseClick(w->TbtExit, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible()) << esc;
        // Both ways leave the dialog not accepted and both fields empty, although node 0004 was
        // current.
        EXPECT_NE(w->result(), QDialog::Accepted) << esc;
        EXPECT_TRUE(w->SelSortCode.isEmpty()) << esc;
        EXPECT_TRUE(w->SelSKey.isEmpty()) << esc;
    }
}

TEST_P(SortSetTest, AddingPutsTheClassUnderTheSelectedNodeWithTheNextKey)
{
    auto w = showTree();
    // fill builds one dialog step that checks the dialog opens empty, types a code, presses Enter
    // and enters a name.
    auto fill = [](const QString& code, const QString& name) {
        return [code, name](TFrmSortSetEdit* edit) {
            EXPECT_EQ(edit->windowTitle(), QStringLiteral("图书类目"));
            EXPECT_TRUE(edit->EditCode->text().isEmpty());
            EXPECT_TRUE(edit->EditName->text().isEmpty());
            QTest::keyClicks(edit->EditCode, code);
            QTest::keyClick(edit->EditCode, Qt::Key_Return);   // Enter moves on
            EXPECT_EQ(edit->focusWidget(), edit->EditName);
            edit->EditName->insert(name);   // typed through the input method
            QTest::mouseClick(edit->BtOk, Qt::LeftButton);
        };
    };

    // Under a third-level class: reaching it opened its parent, which read its children.
    QTreeWidgetItem* c0 = w->FindParentNode(QStringLiteral("00030000"));
    // Reaching a third-level node expands its parent, which is what reads the node's own children.
    clickNode(*w, c0);
    ASSERT_TRUE(TFrmSortSet::ChildrenRead(c0));
    {
        // The script answers the modal class dialog opened by the next click; finished() shows
        // every step was used.
        TModalScript script;
        script.then<TFrmSortSetEdit>(fill(QStringLiteral("C02"), QStringLiteral("新类")));
        QTest::mouseClick(w->TbtAdd, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
    }
    // The new key is the parent key plus the next four-digit number: after 000300000000 comes
    // 000300000001.
    EXPECT_EQ(childKeys(c0), (QStringList{QStringLiteral("000300000000"), QStringLiteral("000300000001")}));
    EXPECT_EQ(c0->child(1)->text(0), QStringLiteral("C02 新类"));
    // The grid, still on node 00030000, lists the new class beside the old one.
    EXPECT_EQ(gridCodes(*w), (QStringList{QStringLiteral("C01"), QStringLiteral("C02")}));

    // Under the root: a top-level class; a dialog left with Cancel or without a number adds nothing.
    clickNode(*w, w->FindParentNode(QStringLiteral("00")));
    {
        TModalScript script;
        // Three clicks on Add use the three steps in turn: Cancel, then a dialog with no number,
        // then a class E.
        script.then<TFrmSortSetEdit>([](TFrmSortSetEdit* edit) { QTest::mouseClick(edit->BtCancel, Qt::LeftButton); })
            .then<TFrmSortSetEdit>(fill({}, QStringLiteral("无号")))
            .then<TFrmSortSetEdit>(fill(QStringLiteral("E"), QStringLiteral("军事")));
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(w->TbtAdd, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
    }
    // Under the root the next key after 0004 is 0005.
    EXPECT_EQ(childKeys(w->FindParentNode(QStringLiteral("00"))),
              (QStringList{QStringLiteral("0003"), QStringLiteral("0004"), QStringLiteral("0005")}));
    auto q = db().exec(QStringLiteral("SELECT SortCode, SortName, ParentKey FROM Type WHERE sKey = '0005'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("E"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("军事"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("00"));
    // Eight seeded rows plus C02 and E; the cancelled and unnumbered dialogs added no row.
    EXPECT_EQ(keys().size(), 8 + 2);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(SortSetTest, AddingIsRefusedWithoutAParentWhenTheParentsNumbersAreUsedUpOrTheParentIsGone)
{
    // With 00049999 taken, the next number under 0004 would need five digits, so the parent's
    // numbers are used up.
    addRow(QStringLiteral("00049999"), QStringLiteral("D9"), QStringLiteral("0004"));
    auto w = showTree();
    // With no current node Add is refused before any dialog opens, with a message asking for a
    // parent.
    w->Tvtemp->setCurrentItem(nullptr);
    QTest::mouseClick(w->TbtAdd, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请选择左边父类别名称!"));

    const QStringList before = keys();
    QTreeWidgetItem* d = w->FindParentNode(QStringLiteral("0004"));
    clickNode(*w, d);
    const QStringList nodes = childKeys(d);
    TModalScript script;
    script.then<TFrmSortSetEdit>([](TFrmSortSetEdit* edit) {
        edit->EditCode->setText(QStringLiteral("D10"));
        edit->EditName->setText(QStringLiteral("满"));
        QTest::mouseClick(edit->BtOk, Qt::LeftButton);
    });
    QTest::mouseClick(w->TbtAdd, Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(seam.lastText(), QStringLiteral("该分类已用完,请重建分类!"));
    EXPECT_EQ(keys(), before);
    EXPECT_EQ(childKeys(d), nodes);
    // A refused add must also leave no open transaction behind.
    EXPECT_FALSE(db().inTransaction());

    // Another workstation deleted the parent since the tree was read.
    db().exec(QStringLiteral("DELETE FROM Type WHERE sKey LIKE '0004%'"));
    const QStringList rest = keys();
    // The same script takes a new step for the second Add.
    script.then<TFrmSortSetEdit>([](TFrmSortSetEdit* edit) {
        edit->EditCode->setText(QStringLiteral("D11"));
        edit->EditName->setText(QStringLiteral("孤"));
        QTest::mouseClick(edit->BtOk, Qt::LeftButton);
    });
    QTest::mouseClick(w->TbtAdd, Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(seam.lastText(), QStringLiteral("该记录已被其他用户删除！"));
    EXPECT_EQ(keys(), rest);
    // The tree is left as it was even though the rows behind node d are gone.
    EXPECT_EQ(childKeys(d), nodes);
    EXPECT_FALSE(db().inTransaction());
}

// Edit opens the dialog filled from the selected row, and OK writes both fields to the row and
// relabels the node.
TEST_P(SortSetTest, RenamingShowsTheRowAndChangesTheNode)
{
    auto w = showTree();
    QTreeWidgetItem* c1 = w->FindParentNode(QStringLiteral("00030001"));
    clickNode(*w, c1);
    TModalScript script;
    script.then<TFrmSortSetEdit>([](TFrmSortSetEdit* edit) {
        EXPECT_EQ(edit->EditCode->text(), QStringLiteral("C1"));
        EXPECT_EQ(edit->EditName->text(), QStringLiteral("类C1"));
        edit->EditCode->setText(QStringLiteral("C9"));
        edit->EditName->setText(QStringLiteral("改名"));
        QTest::mouseClick(edit->BtOk, Qt::LeftButton);
    });
    QTest::mouseClick(w->TbtEdit, Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    // A node's text is the code and name joined by a space.
    EXPECT_EQ(c1->text(0), QStringLiteral("C9 改名"));
    auto q = db().exec(QStringLiteral("SELECT SortCode, SortName FROM Type WHERE sKey = '00030001'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("C9"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("改名"));

    // The root is no class: nothing to rename or delete.
    clickNode(*w, w->FindParentNode(QStringLiteral("00")));
    QTest::mouseClick(w->TbtEdit, Qt::LeftButton);
    QTest::mouseClick(w->TbtDelete, Qt::LeftButton);
    EXPECT_TRUE(seam.shown.isEmpty());
}

// Delete asks first, with Cancel as default, and on OK removes the class and all rows below it.
TEST_P(SortSetTest, DeletingAsksWithCancelAsDefaultAndTakesTheSubtree)
{
    auto w = showTree();
    QTreeWidgetItem* c = w->FindParentNode(QStringLiteral("0003"));
    clickNode(*w, c);
    // seam.answers holds the button the next message box returns; Cancel here must leave the table
    // as it was.
    seam.answers = {mbCancel};
    QTest::mouseClick(w->TbtDelete, Qt::LeftButton);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].text, QStringLiteral("请不要随意删除,否则会影响正常运行,是否确定删除此类及其所有子类？"));
    EXPECT_EQ(seam.shown[0].caption, QStringLiteral("提示！"));
    // The buttons field is a mask: the box offers exactly OK and Cancel.
    EXPECT_EQ(seam.shown[0].buttons, unsigned(mbOk | mbCancel));
    EXPECT_EQ(seam.shown[0].defaultButton, mbCancel);
    EXPECT_EQ(keys().size(), 8);

    seam.answers = {mbOk};
    QTest::mouseClick(w->TbtDelete, Qt::LeftButton);
    // Deleting 0003 takes its four rows (0003, 00030000, 000300000000, 00030001) and leaves the
    // other four, orphans included.
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("0004"), QStringLiteral("00040000"), QStringLiteral("00070000"),
                                   QStringLiteral("000700000000")}));
    QTreeWidgetItem* root = w->FindParentNode(QStringLiteral("00"));
    EXPECT_EQ(childKeys(root), QStringList{QStringLiteral("0004")});
    // After the delete the root becomes current, so the grid lists its one remaining child D.
    EXPECT_EQ(w->Tvtemp->currentItem(), root);
    EXPECT_EQ(gridCodes(*w), QStringList{QStringLiteral("D")});
}

// A failing statement during Add gives one message, no new node, no new row and no open
// transaction.
TEST_P(SortSetTest, AnEngineErrorWhileAddingSaysSoAndWritesNothing)
{
    auto w = showTree();
    QTreeWidgetItem* d = w->FindParentNode(QStringLiteral("0004"));
    clickNode(*w, d);
    const QStringList nodes = childKeys(d);
    // The engine refuses the statements: a column they name is gone.
    db().execDirect(QStringLiteral("ALTER TABLE Type RENAME COLUMN SortName TO SortTitle"));
    TModalScript script;
    script.then<TFrmSortSetEdit>([](TFrmSortSetEdit* edit) {
        edit->EditCode->setText(QStringLiteral("D9"));
        edit->EditName->setText(QStringLiteral("新名"));
        QTest::mouseClick(edit->BtOk, Qt::LeftButton);
    });
    QTest::mouseClick(w->TbtAdd, Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    // Exactly one box, with the save-failure text.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("保存失败！")});
    EXPECT_EQ(childKeys(d), nodes);
    EXPECT_FALSE(db().inTransaction());
    // The column name is restored so the table matches the seeded schema again before the rows are
    // counted.
    db().execDirect(QStringLiteral("ALTER TABLE Type RENAME COLUMN SortTitle TO SortName"));
    EXPECT_EQ(keys().size(), 8);
}

TEST_P(SortSetTest, F1ShowsTheClassTreesHelpPage)
{
    // A real help folder is set so F1 has a page to open.
    SetHelpFolder(QStringLiteral(ZERDO_HELP_DIR));
    auto w = showTree();
    QTest::keyClick(w->Tvtemp, Qt::Key_F1);
    // The folder is reset at once so no later test opens help pages.
    SetHelpFolder({});
    ASSERT_EQ(seam.opened.size(), 1);
    // The opened URL names the page that belongs to the window's HelpTopic.
    EXPECT_EQ(QFileInfo(seam.opened[0].toLocalFile()).fileName(), HelpTopicPage(w->HelpTopic));
    // That page also has to exist in the help folder.
    EXPECT_TRUE(QFileInfo(QDir(QStringLiteral(ZERDO_HELP_DIR)).filePath(HelpTopicPage(w->HelpTopic))).isFile());
}

// Without the class right the three change buttons are disabled while choosing, leaving and help
// stay usable.
TEST_P(SortSetTest, WithoutTheClassRightTheTreeOnlyChooses)
{
    addZhang(false);
    AppSession().operatorCode = QStringLiteral("zhang");
    auto w = showTree();
    EXPECT_FALSE(w->MayChangeClasses());
    for (QToolButton* b : {w->TbtAdd, w->TbtEdit, w->TbtDelete})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QToolButton* b : {w->TbtOk, w->TbtExit, w->TbtHelp})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    // Neither the buttons nor their keys reach the class dialog or the delete question.
    bool editorOpened = false;
    // The guard records and rejects the class dialog if anything opens it; editorOpened stays
    // false if nothing does.
    TModalScript guard;
    guard.then<TFrmSortSetEdit>([&editorOpened](TFrmSortSetEdit* edit) {
        editorOpened = true;
        edit->reject();
    });
    clickNode(*w, w->FindParentNode(QStringLiteral("00030000")));
    for (QToolButton* b : {w->TbtAdd, w->TbtEdit, w->TbtDelete})
        QTest::mouseClick(b, Qt::LeftButton);
    // Alt+A, Alt+E and Alt+D are the buttons' keys and must be ignored as well.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_E, Qt::Key_D})
        QTest::keyClick(w->Tvtemp, key, Qt::AltModifier);
    // Pending events are processed so a queued dialog or box would already have appeared.
    QCoreApplication::processEvents();
    EXPECT_FALSE(editorOpened);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(keys().size(), 8);

    // Choosing works as for anyone.
    QTest::keyClick(w->Tvtemp, Qt::Key_Return);
    EXPECT_EQ(w->SelSortCode, QStringLiteral("C0"));
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

// The right is checked again when a change is made: taken after the tree opened, it refuses add,
// rename and delete alike, writes nothing and disables the change buttons.
TEST_P(SortSetTest, AChangeRefusesWhenTheRightWasTakenAfterTheTreeOpened)
{
    addZhang(true);
    AppSession().operatorCode = QStringLiteral("zhang");
    struct Case {
        const char* what;
        // A pointer to member picks the button for each case from the fresh window.
        QToolButton* TFrmSortSet::*button;
        // For add and rename the dialog comes first; delete goes straight to its question.
        bool editor;   // the class dialog opens before the change
    };
    const Case cases[] = {{"add", &TFrmSortSet::TbtAdd, true},
                          {"rename", &TFrmSortSet::TbtEdit, true},
                          {"delete", &TFrmSortSet::TbtDelete, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case grants the right again, since the previous case took it away.
        setZhangsClassRight(true);
        auto w = showTree();
        ASSERT_TRUE(w->MayChangeClasses());
        ASSERT_TRUE((w.get()->*c.button)->isEnabled());
        QTreeWidgetItem* node = w->FindParentNode(QStringLiteral("00030001"));
        clickNode(*w, node);
        setZhangsClassRight(false);   // taken by the administrator meanwhile
        // Boxes from earlier cases are dropped so lastText() reads this case's message.
        seam.clear();
        // OK answers the delete question, so the refusal comes from the right check and not from a
        // cancel.
        seam.answers = {mbOk};
        TModalScript script;
        if (c.editor)
            script.then<TFrmSortSetEdit>([](TFrmSortSetEdit* edit) {
                edit->EditCode->setText(QStringLiteral("X1"));
                edit->EditName->setText(QStringLiteral("改"));
                QTest::mouseClick(edit->BtOk, Qt::LeftButton);
            });
        QTest::mouseClick(w.get()->*c.button, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(seam.lastText(), TClassTable::NoRightMessage);
        EXPECT_EQ(TClassTable::NoRightMessage, QStringLiteral("没有图书类别的权限,不能修改类别!"));
        EXPECT_EQ(keys().size(), 8);
        // Rename was refused, so the node keeps its old label.
        EXPECT_EQ(node->text(0), QStringLiteral("C1 类C1"));
        // Add was refused, so 00030001 still has no children.
        EXPECT_EQ(childKeys(w->FindParentNode(QStringLiteral("00030001"))), QStringList());
        EXPECT_FALSE(db().inTransaction());
        // From then on the tree only chooses.
        for (QToolButton* b : {w->TbtAdd, w->TbtEdit, w->TbtDelete})
            EXPECT_FALSE(b->isEnabled());
    }
}

// Each test runs once per database engine.
ZERDO_INSTANTIATE_ENGINES(SortSetTest);
