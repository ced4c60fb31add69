// The reservation lists and the overdue lists.

#include "AppDbTest.h"
#include "uBookDest.h"
#include "uBookExccedlist.h"
#include "uBorrowBill.h"
#include "uMagzDest.h"
#include "uDataSetModel.h"
#include "uMagzExccedlist.h"
#include "uSqlDataSet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace {
// Every test starts from three readers, three books and six book loans: two open, three
// reservations and one returned, so each list has rows it must leave out.
class LoanListTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // Seeding only runs when the base setup neither skipped this engine nor failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each reader is named 读者 followed by its code, for example 读者R1.
        for (const char* r : {"R1", "R2", "R3"})
            db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, TelDay) VALUES (?, ?, '010-1')"),
                      {QString::fromLatin1(r), QStringLiteral("读者") + QString::fromLatin1(r)});
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('B1', '数据库原理'), ('B2', '数据结构'), ('B3', '高等数学')"));
        loan(QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("未还"), QDate(2026, 5, 1), QDate(2026, 6, 14));   // overdue
        loan(QStringLiteral("B2"), QStringLiteral("R1"), QStringLiteral("未还"), QDate(2026, 5, 1), QDate(2026, 6, 15));   // due today
        // The reservations are inserted out of date order, R3's 06-03 row before R2's 06-02 row,
        // so a list in date order differs from one in insert order.
        loan(QStringLiteral("B1"), QStringLiteral("R3"), QStringLiteral("预约"), QDate(2026, 6, 3));
        loan(QStringLiteral("B1"), QStringLiteral("R2"), QStringLiteral("预约"), QDate(2026, 6, 2));
        loan(QStringLiteral("B2"), QStringLiteral("R2"), QStringLiteral("预约"), QDate(2026, 6, 5));
        // A returned loan, which belongs in neither the reservation nor the overdue list.
        loan(QStringLiteral("B3"), QStringLiteral("R3"), QStringLiteral("已还"), QDate(2026, 5, 1), QDate(2026, 5, 9));
    }
    // Reservations leave the due date at the default QDate and pass it through DateValue like any
    // other date.
    void loan(const QString& code, const QString& reader, const QString& state, const QDate& from, const QDate& to = {})
    {
        db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES (?, ?, ?, ?, ?)"),
                  {code, reader, state, from, DateValue(to)});
    }
    // "a:b" per row, the two fields in column order.
    static QStringList rows(const TFrmLoanList& list, const QString& a, const QString& b)
    {
        // A row with neither field gives an empty string, and the values come in the model's
        // column order, not the order of a and b: asked for Code and ReturnDate, the overdue list
        // yields 2026-06-14:B1.
        QStringList out;
        const QAbstractItemModel* m = list.DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QString line;
            for (int c = 0; c < m->columnCount(); ++c)
                if (const QString f = m->headerData(c, Qt::Horizontal, TDataSetModel::FieldNameRole).toString();
                    f.compare(a, Qt::CaseInsensitive) == 0 || f.compare(b, Qt::CaseInsensitive) == 0)
                    line += (line.isEmpty() ? QString() : QStringLiteral(":")) + m->index(r, c).data().toString();
            out << line;
        }
        return out;
    }
};
} // namespace

// Opens every reservation with no condition, so the first check sees all three ordered by
// reservation date: R2:B1 on 06-02, R3:B1 on 06-03, then R2:B2 on 06-05, although R3's row was
// inserted first.
TEST_P(LoanListTest, ReservationsAreListedOldestFirstAndSearched)
{
    TFrmBookDest list;
    list.OpenReservations({});
    ShowActive(list);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("预约记录"));
    EXPECT_EQ(rows(list, QStringLiteral("Rcode"), QStringLiteral("Code")),
              (QStringList{QStringLiteral("R2:B1"), QStringLiteral("R3:B1"), QStringLiteral("R2:B2")}));
    struct Case {
        QString text;
        QStringList rows;
    };
    // Each text is typed into the box and confirmed with Return. 数据 matches 数据库原理 and 数据结构, hence
    // all three rows; % is typed literally, so no code or title holds it.
    const QList<Case> cases{
        {QStringLiteral("b2"), {QStringLiteral("R2:B2")}},                                             // a whole code
        {QStringLiteral("数据"), {QStringLiteral("R2:B1"), QStringLiteral("R3:B1"), QStringLiteral("R2:B2")}},   // part of a title
        {QStringLiteral("%"), {}},                                                                     // typed literally
    };
    for (const Case& c : cases) {
        list.EditCode->setText(c.text);
        QTest::keyClick(list.EditCode, Qt::Key_Return);
        EXPECT_EQ(rows(list, QStringLiteral("Rcode"), QStringLiteral("Code")), c.rows) << c.text.toStdString();
    }
}

