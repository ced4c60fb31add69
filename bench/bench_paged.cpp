// Paged reading on a large library: the book overdue list and a query over every loan. For each,
// the first screen (median of the rounds) and the resident memory, read a page at a time against
// read whole, next to the same SELECT run through a plain QSqlQuery that reads one screen; and
// the windows on them, shown with their first screen (the query window's count and sum, read in
// the background, timed apart until they are shown).
//
//   bench_paged (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N] [--whole-rounds N] [--screen N]
// The database should hold a library made by zerdo-gen (--date: its business date). The run
// adds a layout row for its query window and takes it away again.

#include "uAppSession.h"
#include "uBaseQuery.h"
#include "uBench.h"
#include "uBenchWindows.h"
#include "uBookExccedlist.h"
#include "uDMData.h"
#include "uPublic.h"
#include "uSchema.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTableView>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Memory freed by a closed result goes back to the system before the next measurement.
void releaseMemory()
{
    malloc_trim(0);
}

struct TStatement {
    const char* what;
    QString select;        // without ORDER BY
    QVariantList params;
    QString order;         // result columns
    QString key;
};

int g_pageSize = TSqlDataSet::DefaultPageSize;

void openDataSet(TSqlDataSet& q, const TStatement& s, bool paged)
{
    if (paged) {
        q.SetSQL(s.select, s.params);
        q.SetOrderBy(s.order);
        q.SetPaging(s.key, g_pageSize);
    } else {
        q.SetSQL(s.select + QStringLiteral(" ORDER BY ") + s.order + QStringLiteral(", ") + s.key, s.params);
    }
    q.Open();
}

// The query window over every loan, as a descendant of the query window base builds it.
class TQryAllLoans : public TMDIBaseQuery {
public:
    TQryAllLoans() { setObjectName(QStringLiteral("FrmBenchLoans")); }
    void InitForm() override
    {
        TMDIBaseQuery::InitForm();
        DBGridEh1Footer->SetFooterText(QStringLiteral("Code"), QStringLiteral("合计"));
        DBGridEh1Footer->SetFooterSum(QStringLiteral("ExceedFund"));
        ADOQueryBill->Close();
        ADOQueryBill->SetSelect(QStringLiteral("SELECT * FROM QryBorrow"), Condition, QStringLiteral("Id"));
        ADOQueryBill->SetPaging(QStringLiteral("Id"));
        ADOQueryBill->Open();
    }
};

// Shows a window and lets it paint its first screen.
double showWindow(QWidget& w)
{
    TTimer t;
    t.start();
    w.resize(800, 600);
    w.show();
    QCoreApplication::processEvents();
    return t.ms();
}

