// The circulation queries: the condition dialogs and the rows of their terms, the ISBN forms,
// the check boxes of the loan and return queries, the rankings, the overdue list and the day
// lists, on a small library of June 2026 (business date the 15th).

#include "AppDbTest.h"
#include "LookShots.h"
#include "uBorrowCond.h"
#include "uBorrowOrderCond.h"
#include "uDataSetModel.h"
#include "uFindCode.h"
#include "uItemKind.h"
#include "uLoanQueries.h"
#include "uPubRoutines.h"
#include "uQryBorrow.h"
#include "uQryBorrowList.h"
#include "uQryBorrowOrder.h"
#include "uQryDay.h"
#include "uSearchText.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {
const QString kIsbn13 = QStringLiteral("9787111213826");   // B1, stored with its publisher's groups
const QString kIsbn979 = QStringLiteral("9791234567896");  // B3, stored hyphenated
const QString kDecoy10 = QStringLiteral("123456789X");     // B2: what the ISBN-10 routines would make of the 979 one

class QueriesTest : public AppDbTest {
protected:
    void SetUp() override
    {
        // A skipped engine or a failed base setup leaves no database to fill, so the fixture
        // returns before any insert runs.
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // These departments and operators are what the condition dialogs offer in their combo
        // boxes; the operator and department list checks at the end of the second test look for
        // them here.
        db().exec(QStringLiteral("INSERT INTO Readerdept (Code) VALUES ('计算机系'), ('数学系')"));
        db().exec(QStringLiteral("INSERT INTO SystemUser (UseCode, UseName) VALUES ('zs', '张三'), ('ls', '李四')"));
        // R1 holds 2 items and has Overdue 1. The reader ranking with an overdue minimum of 1
        // keeps only R1. R2 has Overdue1 3, so only R2 passes the periodical minimum of 2.
        reader(QStringLiteral("R1"), QStringLiteral("计算机系"), 2, 1, 0);
        reader(QStringLiteral("R2"), QStringLiteral("数学系"), 1, 0, 3);
        reader(QStringLiteral("R3"), QString(), 0, 0, 0);
        // R4's counters stay NULL. In the December ranking its held column prints as an empty
        // string, and it ranks last.
        reader(QStringLiteral("R4"), QString(), QVariant(), QVariant(), QVariant());   // counters never set
        item(QStringLiteral("B1"), QStringLiteral("978-7-111-21382-6"), QDate(2026, 1, 5));
        item(QStringLiteral("B2"), kDecoy10, QDate(2026, 1, 5));
        item(QStringLiteral("B3"), FormatIsbn13(kIsbn979), QDate(2026, 1, 5));
        item(QStringLiteral("B4"), QStringLiteral("7-04-001234-5"), QDate(2026, 1, 5));
        // B5 is the only item registered on the business date, so it is the single row of the In
        // day list. It is never lent, so it sits last with 0 in the item ranking.
        item(QStringLiteral("B5"), QString(), QDate(2026, 6, 15));   // never lent, registered today
        const QDate d(2026, 6, 1);
        // The period from the 1st to the 15th by borrow date takes the loans inserted here and on
        // the next four loan lines. The last two loans were borrowed in May and April and fall
        // outside it. This open loan's ReturnDate of the 10th is before the business date, which
        // makes it the single overdue row on the 15th.
        loan(QStringLiteral("B1"), QStringLiteral("R1"), LoanState::Open, d, QDate(2026, 6, 10), QStringLiteral("张三"));
        // This loan is open with its ReturnDate on the 15th. The overdue list's second mode shows
        // it for the 15th. Because it is still open, the returns query and the day list of returns
        // leave it out.
        loan(QStringLiteral("B2"), QStringLiteral("R1"), LoanState::Open, QDate(2026, 6, 5), QDate(2026, 6, 15), QStringLiteral("李四"));
        // This return has fine 1.5 and IsPay NULL. The unpaid-fines box still counts it as unpaid,
        // which makes it the only row left when the box is checked.
        loan(QStringLiteral("B3"), QStringLiteral("R2"), LoanState::Returned, QDate(2026, 6, 2), QDate(2026, 6, 15), QStringLiteral("张三"),
             1.5, QVariant());
        // This reservation was made on the 15th and has no return date. It counts as a loan of the
        // period, as one of B1's two loans in the ranking, and as a row of the Borrow day list.
        loan(QStringLiteral("B1"), QStringLiteral("R2"), LoanState::Reserved, QDate(2026, 6, 15), QDate(), QStringLiteral("李四"));
        // This return carries no fine and is marked unpaid. The unpaid-fines filter leaves it out,
        // so a zero fine does not count as owed.
        loan(QStringLiteral("B4"), QStringLiteral("R2"), LoanState::Returned, QDate(2026, 6, 15), QDate(2026, 6, 15), QStringLiteral("李四"),
             0, false);
        // This loan was borrowed in May and returned on the 3rd. Queries by borrow date skip it,
        // but returns by return date keep it. Its paid fine of 2 is part of the 3.50 footer and is
        // dropped by the unpaid filter.
        loan(QStringLiteral("B4"), QStringLiteral("R1"), LoanState::Returned, QDate(2026, 5, 20), QDate(2026, 6, 3), QStringLiteral("李四"),
             2, true);
        // Every date of this loan is in April, so no June query sees it. R3 therefore ranks with 0
        // loans of the period.
        loan(QStringLiteral("B2"), QStringLiteral("R3"), LoanState::Returned, QDate(2026, 4, 1), QDate(2026, 4, 20), QStringLiteral("李四"),
             3, false);
        // This rejection on the business date is the only row of the Reject day list.
        db().exec(QStringLiteral("INSERT INTO BookReject (Code, RCode, RejectDate, Finesum) VALUES ('B2', 'R3', ?, 20)"),
                  {QDate(2026, 6, 15)});
    }
    // An empty department is stored as NULL rather than as an empty string. Each reader's name is
    // "读者" followed by the code.
    void reader(const QString& code, const QString& dept, const QVariant& held, const QVariant& overdue, const QVariant& overdue1)
    {
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, Department, BookQty, Overdue, Overdue1) VALUES (?, ?, ?, ?, ?, ?)"),
                  {code, QStringLiteral("读者") + code, dept.isEmpty() ? QVariant() : QVariant(dept), held, overdue, overdue1});
    }
    // An empty ISBN is stored as NULL. B5, the one item without an ISBN, relies on this.
    void item(const QString& code, const QString& isbn, const QDate& reg)
    {
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, BookIsbn, RegDate) VALUES (?, ?, ?, ?)"),
                  {code, QStringLiteral("书") + code, isbn.isEmpty() ? QVariant() : QVariant(isbn), reg});
    }
    void loan(const QString& code, const QString& rcode, const QString& state, const QDate& from, const QDate& to,
              const QString& oper, double fine = 0, const QVariant& paid = false)
    {
        // The bound values follow the column list. The due or return date passes through DateValue
        // first, including the reservation's empty QDate().
        db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate, Operator, ExceedFund, IsPay) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {code, rcode, state, from, DateValue(to), oper, fine, paid});
    }
    // "a:b" of every row of a dataset, in its order.
    static QStringList rows(TDataSet& ds, const QString& a = QStringLiteral("Code"), const QString& b = QStringLiteral("Rcode"))
    {
        QStringList out;
        // All rows are fetched before the walk starts, so the list holds every row of the dataset
        // and not only those already loaded.
        ds.FetchAll();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(a)->AsString() + u':' + ds.FieldByName(b)->AsString();
        return out;
    }
    // This overload needs db(), so it cannot be static. It opens a fresh dataset on the statement
    // and formats it with the overload above.
    QStringList rows(const TPagedStatement& st, const QString& a = QStringLiteral("Code"), const QString& b = QStringLiteral("Rcode"))
    {
        TSqlDataSet ds(&db());
        ds.SetPagedStatement(st);
        ds.Open();
        return rows(ds, a, b);
    }
    // Shows a dialog, lets `fill` set its boxes and confirms it.
    template <class Dlg>
    static void confirm(Dlg& dlg, const std::function<void(Dlg&)>& fill)
    {
        ShowActive(dlg);
        fill(dlg);
        QTest::mouseClick(dlg.BtConfirm, Qt::LeftButton);
        // This is EXPECT rather than ASSERT, so a refused dialog records a failure and the caller
        // still checks its rows.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
};
} // namespace

