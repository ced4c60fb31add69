// The circulation desk on a large library: reader load, borrow scan, saving a bill of five
// loans and returning five books, each next to the same statements run directly through the
// connection without the desk's logic. The bill's save is also set beside its statements
// prepared once through the engine's own C interface (SQLite or libpq) on the same connection:
// the floor no layer above the engine can go below. Every baseline runs the statements the desk
// runs, the row locks of a save and the reservation read of each lent item included; on SQLite
// the bench counts the statements of each in the first round and prints them side by side.
//
//   bench_desk (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N] [--synchronous full|normal]
// The database should hold a library made by zerdo-gen; the run lends and returns books.
// SQLite runs with the program's full synchronisation; --synchronous normal measures what it costs.
//
//   bench_desk --counts (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N] [--bills N] [--synchronous ...]
// What the counts by class cost the desk: the save of a bill of five loans and of a return of
// five books, with the database keeping the counts and with their triggers taken away. Each round
// works on a fresh copy of the library (a copy of FILE beside it, or a database made from the
// named one, which no one else may be connected to), the rounds alternately with and without the
// counts; the figures are the medians of the rounds' medians, with their ratio and its aim. The
// library itself is only read.
//
//   bench_desk --repair (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N] [--desks N]
// The repair of the counts by class (数据修复, zerdo-db recount) run N times on a fresh copy of the
// library while desks lend and return bills of five books without a pause: how long each repair
// took, how long the desks' saves took meanwhile next to their saves for as long again after it
// (median, 99th percentile and longest; aim: none more than a second longer than the longest
// without it), how many were refused (aim: none), and whether the repair found the counts right;
// on SQLite also the largest size of the log (-wal) meanwhile. It exits with 1 when an aim is
// missed.
//
//   bench_desk --clearing (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--desks N]
// A year's clearing (the returned loans of the year before the month of the last return) on a
// fresh copy of the library while desks lend and return as above: its time, its transactions and
// its message, the desks' saves meanwhile (aim: none longer than a second) and afterwards, the
// saves refused (aim: none), and whether the counts by class equal the rows afterwards. It exits
// with 1 when an aim is missed.

#include "uBench.h"
#include "uBenchWindows.h"
#include "uCirculation.h"
#include "uClassCounts.h"
#include "uClearRules.h"
#include "uPublic.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The session the desk works on.
TSession g_session;

struct TFigure {
    const char* what;
    std::vector<double> desk, raw;
};

// The statements a reader load runs, without the desk: the borrow mode's checks of overdue
// loans and unpaid fines, then the work list; the return mode reads the work list only.
void rawReaderLoad(TDbConnection& db, const QString& reader, bool borrow)
{
    auto r = db.exec(QStringLiteral("SELECT Code, Name, SortCode, Department, Photo, DepoSum, Isstop, BookQty FROM Readerinfo WHERE Code = ?"), {reader});
    r.next();
    const QString type = r.value(2).toString();
    auto t = db.exec(QStringLiteral("SELECT RenewTime, CeQty, LimitDay, IsLimit FROM ReaderType WHERE Code = ?"), {type});
    t.next();
    if (borrow) {
        auto o = db.exec(QStringLiteral("SELECT Code, BName FROM QryBorrow WHERE Rcode = ? AND State = ? AND ReturnDate < %1 ORDER BY Id")
                             .arg(db.dialect().dateParam()),
                         {reader, LoanState::Open, g_session.businessDate});
        while (o.next()) {
        }
        db.scalar(QStringLiteral("SELECT sum(ExceedFund) FROM Borrowinfo WHERE Rcode = ? AND State = ? AND (IsPay = ? OR IsPay IS NULL) AND ExceedFund > 0"),
                  {reader, LoanState::Returned, false});
    }
    auto w = db.exec(QStringLiteral("SELECT a.Code, a.Rcode, a.State, a.BorrowDate, a.ReturnDate, a.RenewDate, a.RenewTimes, a.ExceedDay, "
                                         "a.ExceedFund, b.Name, b.BookPrice, b.Publisher, b.SortCode FROM Borrowinfo a LEFT JOIN Bookinfo b "
                                         "ON a.Code = b.Code WHERE a.Rcode = ? AND a.State = ? ORDER BY a.Id"),
                          {reader, LoanState::Open});
    while (w.next()) {
    }
}

// The reads a save locks the reader's row and the bill's items with (row locks on PostgreSQL).
QString lockReaderSql(const TDbConnection& db)
{
    return db.dialect().lockRows(QStringLiteral("SELECT Isstop FROM Readerinfo WHERE Code = ?"));
}

QString lockItemsSql(const TDbConnection& db, qsizetype items)
{
    return db.dialect().lockRows(QStringLiteral("SELECT Code FROM Bookinfo WHERE Code IN (%1) ORDER BY Code")
                                     .arg(QStringList(items, QStringLiteral("?")).join(u',')));
}

void rawLocks(TDbConnection& db, const QString& reader, const QStringList& codes)
{
    auto r = db.exec(lockReaderSql(db), {reader});
    r.next();
    QVariantList values;
    for (const QString& c : codes)
        values << c;
    auto i = db.exec(lockItemsSql(db, codes.size()), values);
    while (i.next()) {
    }
}

