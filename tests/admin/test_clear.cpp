// The clearing: what each scope leaves, the counters it resets, the unpaid fines it keeps, and
// a failure half-way that changes nothing.

#include "ClassCountCheck.h"
#include "GuiScript.h"
#include "StartDayFixture.h"
#include "uBulkLoad.h"
#include "uAppSession.h"
#include "uClearData.h"
#include "uClearRules.h"
#include "uItemKind.h"
#include "LookShots.h"
#include "uMessages.h"
#include "uWidgetMsgSeam.h"

#include <QDateEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {
class ClearTest : public StartDayTest {
protected:
    void SetUp() override
    {
        StartDayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AppSession().businessDate = QDate(2026, 6, 15);
        db().exec(QStringLiteral("INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit) VALUES ('学生', 5, 30, 1, ?)"),
                  {false});
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode, BookQty, BookQty1) VALUES ('R1', '张三', '学生', 1, 1)"));
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, IsOut, Borrowman) VALUES ('B1', '书一', ?, 'R1'), ('B2', '书二', '', '')"),
                  {ItemState::OnLoan});
        db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name, IsOut, Borrowman) VALUES ('M1', '刊一', ?, 'R1')"),
                  {ItemState::OnLoan});
        for (const char* loans : {"Borrowinfo", "Borrowinfo1"}) {
            const QString t = QString::fromLatin1(loans);
            // open; returned in May paid; returned in May with an unpaid fine; returned in June.
            loan(t, LoanState::Open, {}, 0, false);
            loan(t, LoanState::Returned, QDate(2026, 5, 10), 0, false);
            loan(t, LoanState::Returned, QDate(2026, 5, 20), 15000, false);
            loan(t, LoanState::Returned, QDate(2026, 5, 21), 15000, true);
            loan(t, LoanState::Returned, QDate(2026, 6, 2), 0, true);
        }
        db().exec(QStringLiteral("INSERT INTO SystemUser (UseCode, UseName, Duty) VALUES ('zhang', '张', '操作员')"));
    }
    void loan(const QString& table, const QString& state, const QDate& returned, qint64 fineUnits, bool paid)
    {
        db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ReturnDate, ExceedFund, IsPay) "
                                 "VALUES (?, 'R1', ?, %2, %2, %3, ?)")
                      .arg(table, db().dialect().dateParam(), db().dialect().moneyParam()),
                  {QStringLiteral("X"), state, QDate(2026, 4, 1), DateValue(returned),
                   TMoney::fromUnits(fineUnits).toSqlValue(), paid});
    }
    int count(const QString& sql) { return db().scalar(sql).toInt(); }
    QString counts()
    {
        QStringList parts;
        for (const char* t : {"Bookinfo", "Magzinfo", "Readerinfo", "ReaderType", "Borrowinfo", "Borrowinfo1",
                              "SystemUser", "UserModule", "Type"})
            parts << QStringLiteral("%1=%2").arg(QString::fromLatin1(t)).arg(count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t)));
        return parts.join(u' ');
    }
    void run(QRadioButton* TFrmClearData::*scope, const QDate& from = {}, const QDate& to = {})
    {
        TFrmClearData w;
        ShowActive(w);
        (w.*scope)->setChecked(true);
        if (from.isValid()) {
            w.DateFrom->setDate(from);
            w.DateTo->setDate(to);
        }
        QTest::mouseClick(w.BtOk, Qt::LeftButton);
        visibleAfter = w.isVisible();
        progressShown = w.ProgressBar1->isVisible();
    }
    bool visibleAfter = false;
    bool progressShown = false;
};
} // namespace

TEST_P(ClearTest, TheWindowProposesTheMonthBeforeTheBusinessDate)
{
    TFrmClearData w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("清理数据"));
    EXPECT_TRUE(w.RbPeriod->isChecked());
    EXPECT_EQ(w.DateTo->date(), QDate(2026, 5, 31));
    EXPECT_EQ(w.DateFrom->date(), QDate(2026, 5, 1));
    EXPECT_EQ(DefaultClearTo(QDate(2026, 1, 10)), QDate(2025, 12, 31));
    SaveLook(w, QStringLiteral("cleardata.png"));

    // What a year's clearing of a large library says, as the program's own box shows it.
    TWidgetMsgSeam widgets;
    SetMsgSeam(&widgets);
    const auto back = qScopeGuard([this] { SetMsgSeam(&seam); });
    TModalScript script;
    script.then<QMessageBox>([](QMessageBox* box) {
        EXPECT_TRUE(box->text().contains(QStringLiteral("罚款未交的还书记录59339条保留未清理。")));
        SaveLook(*box, QStringLiteral("cleardata-done.png"));
        box->accept();
    });
    ShowInfo(ClearedMessage(TClearScope::Period, TClearOutcome{562977, 59339}, false));
    EXPECT_TRUE(script.finished());
}

