// The counts by class with several workstations writing at once, on both engines. After every
// run the counts the database keeps equal those worked out from the rows themselves:
// - a clearing of a period's returned loans held open before it commits while another
//   workstation reclassifies a copy with such a loan, or deletes the copy through its list (the
//   other's write waits for the clearing, and counts what it committed);
// - four workstations doing the library's work at random at once, from fixed seeds that are
//   printed: the desks' loans, reservations and returns, copies reclassified one and many at a
//   time, their prices, write-offs, deletes through the list, new copies (some under codes that
//   loans are left of), imports with and without overwrite, MARC records catalogued, the clearing
//   of a period, readers deleted with their loans, and plain SQL changing a loan's date, state or
//   item, deleting one, or an item's code;
// - a writer held open while another writes what its triggers must wait for: a loan of a copy
//   being reclassified or renumbered, a loan of a code being catalogued (the loan then counts
//   under the new copy), two bills folding opposite classes while a count row is held;
// - copies renumbered at two workstations at once, and a copy renumbered while a desk lends it;
// - the repair run again and again while four desks lend and return, and imports overwriting
//   copies while desks lend: no save refused.

#include "../import/ImportFixture.h"
#include "ClassCountCheck.h"
#include "MarcRecords.h"
#include "RaceRounds.h"
#include "TestDb.h"
#include "uCatalogueRules.h"
#include "uCirculation.h"
#include "uClearRules.h"
#include "uImportRules.h"
#include "uItemKind.h"
#include "uMarcImport.h"
#include "uPublic.h"
#include "uReaderRules.h"
#include "uRejectRules.h"
#include "uRowGuard.h"
#include "uSchema.h"
#include "uSession.h"
#include "uSheetReader.h"
#include "uVxMemTable.h"

#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace {

const QDate kDay(2026, 6, 15);

class ClassCountsRaceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral(
                      "INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit, CeQty1, LimitDay1, IsLimit1) "
                      "VALUES ('教师', 20, 60, 2, ?, 20, 60, ?)"),
                  {false, false});
    }

    // A workstation of its own: a connection opened in the thread that uses it.
    bool open(TDbConnection& c)
    {
        QString error;
        if (!c.open(testDb().params(), &error))
            return false;
        c.setColumnKinds(&TSchema::ColumnKind);
        return true;
    }

    // Runs the clearing of June's returned loans here, and `other` at another workstation while
    // the clearing has deleted them and not yet committed; returns what the other's engine said
    // (empty: nothing went wrong).
    QString clearingHeldWhile(const std::function<void(TDbConnection&)>& other)
    {
        std::atomic<bool> done{false};
        QString said;
        std::thread t;
        ClearData(db(), TClearScope::Period, QDate(2026, 6, 1), QDate(2026, 6, 30), [&](int progress) {
            // (Once, in the first transaction that deleted loans, before it commits.)
            if (progress <= 40 || progress >= 100 || t.joinable())
                return;
            t = std::thread([&] {
                TDbConnection c;
                if (!open(c))
                    said = QStringLiteral("not opened");
                else
                    try {
                        other(c);
                    } catch (const EDbError& e) {
                        said = e.message();
                    }
                done = true;
            });
            // PostgreSQL: the other waits for the clearing. (SQLite: it waits for the write lock.)
            if (engine() == TDbEngine::PostgreSQL) {
                auto watcher = testDb().openAnother();
                WaitForLockWaiters(*watcher, 1, [&] { return done.load(); });
            }
        });
        if (t.joinable())
            t.join();
        return said;
    }

    // What the repair of the counts by class run at another workstation did.
    struct TRepairAside {
        std::thread thread;
        std::atomic<bool> done{false};
        QString said;       // what the engine said, when it failed
        int differed = -1;  // the counts it found wrong
    };
    // Starts the repair in a thread of its own and returns once it waits for a lock (or ended).
    void repairUntilItWaits(TRepairAside& r)
    {
        r.thread = std::thread([&] {
            TDbConnection c;
            if (open(c))
                try {
                    r.differed = int(TClassCounts::Recount(c).size());
                } catch (const EDbError& e) {
                    r.said = e.message();
                }
            r.done = true;
        });
        auto watcher = testDb().openAnother();
        WaitForLockWaiters(*watcher, 1, [&] { return r.done.load(); });
    }

    // A copy of class X with a loan returned in June and one returned in May.
    void copyWithLoans()
    {
        db().exec(QStringLiteral(
            "INSERT INTO Bookinfo (Code, Name, SortCode, BookPrice) VALUES ('B1', '书', 'X', 10), ('B2', '书', 'X', 5)"));
        db().exec(QStringLiteral(
            "INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES "
            "('B1', 'R1', '已还', '2026-06-01', '2026-06-05'), ('B1', 'R2', '已还', '2026-05-01', '2026-05-02'), "
            "('B2', 'R1', '已还', '2026-06-02', '2026-06-03')"));
    }
};

// The clearing held open while the copy of a cleared loan is given another class: the class
// number changes after the clearing commits, and neither class keeps the cleared loan.
TEST_P(ClassCountsRaceTest, AClearingHeldOpenWhileAnotherWorkstationReclassifiesACopy)
{
    copyWithLoans();
    const QString said = clearingHeldWhile(
        [](TDbConnection& c) { c.exec(QStringLiteral("UPDATE Bookinfo SET SortCode = 'Y' WHERE Code = 'B1'")); });
    EXPECT_EQ(said, QString());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SortCode FROM Bookinfo WHERE Code = 'B1'")).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), 1);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    EXPECT_EQ(CountsKept(db()).filter(QStringLiteral("2026-06")), QStringList());
}

