// The fine desks driven as the librarian does: reader code and Enter (or the picker), a
// double-click on the loan, the days waived and Enter, the collect button; refusals, another
// workstation paying first and database failures under the open window.

#include "AppDbTest.h"
#include "uAppSession.h"
#include "uFindReader.h"
#include "uReaderfine1.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

namespace {
// Drives the fine desk window with simulated keystrokes and mouse clicks against a seeded test
// database, checking both what the window shows and what the loan rows hold afterwards. SetUp
// seeds a reader type, two readers, three books, one periodical issue and three returned, unpaid
// book loans, two of them R1's. Each test calls open to build and show a desk, then works it
// through type, doubleClickRow and presses on BtSave, while seam records the message boxes raised.
// The remaining helpers read back the grid cells, the grid headers, the six fine boxes and a
// loan's stored IsPay and ExceedFund, so assertions compare plain strings and money. TearDown
// destroys the window before the base fixture's own teardown.
class FineDeskTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // When the base SetUp skips this engine or fails fatally, seeding is abandoned so nothing
        // writes through a connection that is not usable.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Fines were assessed at 0.10 a day; the rates are higher now, and switched off.
        AppSession().params.fineEnabled = false;
        // Going by the boxes checked below, 2000 units shows as a rate of 0.20 a day for books and
        // 1500 as 0.15 for periodicals, twice and one and a half times the rate the fines were
        // assessed at.
        AppSession().params.bookFinePerDay = TMoney::fromUnits(2000);
        AppSession().params.magzFinePerDay = TMoney::fromUnits(1500);
        db().exec(QStringLiteral("INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, CeQty1, LimitDay1) VALUES ('学生', 5, 30, 1, 5, 7)"));
        // R2 carries a blank telephone; both readers use the '学生' type inserted just above as
        // SortCode, which the desk shows in EditSortcode.
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, Sax, SortCode, TelDay, Department) "
                                 "VALUES ('R1', '张三', '男', '学生', '5551234', '文学院'), ('R2', '李四', '女', '学生', '', '理学院')"));
        // Each book name is the shared title followed by its code, so choosing B1's loan fills
        // EditBName with the title plus "B1".
        for (const char* code : {"B1", "B2", "B3"})
            db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES (?, ?)"),
                      {QString::fromLatin1(code), QStringLiteral("数据库原理") + QString::fromLatin1(code)});
        // Only the periodical desk test lends this issue; its Orderyear and PeriodNo come back in
        // Edityear and EditNo.
        db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name, Orderyear, PeriodNo) VALUES ('M1', '读者文摘', '2025', '12')"));
        // b1 has IsPay false and b2 has IsPay NULL, both R1's; the unnamed B3 loan is R2's and
        // must not appear in R1's list.
        b1 = returned(QStringLiteral("Borrowinfo"), QStringLiteral("B1"), QStringLiteral("R1"), 10, false);
        b2 = returned(QStringLiteral("Borrowinfo"), QStringLiteral("B2"), QStringLiteral("R1"), 5, QVariant());
        returned(QStringLiteral("Borrowinfo"), QStringLiteral("B3"), QStringLiteral("R2"), 2, false);
    }
    void TearDown() override
    {
        // Resetting here destroys the window while the database fixture still exists.
        desk.reset();
        AppDbTest::TearDown();
    }

    qint64 returned(const QString& loans, const QString& code, const QString& reader, int days, const QVariant& paid)
    {
        // Inserts one returned loan into the given table with ExceedDay set to days and ExceedFund
        // assessed at 1000 units a day, so a 10-day loan stores 10000 units, shown in the grid as
        // 1.00. A null paid writes a typed boolean NULL into IsPay instead of false.
        db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ReturnDate, ExceedDay, ExceedFund, IsPay) "
                                 "VALUES (?, ?, '已还', ?, ?, ?, ?, ?)")
                      .arg(loans),
                  {code, reader, QDate(2026, 4, 1), QDate(2026, 5, 11).addDays(days), days, TMoney::fromUnits(1000 * days).toSqlValue(),
                   paid.isNull() ? QVariant(QMetaType::fromType<bool>()) : paid});
        // The new row is taken to be the one with the highest Id in the table, which holds while
        // inserts come one at a time.
        return db().scalar(QStringLiteral("SELECT max(Id) FROM %1").arg(loans)).toLongLong();
    }
    void open(bool periodical = false)
    {
        // The periodical desk is built as TFrmReaderFine1 but held through the TFrmReaderFine
        // pointer, so every helper reaches the same grid and boxes on both desks.
        desk = periodical ? std::make_unique<TFrmReaderFine1>() : std::make_unique<TFrmReaderFine>();
        ShowActive(*desk);
    }
    void type(QWidget* w, const QString& text)
    {
        // Types the text and presses Enter, as a librarian commits a box; with an empty text it
        // only presses Enter, which the tests use to reload the reader already in the box.
        w->setFocus();
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Return);
    }
    void doubleClickRow(int row)
    {
        QTableView* grid = desk->DBGrid1;
        // What the window system delivers: a click, then the double click.
        const QPoint p = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
    }
    int rows() const { return desk->DBGrid1->model()->rowCount(); }
    QStringList column(int c) const
    {
        // Returns the display text of column c row by row, the form in which the grid shows
        // amounts such as "1.00".
        QStringList out;
        for (int r = 0; r < rows(); ++r)
            out << desk->DBGrid1->model()->index(r, c).data().toString();
        return out;
    }
    QStringList headers() const
    {
        QStringList out;
        for (int c = 0; c < desk->DBGrid1->model()->columnCount(); ++c)
            out << desk->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // The fine boxes: days, rate, due, waived days, waived, collected.
    QStringList fineBoxes() const
    {
        // Kept in the order given by the comment above, so expected lists read left to right as
        // days, rate, due, waived days, waived and collected.
        return {desk->EditExceedDay->text(), desk->Editprice->text(), desk->EditExceedFund->text(),
                desk->EditMinDay->text(),    desk->EditMinFund->text(), desk->EditRealFund->text()};
    }
    std::pair<bool, TMoney> stored(qint64 id, const QString& loans = QStringLiteral("Borrowinfo"))
    {
        // Reads through the test's own connection, not the window's; a missing Id is recorded as a
        // test failure by EXPECT_TRUE rather than stopping the test.
        auto q = db().exec(QStringLiteral("SELECT IsPay, ExceedFund FROM %1 WHERE Id = ?").arg(loans), {id});
        EXPECT_TRUE(q.next());
        return {TDbConnection::toBool(q.value(0)), TMoney::fromVariant(q.value(1))};
    }

    std::unique_ptr<TFrmReaderFine> desk;
    // Ids of R1's two loans as inserted in SetUp; they stay zero when SetUp returned early.
    qint64 b1 = 0, b2 = 0;
};
} // namespace

