// The fine rules of both kinds on both engines: which loans are unpaid, the fine at the current
// rate, days waived, what a collection writes, two workstations taking the same fine, and a
// failed collection.

#include "DeskFixture.h"
#include "uFineRules.h"

#include <QSqlQuery>

#include <latch>
#include <set>
#include <thread>

namespace {

// Checks TFineRules, the logic behind the fine desk, with no window, for the fixture's item kind
// and database engine. SetUp switches fines on at 1000 units a day, builds the rules on the
// fixture's connection and session, and seeds readers R1 and R2 and four items of the current
// kind. Tests insert loans with returned and drive the rules in the desk's order: loadReader,
// chooseLoan, waiveDays, collect. waive and collect append any decision text to said, so tests
// compare messages as the desk would show them, and collect reads the list again after a
// collection or a conflict. stored and deskServes read back a loan row and whether TDeskRules
// lends to the reader.
class FineRulesTest : public KindDbFixture {
protected:
    void SetUp() override
    {
        KindDbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The rates set here are overridden per case by setRate; the rules read them after
        // construction, so later changes take effect.
        session.params.fineEnabled = true;
        session.params.bookFinePerDay = TMoney::fromUnits(1000);
        session.params.magzFinePerDay = TMoney::fromUnits(1000);
        fines = std::make_unique<TFineRules>(db(), kind(), session);
        db().exec(QStringLiteral("INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, CeQty1, LimitDay1) VALUES ('学生', 5, 30, 1, 5, 7)"));
        for (const auto& [code, name] : {std::pair{"R1", "张三"}, std::pair{"R2", "李四"}})
            db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, Sax, SortCode, TelDay, Department) VALUES (?, ?, '男', '学生', '5551234', '文学院')"),
                      {QString::fromLatin1(code), QString::fromUtf8(name)});
        for (const char* code : {"B1", "B2", "B3", "B4"})
            db().exec(periodical() ? QStringLiteral("INSERT INTO Magzinfo (Code, Name, Orderyear, PeriodNo) VALUES (?, ?, '2025', '7')")
                                   : QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES (?, ?)"),
                      {QString::fromLatin1(code), QStringLiteral("书") + QString::fromLatin1(code)});
    }

    void setRate(std::int64_t units)
    {
        (periodical() ? session.params.magzFinePerDay : session.params.bookFinePerDay) = TMoney::fromUnits(units);
    }

    // A returned loan as the desk left it; IsPay null when `paid` is null.
    qint64 returned(const QString& code, const QString& rcode, const QVariant& days, const QString& fund,
                    const QVariant& paid = false, const QString& state = LoanState::Returned)
    {
        // Dates are placed relative to kToday, returned five days ago; days may be a null
        // QVariant, giving a loan with no overdue days recorded.
        db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ReturnDate, ExceedDay, ExceedFund, IsPay) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(loans()),
                  {code, rcode, state, kToday.addDays(-60), kToday.addDays(-5), days, fund,
                   paid.isNull() ? QVariant(QMetaType::fromType<bool>()) : paid});
        // As in the desk test, the new row is taken to be the one with the highest Id.
        return db().scalar(QStringLiteral("SELECT max(Id) FROM %1").arg(loans())).toLongLong();
    }
    QStringList listed() const
    {
        QStringList codes;
        for (const TFineLoan& l : fines->loans())
            codes << l.code;
        return codes;
    }
    // IsPay and ExceedFund of a loan.
    std::pair<bool, TMoney> stored(qint64 id)
    {
        auto q = db().exec(QStringLiteral("SELECT IsPay, ExceedFund FROM %1 WHERE Id = ?").arg(loans()), {id});
        EXPECT_TRUE(q.next());
        return {TDbConnection::toBool(q.value(0)), TMoney::fromVariant(q.value(1))};
    }
    // Whether the circulation desk lends to the reader again.
    bool deskServes(const QString& reader)
    {
        // A fresh TDeskRules each call, so it sees the database as the fine rules left it.
        TDeskRules desk(db(), kind(), session);
        return desk.loadReader(reader).done;
    }
    // The days waived and a collection as the fine desk makes them, noting what the rules said.
    bool waive(const QString& text)
    {
        // A decision of none means the rules had nothing to say, and nothing is added to said.
        const TOutcome o = fines->waiveDays(text);
        if (!o.decision.isNone())
            said << o.decision.text;
        return o.done;
    }
    TFineResult collect()
    {
        const TFineCollect c = fines->collect();
        if (!c.decision.isNone())
            said << c.decision.text;
        // As the desk does once it has said the decision.
        if (c.result == TFineResult::Collected || c.result == TFineResult::Conflict)
            fines->reloadLoans();
        return c.result;
    }
    // Decision texts in the order the rules gave them, including those gathered from another
    // thread after it joins.
    QStringList said;

    std::unique_ptr<TFineRules> fines;
};

} // namespace

