#include "uClassCounts.h"

#include "uItemKind.h"
#include "uMoney.h"

#include <memory>

namespace {

bool isLite(TDbEngine engine)
{
    return engine == TDbEngine::SQLite;
}

QString latin(const char* s)
{
    return QString::fromLatin1(s);
}

// The item tables with their loan tables, in the order every fold takes them.
struct TCounted {
    const char* items;
    const char* loans;
    const char* name;   // for the librarian
    // PostgreSQL: the letters a transaction's fold setting holds when it has deltas of the
    // copies, of the loans (see askFold).
    char copiesMark, loansMark;
};
constexpr TCounted kCounted[] = {{"Bookinfo", "Borrowinfo", "图书", 'a', 'c'},
                                 {"Magzinfo", "Borrowinfo1", "期刊", 'b', 'd'}};

constexpr TCountedState kStates[] = {TCountedState::InLibrary, TCountedState::OnLoan, TCountedState::WrittenOff};

// Data definitions take no bound values: the state words are written into them.
QString quoted(const QString& word)
{
    return u'\'' + word + u'\'';
}

// A column of state words (IsOut, State) of the row `x` as the engine compares it cheapest.
// PostgreSQL's case-blind text lowers both sides of every comparison, which the state words
// (Chinese, without letter case) need not: they compare as plain text there.
QString word(const QString& x, const char* column, TDbEngine engine)
{
    return QStringLiteral("%1.%2%3").arg(x, latin(column), isLite(engine) ? QString() : QStringLiteral("::text"));
}

// Whether the item row `x` (NEW, OLD or an alias) is in `state`: 1 or 0.
QString isIn(const QString& x, TCountedState state, TDbEngine engine)
{
    const QString isOut = word(x, "IsOut", engine);
    const QString lent = QStringLiteral("%1 = %2").arg(isOut, quoted(ItemState::OnLoan));
    const QString off = QStringLiteral("%1 = %2").arg(isOut, quoted(ItemState::WrittenOff));
    switch (state) {
    case TCountedState::OnLoan: return QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(lent);
    case TCountedState::WrittenOff: return QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(off);
    case TCountedState::InLibrary: break;
    }
    return QStringLiteral("CASE WHEN %1 OR %2 THEN 0 ELSE 1 END").arg(lent, off);
}

// The price of the item row `x` in ten-thousandths, rounded half away from zero on both engines
// (PostgreSQL rounds a decimal; a double it would round half to even). None, or one beyond the
// bounds (no price, and far from overflowing a sum), counts as 0.
QString priceOf(const QString& x, TDbEngine engine)
{
    const QString scaled = isLite(engine) ? QStringLiteral("CAST(round(%1.BookPrice * %2) AS INTEGER)")
                                          : QStringLiteral("CAST(round(CAST(%1.BookPrice AS NUMERIC) * %2) AS BIGINT)");
    return QStringLiteral("CASE WHEN %1.BookPrice > -1e9 AND %1.BookPrice < 1e9 THEN %2 ELSE 0 END")
        .arg(x, scaled.arg(x).arg(TClassCounts::PriceScale));
}

// The columns of the copies and their prices, in their order.
QStringList copyColumns()
{
    QStringList out;
    for (const TCountedState s : kStates)
        out << TClassCounts::CopiesColumn(s);
    for (const TCountedState s : kStates)
        out << TClassCounts::PriceColumn(s);
    return out;
}

// The values of copyColumns() for the item row `x` counted `s` times (+1 or -1).
QStringList copyValues(const QString& x, int s, TDbEngine engine)
{
    const QString sign = s < 0 ? QStringLiteral("-") : QString();
    QStringList out;
    for (const TCountedState state : kStates)
        out << sign + isIn(x, state, engine);
    for (const TCountedState state : kStates)
        out << QStringLiteral("%1%2 * (%3)").arg(sign, isIn(x, state, engine), priceOf(x, engine));
    return out;
}

// The loans are counted by month and by day: a table of each, keyed by the date expression
// `key` makes of the loan date (the month's first day, or the day itself).
struct TLoanCount {
    const char* table;   // after the loan table's name
    const char* columns;
    const char* keys;
    QString (*key)(const QString& date, TDbEngine engine);
};

const TLoanCount kLoanCounts[] = {
    {"ClassCount", "Month, SortCode, Loans, Returned", "Month, SortCode",
     [](const QString& date, TDbEngine engine) {
         return isLite(engine) ? QStringLiteral("substr(%1, 1, 7) || '-01'").arg(date)
                               : QStringLiteral("CAST(date_trunc('month', %1) AS DATE)").arg(date);
     }},
    {"ClassDayCount", "Day, SortCode, Loans, Returned", "Day, SortCode",
     [](const QString& date, TDbEngine engine) {
         return isLite(engine) ? QStringLiteral("substr(%1, 1, 10)").arg(date) : QStringLiteral("CAST(%1 AS DATE)").arg(date);
     }},
};
const TLoanCount& kByMonth = kLoanCounts[0];
const TLoanCount& kByDay = kLoanCounts[1];

QString countTable(const TLoanCount& n, const char* loans)
{
    return latin(loans) + latin(n.table);
}

// The loan row `x` is counted: a loan (open or returned, no reservation) with a date.
QString isLoan(const QString& x, TDbEngine engine)
{
    return QStringLiteral("%1 IN (%2, %3) AND %4.BorrowDate IS NOT NULL")
        .arg(word(x, "State", engine), quoted(LoanState::Open), quoted(LoanState::Returned), x);
}

QString returnedOf(const QString& x, TDbEngine engine)
{
    return QStringLiteral("CASE WHEN %1 = %2 THEN 1 ELSE 0 END")
        .arg(word(x, "State", engine), quoted(LoanState::Returned));
}

QString sign(int s)
{
    return s < 0 ? QStringLiteral("-") : QString();
}

QString holdingColumns()
{
    return QStringLiteral("SortCode, ") + copyColumns().join(QStringLiteral(", "));
}

// The counts of the rows there are, named as the columns of each count table: the copies of
// `c`, its loans by day, and its loans by month from the loans by day `days` (a table of them).
QString countedHoldings(const TCounted& c, TDbEngine engine)
{
    QStringList sums;
    const QStringList values = copyValues(QStringLiteral("k"), 1, engine), columns = copyColumns();
    for (qsizetype i = 0; i < columns.size(); ++i)
        sums << QStringLiteral("sum(%1) AS %2").arg(values[i], columns[i]);
    return QStringLiteral("SELECT k.SortCode AS SortCode, %1 FROM %2 k WHERE k.SortCode IS NOT NULL GROUP BY 1")
        .arg(sums.join(QStringLiteral(", ")), latin(c.items));
}

QString countedDays(const TCounted& c, TDbEngine engine)
{
    return QStringLiteral(
               "SELECT %1 AS Day, k.SortCode AS SortCode, count(*) AS Loans, sum(%2) AS Returned FROM %3 b JOIN %4 k "
               "ON k.Code = b.Code WHERE k.SortCode IS NOT NULL AND %5 GROUP BY 1, 2")
        .arg(kByDay.key(QStringLiteral("b.BorrowDate"), engine), returnedOf(QStringLiteral("b"), engine),
             latin(c.loans), latin(c.items), isLoan(QStringLiteral("b"), engine));
}

QString countedMonths(const QString& days, TDbEngine engine)
{
    return QStringLiteral(
               "SELECT %1 AS Month, d.SortCode AS SortCode, sum(d.Loans) AS Loans, sum(d.Returned) AS Returned FROM %2 d "
               "GROUP BY 1, 2")
        .arg(kByMonth.key(QStringLiteral("d.Day"), engine), days);
}

// The class number column of the count tables.
QString classColumn(TDbEngine engine)
{
    return isLite(engine) ? QStringLiteral("TEXT COLLATE NOCASE") : QStringLiteral("CITEXT");
}
QString loanColumns(const QString& date, TDbEngine engine)
{
    return QStringLiteral("%1 DATE NOT NULL, SortCode %2 NOT NULL, Loans INTEGER NOT NULL, Returned INTEGER NOT NULL")
        .arg(date, classColumn(engine));
}
QString copyColumnsDefined(TDbEngine engine)
{
    QStringList out{QStringLiteral("SortCode %1 NOT NULL").arg(classColumn(engine))};
    for (const TCountedState s : kStates)
        out << QStringLiteral("%1 INTEGER NOT NULL").arg(TClassCounts::CopiesColumn(s));
    for (const TCountedState s : kStates)
        out << QStringLiteral("%1 %2 NOT NULL")
                   .arg(TClassCounts::PriceColumn(s),
                        isLite(engine) ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT"));
    return out.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------------------------
// SQLite: every trigger adds its rows' changes to the count rows at once.

QString upsert(const QString& counts, const QString& columns, const QString& keys, const QString& select)
{
    QStringList sums;
    const QStringList keyList = keys.split(QStringLiteral(", "));
    for (const QString& c : columns.split(QStringLiteral(", ")))
        if (!keyList.contains(c))
            sums << QStringLiteral("%1 = %1 + excluded.%1").arg(c);
    return QStringLiteral("INSERT INTO %1 (%2) %3 ON CONFLICT (%4) DO UPDATE SET %5")
        .arg(counts, columns, select, keys, sums.join(QStringLiteral(", ")));
}

// The copies `values` (copyValues()) under the class number `sortCode`, when `when` holds.
QString liteCopies(const TCounted& c, const QString& sortCode, const QStringList& values, const QString& when)
{
    return upsert(TClassCounts::HoldingsTable(latin(c.items)), holdingColumns(), QStringLiteral("SortCode"),
                  QStringLiteral("SELECT %1, %2 WHERE %3").arg(sortCode, values.join(QStringLiteral(", ")), when));
}

// The loans of the item row `x`, counted under its class number in the count `n`.
QString liteLoansOfItem(const TCounted& c, const TLoanCount& n, const QString& x, int s)
{
    return upsert(countTable(n, c.loans), latin(n.columns), latin(n.keys),
                  QStringLiteral("SELECT %1, %2.SortCode, %3 count(*), %3 sum(%4) FROM %5 b WHERE b.Code = %2.Code AND "
                                 "%2.SortCode IS NOT NULL AND %6 GROUP BY 1, 2")
                      .arg(n.key(QStringLiteral("b.BorrowDate"), TDbEngine::SQLite), x, sign(s),
                           returnedOf(QStringLiteral("b"), TDbEngine::SQLite), latin(c.loans),
                           isLoan(QStringLiteral("b"), TDbEngine::SQLite)));
}

// The loan row `x` (`loans` and `returned` its counts), under the class number of its item in
// the count `n`.
QString liteLoan(const TCounted& c, const TLoanCount& n, const QString& x, const QString& loans,
                 const QString& returned)
{
    return upsert(
        countTable(n, c.loans), latin(n.columns), latin(n.keys),
        QStringLiteral(
            "SELECT %1, k.SortCode, %2, %3 FROM %4 k WHERE k.Code = %5.Code AND k.SortCode IS NOT NULL AND %6")
            .arg(n.key(x + QStringLiteral(".BorrowDate"), TDbEngine::SQLite), loans, returned, latin(c.items), x,
                 isLoan(x, TDbEngine::SQLite)));
}

// What makes an item row count elsewhere (its copy, its loans), and a loan row.
QString holdingChanged(TDbEngine engine)
{
    QStringList any{QStringLiteral("OLD.SortCode IS DISTINCT FROM NEW.SortCode")};
    for (const TCountedState s : {TCountedState::OnLoan, TCountedState::WrittenOff})
        any << QStringLiteral("%1 <> %2")
                   .arg(isIn(QStringLiteral("OLD"), s, engine), isIn(QStringLiteral("NEW"), s, engine));
    any << QStringLiteral("%1 <> %2")
               .arg(priceOf(QStringLiteral("OLD"), engine), priceOf(QStringLiteral("NEW"), engine));
    return any.join(QStringLiteral(" OR "));
}
const QString kItemMoved = QStringLiteral("OLD.SortCode IS DISTINCT FROM NEW.SortCode OR OLD.Code IS DISTINCT FROM NEW.Code");
const QString kLoanChanged =
    QStringLiteral("OLD.State IS DISTINCT FROM NEW.State OR OLD.BorrowDate IS DISTINCT FROM NEW.BorrowDate OR OLD.Code IS DISTINCT FROM NEW.Code");
// A return (or a return taken back): the same item's loan of the same day, counted before and
// after, only its state changed.
const QString kLoanReturned =
    QStringLiteral("OLD.Code = NEW.Code AND OLD.BorrowDate = NEW.BorrowDate AND %1 AND %2")
        .arg(isLoan(QStringLiteral("OLD"), TDbEngine::SQLite), isLoan(QStringLiteral("NEW"), TDbEngine::SQLite));

QString liteCondition(const QString& condition)
{
    return QString(condition).replace(QStringLiteral("IS DISTINCT FROM"), QStringLiteral("IS NOT"));
}

QString triggerName(const QString& table, const char* suffix)
{
    return QStringLiteral("tr_%1_class%2").arg(table.toLower(), latin(suffix));
}

// The triggers: (table, name) of each, those of earlier versions included.
struct TTrigger {
    QString table;
    QString name;
};
QList<TTrigger> triggers()
{
    QList<TTrigger> out;
    for (const TCounted& c : kCounted) {
        for (const char* s : {"_ins", "_del", "_upd", "_cls", "_move"})
            out.append({latin(c.items), triggerName(latin(c.items), s)});
        for (const char* s : {"_ins", "_del", "_upd", "_ret"})
            out.append({latin(c.loans), triggerName(latin(c.loans), s)});
    }
    return out;
}

QStringList liteTriggers(const TCounted& c)
{
    const TDbEngine e = TDbEngine::SQLite;
    const QString items = latin(c.items), loanTable = latin(c.loans);
    const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
    const auto body = [](const QStringList& statements) { return statements.join(QStringLiteral("; ")); };
    const auto ofItem = [&](const QString& x, int s) {
        return QStringList{liteLoansOfItem(c, kByMonth, x, s), liteLoansOfItem(c, kByDay, x, s)};
    };
    const auto ofLoan = [&](const QString& x, const QString& loans, const QString& returned) {
        return QStringList{liteLoan(c, kByMonth, x, loans, returned), liteLoan(c, kByDay, x, loans, returned)};
    };
    // A copy that stays in its class changes one row: what it has now less what it had.
    QStringList stays;
    const QStringList now = copyValues(N, 1, e), before = copyValues(O, 1, e);
    for (qsizetype i = 0; i < now.size(); ++i)
        stays << QStringLiteral("(%1) - (%2)").arg(now[i], before[i]);
    return {
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3; END")
            .arg(triggerName(items, "_ins"), items,
                 body(QStringList{liteCopies(c, QStringLiteral("NEW.SortCode"), copyValues(N, 1, e),
                                             QStringLiteral("NEW.SortCode IS NOT NULL"))}
                      + ofItem(N, 1))),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3; END")
            .arg(triggerName(items, "_del"), items,
                 body(QStringList{liteCopies(c, QStringLiteral("OLD.SortCode"), copyValues(O, -1, e),
                                             QStringLiteral("OLD.SortCode IS NOT NULL"))}
                      + ofItem(O, -1))),
        // A copy lent, returned, written off or priced again in its class: one row. (Each trigger
        // a case of its own: SQLite readies every statement of a trigger that fires.)
        QStringLiteral(
            "CREATE TRIGGER %1 AFTER UPDATE OF SortCode, IsOut, BookPrice ON %2 WHEN OLD.SortCode = NEW.SortCode AND (%3) BEGIN %4; END")
            .arg(triggerName(items, "_upd"), items, liteCondition(holdingChanged(e)),
                 liteCopies(c, QStringLiteral("NEW.SortCode"), stays, QStringLiteral("1"))),
        // A copy given another class number (or none): out of the one, into the other.
        QStringLiteral(
            "CREATE TRIGGER %1 AFTER UPDATE OF SortCode ON %2 WHEN OLD.SortCode IS NOT NEW.SortCode BEGIN %3; %4; END")
            .arg(triggerName(items, "_cls"), items,
                 liteCopies(c, QStringLiteral("OLD.SortCode"), copyValues(O, -1, e),
                            QStringLiteral("OLD.SortCode IS NOT NULL")),
                 liteCopies(c, QStringLiteral("NEW.SortCode"), copyValues(N, 1, e),
                            QStringLiteral("NEW.SortCode IS NOT NULL"))),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF SortCode, Code ON %2 WHEN %3 BEGIN %4; END")
            .arg(triggerName(items, "_move"), items, liteCondition(kItemMoved), body(ofItem(O, -1) + ofItem(N, 1))),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN %3 BEGIN %4; END")
            .arg(triggerName(loanTable, "_ins"), loanTable, isLoan(N, TDbEngine::SQLite),
                 body(ofLoan(N, QStringLiteral("1"), returnedOf(N, TDbEngine::SQLite)))),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 WHEN %3 BEGIN %4; END")
            .arg(triggerName(loanTable, "_del"), loanTable, isLoan(O, TDbEngine::SQLite),
                 body(ofLoan(O, QStringLiteral("-1"), QStringLiteral("-(%1)").arg(returnedOf(O, TDbEngine::SQLite))))),
        // A return changes the returned of its day and month, nothing else.
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF State ON %2 WHEN %3 AND %4 <> %5 BEGIN %6; END")
            .arg(triggerName(loanTable, "_ret"), loanTable, kLoanReturned, returnedOf(O, TDbEngine::SQLite),
                 returnedOf(N, TDbEngine::SQLite),
                 body(ofLoan(N, QStringLiteral("0"),
                             QStringLiteral("(%1) - (%2)")
                                 .arg(returnedOf(N, TDbEngine::SQLite), returnedOf(O, TDbEngine::SQLite))))),
        QStringLiteral(
            "CREATE TRIGGER %1 AFTER UPDATE OF State, BorrowDate, Code ON %2 WHEN (%3) AND NOT (%4) BEGIN %5; END")
            .arg(triggerName(loanTable, "_upd"), loanTable, liteCondition(kLoanChanged),
                 QStringLiteral("COALESCE(%1, 0)").arg(kLoanReturned),
                 body(ofLoan(O, QStringLiteral("-1"), QStringLiteral("-(%1)").arg(returnedOf(O, TDbEngine::SQLite)))
                      + ofLoan(N, QStringLiteral("1"), returnedOf(N, TDbEngine::SQLite)))),
    };
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL: the triggers hold what they read and append deltas; the fold adds them up once a
// transaction, when it commits (see the header).

const QString kGuard = QStringLiteral("ItemCodeGuard");
const QString kFoldFunction = QStringLiteral("class_counts_fold");
// The transaction's setting: its number, a colon and the marks of the delta tables it wrote to.
const QString kFoldSetting = QStringLiteral("zerdo.class_fold");

// The delta tables: the copies of an item table, and the loans of a loan table by day (the fold
// makes their months).
QString holdingDelta(const TCounted& c)
{
    return latin(c.items) + QStringLiteral("ClassDelta");
}
QString loanDelta(const TCounted& c)
{
    return latin(c.loans) + QStringLiteral("ClassDelta");
}
// What version 10 had and this one has not: a delta table for each count table.
QStringList formerTables()
{
    QStringList out;
    for (const TCounted& c : kCounted)
        out << latin(c.loans) + QStringLiteral("ClassDayDelta");
    return out;
}

// Before a function writes to the delta table marked `mark`: whether its row will be the
// transaction's first (the function's variable `first`, which the row's First column takes), and
// the table noted in the setting.
QString askFold(char mark)
{
    return QStringLiteral("f := current_setting('%1', true); "
                          "IF f IS NULL OR split_part(f, ':', 1) <> txid_current()::text THEN "
                          "first := true; f := set_config('%1', txid_current()::text || ':%2', true); "
                          "ELSIF strpos(f, '%2') = 0 THEN f := set_config('%1', f || '%2', true); END IF")
        .arg(kFoldSetting, QString(QLatin1Char(mark)));
}

// After a function meant to write a delta and wrote none: when it was to be the first, the
// setting taken back.
QString noneWritten()
{
    return QStringLiteral("IF first THEN first := false; f := set_config('%1', '', true); END IF").arg(kFoldSetting);
}

// The copies `rows` gives (SortCode and the copy columns), summed by class.
QString holdingDeltas(const TCounted& c, const QString& rows)
{
    QStringList sums, nonZero;
    for (const QString& column : copyColumns()) {
        sums << QStringLiteral("sum(v.%1)").arg(column);
        nonZero << QStringLiteral("sum(v.%1) <> 0").arg(column);
    }
    return QStringLiteral(
               "%1; INSERT INTO %2 (First, %3) SELECT first, v.SortCode, %4 FROM (%5) v WHERE v.SortCode IS NOT NULL "
               "GROUP BY v.SortCode HAVING %6; IF FOUND THEN first := false; ELSE %7; END IF")
        .arg(askFold(c.copiesMark), holdingDelta(c), holdingColumns(), sums.join(QStringLiteral(", ")), rows,
             nonZero.join(QStringLiteral(" OR ")), noneWritten());
}

// The copy columns of the item row `x` counted `s` times, named.
QString holdingRows(const QString& x, int s)
{
    QStringList out{QStringLiteral("%1.SortCode AS SortCode").arg(x)};
    const QStringList values = copyValues(x, s, TDbEngine::PostgreSQL), columns = copyColumns();
    for (qsizetype i = 0; i < columns.size(); ++i)
        out << QStringLiteral("%1 AS %2").arg(values[i], columns[i]);
    return out.join(QStringLiteral(", "));
}

// The loans of many rows, `rows` (Day, Code, Loans, Returned), under their items' class numbers,
// in one statement: the items are held (FOR SHARE, in code order) as they are read, and a row
// held after waiting for its writer is read as that writer committed it. The codes without an
// item are left in `missing`; then the guard is waited for (items being catalogued under those
// codes) and their loans are counted again the same way, by a statement that sees what was
// committed meanwhile.
QString loanDeltas(const TCounted& c, const QString& rows)
{
    const auto counting = [&](const QString& codes) {
        return QStringLiteral(
                   "WITH h AS (SELECT h.Code, x.SortCode, x.Code IS NULL AS Missing FROM (SELECT DISTINCT v.Code FROM (%1) v "
                   "WHERE %2 ORDER BY 1) h LEFT JOIN LATERAL (SELECT k.Code, k.SortCode FROM %3 k WHERE k.Code = h.Code "
                   "FOR SHARE) x ON true), "
                   "d AS (INSERT INTO %4 (First, Day, SortCode, Loans, Returned) SELECT first, v.Day, h.SortCode, sum(v.Loans), "
                   "sum(v.Returned) FROM (%1) v JOIN h ON h.Code = v.Code WHERE h.SortCode IS NOT NULL GROUP BY 2, 3 "
                   "HAVING sum(v.Loans) <> 0 OR sum(v.Returned) <> 0 RETURNING 1) "
                   "SELECT (SELECT array_agg(h.Code) FROM h WHERE h.Missing), EXISTS (SELECT 1 FROM d) INTO missing, added")
            .arg(rows, codes, latin(c.items), loanDelta(c));
    };
    return QStringLiteral(
               "%1; %2; IF added THEN first := false; END IF; "
               "IF missing IS NOT NULL THEN LOCK TABLE %3 IN SHARE MODE; %4; IF added THEN first := false; END IF; END IF; %5")
        .arg(askFold(c.loansMark), counting(QStringLiteral("v.Code IS NOT NULL")), kGuard,
             counting(QStringLiteral("v.Code = ANY (missing)")), noneWritten());
}

QString loanRows(const QString& x, int s)
{
    return QStringLiteral("%1.BorrowDate AS Day, %1.Code AS Code, %2 1 AS Loans, %2 %3 AS Returned")
        .arg(x, sign(s), returnedOf(x, TDbEngine::PostgreSQL));
}

// The item k whose code is `code`, found by the index of the codes' lower case, whose entries
// compare byte by byte (the code's own index compares in any letter case, each time lowering both).
QString codeIs(const QString& code)
{
    return QStringLiteral("lower(k.Code::text) = lower(%1::text)").arg(code);
}

// One loan or two, row by row, in small statements (the desks write a loan at a time): the item
// of `code` held (FOR SHARE) and its class number read into `into`; without an item, the guard
// waited for and the item looked for again.
QString holdItem(const TCounted& c, const QString& code, const QString& into)
{
    const QString read = QStringLiteral("SELECT k.SortCode INTO %1 FROM %2 k WHERE %3 FOR SHARE")
                             .arg(into, latin(c.items), codeIs(code));
    return QStringLiteral("%1; IF NOT FOUND THEN LOCK TABLE %2 IN SHARE MODE; %1; END IF").arg(read, kGuard);
}

// The delta of a loan (`day`, `loans`, `returned`) under the class number `sortCode`, when it has one.
QString loanDeltaRow(const TCounted& c, const QString& sortCode, const QString& day, const QString& loans,
                     const QString& returned)
{
    return QStringLiteral(
               "IF %2 IS NOT NULL THEN INSERT INTO %1 (First, Day, SortCode, Loans, Returned) VALUES (first, %3, %2, %4, %5); "
               "first := false; END IF")
        .arg(loanDelta(c), sortCode, day, loans, returned);
}

// The loans `rows` (a VALUES list of Day, Loans, Returned) of the item of `code` under its class
// number, the item held as it is read, in one statement; `otherwise` when nothing was added (the
// item is not there, or has no class number).
QString loansOfOneItem(const TCounted& c, const QString& code, const QString& rows, const QString& otherwise)
{
    return QStringLiteral(
               "INSERT INTO %1 (First, Day, SortCode, Loans, Returned) SELECT first, v.Day, k.SortCode, v.Loans, v.Returned FROM "
               "(SELECT k.SortCode FROM %2 k WHERE %3 FOR SHARE) k, (VALUES %4) v (Day, Loans, Returned) "
               "WHERE k.SortCode IS NOT NULL; IF FOUND THEN first := false; ELSE %5; END IF")
        .arg(loanDelta(c), latin(c.items), codeIs(code), rows, otherwise);
}

// A loan row's change: the loan as it was (`oc` when it counted) out, as it is (`nc`) in.
QString loanChange(const TCounted& c)
{
    const QString oldOut = loanDeltaRow(c, QStringLiteral("so"), QStringLiteral("OLD.BorrowDate"), QStringLiteral("-1"),
                                        QStringLiteral("-ro"));
    const QString newIn = loanDeltaRow(c, QStringLiteral("sn"), QStringLiteral("NEW.BorrowDate"), QStringLiteral("1"),
                                       QStringLiteral("rn"));
    // Each item held, in code order, then each loan counted.
    const QString general =
        QStringLiteral(
            "IF oc AND nc AND NEW.Code < OLD.Code THEN %1; %2; ELSE IF oc THEN %2; END IF; IF nc THEN %1; END IF; END IF; "
            "IF oc THEN %3; END IF; IF nc THEN %4; END IF")
            .arg(holdItem(c, QStringLiteral("NEW.Code"), QStringLiteral("sn")),
                 holdItem(c, QStringLiteral("OLD.Code"), QStringLiteral("so")), oldOut, newIn);
    return QStringLiteral("oc := COALESCE(%1, false); nc := COALESCE(%2, false); ro := %3; rn := %4; "
                          "IF NOT (oc OR nc) THEN RETURN NULL; END IF; %5; "
                          // A return or a new date of the same item's loan: one item, one statement.
                          "IF oc AND nc AND OLD.Code = NEW.Code THEN "
                          "IF OLD.BorrowDate = NEW.BorrowDate THEN IF rn <> ro THEN %6; END IF; ELSE %7; END IF; "
                          // Another item, or a loan that begins or ends counting.
                          "ELSE %8; END IF; %9")
        .arg(isLoan(QStringLiteral("OLD"), TDbEngine::PostgreSQL), isLoan(QStringLiteral("NEW"), TDbEngine::PostgreSQL),
             returnedOf(QStringLiteral("OLD"), TDbEngine::PostgreSQL),
             returnedOf(QStringLiteral("NEW"), TDbEngine::PostgreSQL), askFold(c.loansMark),
             loansOfOneItem(c, QStringLiteral("NEW.Code"), QStringLiteral("(NEW.BorrowDate, 0, rn - ro)"), general),
             loansOfOneItem(c, QStringLiteral("NEW.Code"),
                            QStringLiteral("(OLD.BorrowDate, -1, -ro), (NEW.BorrowDate, 1, rn)"), general),
             general, noneWritten());
}

// The loans of a statement's transition table `x`, with `s` (+1 or -1): a single row by itself,
// more rows in one statement.
QString loansOfStatement(const TCounted& c, const QString& x, int s)
{
    const QString one = sign(s) + QStringLiteral("1"), returned = sign(s) + QStringLiteral("rr");
    return QStringLiteral(
               "SELECT count(*), min(%1.Code), min(%1.BorrowDate), min(%3) INTO cnt, rc, rd, rr FROM %1 WHERE %2; "
               "IF cnt = 1 THEN %4; %5; %6; ELSIF cnt > 1 THEN %7; END IF")
        .arg(x, isLoan(x, TDbEngine::PostgreSQL), returnedOf(x, TDbEngine::PostgreSQL), askFold(c.loansMark),
             loansOfOneItem(c, QStringLiteral("rc"), QStringLiteral("(rd, %1, %2)").arg(one, returned),
                            QStringLiteral("%1; %2").arg(
                                holdItem(c, QStringLiteral("rc"), QStringLiteral("sc")),
                                loanDeltaRow(c, QStringLiteral("sc"), QStringLiteral("rd"), one, returned))),
             noneWritten(),
             loanDeltas(c, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                               .arg(loanRows(x, s), x, isLoan(x, TDbEngine::PostgreSQL))));
}

// The loans of the items `rows` gives (Code, SortCode, Sign) under those class numbers.
QString loansOfItemsDeltas(const TCounted& c, const QString& rows)
{
    return QStringLiteral(
               "%1; INSERT INTO %2 (First, Day, SortCode, Loans, Returned) SELECT first, b.BorrowDate, v.SortCode, sum(v.Sign), "
               "sum(v.Sign * %3) FROM (%4) v JOIN %5 b ON b.Code = v.Code WHERE v.SortCode IS NOT NULL AND %6 "
               "GROUP BY 2, 3 HAVING sum(v.Sign) <> 0 OR sum(v.Sign * %3) <> 0; IF FOUND THEN first := false; ELSE %7; END IF")
        .arg(askFold(c.loansMark), loanDelta(c), returnedOf(QStringLiteral("b"), TDbEngine::PostgreSQL), rows,
             latin(c.loans), isLoan(QStringLiteral("b"), TDbEngine::PostgreSQL), noneWritten());
}

// An item row's copy moved: out of its class and state as it was, into those it has, in one
// small statement; the state and price worked out once by the function, each column of the
// copies from them.
QString copyChange(const TCounted& c)
{
    const TDbEngine e = TDbEngine::PostgreSQL;
    // The copies of the row in the state `state` with the price `price` (variables), counted `s` times.
    const auto row = [](const QString& state, const QString& price, int s) {
        QStringList out;
        for (const TCountedState k : kStates)
            out << QStringLiteral("%1CASE WHEN %2 = %3 THEN 1 ELSE 0 END").arg(sign(s), state).arg(int(k));
        for (const TCountedState k : kStates)
            out << QStringLiteral("%1CASE WHEN %2 = %3 THEN %4 ELSE 0 END").arg(sign(s), state).arg(int(k)).arg(price);
        return out;
    };
    const QStringList out = row(QStringLiteral("os"), QStringLiteral("op"), -1),
                      in = row(QStringLiteral("ns"), QStringLiteral("np"), 1);
    QStringList stays;
    for (qsizetype i = 0; i < out.size(); ++i)
        stays << QStringLiteral("%1 %2").arg(in[i], out[i]);   // "CASE ... END -CASE ... END"
    const QString insert = QStringLiteral("INSERT INTO %1 (First, %2) VALUES ").arg(holdingDelta(c), holdingColumns());
    const QString values = QStringLiteral("(first, %1, %2)");
    const auto stateOf = [e](const QString& x) {
        return QStringLiteral("CASE WHEN %1 = %2 THEN %3 WHEN %1 = %4 THEN %5 ELSE %6 END")
            .arg(word(x, "IsOut", e), quoted(ItemState::OnLoan))
            .arg(int(TCountedState::OnLoan))
            .arg(quoted(ItemState::WrittenOff))
            .arg(int(TCountedState::WrittenOff))
            .arg(int(TCountedState::InLibrary));
    };
    return QStringLiteral(
               "os := %1; ns := %2; op := %3; np := %4; "
               "IF (OLD.SortCode IS DISTINCT FROM NEW.SortCode OR os <> ns OR op <> np) "
               "AND (OLD.SortCode IS NOT NULL OR NEW.SortCode IS NOT NULL) THEN %5; "
               "IF OLD.SortCode = NEW.SortCode THEN %6%7; "
               "ELSIF NEW.SortCode IS NULL THEN %6%8; ELSIF OLD.SortCode IS NULL THEN %6%9; ELSE %6%8, %9; END IF; "
               "first := false; END IF")
        .arg(stateOf(QStringLiteral("OLD")), stateOf(QStringLiteral("NEW")), priceOf(QStringLiteral("OLD"), e),
             priceOf(QStringLiteral("NEW"), e), askFold(c.copiesMark), insert,
             values.arg(QStringLiteral("NEW.SortCode"), stays.join(QStringLiteral(", "))),
             values.arg(QStringLiteral("OLD.SortCode"), out.join(QStringLiteral(", "))),
             values.arg(QStringLiteral("NEW.SortCode"), in.join(QStringLiteral(", "))));
}

// The functions' statements are planned once and run again: the program's sessions plan each run
// of their own statements for its values (TDbConnection), which the triggers' small statements
// would pay at every row.
const QString kPlannedOnce = QStringLiteral("SET plan_cache_mode = force_generic_plan ");

// A trigger's function. A statement's trigger (`table` its transition table) returns at once
// when the statement met no row.
QString pgFunction(const QString& name, const QString& table, const QStringList& statements)
{
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %4AS $$ "
               "DECLARE missing CITEXT[]; added BOOLEAN; first BOOLEAN := false; f TEXT; cnt BIGINT; "
               "sc CITEXT; so CITEXT; sn CITEXT; rc CITEXT; rd DATE; rr INTEGER; ro INTEGER; rn INTEGER; oc BOOLEAN; nc BOOLEAN; "
               "os INTEGER; ns INTEGER; op BIGINT; np BIGINT; BEGIN %2%3; RETURN NULL; END $$")
        .arg(name,
             table.isEmpty() ? QString()
                             : QStringLiteral("IF NOT EXISTS (SELECT 1 FROM %1) THEN RETURN NULL; END IF; ").arg(table),
             statements.join(QStringLiteral("; ")), kPlannedOnce);
}

QString functionName(const QString& trigger)
{
    return trigger.mid(3);   // without "tr_"
}

QString guardFor(const char* mode)
{
    return QStringLiteral("LOCK TABLE %1 IN %2 MODE").arg(kGuard, latin(mode));
}

// A row's columns changed (any of them).
QString changed(const QStringList& columns)
{
    QStringList any;
    for (const QString& column : columns)
        any << QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1").arg(column);
    return any.join(QStringLiteral(" OR "));
}

QStringList pgTriggers(const TCounted& c)
{
    const QString items = latin(c.items), loanTable = latin(c.loans);
    QStringList out;
    // Inserts and deletes, of one row or of a whole table (imports, the clearing): the rows of
    // each statement at once, summed by class.
    const auto statementTrigger = [&](const QString& table, const char* suffix, const char* event,
                                      const QStringList& body) {
        const QString name = triggerName(table, suffix);
        const bool inserted = qstrcmp(event, "INSERT") == 0;
        out << pgFunction(functionName(name), inserted ? QStringLiteral("n") : QStringLiteral("o"), body)
            << QStringLiteral(
                   "CREATE TRIGGER %1 AFTER %2 ON %3 REFERENCING %4 TABLE AS %5 FOR EACH STATEMENT EXECUTE FUNCTION %6()")
                   .arg(name, latin(event), table, inserted ? QStringLiteral("NEW") : QStringLiteral("OLD"),
                        inserted ? QStringLiteral("n") : QStringLiteral("o"), functionName(name));
    };
    // Updates: each row on its own, the function returning at once when nothing that counts
    // changed. (A condition on the trigger would be read from the catalogue and readied again by
    // every statement that may fire it, which costs the desks more than it saves them.)
    const auto rowTrigger = [&](const QString& table, const QStringList& columns, const QStringList& body) {
        const QString name = triggerName(table, "_upd");
        out << pgFunction(functionName(name), QString(),
                          QStringList{QStringLiteral("IF NOT (%1) THEN RETURN NULL; END IF").arg(changed(columns))}
                              + body)
            << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()")
                   .arg(name, columns.join(QStringLiteral(", ")), table, functionName(name));
    };
    const QString n = QStringLiteral("n"), o = QStringLiteral("o");

    // Items catalogued: their copies, and the loans of their codes, once the loans being written
    // of codes without an item are (the guard).
    statementTrigger(items, "_ins", "INSERT",
                     {guardFor("ROW EXCLUSIVE"),
                      holdingDeltas(c, QStringLiteral("SELECT %1 FROM n").arg(holdingRows(n, 1))),
                      loansOfItemsDeltas(c, QStringLiteral("SELECT n.Code, n.SortCode, 1 AS Sign FROM n"))});
    // Items deleted: their rows, held, keep the loans' writers of their codes waiting.
    statementTrigger(items, "_del", "DELETE",
                     {holdingDeltas(c, QStringLiteral("SELECT %1 FROM o").arg(holdingRows(o, -1))),
                      loansOfItemsDeltas(c, QStringLiteral("SELECT o.Code, o.SortCode, -1 AS Sign FROM o"))});
    // An item's state, price, class number or code changed: its copy, and its loans when they
    // move; a new code may be one that loans are being written of.
    rowTrigger(
        items,
        {QStringLiteral("SortCode"), QStringLiteral("IsOut"), QStringLiteral("BookPrice"), QStringLiteral("Code")},
        {copyChange(c),
         QStringLiteral("IF (%1) THEN IF OLD.Code IS DISTINCT FROM NEW.Code THEN %2; END IF; %3; END IF")
             .arg(kItemMoved, guardFor("ROW EXCLUSIVE"),
                  loansOfItemsDeltas(c, QStringLiteral("SELECT OLD.Code AS Code, OLD.SortCode AS SortCode, -1 AS Sign "
                                                       "UNION ALL SELECT NEW.Code, NEW.SortCode, 1")))});

    // Loans written: their items held as their class numbers are read.
    statementTrigger(loanTable, "_ins", "INSERT", {loansOfStatement(c, n, 1)});
    statementTrigger(loanTable, "_del", "DELETE", {loansOfStatement(c, o, -1)});
    rowTrigger(loanTable, {QStringLiteral("State"), QStringLiteral("BorrowDate"), QStringLiteral("Code")},
               {loanChange(c)});
    return out;
}

// Adds the rows of `deltas` (a data-modifying WITH query taking this transaction's delta rows) to
// the count table `counts`, grouped by `keys` (expressions of the delta's columns giving the
// count's key columns in their order), the count rows taken in key order.
QString foldInto(const QString& counts, const QString& keyColumns, const QString& keys, const QString& deltas,
                 const QStringList& sums)
{
    QStringList summed, added, nonZero;
    for (const QString& s : sums) {
        summed << QStringLiteral("sum(%1)").arg(s);
        added << QStringLiteral("%1 = c.%1 + excluded.%1").arg(s);
        nonZero << QStringLiteral("sum(%1) <> 0").arg(s);
    }
    return QStringLiteral("INSERT INTO %1 AS c (%2, %3) SELECT %4, %5 FROM %6 GROUP BY %4 HAVING %7 ORDER BY %4 "
                          "ON CONFLICT (%2) DO UPDATE SET %8")
        .arg(counts, keyColumns, sums.join(QStringLiteral(", ")), keys, summed.join(QStringLiteral(", ")), deltas,
             nonZero.join(QStringLiteral(" OR ")), added.join(QStringLiteral(", ")));
}

// The fold: the transaction's deltas taken out of the delta tables its setting names and added to
// the counts, one statement for each kind of item. Every transaction takes the count tables in
// the same order. A setting not of this transaction (changed by hand) folds every delta table.
QStringList pgFold()
{
    QStringList folds;
    const QStringList loans{QStringLiteral("Loans"), QStringLiteral("Returned")};
    for (const TCounted& c : kCounted) {
        const QString takeCopies =
            QStringLiteral("dc AS (DELETE FROM %1 WHERE Tx = own RETURNING %2)").arg(holdingDelta(c), holdingColumns());
        const QString addCopies = foldInto(TClassCounts::HoldingsTable(latin(c.items)), QStringLiteral("SortCode"),
                                           QStringLiteral("SortCode"), QStringLiteral("dc"), copyColumns());
        const QString takeLoans =
            QStringLiteral("dl AS (DELETE FROM %1 WHERE Tx = own RETURNING Day, SortCode, Loans, Returned)")
                .arg(loanDelta(c));
        const QString addMonths =
            foldInto(countTable(kByMonth, c.loans), latin(kByMonth.keys),
                     kByMonth.key(QStringLiteral("Day"), TDbEngine::PostgreSQL) + QStringLiteral(", SortCode"),
                     QStringLiteral("dl"), loans);
        const QString addDays =
            foldInto(countTable(kByDay, c.loans), latin(kByDay.keys), latin(kByDay.keys), QStringLiteral("dl"), loans);
        const QString copiesMark = QStringLiteral("strpos(f, '%1') > 0").arg(QLatin1Char(c.copiesMark));
        const QString loansMark = QStringLiteral("strpos(f, '%1') > 0").arg(QLatin1Char(c.loansMark));
        folds << QStringLiteral("IF %1 AND %2 THEN WITH %3, ac AS (%4), %5, am AS (%6) %7; "
                                "ELSIF %1 THEN WITH %3 %4; ELSIF %2 THEN WITH %5, am AS (%6) %7; END IF")
                     .arg(copiesMark, loansMark, takeCopies, addCopies, takeLoans, addMonths, addDays);
    }
    QString all;
    for (const TCounted& c : kCounted)
        all += QString(QLatin1Char(c.copiesMark)) + QLatin1Char(c.loansMark);
    QStringList out{QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %5AS $$ "
                                   "DECLARE own BIGINT := txid_current(); f TEXT := current_setting('%2', true); BEGIN "
                                   "IF f IS NULL OR split_part(f, ':', 1) <> own::text THEN f := '%3'; END IF; "
                                   // Cleared, so that deltas after a fold the transaction asked for at once
                                   // (SET CONSTRAINTS ... IMMEDIATE) are the first of another.
                                   "PERFORM set_config('%2', '', true); %4; RETURN NULL; END $$")
                        .arg(kFoldFunction, kFoldSetting, all, folds.join(QStringLiteral("; ")), kPlannedOnce)};
    for (const TCounted& c : kCounted)
        for (const QString& delta : {holdingDelta(c), loanDelta(c)})
            out << QStringLiteral(
                       "CREATE CONSTRAINT TRIGGER tr_%1_fold AFTER INSERT ON %2 DEFERRABLE INITIALLY DEFERRED "
                       "FOR EACH ROW WHEN (NEW.First) EXECUTE FUNCTION %3()")
                       .arg(delta.toLower(), delta, kFoldFunction);
    return out;
}

QStringList tableStatements(TDbEngine engine)
{
    const bool lite = isLite(engine);
    const QString tail = lite ? QStringLiteral(" WITHOUT ROWID") : QString();
    QStringList out;
    for (const TCounted& c : kCounted) {
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (SortCode))%3")
                   .arg(TClassCounts::HoldingsTable(latin(c.items)), copyColumnsDefined(engine), tail);
        for (const TLoanCount& n : kLoanCounts)
            out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3))%4")
                       .arg(countTable(n, c.loans), loanColumns(latin(n.keys).section(u',', 0, 0), engine),
                            latin(n.keys), tail);
    }
    if (lite)
        return out;
    // Rows that never outlive their transaction: not written to the server's log.
    const auto delta = [&](const QString& table, const QString& columns) {
        out << QStringLiteral("CREATE UNLOGGED TABLE IF NOT EXISTS %1 (Tx BIGINT NOT NULL DEFAULT txid_current(), "
                              "First BOOLEAN NOT NULL DEFAULT false, %2)")
                   .arg(table, columns)
            << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_tx ON %2 (Tx)").arg(table.toLower(), table);
    };
    for (const TCounted& c : kCounted) {
        delta(holdingDelta(c), copyColumnsDefined(engine));
        delta(loanDelta(c), loanColumns(QStringLiteral("Day"), engine));
    }
    // Never holds a row: its lock is all it is for.
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Id INTEGER)").arg(kGuard);
    return out;
}