TEST_P(ClearTest, EachScopeLeavesWhatItShould)
{
    const QString before = counts();
    // From after To: nothing.
    run(&TFrmClearData::RbPeriod, QDate(2026, 5, 31), QDate(2026, 5, 1));
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(seam.lastText(), QStringLiteral("清理成功!\n共清理还书记录0条；罚款未交的还书记录0条保留未清理。"));
    EXPECT_FALSE(visibleAfter);

    // The period: the paid May returns go, the unpaid fine stays (and is counted as kept), June
    // and open loans stay.
    run(&TFrmClearData::RbPeriod, QDate(2026, 5, 1), QDate(2026, 5, 31));
    EXPECT_EQ(seam.lastText(), QStringLiteral("清理成功!\n共清理还书记录4条；罚款未交的还书记录2条保留未清理。"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo1")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo WHERE ReturnDate = '2026-05-20'")), 1);

    // Loans only: no loan, no item out, no reader holding one; the rest stays.
    run(&TFrmClearData::RbLoans);
    EXPECT_EQ(seam.lastText(), QStringLiteral("清理成功!"));
    EXPECT_EQ(counts(), QStringLiteral("Bookinfo=2 Magzinfo=1 Readerinfo=1 ReaderType=1 Borrowinfo=0 Borrowinfo1=0 "
                                       "SystemUser=2 UserModule=35 Type=%1")
                            .arg(count(QStringLiteral("SELECT COUNT(*) FROM Type"))));
    // The items once out are in the library as a return leaves them: empty texts, not nulls.
    for (const char* items : {"Bookinfo", "Magzinfo"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IsOut IS NULL OR Borrowman IS NULL "
                                       "OR IsOut <> '' OR Borrowman <> ''")
                            .arg(QString::fromLatin1(items))),
                  0)
            << items;
    EXPECT_EQ(count(QStringLiteral("SELECT BookQty + BookQty1 FROM Readerinfo")), 0);

    // Everything: the catalogue and readers go; operators, rights and the classes stay.
    const int classes = count(QStringLiteral("SELECT COUNT(*) FROM Type"));
    ASSERT_GT(classes, 0);
    run(&TFrmClearData::RbAll);
    EXPECT_EQ(counts(), QStringLiteral("Bookinfo=0 Magzinfo=0 Readerinfo=0 ReaderType=0 Borrowinfo=0 Borrowinfo1=0 "
                                       "SystemUser=2 UserModule=35 Type=%1")
                            .arg(classes));
}

// A failure half-way: the whole library and every loan are cleared in one transaction, which
// changes nothing then; a period's loans a few at a time, and what was cleared stays cleared and
// is told, and clearing the period again finishes it.
TEST_P(ClearTest, AFailureHalfWayKeepsWhatWasClearedAndSaysSo)
{
    AddRefusingTrigger(db(), QStringLiteral("Borrowinfo1"), QStringLiteral("kept"), {}, QStringLiteral("DELETE"));
    const QString before = counts();
    const int out = count(QStringLiteral("SELECT COUNT(*) FROM Bookinfo WHERE IsOut <> ''"));
    for (auto scope : {&TFrmClearData::RbAll, &TFrmClearData::RbLoans}) {
        seam.clear();
        run(scope);
        EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("清理不成功!")});
        EXPECT_TRUE(visibleAfter);
        EXPECT_FALSE(progressShown);
        EXPECT_EQ(counts(), before);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Bookinfo WHERE IsOut <> ''")), out);
        EXPECT_EQ(count(QStringLiteral("SELECT BookQty + BookQty1 FROM Readerinfo")), 2);
    }
    // The books' loans of May go before the periodicals' are refused.
    seam.clear();
    run(&TFrmClearData::RbPeriod, QDate(2026, 5, 1), QDate(2026, 5, 31));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("清理不成功!\n已清理还书记录2条，其余的没有清理，可以再次清理。")});
    EXPECT_TRUE(visibleAfter);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo1")), 5);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    // Once the refusal is gone, clearing again finishes the period.
    db().execDirect(engine() == TDbEngine::SQLite ? QStringLiteral("DROP TRIGGER test_refuse_borrowinfo1")
                                                  : QStringLiteral("DROP TRIGGER test_refuse_borrowinfo1 ON Borrowinfo1"));
    seam.clear();
    run(&TFrmClearData::RbPeriod, QDate(2026, 5, 1), QDate(2026, 5, 31));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("清理成功!\n共清理还书记录2条；罚款未交的还书记录2条保留未清理。")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo1")), 3);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