TEST_P(FineRulesTest, ListsWhatTheDeskRefusesOn)
{
    // Of these, only B1 with IsPay false and B2 with IsPay NULL are R1's unpaid, returned loans
    // with a fine; each other row is excluded for the reason noted beside it.
    returned(QStringLiteral("B1"), QStringLiteral("R1"), 10, QStringLiteral("1"));
    returned(QStringLiteral("B2"), QStringLiteral("R1"), 3, QStringLiteral("0.3"), QVariant());   // never marked either way
    returned(QStringLiteral("B3"), QStringLiteral("R1"), 4, QStringLiteral("0.4"), true);          // paid
    returned(QStringLiteral("B4"), QStringLiteral("R1"), 0, QStringLiteral("0"));                  // no fine
    returned(QStringLiteral("B3"), QStringLiteral("R1"), 0, QStringLiteral("0.5"), false, LoanState::Open);
    returned(QStringLiteral("B4"), QStringLiteral("R2"), 2, QStringLiteral("0.2"));                // another reader
    // Picks the table of the other kind, so this row must never be listed, whichever kind the
    // fixture runs.
    db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, ExceedDay, ExceedFund, IsPay) VALUES ('B4', 'R1', '已还', 9, 0.9, ?)")
                  .arg(periodical() ? QStringLiteral("Borrowinfo") : QStringLiteral("Borrowinfo1")),
              {false});                                                                           // the other kind

    // Before anything is collected, the circulation desk refuses R1.
    EXPECT_FALSE(deskServes(QStringLiteral("R1")));
    said.clear();
    // The code is trimmed and matched case-insensitively, and the reader's details come back
    // stored as R1's.
    ASSERT_TRUE(fines->loadReader(QStringLiteral(" r1 ")));
    const TFineReader& r = fines->reader();
    EXPECT_EQ(QStringList({r.code, r.name, r.sax, r.sortCode, r.tel, r.department}),
              QStringList({QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("学生"),
                           QStringLiteral("5551234"), QStringLiteral("文学院")}));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    const TFineLoan& first = fines->loans().first();
    EXPECT_EQ(first.name, QStringLiteral("书B1"));
    // Only periodical loans carry an order year; for books it is empty.
    EXPECT_EQ(first.orderYear, periodical() ? QStringLiteral("2025") : QString());
    EXPECT_EQ(first.returnDate, kToday.addDays(-5));
    EXPECT_EQ(first.exceedDay, 10);
    // The listed fine is the one assessed on return, "1" stored as 10000 units, not a
    // recomputation at the current rate.
    EXPECT_EQ(first.exceedFund, TMoney::fromUnits(10000));

    // An unknown reader returns false and clears the reader and the list; the rules raise no
    // message box themselves.
    EXPECT_FALSE(fines->loadReader(QStringLiteral("R9")));
    EXPECT_FALSE(fines->reader().loaded);
    EXPECT_TRUE(fines->loans().isEmpty());
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(FineRulesTest, CollectsAtTheCurrentRateLessTheDaysWaived)
{
    struct Case {
        const char* what;
        int days;
        // For example, 2000 is 0.20 a day, so 10 days at 2000 make 20000 due, and waiving 3 days
        // removes 6000, leaving 14000.
        std::int64_t rate;       // ten-thousandths per day
        const char* waive;       // typed days waived
        bool accepted;
        std::int64_t collected;  // ten-thousandths
    };
    // Fines were assessed at 0.10 a day on return.
    const Case cases[] = {
        {"the rate at payment, not at the return", 10, 2000, "", true, 20000},
        {"some days waived", 10, 2000, "3", true, 14000},
        {"all days waived: paid with nothing", 10, 2000, "10", true, 0},
        {"more days waived than overdue", 10, 2000, "11", false, 0},
        {"negative days waived", 10, 2000, "-1", false, 0},
        {"not a number", 10, 2000, "2x", false, 0},
        {"a rate of nothing may be collected", 10, 0, "", true, 0},
        {"exact cents", 7, 1500, "", true, 10500},
        {"exact cents, a day waived", 7, 1500, "1", true, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assessed on return at 1000 units a day and written as four-place text, like the stored
        // decimal.
        const qint64 id = returned(QStringLiteral("B1"), QStringLiteral("R1"), c.days, TMoney::fromUnits(1000 * c.days).toString(4));
        setRate(c.rate);
        ASSERT_TRUE(fines->loadReader(QStringLiteral("R1")));
        ASSERT_TRUE(fines->chooseLoan(0));
        EXPECT_EQ(fines->chosen().id, id);
        EXPECT_EQ(fines->rate(), TMoney::fromUnits(c.rate));
        // The due amount is always the current rate times the overdue days, as with 7 × 1500 =
        // 10500.
        EXPECT_EQ(fines->due(), TMoney::fromUnits(c.rate * c.days));
        said.clear();
        EXPECT_EQ(waive(QString::fromLatin1(c.waive)), c.accepted);
        // Every rejected text gives the same message; the table is then emptied so the next case's
        // chooseLoan(0) finds only its own loan.
        if (!c.accepted) {
            EXPECT_EQ(said, QStringList{QStringLiteral("扣减天数不能超过逾期天数!")});
            EXPECT_FALSE(fines->hasWaived());
            // Nothing paid; the loan stays as the desk refuses on.
            EXPECT_EQ(stored(id), std::make_pair(false, TMoney::fromUnits(1000 * c.days)));
            db().exec(QStringLiteral("DELETE FROM %1").arg(loans()));
            continue;
        }
        EXPECT_EQ(fines->collected(), TMoney::fromUnits(c.collected));
        // The rules keep collected equal to due minus waived, including 0 when every day is
        // waived.
        EXPECT_EQ(fines->due() - fines->waived(), fines->collected());
        said.clear();
        EXPECT_EQ(collect(), TFineResult::Collected);
        EXPECT_EQ(said, QStringList{QStringLiteral("罚款成功!")});
        EXPECT_EQ(stored(id), std::make_pair(true, TMoney::fromUnits(c.collected)));
        // Stored exactly: equal to the amount as the engine reads a literal, and on PostgreSQL
        // with its four places.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Id = ? AND ExceedFund = %2")
                                  .arg(loans(), db().dialect().moneyParam()),
                              {id, TMoney::fromUnits(c.collected).toSqlValue()})
                      .toInt(),
                  1);
        if (std::get<0>(GetParam()) == TDbEngine::PostgreSQL) {
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAST(ExceedFund AS TEXT) FROM %1 WHERE Id = ?").arg(loans()), {id}).toString(),
                      TMoney::fromUnits(c.collected).toString(4));
        }
        // After the collection the list is empty, the choice cleared, and the total is this single
        // collection because each case loads the reader afresh.
        EXPECT_TRUE(fines->loans().isEmpty());
        EXPECT_FALSE(fines->hasChoice());
        EXPECT_EQ(fines->total(), TMoney::fromUnits(c.collected));
        EXPECT_TRUE(deskServes(QStringLiteral("R1")));
        db().exec(QStringLiteral("DELETE FROM %1").arg(loans()));
    }
}

