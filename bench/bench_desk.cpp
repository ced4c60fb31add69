// The circulation desk on a large library: reader load, borrow scan, saving a bill of five
// loans and returning five books, each next to the same statements run directly through
// QSqlQuery without the desk's logic.
//
//   bench_desk (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N]
// The database should hold a library made by zerdo-gen; the run lends and returns books.

#include "uBenchSupport.h"
#include "uCirculation.h"
#include "uMsgSeam.h"
#include "uPublic.h"
#include "uSchema.h"
#include "uToolArgs.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct TFigure {
    const char* what;
    std::vector<double> desk, raw;
};

// The statements a reader load runs, without the desk.
void rawReaderLoad(TDbConnection& db, const QString& reader)
{
    QSqlQuery r = db.exec(QStringLiteral("SELECT Code, Name, SortCode, Department, Photo, DepoSum, Isstop, BookQty FROM Readerinfo WHERE Code = ?"), {reader});
    r.next();
    const QString type = r.value(2).toString();
    QSqlQuery t = db.exec(QStringLiteral("SELECT RenewTime, CeQty, LimitDay, IsLimit FROM ReaderType WHERE Code = ?"), {type});
    t.next();
    QSqlQuery o = db.exec(QStringLiteral("SELECT Code, BName FROM QryBorrow WHERE Rcode = ? AND State = ? AND ReturnDate < %1 ORDER BY Id")
                              .arg(db.dialect().dateParam()),
                          {reader, LoanState::Open, BusinessDate});
    while (o.next()) {
    }
    db.scalar(QStringLiteral("SELECT sum(ExceedFund) FROM Borrowinfo WHERE Rcode = ? AND State = ? AND (IsPay = ? OR IsPay IS NULL) AND ExceedFund > 0"),
              {reader, LoanState::Returned, false});
    QSqlQuery w = db.exec(QStringLiteral("SELECT a.Code, a.Rcode, a.State, a.BorrowDate, a.ReturnDate, a.RenewDate, a.RenewTimes, a.ExceedDay, "
                                         "a.ExceedFund, b.Name, b.BookPrice, b.Publisher, b.SortCode FROM Borrowinfo a LEFT JOIN Bookinfo b "
                                         "ON a.Code = b.Code WHERE a.Rcode = ? AND a.State = ? ORDER BY a.Id"),
                          {reader, LoanState::Open});
    while (w.next()) {
    }
}

// The statements a bill of new loans writes, without the desk.
void rawBorrowSave(TDbConnection& db, const QString& reader, const QString& name, const QStringList& codes)
{
    TTransaction tx(db);
    for (const QString& c : codes) {
        db.exec(QStringLiteral("DELETE FROM Borrowinfo WHERE Rcode = ? AND Code = ? AND State = ?"), {reader, c, LoanState::Reserved});
        db.execAffected(QStringLiteral("UPDATE Bookinfo SET IsOut = ?, Times = COALESCE(Times, 0) + 1, Borrowman = ?, BorrowDate = ? "
                                       "WHERE Code = ? AND (IsOut IS NULL OR IsOut NOT IN (?, ?))"),
                        {QStringLiteral("外借"), name, BusinessDate, c, QStringLiteral("外借"), QStringLiteral("报废")});
        db.exec(QStringLiteral("UPDATE Readerinfo SET BookQty = COALESCE(BookQty, 0) + 1 WHERE Code = ?"), {reader});
        db.exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate, Operator) VALUES (?, ?, ?, ?, ?, ?)"),
                {c, reader, LoanState::Open, BusinessDate, BusinessDate.addDays(30), OperatorName});
    }
    db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Rcode = ? AND State = ?"), {reader, LoanState::Open});
    db.exec(QStringLiteral("UPDATE Readerinfo SET Times = COALESCE(Times, 0) + 1, BorrowDate = ? WHERE Code = ?"), {BusinessDate, reader});
    tx.commit();
}

