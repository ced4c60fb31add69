// The counts by class the database keeps for the statistics, on both engines: after every kind
// of change to items and loans, of one row or of many in one statement, they equal the counts
// worked out from the rows themselves; a transaction rolled back leaves them as they were. On
// PostgreSQL saves crossing each other's classes take no count before they commit, and nothing
// is left in the delta tables once they have; TRUNCATE leaves no count of what it removed; a
// writer reading as of its transaction's beginning is refused; every trigger function takes its
// locks in the one order. The recount finds a count made wrong and makes it right, saying what
// differed, and puts back a trigger taken away; it waits for no writer.

#include "ClassCountCheck.h"
#include "TestDb.h"
#include "uClassCounts.h"
#include "uItemKind.h"
#include "uSchema.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

class ClassCountsTest : public DbTest {
protected:
    // The counts kept equal those of the rows, here and at another workstation, no delta is
    // left behind, and the recount finds nothing to mend.
    void expectCounted(const std::string& after)
    {
        const QStringList kept = CountsKept(db());
        EXPECT_EQ(kept, CountsFromRows(db())) << after;
        if (engine() == TDbEngine::PostgreSQL) {
            auto other = testDb().openAnother();
            for (const QString& t : TClassCounts::Tables(engine()))
                if (t.endsWith(QStringLiteral("Delta"))) {
                    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt(), 0) << after << ' ' << t.toStdString();
                    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt(), 0) << after;
                }
            EXPECT_EQ(CountsKept(*other), kept) << after;
        }
        EXPECT_TRUE(TClassCounts::Recount(db()).isEmpty()) << after;
    }

    // Runs each statement for books and for periodicals ({items}, {loans}).
    void run(const std::vector<const char*>& statements)
    {
        for (const TCountedTables& k : kCountedTables)
            for (const char* s : statements)
                db().execDirect(QString::fromUtf8(s)
                                    .replace(QStringLiteral("{items}"), QLatin1String(k.items))
                                    .replace(QStringLiteral("{loans}"), QLatin1String(k.loans)));
    }
};

