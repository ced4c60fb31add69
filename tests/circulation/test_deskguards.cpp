// What a desk's save re-checks against other workstations, on both engines and for both item
// kinds: the reader's row (deleted, code changed, stopped between load and save), the return of
// a loan whose reader is gone, a busy database, on PostgreSQL bills that wait for each other's
// locks instead of deadlocking, bills lending the same classes in opposite orders, which the
// counts by class must not make wait for each other, and the desk against the lists' deletes of
// the reader and of a copy on the bill released at the same moment, round after round.

#include "DeskFixture.h"
#include "RaceRounds.h"
#include "uCatalogueRules.h"
#include "uClassCounts.h"
#include "uReaderRules.h"
#include "uRowGuard.h"

#include <QThread>

#include <atomic>
#include <iostream>
#include <latch>
#include <thread>

namespace {

class DeskGuardTest : public DeskFixture {
protected:
    // Everything a save could write for the reader `rc` and the item `ic`, as one text.
    QString written(const QString& rc, const QString& ic)
    {
        QStringList out;
        auto r = db().exec(QStringLiteral("SELECT Code, %1, %2, %3, BorrowDate FROM Readerinfo ORDER BY Code")
                                    .arg(kind().onLoanColumn, kind().visitsColumn, kind().overdueColumn));
        while (r.next())
            out << QStringLiteral("reader %1 %2/%3/%4 %5")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                            DateText(TDbConnection::toDate(r.value(4))));
        auto i = db().exec(QStringLiteral("SELECT IsOut, Borrowman, Times FROM %1 WHERE Code = ?").arg(items()), {ic});
        while (i.next())
            out << QStringLiteral("item %1 %2 %3").arg(i.value(0).toString(), i.value(1).toString(), i.value(2).toString());
        auto l = db().exec(QStringLiteral("SELECT Code, Rcode, State, ReturnDate, RenewDate, RenewTimes FROM %1 "
                                               "WHERE Code = ? OR Rcode = ? ORDER BY Id")
                                    .arg(loans()),
                                {ic, rc});
        while (l.next())
            out << QStringLiteral("loan %1 %2 %3 %4 %5 %6")
                       .arg(l.value(0).toString(), l.value(1).toString(), l.value(2).toString(),
                            DateText(TDbConnection::toDate(l.value(3))), DateText(TDbConnection::toDate(l.value(4))),
                            l.value(5).toString());
        return out.join(u'\n');
    }

    // Waits until `n` other sessions of this database wait for a lock; a worker that has
    // finished (`finished`) ends the wait, so a fault cannot hang the test. Asks on the test's
    // own connection outside any transaction: a transaction sees one snapshot of the activity.
    void waitForLockWaiters(int n, const std::atomic<int>& finished)
    {
        WaitForLockWaiters(db(), n, [&finished] { return finished.load() != 0; });
    }

    // A bill scanned and saved at a workstation of its own.
    struct TBillRun {
        QString reader;
        QString name;        // the reader's name, as the save's notice says it
        QStringList codes;
        bool ready = false;
        bool saved = false;
        QString said = {};   // what the save said
    };

    // Two bills scanned at workstations of their own and saved together while a third holds the
    // copies `held`: both saves begin before either can go past a held copy, each waits there,
    // and both go on when the third lets go.
    void saveWhileHeld(TBillRun (&runs)[2], const QStringList& held)
    {
        auto holder = m_db->openAnother();
        holder->beginTransaction();
        holder->exec(QStringLiteral("SELECT Code FROM %1 WHERE Code IN (%2) FOR UPDATE")
                         .arg(items(), QStringList(held.size(), QStringLiteral("?")).join(u',')),
                     QVariantList(held.cbegin(), held.cend()));

        const TDbParams params = m_db->params();
        std::latch scanned(3);
        std::atomic<int> finished{0};
        auto work = [&](TBillRun& run) {
            {
                TDbConnection own;
                bool ready = own.open(params);
                TDeskRules rules(own, kind(), session);
                ready = ready && rules.loadReader(run.reader);
                for (const QString& code : std::as_const(run.codes))
                    ready = ready && rules.processCode(code).result == TScanResult::Added;
                run.ready = ready;
                scanned.arrive_and_wait();
                if (ready) {
                    const TOutcome save = rules.save();
                    run.saved = save.done;
                    run.said = save.decision.text;
                }
            }
            ++finished;
        };
        std::thread first(work, std::ref(runs[0]));
        std::thread second(work, std::ref(runs[1]));
        scanned.arrive_and_wait();
        if (runs[0].ready && runs[1].ready)
            waitForLockWaiters(2, finished);
        holder->rollback();
        first.join();
        second.join();
    }
};

