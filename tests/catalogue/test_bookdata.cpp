// The book catalogue's windows on both engines: the editor (numbering, copy cataloguing,
// copy-previous, the code carried into loans and write-offs, the order count, a code taken
// meanwhile), the list (first screen, footer, quick search, delete while on loan, add and edit
// re-located), the condition dialog and the picker's 增加.

#include "CatalogueTest.h"
#include "IsbnForms.h"
#include "LookShots.h"
#include "uAppSession.h"
#include "uBookCond.h"
#include "uBookData.h"
#include "uBookDataEdit.h"
#include "uBookMemo.h"
#include "uBookMemo1.h"
#include "uCatalogueRules.h"
#include "uContainsIndex.h"
#include "uFindBook.h"
#include "uFindBookSet.h"
#include "uFindPublish.h"
#include "uFindSupplier.h"
#include "uListGrid.h"
#include "uPubRoutines.h"
#include "uSortSet.h"
#include "uSqlDataSet.h"
#include "uVXDBGrid.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// Fixture for the catalogue's book windows: the seeded classes, shelves, publisher prefix and
// three copies that the cases below count on, plus helpers to add a copy, find its Id, read the
// list and fill an editor.
class BookDataTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // Nothing is seeded when the base setup skipped the test or failed fatally, so the inserts
        // never run against a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two classes under the root 00. Cases type their numbers ZA and ZB, and an unknown number
        // such as ZZ must be refused.
        db().exec(u"INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('zzA', 'ZA', '测试甲', '00'), ('zzB', 'ZB', '测试乙', '00')"_s);
        // Exactly two shelves, which is why the editor's shelf box is expected to hold two
        // entries.
        db().exec(u"INSERT INTO Bookposi (Code) VALUES ('一架'), ('二架')"_s);
        // A publisher known by the ISBN prefix 7-50. Copy cataloguing fills 社甲 for any typed
        // 7-5053 number when no source row is copied.
        db().exec(u"INSERT INTO BookPub (Code, Isbn) VALUES ('社甲', '7-50')"_s);
        // B001 and B002 take numbers 1 and 2 in ZA, and B003 takes 1 in ZB. So the next free
        // number is 3 in ZA and 2 in ZB, and the three prices total 12.5 + 20.25 + 7 = 39.75.
        book(u"B001"_s, u"数据库原理"_s, u"ZA"_s, u"1"_s, u"7-111"_s, 12.5);
        book(u"B002"_s, u"操作系统"_s, u"ZA"_s, u"2"_s, u"7-222"_s, 20.25);
        book(u"B003"_s, u"编译原理"_s, u"ZB"_s, u"1"_s, u"7-333"_s, 7);
    }
    // Adds one copy. The call number is built as class/number (ZA and 1 give ZA/1), and the
    // publisher is always 老社, which the case copying from the catalogue expects to see.
    void book(const QString& code, const QString& name, const QString& sort, const QString& num, const QString& isbn, double price)
    {
        db().exec(u"INSERT INTO Bookinfo (Code, Name, SortCode, SortNum, Scode, BookIsbn, BookPrice, Publisher) VALUES (?, ?, ?, ?, ?, ?, ?, '老社')"_s,
                  {code, name, sort, num, sort + u'/' + num, isbn, price});
    }
    // The copy's Id, to hand to an editor opened in mode 2. An unknown code yields no row, and the
    // invalid variant's toLongLong gives 0.
    qint64 idOf(const QString& code)
    {
        return db().scalar(u"SELECT Id FROM Bookinfo WHERE Code = ?"_s, {code}).toLongLong();
    }
    // Codes of every row the list window's data set holds, in its order, with its current row
    // kept.
    static QStringList listed(TFrmBookData& w)
    {
        return ListedRows(w.ADOqData, u"Code"_s);
    }
    // Fills the code, the title and the class ZB, enough for a save to pass the required-field
    // check.
    static void fillRequired(TFrmBookDataEdit& dlg, const QString& code, const QString& name)
    {
        dlg.EditCode->setText(code);
        dlg.EditName->setText(name);
        dlg.EditSort->setText(u"ZB"_s);
    }
};
} // namespace

// A new copy: its opening defaults, then the class box left with Tab. The number and call number
// come back only for a class in the table.
TEST_P(BookDataTest, TheClassBoxNumbersANewCopyAndRefusesAnUnknownClass)
{
    TFrmBookDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), u"图书信息"_s);
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditCode);
    EXPECT_EQ(dlg.DTPRegDate->date(), AppSession().businessDate);
    EXPECT_TRUE(dlg.ChkSet->isChecked());
    EXPECT_TRUE(dlg.Rb2->isChecked());
    EXPECT_FALSE(dlg.ChkCopy->isChecked());
    EXPECT_EQ(dlg.CmbPosi->count(), 2);
    SaveLook(dlg, u"bookdata_edit.png"_s);
    struct Case {
        QString typed;
        QStringList messages;
        QString sort, num, scode;
    };
    // An empty or unknown class gives only the no-class message and empties all three boxes. ZA
    // gives number 3 after ZA/1 and ZA/2, and ZB gives 2 after ZB/1.
    const QList<Case> cases{
        {u""_s, {TCatalogueRules::NoClassMessage}, u""_s, u""_s, u""_s},
        {u"ZZ"_s, {TCatalogueRules::NoClassMessage}, u""_s, u""_s, u""_s},
        {u"ZA"_s, {}, u"ZA"_s, u"3"_s, u"ZA/3"_s},
        {u"ZB"_s, {}, u"ZB"_s, u"2"_s, u"ZB/2"_s},
    };
    for (const Case& c : cases) {
        // Clears the messages and both result boxes, so each case's outcome comes from its own Tab
        // alone.
        seam.clear();
        dlg.DBEdit8->clear();
        dlg.EditSCode->clear();
        dlg.EditSort->setFocus();
        dlg.EditSort->setText(c.typed);
        QTest::keyClick(dlg.EditSort, Qt::Key_Tab);
        EXPECT_EQ(seam.texts(), c.messages) << c.typed.toStdString();
        EXPECT_EQ(dlg.EditSort->text(), c.sort);
        EXPECT_EQ(dlg.DBEdit8->text(), c.num);
        EXPECT_EQ(dlg.EditSCode->text(), c.scode);
    }
    // Saved, the new copy has its number, call number, search codes and registration date.
    dlg.EditCode->setText(u"B010"_s);
    dlg.EditName->setText(u"数据结构"_s);
    // Four decimals are kept as typed, and the stored price is checked to equal 12.3456.
    dlg.EditPrice->setText(u"12.3456"_s);
    dlg.BtSaveExit->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    QString py, wbh, wb;
    // Computes the search codes the save is expected to store for this title. Only the pinyin code
    // is compared below.
    GetPyWbCodes(u"数据结构"_s, py, wbh, wb);
    auto q = db().exec(u"SELECT SortNum, Scode, RegDate, Py, BookPrice, Id FROM Bookinfo WHERE Code = 'B010'"_s);
    ASSERT_TRUE(q.next());
    // The class box still holds ZB from the last case, so the saved copy has number 2 and call
    // number ZB/2.
    EXPECT_EQ(q.value(0).toString(), u"2"_s);
    EXPECT_EQ(q.value(1).toString(), u"ZB/2"_s);
    EXPECT_EQ(TDbConnection::toDate(q.value(2)), AppSession().businessDate);
    EXPECT_EQ(q.value(3).toString(), py);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 12.3456);
    // The editor reports the new row's Id as text.
    EXPECT_EQ(dlg.LastSavedId, q.value(5).toString());
}

