// The periodical catalogue's windows on both engines: the editor (numbering over the call
// numbers, issue kind, the ISSN copy, the code carried into loans and write-offs, the
// subscription count), the list (code order, quick search, the editor opened with the row's issue
// kind), the condition dialog's preset and terms, and the picker's 增加.

#include "CatalogueTest.h"
#include "IsbnForms.h"
#include "uCatalogueRules.h"
#include "uFindMagz.h"
#include "uMagzCond.h"
#include "uMagzData.h"
#include "uMagzDataEdit.h"
#include "uMagzMemo.h"
#include "uSqlDataSet.h"
#include "LookShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// Per-engine fixture with three classes and four periodical issues. The issues are two current
// issues of 2026 under A1 and two back issues under AB1.
class MagzDataTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A_1 contains an underscore, which is a single-character wildcard in SQL LIKE. It is
        // there so the numbering test can show that AB1's call numbers are not counted under A_1.
        db().exec(u"INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('zA1', 'A1', '刊甲', '00'), ('zA_1', 'A_1', '刊乙', '00'), ('zAB1', 'AB1', '刊丙', '00')"_s);
        // M001 and M002 share ISSN 1000-1, and their call numbers A1/9 and A1/10 order differently
        // as text and as numbers. M004's call number AB1/x has a suffix that is not a number.
        issue(u"M001"_s, u"读者"_s, u"A1"_s, u"A1/9"_s, u"1000-1"_s, u"2026"_s, u"3"_s, true);
        issue(u"M002"_s, u"读者"_s, u"A1"_s, u"A1/10"_s, u"1000-1"_s, u"2026"_s, u"4"_s, true);
        issue(u"M003"_s, u"青年文摘"_s, u"AB1"_s, u"AB1/5"_s, u"2000-2"_s, u"2025"_s, u"1"_s, false);
        issue(u"M004"_s, u"青年文摘"_s, u"AB1"_s, u"AB1/x"_s, u"2000-2"_s, u"2026"_s, u"2"_s, false);
    }
    // Inserts one issue with a fixed writer, the publisher 社甲, the frequency 月刊 and a price. The
    // ISSN copy test reads the publisher and frequency back.
    void issue(const QString& code, const QString& name, const QString& sort, const QString& scode, const QString& issn,
               const QString& year, const QString& no, bool isNew)
    {
        db().exec(u"INSERT INTO Magzinfo (Code, Name, SortCode, Scode, BookIsbn, Orderyear, PeriodNo, IsNew, Writer, "
                  "Publisher, Pubfreq, BookPrice) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '编辑部甲', '社甲', '月刊', 8.5)"_s,
                  {code, name, sort, scode, issn, year, no, isNew});
    }
    // The row Id the editor needs when it opens an existing issue with AddMode 2.
    qint64 idOf(const QString& code)
    {
        return db().scalar(u"SELECT Id FROM Magzinfo WHERE Code = ?"_s, {code}).toLongLong();
    }
    // Reads IsNew through TDbConnection::toBool, so the comparison does not depend on how each
    // engine stores a boolean.
    bool isNewOf(const QString& code)
    {
        return TDbConnection::toBool(db().scalar(u"SELECT IsNew FROM Magzinfo WHERE Code = ?"_s, {code}));
    }
    // The codes of the list's dataset rows, in the order the test compares against.
    static QStringList listed(TFrmMagzData& w)
    {
        return ListedRows(w.ADOqData, u"Code"_s);
    }
};
} // namespace

