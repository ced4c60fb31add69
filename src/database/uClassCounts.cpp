#include "uClassCounts.h"

#include "uItemKind.h"
#include "uMoney.h"
#include "uSqlTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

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
    // copies, of the loans (see askFold), the first key of the advisory locks that guard the
    // item codes one by one (CodeGuard), and that of the pair guarding every code of the kind.
    char copiesMark, loansMark;
    int guardKey, kindGuardKey;
};
constexpr TCounted kCounted[] = {{"Bookinfo", "Borrowinfo", "图书", 'a', 'c', 0x7A640001, 0x7A640021},
                                 {"Magzinfo", "Borrowinfo1", "期刊", 'b', 'd', 0x7A640002, 0x7A640022}};

constexpr TCountedState kStates[] = {TCountedState::InLibrary, TCountedState::OnLoan, TCountedState::WrittenOff};

const TCounted* countedOf(const QString& items)
{
    for (const TCounted& c : kCounted)
        if (latin(c.items).compare(items, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The tables of a kind of item.
QString holdingsOf(const TCounted& c)
{
    return latin(c.items) + QStringLiteral("ClassCount");
}
QString monthsOf(const TCounted& c)
{
    return latin(c.loans) + QStringLiteral("ClassCount");
}
QString daysOf(const TCounted& c)
{
    return latin(c.loans) + QStringLiteral("ClassDayCount");
}
// PostgreSQL: the delta tables, the copies of an item table and the loans of a loan table by day
// (the fold makes their months), and the epochs of the kinds.
QString holdingDeltaOf(const TCounted& c)
{
    return latin(c.items) + QStringLiteral("ClassDelta");
}
QString loanDeltaOf(const TCounted& c)
{
    return latin(c.loans) + QStringLiteral("ClassDelta");
}
const QString kEpochs = QStringLiteral("ClassCountEpoch");

// What earlier versions had and this one has not: a delta table for each count table (10), the
// table whose lock guarded every item code at once (11).
QStringList formerTables()
{
    QStringList out;
    for (const TCounted& c : kCounted)
        out << latin(c.loans) + QStringLiteral("ClassDayDelta");
    return out << QStringLiteral("ItemCodeGuard");
}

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

// The names and words every statement of a kind of item may use.
TSqlTemplate kindParts(const TCounted& c)
{
    return TSqlTemplate({})
        .with(QStringLiteral("items"), latin(c.items))
        .with(QStringLiteral("loans"), latin(c.loans))
        .with(QStringLiteral("holdings"), holdingsOf(c))
        .with(QStringLiteral("months"), monthsOf(c))
        .with(QStringLiteral("days"), daysOf(c))
        .with(QStringLiteral("holdingDelta"), holdingDeltaOf(c))
        .with(QStringLiteral("loanDelta"), loanDeltaOf(c))
        .with(QStringLiteral("epochs"), kEpochs)
        .with(QStringLiteral("copiesMark"), QString(QLatin1Char(c.copiesMark)))
        .with(QStringLiteral("loansMark"), QString(QLatin1Char(c.loansMark)))
        .with(QStringLiteral("guardKey"), QString::number(c.guardKey))
        .with(QStringLiteral("kindGuardKey"), QString::number(c.kindGuardKey))
        .with(QStringLiteral("onLoan"), quoted(ItemState::OnLoan))
        .with(QStringLiteral("writtenOff"), quoted(ItemState::WrittenOff))
        .with(QStringLiteral("open"), quoted(LoanState::Open))
        .with(QStringLiteral("returned"), quoted(LoanState::Returned));
}

QString sqlOf(const TCounted& c, const QString& text, const TSqlTemplate& own = TSqlTemplate({}))
{
    return TSqlTemplate(text).with(kindParts(c)).with(own).text();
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

QString sign(int s)
{
    return s < 0 ? QStringLiteral("-") : QString();
}

// The values of copyColumns() for the item row `x` counted `s` times (+1 or -1).
QStringList copyValues(const QString& x, int s, TDbEngine engine)
{
    QStringList out;
    for (const TCountedState state : kStates)
        out << sign(s) + isIn(x, state, engine);
    for (const TCountedState state : kStates)
        out << QStringLiteral("%1%2 * (%3)").arg(sign(s), isIn(x, state, engine), priceOf(x, engine));
    return out;
}

// `pattern` (with "%1" for each column) of every copy column, joined by `glue`.
QString eachCopyColumn(const QString& pattern, const QString& glue)
{
    QStringList out;
    for (const QString& column : copyColumns())
        out << QString(pattern).replace(QStringLiteral("%1"), column);
    return out.join(glue);
}

// The loans are counted by month and by day: a table of each, keyed by the date expression
// `key` makes of the loan date (the month's first day, or the day itself).
struct TLoanCount {
    QString (*table)(const TCounted& c);
    const char* keyColumn;
    QString (*key)(const QString& date, TDbEngine engine);
};

const TLoanCount kLoanCounts[] = {
    {&monthsOf, "Month",
     [](const QString& date, TDbEngine engine) {
         return isLite(engine) ? QStringLiteral("substr(%1, 1, 7) || '-01'").arg(date)
                               : QStringLiteral("CAST(date_trunc('month', %1) AS DATE)").arg(date);
     }},
    {&daysOf, "Day",
     [](const QString& date, TDbEngine engine) {
         return isLite(engine) ? QStringLiteral("substr(%1, 1, 10)").arg(date) : QStringLiteral("CAST(%1 AS DATE)").arg(date);
     }},
};
const TLoanCount& kByMonth = kLoanCounts[0];
const TLoanCount& kByDay = kLoanCounts[1];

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
    return sqlOf(
        c,
        QStringLiteral("SELECT k.SortCode AS SortCode, {sums} FROM {items} k WHERE k.SortCode IS NOT NULL GROUP BY 1"),
        TSqlTemplate({}).with(QStringLiteral("sums"), sums.join(QStringLiteral(", "))));
}

QString countedDays(const TCounted& c, TDbEngine engine)
{
    return sqlOf(
        c,
        QStringLiteral("SELECT {day} AS Day, k.SortCode AS SortCode, count(*) AS Loans, sum({returnedOf}) AS Returned "
                       "FROM {loans} b JOIN {items} k ON k.Code = b.Code WHERE k.SortCode IS NOT NULL AND {isLoan} "
                       "GROUP BY 1, 2"),
        TSqlTemplate({})
            .with(QStringLiteral("day"), kByDay.key(QStringLiteral("b.BorrowDate"), engine))
            .with(QStringLiteral("returnedOf"), returnedOf(QStringLiteral("b"), engine))
            .with(QStringLiteral("isLoan"), isLoan(QStringLiteral("b"), engine)));
}

QString countedMonths(const QString& days, TDbEngine engine)
{
    return QStringLiteral(
               "SELECT %1 AS Month, d.SortCode AS SortCode, sum(d.Loans) AS Loans, sum(d.Returned) AS Returned "
               "FROM %2 d GROUP BY 1, 2")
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
    return QStringLiteral("SortCode %1 NOT NULL, ").arg(classColumn(engine))
           + eachCopyColumn(QStringLiteral("%1 ")
                                + (isLite(engine) ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT"))
                                + QStringLiteral(" NOT NULL"),
                            QStringLiteral(", "));
}

// What makes an item row count elsewhere: its loans move with its class number and its code.
const QString kItemMoved =
    QStringLiteral("OLD.SortCode IS DISTINCT FROM NEW.SortCode OR OLD.Code IS DISTINCT FROM NEW.Code");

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
        for (const char* s : {"_ins", "_del", "_upd", "_cls", "_move", "_trunc"})
            out.append({latin(c.items), triggerName(latin(c.items), s)});
        for (const char* s : {"_ins", "_del", "_upd", "_ret", "_trunc"})
            out.append({latin(c.loans), triggerName(latin(c.loans), s)});
    }
    return out;
}

// PostgreSQL: the triggers passing over rows written into the count tables from outside
// (kCountingSetting).
QList<TTrigger> directTriggers()
{
    QList<TTrigger> out;
    for (const TCounted& c : kCounted)
        for (const QString& t : {holdingsOf(c), monthsOf(c), daysOf(c)})
            out.append({t, QStringLiteral("tr_%1_direct").arg(t.toLower())});
    out.append({kEpochs, QStringLiteral("tr_%1_direct").arg(kEpochs.toLower())});
    return out;
}

// ---------------------------------------------------------------------------------------------
// SQLite: every trigger adds its rows' changes to the count rows at once.

// The copies `values` (copyValues()) under the class number `sortCode`, when `when` holds.
QString liteCopies(const TCounted& c, const QString& sortCode, const QStringList& values, const QString& when)
{
    return sqlOf(c,
                 QStringLiteral("INSERT INTO {holdings} ({columns}) SELECT {sortCode}, {values} WHERE {when} "
                                "ON CONFLICT (SortCode) DO UPDATE SET {added}"),
                 TSqlTemplate({})
                     .with(QStringLiteral("columns"), holdingColumns())
                     .with(QStringLiteral("sortCode"), sortCode)
                     .with(QStringLiteral("values"), values.join(QStringLiteral(", ")))
                     .with(QStringLiteral("when"), when)
                     .with(QStringLiteral("added"),
                           eachCopyColumn(QStringLiteral("%1 = %1 + excluded.%1"), QStringLiteral(", "))));
}

const QString kLiteLoansAdded = QStringLiteral(
    "ON CONFLICT ({key}, SortCode) DO UPDATE SET Loans = Loans + excluded.Loans, Returned = Returned + excluded.Returned");

// The loans of the item row `x`, counted `s` times under its class number in the count `n`.
QString liteLoansOfItem(const TCounted& c, const TLoanCount& n, const QString& x, int s)
{
    return sqlOf(c,
                 QStringLiteral("INSERT INTO {counts} ({key}, SortCode, Loans, Returned) "
                                "SELECT {keyOf}, {x}.SortCode, {sign}count(*), {sign}sum({returnedOf}) FROM {loans} b "
                                "WHERE b.Code = {x}.Code AND {x}.SortCode IS NOT NULL AND {isLoan} GROUP BY 1, 2 ")
                     + kLiteLoansAdded,
                 TSqlTemplate({})
                     .with(QStringLiteral("counts"), n.table(c))
                     .with(QStringLiteral("key"), latin(n.keyColumn))
                     .with(QStringLiteral("keyOf"), n.key(QStringLiteral("b.BorrowDate"), TDbEngine::SQLite))
                     .with(QStringLiteral("x"), x)
                     .with(QStringLiteral("sign"), sign(s))
                     .with(QStringLiteral("returnedOf"), returnedOf(QStringLiteral("b"), TDbEngine::SQLite))
                     .with(QStringLiteral("isLoan"), isLoan(QStringLiteral("b"), TDbEngine::SQLite)));
}

// The loan row `x` (`loans` and `returned` its counts) under the class number of its item in
// the count `n`.
QString liteLoan(const TCounted& c, const TLoanCount& n, const QString& x, const QString& loans,
                 const QString& returned)
{
    return sqlOf(c,
                 QStringLiteral("INSERT INTO {counts} ({key}, SortCode, Loans, Returned) "
                                "SELECT {keyOf}, k.SortCode, {loanCount}, {returnedCount} FROM {items} k "
                                "WHERE k.Code = {x}.Code AND k.SortCode IS NOT NULL AND {isLoan} ")
                     + kLiteLoansAdded,
                 TSqlTemplate({})
                     .with(QStringLiteral("counts"), n.table(c))
                     .with(QStringLiteral("key"), latin(n.keyColumn))
                     .with(QStringLiteral("keyOf"), n.key(x + QStringLiteral(".BorrowDate"), TDbEngine::SQLite))
                     .with(QStringLiteral("loanCount"), loans)
                     .with(QStringLiteral("returnedCount"), returned)
                     .with(QStringLiteral("x"), x)
                     .with(QStringLiteral("isLoan"), isLoan(x, TDbEngine::SQLite)));
}

QStringList liteTriggers(const TCounted& c)
{
    const TDbEngine e = TDbEngine::SQLite;
    const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
    const auto loansOfItem = [&](const QString& x, int s) {
        return liteLoansOfItem(c, kByMonth, x, s) + QStringLiteral("; ") + liteLoansOfItem(c, kByDay, x, s);
    };
    const auto loan = [&](const QString& x, const QString& loans, const QString& returned) {
        return liteLoan(c, kByMonth, x, loans, returned) + QStringLiteral("; ")
               + liteLoan(c, kByDay, x, loans, returned);
    };
    // A copy that stays in its class changes one row: what it has now less what it had.
    QStringList stays;
    const QStringList now = copyValues(N, 1, e), before = copyValues(O, 1, e);
    for (qsizetype i = 0; i < now.size(); ++i)
        stays << QStringLiteral("(%1) - (%2)").arg(now[i], before[i]);
    QStringList priced{QStringLiteral("OLD.SortCode IS NOT NEW.SortCode")};
    for (const TCountedState s : {TCountedState::OnLoan, TCountedState::WrittenOff})
        priced << QStringLiteral("%1 <> %2").arg(isIn(O, s, e), isIn(N, s, e));
    priced << QStringLiteral("%1 <> %2").arg(priceOf(O, e), priceOf(N, e));
    const QString returnedNew = returnedOf(N, e), returnedOld = returnedOf(O, e);
    // A return (or a return taken back): the same item's loan of the same day, counted before and
    // after, only its state changed.
    const QString returnOnly = QStringLiteral("OLD.Code = NEW.Code AND OLD.BorrowDate = NEW.BorrowDate AND %1 AND %2")
                                   .arg(isLoan(O, e), isLoan(N, e));
    const TSqlTemplate parts =
        TSqlTemplate({})
            .with(QStringLiteral("ins"), triggerName(latin(c.items), "_ins"))
            .with(QStringLiteral("del"), triggerName(latin(c.items), "_del"))
            .with(QStringLiteral("upd"), triggerName(latin(c.items), "_upd"))
            .with(QStringLiteral("cls"), triggerName(latin(c.items), "_cls"))
            .with(QStringLiteral("move"), triggerName(latin(c.items), "_move"))
            .with(QStringLiteral("loanIns"), triggerName(latin(c.loans), "_ins"))
            .with(QStringLiteral("loanDel"), triggerName(latin(c.loans), "_del"))
            .with(QStringLiteral("loanRet"), triggerName(latin(c.loans), "_ret"))
            .with(QStringLiteral("loanUpd"), triggerName(latin(c.loans), "_upd"))
            .with(QStringLiteral("newCopy"), liteCopies(c, QStringLiteral("NEW.SortCode"), copyValues(N, 1, e),
                                                        QStringLiteral("NEW.SortCode IS NOT NULL")))
            .with(QStringLiteral("oldCopy"), liteCopies(c, QStringLiteral("OLD.SortCode"), copyValues(O, -1, e),
                                                        QStringLiteral("OLD.SortCode IS NOT NULL")))
            .with(QStringLiteral("copyStays"),
                  liteCopies(c, QStringLiteral("NEW.SortCode"), stays, QStringLiteral("1")))
            .with(QStringLiteral("priced"), priced.join(QStringLiteral(" OR ")))
            .with(QStringLiteral("newLoansOfItem"), loansOfItem(N, 1))
            .with(QStringLiteral("oldLoansOfItem"), loansOfItem(O, -1))
            .with(QStringLiteral("moved"),
                  QString(kItemMoved).replace(QStringLiteral("IS DISTINCT FROM"), QStringLiteral("IS NOT")))
            .with(QStringLiteral("isNewLoan"), isLoan(N, e))
            .with(QStringLiteral("isOldLoan"), isLoan(O, e))
            .with(QStringLiteral("newLoan"), loan(N, QStringLiteral("1"), returnedNew))
            .with(QStringLiteral("oldLoan"), loan(O, QStringLiteral("-1"), QStringLiteral("-(%1)").arg(returnedOld)))
            .with(QStringLiteral("returnOnly"), returnOnly)
            .with(QStringLiteral("returnedNew"), returnedNew)
            .with(QStringLiteral("returnedOld"), returnedOld)
            .with(QStringLiteral("returnChanged"),
                  loan(N, QStringLiteral("0"), QStringLiteral("(%1) - (%2)").arg(returnedNew, returnedOld)));
    return {
        sqlOf(c, QStringLiteral("CREATE TRIGGER {ins} AFTER INSERT ON {items} BEGIN {newCopy}; {newLoansOfItem}; END"),
              parts),
        sqlOf(c, QStringLiteral("CREATE TRIGGER {del} AFTER DELETE ON {items} BEGIN {oldCopy}; {oldLoansOfItem}; END"),
              parts),
        // A copy lent, returned, written off or priced again in its class: one row. (Each trigger
        // a case of its own: SQLite readies every statement of a trigger that fires.)
        sqlOf(c,
              QStringLiteral("CREATE TRIGGER {upd} AFTER UPDATE OF SortCode, IsOut, BookPrice ON {items} "
                             "WHEN OLD.SortCode = NEW.SortCode AND ({priced}) BEGIN {copyStays}; END"),
              parts),
        // A copy given another class number (or none): out of the one, into the other.
        sqlOf(c,
              QStringLiteral(
                  "CREATE TRIGGER {cls} AFTER UPDATE OF SortCode ON {items} WHEN OLD.SortCode IS NOT NEW.SortCode "
                  "BEGIN {oldCopy}; {newCopy}; END"),
              parts),
        sqlOf(c,
              QStringLiteral("CREATE TRIGGER {move} AFTER UPDATE OF SortCode, Code ON {items} WHEN {moved} "
                             "BEGIN {oldLoansOfItem}; {newLoansOfItem}; END"),
              parts),
        sqlOf(c,
              QStringLiteral("CREATE TRIGGER {loanIns} AFTER INSERT ON {loans} WHEN {isNewLoan} BEGIN {newLoan}; END"),
              parts),
        sqlOf(c,
              QStringLiteral("CREATE TRIGGER {loanDel} AFTER DELETE ON {loans} WHEN {isOldLoan} BEGIN {oldLoan}; END"),
              parts),
        // A return changes the returned of its day and month, nothing else.
        sqlOf(c,
              QStringLiteral("CREATE TRIGGER {loanRet} AFTER UPDATE OF State ON {loans} "
                             "WHEN {returnOnly} AND {returnedOld} <> {returnedNew} BEGIN {returnChanged}; END"),
              parts),
        sqlOf(
            c,
            QStringLiteral(
                "CREATE TRIGGER {loanUpd} AFTER UPDATE OF State, BorrowDate, Code ON {loans} "
                "WHEN (OLD.State IS NOT NEW.State OR OLD.BorrowDate IS NOT NEW.BorrowDate OR OLD.Code IS NOT NEW.Code) "
                "AND NOT COALESCE({returnOnly}, 0) BEGIN {oldLoan}; {newLoan}; END"),
            parts),
    };
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL: the triggers hold what they read and append deltas; the fold adds them up once a
// transaction, when it commits (see the header).
//
// Where a function's text takes a lock others wait for, a comment names it (TCountLock): the
// tests read them to hold every function to the one order.

const QString kFoldFunction = QStringLiteral("class_counts_fold");
const QString kRefusedFunction = QStringLiteral("class_counts_refused");
// The transaction's setting: its number, a colon and the marks of the delta tables it wrote to.
const QString kFoldSetting = QStringLiteral("zerdo.class_fold");
// The count tables take rows only from those who count (the fold, the recount's corrections):
// a row written into them from outside (a data-only restore loading the counts of another
// library beside its items and loans, which count themselves as they load) is passed over, and
// so are new epochs. Those who count set this for their transaction.
const QString kCountingSetting = QStringLiteral("zerdo.class_counting");
const QString kDirectFunction = QStringLiteral("class_counts_direct");

struct TLockMark {
    TCountLock lock;
    const char* name;
};
constexpr TLockMark kLockMarks[] = {{TCountLock::ItemRows, "items"},
                                    {TCountLock::LoanRows, "loans"},
                                    {TCountLock::CodeGuards, "codes"},
                                    {TCountLock::CountEpoch, "epoch"},
                                    {TCountLock::CountRows, "counts"}};

QString lockMark(TCountLock lock)
{
    for (const TLockMark& m : kLockMarks)
        if (m.lock == lock)
            return QStringLiteral("/*lock:%1*/ ").arg(latin(m.name));
    return {};
}

// The parts of the PL/pgSQL every function may use beside those of its kind.
TSqlTemplate pgParts(const TCounted& c)
{
    return TSqlTemplate({})
        .with(kindParts(c))
        .with(QStringLiteral("foldSetting"), kFoldSetting)
        .with(QStringLiteral("copyColumns"), copyColumns().join(QStringLiteral(", ")))
        .with(QStringLiteral("lockItems"), lockMark(TCountLock::ItemRows))
        .with(QStringLiteral("lockCodes"), lockMark(TCountLock::CodeGuards))
        .with(QStringLiteral("lockEpoch"), lockMark(TCountLock::CountEpoch))
        .with(QStringLiteral("lockCounts"), lockMark(TCountLock::CountRows))
        .with(QStringLiteral("ownPath"), TDbDialect::PgOwnSearchPath)
        // The First of the rows one statement adds to a delta table: the transaction's first
        // delta is one row, whose fold is the one the transaction queues.
        .with(QStringLiteral("firstRow"), QStringLiteral("first AND row_number() OVER () = 1"))
        // A writer reading as of its transaction's beginning would count against rows others
        // have changed since.
        .with(
            QStringLiteral("onlyReadCommitted"),
            QStringLiteral("IF current_setting('transaction_isolation') <> 'read committed' THEN PERFORM %1(); END IF")
                .arg(kRefusedFunction));
}

QString pgSql(const TCounted& c, const QString& text, const TSqlTemplate& own = TSqlTemplate({}))
{
    return TSqlTemplate(text).with(pgParts(c)).with(own).text();
}

// Before a function writes to the delta table marked `mark`: whether its row will be the
// transaction's first (the function's variable `first`, which the row's First column takes), and
// the table noted in the setting.
QString askFold(const TCounted& c, const QString& mark)
{
    return pgSql(
        c,
        QStringLiteral("f := current_setting('{foldSetting}', true); "
                       "IF f IS NULL OR split_part(f, ':', 1) <> txid_current()::text THEN "
                       "first := true; f := set_config('{foldSetting}', txid_current()::text || ':{mark}', true); "
                       "ELSIF strpos(f, '{mark}') = 0 THEN f := set_config('{foldSetting}', f || '{mark}', true); "
                       "END IF"),
        TSqlTemplate({}).with(QStringLiteral("mark"), mark));
}

// After a function meant to write a delta and wrote none: when it was to be the first, the
// setting taken back.
QString noneWritten(const TCounted& c)
{
    return pgSql(c, QStringLiteral("IF first THEN first := false; f := set_config('{foldSetting}', '', true); END IF"));
}

// The guards of the item codes (see the header), taken by one function that every trigger and
// writer calls: `codes` (text) given items by the caller (`giving`: an item catalogued or given
// that code) or named by loans whose items are not there. A transaction takes a guard of its own
// for each of the first TClassCounts::CodesGuardedOneByOne codes of a kind; past them it guards
// every code of the kind at once, with one pair of locks, so that it takes a bounded number of
// the server's locks however many rows it writes (the lock table is shared by every session and
// holds some 64 a session). The pair: 1 is taken alone by a transaction giving many codes, shared by one naming
// codes of loans; 2 the other way round. So many codes given wait for every loan naming a code,
// and many codes of loans wait for every code given, while two workstations cataloguing or
// renumbering a few copies each still wait for no one. A transaction's setting (its number, the
// codes guarded one by one, and I or L once it holds the pair alone for giving or for loans)
// tells each call what it holds.
const QString kGuardsFunction = QStringLiteral("zerdo_code_guards");

QString pgGuardsFunction()
{
    return TSqlTemplate(
               QStringLiteral(
                   "CREATE OR REPLACE FUNCTION {function}(code_key INTEGER, kind_key INTEGER, codes TEXT[], giving BOOLEAN) "
                   "RETURNS void LANGUAGE plpgsql SET plan_cache_mode = force_generic_plan {ownPath} AS $$ "
                   "DECLARE setting TEXT := 'zerdo.code_guards_' || code_key; s TEXT := current_setting(setting, true); "
                   "own TEXT := txid_current()::text; taken INTEGER := 0; modes TEXT := ''; keys INTEGER[]; "
                   "BEGIN "
                   "IF s IS NOT NULL AND split_part(s, ':', 1) = own THEN "
                   "taken := split_part(s, ':', 2)::integer; modes := split_part(s, ':', 3); END IF; "
                   // Every code of the kind held already for what is asked.
                   "IF strpos(modes, CASE WHEN giving THEN 'I' ELSE 'L' END) > 0 THEN RETURN; END IF; "
                   "SELECT array_agg(d.h ORDER BY d.h) INTO keys "
                   "FROM (SELECT DISTINCT hashtext(lower(c)) AS h FROM unnest(codes) c WHERE c IS NOT NULL) d; "
                   "IF keys IS NULL THEN RETURN; END IF; "
                   "IF taken + cardinality(keys) > {most} THEN "
                   "IF giving THEN "
                   "/*lock:codes*/ PERFORM pg_advisory_xact_lock(kind_key, 1); PERFORM pg_advisory_xact_lock_shared(kind_key, 2); "
                   "modes := modes || 'I'; "
                   "ELSE "
                   "/*lock:codes*/ PERFORM pg_advisory_xact_lock_shared(kind_key, 1); PERFORM pg_advisory_xact_lock(kind_key, 2); "
                   "modes := modes || 'L'; "
                   "END IF; "
                   "ELSIF giving THEN "
                   "/*lock:codes*/ PERFORM pg_advisory_xact_lock_shared(kind_key, 2); "
                   "PERFORM pg_advisory_xact_lock(code_key, g.k) FROM (SELECT k FROM unnest(keys) k ORDER BY 1) g; "
                   "taken := taken + cardinality(keys); "
                   "ELSE "
                   "/*lock:codes*/ PERFORM pg_advisory_xact_lock_shared(kind_key, 1); "
                   "PERFORM pg_advisory_xact_lock_shared(code_key, g.k) FROM (SELECT k FROM unnest(keys) k ORDER BY 1) g; "
                   "taken := taken + cardinality(keys); "
                   "END IF; "
                   "PERFORM set_config(setting, own || ':' || taken || ':' || modes, true); "
                   "END $$"))
        .with(QStringLiteral("function"), kGuardsFunction)
        .with(QStringLiteral("ownPath"), TDbDialect::PgOwnSearchPath)
        .with(QStringLiteral("most"), QString::number(TClassCounts::CodesGuardedOneByOne))
        .text();
}

// The guards of the codes `codes` (an expression giving a TEXT[]) of the items of `c`.
QString guardsOf(const TCounted& c, const QString& codes, bool shared)
{
    return pgSql(c, QStringLiteral("{lockCodes}PERFORM {function}({guardKey}, {kindGuardKey}, {codes}, {giving})"),
                 TSqlTemplate({})
                     .with(QStringLiteral("function"), kGuardsFunction)
                     .with(QStringLiteral("codes"), codes)
                     .with(QStringLiteral("giving"), shared ? QStringLiteral("false") : QStringLiteral("true")));
}

// The guard of the code `code` (an expression) of the items of `c`.
QString codeGuard(const TCounted& c, const QString& code, bool shared)
{
    return guardsOf(c, QStringLiteral("ARRAY[(%1)::text]").arg(code), shared);
}

// The guards of every code in the column `code` of the rows `rows` (a FROM item naming them r).
QString codeGuards(const TCounted& c, const QString& rows, const QString& code, bool shared)
{
    return guardsOf(c, QStringLiteral("ARRAY(SELECT r.%1::text FROM %2 WHERE r.%1 IS NOT NULL)").arg(code, rows),
                    shared);
}

// The copies `rows` gives (SortCode and the copy columns), summed by class, as deltas.
QString holdingDeltas(const TCounted& c, const QString& rows)
{
    return pgSql(
        c,
        QStringLiteral("{askFold}; "
                       "INSERT INTO {holdingDelta} (First, SortCode, {copyColumns}) "
                       "SELECT {firstRow}, v.SortCode, {sums} FROM ({rows}) v WHERE v.SortCode IS NOT NULL "
                       "GROUP BY v.SortCode HAVING {nonZero}; "
                       "IF FOUND THEN first := false; ELSE {noneWritten}; END IF"),
        TSqlTemplate({})
            .with(QStringLiteral("askFold"), askFold(c, QString(QLatin1Char(c.copiesMark))))
            .with(QStringLiteral("sums"), eachCopyColumn(QStringLiteral("sum(v.%1)"), QStringLiteral(", ")))
            .with(QStringLiteral("nonZero"), eachCopyColumn(QStringLiteral("sum(v.%1) <> 0"), QStringLiteral(" OR ")))
            .with(QStringLiteral("rows"), rows)
            .with(QStringLiteral("noneWritten"), noneWritten(c)));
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
// item are left in `missing`; then their guards are waited for (items being catalogued under
// those codes) and their loans are counted again the same way, by a statement that sees what
// was committed meanwhile. (The caller asks for the fold, and takes it back when none was written.)
QString loanDeltas(const TCounted& c, const QString& rows)
{
    const QString counting = QStringLiteral(
        "WITH h AS (SELECT h.Code, x.SortCode, x.Code IS NULL AS Missing "
        "FROM (SELECT DISTINCT v.Code FROM ({rows}) v WHERE {codes} ORDER BY 1) h "
        "LEFT JOIN LATERAL ({lockItems}SELECT k.Code, k.SortCode FROM {items} k WHERE k.Code = h.Code FOR SHARE) x ON true), "
        "d AS (INSERT INTO {loanDelta} (First, Day, SortCode, Loans, Returned) "
        "SELECT {firstRow}, v.Day, h.SortCode, sum(v.Loans), sum(v.Returned) FROM ({rows}) v JOIN h ON h.Code = v.Code "
        "WHERE h.SortCode IS NOT NULL GROUP BY 2, 3 HAVING sum(v.Loans) <> 0 OR sum(v.Returned) <> 0 RETURNING 1) "
        "SELECT (SELECT array_agg(h.Code) FROM h WHERE h.Missing), EXISTS (SELECT 1 FROM d) INTO missing, added; "
        "IF added THEN first := false; END IF");
    // (The items read again after the guards are those made meanwhile by the writers waited for.)
    const auto count = [&](const QString& codes, bool lock) {
        return pgSql(c, counting,
                     TSqlTemplate({})
                         .with(QStringLiteral("rows"), rows)
                         .with(QStringLiteral("codes"), codes)
                         .with(QStringLiteral("lockItems"), lock ? lockMark(TCountLock::ItemRows) : QString()));
    };
    return pgSql(c,
                 QStringLiteral("{countAll}; "
                                "IF missing IS NOT NULL THEN {guards}; {countMissing}; END IF"),
                 TSqlTemplate({})
                     .with(QStringLiteral("countAll"), count(QStringLiteral("v.Code IS NOT NULL"), true))
                     .with(QStringLiteral("guards"),
                           codeGuards(c, QStringLiteral("unnest(missing) AS r (Code)"), QStringLiteral("Code"), true))
                     .with(QStringLiteral("countMissing"), count(QStringLiteral("v.Code = ANY (missing)"), false)));
}

QString loanRows(const QString& x, int s)
{
    return QStringLiteral("%1.BorrowDate AS Day, %1.Code AS Code, %2 1 AS Loans, %2 %3 AS Returned")
        .arg(x, sign(s), returnedOf(x, TDbEngine::PostgreSQL));
}

// The item of the loan row `x` (NEW, OLD) found by the index of the codes' lower case (whose
// entries compare byte by byte; the code's own index compares in any letter case, each time
// lowering both), held (FOR SHARE, `lock`: marked as the lock of items), its class number read
// into `into` and whether it is there into `found`.
QString readItem(const TCounted& c, const QString& x, const QString& into, const QString& found, bool lock)
{
    return pgSql(
        c,
        QStringLiteral(
            "{lock}SELECT k.SortCode INTO {into} FROM {items} k WHERE lower(k.Code::text) = lower({x}.Code::text) "
            "FOR SHARE; {found} := FOUND"),
        TSqlTemplate({})
            .with(QStringLiteral("lock"), lock ? lockMark(TCountLock::ItemRows) : QString())
            .with(QStringLiteral("into"), into)
            .with(QStringLiteral("x"), x)
            .with(QStringLiteral("found"), found));
}

// The delta of a loan (`day`, `loans`, `returned`) under the class number `sortCode`, when it has one.
QString loanDeltaRow(const TCounted& c, const QString& sortCode, const QString& day, const QString& loans,
                     const QString& returned)
{
    return pgSql(
        c,
        QStringLiteral(
            "IF {sortCode} IS NOT NULL THEN "
            "INSERT INTO {loanDelta} (First, Day, SortCode, Loans, Returned) VALUES (first, {day}, {sortCode}, {loanCount}, {returnedCount}); "
            "first := false; END IF"),
        TSqlTemplate({})
            .with(QStringLiteral("sortCode"), sortCode)
            .with(QStringLiteral("day"), day)
            .with(QStringLiteral("loanCount"), loans)
            .with(QStringLiteral("returnedCount"), returned));
}

// The loans `rows` (a VALUES list of Day, Loans, Returned) of the item of `code` under its class
// number, the item held as it is read, in one statement: `done` when they were added (not when
// the item is not there, or has no class number).
QString loansOfOneItem(const TCounted& c, const QString& code, const QString& rows)
{
    return pgSql(
        c,
        QStringLiteral(
            "INSERT INTO {loanDelta} (First, Day, SortCode, Loans, Returned) "
            "SELECT {firstRow}, v.Day, k.SortCode, v.Loans, v.Returned "
            "FROM ({lockItems}SELECT k.SortCode FROM {items} k WHERE lower(k.Code::text) = lower({code}::text) FOR SHARE) k, "
            "(VALUES {rows}) v (Day, Loans, Returned) WHERE k.SortCode IS NOT NULL; "
            "IF FOUND THEN first := false; done := true; END IF"),
        TSqlTemplate({}).with(QStringLiteral("code"), code).with(QStringLiteral("rows"), rows));
}

// A loan row's change: the loan as it was (`oc` when it counted) out, as it is (`nc`) in.
QString loanChange(const TCounted& c)
{
    const TDbEngine e = TDbEngine::PostgreSQL;
    // Each item held, in code order; then the guards of codes without an item, in the order of
    // their keys, and those items read again; then each loan counted.
    const QString general = pgSql(
        c,
        QStringLiteral("fo := true; fn := true; "
                       "IF oc AND nc AND NEW.Code < OLD.Code THEN {readNew}; {readOld}; "
                       "ELSE IF oc THEN {readOld}; END IF; IF nc THEN {readNew}; END IF; END IF; "
                       "IF NOT (fo AND fn) THEN "
                       "missing := ARRAY[]::CITEXT[]; "
                       "IF NOT fo THEN missing := array_append(missing, OLD.Code::CITEXT); END IF; "
                       "IF NOT fn THEN missing := array_append(missing, NEW.Code::CITEXT); END IF; "
                       "{guards}; "
                       "IF NOT fo THEN {readOldAgain}; END IF; IF NOT fn THEN {readNewAgain}; END IF; "
                       "END IF; "
                       "IF oc THEN {oldOut}; END IF; "
                       "IF nc THEN {newIn}; END IF"),
        TSqlTemplate({})
            .with(QStringLiteral("readNew"),
                  readItem(c, QStringLiteral("NEW"), QStringLiteral("sn"), QStringLiteral("fn"), true))
            .with(QStringLiteral("readOld"),
                  readItem(c, QStringLiteral("OLD"), QStringLiteral("so"), QStringLiteral("fo"), true))
            .with(QStringLiteral("guards"),
                  codeGuards(c, QStringLiteral("unnest(missing) AS r (Code)"), QStringLiteral("Code"), true))
            .with(QStringLiteral("readNewAgain"),
                  readItem(c, QStringLiteral("NEW"), QStringLiteral("sn"), QStringLiteral("fn"), false))
            .with(QStringLiteral("readOldAgain"),
                  readItem(c, QStringLiteral("OLD"), QStringLiteral("so"), QStringLiteral("fo"), false))
            .with(QStringLiteral("oldOut"), loanDeltaRow(c, QStringLiteral("so"), QStringLiteral("OLD.BorrowDate"),
                                                         QStringLiteral("-1"), QStringLiteral("-ro")))
            .with(QStringLiteral("newIn"), loanDeltaRow(c, QStringLiteral("sn"), QStringLiteral("NEW.BorrowDate"),
                                                        QStringLiteral("1"), QStringLiteral("rn"))));
    return pgSql(c,
                 QStringLiteral("oc := COALESCE({oldCounts}, false); nc := COALESCE({newCounts}, false); "
                                "IF NOT (oc OR nc) THEN RETURN NULL; END IF; "
                                "{onlyReadCommitted}; "
                                "ro := {oldReturned}; rn := {newReturned}; "
                                "{askFold}; "
                                "done := false; "
                                // A return or a new date of the same item's loan: one item, one statement.
                                "IF oc AND nc AND OLD.Code = NEW.Code THEN "
                                "IF OLD.BorrowDate <> NEW.BorrowDate THEN {redated}; "
                                "ELSIF rn <> ro THEN {returned}; "
                                "ELSE done := true; END IF; "
                                "END IF; "
                                // Another item, a loan that begins or ends counting, or an item not there.
                                "IF NOT done THEN {general}; END IF; "
                                "{noneWritten}"),
                 TSqlTemplate({})
                     .with(QStringLiteral("oldCounts"), isLoan(QStringLiteral("OLD"), e))
                     .with(QStringLiteral("newCounts"), isLoan(QStringLiteral("NEW"), e))
                     .with(QStringLiteral("oldReturned"), returnedOf(QStringLiteral("OLD"), e))
                     .with(QStringLiteral("newReturned"), returnedOf(QStringLiteral("NEW"), e))
                     .with(QStringLiteral("askFold"), askFold(c, QString(QLatin1Char(c.loansMark))))
                     .with(QStringLiteral("redated"),
                           loansOfOneItem(c, QStringLiteral("NEW.Code"),
                                          QStringLiteral("(OLD.BorrowDate, -1, -ro), (NEW.BorrowDate, 1, rn)")))
                     .with(QStringLiteral("returned"), loansOfOneItem(c, QStringLiteral("NEW.Code"),
                                                                      QStringLiteral("(NEW.BorrowDate, 0, rn - ro)")))
                     .with(QStringLiteral("general"), general)
                     .with(QStringLiteral("noneWritten"), noneWritten(c)));
}

// The loans of a statement's transition table `x`, with `s` (+1 or -1): a single row of an item
// there by itself, more rows (or one whose item is not there) in one statement.
QString loansOfStatement(const TCounted& c, const QString& x, int s)
{
    const TDbEngine e = TDbEngine::PostgreSQL;
    const QString one = sign(s) + QStringLiteral("1"), returned = sign(s) + QStringLiteral("rr");
    return pgSql(
        c,
        QStringLiteral("SELECT count(*), min({x}.Code), min({x}.BorrowDate), min({returnedOf}) INTO cnt, rc, rd, rr "
                       "FROM {x} WHERE {isLoan}; "
                       "IF cnt = 0 THEN RETURN NULL; END IF; "
                       "{onlyReadCommitted}; "
                       "{askFold}; "
                       "done := false; "
                       "IF cnt = 1 THEN {oneLoan}; END IF; "
                       "IF NOT done THEN {loans}; END IF; "
                       "{noneWritten}"),
        TSqlTemplate({})
            .with(QStringLiteral("x"), x)
            .with(QStringLiteral("returnedOf"), returnedOf(x, e))
            .with(QStringLiteral("isLoan"), isLoan(x, e))
            .with(QStringLiteral("askFold"), askFold(c, QString(QLatin1Char(c.loansMark))))
            .with(QStringLiteral("oneLoan"),
                  loansOfOneItem(c, QStringLiteral("rc"), QStringLiteral("(rd, %1, %2)").arg(one, returned)))
            .with(QStringLiteral("loans"),
                  loanDeltas(c, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(loanRows(x, s), x, isLoan(x, e))))
            .with(QStringLiteral("noneWritten"), noneWritten(c)));
}

// The loans of the items `rows` gives (Code, SortCode, Sign) under those class numbers.
QString loansOfItemsDeltas(const TCounted& c, const QString& rows)
{
    const TDbEngine e = TDbEngine::PostgreSQL;
    return pgSql(
        c,
        QStringLiteral("{askFold}; "
                       "INSERT INTO {loanDelta} (First, Day, SortCode, Loans, Returned) "
                       "SELECT {firstRow}, b.BorrowDate, v.SortCode, sum(v.Sign), sum(v.Sign * {returnedOf}) "
                       "FROM ({rows}) v JOIN {loans} b ON b.Code = v.Code WHERE v.SortCode IS NOT NULL AND {isLoan} "
                       "GROUP BY 2, 3 HAVING sum(v.Sign) <> 0 OR sum(v.Sign * {returnedOf}) <> 0; "
                       "IF FOUND THEN first := false; ELSE {noneWritten}; END IF"),
        TSqlTemplate({})
            .with(QStringLiteral("askFold"), askFold(c, QString(QLatin1Char(c.loansMark))))
            .with(QStringLiteral("returnedOf"), returnedOf(QStringLiteral("b"), e))
            .with(QStringLiteral("rows"), rows)
            .with(QStringLiteral("isLoan"), isLoan(QStringLiteral("b"), e))
            .with(QStringLiteral("noneWritten"), noneWritten(c)));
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
    const auto stateOf = [e](const QString& x) {
        return QStringLiteral("CASE WHEN %1 = %2 THEN %3 WHEN %1 = %4 THEN %5 ELSE %6 END")
            .arg(word(x, "IsOut", e), quoted(ItemState::OnLoan))
            .arg(int(TCountedState::OnLoan))
            .arg(quoted(ItemState::WrittenOff))
            .arg(int(TCountedState::WrittenOff))
            .arg(int(TCountedState::InLibrary));
    };
    return pgSql(
        c,
        QStringLiteral("os := {oldState}; ns := {newState}; op := {oldPrice}; np := {newPrice}; "
                       "IF (OLD.SortCode IS DISTINCT FROM NEW.SortCode OR os <> ns OR op <> np) "
                       "AND (OLD.SortCode IS NOT NULL OR NEW.SortCode IS NOT NULL) THEN "
                       "{askFold}; "
                       "IF OLD.SortCode = NEW.SortCode THEN {insert} (first, NEW.SortCode, {stays}); "
                       "ELSIF NEW.SortCode IS NULL THEN {insert} (first, OLD.SortCode, {out}); "
                       "ELSIF OLD.SortCode IS NULL THEN {insert} (first, NEW.SortCode, {in}); "
                       "ELSE {insert} (first, OLD.SortCode, {out}), (false, NEW.SortCode, {in}); END IF; "
                       "first := false; END IF"),
        TSqlTemplate({})
            .with(QStringLiteral("oldState"), stateOf(QStringLiteral("OLD")))
            .with(QStringLiteral("newState"), stateOf(QStringLiteral("NEW")))
            .with(QStringLiteral("oldPrice"), priceOf(QStringLiteral("OLD"), e))
            .with(QStringLiteral("newPrice"), priceOf(QStringLiteral("NEW"), e))
            .with(QStringLiteral("askFold"), askFold(c, QString(QLatin1Char(c.copiesMark))))
            .with(QStringLiteral("insert"),
                  pgSql(c, QStringLiteral("INSERT INTO {holdingDelta} (First, SortCode, {copyColumns}) VALUES")))
            .with(QStringLiteral("stays"), stays.join(QStringLiteral(", ")))
            .with(QStringLiteral("out"), out.join(QStringLiteral(", ")))
            .with(QStringLiteral("in"), in.join(QStringLiteral(", "))));
}

// The functions' statements are planned once and run again: the program's sessions plan each run
// of their own statements for its values (TDbConnection), which the triggers' small statements
// would pay at every row.
const QString kFunction = QStringLiteral(
    "CREATE OR REPLACE FUNCTION {function}() RETURNS trigger LANGUAGE plpgsql SET plan_cache_mode = force_generic_plan "
    "{ownPath} AS $$ "
    "DECLARE missing CITEXT[]; added BOOLEAN; first BOOLEAN := false; f TEXT; cnt BIGINT; "
    "done BOOLEAN; so CITEXT; sn CITEXT; fo BOOLEAN; fn BOOLEAN; rc CITEXT; rd DATE; rr INTEGER; ro INTEGER; rn INTEGER; "
    "oc BOOLEAN; nc BOOLEAN; "
    "os INTEGER; ns INTEGER; op BIGINT; np BIGINT; "
    "BEGIN {body}; RETURN NULL; END $$");

QString functionName(const QString& trigger)
{
    return trigger.mid(3);   // without "tr_"
}

// A row's columns changed (any of them).
QString changed(const QStringList& columns)
{
    QStringList any;
    for (const QString& column : columns)
        any << QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1").arg(column);
    return any.join(QStringLiteral(" OR "));
}

// A trigger and its function.
QStringList pgTrigger(const TCounted& c, const QString& table, const char* suffix, const QString& event,
                      const QString& body)
{
    const QString name = triggerName(table, suffix);
    return {
        pgSql(c, kFunction,
              TSqlTemplate({}).with(QStringLiteral("function"), functionName(name)).with(QStringLiteral("body"), body)),
        QStringLiteral("CREATE TRIGGER %1 %2 EXECUTE FUNCTION %3()").arg(name, event, functionName(name))};
}

QStringList pgTriggers(const TCounted& c)
{
    const QString items = latin(c.items), loans = latin(c.loans);
    const QString itemColumns = QStringLiteral("SortCode, IsOut, BookPrice, Code");
    QStringList out;
    // Inserts and deletes, of one row or of a whole table (imports, the clearing), are counted a
    // statement at a time, the rows of each summed by class; a statement that met no row returns
    // at once. Updates are counted a row at a time, the function returning at once when nothing
    // that counts changed. (A condition on the trigger would be read from the catalogue and
    // readied again by every statement that may fire it, which costs the desks more than it
    // saves them.)
    //
    // Items catalogued: the loans being written of their codes counted first (the guards), then
    // their copies, and the loans of their codes.
    out << pgTrigger(
        c, items, "_ins", QStringLiteral("AFTER INSERT ON %1 REFERENCING NEW TABLE AS n FOR EACH STATEMENT").arg(items),
        pgSql(
            c,
            QStringLiteral("IF NOT EXISTS (SELECT 1 FROM n) THEN RETURN NULL; END IF; "
                           "{onlyReadCommitted}; "
                           "{guards}; "
                           "{copiesIn}; "
                           "{loansIn}"),
            TSqlTemplate({})
                .with(QStringLiteral("guards"), codeGuards(c, QStringLiteral("n AS r"), QStringLiteral("Code"), false))
                .with(QStringLiteral("copiesIn"),
                      holdingDeltas(c, QStringLiteral("SELECT %1 FROM n").arg(holdingRows(QStringLiteral("n"), 1))))
                .with(QStringLiteral("loansIn"),
                      loansOfItemsDeltas(c, QStringLiteral("SELECT n.Code, n.SortCode, 1 AS Sign FROM n")))));
    // Items deleted: their rows, held, keep the loans' writers of their codes waiting.
    out << pgTrigger(
        c, items, "_del", QStringLiteral("AFTER DELETE ON %1 REFERENCING OLD TABLE AS o FOR EACH STATEMENT").arg(items),
        pgSql(c,
              QStringLiteral("IF NOT EXISTS (SELECT 1 FROM o) THEN RETURN NULL; END IF; "
                             "{onlyReadCommitted}; "
                             "{copiesOut}; "
                             "{loansOut}"),
              TSqlTemplate({})
                  .with(QStringLiteral("copiesOut"),
                        holdingDeltas(c, QStringLiteral("SELECT %1 FROM o").arg(holdingRows(QStringLiteral("o"), -1))))
                  .with(QStringLiteral("loansOut"),
                        loansOfItemsDeltas(c, QStringLiteral("SELECT o.Code, o.SortCode, -1 AS Sign FROM o")))));
    // An item's state, price, class number or code changed: its copy, and its loans when they
    // move; a new code may be one that loans are being written of (its guard).
    out << pgTrigger(
        c, items, "_upd", QStringLiteral("AFTER UPDATE OF %1 ON %2 FOR EACH ROW").arg(itemColumns, items),
        pgSql(c,
              QStringLiteral("IF NOT ({changed}) THEN RETURN NULL; END IF; "
                             "{copyChange}; "
                             "IF {moved} THEN "
                             "{onlyReadCommitted}; "
                             "IF OLD.Code IS DISTINCT FROM NEW.Code THEN {guard}; END IF; "
                             "{loansMoved}; "
                             "END IF"),
              TSqlTemplate({})
                  .with(QStringLiteral("changed"), changed(itemColumns.split(QStringLiteral(", "))))
                  .with(QStringLiteral("copyChange"), copyChange(c))
                  .with(QStringLiteral("moved"), kItemMoved)
                  .with(QStringLiteral("guard"), codeGuard(c, QStringLiteral("NEW.Code"), false))
                  .with(QStringLiteral("loansMoved"),
                        loansOfItemsDeltas(
                            c, QStringLiteral("SELECT OLD.Code AS Code, OLD.SortCode AS SortCode, -1 AS Sign "
                                              "UNION ALL SELECT NEW.Code, NEW.SortCode, 1")))));
    // Items truncated: no copy of the kind is left, nor a loan counted under one.
    out << pgTrigger(
        c, items, "_trunc", QStringLiteral("AFTER TRUNCATE ON %1 FOR EACH STATEMENT").arg(items),
        pgSql(c, QStringLiteral("{lockEpoch}UPDATE {epochs} SET Epoch = Epoch + 1 WHERE Items = '{items}'; "
                                "DELETE FROM {holdingDelta} WHERE Tx = txid_current(); "
                                "DELETE FROM {loanDelta} WHERE Tx = txid_current(); "
                                "{lockCounts}DELETE FROM {holdings}; DELETE FROM {months}; DELETE FROM {days}")));

    // Loans written: their items held as their class numbers are read.
    out << pgTrigger(c, loans, "_ins",
                     QStringLiteral("AFTER INSERT ON %1 REFERENCING NEW TABLE AS n FOR EACH STATEMENT").arg(loans),
                     loansOfStatement(c, QStringLiteral("n"), 1));
    out << pgTrigger(c, loans, "_del",
                     QStringLiteral("AFTER DELETE ON %1 REFERENCING OLD TABLE AS o FOR EACH STATEMENT").arg(loans),
                     loansOfStatement(c, QStringLiteral("o"), -1));
    out << pgTrigger(
        c, loans, "_upd", QStringLiteral("AFTER UPDATE OF State, BorrowDate, Code ON %1 FOR EACH ROW").arg(loans),
        pgSql(c, QStringLiteral("IF NOT ({changed}) THEN RETURN NULL; END IF; {loanChange}"),
              TSqlTemplate({})
                  .with(QStringLiteral("changed"),
                        changed({QStringLiteral("State"), QStringLiteral("BorrowDate"), QStringLiteral("Code")}))
                  .with(QStringLiteral("loanChange"), loanChange(c))));
    // Loans truncated: none is counted any more.
    out << pgTrigger(
        c, loans, "_trunc", QStringLiteral("AFTER TRUNCATE ON %1 FOR EACH STATEMENT").arg(loans),
        pgSql(c, QStringLiteral("{lockEpoch}UPDATE {epochs} SET Epoch = Epoch + 1 WHERE Items = '{items}'; "
                                "DELETE FROM {loanDelta} WHERE Tx = txid_current(); "
                                "{lockCounts}DELETE FROM {months}; DELETE FROM {days}")));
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
    return TSqlTemplate(
               QStringLiteral("{lockCounts}INSERT INTO {counts} AS c ({keyColumns}, {columns}) "
                              "SELECT {keys}, {sums} FROM {deltas} GROUP BY {keys} HAVING {nonZero} ORDER BY {keys} "
                              "ON CONFLICT ({keyColumns}) DO UPDATE SET {added}"))
        .with(QStringLiteral("lockCounts"), lockMark(TCountLock::CountRows))
        .with(QStringLiteral("counts"), counts)
        .with(QStringLiteral("keyColumns"), keyColumns)
        .with(QStringLiteral("columns"), sums.join(QStringLiteral(", ")))
        .with(QStringLiteral("keys"), keys)
        .with(QStringLiteral("sums"), summed.join(QStringLiteral(", ")))
        .with(QStringLiteral("deltas"), deltas)
        .with(QStringLiteral("nonZero"), nonZero.join(QStringLiteral(" OR ")))
        .with(QStringLiteral("added"), added.join(QStringLiteral(", ")))
        .text();
}

// The fold: the transaction's deltas taken out of the delta tables its setting names and added to
// the counts, a statement for the copies and one for the loans of each kind of item. Every
// transaction takes the count tables in the same order. A setting not of this transaction
// (changed by hand) folds every delta table.
QStringList pgFold()
{
    QStringList folds;
    QString all;
    const QStringList loanValues{QStringLiteral("Loans"), QStringLiteral("Returned")};
    for (const TCounted& c : kCounted) {
        all += QString(QLatin1Char(c.copiesMark)) + QLatin1Char(c.loansMark);
        folds << pgSql(
            c,
            QStringLiteral(
                "IF strpos(f, '{copiesMark}') > 0 THEN "
                "WITH dc AS (DELETE FROM {holdingDelta} WHERE Tx = own RETURNING SortCode, {copyColumns}) "
                "{addCopies}; END IF; "
                "IF strpos(f, '{loansMark}') > 0 THEN "
                "WITH dl AS (DELETE FROM {loanDelta} WHERE Tx = own RETURNING Day, SortCode, Loans, Returned), "
                "am AS ({addMonths}) "
                "{addDays}; END IF"),
            TSqlTemplate({})
                .with(QStringLiteral("addCopies"),
                      foldInto(holdingsOf(c), QStringLiteral("SortCode"), QStringLiteral("SortCode"),
                               QStringLiteral("dc"), copyColumns()))
                .with(QStringLiteral("addMonths"), foldInto(monthsOf(c), QStringLiteral("Month, SortCode"),
                                                            kByMonth.key(QStringLiteral("Day"), TDbEngine::PostgreSQL)
                                                                + QStringLiteral(", SortCode"),
                                                            QStringLiteral("dl"), loanValues))
                .with(QStringLiteral("addDays"),
                      foldInto(daysOf(c), QStringLiteral("Day, SortCode"), QStringLiteral("Day, SortCode"),
                               QStringLiteral("dl"), loanValues)));
    }
    QStringList out{
        TSqlTemplate(
            QStringLiteral(
                "CREATE OR REPLACE FUNCTION {fold}() RETURNS trigger LANGUAGE plpgsql SET plan_cache_mode = force_generic_plan "
                "{ownPath} AS $$ "
                "DECLARE own BIGINT := txid_current(); f TEXT := current_setting('{foldSetting}', true); "
                "BEGIN "
                "IF f IS NULL OR split_part(f, ':', 1) <> own::text THEN f := '{allMarks}'; END IF; "
                // Cleared, so that deltas after a fold the transaction asked for at once
                // (SET CONSTRAINTS ... IMMEDIATE) are the first of another.
                "PERFORM set_config('{foldSetting}', '', true); "
                "PERFORM set_config('{counting}', 'on', true); "
                "{folds}; "
                "PERFORM set_config('{counting}', '', true); "
                "RETURN NULL; END $$"))
            .with(QStringLiteral("fold"), kFoldFunction)
            .with(QStringLiteral("ownPath"), TDbDialect::PgOwnSearchPath)
            .with(QStringLiteral("counting"), kCountingSetting)
            .with(QStringLiteral("foldSetting"), kFoldSetting)
            .with(QStringLiteral("allMarks"), all)
            .with(QStringLiteral("folds"), folds.join(QStringLiteral("; ")))
            .text()};
    for (const TCounted& c : kCounted)
        for (const QString& delta : {holdingDeltaOf(c), loanDeltaOf(c)})
            out << QStringLiteral(
                       "CREATE CONSTRAINT TRIGGER tr_%1_fold AFTER INSERT ON %2 DEFERRABLE INITIALLY DEFERRED "
                       "FOR EACH ROW WHEN (NEW.First) EXECUTE FUNCTION %3()")
                       .arg(delta.toLower(), delta, kFoldFunction);
    return out;
}

// PostgreSQL: the transaction of `conn` writes counts (kCountingSetting).
void countingWrites(TDbConnection& conn)
{
    if (!isLite(conn.engine()))
        conn.exec(QStringLiteral("SELECT set_config(?, 'on', true)"), {kCountingSetting});
}

QStringList pgDirect()
{
    QStringList out{QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %2 AS $$ "
                                   "BEGIN RETURN NULL; END $$")
                        .arg(kDirectFunction, TDbDialect::PgOwnSearchPath)};
    for (const TTrigger& t : directTriggers())
        out << QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW "
                              "WHEN (current_setting('%3', true) IS DISTINCT FROM 'on') EXECUTE FUNCTION %4()")
                   .arg(t.name, t.table, kCountingSetting, kDirectFunction);
    return out;
}

// The refusal of a writer above READ COMMITTED.
QString pgRefused()
{
    return TSqlTemplate(
               QStringLiteral("CREATE OR REPLACE FUNCTION {function}() RETURNS void LANGUAGE plpgsql {ownPath} AS $$ BEGIN "
                              "RAISE EXCEPTION USING ERRCODE = 'feature_not_supported', "
                              "MESSAGE = format('{message}', current_setting('transaction_isolation')), "
                              "HINT = '{hint}'; END $$"))
        .with(QStringLiteral("function"), kRefusedFunction)
        .with(QStringLiteral("ownPath"), TDbDialect::PgOwnSearchPath)
        .with(QStringLiteral("message"),
              QStringLiteral("分类统计：图书、期刊和借阅记录只能在 READ COMMITTED 隔离级别的事务中修改（本事务为 %s）"))
        .with(QStringLiteral("hint"), QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"))
        .text();
}

QStringList tableStatements(TDbEngine engine)
{
    const bool lite = isLite(engine);
    const QString tail = lite ? QStringLiteral(" WITHOUT ROWID") : QString();
    QStringList out;
    for (const TCounted& c : kCounted) {
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (SortCode))%3")
                   .arg(holdingsOf(c), copyColumnsDefined(engine), tail);
        for (const TLoanCount& n : kLoanCounts)
            out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3, SortCode))%4")
                       .arg(n.table(c), loanColumns(latin(n.keyColumn), engine), latin(n.keyColumn), tail);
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
        delta(holdingDeltaOf(c), copyColumnsDefined(engine));
        delta(loanDeltaOf(c), loanColumns(QStringLiteral("Day"), engine));
    }
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Items CITEXT PRIMARY KEY, Epoch BIGINT NOT NULL DEFAULT 0)")
               .arg(kEpochs);
    for (const TCounted& c : kCounted)
        out << QStringLiteral("INSERT INTO %1 (Items) VALUES ('%2') ON CONFLICT DO NOTHING")
                   .arg(kEpochs, latin(c.items));
    return out;
}