enum class TReaderChange { Deleted, Recoded, Stopped };

} // namespace

TEST_P(DeskGuardTest, AReaderChangedBetweenLoadAndSave)
{
    struct Case {
        TDeskMode mode;
        TReaderChange change;
        bool saved;
        QString message;   // {code} and {name} stand for the reader's
    };
    const QString gone = QStringLiteral("读者{code}{name}已被删除或更改,不能存盘!");
    const QList<Case> cases{
        {TDeskMode::Borrow, TReaderChange::Deleted, false, gone},
        {TDeskMode::Borrow, TReaderChange::Recoded, false, gone},
        {TDeskMode::Borrow, TReaderChange::Stopped, false, QStringLiteral("读者{code}{name}已经被停用,不能借出!")},
        {TDeskMode::Renew, TReaderChange::Deleted, false, gone},
        {TDeskMode::Renew, TReaderChange::Recoded, false, gone},
        {TDeskMode::Renew, TReaderChange::Stopped, false, QStringLiteral("读者{code}{name}已经被停用,不能续借!")},
        {TDeskMode::Return, TReaderChange::Deleted, false, gone},
        {TDeskMode::Return, TReaderChange::Recoded, false, gone},
        // Returns serve stopped readers.
        {TDeskMode::Return, TReaderChange::Stopped, true, QStringLiteral("{name}还书成功,本次还书1本！")},
    };
    auto other = m_db->openAnother();
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        const QString rc = QStringLiteral("G%1").arg(n);
        const QString name = QStringLiteral("周%1").arg(n);
        const QString ic = QStringLiteral("I%1").arg(n);
        const std::string label = "case " + std::to_string(n);
        reader(rc, name, QStringLiteral("学生"));
        item(ic, QStringLiteral("守卫书"));
        if (c.mode != TDeskMode::Borrow)
            loan(ic, rc, LoanState::Open, kToday.addDays(-5), kToday.addDays(9));
        desk->setMode(c.mode);
        if (c.mode == TDeskMode::Renew && !kind().canRenew) {
            // A periodical is never renewed: the desk stays out of renew mode and the scan of
            // the reader's loan renews nothing.
            EXPECT_NE(desk->mode(), TDeskMode::Renew) << label;
            if (load(rc)) {
                EXPECT_NE(scan(ic), TScanResult::Added) << label;
            }
            for (const TWorkLine& l : desk->lines())
                EXPECT_NE(l.state, LoanState::Renewed) << label;
            continue;
        }
        ASSERT_TRUE(load(rc)) << label;
        ASSERT_EQ(scan(ic), TScanResult::Added) << label;
        const QStringList lines = states();

        switch (c.change) {
        case TReaderChange::Deleted:
            other->exec(QStringLiteral("DELETE FROM Readerinfo WHERE Code = ?"), {rc});
            break;
        case TReaderChange::Recoded:
            other->exec(QStringLiteral("UPDATE Readerinfo SET Code = ? WHERE Code = ?"), {rc + u'X', rc});
            break;
        case TReaderChange::Stopped:
            other->exec(QStringLiteral("UPDATE Readerinfo SET Isstop = ? WHERE Code = ?"), {true, rc});
            break;
        }
        const QString before = written(rc, ic);
        clearSaid();
        EXPECT_EQ(save(), c.saved) << label;
        const QString message = QString(c.message).replace(QStringLiteral("{code}"), rc).replace(QStringLiteral("{name}"), name);
        EXPECT_EQ(said, QStringList{message}) << label;
        if (c.saved)
            continue;
        // Nothing of the bill was written and the work list stays for another try.
        EXPECT_EQ(written(rc, ic), before) << label;
        EXPECT_EQ(states(), lines) << label;
        EXPECT_EQ(desk->total(), 1) << label;
        EXPECT_FALSE(db().inTransaction());
    }
}