TEST_P(LoanListTest, ASearchTextLongerThanTheTitlesIsRefusedAndTheListStays)
{
    // The box looks for an item's code (30 characters) or a part of its title (100).
    TFrmBookDest books;
    TFrmMagzDest magz;
    // The periodical list converts to a TFrmBookDest pointer, so both lists go through the same
    // checks.
    for (TFrmBookDest* list : {&books, static_cast<TFrmBookDest*>(&magz)}) {
        list->OpenReservations({});
        ShowActive(*list);
        list->EditCode->setText(QStringLiteral("数据"));
        QTest::keyClick(list->EditCode, Qt::Key_Return);
        const QStringList shown = rows(*list, QStringLiteral("Rcode"), QStringLiteral("Code"));
        // 101 is one past the 100-character limit; the longer lengths check the same refusal far
        // beyond it.
        for (int n : {101, 1700, 5000}) {
            // Clear the recorded messages so each length is checked against its own message only.
            seam.clear();
            list->EditCode->setText(QString(n, u'数'));
            QTest::keyClick(list->EditCode, Qt::Key_Return);
            EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("输入的图书编号\\名称超过100个字符！")}) << n;
            EXPECT_EQ(QApplication::focusWidget(), list->EditCode) << n;
            // The refused text stays in the box, fully selected and focused, so the operator can
            // type over it.
            EXPECT_EQ(list->EditCode->selectedText(), QString(n, u'数')) << n;
            EXPECT_EQ(rows(*list, QStringLiteral("Rcode"), QStringLiteral("Code")), shown) << n;
        }
        list->close();
    }
    // Once closed, the book list still holds what the 数据 search found, which here is every
    // reservation.
    EXPECT_EQ(rows(books, QStringLiteral("Rcode"), QStringLiteral("Code")),
              (QStringList{QStringLiteral("R2:B1"), QStringLiteral("R3:B1"), QStringLiteral("R2:B2")}));
}

TEST_P(LoanListTest, DeletingRemovesOnlyThatReservation)
{
    TFrmBookDest list;
    // Only R2's reservations: B1 on 06-02 and B2 on 06-05, in that order.
    list.OpenReservations(TSqlCondition(QStringLiteral("a.Rcode = ?"), {QStringLiteral("R2")}));
    ShowActive(list);
    // Row 1 is R2:B2, so the delete must leave R2:B1 and remove exactly one of the six loan rows.
    list.DBGrid1->selectRow(1);
    QTest::mouseClick(list.BtDelete, Qt::LeftButton);
    EXPECT_EQ(rows(list, QStringLiteral("Rcode"), QStringLiteral("Code")), QStringList{QStringLiteral("R2:B1")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), 5);
    // The contacts of the row's reader.
    TModalScript script;
    script.then("TFrmReaderDetail", [](QWidget* w) {
        EXPECT_TRUE(w->findChild<QLineEdit*>(QStringLiteral("EditCode"))->text() == QStringLiteral("R2"));
        static_cast<QDialog*>(w)->accept();
    });
    QTest::mouseClick(list.BtLook, Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    // An empty list deletes nothing.
    list.OpenReservations(TSqlCondition(QStringLiteral("a.Rcode = ?"), {QStringLiteral("NOBODY")}));
    QTest::mouseClick(list.BtDelete, Qt::LeftButton);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), 5);
}

