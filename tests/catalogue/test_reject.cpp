// The write-offs of books and periodicals on both engines: the save marks the copy written off
// in the save's transaction, the copy box fills the display boxes and re-defaults the amount,
// a changed code gives the copy named before its state back, and the list's delete undoes a
// write-off to an empty state or, with an open loan, to "外借".

#include "CatalogueTest.h"
#include "uAppSession.h"
#include "uBookRejectDataEdit.h"
#include "uFindBook.h"
#include "uFindReader.h"
#include "uMagzRejectDataEdit.h"
#include "uRejectData.h"
#include "uRejectRules.h"
#include "uSqlDataSet.h"
#include "LookShots.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// RejectTest seeds two readers, three books (B3 has no price) and one periodical issue, and each
// test writes its write-off rows itself.
class RejectTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(u"INSERT INTO Readerinfo (Code, Name) VALUES ('R1', '张三'), ('R2', '李四')"_s);
        db().exec(u"INSERT INTO Bookinfo (Code, Name, Publisher, BookPrice) VALUES ('B1', '数据库', '社甲', 12.5), ('B2', '网络', '社乙', 30), ('B3', '算法', '社丙', NULL)"_s);
        db().exec(u"INSERT INTO Magzinfo (Code, Name, Writer, Orderyear, PeriodNo, BookPrice) VALUES ('M1', '读者', '编辑部甲', '2026', '3', 8)"_s);
    }
    // The table name is placed into the text because a placeholder binds only values, and callers
    // pass fixed names. A missing row and an empty state both read as an empty string.
    QString stateOf(const QString& table, const QString& code)
    {
        return db().scalar(u"SELECT IsOut FROM %1 WHERE Code = ?"_s.arg(table), {code}).toString();
    }
    // Each row is written as "Code/RName". A write-off with no reader gives an empty name after
    // the slash, for example "B2/".
    static QStringList listed(TFrmRejectData& w)
    {
        return ListedRows(w.ADOqData, [](TSqlDataSet* d) {
            return d->FieldByName(u"Code"_s)->AsString() + u'/' + d->FieldByName(u"RName"_s)->AsString();
        });
    }
};
} // namespace

TEST_P(RejectTest, TheSaveMarksTheCopyWrittenOffAndTheBoxesShowTheCopyAndReader)
{
    TFrmBookRejectDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), u"图书报废"_s);
    // Focus starts in the reader box and, once the reader is left, moves on to the copy code box.
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditRcode);
    EXPECT_EQ(dlg.DTPRejectDate->date(), AppSession().businessDate);
    // The year box is hidden in the book editor, and the periodical editor fills it from the
    // issue.
    EXPECT_FALSE(dlg.EditYear->isVisible());
    SaveLook(dlg, u"reject_edit.png"_s);
    leave(dlg.EditRcode, u"R1"_s);
    EXPECT_EQ(dlg.EditRName->text(), u"张三"_s);
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditBCode);
    struct Case {
        QString code, name, publisher, amount;
    };
    // The amount follows the copy on every exit, over a typed one; an unknown copy empties all.
    const QList<Case> cases{
        {u"B1"_s, u"数据库"_s, u"社甲"_s, u"12.50"_s},
        {u"B2"_s, u"网络"_s, u"社乙"_s, u"30.00"_s},
        {u"B3"_s, u"算法"_s, u"社丙"_s, u""_s},
        {u"X9"_s, u""_s, u""_s, u""_s},
        {u"B1"_s, u"数据库"_s, u"社甲"_s, u"12.50"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // The box is set to 99 before each exit so that a kept typed amount would show. The
        // expected amount is the copy's price with two decimals, so 12.5 gives "12.50". B3's NULL
        // price and the unknown X9 both give an empty amount.
        dlg.EditRejectsum->setText(u"99"_s);
        leave(dlg.EditBCode, c.code);
        EXPECT_EQ(dlg.EditBName->text(), c.name);
        EXPECT_EQ(dlg.EditPublisher->text(), c.publisher);
        EXPECT_EQ(dlg.EditRejectsum->text(), c.amount);
    }
    // An amount typed after the last exit is kept and saved as 10 rather than the price.
    dlg.EditRejectsum->setText(u"10"_s);
    dlg.BtSaveExit->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(stateOf(u"Bookinfo"_s, u"B1"_s), u"报废"_s);
    auto q = db().exec(u"SELECT RCode, Finesum, RejectDate FROM BookReject WHERE Code = 'B1'"_s);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"R1"_s);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 10);
    // toDate turns the value each engine stores back into a date for the comparison.
    EXPECT_EQ(TDbConnection::toDate(q.value(2)), AppSession().businessDate);
    EXPECT_EQ(dlg.LastSavedCode, u"B1"_s);
}

