// The statistics by class on a large library: the holdings at the top level and below a class,
// and the loans of a month, the last 30 days, the 2nd of a month to the last but one day of the
// next, a year and five years by class. Each window is timed to its first
// screen with its count and footer, against the same statement run through a plain QSqlQuery
// that reads every row; medians of the rounds and their ratio.
//
//   bench_statistics (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N]
// The database should hold a library made by zerdo-gen (--date: its business date). The run
// adds the windows' layout rows when the library has none and takes them away again.

#include "uAppSession.h"
#include "uBench.h"
#include "uBenchWindows.h"
#include "uClassStats.h"
#include "uClassTable.h"
#include "uDMData.h"
#include "uItemKind.h"
#include "uPublic.h"
#include "uQryBookDataS.h"
#include "uQryBorrowS.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <cstdio>
#include <functional>

namespace {

// The modules of the statistics windows, for their layout rows.
const QStringList kLayouts{QStringLiteral("FrmQryBookDataS"), QStringLiteral("FrmQryBorrowS")};

// The statement through a plain query, every row read.
int readAll(TDbConnection& db, const TClassStatement& s)
{
    auto q = db.exec(s.sql, s.values);
    return ReadEveryValue(q);
}

struct TCase {
    const char* what;
    // Runs the window's search; the window then paints its first screen.
    std::function<void()> window;
    TClassStatement statement;
};

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds of each case."), QStringLiteral("7"));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Business date."), QStringLiteral("date"),
                                  QDate::currentDate().toString(Qt::ISODate));
    args.cli.addOption(date);
    args.cli.process(app);

    TBenchLibrary library;
    if (!library.open("bench_statistics", args))
        return 1;
    TDbConnection& db = library.db();
    AppSession().businessDate = QDate::fromString(args.cli.value(date), Qt::ISODate);
    const QDate today = AppSession().businessDate;
    const int n = args.rounds();
    const bool addedLayouts = AddSeedLayouts(db, kLayouts);

    const int books = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    const int loans = db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt();
    std::printf("library: %d book copies, %d loan rows, engine %s, business date %s, %d rounds\n", books, loans,
                qPrintable(DbEngineName(db.engine())), qPrintable(today.toString(Qt::ISODate)), n);

    // The class with the most copies' children, for the holdings below a class.
    const QString bigClass = db.scalar(QStringLiteral("SELECT a.SortCode FROM Type a JOIN Type c ON c.ParentKey = a.sKey "
                                                      "WHERE a.ParentKey = '00' GROUP BY a.SortCode ORDER BY count(*) DESC, a.SortCode"))
                                 .toString();
    const QString bigKey = TClassStats::ClassKey(db, bigClass);
    const TDbDialect& d = db.dialect();
    const TItemKind& book = TItemKind::Book();
    const QDate monthStart(today.year(), today.month(), 1);

    TFrmQryBookDataS holdings;
    holdings.resize(800, 600);
    holdings.show();
    QCoreApplication::processEvents();
    TFrmQryBorrowS borrows;
    borrows.resize(800, 600);
    borrows.show();
    QCoreApplication::processEvents();

    const auto holdingsBy = [&](const QString& sortCode) {
        return [&, sortCode] {
            holdings.EditSort->setText(sortCode);
            holdings.BtFindClick();
            (void)holdings.LbQty->text();
            (void)holdings.DBGridEh1Footer->FieldText(QStringLiteral("BookSum"));
            holdings.DBGridEh1->viewport()->repaint();
        };
    };
    const auto loansOf = [&](const QDate& from, const QDate& to) {
        return [&, from, to] {
            borrows.DateFrom->setDate(from);
            borrows.DateTo->setDate(to);
            borrows.BtFindClick();
            (void)borrows.DBGridEh1Footer->FieldText(QStringLiteral("BookQty"));
            borrows.DBGridEh1->viewport()->repaint();
        };
    };
    const auto loansFrom = [&](const QDate& from) { return loansOf(from, today); };
    // The most days outside whole months a period can have: the 2nd of the month before last to
    // the last but one day of last month.
    const QDate edgesFrom = monthStart.addMonths(-2).addDays(1), edgesTo = monthStart.addDays(-2);
    const TCase cases[] = {
        {"holdings, top level", holdingsBy(QString()),
         TClassStats::Holdings(d, book, TClassTable::RootKey, THoldingState::Any)},
        {"holdings, below the largest class", holdingsBy(bigClass), TClassStats::Holdings(d, book, bigKey, THoldingState::Any)},
        {"borrowing statistics, the month", loansFrom(monthStart),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, monthStart, today)},
        {"borrowing statistics, the last 30 days", loansFrom(today.addDays(-29)),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, today.addDays(-29), today)},
        {"borrowing statistics, 2nd to last but one", loansOf(edgesFrom, edgesTo),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, edgesFrom, edgesTo)},
        {"borrowing statistics, a year", loansFrom(today.addYears(-1).addDays(1)),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, today.addYears(-1).addDays(1), today)},
        {"borrowing statistics, five years", loansFrom(today.addYears(-5).addDays(1)),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, today.addYears(-5).addDays(1), today)},
    };
    const int monthLoans =
        db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE BorrowDate >= %1").arg(d.dateParam()), {DateValue(monthStart)})
            .toInt();
    std::printf("the month from %s: %d loan rows; the largest class %s\n", qPrintable(monthStart.toString(Qt::ISODate)),
                monthLoans, qPrintable(bigClass));
    std::printf("  %-40s %12s %12s %8s\n", "case", "window ms", "query ms", "ratio");
    for (const TCase& c : cases) {
        int rows = 0;
        // Once each to warm the caches alike.
        c.window();
        rows = readAll(db, c.statement);
        const double w = MedianMs(n, c.window);
        const double q = MedianMs(n, [&] { rows = readAll(db, c.statement); });
        std::printf("  %-40s %12.2f %12.2f %8.2f   (%d rows)\n", c.what, w, q, q > 0 ? w / q : 0.0, rows);
    }
    std::printf("resident memory: %.1f MB\n", residentMb());
    if (addedLayouts)
        RemoveSeedLayouts(db, kLayouts);
    return 0;
}