QStringList triggerStatements(TDbEngine engine)
{
    QStringList out;
    for (const TCounted& c : kCounted)
        out << (isLite(engine) ? liteTriggers(c) : pgTriggers(c));
    if (!isLite(engine))
        out << pgFold();
    return out;
}

// The triggers the database has of the counts, and the number it should have.
int triggersThere(TDbConnection& conn)
{
    QStringList names;
    for (const TTrigger& t : triggers())
        names << quoted(t.name);
    for (const TCounted& c : kCounted)
        for (const QString& delta : {holdingDelta(c), loanDelta(c)})
            names << quoted(QStringLiteral("tr_%1_fold").arg(delta.toLower()));
    const QString sql =
        isLite(conn.engine())
            ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%1)")
            : QStringLiteral("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal AND tgname IN (%1)");
    return conn.scalar(sql.arg(names.join(u','))).toInt();
}

int triggersExpected(TDbEngine engine)
{
    // SQLite: five of each item table and four of each loan table; PostgreSQL: three and
    // three, and the fold's of each delta table.
    return isLite(engine) ? 18 : 16;
}

} // namespace

QString TClassCounts::HoldingsTable(const QString& items)
{
    for (const TCounted& c : kCounted)
        if (latin(c.items).compare(items, Qt::CaseInsensitive) == 0)
            return latin(c.items) + QStringLiteral("ClassCount");
    return {};
}

