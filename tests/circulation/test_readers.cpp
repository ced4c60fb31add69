// Readers on both engines: the list (first screen, quick search, conditions, the delete with the
// loan history), the editor (duplicates, required fields, the type, a changed code taking the
// loans and write-offs along, the desks' counters left alone, the picture) and the condition
// dialog.

#include "AppDbTest.h"
#include "LookShots.h"
#include "uAppSession.h"
#include "uFindCode.h"
#include "uListGrid.h"
#include "uPubRoutines.h"
#include "uReaderCond.h"
#include "uReaderData.h"
#include "uReaderDataEdit.h"
#include "uReaderRules.h"
#include "uSqlDataSet.h"
#include "uVXDBGrid.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// Seeds each engine's database with two reader types, one department and five readers, and gives
// the tests three helpers. R003, R004 and R005 hold a quote, a percent sign and an underscore in
// their names, so searches can show these are matched as plain characters. R002 is the only
// teacher and the only stopped reader.
class ReaderTest : public AppDbTest {
protected:
    void SetUp() override
    {
        // The base opens the database first. When it was skipped or failed fatally, the early
        // return below keeps the seeding from running.
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both types get the same four numbers, so whichever type a reader has changes nothing the
        // tests look at.
        for (const char* type : {"学生", "教师"})
            db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, CeQty1, LimitDay1) VALUES (?, 5, 30, 2, 14)"_s,
                      {QString::fromUtf8(type)});
        // No reader belongs to this department, so a condition on it finds nobody. It is also the
        // editor's only department.
        db().exec(u"INSERT INTO Readerdept (Code) VALUES ('数学系')"_s);
        // Columns in order: code, name, Py, SortCode (the type), mobile phone and address. The
        // third column is what the pinyin searches match, e.g. "zs" finds R001.
        const char* readers[][6] = {
            {"R001", "张三", "zs", "学生", "13800001111", "一号楼"},
            {"R002", "张小明", "zxm", "教师", "", "二号楼"},
            {"R003", "O'Brien", "ob", "学生", "", ""},
            {"R004", "百分50%", "bf", "学生", "", ""},
            {"R005", "下划a_b", "xh", "学生", "", ""},
        };
        // The last bound value makes Isstop true for R002 alone, which the list shows as 是 and the
        // others as 否.
        for (const auto& r : readers)
            db().exec(u"INSERT INTO Readerinfo (Code, Name, Py, SortCode, HandTel, Addr, Isstop, BookQty) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"_s,
                      {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]), QString::fromUtf8(r[3]),
                       QString::fromUtf8(r[4]), QString::fromUtf8(r[5]), QString::fromUtf8(r[0]) == u"R002"_s});
    }
    // Runs a statement and returns its first column as text, in the order the statement gives, so
    // expected lists must match that order.
    QStringList codes(const QString& sql, const QVariantList& values = {})
    {
        QStringList out;
        auto q = db().exec(sql, values);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Walks the list's data set from first to last, collecting each row's code. It then moves back
    // to the first row, so a later Locate or Next starts from the top.
    static QStringList listed(TFrmReaderData& w)
    {
        QStringList out;
        TSqlDataSet* d = w.ADOqData;
        d->First();
        while (!d->Eof()) {
            out << d->FieldByName(u"Code"_s)->AsString();
            d->Next();
        }
        d->First();
        return out;
    }
    void loan(const char* table, const QString& rcode, const QString& state)
    {
        // The table name is spliced into the text, since an identifier cannot be a bound value.
        // Every row uses item X1, so only the reader and the state differ.
        db().exec(u"INSERT INTO %1 (Code, Rcode, State) VALUES ('X1', ?, ?)"_s.arg(QLatin1StringView(table)), {rcode, state});
    }
};
} // namespace

TEST_P(ReaderTest, TheListShowsTheFirstReadersByCodeWithoutThePicture)
{
    TFrmReaderData w;
    ShowActive(w);
    // The title, help topic, report file and key field must all match what the rest of the
    // application looks these up by.
    EXPECT_EQ(w.windowTitle(), u"读者管理"_s);
    EXPECT_EQ(w.HelpTopic, THelpTopic::Readers);
    EXPECT_EQ(w.ReportFile, u"ReaderData.rmf"_s);
    EXPECT_EQ(w.KeyField, u"Code"_s);
    // The readers come in code order, all five fitting in the first screen.
    EXPECT_EQ(listed(w), (QStringList{u"R001"_s, u"R002"_s, u"R003"_s, u"R004"_s, u"R005"_s}));
    // The count box shows how many rows the list holds.
    EXPECT_EQ(w.EditQty->text(), u"5"_s);
    EXPECT_EQ(w.ADOqData->MaxRows(), TFrmReaderData::FirstRows);
    // The list's statement leaves the picture column out, so the first screen does not load the
    // photos.
    EXPECT_EQ(w.ADOqData->FindField(u"PhotoBmp"_s), nullptr);
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"R002"_s));
    EXPECT_EQ(w.ADOqData->FieldByName(u"Isstop"_s)->DisplayText(), u"是"_s);
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"R001"_s));
    EXPECT_EQ(w.ADOqData->FieldByName(u"Isstop"_s)->DisplayText(), u"否"_s);
    // Waiting for the card printer and the import wizard.
    EXPECT_FALSE(w.BtExcel->isEnabled());
    EXPECT_FALSE(w.SBtCard->isEnabled());
    // Saves a screenshot of the list.
    SaveLook(w, u"readers_list.png"_s);
}