TEST_P(ClassCountsTest, EveryChangeOfItemsAndLoansKeepsTheCountsOfTheRows)
{
    struct Step {
        const char* what;
        std::vector<const char*> statements;
    };
    const std::vector<Step> steps{
        {"items of every state, price and class number, one a statement",
         {"INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B1', 'TP', 12.3456, NULL)",
          "INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B2', 'tp', 0.1, '外借')",
          "INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B3', 'O1', NULL, '报废')",
          "INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B4', NULL, 5, NULL)",
          "INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B5', 'O1', 7.25, '')",
          "INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B6', 'NOCLASS', 1e12, '别的')"}},
        {"loans, returns, reservations, a loan without a date or an item, in one statement",
         {"INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '未还', '2026-05-31'), "
          "('b1', 'R2', '已还', '2026-06-01'), ('B5', 'R1', '预约', '2026-06-02'), ('B2', 'R3', '未还', '2026-06-02'), "
          "('B3', 'R1', '已还', NULL), ('NONE', 'R1', '已还', '2026-06-03'), ('B5', 'R4', '已还', '2021-01-15'), "
          "('B4', 'R4', '已还', '2025-12-31')"}},
        {"a loan of one item alone",
         {"INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B5', 'R5', '已还', '2026-06-03')"}},
        {"a loan of an item not there alone",
         {"INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B9', 'R5', '已还', '2026-06-03')"}},
        {"a loan returned",
         {"UPDATE {loans} SET State = '已还', ReturnDate = '2026-06-10' WHERE Code = 'B1' AND State = '未还'"}},
        {"a return taken back",
         {"UPDATE {loans} SET State = '未还' WHERE Code = 'B1' AND State = '已还' AND Rcode = 'R1'"}},
        {"a reservation made a loan", {"UPDATE {loans} SET State = '未还' WHERE State = '预约'"}},
        {"a loan renewed", {"UPDATE {loans} SET RenewDate = '2026-06-12', RenewTimes = 1 WHERE State = '未还'"}},
        {"a loan moved to another month", {"UPDATE {loans} SET BorrowDate = '2026-04-30' WHERE Code = 'b1'"}},
        {"a loan moved to another day of its month",
         {"UPDATE {loans} SET BorrowDate = '2026-06-20' WHERE Code = 'B2'"}},
        {"a loan moved to another day and returned at once",
         {"UPDATE {loans} SET BorrowDate = '2026-06-21', State = '已还' WHERE Code = 'B2'"}},
        {"loans moved to another item", {"UPDATE {loans} SET Code = 'B6' WHERE Code = 'B5'"}},
        {"a loan moved to an item not there and back",
         {"UPDATE {loans} SET Code = 'B8' WHERE Code = 'B2'", "UPDATE {loans} SET Code = 'B2' WHERE Code = 'B8'"}},
        {"an item reclassified", {"UPDATE {items} SET SortCode = 'O1' WHERE Code = 'B1'"}},
        {"a class number given in other letters", {"UPDATE {items} SET SortCode = 'o1' WHERE Code = 'B1'"}},
        {"a class number taken away and given back",
         {"UPDATE {items} SET SortCode = NULL WHERE Code = 'B2'",
          "UPDATE {items} SET SortCode = 'Tp' WHERE Code = 'B2'"}},
        {"prices changed, a price taken away",
         {"UPDATE {items} SET BookPrice = BookPrice * 3", "UPDATE {items} SET BookPrice = NULL WHERE Code = 'B5'"}},
        {"many items lent and written off at once",
         {"UPDATE {items} SET IsOut = '外借' WHERE IsOut IS NULL OR IsOut = ''",
          "UPDATE {items} SET IsOut = '报废' WHERE Code = 'B2'"}},
        {"an item lent and reclassified in one statement",
         {"UPDATE {items} SET IsOut = '', SortCode = 'TP', BookPrice = 1 WHERE Code = 'B3'"}},
        {"an item's code changed, then its loans'",
         {"UPDATE {items} SET Code = 'B9' WHERE Code = 'B1'", "UPDATE {loans} SET Code = 'B9' WHERE Code = 'B1'"}},
        {"an item deleted, its loans left", {"DELETE FROM {items} WHERE Code = 'B9'"}},
        {"an item catalogued for loans already there",
         {"INSERT INTO {items} (Code, SortCode, BookPrice) VALUES ('b9', 'X1', 2)"}},
        {"items and loans copied in one statement each",
         {"INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) SELECT 'C' || Code, SortCode, BookPrice, IsOut FROM {items}",
          "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) SELECT 'C' || Code, Rcode, State, BorrowDate FROM {loans}"}},
        {"returned loans deleted", {"DELETE FROM {loans} WHERE State = '已还' AND Code LIKE 'C%'"}},
        {"a loan's item code changed to another item's", {"UPDATE {loans} SET Code = 'CB3' WHERE Code = 'CB2'"}},
        {"many loans returned at once", {"UPDATE {loans} SET State = '已还' WHERE State = '未还'"}},
        {"every item deleted", {"DELETE FROM {items}"}},
        {"every loan deleted", {"DELETE FROM {loans}"}},
    };
    for (const Step& s : steps) {
        run(s.statements);
        expectCounted(s.what);
        if (HasFailure())
            return;
        // The first steps leave something to count.
        if (std::string(s.what).starts_with("loans,")) {
            EXPECT_GT(CountsKept(db()).size(), 6) << s.what;
        }
    }
}