// Mode 2 loads B002. The price shows with four decimals.
TEST_P(BookDataTest, EditingKeepsTheNumberAndRefusesAnotherCopysCode)
{
    TFrmBookDataEdit dlg;
    dlg.AddMode = 2;
    dlg.EditId = idOf(u"B002"_s);
    ShowActive(dlg);
    EXPECT_EQ(dlg.EditCode->text(), u"B002"_s);
    EXPECT_EQ(dlg.EditName->text(), u"操作系统"_s);
    EXPECT_EQ(dlg.EditPrice->text(), u"20.2500"_s);
    // Changing the class while editing keeps the copy's number and call number, ZA/2, rather than
    // renumbering it.
    dlg.EditSort->setText(u"ZB"_s);
    leave(dlg.EditSort);
    EXPECT_EQ(dlg.DBEdit8->text(), u"2"_s);
    EXPECT_EQ(dlg.EditSCode->text(), u"ZA/2"_s);
    dlg.EditCode->setFocus();
    // A code that differs from another copy's only in case is refused as taken. The box then goes
    // back to the copy's own code.
    dlg.EditCode->setText(u"b001"_s);
    QTest::keyClick(dlg.EditCode, Qt::Key_Tab);
    EXPECT_EQ(seam.texts(), QStringList{TCatalogueRules::CodeTakenMessage});
    EXPECT_EQ(dlg.EditCode->text(), u"B002"_s);
}

// Three stored limits are tried: SQL NULL (a null QString-typed variant), the empty string and 限制.
// Each shows as its text, and after a plain save the column reads the same once NULL is coalesced
// to empty.
TEST_P(BookDataTest, TheLoanLimitShowsAndSavesAsStored)
{
    const QVariant none = QVariant(QMetaType::fromType<QString>());
    for (const QVariant& stored : {none, QVariant(QString()), QVariant(u"限制"_s)}) {
        db().exec(u"UPDATE Bookinfo SET IsLimit = ? WHERE Code = 'B002'"_s, {stored});
        TFrmBookDataEdit dlg;
        dlg.AddMode = 2;
        dlg.EditId = idOf(u"B002"_s);
        ShowActive(dlg);
        // NULL and empty both show as an empty combo text.
        EXPECT_EQ(dlg.DBComboBox6->currentText(), stored.toString()) << stored.toString().toStdString();
        dlg.BtSaveExit->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u' ').toStdString();
        EXPECT_EQ(db().scalar(u"SELECT COALESCE(IsLimit, '') FROM Bookinfo WHERE Code = 'B002'"_s).toString(), stored.toString());
    }
}