TEST_P(LoanListTest, OverdueListHoldsLoansDueBeforeTheBusinessDate)
{
    TFrmBookExceedList list;
    ShowActive(list);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("图书逾期未还"));
    // B2 is due on the same date it is checked against, so it is not yet overdue, and returned B3
    // is left out; B1 alone remains.
    EXPECT_EQ(rows(list, QStringLiteral("Code"), QStringLiteral("ReturnDate")), QStringList{QStringLiteral("2026-06-14:B1")});

    // Periodical loans in every state: only the open one due before today is overdue, and the
    // two kinds keep to their own lists (B1 and M1 are due the same day).
    db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name) VALUES ('M1', '计算机学报'), ('M2', '读者'), ('M3', '中国图书馆学报'), "
                             "('M4', '求是')"));
    // Periodical loans go into their own table, Borrowinfo1, one row per state.
    for (const auto& [code, reader, state, from, to] : QList<std::tuple<QString, QString, QString, QDate, QDate>>{
             {QStringLiteral("M1"), QStringLiteral("R2"), QStringLiteral("未还"), QDate(2026, 6, 1), QDate(2026, 6, 14)},
             {QStringLiteral("M2"), QStringLiteral("R2"), QStringLiteral("未还"), QDate(2026, 6, 8), QDate(2026, 6, 15)},
             {QStringLiteral("M3"), QStringLiteral("R3"), QStringLiteral("已还"), QDate(2026, 5, 1), QDate(2026, 5, 8)},
             {QStringLiteral("M4"), QStringLiteral("R1"), QStringLiteral("预约"), QDate(2026, 6, 2), QDate()},
         })
        db().exec(QStringLiteral("INSERT INTO Borrowinfo1 (Code, Rcode, State, BorrowDate, ReturnDate) VALUES (?, ?, ?, ?, ?)"),
                  {code, reader, state, from, DateValue(to)});
    TFrmMagzExceedList magz;
    ShowActive(magz);
    EXPECT_EQ(magz.windowTitle(), QStringLiteral("期刊逾期未还"));
    EXPECT_EQ(rows(magz, QStringLiteral("Code"), QStringLiteral("ReturnDate")), QStringList{QStringLiteral("2026-06-14:M1")});
    // A fresh book list after the periodical loans were added still shows only B1, so M1 has not
    // crossed over.
    TFrmBookExceedList again;
    ShowActive(again);
    EXPECT_EQ(rows(again, QStringLiteral("Code"), QStringLiteral("ReturnDate")), QStringList{QStringLiteral("2026-06-14:B1")});
}

// Many overdue loans: the list shows them oldest due date first, read a page at a time.
TEST_P(LoanListTest, ALongOverdueListIsReadAsItScrolls)
{
    {
        // Inserted in one transaction; codes X000 to X449, each due 06-01 minus i mod 30 days.
        TTransaction tx(db());
        for (int i = 0; i < 450; ++i)
            loan(QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("R2"), QStringLiteral("未还"),
                 QDate(2026, 1, 1), QDate(2026, 6, 1).addDays(-(i % 30)));
        tx.commit();
    }
    TFrmBookExceedList list;
    ShowActive(list);
    const QAbstractItemModel* m = list.DBGrid1->model();
    EXPECT_EQ(m->rowCount(), TSqlDataSet::DefaultPageSize);
    const QStringList first = rows(list, QStringLiteral("Code"), QStringLiteral("ReturnDate"));
    // The oldest due date is 05-03, for i mod 30 = 29: X029 first, then X059 among the rows
    // sharing that date.
    EXPECT_EQ(first.first(), QStringLiteral("2026-05-03:X029"));   // the oldest due date, then by the loan
    EXPECT_EQ(first.value(1), QStringLiteral("2026-05-03:X059"));
    // Scroll to the bottom up to ten times, stopping once the model has nothing more to fetch.
    for (int i = 0; i < 10 && m->canFetchMore({}); ++i) {
        list.DBGrid1->verticalScrollBar()->setValue(list.DBGrid1->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    // 450 new loans plus B1; B1 comes last because 06-14 is the latest due date.
    EXPECT_EQ(m->rowCount(), 451);   // with B1 from the fixture
    EXPECT_EQ(rows(list, QStringLiteral("Code"), QStringLiteral("ReturnDate")).last(), QStringLiteral("2026-06-14:B1"));
}

TEST_P(LoanListTest, AReturnShowsWhoWaitsForTheBooks)
{
    TFrmBorrowBill desk;
    ShowActive(desk);
    // F11 puts the desk into return mode before any reader is entered.
    QTest::keyClick(desk.EditRCode, Qt::Key_F11);
    desk.EditBCode->setFocus();
    QTest::keyClicks(desk.EditBCode, QStringLiteral("B1"));
    QTest::keyClick(desk.EditBCode, Qt::Key_Return);
    TModalScript script;
    QStringList waiting;
    script.then<TFrmBookDest>([&](TFrmBookDest* list) {
        waiting = rows(*list, QStringLiteral("Rcode"), QStringLiteral("Code"));
        list->reject();
    });
    // F2 on the entered book code opens its reservation list as a modal window; the script reads
    // its rows and closes it.
    QTest::keyClick(desk.EditBCode, Qt::Key_F2);
    EXPECT_TRUE(script.finished());
    // Only B1's reservations, R2 (06-02) before R3 (06-03); R2's reservation of B2 is not shown.
    EXPECT_EQ(waiting, (QStringList{QStringLiteral("R2:B1"), QStringLiteral("R3:B1")}));
}

// Runs each test of the fixture against every engine the macro instantiates.
ZERDO_INSTANTIATE_ENGINES(LoanListTest);