TEST_P(ClassCountsTest, ATransactionRolledBackLeavesTheCounts)
{
    run({"INSERT INTO {items} (Code, SortCode, BookPrice) VALUES ('B1', 'TP', 10), ('B2', 'O1', 20)",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '已还', '2026-06-01')"});
    const QStringList before = CountsKept(db());
    {
        TTransaction tx(db());
        run({"INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B2', 'R1', '未还', '2026-06-02')",
             "UPDATE {items} SET IsOut = '外借', BookPrice = 11 WHERE Code = 'B2'", "DELETE FROM {items} WHERE Code = 'B1'"});
        // SQLite counts each change at once; PostgreSQL when the transaction commits.
        if (engine() == TDbEngine::SQLite)
            EXPECT_NE(CountsKept(db()), before);
        else
            EXPECT_EQ(CountsKept(db()), before);
    }
    EXPECT_EQ(CountsKept(db()), before);
    expectCounted("rolled back");
    // A part of a transaction taken back: what the rest wrote is counted, once.
    if (engine() == TDbEngine::PostgreSQL) {
        TTransaction tx(db());
        db().execDirect(QStringLiteral("SAVEPOINT a"));
        run({"UPDATE {items} SET IsOut = '外借' WHERE Code = 'B2'"});
        db().execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT a"));
        run({"INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B2', 'R1', '未还', '2026-06-02')"});
        db().execDirect(QStringLiteral("SAVEPOINT b"));
        run({"UPDATE {items} SET BookPrice = 99 WHERE Code = 'B2'"});
        db().execDirect(QStringLiteral("RELEASE SAVEPOINT b"));
        tx.commit();
        expectCounted("a part taken back");
    }
}

TEST_P(ClassCountsTest, SavesCrossingEachOthersClassesTakeNoCountBeforeTheyCommit)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite takes its write lock when a save begins";
    run({"INSERT INTO {items} (Code, SortCode, BookPrice) VALUES ('X1', 'TP', 10), ('X2', 'TP', 10), ('Y1', 'O1', 20), ('Y2', 'O1', 20)",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('X1', 'R0', '已还', '2026-06-01'), ('Y1', 'R0', '已还', '2026-06-01')"});
    // Two workstations lend copies of the classes TP and O1 in opposite orders, statement by
    // statement, in one thread: a statement waiting for a count the other holds would wait for
    // ever, so it gives up after a while and fails the test instead.
    auto a = testDb().openAnother(), b = testDb().openAnother();
    for (TDbConnection* c : {a.get(), b.get()})
        c->execDirect(QStringLiteral("SET lock_timeout = '10s'"));
    const auto lend = [](TDbConnection& c, const char* code, const char* reader) {
        c.exec(QStringLiteral("UPDATE Bookinfo SET IsOut = '外借' WHERE Code = ?"), {QLatin1String(code)});
        c.exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES (?, ?, '未还', '2026-06-15')"),
               {QLatin1String(code), QLatin1String(reader)});
    };
    a->beginTransaction();
    b->beginTransaction();
    lend(*a, "X1", "R1");
    lend(*b, "Y1", "R2");
    lend(*a, "Y2", "R1");
    lend(*b, "X2", "R2");
    // A new class number in both.
    a->exec(QStringLiteral("INSERT INTO Bookinfo (Code, SortCode, BookPrice) VALUES ('Z1', 'NEW', 1)"));
    b->exec(QStringLiteral("INSERT INTO Bookinfo (Code, SortCode, BookPrice) VALUES ('Z2', 'NEW', 2)"));
    // Neither sees the other's counts before it commits.
    const QString lent = QStringLiteral("SELECT COALESCE(sum(%1), 0) FROM BookinfoClassCount")
                             .arg(TClassCounts::CopiesColumn(TCountedState::OnLoan));
    EXPECT_EQ(a->scalar(lent).toInt(), 0);
    a->commit();
    EXPECT_EQ(b->scalar(lent).toInt(), 2);
    b->commit();
    EXPECT_EQ(db().scalar(lent).toInt(), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM BookinfoClassCount WHERE SortCode = 'new'")
                              .arg(TClassCounts::CopiesColumn(TCountedState::InLibrary)))
                  .toInt(),
              2);
    expectCounted("crossing saves");
}