TEST_P(BookDataTest, CopyCataloguingTakesTheDescriptionFromTheChosenSource)
{
    // Two pre-catalogue rows share 7-5053-1, so that number opens the chooser. 7-5053-3 has one
    // row, and 7-5053-9 has none.
    db().exec(u"INSERT INTO BookinfoPre (Name, BookIsbn, Publisher, SortCode, SortNum, Scode, Writer, BookPrice, RegDate) "
              u"VALUES ('预编一', '7-5053-1', '预社一', 'ZB', '9', 'ZB/9', '甲', 30, ?), ('预编二', '7-5053-1', '预社二', 'ZB', '8', 'ZB/8', '乙', 40, ?), "
              u"('预编三', '7-5053-3', '预社三', 'ZA', '1', 'ZA/1', '丙', 50, ?)"_s,
              {DateValue(QDate(2020, 1, 1)), DateValue(QDate(2020, 1, 2)), DateValue(QDate(2020, 1, 3))});
    struct Case {
        const char* what;
        QString isbn;
        bool catalogue;        // 图书库 instead of 预编库
        bool checked;          // 套录
        int chooser;           // -1 no chooser; 0 cancelled; n: row n confirmed
        QString name, publisher, writer;
    };
    // The 7-111 case copies B001 from the catalogue itself, which has no writer. The cases that
    // copy nothing keep the typed title 打字 and the prefix's publisher.
    const QList<Case> cases{
        {"one pre-catalogue row", u"7-5053-3"_s, false, true, -1, u"预编三"_s, u"预社三"_s, u"丙"_s},
        {"two rows, the second confirmed", u"7-5053-1"_s, false, true, 2, u"预编二"_s, u"预社二"_s, u"乙"_s},
        {"two rows, cancelled: the prefix's publisher stays", u"7-5053-1"_s, false, true, 0, u"打字"_s, u"社甲"_s, u""_s},
        {"from the catalogue", u"7-111"_s, true, true, -1, u"数据库原理"_s, u"老社"_s, u""_s},
        {"not checked", u"7-5053-3"_s, false, false, -1, u"打字"_s, u"社甲"_s, u""_s},
        {"nothing found", u"7-5053-9"_s, false, true, -1, u"打字"_s, u"社甲"_s, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seam.clear();
        TFrmBookDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.EditCode->setText(u"B050"_s);
        dlg.EditName->setText(u"打字"_s);
        dlg.ChkSet->setChecked(c.checked);
        (c.catalogue ? dlg.Rb1 : dlg.Rb2)->setChecked(true);
        TModalScript script;
        bool chooserShown = false;
        // The chooser is scripted only for cases that expect it. chooserShown then checks it
        // opened exactly when expected.
        if (c.chooser >= 0)
            script.then<TFrmFindBookSet>([&](TFrmFindBookSet* chooser) {
                chooserShown = true;
                EXPECT_EQ(chooser->windowTitle(), u"图书套录"_s);
                EXPECT_EQ(chooser->DBGrid1->model()->rowCount(), 2);
                SaveLook(*chooser, u"bookdata_chooser.png"_s);
                if (c.chooser == 0) {
                    chooser->BtCancel->click();
                    return;
                }
                chooser->DBGrid1->setFocus();
                // The case counts chooser rows from 1, so the grid index is one less. Enter
                // confirms that row.
                chooser->DBGrid1->setCurrentIndex(chooser->DBGrid1->model()->index(c.chooser - 1, 0));
                QTest::keyClick(chooser->DBGrid1, Qt::Key_Return);
            });
        dlg.EditISBN->setFocus();
        dlg.EditISBN->setText(c.isbn);
        // Enter in the ISBN box starts the lookup.
        QTest::keyClick(dlg.EditISBN, Qt::Key_Return);
        EXPECT_EQ(chooserShown, c.chooser >= 0);
        EXPECT_FALSE(script.forcedClose());
        EXPECT_EQ(dlg.EditName->text(), c.name);
        EXPECT_EQ(dlg.EditPublisher->text(), c.publisher);
        EXPECT_EQ(dlg.DBEdit1->text(), c.writer);
        // The code is never copied.
        EXPECT_EQ(dlg.EditCode->text(), u"B050"_s);
        // The second pre-catalogue row also brings its registration date, call number and price,
        // the price shown with four decimals.
        if (c.chooser == 2) {
            EXPECT_EQ(dlg.DTPRegDate->date(), QDate(2020, 1, 2));
            EXPECT_EQ(dlg.EditSCode->text(), u"ZB/8"_s);
            EXPECT_EQ(dlg.EditPrice->text(), u"40.0000"_s);
        }
        // Closes the editor without saving, so the next case starts from the same tables.
        dlg.reject();
    }
}

TEST_P(BookDataTest, CopyCataloguingFindsTheSourceHoweverItsNumberIsWritten)
{
    // A source row stored in each written form in turn, beside rows of other numbers, in the
    // pre-catalogue and in the catalogue: each typed form of its number copies it alone (a
    // second row found would open the chooser).
    const TNumberForms& forms = IsbnForms();
    // Copies of other numbers go into both the pre-catalogue and the catalogue. Their class
    // numbers start at 50, away from the seeded 1 and 2.
    for (qsizetype i = 0; i < forms.strangers.size(); ++i) {
        db().exec(u"INSERT INTO BookinfoPre (Name, BookIsbn) VALUES ('别的', ?)"_s, {forms.strangers[i]});
        book(u"S%1"_s.arg(i), u"别的"_s, u"ZA"_s, QString::number(50 + i), forms.strangers[i], 1);
    }
    TFrmBookDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    ASSERT_TRUE(dlg.ChkSet->isChecked());
    // No dialog is scripted. The check at the end expects nothing to have been closed by force, as
    // a chooser opened by a second match would be.
    TModalScript script;
    for (const bool catalogue : {false, true}) {
        (catalogue ? dlg.Rb1 : dlg.Rb2)->setChecked(true);
        for (const TWrittenNumber& number : forms.numbers) {
            for (const QString& stored : number.stored) {
                // Only one source row exists at a time: the previous stored form is deleted before
                // the next one goes in.
                if (catalogue) {
                    db().exec(u"DELETE FROM Bookinfo WHERE Code = 'P1'"_s);
                    book(u"P1"_s, u"源书"_s, u"ZB"_s, u"5"_s, stored, 1);
                } else {
                    db().exec(u"DELETE FROM BookinfoPre WHERE Name = '源书'"_s);
                    db().exec(u"INSERT INTO BookinfoPre (Name, BookIsbn) VALUES ('源书', ?)"_s, {stored});
                }
                for (const QString& typed : number.typed) {
                    SCOPED_TRACE(u"%1: stored \"%2\", typed \"%3\""_s.arg(catalogue ? u"图书库"_s : u"预编库"_s, stored, typed).toStdString());
                    dlg.EditName->setText(u"打字"_s);
                    dlg.EditISBN->setFocus();
                    dlg.EditISBN->setText(typed);
                    QTest::keyClick(dlg.EditISBN, Qt::Key_Return);
                    EXPECT_EQ(dlg.EditName->text(), u"源书"_s);
                    // The ISBN box ends up holding the number as it is stored, not as it was
                    // typed.
                    EXPECT_EQ(dlg.EditISBN->text(), stored);
                }
            }
        }
        // These texts match no row, so the typed title stays.
        for (const QString& typed : forms.findNothing) {
            SCOPED_TRACE(typed.toStdString());
            dlg.EditName->setText(u"打字"_s);
            dlg.EditISBN->setFocus();
            dlg.EditISBN->setText(typed);
            QTest::keyClick(dlg.EditISBN, Qt::Key_Return);
            EXPECT_EQ(dlg.EditName->text(), u"打字"_s);
        }
    }
    EXPECT_FALSE(script.forcedClose());
    dlg.reject();
}

TEST_P(BookDataTest, SaveAndAddStartsTheNextCopyFromThePreviousOneWhenAsked)
{
    // Runs once with copy-previous off and once with it on. The previous pass's two codes are
    // deleted first, so both saves can reuse them.
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy-previous" : "plain");
        db().exec(u"DELETE FROM Bookinfo WHERE Code IN ('B060', 'B061')"_s);
        seam.clear();
        TFrmBookDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.ChkCopy->setChecked(copy);
        fillRequired(dlg, u"B060"_s, u"网络"_s);
        dlg.DBEdit1->setText(u"作者甲"_s);
        dlg.DTPRegDate->setDate(QDate(2026, 1, 2));
        dlg.CmbPosi->setCurrentText(u"二架"_s);
        dlg.EditRemarks->setPlainText(u"简介"_s);
        dlg.BtSaveAdd->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        // 保存增加 saves the copy and reports its Id.
        EXPECT_EQ(dlg.LastSavedId, QString::number(idOf(u"B060"_s)));
        // The code is always emptied and focused for the next copy. The other fields are kept only
        // with ChkCopy, and without it the registration date goes back to the business date.
        EXPECT_TRUE(dlg.EditCode->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), dlg.EditCode);
        EXPECT_EQ(dlg.EditName->text(), copy ? u"网络"_s : u""_s);
        EXPECT_EQ(dlg.DBEdit1->text(), copy ? u"作者甲"_s : u""_s);
        EXPECT_EQ(dlg.CmbPosi->currentText(), copy ? u"二架"_s : u""_s);
        EXPECT_EQ(dlg.EditRemarks->toPlainText(), copy ? u"简介"_s : u""_s);
        EXPECT_EQ(dlg.DTPRegDate->date(), copy ? QDate(2026, 1, 2) : AppSession().businessDate);
        // A second copy saved with the carried fields stores the first copy's writer, or an empty
        // one in the plain pass.
        dlg.EditCode->setText(u"B061"_s);
        dlg.EditName->setText(u"网络"_s);
        dlg.EditSort->setText(u"ZB"_s);
        dlg.BtSaveExit->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_EQ(values(u"SELECT Writer FROM Bookinfo WHERE Code = 'B061'"_s), QStringList{copy ? u"作者甲"_s : u""_s});
    }
}

