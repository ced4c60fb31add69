// The statistics by class on a large library: the holdings at the top level and below a class,
// and the loans of a month, a year and five years by class. Each window is timed to its first
// screen with its count and footer, against the same statement run through a plain QSqlQuery
// that reads every row; medians of the rounds and their ratio.
//
//   bench_statistics (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N]
// The database should hold a library made by zerdo-gen (--date: its business date). The run
// adds the windows' layout rows when the library has none and takes them away again.

#include "uBench.h"
#include "uBenchWindows.h"
#include "uClassStats.h"
#include "uClassTable.h"
#include "uDMData.h"
#include "uItemKind.h"
#include "uPublic.h"
#include "uQryBookDataS.h"
#include "uQryBorrowS.h"
#include "uSeedData.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"
#include "uToolArgs.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>

#include <cstdio>
#include <functional>

namespace {

// The layout codes of the statistics windows.
const QStringList kLayouts{QStringLiteral("QryBookDataS"), QStringLiteral("QryBorrowS")};

// Adds the seeded layouts of the windows timed when the library lacks them; true when it did.
bool addLayouts(TDbConnection& db)
{
    if (db.scalar(QStringLiteral("SELECT count(*) FROM ModuleTable WHERE TableCode = ?"), {kLayouts.first()}).toInt() > 0)
        return false;
    for (const TSeedData::TModuleRow& m : TSeedData::ModuleRows())
        if (kLayouts.contains(m.tableCode))
            db.exec(QStringLiteral("INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES (?, ?)"), {m.moduleCode, m.tableCode});
    for (const TSeedData::TLayoutRow& r : TSeedData::LayoutRows())
        if (kLayouts.contains(r.tableCode))
            db.exec(QStringLiteral("INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, "
                                   "ColumnsLength, IsKey, IsVisible) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {r.tableCode, r.columnsCode, r.columnsName, r.tableOrder, r.columnsLength, r.isKey, r.isVisible});
    return true;
}

void removeLayouts(TDbConnection& db)
{
    for (const QString& code : kLayouts) {
        db.exec(QStringLiteral("DELETE FROM ModuleTable WHERE TableCode = ?"), {code});
        db.exec(QStringLiteral("DELETE FROM TableStructure WHERE TableCode = ?"), {code});
    }
}

// The statement through a plain query, every row read.
int readAll(TDbConnection& db, const TClassStatement& s)
{
    auto q = db.exec(s.sql, s.values);
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < 5; ++c)
            (void)q.value(c);
        ++rows;
    }
    return rows;
}

double medianOf(int rounds, const std::function<void()>& f)
{
    std::vector<double> v;
    TTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        f();
        v.push_back(t.ms());
    }
    return median(v);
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
    QCommandLineParser cli;
    cli.addHelpOption();
    const TToolDbArgs dbArgs(cli);
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Business date."), QStringLiteral("date"),
                                  QDate::currentDate().toString(Qt::ISODate));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds of each case."), QStringLiteral("n"),
                                    QStringLiteral("7"));
    cli.addOptions({date, rounds});
    cli.process(app);

    TDMData dm;
    if (!OpenBenchLibrary("bench_statistics", dbArgs, cli, dm))
        return 1;
    TDbConnection& db = dm.ADOConnection1;
    TSilentSeam seam;
    SetMsgSeam(&seam);
    BusinessDate = QDate::fromString(cli.value(date), Qt::ISODate);
    const int n = std::max(1, cli.value(rounds).toInt());
    const bool addedLayouts = addLayouts(db);

    const int books = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    const int loans = db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt();
    std::printf("library: %d book copies, %d loan rows, engine %s, business date %s, %d rounds\n", books, loans,
                qPrintable(DbEngineName(db.engine())), qPrintable(BusinessDate.toString(Qt::ISODate)), n);

    // The class with the most copies' children, for the holdings below a class.
    const QString bigClass = db.scalar(QStringLiteral("SELECT a.SortCode FROM Type a JOIN Type c ON c.ParentKey = a.sKey "
                                                      "WHERE a.ParentKey = '00' GROUP BY a.SortCode ORDER BY count(*) DESC, a.SortCode"))
                                 .toString();
    const QString bigKey = TClassStats::ClassKey(db, bigClass);
    const TDbDialect& d = db.dialect();
    const TItemKind& book = TItemKind::Book();
    const QDate monthStart(BusinessDate.year(), BusinessDate.month(), 1);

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
    const auto loansFrom = [&](const QDate& from) {
        return [&, from] {
            borrows.DateFrom->setDate(from);
            borrows.DateTo->setDate(BusinessDate);
            borrows.BtFindClick();
            (void)borrows.DBGridEh1Footer->FieldText(QStringLiteral("BookQty"));
            borrows.DBGridEh1->viewport()->repaint();
        };
    };
    const TCase cases[] = {
        {"holdings, top level", holdingsBy(QString()),
         TClassStats::Holdings(d, book, TClassTable::RootKey, THoldingState::Any)},
        {"holdings, below the largest class", holdingsBy(bigClass), TClassStats::Holdings(d, book, bigKey, THoldingState::Any)},
        {"borrowing statistics, the month", loansFrom(monthStart),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, monthStart, BusinessDate)},
        {"borrowing statistics, the last 30 days", loansFrom(BusinessDate.addDays(-29)),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, BusinessDate.addDays(-29), BusinessDate)},
        {"borrowing statistics, a year", loansFrom(BusinessDate.addYears(-1).addDays(1)),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, BusinessDate.addYears(-1).addDays(1), BusinessDate)},
        {"borrowing statistics, five years", loansFrom(BusinessDate.addYears(-5).addDays(1)),
         TClassStats::Borrowing(d, book, TClassTable::RootKey, BusinessDate.addYears(-5).addDays(1), BusinessDate)},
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
        const double w = medianOf(n, c.window);
        const double q = medianOf(n, [&] { rows = readAll(db, c.statement); });
        std::printf("  %-40s %12.2f %12.2f %8.2f   (%d rows)\n", c.what, w, q, q > 0 ? w / q : 0.0, rows);
    }
    std::printf("resident memory: %.1f MB\n", residentMb());
    if (addedLayouts)
        removeLayouts(db);
    return 0;
}
