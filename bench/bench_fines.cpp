// The book fine desk on a large library: loading a reader with his unpaid fines, and collecting
// one fine (the payment in its transaction and the list read again), each next to the same
// statements run through plain QSqlQuery without the rules.
//
//   bench_fines (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N]
// The database should hold a library made by zerdo-gen, whose returned loans carry unpaid
// fines; the run pays some of them.

#include "uBench.h"
#include "uFineRules.h"
#include "uPublic.h"
#include "uBenchWindows.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <stdexcept>

namespace {

// The session the fine desk works on.
TSession g_session;

// One benchmark row: each round pushes one time in ms into desk (through TFineRules) and one into
// raw (plain QSqlQuery), and main prints the median of each and their ratio.
struct TFigure {
    const char* what;
    std::vector<double> desk, raw;
};

// One statement through QSqlQuery alone: prepared, bound and run.
QSqlQuery plain(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    // Values bind by position, so the list's order must follow the placeholders' order in the
    // statement; a failed prepare or exec throws, and main catches it, prints it and exits with 1.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q;
}

// One reader by code, with the same columns the desk loads, so both paths fetch equal work.
const QString kReaderSql = QStringLiteral("SELECT Code, Name, Sax, SortCode, TelDay, Department FROM Readerinfo WHERE Code = ?");
// A reader's returned loans that are unpaid (IsPay false or NULL) and carry a nonzero fine, in Id
// order; column 7 is ExceedDay and column 8 ExceedFund.
const QString kListSql = QStringLiteral(
    "SELECT a.Id, a.Code, b.Name, NULL, NULL, a.BorrowDate, a.ReturnDate, a.ExceedDay, a.ExceedFund "
    "FROM Borrowinfo a LEFT JOIN Bookinfo b ON a.Code = b.Code "
    "WHERE a.Rcode = ? AND a.State = ? AND (a.IsPay = ? OR a.IsPay IS NULL) AND a.ExceedFund <> 0 ORDER BY a.Id");

// An id of 0 means the reader's list came back empty.
struct TRawLoan {
    qint64 id = 0;
    QVariant days;
};

// The reader and his list; the first loan listed.
TRawLoan rawLoad(QSqlDatabase db, const QString& reader)
{
    // Values are read and dropped so that the conversion cost is timed as well.
    QSqlQuery r = plain(db, kReaderSql, {reader});
    r.next();
    (void)r.value(1).toString();
    QSqlQuery l = plain(db, kListSql, {reader, LoanState::Returned, false});
    TRawLoan first;
    while (l.next()) {
        // Keeps only the first row, which has the lowest Id because of the list's ORDER BY.
        if (first.id == 0) {
            first.id = l.value(0).toLongLong();
            // Kept as the driver returned it, so that the UPDATE can compare ExceedDay against
            // exactly this value.
            first.days = l.value(7);
        }
        (void)l.value(1).toString();
        (void)l.value(8).toString();
    }
    return first;
}

void rawCollect(TDbConnection& conn, const QString& reader, const TRawLoan& loan, TMoney amount)
{
    QSqlDatabase db = conn.database();
    const bool sqlite = conn.engine() == TDbEngine::SQLite;
    // On SQLite, BEGIN IMMEDIATE takes the write lock at once; neither this result nor COMMIT's is
    // checked.
    QSqlQuery(db).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    // The payment lands only if the loan still matches the reader, state, unpaid flag and the
    // ExceedDay read before, so a stale read changes no row.
    QSqlQuery u = plain(db,
                        QStringLiteral("UPDATE Borrowinfo SET IsPay = ?, ExceedFund = %1 WHERE Id = ? AND Rcode = ? AND State = ? "
                                       "AND (IsPay = ? OR IsPay IS NULL) AND %2")
                            .arg(conn.dialect().moneyParam(), conn.dialect().sameValue(QStringLiteral("ExceedDay"), TColumnKind::Double)),
                        {true, amount.toSqlValue(), loan.id, reader, LoanState::Returned, false, loan.days});
    // A mismatch is only reported: the transaction still commits and the round is still timed.
    if (u.numRowsAffected() != 1)
        std::fprintf(stderr, "bench_fines: a direct payment changed %d rows\n", u.numRowsAffected());
    QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    // The list is read again after the commit, as the desk's reloadLoans step is timed in the same
    // round.
    QSqlQuery l = plain(db, kListSql, {reader, LoanState::Returned, false});
    while (l.next())
        (void)l.value(1).toString();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Rounds default to 30; each round needs two readers.
    TBenchCommandLine args(QStringLiteral("Readers to time."), QStringLiteral("30"));
    QCommandLineParser& cli = args.cli;
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Business date."), QStringLiteral("date"),
                                  QDate::currentDate().toString(Qt::ISODate));
    cli.addOption(date);
    cli.process(app);