TEST_P(BookDataTest, AChangedCodeTakesTheLoansAndWriteOffsAlongInTheSave)
{
    // Each case names the codes typed in turn, whether the save is made to fail, and the code all
    // three tables should hold afterwards.
    const struct {
        const char* name;
        QStringList typed;
        bool fail;
        QString owner;
    } cases[] = {
        {"A to B", {u"B100"_s}, false, u"B100"_s},
        {"A to B to C", {u"B100"_s, u"B200"_s}, false, u"B200"_s},
        {"unchanged", {}, false, u"B001"_s},
        {"forced failure", {u"B100"_s}, true, u"B001"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(u"DELETE FROM Borrowinfo"_s);
        db().exec(u"DELETE FROM BookReject"_s);
        // Gives the title back the code B001, which an earlier case renamed.
        db().exec(u"UPDATE Bookinfo SET Code = 'B001' WHERE Name = '数据库原理'"_s);
        // Two loans and one write-off under B001, which must all follow the copy's code.
        db().exec(u"INSERT INTO Borrowinfo (Code, Rcode, State) VALUES ('B001', 'R1', '已还'), ('B001', 'R2', '未还')"_s);
        db().exec(u"INSERT INTO BookReject (Code, RCode) VALUES ('B001', 'R1')"_s);
        seam.clear();
        TFrmBookDataEdit dlg;
        dlg.AddMode = 2;
        dlg.EditId = idOf(u"B001"_s);
        ShowActive(dlg);
        // Each code is typed and left with Tab. In A to B to C only the last code reaches the
        // other tables.
        for (const QString& code : c.typed) {
            dlg.EditCode->setFocus();
            dlg.EditCode->setText(code);
            QTest::keyClick(dlg.EditCode, Qt::Key_Tab);
        }
        // Renaming the write-off table makes its update fail inside the save. The expected owner
        // B001 in all three tables shows that nothing of the save is kept.
        if (c.fail)
            db().execDirect(u"ALTER TABLE BookReject RENAME TO BookRejectAway"_s);
        dlg.BtSaveExit->click();
        if (c.fail) {
            EXPECT_EQ(seam.texts(), QStringList{u"存盘失败！"_s});
            EXPECT_TRUE(dlg.isVisible());
            dlg.reject();
            // Restores the table before the next case.
            db().execDirect(u"ALTER TABLE BookRejectAway RENAME TO BookReject"_s);
        } else {
            EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        }
        // DISTINCT folds the two loans into one code.
        EXPECT_EQ(values(u"SELECT DISTINCT Code FROM Borrowinfo"_s), QStringList{c.owner});
        EXPECT_EQ(values(u"SELECT Code FROM BookReject"_s), QStringList{c.owner});
        EXPECT_EQ(values(u"SELECT Code FROM Bookinfo WHERE Name = '数据库原理'"_s), QStringList{c.owner});
    }
}

TEST_P(BookDataTest, ANewCopyCountsAgainstItsOrdersAndAnEditNone)
{
    // Four open orders, two under the title 网络, with ISBNs 7-9, empty, 7-8 and empty.
    db().exec(u"INSERT INTO BookShort (Code, Name, BookIsbn, BeBuy) VALUES ('O1', '网络', '7-9', 0), ('O2', '网络', '', 0), ('O3', '别的', '7-8', 0), ('O4', '别的', '', 0)"_s);
    struct Case {
        const char* what;
        int addMode;
        QString name, isbn;
        QStringList raised;
    };
    // By title both 网络 orders are marked, whatever their ISBN. By ISBN only O3 is marked. An empty
    // ISBN does not match the orders whose ISBN is empty, and an edit marks none.
    const QList<Case> cases{
        {"by title", 1, u"网络"_s, u""_s, {u"O1"_s, u"O2"_s}},
        {"by ISBN", 1, u"另一本"_s, u"7-8"_s, {u"O3"_s}},
        {"empty ISBN matches none", 1, u"另一本"_s, u""_s, {}},
        {"an edit raises none", 2, u"网络"_s, u"7-8"_s, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every order is unmarked again before each case.
        db().exec(u"UPDATE BookShort SET BeBuy = 0"_s);
        seam.clear();
        TFrmBookDataEdit dlg;
        dlg.AddMode = c.addMode;
        dlg.EditId = idOf(u"B003"_s);
        ShowActive(dlg);
        // Copy cataloguing off, so the ISBN typed is taken as it stands.
        dlg.ChkSet->setChecked(false);
        if (c.addMode == 1)
            dlg.EditCode->setText(u"B07%1"_s.arg(++n));
        dlg.EditName->setText(c.name);
        dlg.EditISBN->setText(c.isbn);
        dlg.EditSort->setText(u"ZB"_s);
        dlg.BtSaveExit->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_EQ(values(u"SELECT Code FROM BookShort WHERE BeBuy = 1 ORDER BY Code"_s), c.raised);
    }
}

namespace {
// Another workstation takes the code between the dialog's check and its save.
class TRacingBookEdit : public TFrmBookDataEdit {
public:
    // Run once between a passing input check and the save, standing for the other workstation.
    std::function<void()> meanwhile;
    bool CheckInput() override
    {
        const bool ok = TFrmBookDataEdit::CheckInput();
        if (ok && meanwhile)
            std::exchange(meanwhile, {})();
        return ok;
    }
};
} // namespace

TEST_P(BookDataTest, RequiredFieldsAndACodeTakenMeanwhileWriteNothing)
{
    // The same refusals in adding (1) and editing (2). Each pass saves under its own code, B091 or
    // B092.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        seam.clear();
        // A loan of B001. In edit mode a saved code change would move it, so it must stay on B001.
        db().exec(u"INSERT INTO Borrowinfo (Code, Rcode, State) VALUES ('B001', 'R1', '已还')"_s);
        TRacingBookEdit dlg;
        dlg.AddMode = mode;
        dlg.EditId = idOf(u"B001"_s);
        ShowActive(dlg);
        const QString code = u"B09%1"_s.arg(mode);
        dlg.EditCode->setText(code);
        // An empty title: the save is refused with the required message.
        dlg.EditName->clear();
        dlg.BtSaveExit->click();
        EXPECT_EQ(seam.texts(), QStringList{TCatalogueRules::RequiredMessage});
        seam.clear();
        fillRequired(dlg, code, u"新书"_s);
        dlg.meanwhile = [&] {
            // The other row takes the code in lower case, so the save must still see it as taken
            // despite the difference in case.
            db().exec(u"INSERT INTO Bookinfo (Code, Name) VALUES (?, '他人')"_s, {code.toLower()});
        };
        dlg.BtSaveExit->click();
        EXPECT_EQ(seam.texts(), QStringList{TCatalogueRules::CodeTakenMessage});
        EXPECT_TRUE(dlg.isVisible());
        // Only the other row holds the code.
        EXPECT_EQ(values(u"SELECT Name FROM Bookinfo WHERE lower(Code) = lower(?)"_s, {code}), QStringList{u"他人"_s});
        // No loan was moved to the new code.
        EXPECT_TRUE(values(u"SELECT Code FROM Borrowinfo WHERE Code <> 'B001'"_s).isEmpty());
        dlg.reject();
    }
}

TEST_P(BookDataTest, BadInputIsRefusedAndKept)
{
    TFrmBookDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    fillRequired(dlg, u"B080"_s, u"价格"_s);
    // The message names the box beside the bad text, never the column.
    for (const auto& [box, caption] : {std::pair{dlg.EditPrice, u"书籍价格"_s}, std::pair{dlg.EditAvePrice, u"成本价"_s}}) {
        seam.clear();
        dlg.EditPrice->setText(u"12"_s);
        dlg.EditAvePrice->clear();
        box->setText(u"十二元"_s);
        dlg.BtSaveExit->click();
        ASSERT_EQ(seam.texts().size(), 1);
        EXPECT_TRUE(seam.texts()[0].contains(caption)) << seam.texts()[0].toStdString();
        // The message must not carry the column name.
        EXPECT_FALSE(seam.texts()[0].contains(u"Price"_s)) << seam.texts()[0].toStdString();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(box->text(), u"十二元"_s);
        EXPECT_TRUE(values(u"SELECT Code FROM Bookinfo WHERE Code = 'B080'"_s).isEmpty());
    }
    // Longer than the column: refused before the save on either engine, naming the box and its
    // limit; the input stays.
    seam.clear();
    // One character over the title column's 100.
    const QString longName(101, u'长');
    dlg.EditPrice->setText(u"12"_s);
    dlg.EditAvePrice->clear();
    dlg.EditName->setText(longName);
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{u"输入的中文名称超过100个字符！"_s});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.EditName->text(), longName);
    EXPECT_TRUE(values(u"SELECT Code FROM Bookinfo WHERE Code = 'B080'"_s).isEmpty());
    dlg.reject();
}