// The statements a bill of new loans writes, without the desk.
void rawBorrowSave(TDbConnection& db, const QString& reader, const QString& name, const QStringList& codes)
{
    TTransaction tx(db);
    rawLocks(db, reader, codes);
    for (const QString& c : codes) {
        db.scalar(TDeskScanSql::EarliestReservation(TItemKind::Book(), db.dialect()), {c, LoanState::Reserved});
        db.exec(TDeskScanSql::DropReservation(TItemKind::Book()), {reader, c});
        db.execAffected(QStringLiteral("UPDATE Bookinfo SET IsOut = ?, Times = COALESCE(Times, 0) + 1, Borrowman = ?, BorrowDate = ? "
                                       "WHERE Code = ? AND (IsOut IS NULL OR IsOut NOT IN (?, ?))"),
                        {ItemState::OnLoan, name, g_session.businessDate, c, ItemState::OnLoan, ItemState::WrittenOff});
        db.execAffected(QStringLiteral("UPDATE Readerinfo SET BookQty = COALESCE(BookQty, 0) + 1 WHERE Code = ?"), {reader});
        db.exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate, Operator) VALUES (?, ?, ?, ?, ?, ?)"),
                {c, reader, LoanState::Open, g_session.businessDate, g_session.businessDate.addDays(30), g_session.operatorName});
    }
    db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Rcode = ? AND State = ?"), {reader, LoanState::Open});
    db.execAffected(QStringLiteral("UPDATE Readerinfo SET Times = COALESCE(Times, 0) + 1, BorrowDate = ? WHERE Code = ?"), {g_session.businessDate, reader});
    tx.commit();
}

// The return desk's scans of the reader's loaned items, without the desk.
void rawReturnScans(TDbConnection& db, const QString& reader, const QStringList& codes)
{
    for (const QString& c : codes)
        db.scalar(TDeskScanSql::ReaderLoanCount(TItemKind::Book()), {c, reader, LoanState::Open});
}

void rawReturnSave(TDbConnection& db, const QString& reader, const QStringList& codes)
{
    TTransaction tx(db);
    rawLocks(db, reader, codes);
    for (const QString& c : codes) {
        db.execAffected(TDeskScanSql::ReturnLoan(TItemKind::Book(), db.dialect()),
                        {LoanState::Returned, g_session.businessDate, 0.0, QVariant::fromValue(TMoney()), c, reader});
        db.exec(QStringLiteral("UPDATE Bookinfo SET IsOut = '', Borrowman = '' WHERE Code = ? AND (IsOut IS NULL OR IsOut <> ?)"), {c, ItemState::WrittenOff});
        db.execAffected(QStringLiteral("UPDATE Readerinfo SET BookQty = CASE WHEN COALESCE(BookQty, 0) > 0 THEN BookQty - 1 ELSE 0 END WHERE Code = ?"), {reader});
    }
    tx.commit();
}

// The statements SQLite starts while counting is on (not the steps of triggers): what each
// figure's contenders run, set side by side.
class TStatementCount {
public:
    explicit TStatementCount(TDbConnection& db)
    {
        m_lite = db.sqliteHandle();
    }
    bool available() const { return m_lite != nullptr; }
    // The statements run by f, BEGIN and COMMIT left out. The trace is on only meanwhile, so
    // that it costs the rounds that are not counted nothing.
    int of(const std::function<void()>& f)
    {
        m_count = 0;
        sqlite3_trace_v2(m_lite, SQLITE_TRACE_STMT, &TStatementCount::traced, this);
        try {
            f();
        } catch (...) {
            sqlite3_trace_v2(m_lite, 0, nullptr, nullptr);
            throw;
        }
        sqlite3_trace_v2(m_lite, 0, nullptr, nullptr);
        return m_count;
    }

private:
    static int traced(unsigned, void* self, void*, void* text)
    {
        auto* t = static_cast<TStatementCount*>(self);
        const char* sql = static_cast<const char*>(text);
        if (sql && std::strncmp(sql, "--", 2) != 0 && std::strncmp(sql, "BEGIN", 5) != 0
            && std::strncmp(sql, "COMMIT", 6) != 0)
            ++t->m_count;
        return 0;
    }
    sqlite3* m_lite = nullptr;
    int m_count = 0;
};