// Each case confirms a fresh TFrmBorrowCond and runs the loan statement on the condition the
// dialog built, then compares the "item:reader" rows.
TEST_P(QueriesTest, EachLoanTermNarrowsTheLoansOfThePeriod)
{
    struct Case {
        const char* name;
        std::function<void(TFrmBorrowCond&)> fill;
        QStringList rows;
    };
    // This is the period's five loans in borrow-date order: the 1st, the 2nd, the 5th, then the
    // two of the 15th.
    const QStringList all{QStringLiteral("B1:R1"), QStringLiteral("B3:R2"), QStringLiteral("B2:R1"), QStringLiteral("B1:R2"),
                          QStringLiteral("B4:R2")};
    // The reader code matches "r1" against R1, so it is a substring match that ignores case. A
    // typed % or a quote finds nothing and raises no error. Every written form of B1's ISBN finds
    // B1's two loans. The 979 number finds only B3 and not B2. Rb2 drops the reservation and Rb3
    // keeps only returns. A start after the end still confirms and yields no rows.
    const QList<Case> cases{
        {"all boxes empty: the business month", [](TFrmBorrowCond&) {}, all},
        {"part of a reader code, any case", [](TFrmBorrowCond& d) { d.EditRcode->setText(QStringLiteral("r1")); },
         {QStringLiteral("B1:R1"), QStringLiteral("B2:R1")}},
        {"typed % is literal", [](TFrmBorrowCond& d) { d.EditRcode->setText(QStringLiteral("%")); }, {}},
        {"typed quote", [](TFrmBorrowCond& d) { d.EditCode->setText(QStringLiteral("B'")); }, {}},
        {"item code", [](TFrmBorrowCond& d) { d.EditCode->setText(QStringLiteral("b4")); }, {QStringLiteral("B4:R2")}},
        {"ISBN-10 finds the hyphenated ISBN-13", [](TFrmBorrowCond& d) { d.EditIsbn->setText(Isbn13To10(kIsbn13)); },
         {QStringLiteral("B1:R1"), QStringLiteral("B1:R2")}},
        {"plain ISBN-13", [](TFrmBorrowCond& d) { d.EditIsbn->setText(kIsbn13); }, {QStringLiteral("B1:R1"), QStringLiteral("B1:R2")}},
        {"hyphenated ISBN-13", [](TFrmBorrowCond& d) { d.EditIsbn->setText(FormatIsbn13(kIsbn13)); },
         {QStringLiteral("B1:R1"), QStringLiteral("B1:R2")}},
        {"hyphenated ISBN-10", [](TFrmBorrowCond& d) { d.EditIsbn->setText(FormatIsbn10(Isbn13To10(kIsbn13))); },
         {QStringLiteral("B1:R1"), QStringLiteral("B1:R2")}},
        {"ISBN-10 with the publisher's groups", [](TFrmBorrowCond& d) { d.EditIsbn->setText(QStringLiteral("ISBN 7-111-21382-3")); },
         {QStringLiteral("B1:R1"), QStringLiteral("B1:R2")}},
        {"979 as itself, never its ISBN-10 decoy", [](TFrmBorrowCond& d) { d.EditIsbn->setText(kIsbn979); }, {QStringLiteral("B3:R2")}},
        {"as stored", [](TFrmBorrowCond& d) { d.EditIsbn->setText(QStringLiteral("7-04-001234-5")); },
         {QStringLiteral("B4:R2")}},
        {"department", [](TFrmBorrowCond& d) { d.CmbDepartment->setCurrentText(QStringLiteral("数学系")); },
         {QStringLiteral("B3:R2"), QStringLiteral("B1:R2"), QStringLiteral("B4:R2")}},
        {"open loans", [](TFrmBorrowCond& d) { d.Rb2->setChecked(true); }, {QStringLiteral("B1:R1"), QStringLiteral("B2:R1")}},
        {"returned loans", [](TFrmBorrowCond& d) { d.Rb3->setChecked(true); }, {QStringLiteral("B3:R2"), QStringLiteral("B4:R2")}},
        {"a shorter period", [](TFrmBorrowCond& d) { d.DateFrom->setDate(QDate(2026, 6, 5)); },
         {QStringLiteral("B2:R1"), QStringLiteral("B1:R2"), QStringLiteral("B4:R2")}},
        {"from after to", [](TFrmBorrowCond& d) { d.DateFrom->setDate(QDate(2026, 6, 20)); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps one case's typed boxes out of the next.
        TFrmBorrowCond dlg;
        confirm<TFrmBorrowCond>(dlg, c.fill);
        EXPECT_EQ(rows(TLoanQueries::LoanStatement(false, TLoanQueryKind::Loans, dlg.Condition)), c.rows);
    }
    // The terms in the dialog's order, every value bound.
    TFrmBorrowCond dlg;
    confirm<TFrmBorrowCond>(dlg, [](TFrmBorrowCond& d) {
        d.EditRcode->setText(QStringLiteral("R1"));
        d.EditCode->setText(QStringLiteral("B1"));
        d.CmbDepartment->setCurrentText(QStringLiteral("计算机系"));
        d.Rb2->setChecked(true);
    });
    // The bound values are the two period dates, the reader and item patterns wrapped in % for a
    // substring match, then the department and the state. They appear in the order of the dialog's
    // boxes.
    EXPECT_EQ(dlg.Condition.values(), (QVariantList{QDate(2026, 6, 1), QDate(2026, 6, 15), QStringLiteral("%R1%"), QStringLiteral("%B1%"),
                                                    QStringLiteral("计算机系"), LoanState::Open}));
    // The typed code is absent from the SQL text, so it reaches the query only as a bound value.
    EXPECT_FALSE(dlg.Condition.sql().contains(QStringLiteral("R1")));
    // PeriodCaption appends both dates in ISO form to the given prefix, joined by " 到 ".
    EXPECT_EQ(dlg.PeriodCaption(QStringLiteral("借书日期: 从")), QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
}

// Returns are chosen by return date. The two open loans whose ReturnDate falls in June are not
// returns, while B4:R1, borrowed in May, is one. The operator query keeps the period by borrow
// date, so the B4 case gets only B4:R2 and not the May loan.
TEST_P(QueriesTest, ReturnAndOperatorTermsFollowTheirDialogs)
{
    struct Case {
        const char* name;
        TLoanQueryKind kind;
        std::function<void(TFrmLoanCond&)> fill;
        QStringList rows;
    };
    const QList<Case> cases{
        {"returns of the month by return date", TLoanQueryKind::Returns, [](TFrmLoanCond&) {},
         {QStringLiteral("B4:R1"), QStringLiteral("B3:R2"), QStringLiteral("B4:R2")}},
        {"returns of a reader", TLoanQueryKind::Returns, [](TFrmLoanCond& d) { d.EditRcode->setText(QStringLiteral("R2")); },
         {QStringLiteral("B3:R2"), QStringLiteral("B4:R2")}},
        {"returns of a department", TLoanQueryKind::Returns,
         [](TFrmLoanCond& d) { d.CmbDepartment->setCurrentText(QStringLiteral("计算机系")); }, {QStringLiteral("B4:R1")}},
        {"returns of an item", TLoanQueryKind::Returns, [](TFrmLoanCond& d) { d.EditCode->setText(QStringLiteral("B3")); },
         {QStringLiteral("B3:R2")}},
        {"loans by an operator", TLoanQueryKind::Operator, [](TFrmLoanCond& d) { d.CbxOper->setCurrentText(QStringLiteral("张三")); },
         {QStringLiteral("B1:R1"), QStringLiteral("B3:R2")}},
        {"an operator's loans of an item", TLoanQueryKind::Operator,
         [](TFrmLoanCond& d) {
             d.CbxOper->setCurrentText(QStringLiteral("李四"));
             d.EditCode->setText(QStringLiteral("B4"));
         },
         {QStringLiteral("B4:R2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NewLoanCond picks the dialog class by query kind. The unique_ptr owns the dialog for
        // this iteration.
        const std::unique_ptr<TFrmLoanCond> dlg = NewLoanCond(c.kind, false, nullptr);
        confirm<TFrmLoanCond>(*dlg, c.fill);
        EXPECT_EQ(rows(TLoanQueries::LoanStatement(false, c.kind, dlg->Condition)), c.rows);
    }
    // The lists of the boxes.
    TFrmOperCond oper;
    // Showing the dialogs fills their combo boxes from SystemUser names and Readerdept codes.
    ShowActive(oper);
    EXPECT_GE(oper.CbxOper->findText(QStringLiteral("李四")), 0);
    TFrmLentCond lent;
    ShowActive(lent);
    EXPECT_GE(lent.CmbDepartment->findText(QStringLiteral("数学系")), 0);
}

// A box longer than every column it is looked up in could match no loan: the dialog refuses it
// naming the box, puts the focus back into it and stays open; one as long as its column is taken.
// The ISBN is looked up however it is written.
TEST_P(QueriesTest, ABoxLongerThanItsColumnIsRefusedNamingItAndTheDialogStaysOpen)
{
    struct Case {
        const char* what;
        TLoanQueryKind kind;
        std::function<QWidget*(TFrmLoanCond&)> box;
        int width;
        QString caption;
    };
    const auto reader = [](TFrmLoanCond& d) -> QWidget* { return d.EditRcode; };
    const auto item = [](TFrmLoanCond& d) -> QWidget* { return d.EditCode; };
    const auto department = [](TFrmLoanCond& d) -> QWidget* { return d.CmbDepartment->lineEdit(); };
    const QList<Case> cases{
        {"loans: reader", TLoanQueryKind::Loans, reader, 20, QStringLiteral("读者编号")},
        {"loans: item", TLoanQueryKind::Loans, item, 30, QStringLiteral("图书编号")},
        {"loans: department", TLoanQueryKind::Loans, department, 20, QStringLiteral("部门")},
        {"returns: reader", TLoanQueryKind::Returns, reader, 20, QStringLiteral("读者编号")},
        {"returns: item", TLoanQueryKind::Returns, item, 30, QStringLiteral("图书编号")},
        {"returns: department", TLoanQueryKind::Returns, department, 20, QStringLiteral("部门")},
        {"operator: operator", TLoanQueryKind::Operator,
         [](TFrmLoanCond& d) -> QWidget* { return d.CbxOper->lineEdit(); }, 20, QStringLiteral("操作员")},
        {"operator: item", TLoanQueryKind::Operator, item, 30, QStringLiteral("图书编号")},
    };
    // Both item kinds are run, because the periodical dialogs must enforce the same widths.
    for (const bool periodical : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (periodical ? " (periodicals)" : ""));
            // seam records the messages shown. It is cleared so that each case sees only its own
            // refusal.
            seam.clear();
            const std::unique_ptr<TFrmLoanCond> dlg = NewLoanCond(c.kind, periodical, nullptr);
            ShowActive(*dlg);
            QWidget* box = c.box(*dlg);
            // One character more than the column width is typed, for example 21 x's into the
            // reader box, whose width is 20.
            QTest::keyClicks(box, QString(c.width + 1, u'x'));
            QTest::mouseClick(dlg->BtConfirm, Qt::LeftButton);
            EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("输入的%1超过%2个字符！").arg(c.caption).arg(c.width)});
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            // Back in the box, its text selected for correction.
            EXPECT_TRUE(box->hasFocus() || box->parentWidget()->hasFocus());
            EXPECT_EQ(qobject_cast<QLineEdit*>(box)->selectedText(), QString(c.width + 1, u'x'));
            // The whole text is selected, so Backspace clears the box. The second confirm then
            // goes through with the box empty and must show no message.
            QTest::keyClick(box, Qt::Key_Backspace);
            seam.clear();
            QTest::mouseClick(dlg->BtConfirm, Qt::LeftButton);
            EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
        }
    // The ISBN box takes a number written around with whatever a label prints.
    TFrmBorrowCond dlg;
    ShowActive(dlg);
    // Label text around the number, such as a prefix and a binding note, is accepted rather than
    // counted against a column width.
    QTest::keyClicks(dlg.EditIsbn, QStringLiteral("ISBN-13: 978-7-111-21382-6 (paperback)"));
    QTest::mouseClick(dlg.BtConfirm, Qt::LeftButton);
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Beyond any text a number is written around with, it is refused naming its box too.
    TFrmBorrowCond again;
    ShowActive(again);
    // FreeTextLimit is the cap for the ISBN box. One digit more than it is refused, with the ISBN
    // caption in the message.
    again.EditIsbn->setText(QString(TSearchText::FreeTextLimit + 1, u'9'));
    QTest::mouseClick(again.BtConfirm, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("输入的ISBN号超过%1个字符！").arg(TSearchText::FreeTextLimit)});
    EXPECT_TRUE(again.EditIsbn->hasFocus());
    EXPECT_NE(again.result(), QDialog::Accepted);
}

TEST_P(QueriesTest, PickersStartFromTheBoxAndFillIt)
{
    // A periodical row is added so that the periodical picker has something to choose.
    db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name) VALUES ('M1', '计算机学报')"));
    struct Case {
        bool periodical;
        const char* picker;
        bool readerBox;
        QString typed;
        QString chosen;
        QString title;
    };
    const QList<Case> cases{
        {false, "TFrmFindReader", true, QStringLiteral("R2"), QStringLiteral("R2"), QStringLiteral("选择读者")},
        {false, "TFrmFindBook", false, QStringLiteral("B3"), QStringLiteral("B3"), QStringLiteral("选择图书")},
        // A periodical query picks periodicals: a book code is no choice there.
        {true, "TFrmFindMagz", false, QStringLiteral("M1"), QStringLiteral("M1"), QStringLiteral("选择期刊")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker);
        TFrmBorrowCond dlg(c.periodical);
        ShowActive(dlg);
        QLineEdit* box = c.readerBox ? dlg.EditRcode : dlg.EditCode;
        box->setText(c.typed);
        QString preset, title;
        TModalScript script;
        // The script runs when the picker opens modally. It records the preset text and the title,
        // then presses Return on the grid to take the current row.
        script.then(c.picker, [&](QWidget* w) {
            auto* p = static_cast<TFrmFindCode*>(w);
            preset = p->Edit1->text();
            title = p->windowTitle();
            SaveLook(*p, QString::fromLatin1(c.picker) + QStringLiteral(".png"));
            p->DBGrid1->setFocus();
            QTest::keyClick(p->DBGrid1, Qt::Key_Return);
        });
        QTest::mouseClick(c.readerBox ? dlg.SpeedButton1 : dlg.SpeedButton2, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(preset, c.typed);
        EXPECT_EQ(title, c.title);
        // Return takes the current row, yet the chosen code equals the typed one. The picker
        // therefore opened positioned on the code from the box.
        EXPECT_EQ(box->text(), c.chosen);
        // After the picker closes, focus returns to the box it filled.
        EXPECT_EQ(dlg.focusWidget(), box);
    }
}

TEST_P(QueriesTest, CheckBoxesRerunTheKeptConditionAlsoAfterACancelledSearch)
{
    TFrmQryBorrow borrow;
    // The condition and caption are set before the window is shown, so its first load uses them.
    borrow.Condition = TLoanQueries::PeriodCondition(db().dialect(), QDate(2026, 6, 1), QDate(2026, 6, 15));
    borrow.SetConditionCaption(QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
    ShowActive(borrow);
    EXPECT_EQ(HelpTopicPage(borrow.HelpTopic), QStringLiteral("040301.html"));
    // This is the five loans of the period. Checking ChkDest narrows them to B1's two loans.
    EXPECT_EQ(borrow.LbQty->text(), QStringLiteral("5"));
    QTest::mouseClick(borrow.ChkDest, Qt::LeftButton);
    EXPECT_EQ(rows(*borrow.ADOQueryBill), (QStringList{QStringLiteral("B1:R1"), QStringLiteral("B1:R2")}));
    // A cancelled search keeps the condition, the caption and the rows.
    {
        TModalScript script;
        // The condition dialog is cancelled. The window must keep its condition, its caption and
        // the checkbox state.
        script.then<TFrmBorrowCond>([](TFrmBorrowCond* d) { QTest::mouseClick(d->BtCancel, Qt::LeftButton); });
        QTest::mouseClick(borrow.BtFind, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(borrow.LbCaption->text(), QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
    // The count is still 2 because the box stays checked. Unchecking it next reruns the kept
    // condition and brings back all 5.
    EXPECT_EQ(borrow.LbQty->text(), QStringLiteral("2"));
    QTest::mouseClick(borrow.ChkDest, Qt::LeftButton);
    EXPECT_EQ(borrow.LbQty->text(), QStringLiteral("5"));
    // A confirmed search: the new condition and caption.
    TModalScript again;
    // R1 from the 2nd drops B1:R1, which was borrowed on the 1st, leaving only B2:R1.
    again.then<TFrmBorrowCond>([](TFrmBorrowCond* d) {
        d->EditRcode->setText(QStringLiteral("R1"));
        d->DateFrom->setDate(QDate(2026, 6, 2));
        QTest::mouseClick(d->BtConfirm, Qt::LeftButton);
    });
    QTest::mouseClick(borrow.BtFind, Qt::LeftButton);
    EXPECT_TRUE(again.finished());
    EXPECT_EQ(borrow.LbCaption->text(), QStringLiteral("借书日期: 从2026-06-02 到 2026-06-15"));
    EXPECT_EQ(rows(*borrow.ADOQueryBill), QStringList{QStringLiteral("B2:R1")});

    // Unpaid fines: the one never marked paid, not the paid one, not a return without fine.
    TFrmQryLent lent;
    // This period is taken by ReturnDate, giving B4:R1, B3:R2 and B4:R2. The footer sums their
    // fines: 2 + 1.5 + 0 = 3.50.
    lent.Condition = TLoanQueries::PeriodCondition(db().dialect(), QDate(2026, 6, 1), QDate(2026, 6, 15), QStringLiteral("ReturnDate"));
    ShowActive(lent);
    EXPECT_EQ(lent.ChkDest->text(), QStringLiteral("未交罚款"));
    EXPECT_EQ(rows(*lent.ADOQueryBill).size(), 3);
    EXPECT_EQ(lent.DBGridEh1Footer->FieldText(QStringLiteral("ExceedFund")), QStringLiteral("3.50"));
    // Only B3:R2 is left. B4:R1 is paid, and B4:R2 has no fine even though it is unpaid.
    QTest::mouseClick(lent.ChkDest, Qt::LeftButton);
    EXPECT_EQ(rows(*lent.ADOQueryBill), QStringList{QStringLiteral("B3:R2")});
    EXPECT_EQ(lent.DBGridEh1Footer->FieldText(QStringLiteral("ExceedFund")), QStringLiteral("1.50"));
}

TEST_P(QueriesTest, RankingsNumberEveryRowByItsPlace)
{
    // This is the period condition by borrow date, shared by every ranking case below.
    const TSqlCondition june = TLoanQueries::PeriodCondition(db().dialect(), QDate(2026, 6, 1), QDate(2026, 6, 15));
    struct Case {
        const char* name;
        TPagedStatement st;
        QString second;
        QStringList rows;
    };
    const QList<Case> cases{
        // Readers by their loans of the period; without loans of the period (R3) or counters
        // (R4): 0, ties by code, last on both engines.
        {"readers, minimums 0", TLoanQueries::ReaderRanking(false, june, TLoanQueries::ReaderMinimums(false, 0, 0)), QStringLiteral("BorrowQty"),
         {QStringLiteral("1:R2:3"), QStringLiteral("2:R1:2"), QStringLiteral("3:R3:0"), QStringLiteral("4:R4:0")}},
        {"readers with 3 loans", TLoanQueries::ReaderRanking(false, june, TLoanQueries::ReaderMinimums(false, 3, 0)), QStringLiteral("BorrowQty"),
         {QStringLiteral("1:R2:3")}},
        {"readers with an overdue book", TLoanQueries::ReaderRanking(false, june, TLoanQueries::ReaderMinimums(false, 0, 1)),
         QStringLiteral("BorrowQty"), {QStringLiteral("1:R1:2")}},
        // The periodical ranking tests the periodical overdue counter.
        {"periodical readers with overdue periodicals", TLoanQueries::ReaderRanking(true, june, TLoanQueries::ReaderMinimums(true, 0, 2)),
         QStringLiteral("BorrowQty"), {QStringLiteral("1:R2:0")}},
        // Items by their loans of the period; a never-lent item last, ties by code.
        {"items, minimum 0", TLoanQueries::ItemRanking(false, june, TLoanQueries::ItemMinimum(0)), QStringLiteral("BorrowQty"),
         {QStringLiteral("1:B1:2"), QStringLiteral("2:B2:1"), QStringLiteral("3:B3:1"), QStringLiteral("4:B4:1"), QStringLiteral("5:B5:0")}},
        {"items lent twice", TLoanQueries::ItemRanking(false, june, TLoanQueries::ItemMinimum(2)), QStringLiteral("BorrowQty"),
         {QStringLiteral("1:B1:2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSqlDataSet ds(&db());
        ds.SetPagedStatement(c.st);
        ds.Open();
        QStringList got;
        ds.FetchAll();
        for (ds.First(); !ds.Eof(); ds.Next())
            got << ds.FieldByName(QStringLiteral("OrderId"))->AsString() + u':' + ds.FieldByName(QStringLiteral("Code"))->AsString() + u':' +
                       ds.FieldByName(c.second)->AsString();
        EXPECT_EQ(got, c.rows);
    }
    // The period's values come before the minimums'.
    EXPECT_EQ(TLoanQueries::ItemRanking(false, june, TLoanQueries::ItemMinimum(7)).values,
              (QVariantList{QDate(2026, 6, 1), QDate(2026, 6, 15), 7}));
}

// December: D3 borrowed one item in the month and holds it still, D2 borrowed two and returned
// both, D1 borrowed one and returned it. The readers' ranking of the month puts D2 first by its
// two loans; of the readers of one loan, D3, who holds an item now, before D1; the readers
// without loans in December after them by what they hold (R1 two, R2 one), then by code. The
// periodical ranking alike over the periodical loans and counter.
TEST_P(QueriesTest, ReaderRankingsGoByTheLoansOfThePeriodThenByWhatIsHeld)
{
    // The same December data is built in either the book or the periodical tables, and the same
    // ranking is expected from each.
    for (const bool periodical : {false, true}) {
        SCOPED_TRACE(periodical ? "periodicals" : "books");
        const QString held = periodical ? QStringLiteral("BookQty1") : QStringLiteral("BookQty");
        const QString loans = periodical ? QStringLiteral("Borrowinfo1") : QStringLiteral("Borrowinfo");
        // The periodical loan table is emptied so that its pass sees only the December loans.
        db().exec(QStringLiteral("DELETE FROM Borrowinfo1"));
        // Book counters are copied to the periodical ones, so both passes expect the same held
        // values for the R readers.
        db().exec(QStringLiteral("UPDATE Readerinfo SET BookQty1 = BookQty"));
        // The D readers are deleted at the start of each pass, so the second pass does not meet
        // the first pass's rows.
        db().exec(QStringLiteral("DELETE FROM Readerinfo WHERE Code LIKE 'D%'"));
        for (const auto& [code, holds] : {std::pair{"D1", 0}, {"D2", 0}, {"D3", 1}})
            db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, %1) VALUES (?, ?, ?)").arg(held),
                      {QLatin1String(code), QStringLiteral("读者") + QLatin1String(code), holds});
        const struct {
            const char* reader;
            const char* state;
            QDate from;
        } december[] = {{"D3", "未还", QDate(2025, 12, 20)},
                        {"D2", "已还", QDate(2025, 12, 1)},
                        {"D2", "已还", QDate(2025, 12, 31)},
                        {"D1", "已还", QDate(2025, 12, 5)},
                        {"D1", "已还", QDate(2025, 11, 30)}};   // before the period
        // Every December loan is on B5. Only the reader and the date matter to the ranking.
        for (const auto& l : december)
            db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate) VALUES ('B5', ?, ?, ?)").arg(loans),
                      {QLatin1String(l.reader), QString::fromUtf8(l.state), l.from});
        QStringList got;
        TModalScript script;
        // The condition dialog comes first and is set to the whole of December. The ranking window
        // opens after it.
        script.then<TFrmBorrowOrderCond>([](TFrmBorrowOrderCond* d) {
            d->DateFrom->setDate(QDate(2025, 12, 1));
            d->DateTo->setDate(QDate(2025, 12, 31));
            QTest::mouseClick(d->BtConfirm, Qt::LeftButton);
        });
        script.then<TFrmQryRanking>([&](TFrmQryRanking* w) {
            EXPECT_EQ(w->LbCaption->text(), QStringLiteral("借书日期: 从2025-12-01 到 2025-12-31"));
            TSqlDataSet& ds = *w->ADOQueryBill;
            ds.FetchAll();
            for (ds.First(); !ds.Eof(); ds.Next())
                got << QStringList{ds.FieldByName(QStringLiteral("OrderId"))->AsString(), ds.FieldByName(QStringLiteral("Code"))->AsString(),
                                   ds.FieldByName(QStringLiteral("BorrowQty"))->AsString(), ds.FieldByName(held)->AsString()}
                           .join(u':');
            // 现借本数 stays a column of the ranking.
            EXPECT_GE(w->DBGridEh1Model->columnOfField(held), 0);
            SaveLook(*w, periodical ? QStringLiteral("query_readerrankingq.png") : QStringLiteral("query_readerranking.png"));
            // Closing the window lets RunRanking return, so forcedClose below stays false.
            w->close();
        });
        RunRanking(true, periodical, nullptr);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
        // The June loans fall outside December, so the R readers all count 0. They are ordered by
        // what they hold (2, 1, 0), with R4's NULL printed empty and placed last.
        EXPECT_EQ(got, (QStringList{QStringLiteral("1:D2:2:0"), QStringLiteral("2:D3:1:1"), QStringLiteral("3:D1:1:0"),
                                    QStringLiteral("4:R1:0:2"), QStringLiteral("5:R2:0:1"), QStringLiteral("6:R3:0:0"),
                                    QStringLiteral("7:R4:0:")}));
    }
}

TEST_P(QueriesTest, RankingWindowKeepsThePlaceOnATitleSortAndACancelledSearch)
{
    TModalScript script;
    script.then<TFrmBorrowOrderCond1>([](TFrmBorrowOrderCond1* d) {
        // With the count box empty, the minimum is 0, as the caption "借阅次数>=0" shows.
        d->EditQty->clear();   // empty counts 0
        QTest::mouseClick(d->BtConfirm, Qt::LeftButton);
    });
    script.then<TFrmQryBorrowOrder1>([this](TFrmQryBorrowOrder1* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("借书排行榜"));
        EXPECT_EQ(w->LbCaption->text(), QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
        EXPECT_EQ(w->LbCaption1->text(), QStringLiteral("借阅次数>=0"));
        EXPECT_EQ(w->LbQty->text(), QStringLiteral("5"));
        // The rank column first, titled 名次.
        const QHeaderView* h = w->DBGridEh1->horizontalHeader();
        // The header's visual index 0 gives the logical column shown first, and that column must
        // be the rank.
        const int first = h->logicalIndex(0);
        EXPECT_EQ(w->DBGridEh1->model()->headerData(first, Qt::Horizontal).toString(), QStringLiteral("名次"));
        // A sort by the count: the places stay with their rows.
        const int col = w->DBGridEh1Model->columnOfField(QStringLiteral("BorrowQty"));
        // This clicks the middle of the BorrowQty header. The ascending result puts B5 (0) first
        // and B1 (2) last, and each row keeps its OrderId: 5, 2, 3, 4, 1.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
        EXPECT_EQ(rows(*w->ADOQueryBill, QStringLiteral("OrderId"), QStringLiteral("Code")),
                  (QStringList{QStringLiteral("5:B5"), QStringLiteral("2:B2"), QStringLiteral("3:B3"), QStringLiteral("4:B4"),
                               QStringLiteral("1:B1")}));
        // A cancelled search leaves the ranking as it was.
        TModalScript inner;
        // The cancelled search must leave the minimum caption and the count of 5 unchanged.
        inner.then<TFrmBorrowOrderCond1>([](TFrmBorrowOrderCond1* d) { QTest::mouseClick(d->BtCancel, Qt::LeftButton); });
        QTest::mouseClick(w->BtFind, Qt::LeftButton);
        EXPECT_EQ(w->LbCaption1->text(), QStringLiteral("借阅次数>=0"));
        EXPECT_EQ(w->LbQty->text(), QStringLiteral("5"));
        w->close();
    });
    RunRanking(false, false, nullptr);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());

    // The reader ranking's captions and its two minimums.
    TFrmBorrowOrderCond dlg(true);
    confirm<TFrmBorrowOrderCond>(dlg, [](TFrmBorrowOrderCond& d) {
        d.EditQty1->setText(QStringLiteral("1"));
        d.EditQty2->clear();
    });
    EXPECT_EQ(dlg.QtyCaption(), QStringLiteral("借阅本数>=1 逾期本数>=0"));
    // The period and the minimums are kept as separate conditions. The cleared second box binds 0.
    EXPECT_EQ(dlg.Period.values(), (QVariantList{QDate(2026, 6, 1), QDate(2026, 6, 15)}));
    EXPECT_EQ(dlg.Condition.values(), (QVariantList{1, 0}));
    EXPECT_TRUE(dlg.Condition.sql().contains(QStringLiteral("Overdue1")));
}

TEST_P(QueriesTest, OverdueListFollowsTheDateAndTheMode)
{
    TFrmQryBorrowList list;
    ShowActive(list);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("逾期查询"));
    // The date starts at the business date and the first mode is selected.
    EXPECT_EQ(list.DTPDate->date(), QDate(2026, 6, 15));
    EXPECT_TRUE(list.Rbt1->isChecked());
    // The first mode lists open loans due before the date. On the 15th that is B1:R1, due on the
    // 10th; B2:R1, due on the 15th itself, is not listed.
    EXPECT_EQ(rows(*list.ADOQueryBill), QStringList{QStringLiteral("B1:R1")});
    QTest::mouseClick(list.Rbt2, Qt::LeftButton);
    // The second mode lists open loans due on the date itself, which on the 15th is B2:R1.
    EXPECT_EQ(rows(*list.ADOQueryBill), QStringList{QStringLiteral("B2:R1")});
    // Changing the date reruns this list at once, unlike the day lists.
    list.DTPDate->setDate(QDate(2026, 6, 10));
    EXPECT_EQ(rows(*list.ADOQueryBill), QStringList{QStringLiteral("B1:R1")});
    EXPECT_EQ(list.LbCaption->text(), QStringLiteral("日期: 2026-06-10"));
    QTest::mouseClick(list.Rbt1, Qt::LeftButton);
    // No open loan is due before the 10th, so the first mode is empty.
    EXPECT_EQ(rows(*list.ADOQueryBill), QStringList());
}

// Each day list opens on the business date. It rereads only when BtFind is pressed, and then
// updates both the caption label and ConditionCaption.
TEST_P(QueriesTest, DayListsShowOneDay)
{
    struct Case {
        TDayList list;
        const char* title;
        QString a, b;
        QStringList busy;
    };
    const QList<Case> cases{
        {TDayList::In, "每日进书", QStringLiteral("Code"), QStringLiteral("Name"), {QStringLiteral("B5:书B5")}},
        // A reservation of the day and a loan of the day already returned.
        {TDayList::Borrow, "每日借阅", QStringLiteral("Code"), QStringLiteral("State"),
         {QStringLiteral("B1:") + LoanState::Reserved, QStringLiteral("B4:") + LoanState::Returned}},
        {TDayList::Lent, "每日还书", QStringLiteral("Code"), QStringLiteral("ExceedFund"), {QStringLiteral("B3:1.50"), QStringLiteral("B4:0.00")}},
        {TDayList::Reject, "每日报损", QStringLiteral("Code"), QStringLiteral("RCode"), {QStringLiteral("B2:R3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::unique_ptr<TFrmQryDay> w = NewDayList(c.list, false, nullptr);
        ShowActive(*w);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(w->LbCaption->text(), QStringLiteral("日期: 2026-06-15"));
        EXPECT_EQ(rows(*w->ADOQueryBill, c.a, c.b), c.busy);
        // Another date changes nothing until the search button lists it.
        w->DTPDate->setDate(QDate(2026, 6, 14));
        EXPECT_EQ(rows(*w->ADOQueryBill, c.a, c.b), c.busy);
        // Only BtFind rereads the list for the new date. The 14th has nothing in any of the lists.
        QTest::mouseClick(w->BtFind, Qt::LeftButton);
        EXPECT_EQ(rows(*w->ADOQueryBill, c.a, c.b), QStringList());
        EXPECT_EQ(w->LbCaption->text(), QStringLiteral("日期: 2026-06-14"));
        EXPECT_EQ(w->ConditionCaption, QStringLiteral("日期: 2026-06-14"));
        w->close();
    }
}

// The day list of new copies and the copies' ranking show the volume number under 卷册号; no
// column of theirs is titled 索书号 over anything but the call number.
TEST_P(QueriesTest, TheVolumeNumberIsTitledAsSuch)
{
    // Volume and call numbers are given to B5 and B4. These are the items each window below shows.
    db().exec(QStringLiteral("UPDATE Bookinfo SET CodeSet = '上册', Scode = 'I2/1' WHERE Code = 'B5'"));
    db().exec(QStringLiteral("UPDATE Bookinfo SET CodeSet = '下册', Scode = 'I2/2' WHERE Code = 'B4'"));
    const std::unique_ptr<TFrmQryDay> day = NewDayList(TDayList::In, false, nullptr);
    TFrmQryBorrowOrder1 ranking;
    ranking.Period = TLoanQueries::PeriodCondition(db().dialect(), QDate(2026, 6, 1), QDate(2026, 6, 15));
    // The minimum of 1 drops B5, which has 0 loans, so the ranking is checked on B4.
    ranking.Condition = TLoanQueries::ItemMinimum(1);
    const struct {
        TMDIBaseQuery* w;
        QString code;
        QString volume;
        const char* look;
    } cases[] = {{day.get(), QStringLiteral("B5"), QStringLiteral("上册"), "query_dayin_volume.png"},
                 {&ranking, QStringLiteral("B4"), QStringLiteral("下册"), "query_bookranking_volume.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w->windowTitle().toStdString());
        ShowActive(*c.w);
        // The size is fixed so that the saved look shows every column.
        c.w->resize(1000, 400);
        SaveLook(*c.w, QString::fromLatin1(c.look));
        QAbstractItemModel* m = c.w->DBGridEh1->model();
        const int volume = c.w->DBGridEh1Model->columnOfField(QStringLiteral("CodeSet"));
        ASSERT_GE(volume, 0);
        EXPECT_EQ(m->headerData(volume, Qt::Horizontal).toString(), QStringLiteral("卷册号"));
        // Any column titled 索书号 must be the Scode column.
        for (int col = 0; col < m->columnCount(); ++col)
            if (m->headerData(col, Qt::Horizontal).toString() == u"索书号") {
                EXPECT_EQ(col, c.w->DBGridEh1Model->columnOfField(QStringLiteral("Scode")));
            }
        ASSERT_TRUE(c.w->ADOQueryBill->Locate(QStringLiteral("Code"), c.code));
        // RecNo is counted from 1, so the model row is RecNo minus 1.
        EXPECT_EQ(m->data(m->index(c.w->ADOQueryBill->RecNo() - 1, volume)).toString(), c.volume);
        c.w->close();
    }
}

// The TEST_P cases above run once for each engine this macro supplies.
ZERDO_INSTANTIATE_ENGINES(QueriesTest);