// The same with the copy deleted through its list.
TEST_P(ClassCountsRaceTest, AClearingHeldOpenWhileAnotherWorkstationDeletesTheCopyThroughItsList)
{
    copyWithLoans();
    TDeleteOutcome deleted;
    const QString said = clearingHeldWhile([&deleted](TDbConnection& c) {
        deleted = TRowGuard::Delete(c, TCatalogueRules::ListDelete(TCatalogueDesc::Books()), {QStringLiteral("B1")});
    });
    EXPECT_EQ(said, QString());
    EXPECT_TRUE(deleted.done()) << deleted.text.toStdString();
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    EXPECT_EQ(CountsKept(db()).filter(QStringLiteral("2026-06")), QStringList());
}

// Runs `held` on a session of its own in a transaction left open, then `meanwhile` at another
// workstation (a thread of its own) until that waits for a lock of the first (PostgreSQL) or is
// done; on SQLite, whose writer waits for the file, until it calls the function it is given (the
// point from which it writes). Then the first commits. Returns what the other's engine said
// (empty: nothing went wrong); `waited` tells whether the other waited (PostgreSQL).
QString heldWhile(TTestDb& testDb, const std::function<void(TDbConnection&)>& held,
                  const std::function<void(TDbConnection&, const std::function<void()>& writing)>& meanwhile,
                  bool* waited = nullptr)
{
    auto first = testDb.openAnother();
    first->beginTransaction();
    held(*first);
    std::atomic<bool> done{false}, writing{false};
    QString said;
    std::thread t([&] {
        auto c = testDb.openAnother();
        try {
            meanwhile(*c, [&] { writing = true; });
        } catch (const EDbError& e) {
            said = e.message();
        }
        done = true;
    });
    if (testDb.params().engine == TDbEngine::PostgreSQL) {
        auto watcher = testDb.openAnother();
        WaitForLockWaiters(*watcher, 1, [&] { return done.load(); });
    } else {
        while (!writing.load() && !done.load())
            QThread::yieldCurrentThread();
    }
    if (waited)
        *waited = !done.load();
    first->commit();
    t.join();
    return said;
}

// A desk's bill of `codes` for `reader` in `mode` (lent, or taken back), scanned and saved as the
// librarian would, answering yes to every question: what the save came to.
TOutcome deskSave(TDbConnection& c, const TSession& session, TDeskMode mode, const QString& reader,
                  const QStringList& codes)
{
    TDeskRules desk(c, TItemKind::Book(), session);
    desk.setMode(mode);
    if (mode == TDeskMode::Borrow)
        desk.loadReader(reader);
    for (const QString& code : codes)
        desk.scan(code, [](const TDecision& q) -> unsigned { return q.is(TDecision::Question) ? q.onYes : 0; });
    return desk.save();
}

// One workstation's part of a run: its own connection, session and dice.
class TWorkstation {
public:
    TWorkstation(TDbConnection& db, unsigned seed, int number, const QString& sheet)
        : m_db(db)
        , m_dice(seed)
        , m_number(number)
        , m_sheet(sheet)
    {
        m_session.businessDate = kDay;
        m_session.operatorName = QStringLiteral("工作站%1").arg(number);
    }