TEST_P(DeskGuardTest, AReturnOfALoanWhoseReaderIsGoneReturnsTheCopy)
{
    reader(QStringLiteral("R9"), QStringLiteral("孙九"), QStringLiteral("学生"));
    reader(QStringLiteral("R8"), QStringLiteral("吴八"), QStringLiteral("学生"));
    loan(QStringLiteral("B1"), QStringLiteral("R9"), LoanState::Open, kToday.addDays(-20), kToday.addDays(-2));
    loan(QStringLiteral("B2"), QStringLiteral("R9"), LoanState::Open, kToday.addDays(-20), kToday.addDays(10));
    loan(QStringLiteral("B3"), QStringLiteral("R8"), LoanState::Open, kToday.addDays(-20), kToday.addDays(10));
    auto other = m_db->openAnother();
    other->exec(QStringLiteral("DELETE FROM Readerinfo WHERE Code = 'R9'"));
    const QString readersBefore = written(QStringLiteral("-"), QStringLiteral("-"));

    desk->setMode(TDeskMode::Return);
    EXPECT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    EXPECT_EQ(said, QStringList{QStringLiteral("借书读者R9已被删除或更改,此书照常归还!")});
    EXPECT_EQ(decisions.last().kind, TDecision::Warning);   // said, and the return goes on
    EXPECT_EQ(desk->reader().code, QStringLiteral("R9"));
    EXPECT_TRUE(desk->reader().missing);
    EXPECT_EQ(states(), (QStringList{QStringLiteral("B1:新还"), QStringLiteral("B2:未还")}));
    // Only that reader's loans join the bill.
    clearSaid();
    EXPECT_EQ(scan(QStringLiteral("B3")), TScanResult::RefusedFocus);
    EXPECT_EQ(said, QStringList{QStringLiteral("此读者还未借出此书,请重新输入!")});

    clearSaid();
    ASSERT_TRUE(save());
    EXPECT_EQ(said, QStringList{QStringLiteral("还书成功,本次还书1本！")});
    {
        auto q = db().exec(QStringLiteral("SELECT State, ReturnDate, ExceedDay FROM %1 WHERE Code = 'B1'").arg(loans()));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), LoanState::Returned);
        EXPECT_EQ(TDbConnection::toDate(q.value(1)), kToday);
        EXPECT_EQ(q.value(2).toInt(), 2);
    }
    EXPECT_TRUE(one(QStringLiteral("SELECT IsOut FROM %1 WHERE Code = 'B1'").arg(items())).toString().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE State = '未还'").arg(loans())), 2);
    // No reader's counters moved and no reader row appeared.
    EXPECT_EQ(written(QStringLiteral("-"), QStringLiteral("-")), readersBefore);

    // A reader whose code was changed leaves loans under the old code: returned the same way.
    other->exec(QStringLiteral("UPDATE Readerinfo SET Code = 'R8X' WHERE Code = 'R8'"));
    const QString recodedBefore = written(QStringLiteral("-"), QStringLiteral("-"));
    clearSaid();
    EXPECT_EQ(scan(QStringLiteral("B3")), TScanResult::Added);
    EXPECT_EQ(said, QStringList{QStringLiteral("借书读者R8已被删除或更改,此书照常归还!")});
    ASSERT_TRUE(save());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE Code = 'B3' AND State = '已还'").arg(loans())), 1);
    EXPECT_EQ(written(QStringLiteral("-"), QStringLiteral("-")), recodedBefore);
}