// A new editor is checked for its defaults: year 2026, the business date, the back-issue radio
// button and ten frequencies. Each case then leaves the class box with a typed class and checks
// the message, the class box, the number box and the call number.
TEST_P(MagzDataTest, TheClassBoxNumbersOverTheCallNumbers)
{
    TFrmMagzDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), u"期刊信息"_s);
    EXPECT_EQ(dlg.EditYear->text(), u"2026"_s);
    EXPECT_EQ(dlg.DTPRegDate->date(), BusinessDate);
    EXPECT_TRUE(dlg.Rbg->isChecked());
    EXPECT_EQ(dlg.CmbPubfreq->count(), 10);
    SaveLook(dlg, u"magzdata_edit.png"_s);
    struct Case {
        QString typed;
        QStringList messages;
        QString sort, num, scode;
    };
    const QList<Case> cases{
        {u"ZZ"_s, {u"无此类别!"_s}, u""_s, u""_s, u""_s},
        // A1/10 is greater than A1/9 as a number.
        {u"A1"_s, {}, u"A1"_s, u"11"_s, u"A1/11"_s},
        // "_" in a class number stands for itself: AB1/5 is not of class A_1.
        {u"A_1"_s, {}, u"A_1"_s, u"1"_s, u"A_1/1"_s},
        // AB1/x is passed over.
        {u"AB1"_s, {}, u"AB1"_s, u"6"_s, u"AB1/6"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        seam.clear();
        // Clearing the number and call number boxes makes each case's results come from its own
        // leave alone.
        dlg.DBEdit8->clear();
        dlg.EditSCode->clear();
        leave(dlg.EditSort, c.typed);
        EXPECT_EQ(seam.texts(), c.messages);
        EXPECT_EQ(dlg.EditSort->text(), c.sort);
        EXPECT_EQ(dlg.DBEdit8->text(), c.num);
        EXPECT_EQ(dlg.EditSCode->text(), c.scode);
    }
}

// The first block saves a new issue with the back-issue kind. It checks that the current-issue
// radio button shows EditZPeriodNo and hides EditPeriodSt, and the back-issue one does the
// reverse.
TEST_P(MagzDataTest, TheIssueKindIsStoredAtTheSaveAndSwitchesTheBoxes)
{
    {
        // A new issue saved untouched is a back issue, of the business year.
        TFrmMagzDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        EXPECT_FALSE(dlg.EditZPeriodNo->isVisible());
        EXPECT_TRUE(dlg.EditPeriodSt->isVisible());
        QTest::mouseClick(dlg.Rbx, Qt::LeftButton);
        EXPECT_TRUE(dlg.EditZPeriodNo->isVisible());
        EXPECT_FALSE(dlg.EditPeriodSt->isVisible());
        QTest::mouseClick(dlg.Rbg, Qt::LeftButton);
        EXPECT_FALSE(dlg.EditZPeriodNo->isVisible());
        dlg.EditCode->setText(u"M100"_s);
        dlg.EditName->setText(u"新刊"_s);
        dlg.EditSort->setText(u"A1"_s);
        dlg.BtSaveExit->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_FALSE(isNewOf(u"M100"_s));
        EXPECT_EQ(values(u"SELECT Orderyear FROM Magzinfo WHERE Code = 'M100'"_s), QStringList{u"2026"_s});
        EXPECT_TRUE(values(u"SELECT PubDate FROM Magzinfo WHERE Code = 'M100' AND PubDate IS NULL"_s).size() == 1);
    }
    // The list opens the editor with the row's kind: an edited current issue stays current, and
    // a back issue stays a back issue.
    TFrmMagzData w;
    ShowActive(w);
    for (const auto& [code, kind] : {std::pair{u"M001"_s, true}, std::pair{u"M003"_s, false}}) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, code));
        // The zero-delay timer runs once the modal editor opened by BtEdit enters its event loop.
        // The lambda checks that the kind matches the row, changes the issue number and saves. It
        // rejects the editor if the save left it open, so that click() still returns.
        QTimer::singleShot(0, [&w, kind] {
            auto* dlg = w.findChild<TFrmMagzDataEdit*>();
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->Rbx->isChecked(), kind);
            EXPECT_EQ(dlg->EditZPeriodNo->isVisible(), kind);
            dlg->EditPeriodNo->setText(u"9"_s);
            dlg->BtSaveExit->click();
            if (dlg->isVisible())
                dlg->reject();
        });
        w.BtEdit->click();
        // After the edit, IsNew must keep the row's kind: true for M001, false for M003.
        EXPECT_EQ(isNewOf(code), kind);
        EXPECT_EQ(values(u"SELECT PeriodNo FROM Magzinfo WHERE Code = ?"_s, {code}), QStringList{u"9"_s});
    }
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
}