// A count made wrong (by hand, or by a program of an earlier version) stays wrong until the
// recount: it names each count that differed with what the rows give, sets it so, and puts back
// a trigger that was taken away.
TEST_P(ClassCountsTest, TheRecountMendsWhatDifferedAndSaysWhat)
{
    run({"INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B1', 'TP', 10, '外借'), ('B2', 'O1', 20.5, NULL)",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '未还', '2026-06-01'), ('B2', 'R1', '已还', '2026-05-03')"});
    const QStringList right = CountsKept(db());
    // (Without the triggers, which on PostgreSQL also pass over a count row written from outside.)
    TClassCounts::DropTriggers(db());
    db().execDirect(QStringLiteral(
        "UPDATE BorrowinfoClassCount SET Loans = Loans + 15, Returned = Returned - 2 WHERE SortCode = 'TP'"));
    db().execDirect(QStringLiteral("DELETE FROM BorrowinfoClassDayCount WHERE SortCode = 'O1'"));
    db().execDirect(QStringLiteral(
        "INSERT INTO Borrowinfo1ClassDayCount (Day, SortCode, Loans, Returned) VALUES ('2020-01-01', 'GONE', -1, -1)"));
    db().execDirect(QStringLiteral("UPDATE MagzinfoClassCount SET %1 = %1 + 5 WHERE SortCode = 'O1'")
                        .arg(TClassCounts::PriceColumn(TCountedState::InLibrary)));
    ASSERT_NE(CountsKept(db()), right);

    const QList<TClassCountDifference> differed = TClassCounts::Recount(db());
    QStringList said;
    for (const TClassCountDifference& d : differed)
        said << TClassCounts::Describe(d);
    EXPECT_EQ(said, (QStringList{QStringLiteral("图书借阅 2026-06 TP：借书数 16，应为 1；已还数 -2，应为 0"),
                                 QStringLiteral("图书借阅 2026-05-03 O1：借书数 0，应为 1；已还数 0，应为 1"),
                                 QStringLiteral("期刊馆藏 O1：在馆金额 20.5005，应为 20.5000"),
                                 QStringLiteral("期刊借阅 2020-01-01 GONE：借书数 -1，应为 0；已还数 -1，应为 0")}));
    EXPECT_EQ(CountsKept(db()), right);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    // The triggers are back: the next loan is counted.
    run({"INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B2', 'R2', '未还', '2026-06-02')"});
    expectCounted("after the recount");
}

// TRUNCATE removes rows without a trigger for each: the counts of what it removed go too, in
// its transaction (also after deltas of the same transaction), and come back when it is rolled
// back.
TEST_P(ClassCountsTest, TruncateLeavesNoCountOfWhatItRemoved)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no TRUNCATE";
    const auto library = [this] {
        run({"INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B1', 'TP', 10, '外借'), ('B2', 'O1', 20, NULL)",
             "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '未还', '2026-06-01'), "
             "('B2', 'R1', '已还', '2026-05-03'), ('B9', 'R2', '已还', '2026-05-04')"});
    };
    struct Case {
        const char* what;
        std::vector<const char*> statements;
    };
    const std::vector<Case> cases{
        {"the loans", {"TRUNCATE {loans}"}},
        {"the items", {"TRUNCATE {items}"}},
        {"both at once", {"TRUNCATE {items}, {loans}"}},
        {"the loans after a loan of the same transaction",
         {"INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B2', 'R3', '未还', '2026-06-02')",
          "TRUNCATE {loans}"}},
        {"the items after a copy of the same transaction, then a copy and a loan",
         {"UPDATE {items} SET SortCode = 'X' WHERE Code = 'B2'", "TRUNCATE {items}",
          "INSERT INTO {items} (Code, SortCode, BookPrice) VALUES ('B9', 'Z', 3)",
          "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B9', 'R3', '未还', '2026-06-03')"}},
    };
    for (const Case& c : cases) {
        library();
        const QStringList before = CountsKept(db());
        {
            TTransaction tx(db());
            run(c.statements);
        }
        EXPECT_EQ(CountsKept(db()), before) << c.what << ", rolled back";
        {
            TTransaction tx(db());
            run(c.statements);
            tx.commit();
        }
        expectCounted(c.what);
        run({"DELETE FROM {loans}", "DELETE FROM {items}"});
        if (HasFailure())
            return;
    }
}