TEST_P(DeskGuardTest, TheGoneReaderExceptionServesNothingElse)
{
    reader(QStringLiteral("R9"), QStringLiteral("孙九"), QStringLiteral("学生"));
    loan(QStringLiteral("B1"), QStringLiteral("R9"), LoanState::Open, kToday.addDays(-20), kToday.addDays(10));
    db().exec(QStringLiteral("DELETE FROM Readerinfo WHERE Code = 'R9'"));

    // Renewals and loans of a reader without a row are never served.
    if (kind().canRenew) {
        desk->setMode(TDeskMode::Renew);
        EXPECT_EQ(scan(QStringLiteral("B1")), TScanResult::Ignored);
        EXPECT_FALSE(desk->reader().loaded);
        EXPECT_TRUE(desk->lines().isEmpty());
    }
    desk->setMode(TDeskMode::Borrow);
    EXPECT_FALSE(load(QStringLiteral("R9")));
    clearSaid();
    EXPECT_EQ(scan(QStringLiteral("B2")), TScanResult::Refused);
    EXPECT_EQ(said, QStringList{QStringLiteral("请先输入读者编号!")});

    // The gone reader's bill does not survive a mode change or another reader's load.
    desk->setMode(TDeskMode::Return);
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    ASSERT_TRUE(desk->reader().missing);
    desk->setMode(TDeskMode::Borrow);
    EXPECT_FALSE(desk->reader().missing);
    EXPECT_FALSE(desk->reader().loaded);
    desk->setMode(TDeskMode::Return);
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    ASSERT_TRUE(load(QStringLiteral("R1")));
    EXPECT_FALSE(desk->reader().missing);

    // A reader row under that code again before the save: the bill no longer holds.
    desk->clear();
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    reader(QStringLiteral("R9"), QStringLiteral("新九"), QStringLiteral("学生"));
    const QString before = written(QStringLiteral("R9"), QStringLiteral("B1"));
    clearSaid();
    EXPECT_FALSE(save());
    EXPECT_EQ(said, QStringList{QStringLiteral("读者R9已被删除或更改,不能存盘!")});
    EXPECT_EQ(written(QStringLiteral("R9"), QStringLiteral("B1")), before);
    EXPECT_EQ(states(), QStringList{QStringLiteral("B1:新还")});
}

TEST_P(DeskGuardTest, ABusyDatabaseIsNamedOnTheSecondLine)
{
    ASSERT_TRUE(load(QStringLiteral("R1")));
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    // Another workstation holds the write lock (SQLite) or the reader's row (PostgreSQL); this
    // one gives up after a short wait.
    auto other = m_db->openAnother();
    other->beginTransaction();
    if (engine() == TDbEngine::SQLite) {
        db().execDirect(QStringLiteral("PRAGMA busy_timeout = 20"));
    } else {
        other->exec(QStringLiteral("SELECT Code FROM Readerinfo WHERE Code = 'R1' FOR UPDATE"));
        db().execDirect(QStringLiteral("SET lock_timeout = 20"));
    }
    clearSaid();
    EXPECT_FALSE(save());
    EXPECT_EQ(said, QStringList{QStringLiteral("存盘失败！\n数据库正忙,请稍后再试。")});
    EXPECT_EQ(states(), QStringList{QStringLiteral("B1:新借")});
    other->rollback();
    EXPECT_TRUE(save());
}

