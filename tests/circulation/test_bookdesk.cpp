// The book desk driven from the keyboard: reader and item boxes, Enter chains, F2, F9-F11,
// the Delete key on the work list and closing with unsaved lines; its look on the first show,
// money with two decimals, the due date chosen in the calendar (at both desks), and database
// errors under a working desk.

#include "AppDbTest.h"
#include "uAppSession.h"
#include "uBookDest.h"
#include "uBookExccedlist.h"
#include "uBorrowBill.h"
#include "uBorrowBill1.h"
#include "uFindHuanDate.h"
#include "uWorkListModel.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {
class BookDeskTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AppSession().params.fineEnabled = false;
        db().exec(QStringLiteral("INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit) VALUES ('学生', 5, 30, 1, ?)"), {false});
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode, Department) VALUES ('R1', '张三', '学生', '文学院')"));
        for (const char* code : {"B1", "B2", "B3"})
            db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES (?, '数据库原理')"), {QString::fromLatin1(code)});
        desk = std::make_unique<TFrmBorrowBill>();
        ShowActive(*desk);
    }
    void TearDown() override
    {
        desk.reset();
        AppDbTest::TearDown();
    }
    void type(QWidget* w, const QString& text)
    {
        w->setFocus();
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Return);
    }
    int rows() const { return desk->DBGrid1->model()->rowCount(); }
    // The text the work list shows for `field` in every row.
    QStringList column(const QString& field) const
    {
        const int c = int(TWorkListModel::Fields(desk->rules().kind()).indexOf(field));
        QStringList texts;
        for (int r = 0; r < rows(); ++r)
            texts << desk->DBGrid1->model()->index(r, c).data().toString();
        return texts;
    }
    int openLoans() { return db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE State = '未还'")).toInt(); }

    std::unique_ptr<TFrmBorrowBill> desk;
};
} // namespace

TEST_P(BookDeskTest, LendsAndTakesBackByKeyboard)
{
    EXPECT_EQ(desk->windowTitle(), QStringLiteral("借还图书"));
    EXPECT_TRUE(desk->Rb1->isChecked());
    EXPECT_EQ(desk->BtSave->text(), QStringLiteral("确定借书(F2/Enter)"));
    // The work list follows the layout of the borrow mode.
    const QHeaderView* h = desk->DBGrid1->horizontalHeader();
    EXPECT_EQ(desk->DBGrid1->model()->headerData(h->logicalIndex(0), Qt::Horizontal).toString(), QStringLiteral("状态"));

    // Without a reader the item box refuses.
    type(desk->EditBCode, QStringLiteral("B1"));
    EXPECT_EQ(seam.lastText(), QStringLiteral("请先输入读者编号!"));
    EXPECT_TRUE(desk->EditBCode->text().isEmpty());

    type(desk->EditRCode, QStringLiteral("r1"));
    EXPECT_TRUE(desk->EditBCode->hasFocus());
    EXPECT_EQ(desk->EditRName->text(), QStringLiteral("张三"));
    EXPECT_EQ(desk->EditRCode->text(), QStringLiteral("R1"));
    EXPECT_EQ(desk->EditCeQty->text(), QStringLiteral("5"));
    type(desk->EditBCode, QStringLiteral("B1"));
    type(desk->EditBCode, QStringLiteral("B2"));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(desk->EditQty->text(), QStringLiteral("2"));

    // Delete on the work list removes the current new loan and counts it off.
    desk->DBGrid1->setFocus();
    desk->DBGrid1->selectRow(0);
    QTest::keyClick(desk->DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(desk->EditQty->text(), QStringLiteral("1"));

    // Enter on the empty item box saves.
    seam.clear();
    desk->EditBCode->setFocus();
    QTest::keyClick(desk->EditBCode, Qt::Key_Return);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("张三借书成功,本次借出1本！")});
    EXPECT_EQ(openLoans(), 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(desk->EditRCode->text().isEmpty());
    EXPECT_TRUE(desk->EditRCode->hasFocus());

    // F11: return mode; the scanned book brings its borrower; F2 saves.
    QTest::keyClick(desk->EditRCode, Qt::Key_F11);
    EXPECT_TRUE(desk->Rb3->isChecked());
    EXPECT_EQ(desk->Label6->text(), QStringLiteral("本次还书:"));
    EXPECT_TRUE(desk->EditBCode->hasFocus());
    const QString lent = db().scalar(QStringLiteral("SELECT Code FROM Borrowinfo WHERE State = '未还'")).toString();
    type(desk->EditBCode, lent);
    EXPECT_EQ(desk->EditRName->text(), QStringLiteral("张三"));
    EXPECT_EQ(desk->EditQty->text(), QStringLiteral("1"));
    seam.clear();
    QTest::keyClick(desk->EditBCode, Qt::Key_F2);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("张三还书成功,本次还书1本！")});
    EXPECT_EQ(openLoans(), 0);

    // F10 and F9 switch the captions of the mode.
    QTest::keyClick(desk->EditBCode, Qt::Key_F10);
    EXPECT_TRUE(desk->Rb2->isChecked());
    EXPECT_EQ(desk->BtSave->text(), QStringLiteral("确定续借(F2/ENTER)"));
    QTest::keyClick(desk->EditBCode, Qt::Key_F9);
    EXPECT_EQ(desk->BtSave->text(), QStringLiteral("确定借书(F2/ENTER)"));
}