// A transaction reading as of its beginning (REPEATABLE READ, SERIALIZABLE) would count a copy's
// loans as they were then: one committed by another session since would be counted wrong for
// ever. The triggers refuse such a writer, naming the isolation it needs, whenever what it
// writes makes them read the other table; a change of price alone reads none and is counted.
TEST_P(ClassCountsTest, AWriterReadingAsOfItsBeginningIsRefused)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    run({"INSERT INTO {items} (Code, SortCode, BookPrice) VALUES ('B1', 'TP', 10), ('B2', 'O1', 20)"});
    struct Case {
        const char* what;
        const char* isolation;
        const char* items;   // the kind written
        const char* statement;
        bool refused;
    };
    const std::vector<Case> cases{
        {"a copy reclassified", "REPEATABLE READ", "Bookinfo", "UPDATE {items} SET SortCode = 'Y' WHERE Code = 'B1'",
         true},
        {"a copy catalogued under a code just lent", "REPEATABLE READ", "Bookinfo",
         "INSERT INTO {items} (Code, SortCode) VALUES ('N1', 'Z')", true},
        {"a copy deleted", "REPEATABLE READ", "Bookinfo", "DELETE FROM {items} WHERE Code = 'B2'", true},
        {"a periodical reclassified", "SERIALIZABLE", "Magzinfo", "UPDATE {items} SET SortCode = 'Y' WHERE Code = 'B1'",
         true},
        {"a loan written", "REPEATABLE READ", "Bookinfo",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B2', 'R9', '已还', '2026-06-09')", true},
        {"a price changed", "REPEATABLE READ", "Bookinfo", "UPDATE {items} SET BookPrice = 11 WHERE Code = 'B1'",
         false},
    };
    auto other = testDb().openAnother();
    for (const Case& c : cases) {
        const bool books = qstrcmp(c.items, "Bookinfo") == 0;
        const QString items = QLatin1String(c.items),
                      loans = books ? QStringLiteral("Borrowinfo") : QStringLiteral("Borrowinfo1");
        const auto sql = [&](const char* text) {
            return QString::fromUtf8(text)
                .replace(QStringLiteral("{items}"), items)
                .replace(QStringLiteral("{loans}"), loans);
        };
        db().execDirect(QStringLiteral("BEGIN ISOLATION LEVEL %1").arg(QLatin1String(c.isolation)));
        db().scalar(sql("SELECT count(*) FROM {loans}"));   // the snapshot
        // Another session lends each copy (and the code to come) meanwhile.
        other->exec(
            QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '未还', '2026-06-10'), "
                           "('B2', 'R1', '未还', '2026-06-10'), ('N1', 'R1', '未还', '2026-06-10')")
                .arg(loans));
        QString said;
        try {
            db().execDirect(sql(c.statement));
            db().execDirect(QStringLiteral("COMMIT"));
        } catch (const EDbError& e) {
            said = e.message();
            db().execDirect(QStringLiteral("ROLLBACK"));
        }
        if (c.refused)
            EXPECT_TRUE(said.contains(QStringLiteral("READ COMMITTED"))) << c.what << ": " << said.toStdString();
        else
            EXPECT_EQ(said, QString()) << c.what;
        expectCounted(c.what);
        run({"DELETE FROM {loans}", "DELETE FROM {items} WHERE Code = 'N1'",
             "UPDATE {items} SET SortCode = 'TP' WHERE Code = 'B1'"});
        if (HasFailure())
            return;
    }
}

// A server whose sessions begin at REPEATABLE READ by default: the program's connections write at
// READ COMMITTED all the same, so their saves are counted, not refused.
TEST_P(ClassCountsTest, TheProgramWritesAtReadCommittedWhateverTheServersDefault)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    const QString database = db().scalar(QStringLiteral("SELECT current_database()")).toString();
    db().execDirect(
        QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_isolation TO 'repeatable read'").arg(database));
    auto program = testDb().openAnother();
    TTransaction tx(*program);
    EXPECT_EQ(program->scalar(QStringLiteral("SELECT current_setting('transaction_isolation')")).toString(),
              QStringLiteral("read committed"));
    program->exec(QStringLiteral("INSERT INTO Bookinfo (Code, SortCode, BookPrice) VALUES ('B1', 'TP', 10)"));
    program->exec(QStringLiteral(
        "INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '未还', '2026-06-01')"));
    tx.commit();
    expectCounted("saved on a server that begins at REPEATABLE READ");
}