TEST_P(FineRulesTest, TotalSumsTheReadersCollections)
{
    // 3 and 5 days at 1000 units make totals of 3000 + 5000 = 8000.
    returned(QStringLiteral("B1"), QStringLiteral("R1"), 3, QStringLiteral("0.3"));
    returned(QStringLiteral("B2"), QStringLiteral("R1"), 5, QStringLiteral("0.5"), QVariant());
    ASSERT_TRUE(fines->loadReader(QStringLiteral("R1")));
    EXPECT_FALSE(fines->hasTotal());
    for (int i = 0; i < 2; ++i) {
        // Row 0 both times: after the first collection the list is read again without the paid
        // loan.
        ASSERT_TRUE(fines->chooseLoan(0));
        ASSERT_EQ(collect(), TFineResult::Collected);
    }
    EXPECT_EQ(fines->total(), TMoney::fromUnits(8000));
    EXPECT_TRUE(deskServes(QStringLiteral("R1")));
    // Another reader starts a new total.
    ASSERT_TRUE(fines->loadReader(QStringLiteral("R2")));
    EXPECT_FALSE(fines->hasTotal());
}

TEST_P(FineRulesTest, CollectsOnlyForTheLoadedReaderAndTheChosenLoan)
{
    // noDays has ExceedDay NULL, so choosing it gives no due amount.
    const qint64 id = returned(QStringLiteral("B1"), QStringLiteral("R1"), 3, QStringLiteral("0.3"));
    const qint64 noDays = returned(QStringLiteral("B2"), QStringLiteral("R1"), QVariant(QMetaType::fromType<double>()), QStringLiteral("0.5"));
    said.clear();
    // Refused in order: no reader, then a reader but no loan, then the loan with no due amount,
    // then a reader unloaded after the choice and a waive.
    EXPECT_EQ(collect(), TFineResult::Refused);
    ASSERT_TRUE(fines->loadReader(QStringLiteral("R1")));
    EXPECT_EQ(collect(), TFineResult::Refused);
    ASSERT_TRUE(fines->chooseLoan(1));
    EXPECT_FALSE(fines->hasDue());
    EXPECT_EQ(collect(), TFineResult::Refused);
    // The reader box was edited after the choice.
    ASSERT_TRUE(fines->chooseLoan(0));
    ASSERT_TRUE(waive(QStringLiteral("1")));
    fines->unloadReader();
    EXPECT_FALSE(fines->hasChoice());
    EXPECT_EQ(collect(), TFineResult::Refused);
    EXPECT_EQ(said, (QStringList{QStringLiteral("会员卡号必须填写！"), QStringLiteral("书籍编码必须填写！"),
                                         QStringLiteral("应罚金额不能为空或零！"), QStringLiteral("会员卡号必须填写！")}));
    // Neither refused loan was marked paid.
    EXPECT_EQ(stored(id).first, false);
    EXPECT_EQ(stored(noDays).first, false);

    // A new choice empties the days waived.
    ASSERT_TRUE(fines->loadReader(QStringLiteral("R1")));
    ASSERT_TRUE(fines->chooseLoan(0));
    ASSERT_TRUE(waive(QStringLiteral("2")));
    // Choosing the same row again still empties the days waived, so the full due is collected.
    ASSERT_TRUE(fines->chooseLoan(0));
    EXPECT_FALSE(fines->hasWaived());
    EXPECT_EQ(fines->collected(), fines->due());
}