// The desk asks the rules' questions with their own caption and buttons and goes on with the
// answer: a copy on loan to another reader is reserved on Yes, a copy the reader had before is
// lent again on OK; No and Cancel add nothing.
TEST_P(BookDeskTest, TheDeskAsksTheScansQuestionsAndGoesOnWithTheAnswer)
{
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R2', '李四', '学生')"));
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES ('B1', 'R2', '未还', ?, ?)"),
              {QDate(2026, 6, 1), QDate(2026, 7, 1)});
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES ('B2', 'R1', '已还', ?, ?)"),
              {QDate(2026, 5, 1), QDate(2026, 5, 20)});
    type(desk->EditRCode, QStringLiteral("R1"));
    struct Case {
        const char* code;
        TMsgButton answer;
        QString asked;
        QString caption;
        unsigned buttons;
        QStringList states;   // the work list after the answer
    };
    const QString reserve = QStringLiteral("这本书被借出了,应还日为2026-07-01,是否预约？");
    const QString again = QStringLiteral("这本书已经借过了,是否再借一次？");
    const Case cases[] = {
        {"B1", mbNo, reserve, QStringLiteral("确认"), mbYes | mbNo, {}},
        {"B2", mbCancel, again, QStringLiteral("提示！"), mbOk | mbCancel, {}},
        {"B1", mbYes, reserve, QStringLiteral("确认"), mbYes | mbNo, {QStringLiteral("预约")}},
        {"B2", mbOk, again, QStringLiteral("提示！"), mbOk | mbCancel, {QStringLiteral("预约"), QStringLiteral("新借")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        seam.clear();
        seam.answers = {c.answer};
        type(desk->EditBCode, QString::fromLatin1(c.code));
        ASSERT_EQ(seam.shown.size(), 1) << seam.texts().join(u'|').toStdString();
        EXPECT_EQ(seam.shown[0].text, c.asked);
        EXPECT_EQ(seam.shown[0].caption, c.caption);
        EXPECT_EQ(seam.shown[0].buttons, c.buttons);
        EXPECT_EQ(column(QStringLiteral("State")), c.states);
        EXPECT_TRUE(desk->EditBCode->text().isEmpty());
    }
    EXPECT_EQ(desk->EditQty->text(), QStringLiteral("1"));   // the loan counts, the reservation does not
    seam.clear();
    QTest::keyClick(desk->EditBCode, Qt::Key_F2);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("张三借书成功,本次借出1本！")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Rcode = 'R1' AND State = '预约'")).toInt(), 1);
    EXPECT_EQ(openLoans(), 2);
}

TEST_P(BookDeskTest, TheBoxesRefuseTextTheDatabaseCannotStore)
{
    auto paste = [](QLineEdit* box, const QString& text) {
        QApplication::clipboard()->setText(text);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Return);
    };
    const int transactions = Db().transactionCount();
    paste(desk->EditRCode, QStringLiteral("R1") + QChar(u'\0'));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("“读者编号”中含有不能保存的字符，请清除后重新输入！")});
    EXPECT_TRUE(desk->EditRName->text().isEmpty());
    // Emptied as a reader the desk does not know, for the next scan.
    EXPECT_TRUE(desk->EditRCode->text().isEmpty());
    EXPECT_TRUE(desk->EditRCode->hasFocus());

    seam.clear();
    type(desk->EditRCode, QStringLiteral("R1"));
    EXPECT_EQ(desk->EditRName->text(), QStringLiteral("张三"));
    paste(desk->EditBCode, QStringLiteral("B") + QChar(u'\0') + QStringLiteral("1"));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("“图书编号 (条形码)”中含有不能保存的字符，请清除后重新输入！")});
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(desk->EditBCode->text().isEmpty());
    EXPECT_TRUE(desk->EditBCode->hasFocus());
    seam.clear();
    type(desk->EditBCode, QStringLiteral("B1"));
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.lastText().toStdString();
    EXPECT_EQ(Db().transactionCount(), transactions);
}