// The order every writer takes what it shares with others in is written once (TCountLock), and
// every function of the triggers takes its locks in that order; each of them that waits for
// another writer says so.
TEST(ClassCountLocks, EveryTriggerFunctionTakesItsLocksInTheOneOrder)
{
    const QList<TCountLockUse> uses = TClassCounts::LockUses();
    QStringList locking;
    for (const TCountLockUse& use : uses) {
        for (qsizetype i = 1; i < use.locks.size(); ++i)
            EXPECT_LE(int(use.locks[i - 1]), int(use.locks[i])) << use.function.toStdString() << " lock " << i;
        if (!use.locks.isEmpty())
            locking << use.function;
    }
    // The loans' triggers hold the items (and then the guards of codes without one), the items'
    // inserts and code changes take the guards, TRUNCATE the epoch then the counts, the fold the
    // counts.
    const auto locksOf = [&](const QString& function) {
        for (const TCountLockUse& use : uses)
            if (use.function == function)
                return use.locks;
        return QList<TCountLock>{};
    };
    for (const char* loans : {"borrowinfo", "borrowinfo1"})
        for (const char* trigger : {"_class_ins", "_class_del", "_class_upd"}) {
            const QList<TCountLock> locks = locksOf(QLatin1String(loans) + QLatin1String(trigger));
            EXPECT_TRUE(locks.contains(TCountLock::ItemRows) && locks.contains(TCountLock::CodeGuards))
                << loans << trigger;
        }
    for (const char* items : {"bookinfo", "magzinfo"}) {
        EXPECT_EQ(locksOf(QLatin1String(items) + QLatin1String("_class_ins")),
                  QList<TCountLock>{TCountLock::CodeGuards});
        EXPECT_EQ(locksOf(QLatin1String(items) + QLatin1String("_class_upd")),
                  QList<TCountLock>{TCountLock::CodeGuards});
        EXPECT_EQ(locksOf(QLatin1String(items) + QLatin1String("_class_trunc")),
                  (QList<TCountLock>{TCountLock::CountEpoch, TCountLock::CountRows}));
    }
    EXPECT_EQ(locksOf(QStringLiteral("class_counts_fold")), QList<TCountLock>(6, TCountLock::CountRows));
}

// The recount reads one snapshot and holds nothing a writer needs: a desk's return held half-way
// neither keeps it waiting nor is refused by it, and the counts are right once the return commits.
TEST_P(ClassCountsTest, TheRecountWaitsForNoWriterAndMendsWhileOthersWrite)
{
    run({"INSERT INTO {items} (Code, SortCode, BookPrice, IsOut) VALUES ('B1', 'TP', 10, '外借'), ('B2', 'O1', 20, NULL)",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '未还', '2026-06-01')"});
    auto desk = testDb().openAnother();
    {
        // PostgreSQL: a return half-way, its rows held; SQLite holds the file for writing, so the
        // recount finds nothing to write there.
        desk->beginTransaction();
        desk->exec(QStringLiteral("UPDATE Borrowinfo SET State = '已还', ReturnDate = '2026-06-15' WHERE Code = 'B1'"));
        desk->exec(QStringLiteral("UPDATE Bookinfo SET IsOut = '' WHERE Code = 'B1'"));
        if (engine() == TDbEngine::PostgreSQL) {
            // A count made wrong meanwhile by hand: the recount mends it while the return is open.
            db().execDirect(QStringLiteral("UPDATE BorrowinfoClassCount SET Loans = Loans + 4 WHERE SortCode = 'TP'"));
            EXPECT_EQ(TClassCounts::Recount(db()).size(), 1);
        } else {
            EXPECT_TRUE(TClassCounts::Recount(db()).isEmpty());
        }
        desk->commit();
    }
    expectCounted("a return held half-way while the recount ran");
}

// PostgreSQL's table of locks is shared by every session and small (64 a session by default):
// a transaction that gives or names thousands of codes, in one statement or one a statement
// (an import, a transfer, a migration, plain SQL), takes a few of the guards of codes, and its
// counts are right once it commits.
TEST_P(ClassCountsTest, ATransactionOfManyCodesTakesAFewOfTheServersLocks)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite takes no lock of a code";
    struct Case {
        const char* what;
        std::function<void()> writes;
    };
    const auto oneAStatement = [this](const char* sql) {
        return [this, sql] {
            for (int i = 0; i < 300; ++i)
                run({QString::fromUtf8(sql).arg(i).toUtf8().constData()});
        };
    };
    const std::vector<Case> cases{
        {"2000 new copies in one statement",
         [this] {
             run({"INSERT INTO {items} (Code, SortCode, BookPrice) "
                  "SELECT 'N' || g, 'K' || (g % 7), 1 FROM generate_series(1, 2000) g"});
         }},
        {"300 new copies a statement each",
         oneAStatement("INSERT INTO {items} (Code, SortCode, BookPrice) VALUES ('S%1', 'K1', 2)")},
        {"100 copies renumbered in one statement",
         [this] { run({"UPDATE {items} SET Code = Code || 'x' WHERE Code LIKE 'N1__'"}); }},
        {"loans of 2000 codes no copy has, in one statement",
         [this] {
             run({"INSERT INTO {loans} (Code, Rcode, State, BorrowDate) "
                  "SELECT 'L' || g, 'R1', '已还', DATE '2026-06-01' FROM generate_series(1, 2000) g"});
         }},
        {"loans of 300 codes no copy has, a statement each",
         oneAStatement("INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('M%1', 'R1', '未还', '2026-06-02')")},
        {"copies given the codes of those loans",
         [this] { run({"INSERT INTO {items} (Code, SortCode) SELECT 'L' || g, 'K2' FROM generate_series(1, 500) g"}); }},
    };
    // Each kind's codes guarded one by one, and its pair.
    const int most = 2 * (TClassCounts::CodesGuardedOneByOne + 2);
    for (const Case& c : cases) {
        db().beginTransaction();
        c.writes();
        const int held = db().scalar(QStringLiteral("SELECT count(*) FROM pg_locks "
                                                    "WHERE pid = pg_backend_pid() AND locktype = 'advisory'"))
                             .toInt();
        db().commit();
        EXPECT_LE(held, most) << c.what;
        expectCounted(c.what);
    }
}

