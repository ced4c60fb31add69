#include "uClassCounts.h"

#include "uItemKind.h"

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
};
constexpr TCounted kCounted[] = {{"Bookinfo", "Borrowinfo"}, {"Magzinfo", "Borrowinfo1"}};

// "BookinfoClassCount" -> "BookinfoClassDelta", "BorrowinfoClassDayCount" -> "BorrowinfoClassDayDelta".
QString deltaTable(const QString& counts)
{
    return counts.chopped(5) + QStringLiteral("Delta");
}

// Data definitions take no bound values: the state words are written into them.
QString quoted(const QString& word)
{
    return u'\'' + word + u'\'';
}

// The counted state of the item row `x` (NEW, OLD or an alias).
QString stateOf(const QString& x)
{
    return QStringLiteral("CASE WHEN %1.IsOut = %2 THEN %3 WHEN %1.IsOut = %4 THEN %5 ELSE %6 END")
        .arg(x, quoted(ItemState::OnLoan))
        .arg(int(TCountedState::OnLoan))
        .arg(quoted(ItemState::WrittenOff))
        .arg(int(TCountedState::WrittenOff))
        .arg(int(TCountedState::InLibrary));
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

QString countTable(const TLoanCount& n, const char* loans)
{
    return latin(loans) + latin(n.table);
}

// The loan row `x` is counted: a loan (open or returned, no reservation) with a date.
QString isLoan(const QString& x)
{
    return QStringLiteral("%1.State IN (%2, %3) AND %1.BorrowDate IS NOT NULL").arg(x, quoted(LoanState::Open), quoted(LoanState::Returned));
}

QString returnedOf(const QString& x)
{
    return QStringLiteral("CASE WHEN %1.State = %2 THEN 1 ELSE 0 END").arg(x, quoted(LoanState::Returned));
}

QString sign(int s)
{
    return s < 0 ? QStringLiteral("-") : QString();
}

// Where a trigger's changes go: SQLite adds them to the count row at once, PostgreSQL appends
// them to the delta table (see the header).
QString addTo(const QString& counts, const QString& columns, const QString& keys, const QString& select, TDbEngine engine)
{
    if (!isLite(engine))
        return QStringLiteral("INSERT INTO %1 (%2) %3").arg(deltaTable(counts), columns, select);
    QStringList sums;
    const QStringList all = columns.split(QStringLiteral(", "));
    for (const QString& c : all)
        if (!keys.split(QStringLiteral(", ")).contains(c))
            sums << QStringLiteral("%1 = %1 + excluded.%1").arg(c);
    return QStringLiteral("INSERT INTO %1 (%2) %3 ON CONFLICT (%4) DO UPDATE SET %5")
        .arg(counts, columns, select, keys, sums.join(QStringLiteral(", ")));
}

const QString kHoldingColumns = QStringLiteral("SortCode, State, Copies, Price");
const QString kHoldingKeys = QStringLiteral("SortCode, State");

// The copies of the item rows: the row NEW or OLD (`from` empty), or the rows of a transition
// table `from` aliased x; `s` is +1 or -1.
QString holdings(const TCounted& c, const QString& x, const QString& from, int s, TDbEngine engine)
{
    const QString select =
        from.isEmpty()
            ? QStringLiteral("SELECT %1.SortCode, %2, %3 1, %3 %4 WHERE %1.SortCode IS NOT NULL")
                  .arg(x, stateOf(x), sign(s), priceOf(x, engine))
            : QStringLiteral("SELECT x.SortCode, %1, %2 count(*), %2 sum(%3) FROM %4 x WHERE x.SortCode IS NOT NULL GROUP BY 1, 2")
                  .arg(stateOf(QStringLiteral("x")), sign(s), priceOf(QStringLiteral("x"), engine), from);
    return addTo(TClassCounts::HoldingsTable(latin(c.items)), kHoldingColumns, kHoldingKeys, select, engine);
}

// The loans of the items (as in holdings), counted under their class numbers in the count `n`.
QString loansOfItems(const TCounted& c, const TLoanCount& n, const QString& x, const QString& from, int s, TDbEngine engine)
{
    const QString item = from.isEmpty() ? x : QStringLiteral("x");
    const QString source = from.isEmpty() ? QString() : QStringLiteral("%1 x JOIN ").arg(from);
    const QString join = from.isEmpty() ? QStringLiteral("WHERE b.Code = %1.Code AND").arg(x) : QStringLiteral("ON b.Code = x.Code WHERE");
    const QString select = QStringLiteral("SELECT %1, %2.SortCode, %3 count(*), %3 sum(%4) FROM %5%6 b %7 %2.SortCode IS NOT NULL AND %8 "
                                          "GROUP BY 1, 2")
                               .arg(n.key(QStringLiteral("b.BorrowDate"), engine), item, sign(s), returnedOf(QStringLiteral("b")), source,
                                    latin(c.loans), join, isLoan(QStringLiteral("b")));
    return addTo(countTable(n, c.loans), latin(n.columns), latin(n.keys), select, engine);
}

// The loan rows (as in holdings), counted under the class numbers of their items in the count `n`.
QString loans(const TCounted& c, const TLoanCount& n, const QString& x, const QString& from, int s, TDbEngine engine)
{
    const QString row = from.isEmpty() ? x : QStringLiteral("x");
    const QString source = from.isEmpty() ? QString() : QStringLiteral("%1 x JOIN ").arg(from);
    const QString join = from.isEmpty() ? QStringLiteral("WHERE k.Code = %1.Code AND").arg(x) : QStringLiteral("ON k.Code = x.Code WHERE");
    const QString select = QStringLiteral("SELECT %1, k.SortCode, %2 count(*), %2 sum(%3) FROM %4%5 k %6 k.SortCode IS NOT NULL AND %7 "
                                          "GROUP BY 1, 2")
                               .arg(n.key(row + QStringLiteral(".BorrowDate"), engine), sign(s), returnedOf(row), source,
                                    latin(c.items), join, isLoan(row));
    return addTo(countTable(n, c.loans), latin(n.columns), latin(n.keys), select, engine);
}

// The statements of `count` (loans or loansOfItems) for every loan count, in their order.
template <typename F>
QStringList everyLoanCount(F count)
{
    QStringList out;
    for (const TLoanCount& n : kLoanCounts)
        out << count(n);
    return out;
}

// What makes an item row count elsewhere (its copy, its loans), and a loan row.
QString holdingChanged(TDbEngine engine)
{
    return QStringLiteral("OLD.SortCode IS DISTINCT FROM NEW.SortCode OR %1 <> %2 OR %3 <> %4")
        .arg(stateOf(QStringLiteral("OLD")), stateOf(QStringLiteral("NEW")), priceOf(QStringLiteral("OLD"), engine),
             priceOf(QStringLiteral("NEW"), engine));
}
const QString kItemMoved = QStringLiteral("OLD.SortCode IS DISTINCT FROM NEW.SortCode OR OLD.Code IS DISTINCT FROM NEW.Code");
const QString kLoanChanged =
    QStringLiteral("OLD.State IS DISTINCT FROM NEW.State OR OLD.BorrowDate IS DISTINCT FROM NEW.BorrowDate OR OLD.Code IS DISTINCT FROM NEW.Code");

QString liteCondition(const QString& condition)
{
    return QString(condition).replace(QStringLiteral("IS DISTINCT FROM"), QStringLiteral("IS NOT"));
}

QString triggerName(const QString& table, const char* suffix)
{
    return QStringLiteral("tr_%1_class%2").arg(table.toLower(), latin(suffix));
}

// The triggers: (table, name) of each, in the order they are made.
struct TTrigger {
    QString table;
    QString name;
};
QList<TTrigger> triggers()
{
    QList<TTrigger> out;
    for (const TCounted& c : kCounted) {
        for (const char* s : {"_ins", "_del", "_upd", "_move"})
            out.append({latin(c.items), triggerName(latin(c.items), s)});
        for (const char* s : {"_ins", "_del", "_upd"})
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
    const auto ofItems = [&](const QString& x, int s) { return everyLoanCount([&](const TLoanCount& n) { return loansOfItems(c, n, x, {}, s, e); }); };
    const auto ofLoans = [&](const QString& x, int s) { return everyLoanCount([&](const TLoanCount& n) { return loans(c, n, x, {}, s, e); }); };
    return {
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3; END")
            .arg(triggerName(items, "_ins"), items, body(QStringList{holdings(c, N, {}, 1, e)} + ofItems(N, 1))),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3; END")
            .arg(triggerName(items, "_del"), items, body(QStringList{holdings(c, O, {}, -1, e)} + ofItems(O, -1))),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF SortCode, IsOut, BookPrice ON %2 WHEN %3 BEGIN %4; %5; END")
            .arg(triggerName(items, "_upd"), items, liteCondition(holdingChanged(e)), holdings(c, O, {}, -1, e), holdings(c, N, {}, 1, e)),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF SortCode, Code ON %2 WHEN %3 BEGIN %4; END")
            .arg(triggerName(items, "_move"), items, liteCondition(kItemMoved), body(ofItems(O, -1) + ofItems(N, 1))),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN %3 BEGIN %4; END")
            .arg(triggerName(loanTable, "_ins"), loanTable, isLoan(N), body(ofLoans(N, 1))),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 WHEN %3 BEGIN %4; END")
            .arg(triggerName(loanTable, "_del"), loanTable, isLoan(O), body(ofLoans(O, -1))),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF State, BorrowDate, Code ON %2 WHEN %3 BEGIN %4; END")
            .arg(triggerName(loanTable, "_upd"), loanTable, liteCondition(kLoanChanged), body(ofLoans(O, -1) + ofLoans(N, 1))),
    };
}

QString pgFunction(const QString& name, const QStringList& statements)
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %2; RETURN NULL; END $$")
        .arg(name, statements.join(QStringLiteral("; ")));
}

QString functionName(const QString& trigger)
{
    return trigger.mid(3);   // without "tr_"
}

QStringList pgTriggers(const TCounted& c)
{
    const TDbEngine e = TDbEngine::PostgreSQL;
    const QString items = latin(c.items), loanTable = latin(c.loans);
    const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD"), n = QStringLiteral("n"), o = QStringLiteral("o");
    QStringList out;
    // Inserts and deletes, of one row or of a whole table (imports, the clearing): the rows of
    // each statement at once, summed by class.
    const auto statementTrigger = [&](const QString& table, const char* suffix, const char* event, const QString& tableName,
                                      const QStringList& body) {
        const QString name = triggerName(table, suffix);
        out << pgFunction(functionName(name), body)
            << QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 REFERENCING %4 TABLE AS %5 FOR EACH STATEMENT EXECUTE FUNCTION %6()")
                   .arg(name, latin(event), table, tableName == n ? QStringLiteral("NEW") : QStringLiteral("OLD"), tableName,
                        functionName(name));
    };
    // Updates: only the rows whose change moves a count, each on its own.
    const auto rowTrigger = [&](const QString& table, const char* suffix, const QString& columns, const QString& when,
                                const QStringList& body) {
        const QString name = triggerName(table, suffix);
        out << pgFunction(functionName(name), body)
            << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 FOR EACH ROW WHEN (%4) EXECUTE FUNCTION %5()")
                   .arg(name, columns, table, when, functionName(name));
    };
    const auto ofItems = [&](const QString& x, const QString& from, int s) {
        return everyLoanCount([&](const TLoanCount& k) { return loansOfItems(c, k, x, from, s, e); });
    };
    const auto ofLoans = [&](const QString& x, const QString& from, int s) {
        return everyLoanCount([&](const TLoanCount& k) { return loans(c, k, x, from, s, e); });
    };
    statementTrigger(items, "_ins", "INSERT", n, QStringList{holdings(c, {}, n, 1, e)} + ofItems({}, n, 1));
    statementTrigger(items, "_del", "DELETE", o, QStringList{holdings(c, {}, o, -1, e)} + ofItems({}, o, -1));
    rowTrigger(items, "_upd", QStringLiteral("SortCode, IsOut, BookPrice"), holdingChanged(e), {holdings(c, O, {}, -1, e), holdings(c, N, {}, 1, e)});
    rowTrigger(items, "_move", QStringLiteral("SortCode, Code"), kItemMoved, ofItems(O, {}, -1) + ofItems(N, {}, 1));
    statementTrigger(loanTable, "_ins", "INSERT", n, ofLoans({}, n, 1));
    statementTrigger(loanTable, "_del", "DELETE", o, ofLoans({}, o, -1));
    rowTrigger(loanTable, "_upd", QStringLiteral("State, BorrowDate, Code"), kLoanChanged, ofLoans(O, {}, -1) + ofLoans(N, {}, 1));
    return out;
}

// PostgreSQL: the fold of a transaction's deltas into the counts, at its commit.
const QString kFoldFunction = QStringLiteral("class_counts_fold");

QString foldInto(const QString& counts, const QString& keys, const QStringList& sums)
{
    QStringList columns = keys.split(QStringLiteral(", "));
    QStringList summed, added;
    for (const QString& s : sums) {
        summed << QStringLiteral("sum(%1)").arg(s);
        added << QStringLiteral("%1 = c.%1 + excluded.%1").arg(s);
    }
    QStringList nonZero;
    for (const QString& s : summed)
        nonZero << s + QStringLiteral(" <> 0");
    return QStringLiteral("WITH d AS (DELETE FROM %1 WHERE Tx = own RETURNING %2, %3) "
                          "INSERT INTO %4 AS c (%2, %3) SELECT %2, %5 FROM d GROUP BY %2 HAVING %6 ORDER BY %2 "
                          "ON CONFLICT (%2) DO UPDATE SET %7")
        .arg(deltaTable(counts), columns.join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")), counts,
             summed.join(QStringLiteral(", ")), nonZero.join(QStringLiteral(" OR ")), added.join(QStringLiteral(", ")));
}

QStringList pgFold()
{
    QStringList folds;
    for (const TCounted& c : kCounted)
        folds << foldInto(TClassCounts::HoldingsTable(latin(c.items)), kHoldingKeys, {QStringLiteral("Copies"), QStringLiteral("Price")});
    for (const TLoanCount& n : kLoanCounts)
        for (const TCounted& c : kCounted)
            folds << foldInto(countTable(n, c.loans), latin(n.keys), {QStringLiteral("Loans"), QStringLiteral("Returned")});
    QStringList out{QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                   "DECLARE own BIGINT := txid_current(); BEGIN %2; RETURN NULL; END $$")
                        .arg(kFoldFunction, folds.join(QStringLiteral("; ")))};
    for (const QString& t : TClassCounts::Tables(TDbEngine::PostgreSQL))
        if (t.endsWith(QStringLiteral("Delta")))
            out << QStringLiteral("CREATE CONSTRAINT TRIGGER tr_%1_fold AFTER INSERT ON %2 DEFERRABLE INITIALLY DEFERRED "
                                  "FOR EACH ROW EXECUTE FUNCTION %3()")
                       .arg(t.toLower(), t, kFoldFunction);
    return out;
}