TEST_P(BookDataTest, TheListOpensOnTheFirstThousandByIdWithItsFooter)
{
    {
        TTransaction t(db());
        // 1002 more copies, giving 1005 in all, so the first screen holds only part of the
        // catalogue.
        for (int i = 0; i < 1002; ++i)
            db().exec(u"INSERT INTO Bookinfo (Code, Name, SortCode, BookPrice) VALUES (?, '批量', 'ZB', 1.25)"_s,
                      {u"M%1"_s.arg(i, 4, 10, QChar(u'0'))});
        t.commit();
    }
    TFrmBookData w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), u"图书编目"_s);
    SaveLook(w, u"bookdata_list.png"_s);
    // The first screen holds the first 1000 rows by Id: the three seeded copies and 997 of the
    // batch.
    EXPECT_EQ(w.EditQty->text(), u"1000"_s);
    // 12.5 + 20.25 + 7 + 997 * 1.25
    EXPECT_EQ(w.EditPrice->text(), u"1286.0000"_s);
    EXPECT_EQ(listed(w).first(), u"B001"_s);
    // An empty quick search lists every row; the figures of rows not read yet follow.
    w.SbtFind->click();
    // The footer shows … until the background count is done.
    ASSERT_TRUE(WaitUntil([&] { return w.EditQty->text() != u"…"_s; }));
    EXPECT_EQ(w.EditQty->text(), u"1005"_s);
}

TEST_P(BookDataTest, TheQuickSearchTakesTheFirstFilledBoxAndClearsTheOthers)
{
    TFrmBookData w;
    ShowActive(w);
    struct Case {
        QString code, isbn, sort;
        QStringList rows;
        QString sum;
    };
    // The first box holding text decides the search. 据库 matches B001's title. The ISBN 7-222 wins
    // over the class ZA. ZA alone lists B001 and B002 at 12.5 + 20.25 = 32.75. A quote or a
    // percent sign is taken literally and finds nothing, without an error.
    const QList<Case> cases{
        {u"据库"_s, u""_s, u""_s, {u"B001"_s}, u"12.5000"_s},
        {u""_s, u"7-222"_s, u"ZA"_s, {u"B002"_s}, u"20.2500"_s},
        {u""_s, u""_s, u"ZA"_s, {u"B001"_s, u"B002"_s}, u"32.7500"_s},
        {u"'"_s, u""_s, u""_s, {}, u"0.0000"_s},
        {u"%"_s, u""_s, u""_s, {}, u"0.0000"_s},
    };
    for (const Case& c : cases) {
        w.Editcode->setText(c.code);
        w.EditIsbn->setText(c.isbn);
        w.EditSort->setText(c.sort);
        // Enter goes to the box the search should take, the first filled one.
        QLineEdit* box = !c.code.isEmpty() ? w.Editcode : !c.isbn.isEmpty() ? w.EditIsbn : w.EditSort;
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_EQ(listed(w), c.rows) << c.code.toStdString();
        EXPECT_EQ(w.EditQty->text(), QString::number(c.rows.size()));
        EXPECT_EQ(w.EditPrice->text(), c.sum);
    }
    // One criterion at a time.
    w.EditIsbn->setText(u"7-1"_s);
    w.Editcode->setFocus();
    QTest::keyClicks(w.Editcode, u"B"_s);
    EXPECT_TRUE(w.EditIsbn->text().isEmpty());
    w.EditSort->setText(u"ZA"_s);
    w.EditIsbn->setFocus();
    EXPECT_TRUE(w.EditSort->text().isEmpty());
    QTest::keyClicks(w.EditIsbn, u"7"_s);
    EXPECT_TRUE(w.Editcode->text().isEmpty());
    w.Editcode->setText(u"B"_s);
    w.EditSort->setFocus();
    EXPECT_TRUE(w.Editcode->text().isEmpty());
}

TEST_P(BookDataTest, ASearchTextLongerThanItsColumnsIsRefusedAndTheListStays)
{
    // The code box looks in the code, the title (100 characters), the call number and the search
    // codes; the class box in the class number (20). Texts far longer once made statements the
    // engines refused.
    const QString longest = QString(99, u'书') + u'终';
    book(u"B100"_s, longest, u"ZB"_s, u"9"_s, u"7-999"_s, 1);
    TFrmBookData w;
    ShowActive(w);
    // The search before the refusals lists the two 原理 titles. Each refusal must leave this list
    // and its footer of 2.
    w.Editcode->setText(u"原理"_s);
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    const QStringList shown = listed(w);
    ASSERT_EQ(shown, (QStringList{u"B001"_s, u"B003"_s}));
    struct Case {
        QLineEdit* box;
        QString text;
        QString refusal;
    };
    // 101, 1700 and 5000 characters in the code box, and 21 in the class box: each is refused with
    // that box's limit.
    const QList<Case> cases{
        {w.Editcode, QString(101, u'书'), u"输入的条形码/名称/索书号超过100个字符！"_s},
        {w.Editcode, QString(1700, u'书'), u"输入的条形码/名称/索书号超过100个字符！"_s},
        {w.Editcode, QString(5000, u'书'), u"输入的条形码/名称/索书号超过100个字符！"_s},
        {w.EditSort, QString(21, u'Z'), u"输入的分类号超过20个字符！"_s},
    };
    for (const Case& c : cases) {
        seam.clear();
        w.Editcode->clear();
        w.EditSort->clear();
        c.box->setText(c.text);
        // The search button takes the focus; the refusal gives it back to the box.
        QTest::mouseClick(w.SbtFind, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{c.refusal}) << c.text.size();
        EXPECT_EQ(QApplication::focusWidget(), c.box) << c.text.size();
        // The refused text stays whole and selected, so the operator can retype it.
        EXPECT_EQ(c.box->selectedText(), c.text) << c.text.size();
        EXPECT_EQ(listed(w), shown) << c.text.size();
        EXPECT_EQ(w.EditQty->text(), u"2"_s);
    }
    // The longest title the column holds is found whole.
    seam.clear();
    w.EditSort->clear();
    w.Editcode->setText(longest);
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(listed(w), QStringList{u"B100"_s});

    // The condition dialog says it naming the box, gives the box the focus back and stays open
    // with the terms typed; the original title is a box of the book dialog's own.
    TModalScript script;
    // The condition dialog's title, writer and original-title boxes are refused at their own
    // limits. Each box is cleared after its refusal, so the next one is tested alone.
    script.then<TFrmBookCond>([&](TFrmBookCond* dlg) {
        const struct {
            QLineEdit* box;
            QString text;
            QString refusal;
        } terms[] = {{dlg->EditName, QString(5000, u'书'), u"输入的中文名称超过100个字符！"_s},
                     {dlg->EditWriter, QString(31, u'王'), u"输入的作者超过30个字符！"_s},
                     {dlg->EditYName, QString(101, u'书'), u"输入的原文名称超过100个字符！"_s}};
        for (const auto& t : terms) {
            seam.clear();
            t.box->setText(t.text);
            QTest::mouseClick(dlg->BtConfirm, Qt::LeftButton);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(seam.texts(), QStringList{t.refusal});
            EXPECT_EQ(dlg->focusWidget(), t.box);
            t.box->clear();
        }
        // Cancelling the dialog leaves the list on B100.
        dlg->BtCancel->click();
    });
    w.BtFind->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(listed(w), QStringList{u"B100"_s});
}