// M001 is given the extra fields that a copy should carry. Leaving the ISSN box with 1000-1 must
// fill the editor from M001 (call number A1/9, number 3), not from M002, which has the same ISSN.
// The code is never copied.
TEST_P(MagzDataTest, LeavingTheIssnBoxCopiesTheFirstStoredIssue)
{
    db().exec(u"UPDATE Magzinfo SET PubNo = 'CN11-1', ZPeriodNo = '120', PeriodSt = '5', Remarks = '目录甲', "
              "PubDate = ? WHERE Code = 'M001'"_s,
              {QDate(2026, 3, 1)});
    TFrmMagzDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    // An empty box copies nothing.
    leave(dlg.EditISBN, u""_s);
    EXPECT_TRUE(dlg.EditName->text().isEmpty());
    // Going back from the class box leaves it empty: refused, as in any class box.
    leave(dlg.EditISBN, u"1000-1"_s);
    EXPECT_EQ(seam.texts(), QStringList{u"无此类别!"_s});
    seam.clear();
    EXPECT_EQ(dlg.EditName->text(), u"读者"_s);
    EXPECT_EQ(dlg.EditSCode->text(), u"A1/9"_s);
    EXPECT_EQ(dlg.EditPeriodNo->text(), u"3"_s);
    EXPECT_EQ(dlg.EditZPeriodNo->text(), u"120"_s);
    EXPECT_EQ(dlg.EditPeriodSt->text(), u"5"_s);
    EXPECT_EQ(dlg.EditPubNo->text(), u"CN11-1"_s);
    EXPECT_EQ(dlg.EditYear->text(), u"2026"_s);
    EXPECT_EQ(dlg.CmbPubfreq->currentText(), u"月刊"_s);
    EXPECT_EQ(dlg.DTPPubDate->date(), QDate(2026, 3, 1));
    EXPECT_EQ(dlg.EditRemarks->toPlainText(), u"目录甲"_s);
    // The code box stays empty, so the saved issue only gets the code typed next.
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());
    // The publisher only rides along with the copy.
    dlg.EditCode->setText(u"M200"_s);
    dlg.BtSaveExit->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(values(u"SELECT Publisher FROM Magzinfo WHERE Code = 'M200'"_s), QStringList{u"社甲"_s});
}

// The forms come from IssnForms. For each number, every stored form is tried against every typed
// form. The strangers are other numbers inserted first, with call numbers from A1/20 upward.
TEST_P(MagzDataTest, LeavingTheIssnBoxFindsTheIssueHoweverItsNumberIsWritten)
{
    // An issue stored in each written form in turn, after issues of other numbers: leaving the
    // box with each typed form of its number copies that issue, never one of another number.
    const TNumberForms& forms = IssnForms();
    for (qsizetype i = 0; i < forms.strangers.size(); ++i)
        issue(u"S%1"_s.arg(i), u"别的"_s, u"A1"_s, u"A1/%1"_s.arg(20 + i), forms.strangers[i], u"2026"_s, u"1"_s, false);
    TFrmMagzDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    for (const TWrittenNumber& number : forms.numbers) {
        for (const QString& stored : number.stored) {
            // N1 is reinserted for each stored form, so exactly one row carries the number being
            // looked up.
            db().exec(u"DELETE FROM Magzinfo WHERE Code = 'N1'"_s);
            issue(u"N1"_s, u"编号之刊"_s, u"A1"_s, u"A1/50"_s, stored, u"2026"_s, u"7"_s, true);
            for (const QString& typed : number.typed) {
                SCOPED_TRACE(u"stored \"%1\", typed \"%2\""_s.arg(stored, typed).toStdString());
                // Resetting the name to 打字 before each leave makes a copy visible as a change, and
                // makes a failed lookup visible as 打字 staying.
                dlg.EditName->setText(u"打字"_s);
                leave(dlg.EditISBN, typed);
                EXPECT_EQ(dlg.EditName->text(), u"编号之刊"_s);
                EXPECT_EQ(dlg.EditPeriodNo->text(), u"7"_s);
            }
        }
    }
    for (const QString& typed : forms.findNothing) {
        SCOPED_TRACE(typed.toStdString());
        dlg.EditName->setText(u"打字"_s);
        leave(dlg.EditISBN, typed);
        EXPECT_EQ(dlg.EditName->text(), u"打字"_s);
    }
    // Closes the editor without saving.
    dlg.reject();
}