QStringList tableStatements(TDbEngine engine)
{
    const bool lite = isLite(engine);
    const QString text = lite ? QStringLiteral("TEXT COLLATE NOCASE") : QStringLiteral("CITEXT");
    const QString big = lite ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    const QString tail = lite ? QStringLiteral(" WITHOUT ROWID") : QString();
    const QString holdingColumns = QStringLiteral("SortCode %1 NOT NULL, State INTEGER NOT NULL, Copies INTEGER NOT NULL, Price %2 NOT NULL")
                                       .arg(text, big);
    QStringList out;
    for (const TCounted& c : kCounted) {
        QList<std::pair<QString, QString>> tables{{TClassCounts::HoldingsTable(latin(c.items)), holdingColumns}};
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3))%4").arg(tables.front().first, holdingColumns, kHoldingKeys, tail);
        for (const TLoanCount& n : kLoanCounts) {
            const QString columns = QStringLiteral("%1 DATE NOT NULL, SortCode %2 NOT NULL, Loans INTEGER NOT NULL, Returned INTEGER NOT NULL")
                                        .arg(latin(n.keys).section(u',', 0, 0), text);
            tables.append({countTable(n, c.loans), columns});
            out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3))%4").arg(countTable(n, c.loans), columns, latin(n.keys), tail);
        }
        if (lite)
            continue;
        // Rows that never outlive their transaction: not written to the server's log.
        for (const auto& [table, columns] : tables)
            out << QStringLiteral("CREATE UNLOGGED TABLE IF NOT EXISTS %1 (Tx BIGINT NOT NULL DEFAULT txid_current(), %2)")
                       .arg(deltaTable(table), columns)
                << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_tx ON %2 (Tx)").arg(deltaTable(table).toLower(), deltaTable(table));
    }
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

} // namespace