// The columns the list hands its exports (Excel, the printouts) keep each shown column's title,
// width and alignment: numbers to the right, as the grid shows them.
TEST_P(ReaderTest, TheColumnsTheListHandsItsExportsKeepTheirAlignment)
{
    TFrmReaderData w;
    ShowActive(w);
    TVXDBGrid* g = w.DBGrid1Grid;
    const QList<TListColumn> columns = w.DBGrid1->VisibleColumns();
    // Each exported column must pair with the grid column at the same index, so the counts must
    // match first.
    ASSERT_EQ(columns.size(), g->DataColCount());
    QStringList right;
    for (int i = 0; i < columns.size(); ++i) {
        const TVXColumn* shown = g->DataColumn(i);
        EXPECT_EQ(columns[i].caption, shown->Title()->Caption());
        EXPECT_EQ(columns[i].width, shown->Width());
        EXPECT_EQ(columns[i].alignment, shown->Alignment()) << columns[i].field.toStdString();
        if (columns[i].alignment & Qt::AlignRight)
            right << columns[i].field;
    }
    // With no right-aligned column, the alignment check above would pass without testing anything.
    EXPECT_FALSE(right.isEmpty()) << "the list shows numbers";
}

TEST_P(ReaderTest, TheCardPrinterGetsTheListsStatementNotItsRows)
{
    QString select;
    TSqlCondition condition;
    int maxRows = -1;
    // Replaces the card printer with a capture of the statement, condition and row cap it is
    // handed.
    ReaderListOutputs().PrintCards = [&](TFrmReaderData&, const QString& s, const TSqlCondition& c, const QString&, int m) {
        select = s;
        condition = c;
        maxRows = m;
    };
    TFrmReaderData w;
    ShowActive(w);
    // Read before any click, so it records the button's state on the first screen.
    const bool enabled = w.SBtCard->isEnabled();
    // The list opens on its first thousand readers: the cards are theirs.
    w.SBtCard->click();
    // The first screen is capped at a thousand rows, and the printer is told the same cap.
    EXPECT_EQ(maxRows, 1000);
    w.Editcode->setText(u"张"_s);
    // Return in the box runs the quick search.
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    w.SBtCard->click();
    // Cleared before the checks, because the hook holds references to this test's locals that die
    // when it returns.
    ReaderListOutputs() = {};
    EXPECT_TRUE(enabled);
    // A searched list has no cap, which the printer receives as 0.
    EXPECT_EQ(maxRows, 0);
    // Wraps the printer's statement and condition in a derived table and runs them. The printer
    // finds the same two readers the list shows, not a copy of the rows.
    EXPECT_EQ(codes(u"SELECT Code FROM ("_s + select + condition.whereClause() + u") t ORDER BY Code"_s, condition.values()),
              (QStringList{u"R001"_s, u"R002"_s}));
}

TEST_P(ReaderTest, TheQuickSearchFindsCodesNamesAndSearchCodesLiterally)
{
    // One text typed into the box and the codes the list must then show, in code order.
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"zs", {u"R001"_s}},                    // pinyin initials from the start
        {"张", {u"R001"_s, u"R002"_s}},         // the name containing it
        {"002", {u"R002"_s}},                   // the code containing it
        {"'", {u"R003"_s}},                     // a quote is a character
        {"%", {u"R004"_s}},                     // so are the wildcards
        {"_", {u"R005"_s}},
        {"", {u"R001"_s, u"R002"_s, u"R003"_s, u"R004"_s, u"R005"_s}},
        {"无人", {}},
    };
    TFrmReaderData w;
    ShowActive(w);
    // For each case, the count box must agree with the number of rows listed.
    for (const auto& c : cases) {
        w.Editcode->setText(QString::fromUtf8(c.text));
        QTest::keyClick(w.Editcode, Qt::Key_Return);
        EXPECT_EQ(listed(w), c.expected) << c.text;
        EXPECT_EQ(w.EditQty->text(), QString::number(c.expected.size())) << c.text;
    }
    // No case, not even the one finding nobody, shows a message.
    EXPECT_TRUE(seam.texts().isEmpty());
}