TEST_P(BookDeskTest, ClosingWithLinesAsksFirst)
{
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES ('B3', 'R1', '未还', ?, ?)"),
              {QDate(2026, 6, 1), QDate(2026, 7, 1)});
    type(desk->EditRCode, QStringLiteral("R1"));
    ASSERT_EQ(rows(), 1);   // only the reader's loaded loan
    seam.clear();
    QTest::keyClick(desk->EditBCode, Qt::Key_Escape);   // the default answer is No
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("数据未存盘，是否退出？")});
    EXPECT_TRUE(desk->isVisible());
    seam.answers = {mbYes};
    QTest::keyClick(desk->EditBCode, Qt::Key_F4);
    EXPECT_FALSE(desk->isVisible());
}

TEST_P(BookDeskTest, TheHintsAreOrangeOnTheFirstShow)
{
    // A desk never shown before, shown once: no maximising or second show needed.
    TFrmBorrowBill fresh;
    ShowActive(fresh);
    const QColor orange(204, 102, 51);
    for (QLabel* label : {fresh.Label4, fresh.Label6, fresh.Label7})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), orange) << label->objectName().toStdString();
    EXPECT_EQ(fresh.EditQty->palette().color(QPalette::Text), orange);
    // And on screen: the hint's text is drawn in orange, not black.
    const QImage hint = fresh.Label4->grab().toImage();
    int orangeish = 0, dark = 0;
    for (int y = 0; y < hint.height(); ++y)
        for (int x = 0; x < hint.width(); ++x) {
            const QColor c = hint.pixelColor(x, y);
            if (c.red() > c.green() + 60 && c.red() > c.blue() + 90)
                ++orangeish;
            else if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                ++dark;
        }
    EXPECT_GT(orangeish, 10);
    EXPECT_EQ(dark, 0);
}

