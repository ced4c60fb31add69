// The circulation query windows on a large library: each window timed to its first screen with
// its count and footer, beside the same statement read to its last row through a plain
// QSqlQuery in the same run; medians and ratios. The month is the last month of loans in the
// library, the business date its last loan day.
//
//   bench_queries (--sqlite FILE | --host H ...) [--rounds N]
// The database should hold a library made by zerdo-gen.

#include "uAppSession.h"
#include "uBench.h"
#include "uBenchWindows.h"
#include "uDMData.h"
#include "uLoanQueries.h"
#include "uPublic.h"
#include "uQryBorrow.h"
#include "uQryBorrowList.h"
#include "uQryBorrowOrder.h"
#include "uQryDay.h"
#include "uSqlDataSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Passes the window's time, its baseline and the window's count text to PrintRatioRow with a
// 46-character label column, the same width the heading at the table's top uses, so the rows line
// up under it.
void row(const char* what, double ms, double baseline, const QString& count)
{
    PrintRatioRow(46, what, ms, baseline, qPrintable(count));
}

} // namespace

int main(int argc, char* argv[])
{
    // Called before the QApplication exists, because the platform the windows use is fixed when
    // the application object is constructed.
    UseOffscreenWindows();
    QApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds of each step."), QStringLiteral("5"));
    args.cli.process(app);

    TBenchLibrary library;
    if (!library.open("bench_queries", args))
        return 1;
    TDbConnection& db = library.db();
    const int n = args.rounds();
    // The business date is the last loan day. On an empty Borrowinfo, max() gives NULL, the date
    // is invalid and the current date is used instead.
    QDate today = TDbConnection::toDate(db.scalar(QStringLiteral("SELECT max(BorrowDate) FROM Borrowinfo")));
    if (!today.isValid())
        today = QDate::currentDate();
    // The windows made below are given no date of their own, so the session date is set here to
    // the same day the baseline statements receive as today.
    AppSession().businessDate = today;
    // The month runs from the first of today's month up to today: a business day on the 17th gives
    // the 1st to the 17th.
    const QDate from(today.year(), today.month(), 1);
    // Any one operator who lent on the last day, for the operator case. With no match the value is
    // null and the string is empty.
    const QString oper = db.scalar(QStringLiteral("SELECT Operator FROM Borrowinfo WHERE BorrowDate = ? LIMIT 1"), {today}).toString();
    std::printf("library: %d copies, %d readers, %d book loans, engine %s; month %s to %s; median of %d rounds\n",
                db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt(),
                db.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo")).toInt(),
                db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), qPrintable(DbEngineName(db.engine())),
                qPrintable(from.toString(Qt::ISODate)), qPrintable(today.toString(Qt::ISODate)), n);

    // Each step's figure is the median over n rounds, not a mean, so one slow round does not move
    // it.
    const auto timed = [&](const std::function<void()>& f) { return MedianMs(n, f); };
    // The baseline: the statement read to its last row, every value.
    const auto direct = [&](const TPagedStatement& st) {
        return timed([&] {
            // The key always ends the order as a tie-breaker: an orderBy of "BorrowDate" and a key
            // of "Id" give "BorrowDate, Id". With no orderBy the key alone orders the rows.
            QString order = st.orderBy.isEmpty() ? st.key : st.orderBy + QStringLiteral(", ") + st.key;
            auto q = db.exec(st.sql + QStringLiteral(" ORDER BY ") + order, st.values);
            ReadEveryValue(q);
        });
    };
    // A window opened to its first screen, its count and footer shown.
    QString lastCount;
    // Every round builds, shows and closes a fresh window. processEvents lets its first screen
    // paint inside the timing. The count label is read on each round, and the last round's text
    // stays in lastCount for the row.
    const auto window = [&](const std::function<TMDIBaseQuery*()>& make) {
        return timed([&] {
            // The unique_ptr deletes the window at the end of the round, so no window outlives its
            // round.
            std::unique_ptr<TMDIBaseQuery> w(make());
            w->resize(900, 600);
            w->show();
            QCoreApplication::processEvents();
            lastCount = w->LbQty->text();
            w->close();
        });
    };

    PrintRatioHeading(46, "QSqlQuery", "rows");
    const TDbDialect& d = db.dialect();
    TLoanTerms month;
    month.from = from;
    month.to = today;

    // The condition is built once, outside the timing. The window and the baseline statement get
    // the same condition and the same ticked flag, so both read the same rows.
    const auto loanCase = [&](const char* what, TLoanQueryKind kind, const TLoanTerms& terms, bool ticked) {
        const TSqlCondition c = TLoanQueries::Condition(d, kind, false, terms);
        const double ms = window([&] {
            // release() hands ownership to the window lambda's unique_ptr, which deletes the
            // window after the round.
            auto w = NewLoanQuery(kind, false, nullptr).release();
            w->Condition = c;
            // Windows without this check box leave ChkDest null. For them, ticked changes only the
            // baseline statement.
            if (w->ChkDest)
                w->ChkDest->setChecked(ticked);
            w->RunQuery();
            return w;
        });
        row(what, ms, direct(TLoanQueries::LoanStatement(false, kind, c, ticked)), lastCount);
    };
    loanCase("loans of the month", TLoanQueryKind::Loans, month, false);
    loanCase("loans of the month, items reserved", TLoanQueryKind::Loans, month, true);
    loanCase("returns of the month", TLoanQueryKind::Returns, month, false);
    loanCase("unpaid fines of the month", TLoanQueryKind::Returns, month, true);
    TLoanTerms byOper = month;
    byOper.oper = oper;
    loanCase("loans of the month by one operator", TLoanQueryKind::Operator, byOper, false);
    // Ten years of loans: every one of them counted, and the loans of one number's copies.
    TLoanTerms decade = month;
    // The ten-year span starts ten years before the last loan day and keeps the month's end,
    // today.
    decade.from = today.addYears(-10);
    loanCase("loans of ten years", TLoanQueryKind::Loans, decade, false);
    // The ISBN of the first copy by Id that has been lent at least once, so the one-ISBN case
    // finds loans.
    decade.isbn = db.scalar(QStringLiteral("SELECT BookIsbn FROM Bookinfo WHERE Times > 0 ORDER BY Id")).toString();
    loanCase("loans of ten years of one ISBN", TLoanQueryKind::Loans, decade, false);

    // false is the overdue list as the window opens. true ticks Rbt2 before the window shows. Both
    // read the business date set in the session.
    for (const bool dueOn : {false, true}) {
        const double ms = window([&] {
            auto* w = new TFrmQryBorrowList;
            if (dueOn)
                w->Rbt2->setChecked(true);
            return w;
        });
        row(dueOn ? "due on the business date" : "overdue on the business date", ms,
            direct(TLoanQueries::DueStatement(d, false, today, dueOn)), lastCount);
    }

    const struct {
        TDayList list;
        const char* what;
    } days[] = {{TDayList::In, "day list: registered"}, {TDayList::Borrow, "day list: loans"},
                {TDayList::Lent, "day list: returns"}, {TDayList::Reject, "day list: write-offs"}};
    for (const auto& day : days) {
        const double ms = window([&] { return NewDayList(day.list, false, nullptr).release(); });
        row(day.what, ms, direct(TLoanQueries::DayStatement(d, false, day.list, today)), lastCount);
    }

    const TSqlCondition period = TLoanQueries::PeriodCondition(d, from, today);
    const auto ranking = [&](const char* what, bool readers, const TSqlCondition& minimums) {
        const double ms = window([&] {
            // The static_cast gives the two branches of ?: a common pointer type. Without it the
            // two window classes would not convert to one another, and the expression would not
            // compile.
            auto* w = readers ? static_cast<TFrmQryRanking*>(new TFrmQryBorrowOrder) : new TFrmQryBorrowOrder1;
            w->Period = period;
            w->Condition = minimums;
            w->RunQuery();
            return w;
        });
        // The baseline picks the ranking statement for the same side as the window, with the same
        // period and minimums.
        row(what, ms, direct(readers ? TLoanQueries::ReaderRanking(false, period, minimums) : TLoanQueries::ItemRanking(false, period, minimums)),
            lastCount);
    };
    ranking("reader ranking, minimums 0", true, TLoanQueries::ReaderMinimums(false, 0, 0));
    ranking("item ranking, minimum 0", false, TLoanQueries::ItemMinimum(0));
    // Printed after the zero-minimum item ranking, the case with no minimum, and before the
    // minimum of 2.
    std::printf("  resident memory after the item ranking: %.1f MB\n", residentMb());
    ranking("item ranking, minimum 2", false, TLoanQueries::ItemMinimum(2));

    return 0;
}