TEST_P(ReaderTest, TheQuickSearchRefusesTextTheDatabaseCannotStore)
{
    TFrmReaderData w;
    ShowActive(w);
    const QStringList all = listed(w);
    // The text ends in a NUL character. It is pasted, so it arrives through the same path as text
    // a user pastes.
    QApplication::clipboard()->setText(QStringLiteral("张") + QChar(u'\0'));
    w.Editcode->setFocus();
    QTest::keyClick(w.Editcode, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    // The search is refused with a message naming the box.
    EXPECT_EQ(seam.texts(), QStringList{u"“编号/姓名”中含有不能保存的字符，请清除后重新输入！"_s});
    // The list keeps what it showed before.
    EXPECT_EQ(listed(w), all);
    // Focus stays in the box so the text can be corrected.
    EXPECT_TRUE(w.Editcode->hasFocus());
}

TEST_P(ReaderTest, ASearchTextLongerThanItsColumnsIsRefusedAndTheListStays)
{
    // The box looks in the code and the name (20 characters) and the search codes (50).
    TFrmReaderData w;
    // A short search first, so it is visible that a refused search leaves this two-row result
    // alone.
    ShowActive(w);
    w.Editcode->setText(u"张"_s);
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    const QStringList shown = listed(w);
    ASSERT_EQ(shown, (QStringList{u"R001"_s, u"R002"_s}));
    // Every length tried is over the 50 allowed, from just over to far over.
    for (int n : {51, 1700, 5000}) {
        seam.clear();
        w.Editcode->setText(QString(n, u'张'));
        QTest::keyClick(w.Editcode, Qt::Key_Return);
        EXPECT_EQ(seam.texts(), QStringList{u"输入的编号/姓名超过50个字符！"_s}) << n;
        // The refused text is left selected in the box, ready to be typed over.
        EXPECT_EQ(w.Editcode->selectedText(), QString(n, u'张')) << n;
        EXPECT_EQ(listed(w), shown) << n;
        EXPECT_EQ(w.EditQty->text(), u"2"_s);
    }
    seam.clear();
    // Exactly 50 characters are accepted. No reader matches them, so the list ends up empty with
    // no message.
    w.Editcode->setText(QString(50, u'z'));
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_TRUE(listed(w).isEmpty());

    // The condition dialog says it and stays open with the terms typed.
    bool refusedThere = false;
    // The condition dialog runs modally, so this script is queued before the click and runs inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = w.findChild<TFrmReaderCond*>();
        ASSERT_NE(dlg, nullptr);
        seam.clear();
        dlg->EditName->setText(QString(5000, u'张'));
        QTest::mouseClick(dlg->BtConfirm, Qt::LeftButton);
        // Each refusal must leave the dialog open, show its own message, and put focus on the box
        // that is too long.
        refusedThere = dlg->isVisible() && seam.texts() == QStringList{u"输入的姓名超过50个字符！"_s}
                       && dlg->focusWidget() == dlg->EditName;
        dlg->EditName->setText(u"张"_s);
        // The name is made valid first, so that the address is the only term left to refuse: 101
        // characters against a limit of 100.
        dlg->EditAddr->setText(QString(101, u'楼'));
        seam.clear();
        QTest::mouseClick(dlg->BtConfirm, Qt::LeftButton);
        refusedThere = refusedThere && dlg->isVisible() && seam.texts() == QStringList{u"输入的地址超过100个字符！"_s}
                       && dlg->focusWidget() == dlg->EditAddr;
        // A department no list holds, typed into its list's box.
        dlg->EditAddr->clear();
        // 21 characters against the department's limit of 20.
        dlg->CmbDepartment->setEditText(QString(21, u'系'));
        seam.clear();
        QTest::mouseClick(dlg->BtConfirm, Qt::LeftButton);
        refusedThere = refusedThere && dlg->isVisible() && seam.texts() == QStringList{u"输入的部门超过20个字符！"_s}
                       && (dlg->focusWidget() == dlg->CmbDepartment || dlg->CmbDepartment->isAncestorOf(dlg->focusWidget()));
        // Cancel closes the dialog without searching.
        dlg->BtCancel->click();
    });
    w.BtFind->click();
    EXPECT_TRUE(refusedThere);
    // After the cancel, the list still shows the empty result of the 50-character search.
    EXPECT_TRUE(listed(w).isEmpty());
}

TEST_P(ReaderTest, TheConditionTermsHoldTogether)
{
    // Each case gives a set of terms and the codes its condition must find.
    const struct {
        TReaderTerms terms;
        QStringList expected;
    } cases[] = {
        // code, name, type, department, phone, address
        {{{}, u"张"_s, u"学生"_s, {}, {}, {}}, {u"R001"_s}},
        {{{}, u"zx"_s, {}, {}, {}, {}}, {u"R002"_s}},
        {{u"00"_s, {}, {}, {}, u"0000111"_s, {}}, {u"R001"_s}},
        {{{}, {}, {}, {}, {}, u"号楼"_s}, {u"R001"_s, u"R002"_s}},
        {{{}, u"'"_s, {}, {}, {}, {}}, {u"R003"_s}},
        {{{}, u"%"_s, {}, {}, {}, {}}, {u"R004"_s}},
        {{u"_"_s, {}, {}, {}, {}, {}}, {}},
        {{{}, {}, {}, u"数学系"_s, {}, {}}, {}},
        {{{}, {}, {}, {}, {}, {}}, {u"R001"_s, u"R002"_s, u"R003"_s, u"R004"_s, u"R005"_s}},
    };
    // The condition is built from the terms alone and run straight on Readerinfo, without the list
    // window.
    for (const auto& c : cases) {
        const TSqlCondition cond = TReaderRules::TermsCondition(Db(), c.terms);
        // The condition's text goes into the failure output, so a wrong match shows the SQL that
        // made it.
        EXPECT_EQ(codes(u"SELECT Code FROM Readerinfo"_s + cond.whereClause() + u" ORDER BY Code"_s, cond.values()), c.expected)
            << cond.sql().toStdString();
    }
}

TEST_P(ReaderTest, TheConditionDialogListsWhatItsTermsFind)
{
    TFrmReaderData w;
    ShowActive(w);
    bool shown = false;
    // The dialog runs modally: the script fills it once it is up.
    QTimer::singleShot(0, [&] {
        auto* dlg = w.findChild<TFrmReaderCond*>();
        ASSERT_NE(dlg, nullptr);
        shown = true;
        EXPECT_EQ(dlg->windowTitle(), u"查询条件"_s);
        EXPECT_EQ(dlg->LabelNote->text(), u"注意:姓名支持按简拼/五笔码查询!"_s);
        EXPECT_EQ(dlg->CmbSort->count(), 3);
        // The dialog opens with focus on the code box.
        EXPECT_EQ(dlg->focusWidget(), dlg->EditCode);
        SaveLook(*dlg, u"readers_cond.png"_s);
        // A name starting with z fits both R001 and R002. The 教师 type leaves only R002.
        dlg->EditName->setText(u"z"_s);
        dlg->CmbSort->setCurrentText(u"教师"_s);
        dlg->BtConfirm->click();
    });
    w.BtFind->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(listed(w), QStringList{u"R002"_s});
    EXPECT_EQ(w.EditQty->text(), u"1"_s);
}

