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
//   item, deleting one, or an item's code.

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
            if (progress != 70)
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

}   // namespace

ZERDO_INSTANTIATE_ENGINES(ClassCountsRaceTest);