QStringList triggerStatements(TDbEngine engine)
{
    QStringList out;
    if (!isLite(engine))
        out << pgRefused() << pgGuardsFunction();
    for (const TCounted& c : kCounted)
        out << (isLite(engine) ? liteTriggers(c) : pgTriggers(c));
    if (!isLite(engine))
        out << pgFold() << pgDirect();
    return out;
}

// The triggers the database has of the counts, and the number it should have.
int triggersThere(TDbConnection& conn)
{
    QStringList names;
    for (const TTrigger& t : triggers())
        names << quoted(t.name);
    for (const TCounted& c : kCounted)
        for (const QString& delta : {holdingDeltaOf(c), loanDeltaOf(c)})
            names << quoted(QStringLiteral("tr_%1_fold").arg(delta.toLower()));
    if (!isLite(conn.engine()))
        for (const TTrigger& t : directTriggers())
            names << quoted(t.name);
    const QString sql =
        isLite(conn.engine())
            ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%1)")
            : QStringLiteral("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal AND tgname IN (%1)");
    return conn.scalar(sql.arg(names.join(u','))).toInt();
}

int triggersExpected(TDbEngine engine)
{
    // SQLite: five of each item table and four of each loan table; PostgreSQL: four and four
    // (TRUNCATE among them), the fold's of each delta table and those passing over rows written
    // into the count tables from outside.
    return isLite(engine) ? 18 : 20 + int(directTriggers().size());
}