TEST_P(ReaderTest, TheDeleteTakesTheHistoryAndRefusesWhileSomethingIsOut)
{
    // The two states a loan row can be given here: still out, or returned.
    const QString open = u"未还"_s;
    const QString back = u"已还"_s;
    // Each case holds what it puts in the loan tables, what happens while the delete question is
    // open, the messages expected in order, and whether R001 ends up deleted.
    const struct {
        const char* name;
        std::function<void()> setup;
        std::function<void()> meanwhile;   // while the question is open
        QStringList messages;
        bool deleted;
    } cases[] = {
        {"open book loan", [&] { loan("Borrowinfo", u"R001"_s, open); }, {}, {TReaderRules::OpenBookLoansMessage}, false},
        {"open periodical loan", [&] { loan("Borrowinfo1", u"R001"_s, open); }, {}, {TReaderRules::OpenMagzLoansMessage}, false},
        {"history only",
         [&] {
             loan("Borrowinfo", u"R001"_s, back);
             loan("Borrowinfo1", u"R001"_s, back);
         },
         {}, {TReaderRules::DeleteQuestion}, true},
        {"a loan made meanwhile", [] {}, [&] { loan("Borrowinfo1", u"R001"_s, open); },
         {TReaderRules::DeleteQuestion, TReaderRules::OpenMagzLoansMessage}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both loan tables are emptied before each case, so no case sees another's loans.
        db().exec(u"DELETE FROM Borrowinfo"_s);
        db().exec(u"DELETE FROM Borrowinfo1"_s);
        c.setup();
        seam.clear();
        // When the delete question is shown, the hook runs the case's meanwhile step, which puts a
        // loan in place between the question and the delete.
        seam.onMessage = [&](const TMsgBox& box) {
            if (box.text == TReaderRules::DeleteQuestion && c.meanwhile)
                c.meanwhile();
            return mbNone;
        };
        // The question is answered OK.
        seam.answers = {mbOk};
        TFrmReaderData w;
        ShowActive(w);
        ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"R001"_s));
        w.BtDelete->click();
        // Cleared before the next case, because the hook refers to the case it was set up for.
        seam.onMessage = {};
        EXPECT_EQ(seam.texts(), c.messages);
        const bool gone = codes(u"SELECT Code FROM Readerinfo WHERE Code = 'R001'"_s).isEmpty();
        EXPECT_EQ(gone, c.deleted);
        const QString loans = u"SELECT Rcode FROM Borrowinfo WHERE Rcode = 'R001' UNION ALL SELECT Rcode FROM Borrowinfo1 WHERE Rcode = 'R001'"_s;
        // A deleted reader's returned loans go with him; a reader who stays keeps his.
        EXPECT_EQ(codes(loans).isEmpty(), c.deleted);
        EXPECT_EQ(w.EditQty->text(), c.deleted ? u"4"_s : u"5"_s);
        // Puts R001 back with the few columns the next case needs.
        if (gone)
            db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R001', '张三', '学生')"_s);
    }
}

// Readers marked by numpad + with the cursor on another one: the question for several keeps
// that their loan history goes with them; a reader who must stay is named by his code and name
// before why, whether the list finds it before the question or inside the delete, and nobody goes.
TEST_P(ReaderTest, TheMarkedReadersGoWithTheirHistoryOrTheOneWhoMustStayIsNamed)
{
    const QString open = u"未还"_s;
    // The question for several marked readers gives their number and says their loan history goes
    // with them.
    const QString two = u"是否删除所选的 2 条记录,连同读者借书数据一起删除？"_s;
    const struct {
        const char* name;
        QStringList marked;
        std::function<void()> setup;
        std::function<void()> meanwhile;   // while the question is open
        QStringList messages;
        bool deleted;
    } cases[] = {
        {"two with their history",
         {u"R003"_s, u"R005"_s},
         [&] { loan("Borrowinfo", u"R003"_s, u"已还"_s); },
         {},
         {two},
         true},
        {"one with a book out among them",
         {u"R003"_s, u"R004"_s},
         [&] { loan("Borrowinfo", u"R004"_s, open); },
         {},
         {u"R004 百分50%：该读者还有未还图书,不能删除!"_s},
         false},
        {"a periodical lent meanwhile",
         {u"R003"_s, u"R005"_s},
         [] {},
         [&] { loan("Borrowinfo1", u"R005"_s, open); },
         {two, u"R005 下划a_b：该读者还有未还期刊,不能删除!"_s},
         false},
        {"one marked with a book out",
         {u"R004"_s},
         [&] { loan("Borrowinfo", u"R004"_s, open); },
         {},
         {u"R004 百分50%：该读者还有未还图书,不能删除!"_s},
         false},
        {"one marked", {u"R003"_s}, [] {}, {}, {TReaderRules::DeleteQuestion}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(u"DELETE FROM Borrowinfo"_s);
        db().exec(u"DELETE FROM Borrowinfo1"_s);
        c.setup();
        TFrmReaderData w;
        ShowActive(w);
        TVXDBGrid* g = w.DBGrid1Grid;
        g->setFocus();
        // Numpad + marks the row under the cursor, so each marked reader is found first and then
        // marked.
        for (const QString& code : c.marked) {
            ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, code));
            QTest::keyClick(g, Qt::Key_Plus, Qt::KeypadModifier);
        }
        // The cursor ends on R001, which is not marked. The delete must act on the marked rows,
        // and R001 must stay.
        ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"R001"_s));
        seam.clear();
        seam.onMessage = [&](const TMsgBox& box) {
            // Matches both the question for several readers and the one for a single reader, since
            // both start this way.
            if (box.text.startsWith(u"是否删除"_s) && c.meanwhile)
                c.meanwhile();
            return mbNone;
        };
        seam.answers = {mbOk};
        QTest::mouseClick(w.BtDelete, Qt::LeftButton);
        seam.onMessage = {};
        EXPECT_EQ(seam.texts(), c.messages);
        // Turns the marked codes into a quoted IN list, e.g. R003 and R005 become 'R003','R005'.
        const QString marked = u"'"_s + c.marked.join(u"','"_s) + u"'"_s;
        EXPECT_EQ(codes(u"SELECT Code FROM Readerinfo WHERE Code IN (%1)"_s.arg(marked)).isEmpty(), c.deleted);
        EXPECT_EQ(
            codes(
                u"SELECT Rcode FROM Borrowinfo WHERE Rcode IN (%1) UNION ALL SELECT Rcode FROM Borrowinfo1 WHERE Rcode IN (%1)"_s
                    .arg(marked))
                .isEmpty(),
            c.deleted);
        // The unmarked reader under the cursor survives in every case.
        EXPECT_EQ(codes(u"SELECT Code FROM Readerinfo WHERE Code = 'R001'"_s), QStringList{u"R001"_s});
        // Puts back R003 and R005 under their seeded names. These are the only readers any
        // deleting case removes.
        if (c.deleted)
            for (const QString& code : c.marked)
                db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode) VALUES (?, ?, '学生')"_s,
                          {code, code == u"R003"_s ? u"O'Brien"_s : u"下划a_b"_s});
    }
}