TEST_P(DeskGuardTest, BillsLendingTheSameCopiesInOppositeOrderWaitInsteadOfDeadlocking)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite takes its write lock when a save begins";
    TBillRun runs[2] = {{QStringLiteral("R1"), QStringLiteral("张三"), {QStringLiteral("B1"), QStringLiteral("B2")}},
                        {QStringLiteral("R2"), QStringLiteral("李四"), {QStringLiteral("B2"), QStringLiteral("B1")}}};
    // Both copies held: each save waits at its first copy.
    saveWhileHeld(runs, {QStringLiteral("B1"), QStringLiteral("B2")});

    ASSERT_TRUE(runs[0].ready && runs[1].ready);
    ASSERT_NE(runs[0].saved, runs[1].saved) << runs[0].said.toStdString() << '|' << runs[1].said.toStdString();
    const TBillRun& winner = runs[0].saved ? runs[0] : runs[1];
    const TBillRun& loser = runs[0].saved ? runs[1] : runs[0];
    // The loser waited, then found the first copy of its list lent: no deadlock, no engine error.
    QStringList texts{runs[0].said, runs[1].said};
    texts.sort();
    QStringList expected{winner.name + QStringLiteral("借书成功,本次借出2本！"),
                         kind().word + loser.codes.first() + QStringLiteral("已不在馆,存盘失败！")};
    expected.sort();
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE State = '未还' AND Rcode = ?").arg(loans()), {winner.reader}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(loans())), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT %1 FROM Readerinfo WHERE Code = ?").arg(kind().onLoanColumn), {winner.reader}).toInt(), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT %1 FROM Readerinfo WHERE Code = ?").arg(kind().onLoanColumn), {loser.reader}).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT sum(Times) FROM %1").arg(items())), 2);
}

TEST_P(DeskGuardTest, BillsLendingTheSameClassesInOppositeOrdersBothSave)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite takes its write lock when a save begins";
    item(QStringLiteral("B4"), QStringLiteral("第四本"));
    for (const auto& [code, sortCode] : {std::pair{"B1", "X"}, std::pair{"B2", "Y"}, std::pair{"B3", "Y"}, std::pair{"B4", "X"}})
        db().exec(QStringLiteral("UPDATE %1 SET SortCode = ? WHERE Code = ?").arg(items()), {QLatin1String(sortCode), QLatin1String(code)});
    // One bill lends a copy of X, then one of Y; the other one of Y, then one of X.
    TBillRun runs[2] = {{QStringLiteral("R1"), {}, {QStringLiteral("B1"), QStringLiteral("B2")}},
                        {QStringLiteral("R2"), {}, {QStringLiteral("B3"), QStringLiteral("B4")}}};
    // Each bill's second copy held: both saves lend their first copy, so that each has counted a
    // loan of its first class, then wait; then each goes on to the class the other has counted.
    saveWhileHeld(runs, {QStringLiteral("B2"), QStringLiteral("B4")});

    ASSERT_TRUE(runs[0].ready && runs[1].ready);
    EXPECT_TRUE(runs[0].saved) << runs[0].said.toStdString();
    EXPECT_TRUE(runs[1].saved) << runs[1].said.toStdString();
    EXPECT_EQ(runs[0].said, QStringLiteral("张三借书成功,本次借出2本！"));
    EXPECT_EQ(runs[1].said, QStringLiteral("李四借书成功,本次借出2本！"));
    // Both bills counted.
    const auto counted = [this](const QString& sql) {
        QStringList out;
        for (auto q = db().exec(sql); q.next();)
            out << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    };
    EXPECT_EQ(
        counted(QStringLiteral("SELECT SortCode, %1, %2 FROM %3 ORDER BY SortCode")
                    .arg(TClassCounts::CopiesColumn(TCountedState::InLibrary),
                         TClassCounts::CopiesColumn(TCountedState::OnLoan), TClassCounts::HoldingsTable(items()))),
        (QStringList{QStringLiteral("X 0 2"), QStringLiteral("Y 0 2")}));
    EXPECT_EQ(counted(QStringLiteral("SELECT SortCode, Loans, Returned FROM %1 ORDER BY SortCode").arg(TClassCounts::LoansTable(loans()))),
              (QStringList{QStringLiteral("X 2 0"), QStringLiteral("Y 2 0")}));
}