QString TClassCounts::CopiesColumn(TCountedState state)
{
    switch (state) {
    case TCountedState::OnLoan: return QStringLiteral("OnLoan");
    case TCountedState::WrittenOff: return QStringLiteral("WrittenOff");
    case TCountedState::InLibrary: break;
    }
    return QStringLiteral("InLibrary");
}

QString TClassCounts::PriceColumn(TCountedState state)
{
    return CopiesColumn(state) + QStringLiteral("Price");
}

QString TClassCounts::LoansTable(const QString& loans)
{
    for (const TCounted& c : kCounted)
        if (latin(c.loans).compare(loans, Qt::CaseInsensitive) == 0)
            return countTable(kByMonth, c.loans);
    return {};
}

QString TClassCounts::DayLoansTable(const QString& loans)
{
    for (const TCounted& c : kCounted)
        if (latin(c.loans).compare(loans, Qt::CaseInsensitive) == 0)
            return countTable(kByDay, c.loans);
    return {};
}

QStringList TClassCounts::Tables(TDbEngine engine)
{
    QStringList out;
    for (const TCounted& c : kCounted) {
        out << HoldingsTable(latin(c.items));
        for (const TLoanCount& n : kLoanCounts)
            out << countTable(n, c.loans);
    }
    if (!isLite(engine)) {
        for (const TCounted& c : kCounted)
            out << holdingDelta(c) << loanDelta(c);
        out << kGuard;
    }
    return out;
}