    // One piece of work at random; what the engine refused (a deadlock broken, a key taken) is
    // counted, as the program would have shown it and left the database as it was.
    void step()
    {
        const bool magz = pick(3) == 0;
        const TItemKind& kind = magz ? TItemKind::Magazine() : TItemKind::Book();
        const QString items = kind.itemTable, loans = kind.loanTable;
        const QString code = QStringLiteral("B%1").arg(1 + pick(24)), other = QStringLiteral("B%1").arg(1 + pick(24));
        const QString sortCode = QStringLiteral("C%1").arg(pick(5));
        try {
            switch (pick(16)) {
            case 0:
            case 1:
            case 2: {   // the desk lends (a copy on loan becomes a reservation)
                TDeskRules desk(m_db, kind, m_session);
                desk.setMode(TDeskMode::Borrow);
                if (desk.loadReader(QStringLiteral("R%1").arg(1 + pick(6))).done) {
                    for (const QString& c : {code, other})
                        desk.scan(
                            c, [](const TDecision& d) -> unsigned { return d.is(TDecision::Question) ? d.onYes : 0; });
                    desk.save();
                }
                break;
            }
            case 3:
            case 4: {   // the desk takes copies back
                TDeskRules desk(m_db, kind, m_session);
                desk.setMode(TDeskMode::Return);
                for (const QString& c : {code, other})
                    desk.scan(c,
                              [](const TDecision& d) -> unsigned { return d.is(TDecision::Question) ? d.onYes : 0; });
                desk.save();
                break;
            }
            case 5:
                m_db.exec(QStringLiteral("UPDATE %1 SET SortCode = ? WHERE Code = ?").arg(items),
                          {pick(6) ? QVariant(sortCode) : QVariant(), code});
                break;
            case 6:
                m_db.exec(QStringLiteral("UPDATE %1 SET SortCode = ? WHERE SortCode = ?").arg(items),
                          {sortCode, QStringLiteral("C%1").arg(pick(5))});
                break;
            case 7:
                m_db.exec(QStringLiteral("UPDATE %1 SET BookPrice = ? WHERE Code = ?").arg(items),
                          {pick(100) / 4.0, code});
                break;
            case 8: {
                const TRejectDesc& d = magz ? TRejectDesc::Magz() : TRejectDesc::Books();
                TTransaction tx(m_db);
                pick(2) ? TRejectRules::MarkWrittenOff(m_db, d, code) : TRejectRules::Restore(m_db, d, code);
                tx.commit();
                break;
            }
            case 9:
                TRowGuard::Delete(m_db,
                                  TCatalogueRules::ListDelete(magz ? TCatalogueDesc::Magz() : TCatalogueDesc::Books()),
                                  {code, other});
                break;
            case 10:   // a copy catalogued, now and then under a code only loans are left of
                m_db.exec(QStringLiteral("INSERT INTO %1 (Code, Name, SortCode, BookPrice) VALUES (?, '新书', ?, ?)")
                              .arg(items),
                          {pick(3) ? code : QStringLiteral("GONE%1").arg(pick(3)), sortCode, pick(50)});
                break;
            case 11: {
                const QDate from = kDay.addDays(-pick(120));
                ClearData(m_db, TClearScope::Period, from, from.addDays(pick(40)));
                break;
            }
            case 12: {   // plain SQL on a loan: its date, its state, its item, or the loan gone
                const QVariant id = m_db.scalar(
                    m_db.dialect().limit(QStringLiteral("SELECT Id FROM %1 WHERE Code = ? ORDER BY Id"), 1).arg(loans),
                    {code});
                switch (pick(4)) {
                case 0:
                    m_db.exec(QStringLiteral("UPDATE %1 SET BorrowDate = ? WHERE Id = ?").arg(loans),
                              {kDay.addDays(-pick(90)), id});
                    break;
                case 1:
                    m_db.exec(QStringLiteral("UPDATE %1 SET State = ? WHERE Id = ? AND State <> ?").arg(loans),
                              {LoanState::Returned, id, LoanState::Reserved});
                    break;
                case 2:
                    m_db.exec(QStringLiteral("UPDATE %1 SET Code = ? WHERE Id = ? AND State <> ?").arg(loans),
                              {pick(2) ? other : QStringLiteral("GONE1"), id, LoanState::Open});
                    break;
                default: m_db.exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(loans), {id}); break;
                }
                break;
            }
            case 13: {   // an import of three copies, new or overwriting
                TVxMemTable source;
                if (ImportExcelSheet(m_sheet, 1, 1, 3, 100, &source).isEmpty()) {
                    const QList<TImportMapRow> map{
                        {QStringLiteral("Code"), QStringLiteral("条码"), {}, QStringLiteral("条码"), {}},
                        {QStringLiteral("SortCode"), QStringLiteral("分类"), {}, QStringLiteral("分类"), {}},
                        {QStringLiteral("BookPrice"), QStringLiteral("价格"), {}, QStringLiteral("价格"), {}}};
                    TImportRules(m_db).Import(source, map,
                                              magz ? QStringLiteral("MagzInfo") : QStringLiteral("BookInfo"),
                                              QStringLiteral("Code"), pick(2) == 0);
                }
                break;
            }
            case 14: {   // a MARC record, put into the books
                const QByteArray record =
                    marc::record({{"200", "1 " + marc::sf('a', QStringLiteral("书%1").arg(m_number * 1000 + ++m_marc))},
                                  {"690", "  " + marc::sf('a', sortCode)}});
                if (TMarcImport::ImportBytes(m_db, record, kDay).imported == 1) {
                    const QVariant preId = m_db.scalar(QStringLiteral("SELECT max(Id) FROM BookinfoPre WHERE Name = ?"),
                                                       {QStringLiteral("书%1").arg(m_number * 1000 + m_marc)});
                    TCatalogueRules::Transfer(m_db, TCatalogueDesc::Books(), preId,
                                              pick(2) ? code : QStringLiteral("M%1_%2").arg(m_number).arg(m_marc),
                                              false);
                }
                break;
            }
            default: {   // a reader deleted with his loans and given back; or an item's code changed
                if (pick(2)) {
                    const QString reader = QStringLiteral("R%1").arg(1 + pick(6));
                    if (TRowGuard::Delete(m_db, TReaderRules::ListDelete(), {reader}).done())
                        m_db.exec(
                            QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES (?, '读者', '教师')"),
                            {reader});
                } else {
                    m_db.exec(QStringLiteral("UPDATE %1 SET Code = ? WHERE Code = ?").arg(items),
                              {QStringLiteral("GONE%1").arg(pick(3)), code});
                }
                break;
            }
            }
        } catch (const EDbError&) {
            ++refused;
        }
        ++steps;
    }

    int steps = 0, refused = 0;

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_dice); }

    TDbConnection& m_db;
    std::mt19937 m_dice;
    int m_number;
    QString m_sheet;
    TSession m_session;
    int m_marc = 0;
};