TEST_P(BookDataTest, TheIsbnSearchListsEveryWrittenFormOfTheNumber)
{
    // Copies stored in every written form of each number, beside copies of other numbers: each
    // typed form lists the copies of its number and no other.
    const TNumberForms& forms = IsbnForms();
    // For each number, the codes of its copies in insertion order, which is the order the list is
    // expected to show them.
    QList<QStringList> copiesOf;
    int n = 0;
    for (const TWrittenNumber& number : forms.numbers) {
        QStringList codes;
        for (const QString& stored : number.stored) {
            // Codes N01, N02 and so on. Class numbers from 11 up keep the call numbers apart from
            // the seeded ones.
            codes << u"N%1"_s.arg(++n, 2, 10, QChar(u'0'));
            book(codes.last(), u"编号之书"_s, u"ZA"_s, QString::number(10 + n), stored, 1);
        }
        copiesOf << codes;
    }
    for (qsizetype i = 0; i < forms.strangers.size(); ++i)
        book(u"S%1"_s.arg(i), u"别的"_s, u"ZA"_s, QString::number(50 + i), forms.strangers[i], 1);
    TFrmBookData w;
    ShowActive(w);
    for (qsizetype k = 0; k < forms.numbers.size(); ++k) {
        for (const QString& typed : forms.numbers[k].typed) {
            w.EditIsbn->setText(typed);
            QTest::keyClick(w.EditIsbn, Qt::Key_Return);
            EXPECT_EQ(listed(w), copiesOf[k]) << typed.toStdString();
        }
    }
    // A label or hyphen without a number lists nothing, not the whole catalogue.
    for (const QString& typed : forms.findNothing) {
        w.EditIsbn->setText(typed);
        QTest::keyClick(w.EditIsbn, Qt::Key_Return);
        EXPECT_EQ(listed(w), QStringList()) << typed.toStdString();
        EXPECT_EQ(w.EditQty->text(), u"0"_s);
    }
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
}

// The current copy, or the copies marked by numpad + with the cursor on another one: a copy on
// loan stays, whether it was lent before the question or while it was open; among marked copies
// it is named by its code and title before why, and none of them goes.
TEST_P(BookDataTest, TheDeleteRefusesACopyOnLoanEvenWhenLentMeanwhile)
{
    // The question for the current copy and the one for two marked copies.
    const QString one = u"是否删除此记录？"_s;
    const QString two = u"是否删除所选的 2 条记录？"_s;
    // Among marked copies the refusal is prefixed with the lent copy's code and title.
    const QString named = u"B002 操作系统："_s + TCatalogueRules::OnLoanMessage;
    const struct {
        const char* name;
        QStringList marked;   // none: the current row B002
        bool onLoan;
        bool lentMeanwhile;
        QStringList messages;
        bool deleted;
    } cases[] = {
        {"on loan", {}, true, false, {TCatalogueRules::OnLoanMessage}, false},
        {"lent while asking", {}, false, true, {one, TCatalogueRules::OnLoanMessage}, false},
        {"in the library", {}, false, false, {one}, true},
        {"marked, on loan", {u"B001"_s, u"B002"_s}, true, false, {named}, false},
        {"marked, lent while asking", {u"B001"_s, u"B002"_s}, false, true, {two, named}, false},
        {"marked, in the library", {u"B001"_s, u"B002"_s}, false, false, {two}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with B002 either lent or in the library.
        db().exec(u"UPDATE Bookinfo SET IsOut = ? WHERE Code = 'B002'"_s, {c.onLoan ? u"外借"_s : u"在馆"_s});
        seam.clear();
        // When the delete question appears and the case lends the copy meanwhile, B002 is marked
        // lent before the question is answered.
        seam.onMessage = [&](const TMsgBox& box) {
            if (c.lentMeanwhile && (box.text == one || box.text == two))
                db().exec(u"UPDATE Bookinfo SET IsOut = '外借' WHERE Code = 'B002'"_s);
            return mbNone;
        };
        // The question is answered with OK.
        seam.answers = {mbOk};
        TFrmBookData w;
        ShowActive(w);
        TVXDBGrid* g = w.DBGrid1Grid;
        g->setFocus();
        // Keypad + on the grid marks the row the data set is on.
        for (const QString& code : c.marked) {
            ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, code));
            QTest::keyClick(g, Qt::Key_Plus, Qt::KeypadModifier);
        }
        // For the marked cases the cursor moves off the marks to B003, so the marks rather than
        // the current row decide what is deleted.
        ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, c.marked.isEmpty() ? u"B002"_s : u"B003"_s));
        QTest::mouseClick(w.BtDelete, Qt::LeftButton);
        // The hook is dropped before the checks read the database.
        seam.onMessage = {};
        EXPECT_EQ(seam.texts(), c.messages);
        EXPECT_EQ(values(u"SELECT Code FROM Bookinfo WHERE Code = 'B002'"_s).isEmpty(), c.deleted);
        if (c.marked.isEmpty()) {
            // A deleted current copy leaves 2 rows and moves the cursor to B003. B002 is then
            // added again for the following cases, under a new Id.
            EXPECT_EQ(w.EditQty->text(), c.deleted ? u"2"_s : u"3"_s);
            if (c.deleted) {
                EXPECT_EQ(w.CurrentCode(), u"B003"_s);
                book(u"B002"_s, u"操作系统"_s, u"ZA"_s, u"2"_s, u"7-222"_s, 20.25);
            }
        } else {
            // The marked copies go together or not at all, and B003 under the cursor always stays.
            EXPECT_EQ(values(u"SELECT Code FROM Bookinfo WHERE Code IN ('B001', 'B002')"_s).isEmpty(), c.deleted);
            EXPECT_EQ(values(u"SELECT Code FROM Bookinfo WHERE Code = 'B003'"_s), QStringList{u"B003"_s});
        }
    }
}