TEST_P(FineDeskTest, CollectsFromTheKeyboardAndTheList)
{
    // Worked through below: B1 has 10 overdue days at 0.20, so 2.00 is due; waiving 3 days takes
    // off 0.60 and leaves 1.40.
    open();
    EXPECT_EQ(desk->windowTitle(), QStringLiteral("罚款管理"));
    EXPECT_EQ(desk->palette().color(QPalette::Window), QColor(255, 242, 222));
    EXPECT_TRUE(desk->EditCode->hasFocus());
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("图书编号"), QStringLiteral("名称"), QStringLiteral("借书日期"),
                                      QStringLiteral("还书日期"), QStringLiteral("逾期天数"), QStringLiteral("罚款金额")}));

    // The lowercase code is accepted and shown as R1; Enter loads the reader's details and moves
    // focus into the grid.
    type(desk->EditCode, QStringLiteral("r1"));
    EXPECT_EQ(desk->EditCode->text(), QStringLiteral("R1"));
    EXPECT_EQ((QStringList{desk->EditName->text(), desk->EditSax->text(), desk->EditSortcode->text(), desk->EditTel->text(),
                           desk->EditDept->text()}),
              (QStringList{QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("学生"), QStringLiteral("5551234"),
                           QStringLiteral("文学院")}));
    EXPECT_TRUE(desk->DBGrid1->hasFocus());
    // Unpaid whether false or never set; the fine as assessed, two places.
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    EXPECT_EQ(column(4), (QStringList{QStringLiteral("10"), QStringLiteral("5")}));
    EXPECT_EQ(column(5), (QStringList{QStringLiteral("1.00"), QStringLiteral("0.50")}));
    // No total is shown before the first collection.
    EXPECT_TRUE(desk->EditTotal->text().isEmpty());

    // The double-click chooses the loan at today's rate; the days waived follow.
    doubleClickRow(0);
    EXPECT_EQ(desk->LoanId(), b1);
    EXPECT_EQ(desk->EditBCode->text(), QStringLiteral("B1"));
    EXPECT_EQ(desk->EditBName->text(), QStringLiteral("数据库原理B1"));
    EXPECT_EQ(fineBoxes(), (QStringList{QStringLiteral("10"), QStringLiteral("0.20"), QStringLiteral("2.00"), {}, {},
                                        QStringLiteral("2.00")}));
    EXPECT_TRUE(desk->EditMinDay->hasFocus());
    type(desk->EditMinDay, QStringLiteral("3"));
    EXPECT_TRUE(desk->BtSave->hasFocus());
    EXPECT_EQ(fineBoxes(), (QStringList{QStringLiteral("10"), QStringLiteral("0.20"), QStringLiteral("2.00"), QStringLiteral("3"),
                                        QStringLiteral("0.60"), QStringLiteral("1.40")}));
    // seam gathers the message boxes; clearing it leaves only the save's message to compare.
    seam.clear();
    QTest::keyClick(desk->BtSave, Qt::Key_Return);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("罚款成功!")});
    // 1.40 is stored as 14000 units with IsPay true, replacing the 10000 assessed on return.
    EXPECT_EQ(stored(b1), std::make_pair(true, TMoney::fromUnits(14000)));
    EXPECT_EQ(desk->EditTotal->text(), QStringLiteral("1.40"));
    // After the collection the list is read again: B1 drops out as paid, and the choice and every
    // fine box are emptied.
    EXPECT_EQ(column(0), QStringList{QStringLiteral("B2")});
    EXPECT_EQ(desk->LoanId(), 0);
    EXPECT_TRUE(desk->EditBCode->text().isEmpty());
    EXPECT_EQ(fineBoxes(), QStringList(6));

    // The second fine, by the mouse: the total is the sum.
    doubleClickRow(0);
    EXPECT_EQ(desk->LoanId(), b2);
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    // B2's 5 days at 0.20 give 1.00, stored as 10000 units, and the running total becomes 1.40 +
    // 1.00 = 2.40.
    EXPECT_EQ(stored(b2), std::make_pair(true, TMoney::fromUnits(10000)));
    EXPECT_EQ(desk->EditTotal->text(), QStringLiteral("2.40"));
    EXPECT_EQ(rows(), 0);
    // With no unpaid loans left, focus goes back to the reader box.
    EXPECT_TRUE(desk->EditCode->hasFocus());

    // The book desk lends to the reader again.
    TDeskRules books(Db(), TItemKind::Book(), AppSession());
    EXPECT_TRUE(books.loadReader(QStringLiteral("R1")));

    // Esc closes.
    QTest::keyClick(desk->EditCode, Qt::Key_Escape);
    EXPECT_FALSE(desk->isVisible());
}