void putTriggers(TDbConnection& conn)
{
    TClassCounts::DropTriggers(conn);
    for (const QString& sql : triggerStatements(conn.engine()))
        conn.execDirect(sql);
}

// ---------------------------------------------------------------------------------------------
// The recount

// A count table beside the counts the rows give (the table `counted`, keyed and named as the
// kept one, so that the two meet by their keys: a million copies' days are hundreds of thousands
// of rows); a key on one side only is 0 on the other. `keptWhere` (with `keptValues`) limits the
// kept rows to the keys the counted ones cover.
struct TCompared {
    QString table;
    QStringList keys;   // the class number of copies, or the date and class number of loans
    QStringList values;
    QString counted;
    bool dated;
    QString keptWhere = QStringLiteral("1 = 1");
    QVariantList keptValues = {};
};

QList<TClassCountDifference> differences(TDbConnection& conn, const TCompared& t)
{
    QStringList on, key, kept, fresh, differ;
    for (const QString& k : t.keys) {
        on << QStringLiteral("k.%1 = c.%1").arg(k);
        key << QStringLiteral("COALESCE(k.%1, c.%1)").arg(k);
    }
    for (const QString& v : t.values) {
        kept << QStringLiteral("COALESCE(k.%1, 0)").arg(v);
        fresh << QStringLiteral("COALESCE(c.%1, 0)").arg(v);
        differ << QStringLiteral("COALESCE(k.%1, 0) <> COALESCE(c.%1, 0)").arg(v);
    }
    QList<TClassCountDifference> found;
    const QString sql =
        TSqlTemplate(QStringLiteral("SELECT {key}, {kept}, {fresh} FROM (SELECT * FROM {table} WHERE {keptWhere}) k "
                                    "FULL OUTER JOIN {counted} c ON {on} WHERE {differ} ORDER BY {order}"))
            .with(QStringLiteral("key"), key.join(QStringLiteral(", ")))
            .with(QStringLiteral("kept"), kept.join(QStringLiteral(", ")))
            .with(QStringLiteral("fresh"), fresh.join(QStringLiteral(", ")))
            .with(QStringLiteral("table"), t.table)
            .with(QStringLiteral("keptWhere"), t.keptWhere)
            .with(QStringLiteral("counted"), t.counted)
            .with(QStringLiteral("on"), on.join(QStringLiteral(" AND ")))
            .with(QStringLiteral("differ"), differ.join(QStringLiteral(" OR ")))
            .with(QStringLiteral("order"), t.dated ? QStringLiteral("1, 2") : QStringLiteral("1"))
            .text();
    for (auto q = conn.exec(sql, t.keptValues); q.next();) {
        TClassCountDifference d;
        d.table = t.table;
        d.columns = t.values;
        if (t.dated)
            d.date = TDbConnection::toDate(q.value(0));
        d.sortCode = q.value(t.dated ? 1 : 0).toString();
        const int first = int(t.keys.size());
        for (int i = 0; i < t.values.size(); ++i) {
            d.kept << q.value(first + i).toLongLong();
            d.counted << q.value(first + int(t.values.size()) + i).toLongLong();
        }
        found << d;
    }
    return found;
}