TEST_P(ClassCountsRaceTest, WorkstationsWritingAtOnceKeepTheCountsOfTheRows)
{
    // The library: copies B1..B24 of five classes (and none) of each kind, readers, loans of
    // four months, some of copies that are gone, reservations.
    for (const char* items : {"Bookinfo", "Magzinfo"})
        for (int i = 1; i <= 24; ++i)
            db().exec(QStringLiteral("INSERT INTO %1 (Code, Name, SortCode, BookPrice) VALUES (?, '书', ?, ?)")
                          .arg(QLatin1String(items)),
                      {QStringLiteral("B%1").arg(i),
                       i % 7 == 6 ? QVariant() : QVariant(QStringLiteral("C%1").arg(i % 5)), i * 1.25});
    for (int r = 1; r <= 6; ++r)
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES (?, '读者', '教师')"),
                  {QStringLiteral("R%1").arg(r)});
    for (const char* loans : {"Borrowinfo", "Borrowinfo1"})
        for (int n = 0; n < 60; ++n) {
            const QDate d = kDay.addDays(-2 * n - 3);
            db().exec(
                QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ReturnDate) VALUES (?, ?, ?, ?, ?)")
                    .arg(QLatin1String(loans)),
                {n % 8 == 7 ? QStringLiteral("GONE%1").arg(n % 3) : QStringLiteral("B%1").arg(1 + n % 24),
                 QStringLiteral("R%1").arg(1 + n % 6), n % 11 == 4 ? LoanState::Reserved : LoanState::Returned, d,
                 d.addDays(1 + n % 5)});
        }
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("items.xlsx"));
    WriteXlsx(sheet, {{QStringLiteral("条码"), QStringLiteral("分类"), QStringLiteral("价格")},
                      {QStringLiteral("I1"), QStringLiteral("C1"), 12.25},
                      {QStringLiteral("B3"), QStringLiteral("C4"), 30.0},
                      {QStringLiteral("GONE2"), QStringLiteral("C2"), 2.5}});
    ASSERT_EQ(CountsKept(db()), CountsFromRows(db()));

    constexpr unsigned kSeed = 20261214;
    constexpr int kWorkstations = 4, kSteps = 70;
    std::printf("workstations %d, %d steps each, seeds %u..%u\n", kWorkstations, kSteps, kSeed,
                kSeed + kWorkstations - 1);
    RecordProperty("seeds", std::to_string(kSeed) + ".." + std::to_string(kSeed + kWorkstations - 1));
    std::atomic<int> steps{0}, refused{0}, unopened{0};
    std::vector<std::thread> workstations;
    for (int w = 0; w < kWorkstations; ++w)
        workstations.emplace_back([&, w] {
            TDbConnection c;
            if (!open(c)) {
                ++unopened;
                return;
            }
            TWorkstation ws(c, kSeed + unsigned(w), w + 1, sheet);
            for (int i = 0; i < kSteps; ++i)
                ws.step();
            steps += ws.steps;
            refused += ws.refused;
        });
    for (std::thread& t : workstations)
        t.join();
    std::printf("%d steps, %d of them refused by the engine\n", steps.load(), refused.load());
    EXPECT_EQ(unopened.load(), 0);
    EXPECT_EQ(steps.load(), kWorkstations * kSteps);
    // Most of the work was done.
    EXPECT_LT(refused.load(), steps.load() / 4);
    EXPECT_GT(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE BorrowDate = ?"), {kDay}).toInt(), 0);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    if (engine() == TDbEngine::PostgreSQL) {
        for (const QString& t : TClassCounts::Tables(engine()))
            if (t.endsWith(QStringLiteral("Delta"))) {
                EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt(), 0) << t.toStdString();
            }
    }
}