TEST_P(BookDataTest, TheListFindsTheCopyItAddedOrEditedAgain)
{
    TFrmBookData w;
    ShowActive(w);
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"B002"_s));
    // The editor opens modally, so the click does not return until it closes. A zero-delay timer
    // runs inside the editor's loop, finds it among the window's children, acts, saves, and
    // rejects it if the save was refused so the click can return. act is copied because the timer
    // runs after fill returns.
    auto fill = [&](const std::function<void(TFrmBookDataEdit&)>& act) {
        QTimer::singleShot(0, [&w, act] {
            auto* dlg = w.findChild<TFrmBookDataEdit*>();
            ASSERT_NE(dlg, nullptr);
            act(*dlg);
            dlg->BtSaveExit->click();
            if (dlg->isVisible())
                dlg->reject();
        });
    };
    fill([](TFrmBookDataEdit& dlg) { fillRequired(dlg, u"B000"_s, u"新加"_s); });
    w.BtAdd->click();
    // After the add, the list holds 4 rows and stands on the new copy.
    EXPECT_EQ(w.CurrentCode(), u"B000"_s);
    EXPECT_EQ(w.EditQty->text(), u"4"_s);
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"B001"_s));
    // The copy edited is the current one, B001, and its code is changed. The list then finds it
    // again under the new code.
    fill([](TFrmBookDataEdit& dlg) {
        EXPECT_EQ(dlg.EditCode->text(), u"B001"_s);
        dlg.EditCode->setText(u"B999"_s);
    });
    w.BtEdit->click();
    EXPECT_EQ(w.CurrentCode(), u"B999"_s);
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
}

TEST_P(BookDataTest, TheConditionDialogListsWhatItsTermsFind)
{
    // B001 is lent and on shelf 一架. B002 and B003 have no shelf.
    db().exec(u"UPDATE Bookinfo SET IsOut = '外借', BookPosi = '一架' WHERE Code = 'B001'"_s);
    TFrmBookData w;
    ShowActive(w);
    TModalScript script;
    script.then<TFrmBookCond>([](TFrmBookCond* dlg) {
        // The condition dialog's shelf box holds three entries against the two shelves.
        EXPECT_EQ(dlg->CmbPosi->count(), 3);
        SaveLook(*dlg, u"bookdata_cond.png"_s);
        // 原理 matches B001 and B003, and the state 在馆 drops the lent B001.
        dlg->EditName->setText(u"原理"_s);
        dlg->CmbState->setCurrentText(u"在馆"_s);
        dlg->BtConfirm->click();
    });
    w.BtFind->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(listed(w), QStringList{u"B003"_s});
    EXPECT_EQ(w.EditQty->text(), u"1"_s);
    script.then<TFrmBookCond>([](TFrmBookCond* dlg) {
        // The code range B001 to B002 with shelf 一架 leaves B001 alone.
        dlg->ChkCode->setChecked(true);
        dlg->EditFrom->setText(u"B001"_s);
        dlg->EditTo->setText(u"B002"_s);
        dlg->CmbPosi->setCurrentText(u"一架"_s);
        dlg->BtConfirm->click();
    });
    w.BtFind->click();
    EXPECT_EQ(listed(w), QStringList{u"B001"_s});
}

TEST_P(BookDataTest, ThePickersAddCataloguesABookThatCanThenBePicked)
{
    // The book picker's 增加 catalogues B555 through the editor, and the picker then answers that
    // code.
    ExpectPickerAddsThroughEditor<TFrmFindBook, TFrmBookDataEdit>(
        TFrmFindBook::AddBook(), u"B5"_s,
        [](TFrmBookDataEdit* dlg) { fillRequired(*dlg, u"B555"_s, u"现编"_s); }, u"B555"_s);
}

TEST_P(BookDataTest, F5AndTheButtonsFillTheBoxesFromThePickersAndTheMemosFromTheirPopups)
{
    TFrmBookDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    TModalScript script;
    // The script follows the order in which the dialogs open: class tree, publisher, supplier,
    // publisher again (cancelled), then the two memo popups.
    script.then<TFrmSortSet>([](TFrmSortSet* tree) {
              tree->SelSortCode = u"ZA"_s;
              tree->accept();
          })
        .then<TFrmFindPublish>([](TFrmFindPublish* picker) {
            picker->ResultCode = u"社甲"_s;
            picker->accept();
        })
        .then<TFrmFindSupplier>([](TFrmFindSupplier* picker) {
            picker->ResultCode = u"代理甲"_s;
            picker->accept();
        })
        .then<TFrmFindPublish>([](TFrmFindPublish* picker) { picker->reject(); })
        .then<TFrmBookMemo>([](TFrmBookMemo* popup) {
            EXPECT_EQ(popup->windowTitle(), u"图书简介"_s);
            EXPECT_EQ(popup->Memo1->toPlainText(), u"旧"_s);
            popup->Memo1->setPlainText(u"新的简介"_s);
            popup->BtOK->click();
        })
        .then<TFrmBookMemo1>([](TFrmBookMemo1* popup) {
            EXPECT_EQ(popup->windowTitle(), u"图书摘要"_s);
            popup->Memo1->setPlainText(u"不要"_s);
            popup->BtCancel->click();
        });
    dlg.EditSort->setFocus();
    QTest::keyClick(dlg.EditSort, Qt::Key_F5);
    EXPECT_EQ(dlg.EditSort->text(), u"ZA"_s);
    // The class box keeps the focus after the tree fills it.
    EXPECT_EQ(dlg.focusWidget(), dlg.EditSort);
    dlg.EditPublisher->setFocus();
    QTest::keyClick(dlg.EditPublisher, Qt::Key_F5);
    EXPECT_EQ(dlg.EditPublisher->text(), u"社甲"_s);
    dlg.SpeedButton2->click();
    EXPECT_EQ(dlg.EditSupplier->text(), u"代理甲"_s);
    EXPECT_EQ(dlg.focusWidget(), dlg.EditSupplier);
    dlg.SpeedButton3->click();   // cancelled: the box keeps its text
    EXPECT_EQ(dlg.EditPublisher->text(), u"社甲"_s);
    dlg.EditRemarks->setPlainText(u"旧"_s);
    // A double-click opens the popup on the memo's text. Its OK writes the edited text back.
    QTest::mouseDClick(dlg.EditRemarks->viewport(), Qt::LeftButton);
    EXPECT_EQ(dlg.EditRemarks->toPlainText(), u"新的简介"_s);
    dlg.EditRemarks1->setPlainText(u"摘"_s);
    QTest::mouseDClick(dlg.EditRemarks1->viewport(), Qt::LeftButton);
    // Cancelling the second popup keeps the memo's own text.
    EXPECT_EQ(dlg.EditRemarks1->toPlainText(), u"摘"_s);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    // Enter in a memo goes to 保存增加.
    dlg.EditRemarks1->setFocus();
    QTest::keyClick(dlg.EditRemarks1, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.BtSaveAdd);
}

