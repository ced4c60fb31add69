#pragma once

// The counts by class that the statistics by class read in place of the items and loans
// themselves. For each item table (Bookinfo, Magzinfo) its count table holds, per class number
// of the items (SortCode), the copies in each state (in the library, on loan, written off) and
// the sums of their prices, a column each, so that a copy lent or returned changes one row; for
// each loan table (Borrowinfo, Borrowinfo1), per class number of the
// lent item and month of the loan date, the loans and how many of them are returned
// (reservations are no loans), and the same per day of the loan date, so that a period reads
// its whole months from the one and no more than the days before and after them from the other.
// An item without a class number, a loan without a date or whose item is not there count
// nowhere, as in the item and loan views. The counts keep the items' own class numbers: the
// statistics join them to the class table as those views do (the smallest key of a number), so
// editing the class tree touches no count. Prices are summed in ten-thousandths, the program's
// money, so that no rounding of floating-point numbers builds up however many changes pass; a
// price beyond a billion either way, or none, counts as 0.
//
// The database keeps the counts itself, by triggers on both engines, for every writer (the
// program's windows, imports, the clearing, tools, other workstations, plain SQL); nothing is
// registered on a connection, and the triggers are plain SQL (SQLite) or PL/pgSQL, so the
// library stays readable and checkable without the program.
//
// A loan is counted under its item's class number, so the loans' triggers read the items and the
// items' triggers (a class number or code changed, an item deleted or catalogued) read the loans.
//
// SQLite serialises its writers, and a writer always works on the latest rows: a trigger adds
// each change to its count row at once.
//
// PostgreSQL lets several workstations write at once, each statement seeing the rows committed
// when it began; two writers each reading the other's table as it was before the other
// committed would both move the same loan's count. So they wait for each other:
// - the loans' triggers hold the items of the loans they count (FOR SHARE) before they read
//   their class numbers, until they commit. A change of an item's class number or code, or its
//   delete, takes the item's row and so waits for them; they wait for one already made, and then
//   read what it committed (each statement of a trigger reads afresh).
// - a loan whose item is not there has no row to hold: its triggers then take the guard of its
//   code (an advisory lock of the code's lower case) in shared mode, which waits for every writer
//   giving an item that code (an item catalogued, an item's code changed: they take the code's
//   guard alone) and keeps further ones waiting until it commits. Each code has a guard of its
//   own, so workstations cataloguing or renumbering different copies never wait for each other.
//   The server's table of locks is shared by every session and small (some 64 a session): a
//   transaction guards at most CodesGuardedOneByOne codes of a kind one by one, and past them
//   (an import, a transfer from the pre-catalogue, one statement of many rows) the guard of
//   every code of the kind, a pair of locks: the one taken alone by a writer giving many codes
//   and shared by one naming codes of loans, the other the other way round. So however many
//   rows it writes, a transaction takes a few of those locks, and what it guards still waits.
// - a writer that reads as of its transaction's beginning (REPEATABLE READ, SERIALIZABLE) would
//   count against rows others have changed since; the triggers refuse it with a message naming
//   READ COMMITTED, and the program's own sessions always write at READ COMMITTED.
// - TRUNCATE of an item or loan table empties the counts of what it removed (it waits for every
//   other writer of the table), and moves on the epoch of that kind of item, so that a recount
//   that compared the rows before it does not add its differences to what is left after it.
// A count row changed in place by each save would be held by it until it commits, and two bills
// lending classes X and Y in opposite orders would deadlock on those rows. So each statement's
// triggers only append the changes of its rows (summed by class) to a delta table, each delta
// row marked with its transaction; saves never wait for each other there. The first delta of a
// transaction is marked (First, told from the others by a setting of the transaction,
// zerdo.class_fold, which also names the delta tables it wrote to; one row, however many its
// statement writes, since each marked row queues a fold of its own): when the transaction
// commits, the deferred trigger of that row folds all its deltas into the count tables and
// deletes them, once, the tables in one order and the rows of each in the order of their keys.
// A save thus takes no count row before its commit, and then takes them in the one order every
// save uses: two saves may wait a moment for each other, never deadlock. The delta tables hold
// nothing committed, and a statistic reads the count tables alone.
//
// Every writer of these tables takes what it shares with others in one order (TCountLock): the
// program's writers of loans hold the items first (the desks, the catalogue editor, the clearing,
// a reader's delete), so that the loans' triggers find them held already.
//
// The desks write a loan, a return or a copy at a time: for such a row the triggers run a small
// statement or two (the server starts every statement of a trigger anew at each run, a large one
// costing more to start than to run), find the item through the index of the codes' lower case
// (the code's own index lowers both sides of every comparison), and plan their statements once
// (the program's sessions plan each run of their own statements for its values). Each state
// word is compared as plain text there: case-blind text would lower it too.
//
// Recount compares the kept counts with those the rows give, a piece at a time (the copies of a
// kind, its loans of a range of days, its months), each piece as of a snapshot of its own and
// without holding anything the writers need, then adds each difference to its count in a short
// transaction of its own: the writers go on meanwhile and add their own changes, which the
// difference leaves right (the repair, zerdo-db recount). A piece's counts and rows are of one
// snapshot, so its differences are right whatever is written before or after it, and no
// snapshot lasts long: SQLite's log keeps all the desks commit while one is open. On PostgreSQL
// a piece holds its tables (ACCESS SHARE, which no desk waits for) from before its snapshot, so
// that no rewrite of them (ALTER TABLE, CLUSTER, VACUUM FULL), which a snapshot taken before it
// would read as empty, commits while it compares.

#include "uDbEngine.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <functional>