// A writer held open while another workstation writes a loan its triggers must count under the
// class the first commits: the loan's triggers wait for the first (its copy held, or the guard of
// a code being given), and then count under what it committed. Each case fails when that wait is
// taken away (a loan of one row read without holding its copy, the guard of a code not waited
// for).
TEST_P(ClassCountsRaceTest, ALoanWrittenWhileItsCopyChangesCountsUnderWhatTheCopyBecomes)
{
    struct Case {
        const char* what;
        const char* held;
        const char* meanwhile;
        const char* classOf;   // the copy whose class the loans count under
    };
    const std::vector<Case> cases{
        {"a loan of a copy being reclassified", "UPDATE {items} SET SortCode = 'Y' WHERE Code = 'B1'",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R9', '未还', '2026-06-15')", "B1"},
        {"a loan of a copy being given another code",
         "UPDATE {items} SET Code = 'B1X', SortCode = 'Y' WHERE Code = 'B1'",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B1X', 'R9', '未还', '2026-06-15')", "B1X"},
        {"a loan of a code being catalogued", "INSERT INTO {items} (Code, Name, SortCode) VALUES ('N1', '新书', 'Z')",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('N1', 'R9', '未还', '2026-06-15')", "N1"},
        {"two loans of a code being catalogued",
         "INSERT INTO {items} (Code, Name, SortCode) VALUES ('N1', '新书', 'Z')",
         "INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('N1', 'R9', '已还', '2026-06-14'), "
         "('n1', 'R8', '未还', '2026-06-15')",
         "N1"},
        {"a loan moved to a code being catalogued",
         "INSERT INTO {items} (Code, Name, SortCode) VALUES ('N1', '新书', 'Z')",
         "UPDATE {loans} SET Code = 'N1' WHERE Code = 'B2'", "N1"},
    };
    for (const TCountedTables& k : kCountedTables) {
        const auto sql = [&](const char* text) {
            return QString::fromUtf8(text)
                .replace(QStringLiteral("{items}"), QLatin1String(k.items))
                .replace(QStringLiteral("{loans}"), QLatin1String(k.loans));
        };
        for (const Case& c : cases) {
            db().exec(sql("INSERT INTO {items} (Code, Name, SortCode) VALUES ('B1', '书', 'X'), ('B2', '书', 'X')"));
            db().exec(
                sql("INSERT INTO {loans} (Code, Rcode, State, BorrowDate) VALUES ('B2', 'R1', '已还', '2026-06-01')"));
            bool waited = false;
            const QString said = heldWhile(
                testDb(), [&](TDbConnection& first) { first.exec(sql(c.held)); },
                [&](TDbConnection& other, const std::function<void()>& writing) {
                    writing();
                    other.exec(sql(c.meanwhile));
                },
                &waited);
            EXPECT_EQ(said, QString()) << c.what << ' ' << k.items;
            if (engine() == TDbEngine::PostgreSQL) {
                EXPECT_TRUE(waited) << c.what << ' ' << k.items;
            }
            EXPECT_EQ(CountsKept(db()), CountsFromRows(db())) << c.what << ' ' << k.items;
            const QString sortCode =
                db().scalar(sql("SELECT SortCode FROM {items} WHERE Code = ?"), {QLatin1String(c.classOf)}).toString();
            EXPECT_FALSE(CountsKept(db()).filter(QStringLiteral(" %1 loans").arg(sortCode.toLower())).isEmpty())
                << c.what << ' ' << k.items;
            db().exec(sql("DELETE FROM {loans}"));
            db().exec(sql("DELETE FROM {items}"));
            if (HasFailure())
                return;
        }
    }
}

// Two bills committing at once with loans of the same classes, lent in opposite orders: each fold
// takes the count rows in the order of their keys, so while a third session holds the first of
// them, neither fold holds any other; both go on once it is let go.
TEST_P(ClassCountsRaceTest, TwoBillsFoldingOppositeClassesTakeTheCountRowsInKeyOrder)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite counts each change at once, one writer at a time";
    constexpr int classes = 12;
    QStringList codes;
    for (int i = 0; i < classes; ++i) {
        codes << QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char(u'0'));
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode) VALUES (?, '书', ?), (?, '书', ?)"),
                  {codes.last() + u'a', codes.last(), codes.last() + u'b', codes.last()});
        db().exec(QStringLiteral(
                      "INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES (?, 'R0', '已还', '2026-06-15')"),
                  {codes.last() + u'a'});
    }
    // The third session holds the first row of every count table the bills fold into.
    auto third = testDb().openAnother();
    third->beginTransaction();
    for (const QString& table : {QStringLiteral("BookinfoClassCount"), QStringLiteral("BorrowinfoClassCount"),
                                 QStringLiteral("BorrowinfoClassDayCount")})
        third->exec(QStringLiteral("SELECT SortCode FROM %1 WHERE SortCode = 'K00' FOR UPDATE").arg(table));
    std::vector<std::thread> bills;
    std::atomic<int> failed{0};
    for (const bool ascending : {true, false})
        bills.emplace_back([&, ascending] {
            auto c = testDb().openAnother();
            try {
                TTransaction tx(*c);
                for (int n = 0; n < classes; ++n) {
                    const QString code = codes[ascending ? n : classes - 1 - n] + (ascending ? u'a' : u'b');
                    c->exec(QStringLiteral("UPDATE Bookinfo SET IsOut = '外借' WHERE Code = ?"), {code});
                    c->exec(
                        QStringLiteral(
                            "INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES (?, 'R1', '未还', '2026-06-16')"),
                        {code});
                }
                tx.commit();
            } catch (const EDbError&) {
                ++failed;
            }
        });
    auto watcher = testDb().openAnother();
    WaitForLockWaiters(*watcher, 2);
    // Every other count row is free: no fold took one before the first.
    for (const QString& table : {QStringLiteral("BookinfoClassCount"), QStringLiteral("BorrowinfoClassCount"),
                                 QStringLiteral("BorrowinfoClassDayCount")})
        try {
            watcher->beginTransaction();
            watcher->exec(
                QStringLiteral("SELECT SortCode FROM %1 WHERE SortCode <> 'K00' FOR UPDATE NOWAIT").arg(table));
            watcher->rollback();
        } catch (const EDbError& e) {
            ADD_FAILURE() << table.toStdString() << ": " << e.message().toStdString();
            watcher->rollback();
        }
    third->rollback();
    for (std::thread& t : bills)
        t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

// Two workstations change the codes of copies with loans at once, each as the catalogue editor
// does (the copy held, its loans moved to the new code, then the copy renamed), statement by
// statement in one thread: neither waits for the other, and both save.
TEST_P(ClassCountsRaceTest, TwoWorkstationsRenumberCopiesWithLoansAtOnce)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    db().exec(
        QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode) VALUES ('A1', '书', 'X'), ('C1', '书', 'Y')"));
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES "
                             "('A1', 'R1', '已还', '2026-06-01'), ('C1', 'R2', '未还', '2026-06-02')"));
    auto a = testDb().openAnother(), b = testDb().openAnother();
    for (TDbConnection* c : {a.get(), b.get()})
        c->execDirect(QStringLiteral("SET lock_timeout = '10s'"));
    struct Renumbering {
        TDbConnection* c;
        QString from, to;
    };
    const Renumbering both[] = {{a.get(), QStringLiteral("A1"), QStringLiteral("A2")},
                                {b.get(), QStringLiteral("C1"), QStringLiteral("C2")}};
    // In plain SQL, then through the editor's rules.
    for (const bool program : {false, true}) {
        for (const Renumbering& r : both)
            r.c->beginTransaction();
        for (const Renumbering& r : both) {
            if (program)
                TCatalogueRules::MoveCode(*r.c, TCatalogueDesc::Books(), r.from, r.to);
            else
                r.c->exec(QStringLiteral("UPDATE Borrowinfo SET Code = ? WHERE Code = ?"), {r.to, r.from});
        }
        for (const Renumbering& r : both)
            r.c->exec(QStringLiteral("UPDATE Bookinfo SET Code = ? WHERE Code = ?"), {r.to, r.from});
        for (const Renumbering& r : both)
            EXPECT_NO_THROW(r.c->commit()) << (program ? "program" : "plain SQL");
        EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code IN ('A2', 'C2')")).toInt(), 2);
        for (const Renumbering& r : both) {
            db().exec(QStringLiteral("UPDATE Bookinfo SET Code = ? WHERE Code = ?"), {r.from, r.to});
            db().exec(QStringLiteral("UPDATE Borrowinfo SET Code = ? WHERE Code = ?"), {r.from, r.to});
        }
    }
}