// The recount compares a kind in pieces, each as of a snapshot of its own that holds up no
// writer: the copies; the loans by day, a range of loan dates at a time; then the loans by month
// beside the loans by day as kept (right by then, and kept by the same triggers in the same
// transactions, so that every month is the sum of its days whatever was written since). A piece's
// kept counts and the rows it counts are of one snapshot, so its differences are those of its
// keys whatever the writers do before or after it; and no snapshot lasts long. That matters on
// SQLite, whose log keeps every page the desks commit while any snapshot older than them is
// open: one snapshot over a million copies' loans let it grow by gigabytes, and slowed every
// reader that searched it.
enum class TPieceKind { Copies, Days, Months };
struct TPiece {
    TPieceKind kind;
    QDate from, to;   // Days: the loan dates from, and before to (none: no bound)
};

// The loans counted in a piece of days, near enough: as many as the desks' log holds for the few
// seconds the snapshot of such a piece lasts on the slowest machine.
constexpr qint64 kLoansAPiece = 200000;

// The pieces of `c`, the ranges of days cut where the months of the kept counts add up to
// kLoansAPiece loans (the ranges meet, and the first and last are open, so that every loan is
// in one of them whatever the counts say).
QList<TPiece> piecesOf(TDbConnection& conn, const TCounted& c)
{
    QList<TPiece> out{{TPieceKind::Copies, {}, {}}};
    QDate from;
    qint64 loans = 0;
    for (auto q = conn.exec(QStringLiteral("SELECT Month, sum(Loans) FROM %1 GROUP BY Month ORDER BY Month").arg(monthsOf(c)));
         q.next();) {
        const QDate month = TDbConnection::toDate(q.value(0));
        if (!month.isValid())
            continue;
        if (loans >= kLoansAPiece) {
            out.append({TPieceKind::Days, from, month});
            from = month;
            loans = 0;
        }
        loans += q.value(1).toLongLong();
    }
    out.append({TPieceKind::Days, from, {}});
    out.append({TPieceKind::Months, {}, {}});
    return out;
}