void row(const char* what, double ms, double rss = -1, double delta = -1)
{
    std::printf("  %-52s %10.2f", what, ms);
    if (rss >= 0)
        std::printf(" %10.1f %10.1f", rss, delta);
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds of the paged and direct reads."), QStringLiteral("9"));
    QCommandLineParser& cli = args.cli;
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Business date."), QStringLiteral("date"),
                                  QDate::currentDate().toString(Qt::ISODate));
    const QCommandLineOption wholeRounds(QStringLiteral("whole-rounds"), QStringLiteral("Rounds of the whole reads."),
                                         QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("Rows of a screen."), QStringLiteral("n"),
                                    QString::number(TSqlDataSet::DefaultPageSize));
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("Rows of a page of the paged datasets."),
                                  QStringLiteral("n"), QString::number(TSqlDataSet::DefaultPageSize));
    cli.addOptions({date, wholeRounds, screen, page});
    cli.process(app);

    TBenchLibrary library;
    if (!library.open("bench_paged", args))
        return 1;
    TDbConnection& db = library.db();
    AppSession().businessDate = QDate::fromString(cli.value(date), Qt::ISODate);
    const int n = args.rounds();
    const int wholeN = std::max(0, cli.value(wholeRounds).toInt());
    const int screenRows = std::max(1, cli.value(screen).toInt());
    g_pageSize = std::max(1, cli.value(page).toInt());

    const int loans = db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt();
    const int books = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    std::printf("library: %d book copies, %d loan rows, engine %s, business date %s\n", books, loans,
                qPrintable(DbEngineName(db.engine())), qPrintable(AppSession().businessDate.toString(Qt::ISODate)));
    db.exec(QStringLiteral("DELETE FROM ModuleTable WHERE ModuleCode = 'FrmBenchLoans'"));
    db.exec(QStringLiteral("INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES ('FrmBenchLoans', 'Borrowinfo')"));

    const QList<TStatement> statements{
        {"overdue list",
         QStringLiteral("SELECT * FROM QryBorrow WHERE State = '未还' AND ReturnDate < %1").arg(db.dialect().dateParam()),
         {AppSession().businessDate}, QStringLiteral("ReturnDate"), QStringLiteral("Id")},
        {"all loans", QStringLiteral("SELECT * FROM QryBorrow"), {}, QStringLiteral("Id"), QStringLiteral("Id")},
    };
    const auto orderBy = [](const TStatement& s) { return QStringLiteral(" ORDER BY ") + s.order + QStringLiteral(", ") + s.key; };

    std::printf("first screen of %d rows, pages of %d rows; median of %d rounds (read whole: %d)\n", screenRows, g_pageSize, n,
                wholeN);
    std::printf("  %-52s %10s %10s %10s\n", "", "ms", "RSS MB", "+RSS MB");
    for (const TStatement& s : statements) {
        std::printf("%s:\n", s.what);
        const QString ordered = s.select + orderBy(s);
        // Direct: the same SELECT, one screen read; and with a LIMIT of one screen.
        const double rawScreen = MedianMs(n, [&] {
            auto q = db.exec(ordered, s.params);
            ReadEveryValue(q, screenRows);
        });
        const double rawLimit = MedianMs(n, [&] {
            auto q = db.exec(db.dialect().limit(ordered, screenRows), s.params);
            ReadEveryValue(q);
        });
        // Paged: open (first page) and the first screen's text.
        releaseMemory();
        const double before = residentMb();
        auto kept = std::make_unique<TSqlDataSet>(&db);
        openDataSet(*kept, s, true);
        const double pagedRss = residentMb();
        const double paged = MedianMs(n, [&] {
            TSqlDataSet q(&db);
            openDataSet(q, s, true);
        });
        const double count = MedianMs(n, [&] {
            TSqlDataSet q(&db);
            openDataSet(q, s, true);
            q.SetSumFields({QStringLiteral("ExceedFund")});
            (void)q.TotalCount();
        }) - paged;
        row("direct SELECT, one screen read", rawScreen);
        row("direct SELECT ... LIMIT one screen", rawLimit);
        row("paged dataset: open (first page read)", paged, pagedRss, pagedRss - before);
        row("paged dataset: count + sum (aggregate query)", count);
        kept.reset();

        // The window on it. The query window shows its first screen with its count and sum still
        // being read in the background; they follow (timed from the show to their arrival).
        if (s.order == QStringLiteral("Id")) {
            std::vector<double> shown, figures;
            for (int i = 0; i < n; ++i) {
                TQryAllLoans w;
                w.setAttribute(Qt::WA_DeleteOnClose, false);
                TTimer t;
                t.start();
                shown.push_back(showWindow(w));
                while (w.LbQty->text() == QStringLiteral("…"))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                QCoreApplication::processEvents();
                figures.push_back(t.ms());
                w.hide();
            }
            row("query window: first screen shown", median(shown));
            row("query window: count and sum shown", median(figures));
        } else {
            const double window = MedianMs(n, [&] {
                TFrmBookExceedList w;
                w.setAttribute(Qt::WA_DeleteOnClose, false);
                showWindow(w);
                w.hide();
            });
            row("overdue list window: shown", window);
        }

        // Whole: every row read.
        for (int i = 0; i < wholeN; ++i) {
            releaseMemory();
            const double wholeBefore = residentMb();
            TTimer t;
            t.start();
            auto q = std::make_unique<TSqlDataSet>(&db);
            openDataSet(*q, s, false);
            const double ms = t.ms();
            const double rss = residentMb();
            row(QStringLiteral("whole dataset: open (all %1 rows read)").arg(q->RecordCount()).toUtf8().constData(), ms, rss,
                rss - wholeBefore);
            q.reset();
        }
    }
    db.exec(QStringLiteral("DELETE FROM ModuleTable WHERE ModuleCode = 'FrmBenchLoans'"));
    return 0;
}