// A copy renumbered in the catalogue editor while a desk lends it: a loan the desk committed first
// follows the copy to its new code; a desk that comes while the editor holds the copy is refused
// in the desk's words once the copy has its new code. Nothing is left under the old code.
TEST_P(ClassCountsRaceTest, ACopyRenumberedWhileADeskLendsIt)
{
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode) VALUES ('B1', '书', 'X')"));
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R1', '读者', '教师')"));
    TSession session;
    session.businessDate = kDay;
    session.operatorName = QStringLiteral("工作站");
    const auto editorSave = [](TDbConnection& c) {
        TCatalogueRules::MoveCode(c, TCatalogueDesc::Books(), QStringLiteral("B1"), QStringLiteral("B1X"));
        c.exec(QStringLiteral("UPDATE Bookinfo SET Code = 'B1X' WHERE Code = 'B1'"));
    };
    const auto deskLends = [&session](TDbConnection& c, const std::function<void()>& writing) {
        TDeskRules desk(c, TItemKind::Book(), session);
        desk.setMode(TDeskMode::Borrow);
        if (!desk.loadReader(QStringLiteral("R1")).done)
            throw EDbError(QStringLiteral("reader not loaded"));
        desk.scan(QStringLiteral("B1"), [](const TDecision&) -> unsigned { return 0; });
        if (desk.lines().size() != 1)
            throw EDbError(QStringLiteral("not scanned"));
        writing();
        const TOutcome saved = desk.save();
        if (!saved.done)
            throw EDbError(saved.decision.text);
    };
    // The editor first: the desk, scanned before the save, is refused once it commits.
    const QString said = heldWhile(testDb(), editorSave, deskLends);
    EXPECT_EQ(said, QStringLiteral("图书B1已不在馆,存盘失败！"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COALESCE(IsOut, '') FROM Bookinfo WHERE Code = 'B1X'")).toString(),
              QString());
    // The desk's save first, held open as it writes (its copy held, the loan, the copy lent): the
    // editor waits for it and moves the loan with the copy.
    db().exec(QStringLiteral("UPDATE Bookinfo SET Code = 'B1' WHERE Code = 'B1X'"));
    const QString editorSaid = heldWhile(
        testDb(),
        [](TDbConnection& c) {
            c.exec(
                c.dialect().lockRows(QStringLiteral("SELECT Code FROM Bookinfo WHERE Code IN ('B1') ORDER BY Code")));
            c.exec(QStringLiteral("UPDATE Bookinfo SET IsOut = '外借', Borrowman = '读者' WHERE Code = 'B1'"));
            c.exec(QStringLiteral(
                       "INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '未还', ?)"),
                   {kDay});
        },
        [&](TDbConnection& c, const std::function<void()>& writing) {
            writing();
            TTransaction tx(c);
            editorSave(c);
            tx.commit();
        });
    EXPECT_EQ(editorSaid, QString());
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'B1X' AND State = '未还'")).toInt(),
        1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'B1'")).toInt(), 0);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

// Four desks lend and return their own copies again and again while the repair runs ten times,
// the first time with a count made wrong: no desk's save is refused, the repair finds nothing
// else to mend (it compares one snapshot), and the counts are those of the rows at the end.
TEST_P(ClassCountsRaceTest, TheRepairRunsWhileFourDesksLendAndReturn)
{
    constexpr int desks = 4, copiesEach = 3, rounds = 6;
    for (int d = 0; d < desks; ++d) {
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES (?, '读者', '教师')"),
                  {QStringLiteral("R%1").arg(d)});
        for (int i = 0; i < copiesEach; ++i)
            db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode, BookPrice) VALUES (?, '书', ?, 10)"),
                      {QStringLiteral("D%1_%2").arg(d).arg(i), QStringLiteral("C%1").arg((d + i) % 3)});
    }
    db().exec(QStringLiteral("UPDATE BookinfoClassCount SET OnLoan = OnLoan + 7 WHERE SortCode = 'C1'"));
    std::atomic<int> refused{0}, saves{0};
    std::atomic<bool> desksDone{false};
    std::vector<std::thread> threads;
    QStringList refusals;
    std::mutex said;
    for (int d = 0; d < desks; ++d)
        threads.emplace_back([&, d] {
            TDbConnection c;
            if (!open(c)) {
                ++refused;
                return;
            }
            TSession session;
            session.businessDate = kDay;
            session.operatorName = QStringLiteral("工作站%1").arg(d);
            for (int r = 0; r < rounds; ++r)
                for (const TDeskMode mode : {TDeskMode::Borrow, TDeskMode::Return}) {
                    QStringList codes;
                    for (int i = 0; i < copiesEach; ++i)
                        codes << QStringLiteral("D%1_%2").arg(d).arg(i);
                    const TOutcome saved = deskSave(c, session, mode, QStringLiteral("R%1").arg(d), codes);
                    ++saves;
                    if (!saved.done) {
                        ++refused;
                        std::lock_guard lock(said);
                        refusals << saved.decision.text;
                    }
                }
        });
    QList<int> differed;
    for (int n = 0; n < 10; ++n)
        differed << int(TClassCounts::Recount(db()).size());
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(refused.load(), 0) << refusals.join(u'\n').toStdString();
    EXPECT_EQ(saves.load(), desks * rounds * 2);
    EXPECT_EQ(differed.value(0), 1);
    EXPECT_EQ(differed.mid(1), QList<int>(9, 0));
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