// The states an item is counted under.
enum class TCountedState { InLibrary = 0, OnLoan = 1, WrittenOff = 2 };

// PostgreSQL: what the writers of the items, the loans and their counts take that others take
// too, in the one order each of them takes it (a writer may leave any out):
enum class TCountLock {
    ItemRows = 1,   // the items, in the order of their codes: held by the program's writers
                    // (FOR UPDATE) and by the loans' triggers (FOR SHARE) before they read them
    LoanRows,       // the loans written
    CodeGuards,     // the guards of codes without an item (the kind's pair first, then each
                    // code's in the order of their keys); after a guard, the item made under
                    // that code meanwhile is held and read
    CountEpoch,     // the epoch of a kind of item (TRUNCATE, the recount's corrections)
    CountRows,      // the count rows, at commit: the tables in one order, the rows by key
};

// One trigger function's locks, in the order its text takes them.
struct TCountLockUse {
    QString function;
    QList<TCountLock> locks;
};

// A kept count that differed from what the rows give.
struct TClassCountDifference {
    QString table;   // the count table
    QDate date;      // the month or day of a loan count; none for copies
    QString sortCode;
    QStringList columns;     // its counted columns
    QList<qint64> kept;      // their values as kept
    QList<qint64> counted;   // as the rows give them

    bool operator==(const TClassCountDifference&) const = default;
};

class TClassCounts {
public:
    // "Bookinfo" -> "BookinfoClassCount" (SortCode, then the copies of each state and the sums
    // of their prices in ten-thousandths: CopiesColumn and PriceColumn).
    static QString HoldingsTable(const QString& items);
    // The columns of a holdings table: "InLibrary", "OnLoan", "WrittenOff"; "InLibraryPrice", ...
    static QString CopiesColumn(TCountedState state);
    static QString PriceColumn(TCountedState state);
    // "Borrowinfo" -> "BorrowinfoClassCount" (Month, SortCode, Loans, Returned); Month is the
    // first day of the loan date's month.
    static QString LoansTable(const QString& loans);
    // "Borrowinfo" -> "BorrowinfoClassDayCount" (Day, SortCode, Loans, Returned); Day is the
    // loan date.
    static QString DayLoansTable(const QString& loans);
    // The count tables; on PostgreSQL the delta tables and the epochs too.
    static QStringList Tables(TDbEngine engine);
    // PostgreSQL: the PL/pgSQL statement that takes the guard of the item code `code` (an
    // expression) of the item table `items`: in shared mode for a row naming a code whose item
    // is not there, alone for a writer giving an item that code (see above). The reservations'
    // index waits on it too.
    static QString CodeGuard(const QString& items, const QString& code, bool shared);
    // PostgreSQL: takes alone the guards of `codes`, which the caller's transaction goes on to give
    // items of `items` (copies catalogued, imported or renumbered), before it writes anything
    // under them: a copy's loans moved to its new code, which its triggers would otherwise guard
    // shared first and alone later. Past a few codes the guard of every code of the kind is taken
    // instead (see the header). Nothing on SQLite.
    static void GuardGivenCodes(TDbConnection& conn, const QString& items, const QStringList& codes);
    // PostgreSQL: holds the items of the loans of `loans` that `where` (with `values`) selects,
    // in the order of their codes, before a writer deletes or changes those loans (TCountLock);
    // nothing on SQLite.
    static void HoldItemsOfLoans(TDbConnection& conn, const QString& loans, const QString& where,
                                 const QVariantList& values);
    // The order of TCountLock, and each trigger function's locks in the order its text takes
    // them (PostgreSQL), for the tests that hold every function to that order.
    static QList<TCountLockUse> LockUses();

    // PostgreSQL: the codes of a kind a transaction guards one by one; past them it guards every
    // code of the kind at once (see the header). A transaction thus takes at most this and two
    // of the server's locks for the codes of each kind, however many rows it writes.
    static constexpr int CodesGuardedOneByOne = 16;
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
    // The counts of a library of schema version 10 on PostgreSQL (whose triggers did not wait for
    // each other) made again; nothing elsewhere.
    static void UpgradeWaitingTriggers(TDbConnection& conn);
    // The triggers and their functions as this version writes them (the guards of codes, the
    // epochs, TRUNCATE and the isolation followed); the counts are not touched.
    static void ReplaceTriggers(TDbConnection& conn);

    // Compares every kept count with the rows, a piece at a time (see the header), holding
    // nothing a writer waits for, and adds to each count that differed the difference (rows less
    // kept) in a short transaction of its own, so that the changes others commit meanwhile stay
    // counted (a missing trigger is put back first, holding only the tables of the missing ones,
    // in a mode readers pass); returns what differed, as of the pieces' snapshots, in the order of
    // the tables and keys. A deadlock with a writer is tried again; on PostgreSQL a TRUNCATE
    // between a piece's snapshot and its corrections makes the piece be compared again.
    // `progress` hears each kind of items begin: the kinds done and the kinds there are.
    static QList<TClassCountDifference> Recount(TDbConnection& conn,
                                                const std::function<void(int done, int kinds)>& progress = {});
    // A difference as the librarian reads it: "图书馆藏 TP：外借册数 2，应为 3；外借金额 20.0000，应为 30.0000".
    static QString Describe(const TClassCountDifference& d);
    // What a recount found, for the repair's message: "分类统计与记录相符。", or that it made
    // them again with the first differences (Describe) and how many there were.
    static QString RecountNote(const QList<TClassCountDifference>& differed);
};

// The counts by class built again from the rows (see TClassCounts::Rebuild).
inline void RebuildClassCounts(TDbConnection& conn)
{
    TClassCounts::Rebuild(conn);
}