TEST_P(ReaderTest, AddingRefusesADuplicateInAnyCaseAndPresetsTheNewReader)
{
    TFrmReaderDataEdit dlg;
    // AddMode 1 opens the editor for a new reader; 2 edits the reader named by KeyField and
    // KeyValue.
    dlg.AddMode = 1;
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), u"读者信息"_s);
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditCode);
    // A new reader's registration date starts at the session's business date.
    EXPECT_EQ(dlg.DBDateTimeEditEh1->date(), AppSession().businessDate);
    EXPECT_FALSE(dlg.ChkStop->isChecked());
    EXPECT_EQ(dlg.CmbDept->count(), 1);
    SaveLook(dlg, u"readers_edit.png"_s);
    // r001 differs from R001 only in case and is still refused as taken once focus leaves the box,
    // which then empties.
    dlg.EditCode->setText(u"r001"_s);
    QTest::keyClick(dlg.EditCode, Qt::Key_Tab);
    EXPECT_EQ(seam.texts(), QStringList{TReaderRules::CodeTakenMessage});
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());

    // Required fields, then an unknown type.
    seam.clear();
    // Saving with the code and name empty is refused.
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{TReaderRules::RequiredMessage});
    dlg.EditCode->setText(u"R010"_s);
    dlg.EditName->setText(u"王五"_s);
    dlg.EditSort->setFocus();
    // A type not in ReaderType is refused on leaving its box, and the box empties.
    dlg.EditSort->setText(u"外宾"_s);
    seam.clear();
    QTest::keyClick(dlg.EditSort, Qt::Key_Tab);
    EXPECT_EQ(seam.texts(), QStringList{TReaderRules::NoTypeMessage});
    EXPECT_TRUE(dlg.EditSort->text().isEmpty());
    dlg.EditSort->setText(u"学生"_s);
    // Enter in the remarks goes to 保存增加.
    dlg.DBEdit3->setFocus();
    QTest::keyClick(dlg.DBEdit3, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.BtSaveAdd);
    seam.clear();
    // Saving this way leaves the dialog open for the next reader and records the code it saved.
    dlg.BtSaveAdd->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(dlg.LastSavedCode, u"R010"_s);
    // The next reader starts afresh.
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());
    EXPECT_EQ(dlg.DBDateTimeEditEh1->date(), AppSession().businessDate);
    QString py, wbh, wb;
    // Works out the pinyin code the editor should have stored for the name.
    GetPyWbCodes(u"王五"_s, py, wbh, wb);
    auto q = db().exec(u"SELECT Name, SortCode, RegDate, Isstop, Py FROM Readerinfo WHERE Code = 'R010'"_s);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"王五"_s);
    // The stored row has the business date as registration date, is not stopped, and carries the
    // computed pinyin.
    EXPECT_EQ(q.value(2).toDate(), AppSession().businessDate);
    EXPECT_FALSE(q.value(3).toBool());
    EXPECT_EQ(q.value(4).toString(), py);
}

TEST_P(ReaderTest, ADepositThatIsNoNumberIsRefusedNamingItsBox)
{
    TFrmReaderDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    dlg.EditCode->setText(u"R011"_s);
    dlg.EditName->setText(u"赵六"_s);
    dlg.EditSort->setText(u"学生"_s);
    // A deposit that is not a number.
    dlg.EditDeposum->setText(u"xyz"_s);
    dlg.BtSaveExit->click();
    // Exactly one message, naming the deposit box. The dialog stays open and nothing is saved.
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_TRUE(seam.lastText().contains(u"“押金”"_s)) << seam.lastText().toStdString();
    EXPECT_TRUE(dlg.isVisible());
    // With no matching row, scalar returns an invalid value.
    EXPECT_FALSE(db().scalar(u"SELECT 1 FROM Readerinfo WHERE Code = 'R011'"_s).isValid());
}

TEST_P(ReaderTest, EditingToAnotherReadersCodeBringsTheOldCodeBack)
{
    TFrmReaderDataEdit dlg;
    dlg.AddMode = 2;
    dlg.KeyField = u"Code"_s;
    dlg.KeyValue = u"R001"_s;
    ShowActive(dlg);
    dlg.EditCode->setFocus();
    // Another reader's code, in a different case, is refused, and the box gets the reader's own
    // code back.
    dlg.EditCode->setText(u"r002"_s);
    QTest::keyClick(dlg.EditCode, Qt::Key_Tab);
    EXPECT_EQ(seam.texts(), QStringList{TReaderRules::CodeTakenMessage});
    EXPECT_EQ(dlg.EditCode->text(), u"R001"_s);
    // Its own code in another case is no duplicate.
    seam.clear();
    dlg.EditCode->setFocus();
    // The reader's own code with only its case changed is accepted without a message.
    dlg.EditCode->setText(u"r001"_s);
    QTest::keyClick(dlg.EditCode, Qt::Key_Tab);
    EXPECT_TRUE(seam.texts().isEmpty());
}