TEST_P(FineDeskTest, RefusesWhatCannotBeCollected)
{
    open();
    // An unknown code raises the message and empties the box instead of loading anything.
    type(desk->EditCode, QStringLiteral("X9"));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("没有此读者,请重新输入!")});
    EXPECT_TRUE(desk->EditCode->text().isEmpty());
    seam.clear();
    // The first press, with no reader loaded, asks for the card number; the second, with R1 loaded
    // but no loan chosen, asks for the book code, and seam keeps both in that order.
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    type(desk->EditCode, QStringLiteral("R1"));
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), (QStringList{QStringLiteral("会员卡号必须填写！"), QStringLiteral("书籍编码必须填写！")}));

    // More days waived than overdue: refused on leaving the box, which keeps the focus; the
    // click that left it does not ask twice.
    doubleClickRow(0);
    seam.clear();
    // 11 exceeds B1's 10 overdue days.
    type(desk->EditMinDay, QStringLiteral("11"));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("扣减天数不能超过逾期天数!")});
    EXPECT_TRUE(desk->EditMinDay->hasFocus());
    // The refused value leaves the collected amount at the full 2.00.
    EXPECT_EQ(desk->EditRealFund->text(), QStringLiteral("2.00"));
    seam.clear();
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("扣减天数不能超过逾期天数!")});
    EXPECT_TRUE(desk->EditMinDay->hasFocus());
    // Still unpaid and still at the 10000 units assessed on return.
    EXPECT_EQ(stored(b1), std::make_pair(false, TMoney::fromUnits(10000)));

    // All days waived.
    desk->EditMinDay->selectAll();
    type(desk->EditMinDay, QStringLiteral("10"));
    // Waiving all 10 days is accepted: 10 × 0.20 = 2.00 waived, leaving 0.00 to collect.
    EXPECT_EQ(desk->EditMinFund->text(), QStringLiteral("2.00"));
    EXPECT_EQ(desk->EditRealFund->text(), QStringLiteral("0.00"));

    // A new choice empties the days waived.
    doubleClickRow(0);
    EXPECT_TRUE(desk->EditMinDay->text().isEmpty());
    EXPECT_EQ(desk->EditRealFund->text(), QStringLiteral("2.00"));

    // Editing the reader box unloads the reader and the loan until Enter.
    desk->EditCode->setFocus();
    // Any edit counts: the 2 is appended, giving R12, and the loaded reader, the list and the
    // chosen loan are all dropped at once.
    QTest::keyClick(desk->EditCode, Qt::Key_2);
    EXPECT_EQ(desk->EditCode->text(), QStringLiteral("R12"));
    EXPECT_TRUE(desk->EditName->text().isEmpty());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(desk->LoanId(), 0);
    EXPECT_TRUE(desk->EditBCode->text().isEmpty());
    seam.clear();
    // With no reader loaded, the save stops at the first check and never asks for the book code.
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("会员卡号必须填写！")});
    EXPECT_EQ(stored(b1).first, false);
}