    TDbConnection db;
    if (!OpenBenchConnection("bench_fines", args, db))
        return 1;
    TSilentSeam seam;
    SetMsgSeam(&seam);
    // A malformed --date yields an invalid QDate, which is passed on unchecked.
    g_session.businessDate = QDate::fromString(cli.value(date), Qt::ISODate);
    // 1500 units per day late, the rate both paths charge.
    g_session.params.bookFinePerDay = TMoney::fromUnits(1500);
    const int n = args.rounds();

    // These counts are only printed, to show what the library holds.
    const int loans = db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt();
    const int unpaid = db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE State = ? AND (IsPay = ? OR IsPay IS NULL) AND ExceedFund <> 0"),
                                 {LoanState::Returned, false})
                           .toInt();
    std::printf("library: %d loan rows, %d unpaid fines, engine %s\n", loans, unpaid, qPrintable(DbEngineName(db.engine())));

    // Readers with unpaid book fines, half for the rules and half for the direct statements.
    QStringList readers;
    {
        // At most 2n distinct readers with unpaid fines, sorted so that reruns take the same ones.
        auto q = db.exec(db.dialect().limit(QStringLiteral("SELECT Rcode FROM Borrowinfo WHERE State = ? AND (IsPay = ? OR IsPay IS NULL) "
                                                                "AND ExceedFund <> 0 GROUP BY Rcode ORDER BY Rcode"),
                                                 2 * n),
                              {LoanState::Returned, false});
        while (q.next())
            readers << q.value(0).toString();
    }
    // Even positions go to the rules and odd ones to the direct statements, so neither path pays a
    // fine the other then lists.
    if (readers.size() < 2 * n) {
        std::fprintf(stderr, "bench_fines: the library has too few readers with unpaid fines\n");
        return 1;
    }

    TFigure load{"reader load (reader + list)", {}, {}}, pay{"collect one fine (+ list)", {}, {}};
    TFineRules desk(db, TItemKind::Book(), g_session);
    TTimer t;
    int listed = 0;
    try {
        for (int round = 0; round < n; ++round) {
            // Through the rules.
            const QString reader = readers[2 * round];
            t.start();
            desk.loadReader(reader);
            load.desk.push_back(t.ms());
            listed += int(desk.loans().size());
            t.start();
            // The first listed loan with one day waived; collect must report Collected, otherwise
            // only a message is printed.
            desk.chooseLoan(0);
            desk.waiveDays(QStringLiteral("1"));
            if (desk.collect().result != TFineResult::Collected)
                std::fprintf(stderr, "bench_fines: a collection failed\n");
            desk.reloadLoans();
            pay.desk.push_back(t.ms());

            // The same statements, directly.
            const QString other = readers[2 * round + 1];
            t.start();
            const TRawLoan first = rawLoad(db.database(), other);
            load.raw.push_back(t.ms());
            t.start();
            // The direct payment charges days minus one at the daily rate, for the one waived day:
            // 5 days late gives 1500 × 4 = 6000 units.
            const qint64 days = first.days.toLongLong();
            rawCollect(db, other, first, g_session.params.bookFinePerDay * (days - 1));
            pay.raw.push_back(t.ms());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_fines: %s\n", e.what());
        return 1;
    }

    // The mean length of the desk's list, taken right after each load.
    std::printf("%d readers each way, %.1f unpaid fines listed per reader\n", n, double(listed) / n);
    std::printf("%-32s %12s %12s %8s\n", "median of rounds", "rules ms", "direct ms", "ratio");
    for (const TFigure* f : {&load, &pay}) {
        const double d = median(f->desk), r = median(f->raw);
        // The ratio is rules over direct and is printed as 0 when the direct median is 0.
        std::printf("%-32s %12.3f %12.3f %8.2f\n", f->what, d, r, r > 0 ? d / r : 0.0);
    }
    // The silent seam lives on main's stack, so it is unhooked before main returns.
    SetMsgSeam(nullptr);
    return 0;
}