// The condition on the date `column` of the days of `p`, with its values.
QString dayRange(TDbConnection& conn, const QString& column, const TPiece& p, QVariantList* values)
{
    QStringList where{QStringLiteral("1 = 1")};
    if (p.from.isValid()) {
        where << QStringLiteral("%1 >= %2").arg(column, conn.dialect().dateParam());
        *values << p.from;
    }
    if (p.to.isValid()) {
        where << QStringLiteral("%1 < %2").arg(column, conn.dialect().dateParam());
        *values << p.to;
    }
    return where.join(QStringLiteral(" AND "));
}

// The piece `p` of `c` beside the rows, in the snapshot the caller holds.
QList<TClassCountDifference> comparePiece(TDbConnection& conn, const TCounted& c, const TPiece& p)
{
    const TDbEngine engine = conn.engine();
    const QStringList loanValues{QStringLiteral("Loans"), QStringLiteral("Returned")};
    const QString counted = QStringLiteral("zerdo_counted");
    QList<TClassCountDifference> found;
    switch (p.kind) {
    case TPieceKind::Copies:
        conn.execDirect(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2, PRIMARY KEY (SortCode))")
                            .arg(counted, copyColumnsDefined(engine)));
        conn.execDirect(
            QStringLiteral("INSERT INTO %1 (%2) %3").arg(counted, holdingColumns(), countedHoldings(c, engine)));
        found = differences(conn, {holdingsOf(c), {QStringLiteral("SortCode")}, copyColumns(), counted, false});
        break;
    case TPieceKind::Days: {
        conn.execDirect(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2, PRIMARY KEY (Day, SortCode))")
                            .arg(counted, loanColumns(QStringLiteral("Day"), engine)));
        // A loan's day is the first ten characters of its date (SQLite keeps text), which lies
        // in a range of whole days exactly when the date does.
        QVariantList loans, kept;
        const QString range = dayRange(conn, QStringLiteral("b.BorrowDate"), p, &loans);
        conn.exec(sqlOf(c,
                        QStringLiteral("INSERT INTO {counted} (Day, SortCode, Loans, Returned) "
                                       "SELECT {day}, k.SortCode, count(*), sum({returnedOf}) FROM {loans} b "
                                       "JOIN {items} k ON k.Code = b.Code "
                                       "WHERE k.SortCode IS NOT NULL AND {isLoan} AND {range} GROUP BY 1, 2"),
                        TSqlTemplate({})
                            .with(QStringLiteral("counted"), counted)
                            .with(QStringLiteral("day"), kByDay.key(QStringLiteral("b.BorrowDate"), engine))
                            .with(QStringLiteral("returnedOf"), returnedOf(QStringLiteral("b"), engine))
                            .with(QStringLiteral("isLoan"), isLoan(QStringLiteral("b"), engine))
                            .with(QStringLiteral("range"), range)),
                  loans);
        const QString keptWhere = dayRange(conn, QStringLiteral("Day"), p, &kept);
        found = differences(conn, {daysOf(c), {QStringLiteral("Day"), QStringLiteral("SortCode")}, loanValues, counted,
                                   true, keptWhere, kept});
        break;
    }
    case TPieceKind::Months:
        conn.execDirect(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2, PRIMARY KEY (Month, SortCode))")
                            .arg(counted, loanColumns(QStringLiteral("Month"), engine)));
        conn.execDirect(QStringLiteral("INSERT INTO %1 (Month, SortCode, Loans, Returned) %2")
                            .arg(counted, countedMonths(daysOf(c), engine)));
        found = differences(
            conn, {monthsOf(c), {QStringLiteral("Month"), QStringLiteral("SortCode")}, loanValues, counted, true});
        break;
    }
    conn.execDirect(QStringLiteral("DROP TABLE %1").arg(counted));
    return found;
}