// Every stored form of number k gets its own subscription, with codes O, k and its index. Each
// typed form of k must set BeBuy to 1 on exactly ordersOf[k]. A form in findNothing must set it on
// none.
TEST_P(MagzDataTest, ANewIssueCountsAgainstTheSubscriptionsOfItsNumberHoweverEitherIsWritten)
{
    // Subscriptions stored in every written form of each number, beside others: a new issue
    // saved with each typed form raises the subscriptions of its number and no other.
    const TNumberForms& forms = IssnForms();
    QList<QStringList> ordersOf;
    for (qsizetype k = 0; k < forms.numbers.size(); ++k) {
        QStringList codes;
        for (const QString& stored : forms.numbers[k].stored) {
            codes << u"O%1%2"_s.arg(k).arg(codes.size());
            db().exec(u"INSERT INTO MagzOrder (Code, Name, BookIsbn, BeBuy) VALUES (?, '订刊', ?, 0)"_s, {codes.last(), stored});
        }
        ordersOf << codes;
    }
    for (qsizetype i = 0; i < forms.strangers.size(); ++i)
        db().exec(u"INSERT INTO MagzOrder (Code, Name, BookIsbn, BeBuy) VALUES (?, '别的', ?, 0)"_s, {u"X%1"_s.arg(i), forms.strangers[i]});
    QList<std::pair<QString, QStringList>> cases;
    for (qsizetype k = 0; k < forms.numbers.size(); ++k)
        for (const QString& typed : forms.numbers[k].typed)
            cases.append({typed, ordersOf[k]});
    for (const QString& typed : forms.findNothing)
        cases.append({typed, {}});
    int n = 0;
    for (const auto& [typed, raised] : cases) {
        SCOPED_TRACE(typed.toStdString());
        // BeBuy is reset before each case, so the expected set comes from this save alone.
        db().exec(u"UPDATE MagzOrder SET BeBuy = 0"_s);
        seam.clear();
        TFrmMagzDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        // Codes M401, M402 and so on, zero-padded to two digits so each case saves a distinct
        // issue.
        dlg.EditCode->setText(u"M4%1"_s.arg(++n, 2, 10, QChar(u'0')));
        dlg.EditName->setText(u"新刊"_s);
        dlg.EditISBN->setText(typed);
        dlg.EditSort->setText(u"A1"_s);
        dlg.BtSaveExit->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_EQ(values(u"SELECT Code FROM MagzOrder WHERE BeBuy = 1 ORDER BY Code"_s), raised);
    }
}