// A period is cleared a few loans a transaction: another workstation sees each transaction's
// deletes once it commits, and a clearing cut short keeps what it committed.
TEST_P(ClearTest, APeriodIsClearedAFewLoansATransaction)
{
    for (int i = 0; i < 5; ++i)
        loan(QStringLiteral("Borrowinfo"), LoanState::Returned, QDate(2026, 4, 10 + i), 0, true);
    const QString april = QStringLiteral("SELECT COUNT(*) FROM Borrowinfo WHERE ReturnDate >= '2026-04-01' AND ReturnDate < '2026-05-01'");
    auto other = testDb().openAnother();
    QList<int> seen;
    TClearOutcome done;
    ClearData(db(), TClearScope::Period, QDate(2026, 4, 1), QDate(2026, 4, 30),
              [&](int p) {
                  if (p > 40 && p < 100)
                      seen << other->scalar(april).toInt();
              },
              &done, 2);
    // Each transaction's deletes seen before it commits are those of the ones before it.
    EXPECT_EQ(seen, (QList<int>{5, 3, 1}));
    EXPECT_EQ(done.cleared, 5);
    EXPECT_EQ(count(april), 0);

    // Cut short in its second transaction: the first stays cleared; the next clearing finishes.
    for (int i = 0; i < 5; ++i)
        loan(QStringLiteral("Borrowinfo"), LoanState::Returned, QDate(2026, 4, 10 + i), 0, true);
    TClearOutcome cut;
    struct TCut {};
    int transactions = 0;
    EXPECT_THROW(ClearData(db(), TClearScope::Period, QDate(2026, 4, 1), QDate(2026, 4, 30),
                           [&](int p) {
                               if (p > 40 && p < 100 && ++transactions == 2)
                                   throw TCut{};
                           },
                           &cut, 2),
                 TCut);
    EXPECT_EQ(cut.cleared, 2);
    EXPECT_EQ(count(april), 3);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    ClearData(db(), TClearScope::Period, QDate(2026, 4, 1), QDate(2026, 4, 30));
    EXPECT_EQ(count(april), 0);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));

    // A fine found unpaid after the clearing read its loans keeps the last one: it is read again.
    for (int i = 0; i < 5; ++i)
        loan(QStringLiteral("Borrowinfo"), LoanState::Returned, QDate(2026, 4, 10 + i), 0, true);
    TClearOutcome owed;
    ClearData(db(), TClearScope::Period, QDate(2026, 4, 1), QDate(2026, 4, 30),
              [&](int p) {
                  if (p == 40)
                      other->exec(QStringLiteral("UPDATE Borrowinfo SET ExceedFund = 5, IsPay = ? WHERE Id = "
                                                 "(SELECT max(Id) FROM Borrowinfo)"),
                                  {false});
              },
              &owed, 2);
    EXPECT_EQ(owed.cleared, 4);
    EXPECT_EQ(owed.keptUnpaid, 1);
    EXPECT_EQ(count(april), 1);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

// A year's returned loans of a busy library: one DELETE whose triggers keep the counts changes far
// more pages than a desk's save does, and goes on past what the engine keeps in memory for it
// (SQLite: its statement journal spills to a file, which needs tens of thousands of loans).
TEST_P(ClearTest, AYearsReturnedLoansAreClearedWithTheirCounts)
{
    constexpr int items = 2000;
    const int loans = engine() == TDbEngine::SQLite ? 100000 : 20000;
    int kept = count(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo"));
    {
        TBulkLoad b(db(), TBulkLoad::TPath::Bulk, QStringLiteral("Bookinfo"),
                    {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("SortCode"), QStringLiteral("IsOut"),
                     QStringLiteral("BookPrice")});
        for (int i = 0; i < items; ++i)
            b.add({QStringLiteral("Y%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("年书%1").arg(i),
                   QStringLiteral("K%1").arg(i % 37), QString(), 10.5 + i % 7});
        b.finish();
    }
    {
        // Every loan returned: most of them in the year cleared, the rest in the month after it.
        TBulkLoad b(db(), TBulkLoad::TPath::Bulk, QStringLiteral("Borrowinfo"),
                    {QStringLiteral("Code"), QStringLiteral("Rcode"), QStringLiteral("State"), QStringLiteral("BorrowDate"),
                     QStringLiteral("ReturnDate"), QStringLiteral("ExceedFund"), QStringLiteral("IsPay"),
                     QStringLiteral("Operator")});
        for (int i = 0; i < loans; ++i) {
            const QDate returned = QDate(2025, 1, 1).addDays(i % 396);
            kept += returned.year() > 2025;
            b.add({QStringLiteral("Y%1").arg((i * 7919) % items, 5, 10, QLatin1Char(u'0')), QStringLiteral("R%1").arg(i % 997),
                   LoanState::Returned, returned.addDays(-(i % 30)), returned, 0.0, true,
                   QStringLiteral("管理员%1").arg(i % 5)});
        }
        b.finish();
    }
    run(&TFrmClearData::RbPeriod, QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("清理成功!\n共清理还书记录%1条；罚款未交的还书记录0条保留未清理。")
                                            .arg(loans + 5 - kept)});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo")), kept);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

ZERDO_INSTANTIATE_ENGINES(ClearTest);