// The bill of new loans through the engine's C interface, each statement prepared once: the
// desk's statements, the locks and the reservation read of each item included.
class TCBill {
public:
    TCBill(TDbConnection& db, qsizetype items) : m_db(db)
    {
        m_lite = db.sqliteHandle();
        m_pg = db.pgHandle();
        const QStringList statements{
            lockReaderSql(db),
            lockItemsSql(db, items),
            TDeskScanSql::EarliestReservation(TItemKind::Book(), db.dialect()),
            TDeskScanSql::DropReservation(TItemKind::Book()),
            QStringLiteral(
                "UPDATE Bookinfo SET IsOut = ?, Times = COALESCE(Times, 0) + 1, Borrowman = ?, BorrowDate = ? "
                "WHERE Code = ? AND (IsOut IS NULL OR IsOut NOT IN (?, ?))"),
            QStringLiteral("UPDATE Readerinfo SET BookQty = COALESCE(BookQty, 0) + 1 WHERE Code = ?"),
            QStringLiteral(
                "INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate, Operator) VALUES (?, ?, ?, ?, ?, ?)"),
            QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Rcode = ? AND State = ?"),
            QStringLiteral("UPDATE Readerinfo SET Times = COALESCE(Times, 0) + 1, BorrowDate = ? WHERE Code = ?"),
        };
        for (const QString& text : statements) {
            const QByteArray sql = text.toUtf8();
            if (m_lite) {
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(m_lite, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
                    die(sqlite3_errmsg(m_lite));
                m_stmts.push_back(st);
            } else {
                // libpq numbers its parameters.
                QByteArray numbered;
                int n = 0;
                for (const char c : sql)
                    numbered += c == '?' ? QByteArray("$") + QByteArray::number(++n) : QByteArray(1, c);
                const QByteArray name = "cbill" + QByteArray::number(qsizetype(m_names.size()));
                PGresult* r = PQprepare(m_pg, name.constData(), numbered.constData(), 0, nullptr);
                if (PQresultStatus(r) != PGRES_COMMAND_OK)
                    die(PQerrorMessage(m_pg));
                PQclear(r);
                m_names.push_back(name);
            }
        }
    }
    ~TCBill()
    {
        for (sqlite3_stmt* st : m_stmts)
            sqlite3_finalize(st);
        for (const QByteArray& name : m_names)
            PQclear(PQexec(m_pg, ("DEALLOCATE " + name).constData()));
    }

    void save(const QString& reader, const QString& name, const QStringList& codes)
    {
        const QByteArray r = reader.toUtf8(), who = name.toUtf8(), today = g_session.businessDate.toString(Qt::ISODate).toUtf8(),
                         due = g_session.businessDate.addDays(30).toString(Qt::ISODate).toUtf8(), op = g_session.operatorName.toUtf8(),
                         open = LoanState::Open.toUtf8(), reserved = LoanState::Reserved.toUtf8(),
                         onLoan = ItemState::OnLoan.toUtf8(), off = ItemState::WrittenOff.toUtf8();
        std::vector<QByteArray> items;
        for (const QString& code : codes)
            items.push_back(code.toUtf8());
        direct(m_lite ? "BEGIN IMMEDIATE" : "BEGIN");
        run(LockReader, {r});
        run(LockItems, items);
        for (const QByteArray& c : items) {
            run(EarliestReservation, {c, reserved});
            run(DeleteReservation, {r, c});
            run(LendItem, {onLoan, who, today, c, onLoan, off});
            run(AddOnLoan, {r});
            run(InsertLoan, {c, r, open, today, due, op});
        }
        run(CountOpen, {r, open});
        run(AddVisit, {today, r});
        direct("COMMIT");
    }

private:
    enum { LockReader, LockItems, EarliestReservation, DeleteReservation, LendItem, AddOnLoan, InsertLoan, CountOpen, AddVisit };

    [[noreturn]] static void die(const char* text)
    {
        std::fprintf(stderr, "bench_desk: %s\n", text);
        std::exit(1);
    }
    void direct(const char* sql)
    {
        if (m_lite) {
            if (sqlite3_exec(m_lite, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                die(sqlite3_errmsg(m_lite));
        } else {
            PGresult* r = PQexec(m_pg, sql);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                die(PQerrorMessage(m_pg));
            PQclear(r);
        }
    }
    // Runs a statement and reads every row it gives.
    void run(int i, const std::vector<QByteArray>& values)
    {
        if (m_lite) {
            sqlite3_stmt* st = m_stmts[size_t(i)];
            for (size_t k = 0; k < values.size(); ++k)
                sqlite3_bind_text(st, int(k + 1), values[k].constData(), int(values[k].size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            if (sqlite3_reset(st) != SQLITE_OK)
                die(sqlite3_errmsg(m_lite));
            sqlite3_clear_bindings(st);
            return;
        }
        std::vector<const char*> params;
        for (const QByteArray& v : values)
            params.push_back(v.constData());
        PGresult* r = PQexecPrepared(m_pg, m_names[size_t(i)].constData(), int(params.size()), params.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            die(PQerrorMessage(m_pg));
        PQclear(r);
    }

    TDbConnection& m_db;
    sqlite3* m_lite = nullptr;
    PGconn* m_pg = nullptr;
    std::vector<sqlite3_stmt*> m_stmts;
    std::vector<QByteArray> m_names;
};

// A desk step that did not do its work (a reader refused, a scan asking a question because the
// reader borrowed the book today already, a save refused) would be timed against the full work of
// its baseline: the bench stops instead of printing such a figure.
[[noreturn]] void notDone(const char* step, const QString& reader, const QString& said)
{
    std::fprintf(stderr,
                 "bench_desk: the desk's %s for reader %s was not done (%s); a library this bench has run on "
                 "already lends the same books to the same readers again: run it on a fresh copy\n",
                 step, qPrintable(reader), qPrintable(said));
    std::exit(1);
}

// Readers who may borrow five books, and books that are in the library and unreserved; false,
// after a line on stderr, when the library has too few.
bool pickWork(TDbConnection& db, qsizetype readerCount, qsizetype bookCount, QStringList* readers, QStringList* free)
{
    {
        auto q = db.exec(
            db.dialect().limit(
                QStringLiteral(
                    "SELECT r.Code FROM Readerinfo r JOIN ReaderType t ON t.Code = r.SortCode WHERE t.CeQty >= 15 "
                    "AND (r.Isstop IS NULL OR r.Isstop = ?) AND r.BookQty = 0 AND NOT EXISTS (SELECT 1 FROM Borrowinfo b "
                    "WHERE b.Rcode = r.Code AND b.State = ? AND (b.IsPay = ? OR b.IsPay IS NULL) AND b.ExceedFund > 0) "
                    "ORDER BY r.Code"),
                int(readerCount)),
            {false, LoanState::Returned, false});
        while (q.next())
            *readers << q.value(0).toString();
    }
    {
        auto q = db.exec(
            db.dialect().limit(
                QStringLiteral(
                    "SELECT k.Code FROM Bookinfo k WHERE (k.IsOut IS NULL OR k.IsOut = '') AND (k.IsLimit IS NULL OR k.IsLimit = '') "
                    "AND NOT EXISTS (SELECT 1 FROM Borrowinfo b WHERE b.Code = k.Code AND b.State = ?) ORDER BY k.Code"),
                int(bookCount)),
            {LoanState::Reserved});
        while (q.next())
            *free << q.value(0).toString();
    }
    if (readers->size() < readerCount || free->size() < bookCount) {
        std::fprintf(stderr, "bench_desk: the library has too few free readers or books\n");
        return false;
    }
    return true;
}

// A fresh copy of the library for one round of --counts, removed when the object goes: a copy
// of the SQLite file beside it, or a PostgreSQL database made from the named one.
class TRoundCopy {
public:
    TRoundCopy(const TDbParams& source, int round)
        : m_params(source)
    {
        if (source.engine == TDbEngine::SQLite) {
            m_params.path = source.path + QStringLiteral(".round");
            remove();
            // The file whole: its log folded in first.
            {
                TDbConnection src;
                if (!src.open(source, &m_error))
                    return;
                src.execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            }
            if (!QFile::copy(source.path, m_params.path))
                m_error = QStringLiteral("cannot copy %1 to %2").arg(source.path, m_params.path);
            return;
        }
        m_params.database = QStringLiteral("%1_round%2").arg(source.database).arg(round);
        TDbParams server = source;
        server.database = QStringLiteral("postgres");
        if (!m_server.open(server, &m_error))
            return;
        try {
            remove();
            m_server.execDirect(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                                    .arg(quotedName(m_params.database), quotedName(source.database)));
        } catch (const EDbError& e) {
            m_error = e.message();
        }
    }
    ~TRoundCopy() { remove(); }
    TRoundCopy(const TRoundCopy&) = delete;
    TRoundCopy& operator=(const TRoundCopy&) = delete;

    // Empty when the copy is there.
    const QString& error() const { return m_error; }
    const TDbParams& params() const { return m_params; }

private:
    static QString quotedName(const QString& name)
    {
        return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    void remove()
    {
        if (m_params.engine == TDbEngine::SQLite) {
            for (const char* tail : {"", "-wal", "-shm"})
                QFile::remove(m_params.path + QLatin1String(tail));
        } else if (m_server.isOpen()) {
            m_server.execDirect(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quotedName(m_params.database)));
        }
    }

    TDbParams m_params;
    TDbConnection m_server;
    QString m_error;
};

// Opens `db` on a copy of the library as the program's connections are opened (the schema's kinds
// of columns); false, after a line on stderr, when it cannot.
bool openCopy(TDbConnection& db, const TDbParams& params)
{
    QString error;
    if (!db.open(params, &error)) {
        std::fprintf(stderr, "bench_desk: %s\n", qPrintable(error));
        return false;
    }
    db.setColumnKinds(&TSchema::ColumnKind);
    return true;
}

// --counts: the desk's save and return with the counts kept and without them, on fresh copies.
int countsRatio(const TDbParams& source, int rounds, int bills, bool normalSync)
{
    struct TVariant {
        const char* name;
        bool counts;
        std::vector<double> save, ret;   // the rounds' medians
    } variants[] = {{"with the counts", true, {}, {}}, {"without them", false, {}, {}}};
    std::printf("the counts by class at the desk: %d rounds of %d bills, each on a fresh copy of the library\n", rounds,
                bills);
    for (int round = 0; round < rounds; ++round) {
        TVariant& v = variants[round % 2];
        TRoundCopy copy(source, round);
        if (!copy.error().isEmpty()) {
            std::fprintf(stderr, "bench_desk: %s\n", qPrintable(copy.error()));
            return 1;
        }
        std::vector<double> save, ret;
        {
            TDbConnection db;
            if (!openCopy(db, copy.params()))
                return 1;
            if (normalSync && db.engine() == TDbEngine::SQLite)
                db.execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
            if (!v.counts)
                TClassCounts::DropTriggers(db);
            QStringList readers, free;
            if (!pickWork(db, bills, 5 * bills, &readers, &free))
                return 1;
            TDeskRules desk(db, TItemKind::Book(), g_session);
            TTimer t;
            for (int b = 0; b < bills; ++b) {
                const QString& reader = readers[b];
                const QStringList codes = free.mid(5 * b, 5);
                desk.setMode(TDeskMode::Borrow);
                if (const TOutcome loaded = desk.loadReader(reader); !loaded)
                    notDone("reader load", reader, loaded.decision.text);
                for (const QString& c : codes)
                    if (const TScanStep step = desk.processCode(c); step.result != TScanResult::Added)
                        notDone("borrow scan", reader, step.decision.text);
                t.start();
                if (const TOutcome saved = desk.save(); !saved)
                    notDone("bill", reader, saved.decision.text);
                save.push_back(t.ms());
                desk.setMode(TDeskMode::Return);
                if (const TOutcome loaded = desk.loadReader(reader); !loaded)
                    notDone("return's reader load", reader, loaded.decision.text);
                for (const QString& c : codes)
                    if (const TScanStep step = desk.processCode(c); step.result != TScanResult::Added)
                        notDone("return scan", reader, step.decision.text);
                t.start();
                if (const TOutcome saved = desk.save(); !saved)
                    notDone("return", reader, saved.decision.text);
                ret.push_back(t.ms());
            }
        }
        v.save.push_back(median(save));
        v.ret.push_back(median(ret));
        std::printf("  round %2d, %-16s save %8.3f ms, return %8.3f ms\n", round + 1, v.name, v.save.back(),
                    v.ret.back());
    }
    const double aim = source.engine == TDbEngine::SQLite ? 1.5 : 1.3;
    std::printf("%-34s %14s %14s %8s %6s\n", "median of the rounds", "counts ms", "without ms", "ratio", "aim");
    const auto row = [&](const char* what, const std::vector<double>& with, const std::vector<double>& without) {
        const double w = median(with), o = median(without);
        std::printf("%-34s %14.3f %14.3f %8.2f %6.2f\n", what, w, o, o > 0 ? w / o : 0.0, aim);
    };
    row("save a bill of 5 loans", variants[0].save, variants[1].save);
    row("save a return of 5 books", variants[0].ret, variants[1].ret);
    // What the counts cost, and where it goes: each save writes the same count rows, a row of the
    // copy's class for each of the five copies and, for each loan, the rows of its class's day and
    // month. SQLite runs each as a statement of its own inside the trigger that keeps it, one after
    // another; PostgreSQL notes each change in a delta table and folds them once, at the commit.
    const auto added = [](const std::vector<double>& with, const std::vector<double>& without) {
        return median(with) - median(without);
    };
    std::printf("the counts add %.3f ms to a bill and %.3f ms to a return: %.3f ms a count row (15 rows written each, "
                "the copies' classes and the loans' days and months, by %s)\n",
                added(variants[0].save, variants[1].save), added(variants[0].ret, variants[1].ret),
                (added(variants[0].save, variants[1].save) + added(variants[0].ret, variants[1].ret)) / 30,
                source.engine == TDbEngine::SQLite ? "a statement each inside the triggers"
                                                   : "deltas folded once a transaction");
    return 0;
}

// Desks lending and returning bills of five books without a pause, each on a connection of its
// own, while the bench runs something beside them: how long each save took in each phase (0
// before it, 1 while it runs, 2 as long again after it), and what was refused.
class TDesksAtWork {
public:
    TDesksAtWork(const TDbParams& params, int desks, const QStringList& readers, const QStringList& free, int billsEach)
    {
        for (int d = 0; d < desks; ++d)
            m_threads.emplace_back([this, params, d, readers, free, billsEach] {
                TDbConnection c;
                if (!openCopy(c, params)) {
                    std::lock_guard lock(m_m);
                    m_refusals << QStringLiteral("desk %1 not opened").arg(d);
                    ++m_ready;
                    return;
                }
                TDeskRules desk(c, TItemKind::Book(), g_session);
                ++m_ready;
                TTimer t;
                for (int bill = 0; m_phase.load() < 3; bill = (bill + 1) % billsEach) {
                    const int at = m_phase.load();
                    const QString reader = readers[d * billsEach + bill];
                    const QStringList codes = free.mid(5 * (d * billsEach + bill), 5);
                    for (const TDeskMode mode : {TDeskMode::Borrow, TDeskMode::Return}) {
                        desk.setMode(mode);
                        desk.loadReader(reader);
                        // (The second time round the reader has borrowed these books before: yes.)
                        for (const QString& code : codes)
                            desk.scan(code, [](const TDecision& q) -> unsigned {
                                return q.is(TDecision::Question) ? q.onYes : 0;
                            });
                        t.start();
                        const TOutcome saved = desk.save();
                        const double ms = t.ms();
                        std::lock_guard lock(m_m);
                        m_times[std::min(at, 2)].push_back(ms);
                        if (!saved)
                            m_refusals << saved.decision.text;
                    }
                }
            });
        while (m_ready.load() < desks)
            QThread::yieldCurrentThread();
    }
    ~TDesksAtWork() { stop(); }

    // The desks alone for a while, then `work` (its time in milliseconds), then the desks alone
    // as long again; then they stop.
    double around(const std::function<void()>& work)
    {
        TTimer alone;
        alone.start();
        while (alone.ms() < 5000)
            QThread::msleep(50);
        m_phase = 1;
        TTimer during;
        during.start();
        work();
        const double ms = during.ms();
        m_phase = 2;
        TTimer after;
        after.start();
        while (after.ms() < ms)
            QThread::msleep(50);
        stop();
        return ms;
    }

    void stop()
    {
        m_phase = 3;
        for (std::thread& th : m_threads)
            if (th.joinable())
                th.join();
    }

    static double longest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }
    static double percentile99(std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * 99 / 100)];
    }

    // The saves of each phase; the longest save while the work ran less the longest as long
    // again after it.
    double report(const char* work) const
    {
        std::printf("%-34s %8s %12s %12s %12s\n", "desk saves (a bill or a return)", "saves", "median ms", "99% ms",
                    "longest ms");
        const QString phases[] = {QStringLiteral("before the %1").arg(QLatin1String(work)),
                                  QStringLiteral("while it ran"), QStringLiteral("as long again after it")};
        for (int i = 0; i < 3; ++i)
            std::printf("%-34s %8zu %12.2f %12.2f %12.2f\n", qPrintable(phases[i]), m_times[i].size(),
                        median(m_times[i]), percentile99(m_times[i]), longest(m_times[i]));
        for (const QString& r : m_refusals.mid(0, 5))
            std::printf("  refused: %s\n", qPrintable(r));
        return longest(m_times[1]) - longest(m_times[2]);
    }
    double longestDuring() const { return longest(m_times[1]); }
    const std::atomic<int>& phase() const { return m_phase; }
    qsizetype refused() const { return m_refusals.size(); }

private:
    std::atomic<int> m_phase{0};
    std::atomic<int> m_ready{0};
    std::mutex m_m;
    std::vector<double> m_times[3];
    QStringList m_refusals;
    std::vector<std::thread> m_threads;
};

// SQLite: the size of the log (the -wal file) of `params`, sampled until the object goes: the
// largest seen in each phase of `desks` (see TDesksAtWork), and the last.
class TLogWatch {
public:
    TLogWatch(const TDbParams& params, const std::atomic<int>& phase)
    {
        if (params.engine != TDbEngine::SQLite)
            return;
        const QString wal = params.path + QStringLiteral("-wal");
        m_thread = std::thread([this, wal, &phase] {
            while (!m_stop.load()) {
                const qint64 size = QFileInfo(wal).size();
                const int at = std::min(phase.load(), 2);
                // (The file shrinks only when the log is made empty again.)
                if (size < m_last.load())
                    ++m_emptied[at];
                m_last = size;
                m_most[at] = std::max(m_most[at].load(), size);
                QThread::msleep(20);
            }
        });
    }
    ~TLogWatch() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double mostMb(int phase) const { return double(m_most[phase].load()) / 1048576.0; }
    double lastMb() const { return double(m_last.load()) / 1048576.0; }
    void print(const TDbParams& params) const
    {
        std::printf("the log (-wal) at most %.1f MB before, %.1f MB while it ran, %.1f MB as long again after it "
                    "(made empty %d, %d and %d times); %.1f MB at the end (library %.0f MB)\n",
                    mostMb(0), mostMb(1), mostMb(2), m_emptied[0].load(), m_emptied[1].load(), m_emptied[2].load(),
                    lastMb(), double(QFileInfo(params.path).size()) / 1048576.0);
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_most[3] = {0, 0, 0};
    std::atomic<int> m_emptied[3] = {0, 0, 0};
    std::atomic<qint64> m_last{0};
    std::thread m_thread;
};

// The desks' aims beside the repair and the clearing: no save a second longer than the longest as
// long again after them, and none refused.
constexpr double kLongerAim = 1000;

// Opens the fresh copy and picks the readers and copies of `bills` bills (at desks that lend and
// return); false, having said why, when either fails.
bool openWithWork(const TRoundCopy& copy, TDbConnection& db, int bills, QStringList* readers, QStringList* free)
{
    if (!copy.error().isEmpty()) {
        std::fprintf(stderr, "bench_desk: %s\n", qPrintable(copy.error()));
        return false;
    }
    return openCopy(db, copy.params()) && pickWork(db, bills, 5 * bills, readers, free);
}

// --repair: the repair while desks lend and return.
int repairWhileDesksWork(const TDbParams& source, int repairs, int desks)
{
    TRoundCopy copy(source, 0);
    TDbConnection db;
    constexpr int billsEach = 4;
    QStringList readers, free;
    if (!openWithWork(copy, db, desks * billsEach, &readers, &free))
        return 1;
    const int books = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    std::printf("the repair of the counts by class while %d desks lend and return, on a fresh copy of a library of %d "
                "book copies (%s)\n",
                desks, books, qPrintable(DbEngineName(db.engine())));
    TDesksAtWork work(copy.params(), desks, readers, free, billsEach);
    TLogWatch log(copy.params(), work.phase());
    std::vector<double> repairTimes;
    int differed = 0;
    QString failed;
    work.around([&] {
        for (int n = 0; n < repairs && failed.isEmpty(); ++n) {
            TTimer t;
            t.start();
            try {
                differed += int(TClassCounts::Recount(db).size());
            } catch (const EDbError& e) {
                failed = e.message();
                break;
            }
            repairTimes.push_back(t.ms());
            std::printf("  repair %2d: %8.1f s\n", n + 1, repairTimes.back() / 1000.0);
            std::fflush(stdout);
        }
    });
    log.stop();
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "bench_desk: the repair failed: %s\n", qPrintable(failed));
        return 1;
    }
    std::printf("repair median %.1f s, longest %.1f s; counts that differed from the rows: %d (aim 0)\n",
                median(repairTimes) / 1000.0, TDesksAtWork::longest(repairTimes) / 1000.0, differed);
    const double longer = work.report("repairs");
    std::printf("the longest save while the repair ran took %.0f ms more than the longest as long again without it "
                "(aim under %.0f); saves refused: %lld (aim 0)\n",
                std::max(0.0, longer), kLongerAim, static_cast<long long>(work.refused()));
    if (db.engine() == TDbEngine::SQLite)
        log.print(copy.params());
    const bool met = work.refused() == 0 && differed == 0 && longer < kLongerAim;
    if (!met)
        std::printf("AIM MISSED\n");
    return met ? 0 : 1;
}

// --clearing: a year's clearing while desks lend and return.
int clearingWhileDesksWork(const TDbParams& source, int desks)
{
    TRoundCopy copy(source, 0);
    TDbConnection db;
    constexpr int billsEach = 4;
    QStringList readers, free;
    if (!openWithWork(copy, db, desks * billsEach, &readers, &free))
        return 1;
    // The year of returned loans before the month of the last return, as a librarian clears it.
    const QDate last = TDbConnection::toDate(
        db.scalar(QStringLiteral("SELECT max(ReturnDate) FROM Borrowinfo WHERE State = ?"), {LoanState::Returned}));
    const QDate to = DefaultClearTo(last.isValid() ? last : QDate::currentDate()), from = to.addDays(1).addYears(-1);
    const int books = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    std::printf("a year's clearing (%s to %s) while %d desks lend and return, on a fresh copy of a library of %d book "
                "copies (%s)\n",
                qPrintable(from.toString(Qt::ISODate)), qPrintable(to.toString(Qt::ISODate)), desks, books,
                qPrintable(DbEngineName(db.engine())));
    TDesksAtWork work(copy.params(), desks, readers, free, billsEach);
    TLogWatch log(copy.params(), work.phase());
    TClearOutcome done;
    QString failed;
    int transactions = 0;
    const double ms = work.around([&] {
        try {
            ClearData(db, TClearScope::Period, from, to, [&](int p) { transactions += p > 40 && p < 100; }, &done);
        } catch (const EDbError& e) {
            failed = e.message();
        }
    });
    log.stop();
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "bench_desk: the clearing failed: %s\n", qPrintable(failed));
        return 1;
    }
    std::printf("the clearing took %.1f s in %d transactions: %s\n", ms / 1000.0, transactions,
                qPrintable(ClearedMessage(TClearScope::Period, done, false).replace(u'\n', u' ')));
    const double longer = work.report("clearing");
    const QList<TClassCountDifference> differed = TClassCounts::Recount(db);
    std::printf("the longest save while the clearing ran took %.0f ms (%.0f ms more than the longest as long again "
                "without it; aim: no save over %.0f ms); saves refused: %lld (aim 0); counts that differed from the "
                "rows afterwards: %lld (aim 0)\n",
                work.longestDuring(), std::max(0.0, longer), kLongerAim, static_cast<long long>(work.refused()),
                static_cast<long long>(differed.size()));
    if (db.engine() == TDbEngine::SQLite)
        log.print(copy.params());
    const bool met = work.refused() == 0 && differed.isEmpty() && work.longestDuring() < kLongerAim;
    if (!met)
        std::printf("AIM MISSED\n");
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Bills to time."), QStringLiteral("30"));
    QCommandLineParser& cli = args.cli;
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Business date."), QStringLiteral("date"),
                                  QDate::currentDate().toString(Qt::ISODate));
    const QCommandLineOption synchronous(QStringLiteral("synchronous"), QStringLiteral("SQLite synchronisation: full or normal."),
                                         QStringLiteral("mode"), QStringLiteral("full"));
    const QCommandLineOption countsOption(
        QStringLiteral("counts"),
        QStringLiteral("Time the save and the return with the counts by class and without them, on fresh copies."));
    const QCommandLineOption bills(QStringLiteral("bills"), QStringLiteral("--counts: bills a round."),
                                   QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption repairOption(
        QStringLiteral("repair"),
        QStringLiteral(
            "Time the repair of the counts by class --rounds times while desks lend and return, on a fresh copy."));
    const QCommandLineOption clearingOption(
        QStringLiteral("clearing"),
        QStringLiteral("Time a year's clearing while desks lend and return, on a fresh copy."));
    const QCommandLineOption desksOption(QStringLiteral("desks"), QStringLiteral("--repair, --clearing: desks at work."),
                                         QStringLiteral("n"), QStringLiteral("4"));
    cli.addOptions({date, synchronous, countsOption, bills, repairOption, clearingOption, desksOption});
    cli.process(app);
    const QString sync = cli.value(synchronous).toLower();
    if (sync != u"full" && sync != u"normal") {
        std::fprintf(stderr, "bench_desk: --synchronous is full or normal\n");
        return 2;
    }

    TSilentSeam seam;
    SetMsgSeam(&seam);
    g_session.businessDate = QDate::fromString(cli.value(date), Qt::ISODate);
    g_session.operatorName = QStringLiteral("基准测试");
    g_session.params.fineEnabled = true;
    g_session.params.bookFinePerDay = TMoney::fromUnits(1000);
    const int n = args.rounds();
    // The modes that work on fresh copies of the named library.
    if (cli.isSet(repairOption) || cli.isSet(countsOption) || cli.isSet(clearingOption)) {
        TDbParams p;
        QString error;
        if (!args.db.params(cli, &p, &error)) {
            std::fprintf(stderr, "bench_desk: %s\n", qPrintable(error));
            return 1;
        }
        p.pageCacheKb = args.pageCacheKb();
        const int desks = std::max(1, cli.value(desksOption).toInt());
        const int result = cli.isSet(repairOption)     ? repairWhileDesksWork(p, n, desks)
                           : cli.isSet(clearingOption) ? clearingWhileDesksWork(p, desks)
                                                       : countsRatio(p, n, std::max(1, cli.value(bills).toInt()), sync == u"normal");
        SetMsgSeam(nullptr);
        return result;
    }

    TDbConnection db;
    if (!OpenBenchConnection("bench_desk", args, db))
        return 1;
    if (db.engine() == TDbEngine::SQLite && sync == u"normal")
        db.execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));

    const int books = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    const int loans = db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt();
    std::printf("library: %d book copies, %d loan rows, engine %s%s\n", books, loans, qPrintable(DbEngineName(db.engine())),
                db.engine() == TDbEngine::SQLite ? qPrintable(QStringLiteral(", synchronous ") + sync) : "");

    // Readers who may borrow five books, and books that are in the library and unreserved.
    QStringList readers, free;
    if (!pickWork(db, 2 * n + 2, 10 * (2 * n + 2), &readers, &free))
        return 1;

    TFigure load{"reader load", {}, {}}, scan{"borrow scan (one item)", {}, {}}, save{"save a bill of 5 loans", {}, {}},
        ret{"return 5 books (scans + save)", {}, {}};
    std::vector<double> saveC;   // the bill through the C interface, prepared once
    TDeskRules desk(db, TItemKind::Book(), g_session);
    TStatementCount statements(db);
    // The statements of each figure's contenders in the first round (SQLite): equal work.
    struct TCounts {
        int load[2] = {}, scan[2] = {}, save[3] = {}, ret[2] = {};
    } counts;
    TTimer t;
    int next = 0;
    for (int round = 0; round < n; ++round) {
        // Counted in the first round only, so that the counting costs no other round anything.
        auto counted = [&](int* to, const std::function<void()>& f) {
            if (round == 0 && to && statements.available())
                *to = statements.of(f);
            else
                f();
        };
        // Through the desk.
        const QString reader = readers[2 * round];
        QStringList codes = free.mid(next, 5);
        next += 5;
        desk.setMode(TDeskMode::Borrow);
        t.start();
        counted(&counts.load[0], [&] {
            const TOutcome loaded = desk.loadReader(reader);
            if (!loaded)
                notDone("reader load", reader, loaded.decision.text);
        });
        load.desk.push_back(t.ms());
        for (qsizetype k = 0; k < codes.size(); ++k) {
            t.start();
            counted(k == 0 ? &counts.scan[0] : nullptr, [&] {
                const TScanStep step = desk.processCode(codes[k]);
                if (step.result != TScanResult::Added)
                    notDone("borrow scan", reader, step.decision.text);
            });
            scan.desk.push_back(t.ms());
        }
        t.start();
        counted(&counts.save[0], [&] {
            const TOutcome saved = desk.save();
            if (!saved)
                notDone("bill", reader, saved.decision.text);
        });
        save.desk.push_back(t.ms());
        desk.setMode(TDeskMode::Return);
        t.start();
        counted(&counts.ret[0], [&] {
            if (const TOutcome loaded = desk.loadReader(reader); !loaded)
                notDone("return's reader load", reader, loaded.decision.text);
            for (const QString& c : codes)
                if (const TScanStep step = desk.processCode(c); step.result != TScanResult::Added)
                    notDone("return scan", reader, step.decision.text);
            if (const TOutcome saved = desk.save(); !saved)
                notDone("return", reader, saved.decision.text);
        });
        ret.desk.push_back(t.ms());

        // The same statements, directly.
        const QString other = readers[2 * round + 1];
        codes = free.mid(next, 5);
        next += 5;
        t.start();
        counted(&counts.load[1], [&] { rawReaderLoad(db, other, true); });
        load.raw.push_back(t.ms());
        t.start();
        counted(&counts.scan[1], [&] {
            auto q = db.exec(TDeskScanSql::ItemByCode(TItemKind::Book()), {codes[0]});
            q.next();
            auto o = db.exec(QStringLiteral("SELECT ReturnDate FROM Borrowinfo WHERE Code = ? AND State = ?"), {codes[0], LoanState::Open});
            o.next();
            db.scalar(TDeskScanSql::EarliestReservation(TItemKind::Book(), db.dialect()), {codes[0], LoanState::Reserved});
            db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = ? AND Rcode = ?"), {codes[0], other});
        });
        scan.raw.push_back(t.ms());
        t.start();
        counted(&counts.save[1], [&] { rawBorrowSave(db, other, QStringLiteral("x"), codes); });
        save.raw.push_back(t.ms());
        t.start();
        counted(&counts.ret[1], [&] {
            rawReaderLoad(db, other, false);
            rawReturnScans(db, other, codes);
            rawReturnSave(db, other, codes);
        });
        ret.raw.push_back(t.ms());

        // The bill once more through the C interface, then given back.
        codes = free.mid(next, 5);
        next += 5;
        {
            TCBill cbill(db, codes.size());
            t.start();
            counted(&counts.save[2], [&] { cbill.save(other, QStringLiteral("x"), codes); });
            saveC.push_back(t.ms());
        }
        rawReturnSave(db, other, codes);
    }

    std::printf("%-32s %12s %12s %8s\n", "median of " "rounds", "desk ms", "direct ms", "ratio");
    for (const TFigure* f : {&load, &scan, &save, &ret}) {
        const double d = median(f->desk), r = median(f->raw);
        std::printf("%-32s %12.3f %12.3f %8.2f\n", f->what, d, r, r > 0 ? d / r : 0.0);
    }
    const double d = median(save.desk), c = median(saveC);
    std::printf("%-32s %12.3f %12.3f %8.2f   (C interface, prepared once)\n", "save a bill of 5 loans", d, c, c > 0 ? d / c : 0.0);
    if (statements.available())
        std::printf("statements run (desk / direct): reader load %d / %d, borrow scan %d / %d, bill %d / %d (C interface %d), "
                    "return %d / %d\n",
                    counts.load[0], counts.load[1], counts.scan[0], counts.scan[1], counts.save[0], counts.save[1],
                    counts.save[2], counts.ret[0], counts.ret[1]);
    SetMsgSeam(nullptr);
    return 0;
}