TEST_P(BookDataTest, AFailedSearchLeavesTheListAsItWas)
{
    TFrmBookData w;
    ShowActive(w);
    ASSERT_EQ(listed(w).size(), 3);
    // The title index gone: the title search fails with the engine's error.
    const QString grams = TContainsIndex::GramTable(u"Bookinfo"_s);
    db().execDirect(u"ALTER TABLE %1 RENAME TO GramsAway"_s.arg(grams));
    w.Editcode->setText(u"据库"_s);
    QTest::keyClick(w.Editcode, Qt::Key_Return);
    db().execDirect(u"ALTER TABLE GramsAway RENAME TO %1"_s.arg(grams));
    // The failure gives one message, and the data set stays open on its three rows with the footer
    // unchanged.
    EXPECT_EQ(seam.texts().size(), 1);
    EXPECT_TRUE(w.ADOqData->Active());
    EXPECT_EQ(listed(w).size(), 3);
    EXPECT_EQ(w.EditQty->text(), u"3"_s);
}

// A search finding more copies than the first screen holds: the list shows them at once, with
// the number and the price total following from the background; those of every copy found.
TEST_P(BookDataTest, TheFiguresOfALongSearchFollowTheFirstScreen)
{
    double total = 12.5 + 7;   // the two titles with 原理 already there
    {
        TTransaction tx(db());
        // 450 titles containing 原理 at 1.25 each. With B001 and B003 that makes 452 copies
        // totalling 19.5 + 562.5 = 582.
        for (int i = 0; i < 450; ++i) {
            book(u"C%1"_s.arg(i, 4, 10, QLatin1Char('0')), u"计算机原理%1"_s.arg(i % 7), u"ZA"_s, QString::number(i + 10), u"7-9"_s, 1.25);
            total += 1.25;
        }
        tx.commit();
    }
    TFrmBookData w;
    ShowActive(w);
    w.Editcode->setText(u"原理"_s);
    // Called directly, so no event has been handled: the footer must still show … while more rows
    // wait to be fetched.
    w.SbtFindClick();   // no event handled since
    EXPECT_TRUE(w.ADOqData->CanFetchMore());
    EXPECT_EQ(w.EditQty->text(), u"…"_s);
    EXPECT_EQ(w.EditPrice->text(), u"…"_s);
    ASSERT_TRUE(WaitUntil([&] { return w.EditQty->text() != u"…"_s; }));
    // 452 = the 450 added copies plus the two seeded 原理 titles.
    EXPECT_EQ(w.EditQty->text(), u"452"_s);
    EXPECT_EQ(w.EditPrice->text(), TMoney::fromDouble(total).toString(4));
    // The background totals leave the list's data set still able to fetch more, so the totals were
    // not reached by reading every row into the list.
    EXPECT_TRUE(w.ADOqData->CanFetchMore());
    EXPECT_TRUE(seam.texts().isEmpty());
}

// A title click on 中文名称, 作者 or 出版社 lists every copy by pinyin for every character, as
// ICU's collation for Chinese has it (computed here by Qt's collator): uncommon characters among
// common ones, digits, Latin letters in either case; read a few rows at a time along the order's
// index, forward and back; read again, the list stays on its row.
TEST_P(BookDataTest, ATitleClickListsTitlesWritersAndPublishersByPinyinForEveryCharacter)
{
    db().execDirect(u"DELETE FROM Bookinfo"_s);
    // 23 texts, including 张伟 twice and Latin letters in either case, to test equal texts and mixed
    // scripts.
    const QStringList texts{u"张伟"_s, u"王婧"_s, u"赵琦"_s, u"李昊"_s, u"周玥"_s, u"阿姨"_s, u"蔡超怡"_s, u"蔡超志"_s, u"Zoe"_s,
                            u"adam"_s, u"ADAM"_s, u"10号"_s, u"3号"_s, u"数据库"_s, u"Li婧"_s, u"婧"_s, u"张"_s, u"琦"_s,
                            u"昊"_s, u"玥"_s, u"怡"_s, u"安娜"_s, u"张伟"_s};
    // Each column holds the texts in another order; a copy without a writer.
    QStringList codes;
    {
        TTransaction tx(db());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            codes << u"B%1"_s.arg(i, 3, 10, QChar(u'0'));
            // Writers take texts[(i * 5) % 23] and publishers texts[(i * 7 + 3) % 23]. Both
            // multipliers are prime to 23, so each column holds every text once in its own order.
            // For i = 1 that is 阿姨 and ADAM. Copy 4 has a NULL writer.
            const QVariant writer = i == 4 ? QVariant(QMetaType::fromType<QString>()) : QVariant(texts[(i * 5) % texts.size()]);
            db().exec(u"INSERT INTO Bookinfo (Code, Name, Writer, Publisher, SortCode) VALUES (?, ?, ?, ?, 'ZA')"_s,
                      {codes.last(), texts[i], writer, texts[(i * 7 + 3) % texts.size()]});
        }
        tx.commit();
    }
    const QCollator zh{QLocale(QLocale::Chinese, QLocale::China)};
    TFrmBookData w;
    // Pages of 3 rows and a window of 6, so every order is read a few rows at a time.
    w.PageSize = 3;
    w.WindowRows = 6;
    ShowActive(w);
    w.SbtFind->click();   // every copy, read a page at a time
    for (const char* field : {"Name", "Writer", "Publisher"}) {
        SCOPED_TRACE(field);
        // The codes by the column's text, nulls first, equal texts by their rows' order.
        QList<std::pair<QVariant, QString>> rows;
        // Rows come in Id order. stable_sort then keeps equal texts in that order.
        for (auto q = db().exec(u"SELECT %1, Code FROM Bookinfo ORDER BY Id"_s.arg(QLatin1String(field))); q.next();)
            rows.append({q.isNull(0) ? QVariant() : q.value(0), q.value(1).toString()});
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            // NULL sorts before any text, and two NULLs compare equal.
            if (!a.first.isValid() || !b.first.isValid())
                return !a.first.isValid() && b.first.isValid();
            return zh.compare(a.first.toString(), b.first.toString()) < 0;
        });
        QStringList ascending;
        for (const auto& r : rows)
            ascending << r.second;
        // Descending, the index read backward: the exact reverse.
        QStringList descending = ascending;
        // Ties come out reversed too, just as an index read backward gives them.
        std::reverse(descending.begin(), descending.end());

        const int column = w.DBGrid1->ColumnOfField(QLatin1String(field));
        ASSERT_GE(column, 0);
        w.DBGrid1TitleClick(column);
        EXPECT_EQ(listed(w), ascending);
        // The data set holds a window of pages, not all 23 rows.
        EXPECT_LE(w.ADOqData->RecordCount(), 9);   // a window of pages, not the whole list
        // Read again on a row far down: the list stays on it, in its order.
        const QString middle = ascending[15];
        ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, middle));
        // A requery on the row at position 15 stays on it, and the next row is the one at position
        // 16 in the same order.
        w.RequeryAndLocate(w.CurrentCode());
        EXPECT_EQ(w.CurrentCode(), middle);
        w.ADOqData->Next();
        EXPECT_EQ(w.CurrentCode(), ascending[16]);
        // A second click on the same title gives the descending order.
        w.DBGrid1TitleClick(column);
        EXPECT_EQ(listed(w), descending);
    }
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
}

ZERDO_INSTANTIATE_ENGINES(BookDataTest);