TEST_P(FineDeskTest, ThePickerLoadsTheReader)
{
    open();
    {
        // TModalScript runs the lambda on the TFrmFindReader dialog once it opens modally; F5 in
        // the reader box opens it, and Enter in the picker's grid takes the row matching R2.
        TModalScript script;
        script.then<TFrmFindReader>([](TFrmFindReader* p) {
            p->Edit1->setText(QStringLiteral("R2"));
            p->DBGrid1->setFocus();
            QTest::keyClick(p->DBGrid1, Qt::Key_Return);
        });
        QTest::keyClick(desk->EditCode, Qt::Key_F5);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(desk->EditCode->text(), QStringLiteral("R2"));
    EXPECT_EQ(desk->EditName->text(), QStringLiteral("李四"));
    // Only B3 is R2's unpaid loan, so the list holds that single row.
    EXPECT_EQ(column(0), QStringList{QStringLiteral("B3")});

    // Leaving the picker without a choice changes nothing.
    TModalScript cancel;
    // Escape in the picker's search box closes it with no choice; forcedClose being false shows
    // the dialog closed by itself, not forced shut by the script.
    cancel.then<TFrmFindReader>([](TFrmFindReader* p) { QTest::keyClick(p->Edit1, Qt::Key_Escape); });
    QTest::mouseClick(desk->SbtReader, Qt::LeftButton);
    EXPECT_TRUE(cancel.finished());
    EXPECT_FALSE(cancel.forcedClose());
    EXPECT_EQ(desk->EditName->text(), QStringLiteral("李四"));
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(FineDeskTest, AnotherWorkstationAndFailuresUnderTheWindow)
{
    open();
    // Collects B1 in full at 2.00 to give this window a running total before the conflict.
    type(desk->EditCode, QStringLiteral("R1"));
    doubleClickRow(0);
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    ASSERT_EQ(desk->EditTotal->text(), QStringLiteral("2.00"));

    // Another workstation takes the cash for the loan chosen here.
    doubleClickRow(0);
    ASSERT_EQ(desk->LoanId(), b2);
    // A second connection stands in for the other workstation and marks b2 paid with its own
    // amount, after this window chose b2.
    auto other = testDb().openAnother();
    other->exec(QStringLiteral("UPDATE Borrowinfo SET IsPay = ?, ExceedFund = 0.5 WHERE Id = ?"), {true, b2});
    seam.clear();
    // The save notices the row changed since it was chosen, refuses with the message, reads the
    // list again, where b2 is now gone, and clears the choice, leaving the total at 2.00.
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("此笔罚款已被收取或已更改,请重新选择!")});
    // The other workstation's 0.5 stays as written: 5000 units, paid.
    EXPECT_EQ(stored(b2), std::make_pair(true, TMoney::fromUnits(5000)));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(desk->LoanId(), 0);
    EXPECT_EQ(desk->EditTotal->text(), QStringLiteral("2.00"));

    // The save fails in the engine: the boxes stay for another try.
    const qint64 b3 = returned(QStringLiteral("Borrowinfo"), QStringLiteral("B3"), QStringLiteral("R1"), 4, false);
    type(desk->EditCode, QString());
    doubleClickRow(0);
    // One day waived from 4 at 0.20: 0.80 due, 0.20 waived, 0.60 to collect.
    type(desk->EditMinDay, QStringLiteral("1"));
    const QStringList before = fineBoxes();
    // Renaming the loans table under the open window makes the save's statements fail in the
    // engine.
    db().execDirect(QStringLiteral("ALTER TABLE Borrowinfo RENAME TO FineHidden"));
    seam.clear();
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("存盘失败！")});
    EXPECT_EQ(fineBoxes(), before);
    EXPECT_EQ(desk->LoanId(), b3);
    EXPECT_EQ(desk->EditBCode->text(), QStringLiteral("B3"));

    // Reading fails too: the error box with the engine's text; the window stays as it was.
    seam.clear();
    // Reloading R1 now fails to read the loans; an error box carries the engine's text and nothing
    // on screen changes.
    type(desk->EditCode, QString());
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Error);
    EXPECT_FALSE(seam.shown[0].text.isEmpty());
    EXPECT_EQ(desk->EditName->text(), QStringLiteral("张三"));
    EXPECT_EQ(desk->LoanId(), b3);
    EXPECT_EQ(fineBoxes(), before);

    // With the table back, the same choice and boxes are saved without choosing again, storing
    // 0.60 as 6000 units.
    db().execDirect(QStringLiteral("ALTER TABLE FineHidden RENAME TO Borrowinfo"));
    seam.clear();
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("罚款成功!")});
    EXPECT_EQ(stored(b3), std::make_pair(true, TMoney::fromUnits(6000)));
    // The reader was loaded again above, which starts a new total.
    EXPECT_EQ(desk->EditTotal->text(), QStringLiteral("0.60"));
}