QString TClassCounts::HoldingsTable(const QString& items)
{
    for (const TCounted& c : kCounted)
        if (latin(c.items).compare(items, Qt::CaseInsensitive) == 0)
            return latin(c.items) + QStringLiteral("ClassCount");
    return {};
}

QString TClassCounts::LoansTable(const QString& loans)
{
    for (const TCounted& c : kCounted)
        if (latin(c.loans).compare(loans, Qt::CaseInsensitive) == 0)
            return countTable(kLoanCounts[0], c.loans);
    return {};
}

QString TClassCounts::DayLoansTable(const QString& loans)
{
    for (const TCounted& c : kCounted)
        if (latin(c.loans).compare(loans, Qt::CaseInsensitive) == 0)
            return countTable(kLoanCounts[1], c.loans);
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
        const qsizetype counts = out.size();
        for (qsizetype i = 0; i < counts; ++i)
            out << deltaTable(out.at(i));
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
}

void TClassCounts::Rebuild(TDbConnection& conn)
{
    std::unique_ptr<TTransaction> tx;
    if (!conn.inTransaction())
        tx = std::make_unique<TTransaction>(conn);
    const TDbEngine engine = conn.engine();
    DropTriggers(conn);
    // The delta tables go with their fold triggers.
    for (const QString& table : Tables(engine))
        conn.execDirect(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    for (const QString& sql : tableStatements(engine))
        conn.execDirect(sql);
    // Each table filled in key order, so it is written front to back.
    for (const TCounted& c : kCounted) {
        const QString h = HoldingsTable(latin(c.items));
        conn.execDirect(QStringLiteral("INSERT INTO %1 (%2) SELECT k.SortCode, %3, count(*), sum(%4) FROM %5 k "
                                       "WHERE k.SortCode IS NOT NULL GROUP BY 1, 2 ORDER BY 1, 2")
                            .arg(h, kHoldingColumns, stateOf(QStringLiteral("k")), priceOf(QStringLiteral("k"), engine), latin(c.items)));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(h));
        // The loans by day from the loans, those by month from the days.
        const TLoanCount& byMonth = kLoanCounts[0];
        const TLoanCount& byDay = kLoanCounts[1];
        const QString days = countTable(byDay, c.loans), months = countTable(byMonth, c.loans);
        conn.execDirect(QStringLiteral("INSERT INTO %1 (%2) SELECT %3, k.SortCode, count(*), sum(%4) FROM %5 b JOIN %6 k ON k.Code = b.Code "
                                       "WHERE k.SortCode IS NOT NULL AND %7 GROUP BY 1, 2 ORDER BY 1, 2")
                            .arg(days, latin(byDay.columns), byDay.key(QStringLiteral("b.BorrowDate"), engine), returnedOf(QStringLiteral("b")),
                                 latin(c.loans), latin(c.items), isLoan(QStringLiteral("b"))));
        conn.execDirect(QStringLiteral("INSERT INTO %1 (%2) SELECT %3, d.SortCode, sum(d.Loans), sum(d.Returned) FROM %4 d GROUP BY 1, 2 ORDER BY 1, 2")
                            .arg(months, latin(byMonth.columns), byMonth.key(QStringLiteral("d.Day"), engine), days));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(days));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(months));
    }
    for (const QString& sql : triggerStatements(engine))
        conn.execDirect(sql);
    if (tx)
        tx->commit();
}