void rawReturnSave(TDbConnection& db, const QString& reader, const QStringList& codes)
{
    TTransaction tx(db);
    for (const QString& c : codes) {
        db.execAffected(QStringLiteral("UPDATE Borrowinfo SET State = ?, ReturnDate = ?, ExceedDay = ?, ExceedFund = %1 WHERE Code = ? AND Rcode = ? AND State = ?")
                            .arg(db.dialect().moneyParam()),
                        {LoanState::Returned, BusinessDate, 0.0, QVariant::fromValue(TMoney()), c, reader, LoanState::Open});
        db.exec(QStringLiteral("UPDATE Bookinfo SET IsOut = '', Borrowman = '' WHERE Code = ? AND (IsOut IS NULL OR IsOut <> ?)"), {c, QStringLiteral("报废")});
        db.exec(QStringLiteral("UPDATE Readerinfo SET BookQty = CASE WHEN COALESCE(BookQty, 0) > 0 THEN BookQty - 1 ELSE 0 END WHERE Code = ?"), {reader});
    }
    tx.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const TToolDbArgs dbArgs(cli);
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Business date."), QStringLiteral("date"),
                                  QDate::currentDate().toString(Qt::ISODate));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Bills to time."), QStringLiteral("n"), QStringLiteral("30"));
    cli.addOptions({date, rounds});
    cli.process(app);

    TDbParams p;
    QString error;
    TDbConnection db;
    if (!dbArgs.params(cli, &p, &error) || !db.open(p, &error)) {
        std::fprintf(stderr, "bench_desk: %s\n", qPrintable(error));
        return 1;
    }
    db.setColumnKinds(&TSchema::ColumnKind);
    TSilentSeam seam;
    SetMsgSeam(&seam);
    BusinessDate = QDate::fromString(cli.value(date), Qt::ISODate);
    OperatorName = QStringLiteral("基准测试");
    FineEnabled = true;
    BookFinePerDay = TMoney::fromUnits(1000);
    const int n = std::max(1, cli.value(rounds).toInt());

    const int books = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    const int loans = db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt();
    std::printf("library: %d book copies, %d loan rows, engine %s\n", books, loans, qPrintable(DbEngineName(db.engine())));

    // Readers who may borrow five books, and books that are in the library and unreserved.
    QStringList readers;
    {
        QSqlQuery q = db.exec(db.dialect().limit(
            QStringLiteral("SELECT r.Code FROM Readerinfo r JOIN ReaderType t ON t.Code = r.SortCode WHERE t.CeQty >= 15 "
                           "AND (r.Isstop IS NULL OR r.Isstop = ?) AND r.BookQty = 0 AND NOT EXISTS (SELECT 1 FROM Borrowinfo b "
                           "WHERE b.Rcode = r.Code AND b.State = '已还' AND (b.IsPay = ? OR b.IsPay IS NULL) AND b.ExceedFund > 0) "
                           "ORDER BY r.Code"),
            2 * n + 2), {false, false});
        while (q.next())
            readers << q.value(0).toString();
    }
    QStringList free;
    {
        QSqlQuery q = db.exec(db.dialect().limit(
            QStringLiteral("SELECT k.Code FROM Bookinfo k WHERE (k.IsOut IS NULL OR k.IsOut = '') AND (k.IsLimit IS NULL OR k.IsLimit = '') "
                           "AND NOT EXISTS (SELECT 1 FROM Borrowinfo b WHERE b.Code = k.Code AND b.State = '预约') ORDER BY k.Code"),
            10 * (2 * n + 2)));
        while (q.next())
            free << q.value(0).toString();
    }
    if (readers.size() < 2 * n + 2 || free.size() < 10 * (2 * n + 2)) {
        std::fprintf(stderr, "bench_desk: the library has too few free readers or books\n");
        return 1;
    }

    TFigure load{"reader load", {}, {}}, scan{"borrow scan (one item)", {}, {}}, save{"save a bill of 5 loans", {}, {}},
        ret{"return 5 books (scans + save)", {}, {}};
    TDeskRules desk(db, TItemKind::Book());
    TTimer t;
    int next = 0;
    for (int round = 0; round < n; ++round) {
        // Through the desk.
        const QString reader = readers[2 * round];
        QStringList codes = free.mid(next, 5);
        next += 5;
        desk.setMode(TDeskMode::Borrow);
        t.start();
        desk.loadReader(reader);
        load.desk.push_back(t.ms());
        for (const QString& c : codes) {
            t.start();
            desk.processCode(c);
            scan.desk.push_back(t.ms());
        }
        t.start();
        if (!desk.save())
            std::fprintf(stderr, "bench_desk: a save failed\n");
        save.desk.push_back(t.ms());
        desk.setMode(TDeskMode::Return);
        t.start();
        desk.loadReader(reader);
        for (const QString& c : codes)
            desk.processCode(c);
        desk.save();
        ret.desk.push_back(t.ms());

        // The same statements, directly.
        const QString other = readers[2 * round + 1];
        codes = free.mid(next, 5);
        next += 5;
        t.start();
        rawReaderLoad(db, other);
        load.raw.push_back(t.ms());
        t.start();
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT Code, IsLimit, IsOut, Name, BookPrice, Publisher, SortCode FROM Bookinfo WHERE Code = ?"), {codes[0]});
            q.next();
            QSqlQuery o = db.exec(QStringLiteral("SELECT ReturnDate FROM Borrowinfo WHERE Code = ? AND State = ?"), {codes[0], LoanState::Open});
            o.next();
            db.scalar(db.dialect().limit(QStringLiteral("SELECT Rcode FROM Borrowinfo WHERE Code = ? AND State = ? ORDER BY BorrowDate, Id"), 1),
                      {codes[0], LoanState::Reserved});
            db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = ? AND Rcode = ?"), {codes[0], other});
        }
        scan.raw.push_back(t.ms());
        t.start();
        rawBorrowSave(db, other, QStringLiteral("x"), codes);
        save.raw.push_back(t.ms());
        t.start();
        rawReaderLoad(db, other);
        rawReturnSave(db, other, codes);
        ret.raw.push_back(t.ms());
    }

    std::printf("%-32s %12s %12s %8s\n", "median of " "rounds", "desk ms", "direct ms", "ratio");
    for (const TFigure* f : {&load, &scan, &save, &ret}) {
        const double d = median(f->desk), r = median(f->raw);
        std::printf("%-32s %12.3f %12.3f %8.2f\n", f->what, d, r, r > 0 ? d / r : 0.0);
    }
    SetMsgSeam(nullptr);
    return 0;
}