TEST_P(ReaderTest, AChangedCodeTakesTheLoansAndWriteOffsAlong)
{
    // Each case lists the codes typed in turn, whether it adds a new reader, whether the save is
    // made to fail, and who owns the loans afterwards.
    const struct {
        const char* name;
        QStringList typed;      // codes typed in turn into the box of R001
        bool add;               // a new reader instead
        bool fail;              // the save fails
        QString owner;          // who has the loans afterwards
    } cases[] = {
        {"A to B", {u"R100"_s}, false, false, u"R100"_s},
        {"A to B to C", {u"R100"_s, u"R200"_s}, false, false, u"R200"_s},
        {"unchanged", {}, false, false, u"R001"_s},
        {"forced failure", {u"R100"_s}, false, true, u"R001"_s},
        {"add beside an empty-Rcode loan", {u"R300"_s}, true, false, u"R001"_s},
    };
    // The loan and write-off tables whose RCode must follow a changed code.
    const char* tables[] = {"Borrowinfo", "Borrowinfo1", "BookReject", "MagzReject"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four tables are emptied at the start of each case.
        for (const char* t : tables)
            db().exec(u"DELETE FROM %1"_s.arg(QLatin1StringView(t)));
        // Gives 张三 the code R001 back after a case renamed him, and removes the reader the add
        // case created.
        db().exec(u"UPDATE Readerinfo SET Code = 'R001' WHERE Name = '张三'"_s);
        db().exec(u"DELETE FROM Readerinfo WHERE Code = 'R300'"_s);
        // R001 has a returned and an open book loan and a returned periodical loan. A fourth loan
        // has no reader and must never be given one.
        loan("Borrowinfo", u"R001"_s, u"已还"_s);
        loan("Borrowinfo", u"R001"_s, u"未还"_s);
        loan("Borrowinfo1", u"R001"_s, u"已还"_s);
        loan("Borrowinfo", QString(), u"已还"_s);
        // One write-off of each kind for R001.
        for (const char* t : {"BookReject", "MagzReject"})
            db().exec(u"INSERT INTO %1 (Code, RCode) VALUES ('X1', 'R001')"_s.arg(QLatin1StringView(t)));
        seam.clear();
        TFrmReaderDataEdit dlg;
        dlg.AddMode = c.add ? 1 : 2;
        dlg.KeyField = u"Code"_s;
        dlg.KeyValue = u"R001"_s;
        ShowActive(dlg);
        // Typing several codes in turn means only the last one typed counts, e.g. R100 then R200
        // leaves the loans with R200.
        for (const QString& code : c.typed) {
            dlg.EditCode->setFocus();
            dlg.EditCode->setText(code);
            QTest::keyClick(dlg.EditCode, Qt::Key_Tab);
        }
        if (c.add) {
            dlg.EditName->setText(u"新读者"_s);
            dlg.EditSort->setText(u"学生"_s);
        }
        // The table is renamed so that its part of the save fails.
        if (c.fail)
            db().execDirect(u"ALTER TABLE MagzReject RENAME TO MagzRejectAway"_s);
        dlg.BtSaveExit->click();
        if (c.fail) {
            // A failed save leaves the dialog open with the typed code. Rejecting it ends the
            // case.
            EXPECT_EQ(seam.texts(), QStringList{u"存盘失败！"_s});
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.EditCode->text(), u"R100"_s);
            dlg.reject();
        } else {
            EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        }
        // On failure the renamed table cannot be read, so the other three are checked. They must
        // still show R001, so none of the save is kept.
        const QStringList last = c.fail ? QStringList{u"Borrowinfo"_s, u"Borrowinfo1"_s, u"BookReject"_s}
                                     : QStringList{u"Borrowinfo"_s, u"Borrowinfo1"_s, u"BookReject"_s, u"MagzReject"_s};
        for (const QString& t : last)
            EXPECT_EQ(codes(u"SELECT DISTINCT RCode FROM %1 WHERE RCode <> '' ORDER BY RCode"_s.arg(t)), QStringList{c.owner}) << t.toStdString();
        // The reader-less loan is still there, still without a reader.
        EXPECT_EQ(codes(u"SELECT Code FROM Borrowinfo WHERE RCode IS NULL OR RCode = ''"_s).size(), 1);
        // The table is renamed back so that later cases can find it.
        if (c.fail)
            db().execDirect(u"ALTER TABLE MagzRejectAway RENAME TO MagzReject"_s);
    }
}

TEST_P(ReaderTest, TheEditorLeavesTheDesksCountersAlone)
{
    TFrmReaderDataEdit dlg;
    dlg.AddMode = 2;
    dlg.KeyField = u"Code"_s;
    dlg.KeyValue = u"R001"_s;
    ShowActive(dlg);
    // The editor loads the counter as 0.
    EXPECT_EQ(dlg.EditBookQty->text(), u"0"_s);
    // Another workstation lends to the reader while the editor is open.
    db().exec(u"UPDATE Readerinfo SET BookQty = 3, Times = 7 WHERE Code = 'R001'"_s);
    dlg.EditName->setText(u"张三丰"_s);
    // Saving only the changed name must not write the loaded 0 back over the counters.
    dlg.BtSaveExit->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    auto q = db().exec(u"SELECT Name, BookQty, Times FROM Readerinfo WHERE Code = 'R001'"_s);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"张三丰"_s);
    // The counts set by the other workstation survive the save.
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_EQ(q.value(2).toInt(), 7);
}