TEST_P(BookDeskTest, MoneyShowsWithTwoDecimals)
{
    db().exec(QStringLiteral("UPDATE Readerinfo SET DepoSum = ? WHERE Code = 'R1'"), {59.7});
    db().exec(QStringLiteral("UPDATE Bookinfo SET BookPrice = ? WHERE Code = 'B1'"), {139});
    db().exec(QStringLiteral("UPDATE Bookinfo SET BookPrice = ? WHERE Code = 'B2'"), {59.7});
    type(desk->EditRCode, QStringLiteral("R1"));
    EXPECT_EQ(desk->EditDepo->text(), QStringLiteral("59.70"));
    type(desk->EditBCode, QStringLiteral("B1"));
    type(desk->EditBCode, QStringLiteral("B2"));
    QStringList prices = column(QStringLiteral("BookPrice"));
    prices.sort();
    EXPECT_EQ(prices, (QStringList{QStringLiteral("139.00"), QStringLiteral("59.70")}));
    EXPECT_EQ(column(QStringLiteral("ExceedFund")), (QStringList{QStringLiteral("0.00"), QStringLiteral("0.00")}));

    // A returned loan shows its fine the same way.
    AppSession().params.fineEnabled = true;
    AppSession().params.bookFinePerDay = TMoney::fromUnits(1000);   // 0.10 a day
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES ('B3', 'R1', '未还', ?, ?)"),
              {QDate(2026, 5, 1), QDate(2026, 6, 1)});
    QTest::keyClick(desk->EditBCode, Qt::Key_F11);
    type(desk->EditBCode, QStringLiteral("B3"));
    EXPECT_EQ(column(QStringLiteral("ExceedFund")), QStringList{QStringLiteral("1.40")});
    const int c = int(TWorkListModel::Fields(desk->rules().kind()).indexOf(QStringLiteral("BookPrice")));
    EXPECT_EQ(desk->DBGrid1->model()->index(0, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

// The calendar of a new loan's due date, at the book desk and at the periodical desk: a day
// before the loan is refused and the line keeps its date; the loan day itself and later days
// are taken and saved.
TEST_P(BookDeskTest, ADueDateBeforeTheLoanDateIsRefusedAtBothDesks)
{
    db().exec(QStringLiteral("UPDATE ReaderType SET CeQty1 = 5, LimitDay1 = 7"));
    db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name) VALUES ('M1', '读者')"));
    const QDate lent(2026, 12, 31);
    AppSession().businessDate = lent;
    TFrmBorrowBill1 periodicals;
    struct Case {
        TMDIBase* desk;
        const char* loans;
        const char* item;
        int days;
    };
    const Case cases[] = {{desk.get(), "Borrowinfo", "B1", 30}, {&periodicals, "Borrowinfo1", "M1", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loans);
        TMDIBase& d = *c.desk;
        ShowActive(d);
        type(d.EditRCode, QStringLiteral("R1"));
        type(d.EditBCode, QString::fromLatin1(c.item));
        const int col = int(TWorkListModel::Fields(d.rules().kind()).indexOf(QStringLiteral("ReturnDate")));
        const QModelIndex line = d.DBGrid1->model()->index(0, col);
        const QString due = DateText(lent.addDays(c.days));
        ASSERT_EQ(line.data().toString(), due);

        // The calendar, opened by a double-click on the line, chooses `day` by a double-click
        // or by Enter.
        auto chooseInCalendar = [&](const QDate& day, bool byEnter) {
            TModalScript script;
            script.then<TFrmFindHuanDate>([&](TFrmFindHuanDate* dlg) {
                EXPECT_EQ(dlg->windowTitle(), QStringLiteral("选择应还日期"));
                EXPECT_EQ(DateText(dlg->MonthCalendar->selectedDate()), d.DBGrid1->model()->index(0, col).data().toString());
                dlg->MonthCalendar->setSelectedDate(day);
                auto* view = dlg->MonthCalendar->findChild<QAbstractItemView*>();
                ASSERT_NE(view, nullptr);
                if (byEnter)
                    QTest::keyClick(view, Qt::Key_Return);
                else
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
            });
            // What the window system delivers on the line's first shown column: a click, then
            // the double click.
            const int shown = d.DBGrid1->horizontalHeader()->logicalIndex(0);
            const QPoint at = d.DBGrid1->visualRect(d.DBGrid1->model()->index(0, shown)).center();
            QTest::mouseClick(d.DBGrid1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(d.DBGrid1->viewport(), Qt::LeftButton, {}, at);
            EXPECT_TRUE(script.finished());
            EXPECT_FALSE(script.forcedClose());
        };

        seam.clear();
        for (bool byEnter : {false, true}) {
            chooseInCalendar(QDate(2026, 12, 28), byEnter);
            EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("应还日2026-12-28早于借书日期2026-12-31,请重新选择!")});
            EXPECT_EQ(d.DBGrid1->model()->index(0, col).data().toString(), due);
            seam.clear();
        }
        chooseInCalendar(lent, true);   // due on the day it is lent
        EXPECT_TRUE(seam.shown.isEmpty());
        EXPECT_EQ(d.DBGrid1->model()->index(0, col).data().toString(), DateText(lent));

        QTest::keyClick(d.EditBCode, Qt::Key_F2);
        EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("张三借书成功,本次借出1本！")});
        EXPECT_EQ(TDbConnection::toDate(db().scalar(QStringLiteral("SELECT ReturnDate FROM %1 WHERE Code = ? AND State = '未还'")
                                                        .arg(QLatin1StringView(c.loans)),
                                                    {QString::fromLatin1(c.item)})),
                  lent);
        seam.clear();
    }
}