// The first block opens M001 for editing, changes its code to M101 and saves. The loan rows and
// the write-off row must follow the new code.
TEST_P(MagzDataTest, AChangedCodeTakesTheLoansAndWriteOffsAlongAndANewIssueCountsAgainstItsSubscriptions)
{
    db().exec(u"INSERT INTO Borrowinfo1 (Code, Rcode, State) VALUES ('M001', 'R1', '已还'), ('M001', 'R2', '未还')"_s);
    db().exec(u"INSERT INTO MagzReject (Code, RCode) VALUES ('M001', 'R1')"_s);
    {
        TFrmMagzDataEdit dlg;
        dlg.AddMode = 2;
        dlg.EditId = idOf(u"M001"_s);
        ShowActive(dlg);
        leave(dlg.EditCode, u"M101"_s);
        dlg.BtSaveExit->click();
    }
    EXPECT_EQ(values(u"SELECT DISTINCT Code FROM Borrowinfo1"_s), QStringList{u"M101"_s});
    EXPECT_EQ(values(u"SELECT Code FROM MagzReject"_s), QStringList{u"M101"_s});

    // O3 has an empty ISSN. The third case shows that an issue saved without an ISSN does not
    // match it. The first case matches O1 by title alone.
    db().exec(u"INSERT INTO MagzOrder (Code, Name, BookIsbn, BeBuy) VALUES ('O1', '读者', '9-9', 0), ('O2', '别的', '1000-1', 0), ('O3', '别的', '', 0)"_s);
    struct Case {
        const char* what;
        QString name, issn;
        QStringList raised;
    };
    const QList<Case> cases{
        {"by title", u"读者"_s, u""_s, {u"O1"_s}},
        {"by ISSN", u"新名"_s, u"1000-1"_s, {u"O2"_s}},
        {"an empty ISSN matches none", u"新名"_s, u""_s, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(u"UPDATE MagzOrder SET BeBuy = 0"_s);
        seam.clear();
        TFrmMagzDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.EditCode->setText(u"M30%1"_s.arg(++n));
        dlg.EditName->setText(c.name);
        dlg.EditISBN->setText(c.issn);
        dlg.EditSort->setText(u"A1"_s);
        dlg.BtSaveExit->click();
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_EQ(values(u"SELECT Code FROM MagzOrder WHERE BeBuy = 1 ORDER BY Code"_s), c.raised);
    }
    // The required boxes and a code already taken.
    seam.clear();
    TFrmMagzDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{u"期刊编号、名称和分类号必须填写！"_s});
    seam.clear();
    leave(dlg.EditCode, u"m002"_s);
    EXPECT_EQ(seam.texts(), QStringList{u"该图书已有重码！请重新录入"_s});
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());
}

// The list opens in code order with the ISBN box hidden. In the cases, the first box matches names
// (文摘) and call numbers (A1/10). The class box matches by prefix (AB). A literal % finds nothing,
// and empty boxes list everything.
TEST_P(MagzDataTest, TheListIsInCodeOrderWithItsTwoSearchBoxes)
{
    TFrmMagzData w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), u"期刊编目"_s);
    EXPECT_EQ(listed(w), (QStringList{u"M001"_s, u"M002"_s, u"M003"_s, u"M004"_s}));
    EXPECT_FALSE(w.EditIsbn->isVisible());
    EXPECT_EQ(w.Label1->text(), u"条形码/名称/索刊号:"_s);
    SaveLook(w, u"magzdata_list.png"_s);
    struct Case {
        QString code, sort;
        QStringList found;
    };
    const QList<Case> cases{
        {u"文摘"_s, u""_s, {u"M003"_s, u"M004"_s}},
        {u"A1/10"_s, u""_s, {u"M002"_s}},
        {u""_s, u"AB"_s, {u"M003"_s, u"M004"_s}},
        {u"%"_s, u""_s, {}},
        {u""_s, u""_s, {u"M001"_s, u"M002"_s, u"M003"_s, u"M004"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.code + u'|' + c.sort).toStdString());
        w.Editcode->setText(c.code);
        w.EditSort->setText(c.sort);
        w.SbtFindClick();
        EXPECT_EQ(listed(w), c.found);
    }
    // Delete refuses an issue on loan.
    db().exec(u"UPDATE Magzinfo SET IsOut = '外借' WHERE Code = 'M001'"_s);
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"M001"_s));
    EXPECT_FALSE(w.CanDelete());
    EXPECT_EQ(seam.texts(), QStringList{u"该书籍正在外借,不能删除!"_s});
}

