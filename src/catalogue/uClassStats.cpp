#include "uClassStats.h"

#include "uClassCounts.h"
#include "uClassTable.h"
#include "uItemKind.h"

THoldingState HoldingStateOfText(const QString& text)
{
    if (text == u"在馆")
        return THoldingState::OnShelf;
    if (text == ItemState::OnLoan)
        return THoldingState::Lent;
    if (text == ItemState::WrittenOff)
        return THoldingState::WrittenOff;
    return THoldingState::Any;
}

QString TClassStats::ClassKey(TDbConnection& db, const QString& sortCode)
{
    // A class number listed twice names the class the items' views take (the smallest key).
    return db.scalar(QStringLiteral("SELECT MIN(sKey) FROM Type WHERE SortCode = ?"), {sortCode}).toString();
}

namespace {

// The level below `parentKey`: how many characters of an item's key name the class it counts for.
int childKeyLength(const QString& parentKey)
{
    return parentKey == TClassTable::RootKey ? TClassTable::KeyStep : int(parentKey.size()) + TClassTable::KeyStep;
}

// The classes below `parentKey` joined to `counts`, a sub-select grouped by the child's key.
QString listClasses(const QString& columns, const QString& counts)
{
    return QStringLiteral("SELECT a.SortCode AS Sortcode, a.SortName, %1 FROM (SELECT sKey, SortCode, SortName FROM Type "
                          "WHERE ParentKey = ?) a LEFT JOIN (%2) v ON a.sKey = v.sKey ORDER BY a.sKey")
        .arg(columns, counts);
}

// The counts of `rows` (a sub-select with the column SortCode, the items' class number) summed
// into `sums` by the child of `parentKey` their class belongs to. The class of a number is the
// one the item views take (the smallest key of the number); a number no class has counts
// nowhere.
QString byChildClass(const TDbDialect& dialect, const QString& parentKey, const QString& sums, const QString& rows,
                     QVariantList* values)
{
    const QString child = dialect.left(QStringLiteral("t.sKey"), childKeyLength(parentKey));
    QString where;
    if (parentKey != TClassTable::RootKey) {
        where = QStringLiteral(" WHERE ") + dialect.like(QStringLiteral("t.sKey"));
        *values << LikePattern(parentKey, TLikeMode::StartsWith);
    }
    return QStringLiteral("SELECT %1 AS sKey, %2 FROM (%3) c JOIN (SELECT SortCode, MIN(sKey) AS sKey FROM Type GROUP BY SortCode) t "
                          "ON t.SortCode = c.SortCode%4 GROUP BY %1")
        .arg(child, sums, rows, where);
}

// The sum of the prices `price` (in ten-thousandths) as the amount, a number of the engine's own
// floating type as the items' prices are: the nearest to the exact sum.
QString priceSum(const TDbDialect& dialect, const QString& price)
{
    return QStringLiteral("CAST(sum(%1) AS %2) / %3")
        .arg(price, dialect.engine() == TDbEngine::SQLite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION"))
        .arg(TClassCounts::PriceScale);
}

} // namespace

TClassStatement TClassStats::Holdings(const TDbDialect& dialect, const TItemKind& kind, const QString& parentKey,
                                      THoldingState state)
{
    QVariantList values{parentKey};
    // The copies of the state, or of every state.
    QList<TCountedState> states;
    switch (state) {
    case THoldingState::Any:
        states = {TCountedState::InLibrary, TCountedState::OnLoan, TCountedState::WrittenOff};
        break;
    case THoldingState::OnShelf: states = {TCountedState::InLibrary}; break;
    case THoldingState::Lent: states = {TCountedState::OnLoan}; break;
    case THoldingState::WrittenOff: states = {TCountedState::WrittenOff}; break;
    }
    const auto of = [&](QString (*column)(TCountedState)) {
        QStringList out;
        for (const TCountedState s : std::as_const(states))
            out << QStringLiteral("s.") + column(s);
        return out.join(QStringLiteral(" + "));
    };
    const QString rows = QStringLiteral("SELECT s.SortCode, %1 AS Copies, %2 AS Price FROM %3 s")
                             .arg(of(&TClassCounts::CopiesColumn), of(&TClassCounts::PriceColumn),
                                  TClassCounts::HoldingsTable(kind.itemTable));
    const QString counts = byChildClass(dialect, parentKey,
                                        QStringLiteral("sum(c.Copies) AS BookQty, %1 AS BookSum").arg(priceSum(dialect, QStringLiteral("c.Price"))),
                                        rows, &values);
    return {listClasses(QStringLiteral("COALESCE(v.BookQty, 0) AS BookQty, COALESCE(v.BookSum, 0) AS BookSum"), counts),
            values};
}

TClassStatement TClassStats::Borrowing(const TDbDialect& dialect, const TItemKind& kind, const QString& parentKey,
                                       const QDate& from, const QDate& to)
{
    // Whole months from the counts by month, the days before the first and after the last from
    // the counts by day.
    QVariantList values{parentKey};
    QStringList parts;
    const auto counted = [&](const QString& table, const char* key, const QDate& first, const QDate& last) {
        parts << QStringLiteral("SELECT SortCode, Loans, Returned FROM %1 WHERE %2 >= %3 AND %2 <= %3")
                     .arg(table, QLatin1String(key), dialect.dateParam());
        values << DateValue(first) << DateValue(last);
    };
    const auto days = [&](const QDate& first, const QDate& last) { counted(TClassCounts::DayLoansTable(kind.loanTable), "Day", first, last); };
    const QDate firstMonth = from.isValid() && from.day() == 1 ? from : TClassCounts::MonthOf(from).addMonths(1);
    const QDate afterLastMonth = to.isValid() && to.addDays(1).day() == 1 ? to.addDays(1) : TClassCounts::MonthOf(to);
    if (firstMonth.isValid() && afterLastMonth.isValid() && firstMonth < afterLastMonth) {
        if (from < firstMonth)
            days(from, firstMonth.addDays(-1));
        counted(TClassCounts::LoansTable(kind.loanTable), "Month", firstMonth, afterLastMonth.addMonths(-1));
        if (afterLastMonth <= to)
            days(afterLastMonth, to);
    } else {
        days(from, to);
    }
    const QString counts = byChildClass(dialect, parentKey,
                                        QStringLiteral("sum(c.Loans) AS BookQty, sum(c.Returned) AS BeQty, "
                                                       "sum(c.Loans) - sum(c.Returned) AS NotQty"),
                                        parts.join(QStringLiteral(" UNION ALL ")), &values);
    return {listClasses(QStringLiteral("COALESCE(v.BookQty, 0) AS BookQty, COALESCE(v.BeQty, 0) AS BeQty, "
                                       "COALESCE(v.NotQty, 0) AS NotQty"),
                        counts),
            values};
}

QString TClassStats::PeriodCaption(const QDate& from, const QDate& to)
{
    return QStringLiteral("借书日期: 从") + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 到 ") +
           to.toString(QStringLiteral("yyyy-MM-dd"));
}