// A database error under a working desk: the error box, the work list kept, the program running.
TEST_P(BookDeskTest, DatabaseErrorsAtTheDeskShowTheErrorAndKeepTheWorkList)
{
    enum class TBreak { DropItems, CloseConnection, NulInTheBox };
    const TBreak breaks[] = {TBreak::DropItems, TBreak::CloseConnection, TBreak::NulInTheBox};
    for (TBreak how : breaks) {
        SCOPED_TRACE(int(how));
        desk.reset();
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        type(desk->EditRCode, QStringLiteral("R1"));
        type(desk->EditBCode, QStringLiteral("B1"));
        ASSERT_EQ(rows(), 1);

        QString scanned = QStringLiteral("B2");
        switch (how) {
        case TBreak::DropItems:
            db().execDirect(engine() == TDbEngine::PostgreSQL ? QStringLiteral("DROP TABLE Bookinfo CASCADE")
                                                              : QStringLiteral("DROP TABLE Bookinfo"));
            break;
        case TBreak::CloseConnection: Db().close(); break;
        case TBreak::NulInTheBox: scanned = QStringLiteral("B") + QChar(0) + QStringLiteral("2"); break;
        }
        seam.clear();
        desk->EditBCode->setFocus();
        desk->EditBCode->setText(scanned);   // pasted
        QTest::keyClick(desk->EditBCode, Qt::Key_Return);
        // A NUL is refused on either engine before any statement, naming the box.
        const bool engineError = how != TBreak::NulInTheBox;
        ASSERT_EQ(seam.shown.size(), 1);
        EXPECT_EQ(seam.shown[0].icon, engineError ? TMsgIcon::Error : TMsgIcon::Information);
        EXPECT_FALSE(seam.shown[0].text.isEmpty());
        if (!engineError) {
            EXPECT_EQ(seam.shown[0].text, QStringLiteral("“图书编号 (条形码)”中含有不能保存的字符，请清除后重新输入！"));
        }
        EXPECT_TRUE(desk->isVisible());
        EXPECT_EQ(rows(), 1);
        EXPECT_EQ(desk->rules().lines().size(), 1);
        EXPECT_EQ(desk->EditRName->text(), QStringLiteral("张三"));
        if (engineError) {
            EXPECT_EQ(desk->EditBCode->text(), scanned);   // as the operator left it
        } else {
            EXPECT_TRUE(desk->EditBCode->text().isEmpty());   // as an unknown code, for the next scan
        }

        // The other keys of the desk go on working: F7 and F6 reach the database too. A list
        // or card they manage to show is closed.
        seam.clear();
        TModalScript closeAny;
        QTest::keyClick(desk->EditBCode, Qt::Key_F6);
        QTest::keyClick(desk->EditBCode, Qt::Key_F7);
        EXPECT_TRUE(desk->isVisible());
        EXPECT_EQ(desk->rules().lines().size(), 1);
        for (const TMsgBox& box : seam.shown)
            EXPECT_EQ(box.icon, TMsgIcon::Error);
        // Reading a reader again fails the same way, and the boxes say what the desk holds.
        if (how != TBreak::NulInTheBox) {
            ShowActive(*desk);   // back from the windows F6 and F7 showed
            seam.clear();
            desk->EditRCode->setFocus();
            QTest::keyClick(desk->EditRCode, Qt::Key_Return);
            ASSERT_EQ(seam.shown.size(), 1);
            EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Error);
            EXPECT_EQ(desk->EditRName->text(), desk->rules().reader().name);
            EXPECT_EQ(rows(), int(desk->rules().lines().size()));
        }
    }
}

TEST_P(BookDeskTest, DatabaseErrorsInTheLoanListsShowTheError)
{
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES ('B1', 'R1', '未还', ?, ?)"),
              {QDate(2026, 5, 1), QDate(2026, 6, 1)});
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '预约', ?)"), {QDate(2026, 6, 2)});
    TFrmBookDest reservations;
    reservations.OpenReservations({});
    ShowActive(reservations);
    TFrmBookExceedList overdue;
    ShowActive(overdue);
    ASSERT_EQ(reservations.RowCount(), 1);
    ASSERT_EQ(overdue.RowCount(), 1);
    Db().close();

    seam.clear();
    reservations.EditCode->setText(QStringLiteral("B1"));
    QTest::keyClick(reservations.EditCode, Qt::Key_Return);
    QTest::mouseClick(overdue.BtLook, Qt::LeftButton);
    ASSERT_EQ(seam.shown.size(), 2);
    for (const TMsgBox& box : seam.shown)
        EXPECT_EQ(box.icon, TMsgIcon::Error);
    EXPECT_TRUE(reservations.isVisible());
    EXPECT_TRUE(overdue.isVisible());
}

ZERDO_INSTANTIATE_ENGINES(BookDeskTest);