// M002 is written off before the list opens. The untouched dialog must preset year 2026 and the
// current-issue kind, and it finds both of 2026's current issues whatever their state.
TEST_P(MagzDataTest, TheUntouchedConditionDialogFindsThisYearsCurrentIssues)
{
    db().exec(u"UPDATE Magzinfo SET IsOut = '报废' WHERE Code = 'M002'"_s);
    TFrmMagzData w;
    ShowActive(w);
    TModalScript script;
    // then() queues a handler for the next TFrmMagzCond shown modally. finished() confirms that it
    // ran.
    script.then<TFrmMagzCond>([](TFrmMagzCond* dlg) {
        EXPECT_EQ(dlg->EditYear->text(), u"2026"_s);
        EXPECT_TRUE(dlg->Rbx->isChecked());
        SaveLook(*dlg, u"magzdata_cond.png"_s);
        dlg->BtConfirm->click();
    });
    w.BtFind->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(listed(w), (QStringList{u"M001"_s, u"M002"_s}));
    struct Case {
        const char* what;
        QString year, no, state;
        bool current;
        QStringList found;
    };
    // M001, which is given no IsOut here, counts as in the library. An empty year with the
    // back-issue kind finds both back issues, from 2025 and 2026, and issue number 2 finds M004
    // alone.
    const QList<Case> cases{
        {"in the library", u"2026"_s, u""_s, u"在馆"_s, true, {u"M001"_s}},
        {"written off", u"2026"_s, u""_s, u"报废"_s, true, {u"M002"_s}},
        {"back issues of any year", u""_s, u""_s, u""_s, false, {u"M003"_s, u"M004"_s}},
        {"issue number", u""_s, u"2"_s, u""_s, false, {u"M004"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Capturing c by reference is sound here, because the handler runs within this iteration's
        // BtFind click.
        script.then<TFrmMagzCond>([&c](TFrmMagzCond* dlg) {
            dlg->EditYear->setText(c.year);
            dlg->EditNo->setText(c.no);
            dlg->CmbState->setCurrentText(c.state);
            (c.current ? dlg->Rbx : dlg->Rbg)->setChecked(true);
            dlg->BtConfirm->click();
        });
        w.BtFind->click();
        EXPECT_EQ(listed(w), c.found);
    }
}

TEST_P(MagzDataTest, ThePickersAddCataloguesAnIssueThatCanThenBePicked)
{
    // The picker's add opens the issue editor, and the lambda fills its three required boxes. The
    // helper then expects M555 to be found by the picker.
    ExpectPickerAddsThroughEditor<TFrmFindMagz, TFrmMagzDataEdit>(
        TFrmFindMagz::AddMagz(), u"M5"_s,
        [](TFrmMagzDataEdit* dlg) {
            dlg->EditCode->setText(u"M555"_s);
            dlg->EditName->setText(u"现编"_s);
            dlg->EditSort->setText(u"A1"_s);
        },
        u"M555"_s);
}

// A double click in the contents box's viewport opens the contents popup modally. OK copies its
// text back into the box.
TEST_P(MagzDataTest, TheContentsOpenInTheirPopup)
{
    TFrmMagzDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    TModalScript script;
    script.then<TFrmMagzMemo>([](TFrmMagzMemo* popup) {
        EXPECT_EQ(popup->windowTitle(), u"期刊目录"_s);
        popup->Memo1->setPlainText(u"第一篇"_s);
        popup->BtOK->click();
    });
    QTest::mouseDClick(dlg.EditRemarks->viewport(), Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(dlg.EditRemarks->toPlainText(), u"第一篇"_s);
}

// Runs every test in this fixture once for each supported engine.
ZERDO_INSTANTIATE_ENGINES(MagzDataTest);