TEST_P(FineDeskTest, PeriodicalDeskShowsTheIssue)
{
    // The issue's loan goes into Borrowinfo1 for R2 for 7 days, while R2's unpaid book loan stays
    // in Borrowinfo.
    const qint64 m1 = returned(QStringLiteral("Borrowinfo1"), QStringLiteral("M1"), QStringLiteral("R2"), 7, false);
    open(true);
    EXPECT_EQ(desk->windowTitle(), QStringLiteral("罚款管理"));
    // The periodical desk adds year and issue columns after the name, so the year is column 2.
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("期刊编号"), QStringLiteral("名称"), QStringLiteral("年度"), QStringLiteral("期号"),
                                      QStringLiteral("借书日期"), QStringLiteral("还书日期"), QStringLiteral("逾期天数"),
                                      QStringLiteral("罚款金额")}));
    type(desk->EditCode, QStringLiteral("R2"));
    EXPECT_EQ(column(0), QStringList{QStringLiteral("M1")});   // the reader's book fine is not listed here
    EXPECT_EQ(column(2), QStringList{QStringLiteral("2025")});
    doubleClickRow(0);
    EXPECT_EQ(desk->Edityear->text(), QStringLiteral("2025"));
    EXPECT_EQ(desk->EditNo->text(), QStringLiteral("12"));
    EXPECT_EQ(desk->EditBName->text(), QStringLiteral("读者文摘"));
    // 7 days at the periodical rate of 0.15 make 1.05 due, with nothing waived.
    EXPECT_EQ(fineBoxes(), (QStringList{QStringLiteral("7"), QStringLiteral("0.15"), QStringLiteral("1.05"), {}, {},
                                        QStringLiteral("1.05")}));
    QTest::mouseClick(desk->BtSave, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("罚款成功!"));
    // 1.05 is stored as 10500 units; the magazine desk then lends to R2 although R2's book fine is
    // still unpaid.
    EXPECT_EQ(stored(m1, QStringLiteral("Borrowinfo1")), std::make_pair(true, TMoney::fromUnits(10500)));
    EXPECT_EQ(desk->EditTotal->text(), QStringLiteral("1.05"));
    TDeskRules magazines(Db(), TItemKind::Magazine(), AppSession());
    EXPECT_TRUE(magazines.loadReader(QStringLiteral("R2")));
}

ZERDO_INSTANTIATE_ENGINES(FineDeskTest);