QString TClassCounts::ItemCodeGuard()
{
    return kGuard;
}

QDate TClassCounts::MonthOf(const QDate& date)
{
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QStringList TClassCounts::CreateStatements(TDbEngine engine)
{
    return tableStatements(engine) << triggerStatements(engine);
}

void TClassCounts::DropTriggers(TDbConnection& conn)
{
    const bool lite = isLite(conn.engine());
    for (const TTrigger& t : triggers())
        conn.execDirect(lite ? QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(t.name)
                             : QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(t.name, t.table));
    if (lite)
        return;
    for (const TTrigger& t : triggers())
        conn.execDirect(QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(functionName(t.name)));
    for (const TCounted& c : kCounted)
        for (const QString& delta : {holdingDelta(c), loanDelta(c)})
            conn.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_fold ON %2").arg(delta.toLower(), delta));
}

void TClassCounts::Rebuild(TDbConnection& conn)
{
    std::unique_ptr<TTransaction> tx;
    if (!conn.inTransaction())
        tx = std::make_unique<TTransaction>(conn);
    const TDbEngine engine = conn.engine();
    DropTriggers(conn);
    // The delta tables go with their fold triggers.
    for (const QString& table : Tables(engine) + (isLite(engine) ? QStringList() : formerTables()))
        conn.execDirect(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    for (const QString& sql : tableStatements(engine))
        conn.execDirect(sql);
    // Each table filled in key order, so it is written front to back.
    for (const TCounted& c : kCounted) {
        const QString h = HoldingsTable(latin(c.items));
        conn.execDirect(
            QStringLiteral("INSERT INTO %1 (%2) %3 ORDER BY 1").arg(h, holdingColumns(), countedHoldings(c, engine)));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(h));
        // The loans by day from the loans, those by month from the days.
        const QString days = countTable(kByDay, c.loans), months = countTable(kByMonth, c.loans);
        conn.execDirect(QStringLiteral("INSERT INTO %1 (%2) %3 ORDER BY 1, 2")
                            .arg(days, latin(kByDay.columns), countedDays(c, engine)));
        conn.execDirect(QStringLiteral("INSERT INTO %1 (%2) %3 ORDER BY 1, 2")
                            .arg(months, latin(kByMonth.columns), countedMonths(days, engine)));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(days));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(months));
    }
    for (const QString& sql : triggerStatements(engine))
        conn.execDirect(sql);
    if (tx)
        tx->commit();
}