// The piece `p` of `c` compared as of a snapshot of its own; `epoch` gets the kind's epoch
// (PostgreSQL) as of the same snapshot.
QList<TClassCountDifference> compareInSnapshot(TDbConnection& conn, const TCounted& c, const TPiece& p, qint64* epoch)
{
    TTransaction snapshot(conn, TTransactionKind::Snapshot);
    *epoch = 0;
    if (!isLite(conn.engine())) {
        // Before the snapshot (its first reading statement): no rewrite of these tables (ALTER
        // TABLE, CLUSTER, VACUUM FULL, TRUNCATE), which an older snapshot would read as empty,
        // commits until the piece is compared. The desks' writes do not wait for this lock.
        conn.execDirect(pgSql(c, QStringLiteral("LOCK TABLE {items}, {loans}, {holdings}, {months}, {days}, {epochs} "
                                                "IN ACCESS SHARE MODE")));
        *epoch = conn.scalar(QStringLiteral("SELECT Epoch FROM %1 WHERE Items = ?").arg(kEpochs), {latin(c.items)})
                     .toLongLong();
    }
    QList<TClassCountDifference> found = comparePiece(conn, c, p);
    snapshot.commit();
    // SQLite: what the writers committed meanwhile waited in the log for the snapshot; it goes
    // into the file now, here, rather than in the commit of the next desk's save, and the log is
    // made empty, so that it does not grow piece after piece while the desks work.
    conn.emptyLog();
    return found;
}