TEST_P(ReaderTest, ThePictureIsKeptUntilCleared)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(u"p.png"_s);
    // A small solid image saved as a file that is a real picture.
    QImage img(8, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(picture));
    // A file with a picture's extension but no picture in it.
    const QString junk = dir.filePath(u"junk.jpg"_s);
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // The file's exact bytes, to compare with what the row stores.
    QByteArray bytes;
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    // The row's stored picture path and picture bytes.
    auto stored = [&] {
        auto q = db().exec(u"SELECT Photo, PhotoBmp FROM Readerinfo WHERE Code = 'R001'"_s);
        EXPECT_TRUE(q.next());
        return std::pair{q.value(0).toString(), q.value(1).toByteArray()};
    };
    // Opens R001 in the editor, runs the given steps and saves.
    auto edit = [&](const std::function<void(TFrmReaderDataEdit&)>& act) {
        TFrmReaderDataEdit dlg;
        dlg.AddMode = 2;
        dlg.KeyField = u"Code"_s;
        dlg.KeyValue = u"R001"_s;
        ShowActive(dlg);
        act(dlg);
        dlg.BtSaveExit->click();
    };
    // A picture whose path is longer than the row keeps: the desks, which find it by its path,
    // would not.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QString(150, u'd')));
    const QString deep = dir.filePath(QString(150, u'd') + u"/p.png"_s);
    ASSERT_TRUE(img.save(deep));
    edit([&](TFrmReaderDataEdit& dlg) {
        seam.fileNames = {deep};
        dlg.SBtIn->click();
        // Refused with a message built from 150, and no picture is loaded.
        EXPECT_EQ(seam.texts(), QStringList{TFrmReaderDataEdit::PhotoPathTooLong(150)});
        EXPECT_TRUE(dlg.Image1->pixmap().isNull());
        seam.clear();
        seam.fileNames = {junk};
        dlg.SBtIn->click();
        // A file that cannot be read as a picture is refused with its own message.
        EXPECT_EQ(seam.texts(), QStringList{TFrmReaderDataEdit::PhotoUnreadable});
        seam.clear();
        seam.fileNames = {picture};
        dlg.SBtIn->click();
        EXPECT_FALSE(dlg.Image1->pixmap().isNull());
        // A photo dialog: it starts where the last photo was picked.
        ASSERT_EQ(seam.fileRequests.size(), 1);
        EXPECT_EQ(seam.fileRequests[0].kind, TFileKind::Photo);
    });
    // The save stores the picked picture's path together with its file bytes unchanged.
    EXPECT_EQ(stored(), std::pair(picture, bytes));
    edit([&](TFrmReaderDataEdit& dlg) {
        EXPECT_FALSE(dlg.Image1->pixmap().isNull());
        SaveLook(dlg, u"readers_edit_photo.png"_s);
        dlg.EditName->setText(u"张叁"_s);
    });
    // Editing only the name keeps the picture as it was.
    EXPECT_EQ(stored(), std::pair(picture, bytes));
    // This button clears the picture; the save then stores an empty path and no bytes.
    edit([&](TFrmReaderDataEdit& dlg) { dlg.SpeedButton2->click(); });
    EXPECT_EQ(stored(), std::pair(QString(), QByteArray()));
    EXPECT_TRUE(seam.texts().isEmpty());
}

TEST_P(ReaderTest, TheListFindsTheReaderItAddedOrEditedAgain)
{
    TFrmReaderData w;
    ShowActive(w);
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"R003"_s));
    // The editor runs modally: the script fills it once it is up.
    auto fill = [&](const std::function<void(TFrmReaderDataEdit&)>& act) {
        // act is copied into the timer's lambda, because the timer fires during the click's modal
        // loop, after fill has returned.
        QTimer::singleShot(0, [&w, act] {
            auto* dlg = w.findChild<TFrmReaderDataEdit*>();
            ASSERT_NE(dlg, nullptr);
            act(*dlg);
            dlg->BtSaveExit->click();
            // A refused save leaves the dialog open. Rejecting it ends the modal loop, so the test
            // goes on instead of waiting.
            if (dlg->isVisible())
                dlg->reject();
        });
    };
    fill([](TFrmReaderDataEdit& dlg) {
        dlg.EditCode->setText(u"R000"_s);
        dlg.EditName->setText(u"赵六"_s);
        dlg.EditSort->setText(u"教师"_s);
    });
    w.BtAdd->click();
    // After the add, the list shows the new reader as current and counts six readers.
    EXPECT_EQ(w.CurrentCode(), u"R000"_s);
    EXPECT_EQ(w.EditQty->text(), u"6"_s);

    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"R004"_s));
    fill([](TFrmReaderDataEdit& dlg) {
        // The edit opens on the reader under the cursor.
        EXPECT_EQ(dlg.EditCode->text(), u"R004"_s);
        dlg.EditCode->setText(u"R999"_s);
    });
    w.BtEdit->click();
    // The list follows the reader to his new code.
    EXPECT_EQ(w.CurrentCode(), u"R999"_s);
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
}

TEST_P(ReaderTest, F5OnTheTypeChoosesItAndOverlongTextKeepsTheInput)
{
    TFrmReaderDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    // The code picker runs modally. The queued script finds it among the top-level windows,
    // chooses 教师 and accepts. If no picker is up, it closes the editor so the test ends.
    QTimer::singleShot(0, [&dlg] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<TFrmFindCode*>(top); picker && picker->isVisible()) {
                picker->ResultCode = u"教师"_s;
                picker->accept();
                return;
            }
        dlg.reject();
    });
    dlg.EditSort->setFocus();
    // F5 in the type box opens the code picker.
    QTest::keyClick(dlg.EditSort, Qt::Key_F5);
    EXPECT_EQ(dlg.EditSort->text(), u"教师"_s);
    EXPECT_TRUE(dlg.isVisible());

    // Longer than the column: refused before the save on either engine, naming the box and its
    // limit; the input stays.
    const QString longName(40, u'长');
    dlg.EditCode->setText(u"R050"_s);
    dlg.EditName->setText(longName);
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{u"输入的读者姓名超过20个字符！"_s});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.EditName->text(), longName);
    // Nothing is written before the refusal.
    EXPECT_TRUE(codes(u"SELECT Code FROM Readerinfo WHERE Code = 'R050'"_s).isEmpty());
}