void TClassCounts::UpgradeWaitingTriggers(TDbConnection& conn)
{
    // Version 10 counted the copies a row for each class and state.
    const bool former =
        isLite(conn.engine())
            ? conn.scalar(QStringLiteral(
                              "SELECT count(*) FROM pragma_table_info('BookinfoClassCount') WHERE name = 'State'"))
                      .toInt()
                  > 0
            : conn.scalar(QStringLiteral(
                              "SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema() "
                              "AND table_name = 'bookinfoclasscount' AND column_name = 'state'"))
                      .toInt()
                  > 0;
    if (former)
        Rebuild(conn);
}

QList<TClassCountDifference> TClassCounts::Recount(TDbConnection& conn)
{
    const TDbEngine engine = conn.engine();
    TTransaction tx(conn);
    if (!isLite(engine)) {
        // Every writer of the items and loans done (its deltas folded) and the next one waiting
        // until the counts are right; readers go on.
        QStringList tables;
        for (const TCounted& c : kCounted)
            tables << latin(c.items) << latin(c.loans);
        conn.execDirect(QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(tables.join(QStringLiteral(", "))));
        // A delta that another transaction committed, which none does, would be counted by none.
        for (const TCounted& c : kCounted)
            for (const QString& delta : {holdingDelta(c), loanDelta(c)})
                conn.execDirect(QStringLiteral("DELETE FROM %1").arg(delta));
    }
    if (triggersThere(conn) < triggersExpected(engine)) {
        DropTriggers(conn);
        for (const QString& sql : triggerStatements(engine))
            conn.execDirect(sql);
    }
    QList<TClassCountDifference> out;
    // A count table next to the counts of the rows (the table `counted`, keyed and named as the
    // kept one, so that the two meet by their keys: a million copies' days are hundreds of
    // thousands of rows); a key on one side only is 0 on the other. The keys: the class number of copies, or the date and
    // class number of loans (`dated`).
    const auto compare = [&](const QString& table, const QStringList& keys, const QStringList& values,
                             const QString& counted, bool dated) {
        QStringList on, key, kept, fresh, differ;
        for (const QString& k : keys) {
            on << QStringLiteral("k.%1 = c.%1").arg(k);
            key << QStringLiteral("COALESCE(k.%1, c.%1)").arg(k);
        }
        for (const QString& v : values) {
            kept << QStringLiteral("COALESCE(k.%1, 0)").arg(v);
            fresh << QStringLiteral("COALESCE(c.%1, 0)").arg(v);
            differ << QStringLiteral("COALESCE(k.%1, 0) <> COALESCE(c.%1, 0)").arg(v);
        }
        QList<TClassCountDifference> found;
        for (auto q = conn.exec(
                 QStringLiteral("SELECT %1, %2, %3 FROM %4 k FULL OUTER JOIN %5 c ON %6 WHERE %7 ORDER BY %8")
                     .arg(key.join(QStringLiteral(", ")), kept.join(QStringLiteral(", ")),
                          fresh.join(QStringLiteral(", ")), table, counted, on.join(QStringLiteral(" AND ")),
                          differ.join(QStringLiteral(" OR ")), dated ? QStringLiteral("1, 2") : QStringLiteral("1")));
             q.next();) {
            TClassCountDifference d;
            d.table = table;
            d.columns = values;
            if (dated)
                d.date = TDbConnection::toDate(q.value(0));
            d.sortCode = q.value(dated ? 1 : 0).toString();
            const int first = int(keys.size());
            for (int i = 0; i < values.size(); ++i) {
                d.kept << q.value(first + i).toLongLong();
                d.counted << q.value(first + int(values.size()) + i).toLongLong();
            }
            found << d;
        }
        // Each one set to what the rows give.
        QStringList set;
        for (const QString& v : values)
            set << QStringLiteral("%1 = excluded.%1").arg(v);
        const QString upsert =
            QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4%5) ON CONFLICT (%2) DO UPDATE SET %6")
                .arg(table, keys.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                     dated ? conn.dialect().dateParam() + QStringLiteral(", ?") : QStringLiteral("?"),
                     QString(QStringLiteral(", ?")).repeated(values.size()), set.join(QStringLiteral(", ")));
        for (const TClassCountDifference& d : std::as_const(found)) {
            QVariantList bound;
            if (dated)
                bound << d.date;
            bound << d.sortCode;
            for (const qint64 v : d.counted)
                bound << v;
            conn.exec(upsert, bound);
        }
        out << found;
    };
    const QStringList loanValues{QStringLiteral("Loans"), QStringLiteral("Returned")};
    // The loans by day counted once, for the days and the months.
    const QString holdings = QStringLiteral("zerdo_counted_holdings"), days = QStringLiteral("zerdo_counted_days"),
                  months = QStringLiteral("zerdo_counted_months");
    const auto keyedTable = [&](const QString& name, const QString& date) {
        conn.execDirect(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2, PRIMARY KEY (%3, SortCode))")
                            .arg(name, loanColumns(date, engine), date));
    };
    for (const TCounted& c : kCounted) {
        conn.execDirect(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2, PRIMARY KEY (SortCode))")
                            .arg(holdings, copyColumnsDefined(engine)));
        conn.execDirect(
            QStringLiteral("INSERT INTO %1 (%2) %3").arg(holdings, holdingColumns(), countedHoldings(c, engine)));
        compare(HoldingsTable(latin(c.items)), {QStringLiteral("SortCode")}, copyColumns(), holdings, false);
        keyedTable(days, QStringLiteral("Day"));
        conn.execDirect(
            QStringLiteral("INSERT INTO %1 (Day, SortCode, Loans, Returned) %2").arg(days, countedDays(c, engine)));
        keyedTable(months, QStringLiteral("Month"));
        conn.execDirect(QStringLiteral("INSERT INTO %1 (Month, SortCode, Loans, Returned) %2")
                            .arg(months, countedMonths(days, engine)));
        compare(countTable(kByMonth, c.loans), {QStringLiteral("Month"), QStringLiteral("SortCode")}, loanValues,
                months, true);
        compare(countTable(kByDay, c.loans), {QStringLiteral("Day"), QStringLiteral("SortCode")}, loanValues, days,
                true);
        for (const QString& t : {holdings, days, months})
            conn.execDirect(QStringLiteral("DROP TABLE %1").arg(t));
    }
    tx.commit();
    return out;
}