// Adds each difference (rows less kept) to its count, a transaction for each count table, the
// rows of each in the order of their keys: a transaction holding rows of one table only, in the
// order every fold takes them, never waits for a fold that waits for it. What was added goes to
// *added; false when the kind was truncated since the snapshot of `epoch` (the rest is then
// left for another comparison).
bool addDifferences(TDbConnection& conn, const TCounted& c, qint64 epoch, const QList<TClassCountDifference>& found,
                    QList<TClassCountDifference>* added)
{
    for (qsizetype from = 0; from < found.size();) {
        const QString table = found[from].table;
        qsizetype to = from;
        while (to < found.size() && found[to].table == table)
            ++to;
        TTransaction tx(conn);
        countingWrites(conn);
        if (!isLite(conn.engine())) {
            // The epoch first, then the counts (TCountLock).
            const QVariant now = conn.scalar(
                QStringLiteral("SELECT Epoch FROM %1 WHERE Items = ? FOR SHARE").arg(kEpochs), {latin(c.items)});
            if (now.toLongLong() != epoch)
                return false;
        }
        for (qsizetype i = from; i < to; ++i) {
            const TClassCountDifference& d = found[i];
            const bool dated = d.date.isValid();
            const QStringList keys =
                dated ? QStringList{table == monthsOf(c) ? QStringLiteral("Month") : QStringLiteral("Day"),
                                    QStringLiteral("SortCode")}
                      : QStringList{QStringLiteral("SortCode")};
            QStringList marks, sums;
            QVariantList bound;
            if (dated) {
                marks << conn.dialect().dateParam();
                bound << d.date;
            }
            marks << QStringLiteral("?");
            bound << d.sortCode;
            for (qsizetype k = 0; k < d.columns.size(); ++k) {
                marks << QStringLiteral("?");
                bound << d.counted.value(k) - d.kept.value(k);
                sums << QStringLiteral("%1 = c.%1 + excluded.%1").arg(d.columns[k]);
            }
            conn.exec(TSqlTemplate(QStringLiteral("INSERT INTO {table} AS c ({keys}, {columns}) VALUES ({marks}) "
                                                  "ON CONFLICT ({keys}) DO UPDATE SET {sums}"))
                          .with(QStringLiteral("table"), table)
                          .with(QStringLiteral("keys"), keys.join(QStringLiteral(", ")))
                          .with(QStringLiteral("columns"), d.columns.join(QStringLiteral(", ")))
                          .with(QStringLiteral("marks"), marks.join(QStringLiteral(", ")))
                          .with(QStringLiteral("sums"), sums.join(QStringLiteral(", ")))
                          .text(),
                      bound);
        }
        tx.commit();
        *added << found.mid(from, to - from);
        from = to;
    }
    return true;
}