// An import overwriting the copies while three desks lend and return them: it holds the copies it
// overwrites in the order the desks hold theirs, so no desk's save is refused; and two imports of
// the same sheet at once both finish, the second overwriting what the first added.
TEST_P(ClassCountsRaceTest, ImportsOverwritingCopiesWhileDesksLend)
{
    constexpr int copies = 60, desks = 3, rounds = 4;
    QList<QVariantList> sheetRows{{QStringLiteral("条码"), QStringLiteral("分类"), QStringLiteral("价格")}};
    // The sheet lists the copies the other way round, and new ones.
    for (int i = copies + 10; i-- > 0;)
        sheetRows.append(
            {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char(u'0')), QStringLiteral("C%1").arg(i % 4), 5.0 + i});
    for (int i = 0; i < copies; ++i)
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode, BookPrice) VALUES (?, '书', 'C0', 1)"),
                  {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char(u'0'))});
    for (int d = 0; d < desks; ++d)
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES (?, '读者', '教师')"),
                  {QStringLiteral("R%1").arg(d)});
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("copies.xlsx"));
    WriteXlsx(sheet, sheetRows);
    const QList<TImportMapRow> map{
        {QStringLiteral("Code"), QStringLiteral("条码"), {}, QStringLiteral("条码"), {}},
        {QStringLiteral("SortCode"), QStringLiteral("分类"), {}, QStringLiteral("分类"), {}},
        {QStringLiteral("BookPrice"), QStringLiteral("价格"), {}, QStringLiteral("价格"), {}}};
    std::atomic<int> refused{0}, importsFailed{0};
    QStringList said;
    std::mutex saying;
    const auto import = [&] {
        TDbConnection c;
        TVxMemTable source;
        if (!open(c) || !ImportExcelSheet(sheet, 1, 1, copies + 10, 100, &source).isEmpty()) {
            ++importsFailed;
            return;
        }
        try {
            TImportRules(c).Import(source, map, QStringLiteral("BookInfo"), QStringLiteral("Code"), true);
        } catch (const EDbError& e) {
            ++importsFailed;
            std::lock_guard lock(saying);
            said << e.message();
        }
    };
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d)
        threads.emplace_back([&, d] {
            TDbConnection c;
            if (!open(c))
                return;
            TSession session;
            session.businessDate = kDay;
            for (int r = 0; r < rounds; ++r)
                for (const TDeskMode mode : {TDeskMode::Borrow, TDeskMode::Return}) {
                    // Each desk its own copies, spread over the sheet, in the order of their codes.
                    QStringList codes;
                    for (int i = d; i < copies; i += desks * 5)
                        codes << QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char(u'0'));
                    if (const TOutcome saved = deskSave(c, session, mode, QStringLiteral("R%1").arg(d), codes);
                        !saved.done) {
                        ++refused;
                        std::lock_guard lock(saying);
                        said << saved.decision.text;
                    }
                }
        });
    threads.emplace_back(import);
    threads.emplace_back(import);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(refused.load(), 0) << said.join(u'\n').toStdString();
    EXPECT_EQ(importsFailed.load(), 0) << said.join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt(), copies + 10);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Bookinfo WHERE BookPrice = 1")).toInt(), 0);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}
// Many copies catalogued in one transaction guard every code of the kind at once (PostgreSQL):
// a loan of one of their codes written meanwhile at another workstation still waits for them and
// counts under the new copy's class, and so do they for a loan written first.
TEST_P(ClassCountsRaceTest, ALoanOfACodeAmongManyCataloguedAtOnceCountsUnderItsCopy)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    const auto catalogue = [](const char* prefix) {
        return [prefix](TDbConnection& c) {
            c.exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode, BookPrice) "
                                  "SELECT ? || g, '书', 'X', 1 FROM generate_series(1, 100) g"),
                   {QString::fromLatin1(prefix)});
        };
    };
    const auto lend = [](const char* code) {
        return [code](TDbConnection& c) {
            c.exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES (?, 'R1', '未还', ?)"),
                   {QString::fromLatin1(code), kDay});
        };
    };
    bool waited = false;
    // The copies first: the loan waits for them.
    EXPECT_EQ(heldWhile(testDb(), catalogue("G"),
                        [&](TDbConnection& c, const std::function<void()>&) { lend("G57")(c); }, &waited),
              QString());
    EXPECT_TRUE(waited);
    // The loan first: the copies wait for it.
    EXPECT_EQ(heldWhile(testDb(), lend("H57"),
                        [&](TDbConnection& c, const std::function<void()>&) { catalogue("H")(c); }, &waited),
              QString());
    EXPECT_TRUE(waited);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Loans FROM BorrowinfoClassDayCount WHERE SortCode = 'X'")).toInt(), 2);
}

// A bill that lends one copy and reserves another holds both before it writes, in the order of
// their codes, as an import overwriting both holds them: the one waits for the other instead of
// the two waiting in a circle (the reserved copy held later, out of that order, by its
// reservation's writing).
TEST_P(ClassCountsRaceTest, ABillLendingOneCopyAndReservingAnotherHoldsBothInCodeOrder)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R1', '读者', '教师'), ('R2', '读者二', '教师')"));
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode, IsOut, Borrowman) VALUES "
                             "('B1', '书一', 'X', '外借', '读者二'), ('B2', '书二', 'Y', '', '')"));
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R2', '未还', ?)"),
              {kDay});
    TSession session;
    session.businessDate = kDay;
    session.operatorName = QStringLiteral("工作站");
    // The import holds the first copy, as it holds the copies it overwrites, in code order.
    auto import = testDb().openAnother();
    import->execDirect(QStringLiteral("SET lock_timeout = '10s'"));
    import->beginTransaction();
    import->exec(QStringLiteral("SELECT Code FROM Bookinfo WHERE Code IN ('B1') ORDER BY Code FOR UPDATE"));
    std::atomic<bool> saved{false};
    QString said;
    std::thread desk([&] {
        TDbConnection c;
        if (!open(c))
            return;
        // B2 lent, B1 reserved (it is out): scanned in that order.
        const TOutcome o = deskSave(c, session, TDeskMode::Borrow, QStringLiteral("R1"),
                                    {QStringLiteral("B2"), QStringLiteral("B1")});
        said = o.done ? QString() : o.decision.text;
        saved = true;
    });
    auto watcher = testDb().openAnother();
    WaitForLockWaiters(*watcher, 1, [&] { return saved.load(); });
    // Then the import holds the second copy and overwrites both.
    QString importSaid;
    try {
        import->exec(QStringLiteral("SELECT Code FROM Bookinfo WHERE Code IN ('B2') ORDER BY Code FOR UPDATE"));
        import->exec(QStringLiteral("UPDATE Bookinfo SET BookPrice = 9 WHERE Code IN ('B1', 'B2')"));
        import->commit();
    } catch (const EDbError& e) {
        importSaid = e.message();
        import->rollback();
    }
    desk.join();
    EXPECT_EQ(importSaid, QString());
    EXPECT_EQ(said, QString());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Rcode = 'R1'")).toInt(), 2);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

