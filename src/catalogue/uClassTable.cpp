/*
 * Reads and changes the class table Type through one connection. The reads share one column list,
 * and the private rows() turns any statement's result into TClassRow values. Each write opens a
 * transaction and checks the operator's right before touching any row; it commits only when it
 * succeeds, so an early return leaves the guard to roll back. AddClass holds the parent row and
 * then asks NextChildKey for the key inside the same transaction. DeleteSubtree locks the whole
 * subtree before deleting it, so an add and a delete under one parent run one after the other.
 */
#include "uClassTable.h"

#include "uDbEngine.h"
#include "uOperators.h"
#include "uRowGuard.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// The four columns in the order rows() reads them by position: key, number, name, parent. The
// trailing space lets a WHERE clause follow directly.
const QString kColumns = QStringLiteral("SELECT sKey, SortCode, SortName, ParentKey FROM Type ");
// The greatest four-digit child number; a parent whose last child has it takes no more children.
constexpr int kLastChild = 9999;
}

QList<TClassRow> TClassTable::rows(const QString& sql, const QVariantList& values) const
{
    auto q = m_db.exec(sql, values);
    QList<TClassRow> result;
    // Each result row becomes one TClassRow by column index; a query with no rows gives an empty
    // list.
    while (q.next())
        result.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return result;
}

QList<TClassRow> TClassTable::TopLevels() const
{
    // A top-level class stores the root key as its parent, and a second-level class stores a
    // parent key KeyStep long, so both levels come back. Key order puts each parent before its
    // children, e.g. 0001 before 00010000.
    return rows(kColumns + QStringLiteral("WHERE ParentKey = ? OR length(ParentKey) = ? ORDER BY sKey"),
                {RootKey, KeyStep});
}

QList<TClassRow> TClassTable::Children(const QString& parentKey) const
{
    return rows(kColumns + QStringLiteral("WHERE ParentKey = ? ORDER BY sKey"), {parentKey});
}

bool TClassTable::Row(const QString& key, TClassRow* row) const
{
    const QList<TClassRow> found = rows(kColumns + QStringLiteral("WHERE sKey = ?"), {key});
    // Only the first match is copied out, and a null row still gives the existence check.
    if (found.isEmpty())
        return false;
    if (row)
        *row = found.first();
    return true;
}

QString TClassTable::NextChildKey(const QString& parentKey) const
{
    // The children of one parent have keys of one length, so the greatest text is the greatest
    // number.
    const QString last = m_db.scalar(QStringLiteral("SELECT MAX(sKey) FROM Type WHERE ParentKey = ?"), {parentKey}).toString();
    int next = 0;
    // A parent with no child yet gives its first child the number 0000.
    if (!last.isEmpty()) {
        // The last KeyStep characters are the child's own number: 00030012 gives 12, so the next
        // child is 0013.
        const int n = last.right(KeyStep).toInt();
        if (n >= kLastChild)
            return {};
        next = n + 1;
    }
    // Zero-padded to KeyStep digits, so 13 becomes 0013.
    const QString suffix = QStringLiteral("%1").arg(next, KeyStep, 10, QLatin1Char('0'));
    // Under the root the key is the suffix alone, because the root's key 00 is not part of its
    // children's keys.
    return parentKey == RootKey ? suffix : parentKey + suffix;
}

bool TClassTable::MayChange(const QString& operatorCode) const
{
    return TOperators(m_db).HoldsRight(operatorCode, kBookClassRightId);
}

TClassTable::TResult TClassTable::AddClass(const QString& operatorCode, const QString& parentKey, const QString& sortCode,
                                           const QString& sortName, QString* key)
{
    TTransaction tx(m_db);
    if (!MayChange(operatorCode))
        return TResult::NoRight;   // the guard rolls back
    // The parent stays until the class is added: a delete of its subtree waits and then takes the
    // new class along; one that came first leaves no parent to add under.
    if (parentKey != RootKey
        && TRowGuard::Hold(m_db, QStringLiteral("Type"), QStringLiteral("sKey"), parentKey) != TRowGuard::THold::Held)
        return TResult::Gone;
    const QString newKey = NextChildKey(parentKey);
    if (newKey.isEmpty())
        return TResult::Full;
    m_db.exec(QStringLiteral("INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES (?, ?, ?, ?)"),
              {newKey, sortCode, sortName, parentKey});
    tx.commit();
    if (key)
        *key = newKey;
    return TResult::Done;
}

TClassTable::TResult TClassTable::EditClass(const QString& operatorCode, const QString& key, const QString& sortCode,
                                            const QString& sortName)
{
    TTransaction tx(m_db);
    if (!MayChange(operatorCode))
        return TResult::NoRight;
    const int changed = m_db.execAffected(QStringLiteral("UPDATE Type SET SortCode = ?, SortName = ? WHERE sKey = ?"),
                                          {sortCode, sortName, key});
    // No changed row means the key is gone; returning without commit leaves the transaction to
    // roll back.
    if (changed != 1)
        return TResult::Gone;
    tx.commit();
    return TResult::Done;
}

TClassTable::TResult TClassTable::DeleteSubtree(const QString& operatorCode, const QString& key, int* deleted)
{
    if (deleted)
        *deleted = 0;
    TTransaction tx(m_db);
    if (!MayChange(operatorCode))
        return TResult::NoRight;
    // An empty key or the root deletes nothing and reports Done, with *deleted left at 0.
    if (key.isEmpty() || key == RootKey)
        return TResult::Done;
    // The subtree's rows first, so a class being added under one of them is waited for and then
    // deleted with them.
    const QString subtree = QStringLiteral(" FROM Type WHERE ") + m_db.dialect().like(QStringLiteral("sKey"));
    // Matches every key that begins with key, the class itself included.
    const QVariantList pattern{LikePattern(key, TLikeMode::StartsWith)};
    m_db.exec(m_db.dialect().lockRows(QStringLiteral("SELECT sKey") + subtree + QStringLiteral(" ORDER BY sKey")),
              pattern);
    // The count includes the class itself, so a class with two children gives 3.
    const int rows = m_db.execAffected(QStringLiteral("DELETE") + subtree, pattern);
    tx.commit();
    if (deleted)
        *deleted = rows;
    return TResult::Done;
}