TEST_P(DeskGuardTest, AReaderDeletedWhileTheSaveWaitsForItIsCaught)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite takes its write lock when a save begins";
    // Another workstation is deleting the reader; the desk loaded him before that commits.
    auto other = m_db->openAnother();
    other->beginTransaction();
    other->exec(QStringLiteral("DELETE FROM Readerinfo WHERE Code = 'R1'"));

    const TDbParams params = m_db->params();
    std::atomic<int> finished{0};
    bool ready = false;
    TOutcome save = TOutcome::ok();
    std::thread desk2([&] {
        {
            TDbConnection own;
            ready = own.open(params);
            TDeskRules rules(own, kind(), session);
            ready = ready && rules.loadReader(QStringLiteral("R1")) &&
                    rules.processCode(QStringLiteral("B1")).result == TScanResult::Added;
            if (ready)
                save = rules.save();
        }
        ++finished;
    });
    waitForLockWaiters(1, finished);
    other->commit();
    desk2.join();

    ASSERT_TRUE(ready);
    EXPECT_FALSE(save.done);
    EXPECT_EQ(save.decision.kind, TDecision::Refusal);
    EXPECT_EQ(save.decision.text, QStringLiteral("读者R1张三已被删除或更改,不能存盘!"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(loans())), 0);
    EXPECT_TRUE(one(QStringLiteral("SELECT IsOut FROM %1 WHERE Code = 'B1'").arg(items())).toString().isEmpty());
}

// The desk against a delete at another workstation, released together round after round.
class DeskRaceTest : public DeskGuardTest {
protected:
    struct TRound {
        bool ready = false;   // the desk had the reader and every copy on its bill
        TOutcome save;
        TDeleteOutcome removal;
    };
    // The desk lends `codes` to `rc` while `remove` deletes at the other workstation. The two
    // change sides every round: the desk on this thread's connection, then on the other's.
    TRound race(TRaceRounds& other, int round, const QString& rc, const QStringList& codes,
                const std::function<TDeleteOutcome(TDbConnection&)>& remove)
    {
        TRound r;
        std::unique_ptr<TDeskRules> rules;
        const auto prepare = [&](TDbConnection& c) {
            rules = std::make_unique<TDeskRules>(c, kind(), session);
            r.ready = rules->loadReader(rc).done;
            for (const QString& code : codes)
                r.ready = r.ready && rules->processCode(code).result == TScanResult::Added;
        };
        if (round % 2) {
            prepare(db());
            other.Round([&] { r.save = rules->save(); }, [&](TDbConnection& c) { r.removal = remove(c); });
        } else {
            other.Round([&] { r.removal = remove(db()); },
                        [&](TDbConnection&) {
                            r.save = rules->save();
                            rules.reset();
                        },
                        prepare);
        }
        return r;
    }
    static QString said(const TRound& r)
    {
        return QStringLiteral("saved %1 (%2), deleted %3 (%4)")
            .arg(r.save.done)
            .arg(r.save.decision.text)
            .arg(r.removal.done())
            .arg(r.removal.text);
    }
    int openLoansOf(const QString& rc)
    {
        return count(QStringLiteral("SELECT count(*) FROM %1 WHERE Rcode = ? AND State = '未还'").arg(loans()), {rc});
    }
    int out(const QStringList& codes)
    {
        QVariantList values;
        QStringList marks;
        for (const QString& c : codes) {
            values << c;
            marks << QStringLiteral("?");
        }
        return count(QStringLiteral("SELECT count(*) FROM %1 WHERE IsOut = '外借' AND Code IN (%2)")
                         .arg(items(), marks.join(u',')),
                     values);
    }
};