QString TClassCounts::Describe(const TClassCountDifference& d)
{
    // "册数 2，应为 3": what is kept, then what the rows give.
    QStringList parts;
    const auto pair = [&](const QString& what, qsizetype i, bool money) {
        if (d.kept.value(i) == d.counted.value(i))
            return;
        const auto shown = [money](qint64 v) { return money ? TMoney::fromUnits(v).toString(4) : QString::number(v); };
        parts << QStringLiteral("%1 %2，应为 %3").arg(what, shown(d.kept.value(i)), shown(d.counted.value(i)));
    };
    for (const TCounted& c : kCounted) {
        const QString kind = QString::fromUtf8(c.name);
        if (d.table == HoldingsTable(latin(c.items))) {
            static const char* const states[] = {"在馆", "外借", "报废"};
            for (int s = 0; s < 3; ++s) {
                pair(QString::fromUtf8(states[s]) + QStringLiteral("册数"), s, false);
                pair(QString::fromUtf8(states[s]) + QStringLiteral("金额"), 3 + s, true);
            }
            return QStringLiteral("%1馆藏 %2：%3").arg(kind, d.sortCode, parts.join(QStringLiteral("；")));
        }
        const bool byMonth = d.table == countTable(kByMonth, c.loans);
        if (byMonth || d.table == countTable(kByDay, c.loans)) {
            pair(QStringLiteral("借书数"), 0, false);
            pair(QStringLiteral("已还数"), 1, false);
            return QStringLiteral("%1借阅 %2 %3：%4")
                .arg(kind, d.date.toString(byMonth ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd")),
                     d.sortCode, parts.join(QStringLiteral("；")));
        }
    }
    return d.table;
}

QString TClassCounts::RecountNote(const QList<TClassCountDifference>& differed)
{
    if (differed.isEmpty())
        return QStringLiteral("分类统计与记录相符。");
    // A list the box can show whole.
    constexpr qsizetype shown = 10;
    QStringList lines{QStringLiteral("分类统计与记录不符，已按记录重新统计（共%1处）：").arg(differed.size())};
    for (qsizetype i = 0; i < differed.size() && i < shown; ++i)
        lines << Describe(differed[i]);
    if (differed.size() > shown)
        lines << QStringLiteral("……");
    return lines.join(u'\n');
}