namespace {
// Another workstation takes the code between the dialog's check and its save.
class TRacingEdit : public TFrmReaderDataEdit {
public:
    // Runs once, just after a successful check and before the save.
    std::function<void()> meanwhile;
    bool CheckInput() override
    {
        // The base check's answer is returned unchanged. The step runs only when that check
        // passed.
        const bool ok = TFrmReaderDataEdit::CheckInput();
        // exchange empties the member before calling it, so a second check does not run the step
        // again.
        if (ok && meanwhile)
            std::exchange(meanwhile, {})();
        return ok;
    }
};
} // namespace

TEST_P(ReaderTest, ACodeTakenMeanwhileIsRefusedInsideTheSave)
{
    const struct {
        const char* name;
        int addMode;
        QString code;
    } cases[] = {{"add", 1, u"R060"_s}, {"edit", 2, u"R061"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seam.clear();
        // A returned loan of R001, so the edit case can show the refused save moved no loan to the
        // new code.
        loan("Borrowinfo", u"R001"_s, u"已还"_s);
        TRacingEdit dlg;
        dlg.AddMode = c.addMode;
        dlg.KeyField = u"Code"_s;
        dlg.KeyValue = u"R001"_s;
        ShowActive(dlg);
        dlg.EditCode->setText(c.code);
        dlg.EditName->setText(u"钱七"_s);
        dlg.EditSort->setText(u"学生"_s);
        dlg.meanwhile = [&] {
            // The other workstation's code differs only in case, so it still counts as the same
            // code.
            db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode) VALUES (?, '他人', '学生')"_s, {c.code.toLower()});
        };
        dlg.BtSaveExit->click();
        EXPECT_EQ(seam.texts(), QStringList{TReaderRules::CodeTakenMessage});
        EXPECT_TRUE(dlg.isVisible());
        // Only the other workstation's reader holds the code.
        EXPECT_EQ(codes(u"SELECT Name FROM Readerinfo WHERE lower(Code) = lower(?)"_s, {c.code}), QStringList{u"他人"_s});
        // No loan left R001.
        EXPECT_TRUE(codes(u"SELECT RCode FROM Borrowinfo WHERE RCode <> 'R001'"_s).isEmpty());
        dlg.reject();
    }
}

// A title click on 读者姓名 lists every reader by pinyin for every character, as ICU's collation
// for Chinese has it (computed here by Qt's collator), a few rows at a time along the names'
// index, forward and back; read again, the list stays on its reader.
TEST_P(ReaderTest, ATitleClickListsTheReadersByPinyinForEveryCharacter)
{
    // Only the readers inserted below are left.
    db().execDirect(u"DELETE FROM Readerinfo"_s);
    // The names mix Chinese, Latin letters in both cases and a digit, and 张伟 appears twice.
    const QStringList names{u"张伟"_s, u"王婧"_s, u"赵琦"_s, u"李昊"_s, u"周玥"_s, u"阿姨"_s, u"蔡超怡"_s, u"蔡超志"_s,
                            u"Zoe"_s,  u"adam"_s, u"3号"_s,  u"Li婧"_s, u"婧"_s,   u"张"_s,   u"怡"_s,   u"张伟"_s};
    {
        TTransaction tx(db());
        // Codes are padded to three digits, e.g. index 7 gives R007, so code order follows
        // insertion order.
        for (qsizetype i = 0; i < names.size(); ++i)
            db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode) VALUES (?, ?, '学生')"_s, {u"R%1"_s.arg(i, 3, 10, QChar(u'0')), names[i]});
        tx.commit();
    }
    QList<std::pair<QString, QString>> rows;
    for (auto q = db().exec(u"SELECT Name, Code FROM Readerinfo ORDER BY Id"_s); q.next();)
        rows.append({q.value(0).toString(), q.value(1).toString()});
    const QCollator zh{QLocale(QLocale::Chinese, QLocale::China)};
    // The stable sort keeps equal names in Id order, so the two 张伟 rows are expected in the order
    // they were inserted.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return zh.compare(a.first, b.first) < 0; });
    QStringList ascending;
    for (const auto& r : rows)
        ascending << r.second;
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    TFrmReaderData w;
    // Three rows a page and a window of six, so the 16 readers take several pages both forward and
    // back.
    w.PageSize = 3;
    w.WindowRows = 6;
    ShowActive(w);
    w.Editcode->clear();
    w.SbtFindClick();   // every reader, read a page at a time
    const int column = w.DBGrid1->ColumnOfField(u"Name"_s);
    ASSERT_GE(column, 0);
    // A first click on the name's title sorts ascending; a second click, below, sorts descending.
    w.DBGrid1TitleClick(column);
    EXPECT_EQ(listed(w), ascending);
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, ascending[9]));
    // The list is read again and must stay on the same reader, then step on to the next reader by
    // name.
    w.RequeryAndLocate(w.CurrentCode());
    EXPECT_EQ(w.CurrentCode(), ascending[9]);
    w.ADOqData->Next();
    EXPECT_EQ(w.CurrentCode(), ascending[10]);
    w.DBGrid1TitleClick(column);
    EXPECT_EQ(listed(w), descending);
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
}

// Runs every test above once for each database engine.
ZERDO_INSTANTIATE_ENGINES(ReaderTest);