TEST_P(FineRulesTest, TwoWorkstationsCollectOneFineOnce)
{
    // other is collected first by this desk, adding 2000 to its total; id is then the only row
    // left.
    const qint64 other = returned(QStringLiteral("B2"), QStringLiteral("R1"), 2, QStringLiteral("0.2"));
    const qint64 id = returned(QStringLiteral("B1"), QStringLiteral("R1"), 4, QStringLiteral("0.4"));
    // This desk has collected another fine of the reader already.
    ASSERT_TRUE(fines->loadReader(QStringLiteral("R1")));
    ASSERT_TRUE(fines->chooseLoan(0));
    ASSERT_EQ(fines->chosen().id, other);
    ASSERT_EQ(collect(), TFineResult::Collected);
    ASSERT_TRUE(fines->chooseLoan(0));
    ASSERT_EQ(fines->chosen().id, id);
    // This desk waives one day of four: 4000 − 1000 = 3000; the second desk waives nothing and
    // would store 4000.
    ASSERT_TRUE(waive(QStringLiteral("1")));

    said.clear();
    TFineResult mine = TFineResult::Failed, theirs = TFineResult::Failed;
    QString theirsSaid;
    {
        // Only the parameters are copied into the thread, which opens its own connection, as a
        // second workstation would.
        const TDbParams params = m_db->params();
        // The latch lets neither side collect until both have chosen the loan, so both pass their
        // choice and race on the write.
        std::latch chosen(2);
        std::thread t([&] {
            TDbConnection own;
            bool ready = own.open(params);
            TFineRules second(own, kind(), session);
            // If the thread cannot open, load or choose, theirs stays Failed and the set
            // comparison below fails.
            ready = ready && second.loadReader(QStringLiteral("R1")) && second.chooseLoan(0);
            chosen.arrive_and_wait();
            if (ready) {
                const TFineCollect c = second.collect();
                theirs = c.result;
                theirsSaid = c.decision.text;
            }
        });
        chosen.arrive_and_wait();
        mine = collect();
        t.join();
    }
    said << theirsSaid;
    EXPECT_EQ(std::set<TFineResult>({mine, theirs}), std::set<TFineResult>({TFineResult::Collected, TFineResult::Conflict}));
    EXPECT_EQ(said.count(QStringLiteral("此笔罚款已被收取或已更改,请重新选择!")), 1);
    EXPECT_EQ(said.count(QStringLiteral("罚款成功!")), 1);
    // Whichever desk won, the loan was paid once with its own amount.
    const TMoney paid = stored(id).second;
    EXPECT_TRUE(stored(id).first);
    EXPECT_EQ(paid, mine == TFineResult::Collected ? TMoney::fromUnits(3000) : TMoney::fromUnits(4000));
    // This desk's list is read again and its total kept either way.
    EXPECT_TRUE(fines->loans().isEmpty());
    EXPECT_FALSE(fines->hasChoice());
    // The 2000 from the first collection stays either way; this collection is added only when this
    // desk won.
    EXPECT_EQ(fines->total(), TMoney::fromUnits(2000) + (mine == TFineResult::Collected ? paid : TMoney()));
}

