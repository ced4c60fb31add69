#include "uClassStats.h"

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
                          "WHERE ParentKey = ?) a LEFT JOIN (%2) b ON a.sKey = b.sKey ORDER BY a.sKey")
        .arg(columns, counts);
}

} // namespace

TClassStatement TClassStats::Holdings(const TDbDialect& dialect, const TItemKind& kind, const QString& parentKey,
                                      THoldingState state)
{
    const QString view = kind.periodical ? QStringLiteral("QryMagzInfo") : QStringLiteral("QryBookInfo");
    const QString child = dialect.left(QStringLiteral("i.sKey"), childKeyLength(parentKey));
    QStringList where;
    QVariantList values{parentKey};
    if (parentKey != TClassTable::RootKey) {
        where << dialect.like(QStringLiteral("i.sKey"));
        values << LikePattern(parentKey, TLikeMode::StartsWith);
    } else {
        where << QStringLiteral("i.sKey IS NOT NULL");
    }
    switch (state) {
    case THoldingState::Any: break;
    case THoldingState::OnShelf:
        where << QStringLiteral("(i.IsOut IS NULL OR (i.IsOut <> ? AND i.IsOut <> ?))");
        values << ItemState::OnLoan << ItemState::WrittenOff;
        break;
    case THoldingState::Lent:
        where << QStringLiteral("i.IsOut = ?");
        values << ItemState::OnLoan;
        break;
    case THoldingState::WrittenOff:
        where << QStringLiteral("i.IsOut = ?");
        values << ItemState::WrittenOff;
        break;
    }
    const QString counts = QStringLiteral("SELECT %1 AS sKey, count(*) AS BookQty, sum(i.BookPrice) AS BookSum FROM %2 i "
                                          "WHERE %3 GROUP BY %1")
                               .arg(child, view, where.join(QStringLiteral(" AND ")));
    return {listClasses(QStringLiteral("COALESCE(b.BookQty, 0) AS BookQty, COALESCE(b.BookSum, 0) AS BookSum"), counts),
            values};
}

TClassStatement TClassStats::Borrowing(const TDbDialect& dialect, const TItemKind& kind, const QString& parentKey,
                                       const QDate& from, const QDate& to)
{
    const QString view = kind.periodical ? QStringLiteral("QryBorrowqSort") : QStringLiteral("QryBorrowSort");
    const QString child = dialect.left(QStringLiteral("l.sKey"), childKeyLength(parentKey));
    QString where = QStringLiteral("l.BorrowDate >= %1 AND l.BorrowDate <= %1").arg(dialect.dateParam());
    QVariantList values{parentKey, DateValue(from), DateValue(to)};
    if (parentKey != TClassTable::RootKey) {
        where += QStringLiteral(" AND ") + dialect.like(QStringLiteral("l.sKey"));
        values << LikePattern(parentKey, TLikeMode::StartsWith);
    }
    const QString counts = QStringLiteral("SELECT %1 AS sKey, sum(l.BookQty) AS BookQty, sum(l.beQty) AS BeQty, "
                                          "sum(l.NotQty) AS NotQty FROM %2 l WHERE %3 GROUP BY %1")
                               .arg(child, view, where);
    return {listClasses(QStringLiteral("COALESCE(b.BookQty, 0) AS BookQty, COALESCE(b.BeQty, 0) AS BeQty, "
                                       "COALESCE(b.NotQty, 0) AS NotQty"),
                        counts),
            values};
}

QString TClassStats::PeriodCaption(const QDate& from, const QDate& to)
{
    return QStringLiteral("借书日期: 从") + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 到 ") +
           to.toString(QStringLiteral("yyyy-MM-dd"));
}