TEST_P(RejectTest, ACodeWithoutACopyOrReaderStillSavesAndBadInputWritesNothing)
{
    {
        TFrmMagzRejectDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        EXPECT_EQ(dlg.windowTitle(), u"期刊报废"_s);
        // A periodical copy fills its writer into the publisher box, along with its year and
        // period number.
        leave(dlg.EditBCode, u"M1"_s);
        EXPECT_EQ(dlg.EditBName->text(), u"读者"_s);
        EXPECT_EQ(dlg.EditPublisher->text(), u"编辑部甲"_s);
        EXPECT_EQ(dlg.EditYear->text(), u"2026"_s);
        EXPECT_EQ(dlg.EditNo->text(), u"3"_s);
        SaveLook(dlg, u"reject_edit_magz.png"_s);
        // An unknown code empties the display boxes, yet the save still goes through, and the row
        // is written with RCode NULL.
        leave(dlg.EditBCode, u"M404"_s);
        EXPECT_TRUE(dlg.EditBName->text().isEmpty());
        dlg.BtSaveExit->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(values(u"SELECT Code FROM MagzReject WHERE RCode IS NULL"_s), QStringList{u"M404"_s});
    TFrmMagzRejectData w;
    ShowActive(w);
    SaveLook(w, u"reject_list_magz.png"_s);
    EXPECT_EQ(listed(w), QStringList{u"M404/"_s});

    struct Case {
        const char* what;
        QString code, amount, remarks;
        QStringList messages;
    };
    // An empty code gets RequiredMessage. A non-numeric amount gets exactly one message whose text
    // is not pinned here. 201 characters of remarks go one over the 200 limit.
    const QList<Case> cases{
        {"no code", u""_s, u"1"_s, u""_s, {TRejectRules::RequiredMessage}},
        {"amount not a number", u"B1"_s, u"abc"_s, u""_s, {}},
        {"remarks too long", u"B1"_s, u"1"_s, QString(201, u'字'), {u"输入的备注超过200个字符！"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seam.clear();
        TFrmBookRejectDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.EditBCode->setText(c.code);
        dlg.EditRejectsum->setText(c.amount);
        dlg.DBEdit1->setText(c.remarks);
        dlg.BtSaveExit->click();
        if (!c.messages.isEmpty())
            EXPECT_EQ(seam.texts(), c.messages);
        else
            EXPECT_EQ(seam.texts().size(), 1);
        // The refusal leaves the dialog open, writes no write-off row and leaves B1's state empty.
        // reject() closes the dialog before it is destroyed.
        EXPECT_TRUE(dlg.isVisible());
        dlg.reject();
        EXPECT_TRUE(values(u"SELECT Code FROM BookReject"_s).isEmpty());
        EXPECT_TRUE(stateOf(u"Bookinfo"_s, u"B1"_s).isEmpty());
    }
}

TEST_P(RejectTest, AChangedCodeGivesTheCopyNamedBeforeItsStateBack)
{
    struct Case {
        const char* what;
        bool secondRow;      // another write-off still names B1
        QString oldState;
    };
    // When no other write-off names B1, its state goes back to empty. When another row still names
    // B1, its state stays '报废'.
    const QList<Case> cases{{"only row", false, u""_s}, {"another row names it", true, u"报废"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset runs at the start of each case because the first case's save marked B2 and
        // changed the rows.
        db().exec(u"DELETE FROM BookReject"_s);
        db().exec(u"UPDATE Bookinfo SET IsOut = '报废' WHERE Code = 'B1'"_s);
        db().exec(u"UPDATE Bookinfo SET IsOut = '' WHERE Code = 'B2'"_s);
        db().exec(u"INSERT INTO BookReject (Code, RCode, Remarks) VALUES ('B1', 'R1', '甲')"_s);
        if (c.secondRow)
            db().exec(u"INSERT INTO BookReject (Code, RCode, Remarks) VALUES ('B1', 'R2', '乙')"_s);
        TFrmBookRejectDataEdit dlg;
        dlg.AddMode = 2;
        dlg.KeyField = u"Id"_s;
        // The editor loads the '甲' row by its Id, which is the first and only value of that query.
        dlg.KeyValue = values(u"SELECT Id FROM BookReject WHERE Remarks = '甲'"_s).value(0);
        ShowActive(dlg);
        EXPECT_EQ(dlg.EditBName->text(), u"数据库"_s);
        EXPECT_EQ(dlg.EditRName->text(), u"张三"_s);
        // Changing the code to B2 makes the save mark B2 and decide B1's state again from the rows
        // left.
        leave(dlg.EditBCode, u"B2"_s);
        dlg.BtSaveExit->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_EQ(stateOf(u"Bookinfo"_s, u"B2"_s), u"报废"_s);
        EXPECT_EQ(stateOf(u"Bookinfo"_s, u"B1"_s), c.oldState);
    }
}

TEST_P(RejectTest, TheListUndoesAWriteOffToTheStateItHadAndAFailureChangesNothing)
{
    db().exec(u"UPDATE Bookinfo SET IsOut = '报废' WHERE Code IN ('B1', 'B2')"_s);
    // B2 has two write-offs, one of them without a reader, and both go with a single delete.
    db().exec(u"INSERT INTO BookReject (Code, RCode) VALUES ('B1', 'R1'), ('B2', 'R2'), ('B2', NULL)"_s);
    // B2's unreturned loan decides its '外借' state after the undo, while B1's returned loan does
    // not count.
    db().exec(u"INSERT INTO Borrowinfo (Code, Rcode, State) VALUES ('B2', 'R2', '未还'), ('B1', 'R1', '已还')"_s);
    TFrmBookRejectData w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), u"图书报废"_s);
    EXPECT_EQ(listed(w), (QStringList{u"B1/张三"_s, u"B2/李四"_s, u"B2/"_s}));
    SaveLook(w, u"reject_list.png"_s);
    // The filter: the copy code first, else the reader code.
    struct Filter {
        QString book, reader;
        QStringList found;
    };
    // "1" is a containment match on the copy code and finds B1, while R2 is ignored because a book
    // text is given. "%" is taken literally and finds nothing. Two empty boxes list every row.
    for (const Filter& f : QList<Filter>{{u"1"_s, u"R2"_s, {u"B1/张三"_s}},
                                         {u""_s, u"R2"_s, {u"B2/李四"_s}},
                                         {u"%"_s, u""_s, {}},
                                         {u""_s, u""_s, {u"B1/张三"_s, u"B2/李四"_s, u"B2/"_s}}}) {
        w.EditBook->setText(f.book);
        w.EditReader->setText(f.reader);
        w.SbtFindClick();
        EXPECT_EQ(listed(w), f.found);
    }
    // A forced failure: state and rows stay.
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"B1"_s));
    // Renaming the table makes the delete's write fail. The name is restored before any assertion,
    // so that an early return cannot leave the table missing for later steps.
    db().execDirect(u"ALTER TABLE BookReject RENAME TO BookRejectAway"_s);
    // The delete asks for confirmation first, and the queued mbOk answers it.
    seam.answers.push_back(mbOk);
    w.BtDeleteClick();
    db().execDirect(u"ALTER TABLE BookRejectAway RENAME TO BookReject"_s);
    EXPECT_EQ(seam.texts().last(), u"删除出错！"_s);
    EXPECT_EQ(stateOf(u"Bookinfo"_s, u"B1"_s), u"报废"_s);
    // The state and all three rows survive, so the failed delete changed nothing.
    EXPECT_EQ(values(u"SELECT COUNT(*) FROM BookReject"_s), QStringList{u"3"_s});
    // Undone: no open loan gives an empty state, an open loan "外借"; every row of the code goes.
    for (const auto& [code, state] : {std::pair{u"B1"_s, u""_s}, std::pair{u"B2"_s, u"外借"_s}}) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, code));
        seam.answers.push_back(mbOk);
        w.BtDeleteClick();
        EXPECT_EQ(stateOf(u"Bookinfo"_s, code), state);
        EXPECT_TRUE(values(u"SELECT Code FROM BookReject WHERE Code = ?"_s, {code}).isEmpty());
    }
    // The list is reloaded after each delete and is empty once both codes are undone.
    EXPECT_TRUE(listed(w).isEmpty());
}

// Runs every RejectTest case once on each engine.
ZERDO_INSTANTIATE_ENGINES(RejectTest);
