#pragma once

// The counts by class that the statistics by class read in place of the items and loans
// themselves. For each item table (Bookinfo, Magzinfo) its count table holds, per class number
// of the items (SortCode) and state (in the library, on loan, written off), the copies and the
// sum of their prices; for each loan table (Borrowinfo, Borrowinfo1), per class number of the
// lent item and month of the loan date, the loans and how many of them are returned
// (reservations are no loans), and the same per day of the loan date, so that a period reads
// its whole months from the one and no more than the days before and after them from the other. An item without a class number, a loan without a date or whose
// item is not there count nowhere, as in the item and loan views. The counts keep the items'
// own class numbers: the statistics join them to the class table as those views do (the
// smallest key of a number), so editing the class tree touches no count. Prices are summed in
// ten-thousandths, the program's money, so that no rounding of floating-point numbers builds
// up however many changes pass; a price beyond a billion either way, or none, counts as 0.
//
// The database keeps the counts itself, by triggers on both engines, for every writer (the
// program's windows, imports, the clearing, tools, other workstations); nothing is registered on
// a connection, and the triggers are plain SQL (SQLite) or PL/pgSQL, so the library stays
// readable and checkable without the program.
//
// SQLite serialises its writers: a trigger adds each change to its count row at once.
//
// PostgreSQL lets several workstations save at once. A count row changed in place by each save
// would be held by it until it commits, and two bills lending classes X and Y in opposite orders
// would deadlock on those rows. So each statement's triggers only append the changes of its rows
// (summed by class) to a delta table, each delta row marked with its transaction; nothing is
// updated, so saves never wait for each other there. When the transaction commits, a deferred
// trigger folds its own deltas into the count tables (and deletes them), the tables in one order
// (the items', the loans' by month, the loans' by day) and the rows of each in the order of
// their keys. A save thus takes no count row before its
// commit, and then takes them in the one order every save uses: two saves may wait a moment for
// each other, never deadlock. The delta tables hold nothing committed, and a statistic reads the
// count tables alone.

#include "uDbEngine.h"

#include <QDate>
#include <QStringList>

// The states an item is counted under (the State column of its count table).
enum class TCountedState { InLibrary = 0, OnLoan = 1, WrittenOff = 2 };

class TClassCounts {
public:
    // "Bookinfo" -> "BookinfoClassCount" (SortCode, State, Copies, Price in ten-thousandths).
    static QString HoldingsTable(const QString& items);
    // "Borrowinfo" -> "BorrowinfoClassCount" (Month, SortCode, Loans, Returned); Month is the
    // first day of the loan date's month.
    static QString LoansTable(const QString& loans);
    // "Borrowinfo" -> "BorrowinfoClassDayCount" (Day, SortCode, Loans, Returned); Day is the
    // loan date.
    static QString DayLoansTable(const QString& loans);
    // The count tables; on PostgreSQL their delta tables too.
    static QStringList Tables(TDbEngine engine);

    // The price unit the counts keep: ten-thousandths.
    static constexpr int PriceScale = 10000;
    // The first day of the month of `date`, as the loan counts key it.
    static QDate MonthOf(const QDate& date);

    // Data-definition statements of empty counts on an empty database: tables and triggers.
    static QStringList CreateStatements(TDbEngine engine);
    // Counts everything again from the rows: makes the tables anew, fills them and puts the
    // triggers (back) in place. Runs inside the caller's transaction, or in one of its own.
    static void Rebuild(TDbConnection& conn);
    // Takes away the triggers of the item and loan tables, for a bulk load that Rebuild follows;
    // until then the counts are not kept.
    static void DropTriggers(TDbConnection& conn);
};

// The counts by class built again from the rows (see TClassCounts::Rebuild).
inline void RebuildClassCounts(TDbConnection& conn)
{
    TClassCounts::Rebuild(conn);
}