TEST_P(FineRulesTest, AFailedCollectionKeepsTheChoice)
{
    const qint64 id = returned(QStringLiteral("B1"), QStringLiteral("R1"), 6, QStringLiteral("0.6"));
    // 6 days at 1500 make 9000 due; waiving 2 days removes 3000, leaving 6000 to collect.
    setRate(1500);
    ASSERT_TRUE(fines->loadReader(QStringLiteral("R1")));
    ASSERT_TRUE(fines->chooseLoan(0));
    ASSERT_TRUE(waive(QStringLiteral("2")));

    // The loans' table is gone under the desk.
    db().execDirect(QStringLiteral("ALTER TABLE %1 RENAME TO FineHidden").arg(loans()));
    said.clear();
    EXPECT_EQ(collect(), TFineResult::Failed);
    EXPECT_EQ(said, QStringList{QStringLiteral("存盘失败！")});
    // The failed save leaves no transaction open on the connection.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(fines->hasChoice());
    EXPECT_EQ(fines->waivedDays(), 2);
    EXPECT_EQ(fines->collected(), TMoney::fromUnits(6000));
    // Nothing was collected, so no total starts.
    EXPECT_FALSE(fines->hasTotal());
    // Reading fails too: nothing loaded is lost.
    EXPECT_THROW(fines->loadReader(QStringLiteral("R2")), EDbError);
    EXPECT_EQ(fines->reader().code, QStringLiteral("R1"));
    EXPECT_EQ(fines->loans().size(), 1);
    EXPECT_TRUE(fines->hasChoice());

    db().execDirect(QStringLiteral("ALTER TABLE FineHidden RENAME TO %1").arg(loans()));
    // With the table restored, the kept choice collects 6000 without loading or choosing again.
    EXPECT_EQ(collect(), TFineResult::Collected);
    EXPECT_EQ(stored(id), std::make_pair(true, TMoney::fromUnits(6000)));
    EXPECT_TRUE(deskServes(QStringLiteral("R1")));
}

ZERDO_INSTANTIATE_DESKS(FineRulesTest);