TEST_P(DeskRaceTest, AReaderDeletedWhileHisBillIsSavedEitherGoesWithNothingOfItOrStaysWithIt)
{
    TRaceRounds other(m_db->params());
    ASSERT_TRUE(other.ready()) << other.error().toStdString();
    const QString refused = periodical() ? TReaderRules::OpenMagzLoansMessage : TReaderRules::OpenBookLoansMessage;
    QStringList wrong;
    int saves = 0;
    const int rounds = 50;
    for (int round = 1; round <= rounds; ++round) {
        const QString rc = QStringLiteral("Q%1").arg(round);
        const QString name = QStringLiteral("钱%1").arg(round);
        const QStringList codes{rc + u'A', rc + u'B'};
        reader(rc, name, QStringLiteral("学生"));
        for (const QString& c : codes)
            item(c, QStringLiteral("竞书"));
        const TRound r = race(other, round, rc, codes, [&](TDbConnection& c) {
            return TRowGuard::Delete(c, QStringLiteral("Readerinfo"), QStringLiteral("Code"), {rc},
                                     TReaderRules::DeleteGuard());
        });
        ASSERT_TRUE(r.ready) << "round " << round;
        saves += r.save.done;

        const bool there = count(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE Code = ?"), {rc}) == 1;
        const int loansOf = count(QStringLiteral("SELECT count(*) FROM %1 WHERE Rcode = ?").arg(loans()), {rc});
        bool right = false;
        if (r.removal.done() && !r.save.done)
            right = !there && loansOf == 0 && out(codes) == 0 && r.removal.deleted == 1
                    && r.save.decision.text == QStringLiteral("读者%1%2已被删除或更改,不能存盘!").arg(rc, name);
        else if (r.save.done && r.removal.kind == TDeleteOutcome::Refused)
            right =
                there && openLoansOf(rc) == 2 && out(codes) == 2 && r.removal.text == refused && r.removal.key == rc;
        if (!right)
            wrong << QStringLiteral("round %1: %2; reader there %3, loans %4, copies out %5")
                         .arg(round)
                         .arg(said(r))
                         .arg(there)
                         .arg(loansOf)
                         .arg(out(codes));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << rounds << " rounds wrong:\n"
                                 << wrong.join(u'\n').toStdString();
    // Who went first is the engines' choice: said, not required.
    std::cout << "the bill went first in " << saves << " of " << rounds << " rounds\n";
}

TEST_P(DeskRaceTest, ACopyDeletedWhileItIsLentEitherGoesUnlentOrStaysLent)
{
    TRaceRounds other(m_db->params());
    ASSERT_TRUE(other.ready()) << other.error().toStdString();
    const TCatalogueDesc& desc = periodical() ? TCatalogueDesc::Magz() : TCatalogueDesc::Books();
    QStringList wrong;
    int saves = 0;
    const int rounds = 30;
    for (int round = 1; round <= rounds; ++round) {
        const QString rc = QStringLiteral("P%1").arg(round);
        const QStringList codes{rc + u'A', rc + u'B'};
        reader(rc, QStringLiteral("彭%1").arg(round), QStringLiteral("教师"));
        for (const QString& c : codes)
            item(c, QStringLiteral("竞书"));
        const TRound r = race(other, round, rc, codes, [&](TDbConnection& c) {
            return TRowGuard::Delete(c, desc.itemTable, QStringLiteral("Code"), {codes[0]},
                                     TCatalogueRules::DeleteGuard(desc));
        });
        ASSERT_TRUE(r.ready) << "round " << round;
        saves += r.save.done;

        const bool there =
            count(QStringLiteral("SELECT count(*) FROM %1 WHERE Code = ?").arg(items()), {codes[0]}) == 1;
        bool right = false;
        if (r.removal.done() && !r.save.done)
            right = !there && openLoansOf(rc) == 0 && out(codes) == 0
                    && r.save.decision.text == kind().word + codes[0] + QStringLiteral("已不在馆,存盘失败！");
        else if (r.save.done && r.removal.kind == TDeleteOutcome::Refused)
            right =
                there && openLoansOf(rc) == 2 && out(codes) == 2 && r.removal.text == TCatalogueRules::OnLoanMessage;
        if (!right)
            wrong << QStringLiteral("round %1: %2; copy there %3, open loans %4, copies out %5")
                         .arg(round)
                         .arg(said(r))
                         .arg(there)
                         .arg(openLoansOf(rc))
                         .arg(out(codes));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << rounds << " rounds wrong:\n"
                                 << wrong.join(u'\n').toStdString();
    std::cout << "the bill went first in " << saves << " of " << rounds << " rounds\n";
}

ZERDO_INSTANTIATE_DESKS(DeskRaceTest);

ZERDO_INSTANTIATE_DESKS(DeskGuardTest);