// A statement that writes many deltas (the clearing of a year's loans, an import of many
// classes) marks one of them its transaction's first: the fold runs once when it commits, not
// once for every row.
TEST_P(ClassCountsTest, AStatementOfManyDeltasIsFoldedOnce)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite counts at once";
    db().beginTransaction();
    run({"INSERT INTO {items} (Code, SortCode, BookPrice) SELECT 'B' || g, 'K' || (g % 40), 1 FROM generate_series(1, 400) g",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) "
         "SELECT 'B' || (g % 400), 'R1', '已还', DATE '2026-01-01' + g % 90 FROM generate_series(1, 2000) g",
         "UPDATE {items} SET SortCode = 'X' || SortCode WHERE Code LIKE 'B1%'"});
    QStringList firsts;
    for (const QString& t : TClassCounts::Tables(engine()))
        if (t.endsWith(QStringLiteral("Delta")))
            firsts << QStringLiteral("(SELECT count(*) FROM %1 WHERE First)").arg(t);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1").arg(firsts.join(QStringLiteral(" + ")))).toInt(), 1);
    db().commit();
    expectCounted("a transaction of many deltas");
}

// The triggers work whatever the schema path of the session writing: a data-only restore writes
// with none, naming every table with its schema.
TEST_P(ClassCountsTest, TheCountsFollowAWriterWithoutASchemaPath)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no schema path";
    const QString schema = db().scalar(QStringLiteral("SELECT current_schema()")).toString();
    auto restore = testDb().openAnother();
    restore->execDirect(QStringLiteral("SELECT pg_catalog.set_config('search_path', '', false)"));
    for (const TCountedTables& k : kCountedTables) {
        const QString items = schema + u'.' + QLatin1String(k.items), loans = schema + u'.' + QLatin1String(k.loans);
        restore->execDirect(QStringLiteral("INSERT INTO %1 (Code, SortCode, BookPrice, IsOut) VALUES "
                                           "('B1', 'TP', 10, '外借'), ('B2', 'O1', 2, NULL)")
                                .arg(items));
        restore->execDirect(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate) VALUES "
                                           "('B1', 'R1', '未还', '2026-06-01'), ('B3', 'R1', '已还', '2026-06-02')")
                                .arg(loans));
        restore->execDirect(QStringLiteral("INSERT INTO %1 (Code, SortCode) VALUES ('B3', 'O1')").arg(items));
        restore->execDirect(QStringLiteral("UPDATE %1 SET State = '预约' WHERE Code = 'B3'").arg(loans));
        restore->execDirect(QStringLiteral("UPDATE %1 SET Code = 'B4' WHERE Code = 'B2'").arg(items));
    }
    expectCounted("writes without a schema path");
}

} // namespace

ZERDO_INSTANTIATE_ENGINES(ClassCountsTest);