// Two workstations renumber copies with loans to one new code at once, as the catalogue editor
// does: the second waits for the first at the new code's guard, and is then refused as a code
// already taken, not by a deadlock.
TEST_P(ClassCountsRaceTest, TwoCopiesRenumberedToOneCodeAtOnce)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode) VALUES ('A1', '书', 'X'), ('C1', '书', 'Y')"));
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES "
                             "('A1', 'R1', '已还', '2026-06-01'), ('C1', 'R2', '未还', '2026-06-02')"));
    const auto renumber = [](TDbConnection& c, const QString& from) {
        TCatalogueRules::MoveCode(c, TCatalogueDesc::Books(), from, QStringLiteral("N1"));
        c.exec(QStringLiteral("UPDATE Bookinfo SET Code = 'N1' WHERE Code = ?"), {from});
    };
    auto first = testDb().openAnother();
    first->beginTransaction();
    TCatalogueRules::MoveCode(*first, TCatalogueDesc::Books(), QStringLiteral("A1"), QStringLiteral("N1"));
    std::atomic<bool> done{false};
    QString secondSaid, secondCode;
    std::thread second([&] {
        auto c = testDb().openAnother();
        c->execDirect(QStringLiteral("SET lock_timeout = '10s'"));
        try {
            TTransaction tx(*c);
            renumber(*c, QStringLiteral("C1"));
            tx.commit();
        } catch (const EDbError& e) {
            secondSaid = e.message();
            secondCode = e.nativeCode();
        }
        done = true;
    });
    auto watcher = testDb().openAnother();
    WaitForLockWaiters(*watcher, 1, [&] { return done.load(); });
    QString firstSaid;
    try {
        first->exec(QStringLiteral("UPDATE Bookinfo SET Code = 'N1' WHERE Code = 'A1'"));
        first->commit();
    } catch (const EDbError& e) {
        firstSaid = e.message();
        first->rollback();
    }
    second.join();
    EXPECT_EQ(firstSaid, QString());
    EXPECT_EQ(secondCode, QStringLiteral("23505")) << secondSaid.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'N1'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'C1'")).toInt(), 1);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

// The repair puts back a trigger taken away while a desk reads the item and loan tables in its
// transaction: it holds only the table of the missing trigger, in a mode readers pass, so the
// desk reads on and neither is refused.
TEST_P(ClassCountsRaceTest, TheRepairPutsBackAMissingTriggerWhileADeskReads)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time";
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode) VALUES ('B1', '书', 'X')"));
    db().execDirect(QStringLiteral("DROP TRIGGER tr_borrowinfo_class_ins ON Borrowinfo"));
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '已还', ?)"),
              {kDay});
    auto desk = testDb().openAnother();
    desk->beginTransaction();
    desk->scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Rcode = 'R1'"));
    TRepairAside repair;
    repairUntilItWaits(repair);
    QString deskSaid;
    try {
        desk->scalar(QStringLiteral("SELECT count(*) FROM Bookinfo WHERE Code = 'B1'"));
        desk->commit();
    } catch (const EDbError& e) {
        deskSaid = e.message();
        desk->rollback();
    }
    repair.thread.join();
    EXPECT_EQ(deskSaid, QString());
    EXPECT_EQ(repair.said, QString());
    EXPECT_EQ(repair.differed, 2);   // the loan's day and month
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R2', '未还', ?)"),
              {kDay});
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
}

// A table of items or loans rewritten (ALTER TABLE with a volatile default) while the repair is
// about to compare: a snapshot taken before the rewrite would read the rewritten table as empty
// and set every count to 0. The repair holds the tables from before its snapshot, so the rewrite
// commits first and the repair compares the rows as they are.
TEST_P(ClassCountsRaceTest, ATableRewrittenAsTheRepairComparesLeavesTheCountsRight)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite rewrites no table under a reader";
    copyWithLoans();
    auto alter = testDb().openAnother();
    alter->beginTransaction();
    alter->execDirect(QStringLiteral("LOCK TABLE Bookinfo IN ACCESS EXCLUSIVE MODE"));
    TRepairAside repair;
    repairUntilItWaits(repair);
    alter->execDirect(QStringLiteral("ALTER TABLE Borrowinfo ADD COLUMN Rewritten INTEGER DEFAULT (random() * 0)::int"));
    alter->commit();
    repair.thread.join();
    EXPECT_EQ(repair.said, QString());
    EXPECT_EQ(repair.differed, 0);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    db().execDirect(QStringLiteral("ALTER TABLE Borrowinfo DROP COLUMN Rewritten"));
}
}   // namespace

ZERDO_INSTANTIATE_ENGINES(ClassCountsRaceTest);