// Puts back the triggers that are not there, as the recount finds them, leaving those there
// alone: the functions made again (which holds no table), then the tables of the missing
// triggers held at once, in one statement, in the mode that keeps out writers only (readers
// go on), and only the missing triggers made. PostgreSQL: a writer that holds one of those
// tables and waits for another would wait in a circle with it; the hold gives up after a moment
// and is tried again (short of the server's deadlock check), so the writer never waits long,
// nor is refused.
void putMissingTriggers(TDbConnection& conn)
{
    const bool lite = isLite(conn.engine());
    static const QRegularExpression created(
        QStringLiteral("^CREATE (?:CONSTRAINT )?TRIGGER (\\w+) .*? ON (\\w+) "));
    QSet<QString> there;
    {
        QStringList names;
        for (const QString& sql : triggerStatements(conn.engine()))
            if (const QRegularExpressionMatch m = created.match(sql); m.hasMatch())
                names << quoted(m.captured(1));
        const QString sql =
            lite ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name IN (%1)")
                 : QStringLiteral("SELECT tgname FROM pg_trigger WHERE NOT tgisinternal AND tgname IN (%1)");
        for (auto q = conn.exec(sql.arg(names.join(u','))); q.next();)
            there.insert(q.value(0).toString().toLower());
    }
    QStringList functions, missing, tables;
    for (const QString& sql : triggerStatements(conn.engine())) {
        if (sql.startsWith(QStringLiteral("CREATE OR REPLACE FUNCTION"))) {
            functions << sql;
        } else if (const QRegularExpressionMatch m = created.match(sql);
                   m.hasMatch() && !there.contains(m.captured(1).toLower())) {
            missing << sql;
            if (!tables.contains(m.captured(2), Qt::CaseInsensitive))
                tables << m.captured(2);
        }
    }
    if (missing.isEmpty())
        return;
    for (int attempt = 1;; ++attempt) {
        try {
            TTransaction tx(conn);
            if (!lite) {
                conn.execDirect(QStringLiteral("SET LOCAL lock_timeout = '%1ms'").arg(100 * attempt));
                for (const QString& sql : functions)
                    conn.execDirect(sql);
                conn.execDirect(
                    QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
            }
            for (const QString& sql : missing)
                conn.execDirect(sql);
            tx.commit();
            return;
        } catch (const EDbError& e) {
            if (e.kind() != TDbErrorKind::Busy || attempt >= 20)
                throw;
        }
    }
}

} // namespace

QString TClassCounts::HoldingsTable(const QString& items)
{
    const TCounted* c = countedOf(items);
    return c ? holdingsOf(*c) : QString();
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
            return monthsOf(c);
    return {};
}

QString TClassCounts::DayLoansTable(const QString& loans)
{
    for (const TCounted& c : kCounted)
        if (latin(c.loans).compare(loans, Qt::CaseInsensitive) == 0)
            return daysOf(c);
    return {};
}

QStringList TClassCounts::Tables(TDbEngine engine)
{
    QStringList out;
    for (const TCounted& c : kCounted)
        out << holdingsOf(c) << monthsOf(c) << daysOf(c);
    if (!isLite(engine)) {
        for (const TCounted& c : kCounted)
            out << holdingDeltaOf(c) << loanDeltaOf(c);
        out << kEpochs;
    }
    return out;
}

QString TClassCounts::CodeGuard(const QString& items, const QString& code, bool shared)
{
    const TCounted* c = countedOf(items);
    return c ? codeGuard(*c, code, shared) : QString();
}

void TClassCounts::GuardGivenCodes(TDbConnection& conn, const QString& items, const QStringList& codes)
{
    const TCounted* c = countedOf(items);
    if (isLite(conn.engine()) || !c || codes.isEmpty())
        return;
    QJsonArray given;
    for (const QString& code : codes)
        given.append(code);
    conn.exec(QStringLiteral("SELECT %1(?, ?, ARRAY(SELECT json_array_elements_text(CAST(? AS JSON))), true)")
                  .arg(kGuardsFunction),
              {c->guardKey, c->kindGuardKey, QString::fromUtf8(QJsonDocument(given).toJson(QJsonDocument::Compact))});
}

void TClassCounts::HoldItemsOfLoans(TDbConnection& conn, const QString& loans, const QString& where,
                                    const QVariantList& values)
{
    if (isLite(conn.engine()))
        return;
    for (const TCounted& c : kCounted)
        if (latin(c.loans).compare(loans, Qt::CaseInsensitive) == 0)
            conn.exec(
                pgSql(c,
                      QStringLiteral(
                          "SELECT k.Code FROM {items} k WHERE k.Code IN (SELECT b.Code FROM {loans} b WHERE {where}) "
                          "ORDER BY k.Code FOR SHARE"),
                      TSqlTemplate({}).with(QStringLiteral("where"), where)),
                values);
}

QList<TCountLockUse> TClassCounts::LockUses()
{
    static const QRegularExpression function(QStringLiteral("^CREATE OR REPLACE FUNCTION (\\w+)\\("));
    static const QRegularExpression mark(QStringLiteral("/\\*lock:(\\w+)\\*/"));
    QList<TCountLockUse> out;
    for (const QString& sql : triggerStatements(TDbEngine::PostgreSQL)) {
        const QRegularExpressionMatch m = function.match(sql);
        if (!m.hasMatch())
            continue;
        TCountLockUse use{m.captured(1), {}};
        for (auto it = mark.globalMatch(sql); it.hasNext();) {
            const QString name = it.next().captured(1);
            for (const TLockMark& k : kLockMarks)
                if (name == latin(k.name))
                    use.locks << k.lock;
        }
        out << use;
    }
    return out;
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
        for (const QString& delta : {holdingDeltaOf(c), loanDeltaOf(c)})
            conn.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_fold ON %2").arg(delta.toLower(), delta));
    for (const TTrigger& t : directTriggers())
        conn.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(t.name, t.table));
}

void TClassCounts::Rebuild(TDbConnection& conn)
{
    std::unique_ptr<TTransaction> tx;
    if (!conn.inTransaction())
        tx = std::make_unique<TTransaction>(conn);
    const TDbEngine engine = conn.engine();
    countingWrites(conn);
    DropTriggers(conn);
    // The delta tables go with their fold triggers.
    for (const QString& table : Tables(engine) + (isLite(engine) ? QStringList() : formerTables()))
        conn.execDirect(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    for (const QString& sql : tableStatements(engine))
        conn.execDirect(sql);
    // Each table filled in key order, so it is written front to back.
    for (const TCounted& c : kCounted) {
        const QString h = holdingsOf(c);
        conn.execDirect(
            QStringLiteral("INSERT INTO %1 (%2) %3 ORDER BY 1").arg(h, holdingColumns(), countedHoldings(c, engine)));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(h));
        // The loans by day from the loans, those by month from the days.
        const QString days = daysOf(c), months = monthsOf(c);
        conn.execDirect(QStringLiteral("INSERT INTO %1 (Day, SortCode, Loans, Returned) %2 ORDER BY 1, 2")
                            .arg(days, countedDays(c, engine)));
        conn.execDirect(QStringLiteral("INSERT INTO %1 (Month, SortCode, Loans, Returned) %2 ORDER BY 1, 2")
                            .arg(months, countedMonths(days, engine)));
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

void TClassCounts::ReplaceTriggers(TDbConnection& conn)
{
    std::unique_ptr<TTransaction> tx;
    if (!conn.inTransaction())
        tx = std::make_unique<TTransaction>(conn);
    countingWrites(conn);
    for (const QString& sql : tableStatements(conn.engine()))
        conn.execDirect(sql);
    putTriggers(conn);
    if (tx)
        tx->commit();
}

QList<TClassCountDifference> TClassCounts::Recount(TDbConnection& conn, const std::function<void(int, int)>& progress)
{
    // A trigger taken away is put back first: from then on every writer is counted, and the
    // snapshots below see what the writers without it left.
    if (triggersThere(conn) < triggersExpected(conn.engine()))
        putMissingTriggers(conn);
    QList<TClassCountDifference> out;
    for (const TCounted& c : kCounted) {
        if (progress)
            progress(int(&c - kCounted), int(std::size(kCounted)));
        // The differences of the kind in the order of its tables, whatever the order of the pieces.
        QList<TClassCountDifference> copies, months, days;
        for (const TPiece& p : piecesOf(conn, c)) {
            QList<TClassCountDifference>& into =
                p.kind == TPieceKind::Copies ? copies : p.kind == TPieceKind::Months ? months : days;
            for (int attempt = 1;; ++attempt) {
                qint64 epoch = 0;
                const QList<TClassCountDifference> found = compareInSnapshot(conn, c, p, &epoch);
                bool done = false;
                try {
                    done = addDifferences(conn, c, epoch, found, &into);
                } catch (const EDbError& e) {
                    // SQLite: the desks held the file longer than the busy wait; PostgreSQL: a
                    // writer outside the program took the rows the other way round. Compared
                    // once more.
                    if (e.kind() != TDbErrorKind::Busy || attempt >= 5)
                        throw;
                }
                if (done)
                    break;
                if (attempt >= 5)
                    throw EDbError(QStringLiteral("分类统计在核对期间一再被清空，请稍后再核对。"));
            }
        }
        out << copies << months << days;
    }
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
        if (d.table == holdingsOf(c)) {
            static const char* const states[] = {"在馆", "外借", "报废"};
            for (int s = 0; s < 3; ++s) {
                pair(QString::fromUtf8(states[s]) + QStringLiteral("册数"), s, false);
                pair(QString::fromUtf8(states[s]) + QStringLiteral("金额"), 3 + s, true);
            }
            return QStringLiteral("%1馆藏 %2：%3").arg(kind, d.sortCode, parts.join(QStringLiteral("；")));
        }
        const bool byMonth = d.table == monthsOf(c);
        if (byMonth || d.table == daysOf(c)) {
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
