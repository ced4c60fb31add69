#include "uRowGuard.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {
// How many keys one locking statement binds.
constexpr qsizetype kLockBatch = 500;

// Numbers by value, anything else as text in any letter case: the order the batches of a long
// list of keys are locked in, the same at every workstation.
bool keyBefore(const QVariant& a, const QVariant& b)
{
    bool na = false, nb = false;
    const qlonglong ia = a.toLongLong(&na);
    const qlonglong ib = b.toLongLong(&nb);
    if (na && nb)
        return ia < ib;
    return a.toString().toCaseFolded() < b.toString().toCaseFolded();
}
} // namespace

TDeleteOutcome TRowGuard::Delete(TDbConnection& db, const QString& table, const QString& keyColumn,
                                 const QVariantList& keys, const TDeleteGuard& guard)
{
    return Delete(db, TListDelete{table, keyColumn, guard, {}}, keys);
}

TDeleteOutcome TRowGuard::Delete(TDbConnection& db, const TListDelete& list, const QVariantList& keys)
{
    const QString& table = list.table;
    const QString& keyColumn = list.keyColumn;
    const TDeleteGuard& guard = list.guard;
    TDeleteOutcome out;
    if (!IsSqlIdentifier(table) || !IsSqlIdentifier(keyColumn)) {
        out.kind = TDeleteOutcome::Failed;
        out.text = QStringLiteral("“%1”不是有效的表名").arg(table);
        return out;
    }
    QVariantList sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(), keyBefore);
    try {
        TTransaction tx(db);
        // The list's own refusal, as it is when the delete begins.
        if (list.refusal) {
            if (QString why = list.refusal(db); !why.isEmpty()) {
                tx.rollback();
                out.kind = TDeleteOutcome::Refused;
                out.text = std::move(why);
                return out;
            }
        }
        // The rows first, each batch in the key's order; a row gone meanwhile is no longer there
        // to lock and counts as deleted.
        // A key that several rows share (the write-offs of one copy) is checked and deleted once.
        QVariantList present;
        QSet<QString> seen;
        for (qsizetype from = 0; from < sorted.size(); from += kLockBatch) {
            const QVariantList batch = sorted.mid(from, kLockBatch);
            const QStringList marks(batch.size(), QStringLiteral("?"));
            auto q = db.exec(db.dialect().lockRows(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3) ORDER BY %1")
                                                       .arg(keyColumn, table, marks.join(u','))),
                             batch);
            while (q.next()) {
                const QVariant key = q.value(0);
                if (const QString folded = key.toString().toCaseFolded(); !seen.contains(folded)) {
                    seen.insert(folded);
                    present << key;
                }
            }
        }
        // Then what refers to them, seen as it is now that nothing can come to refer to them.
        for (const QVariant& key : std::as_const(present)) {
            if (guard.refusal) {
                if (QString why = guard.refusal(db, key); !why.isEmpty()) {
                    // The rows before it are back with the rollback.
                    tx.rollback();
                    out.deleted = 0;
                    out.kind = TDeleteOutcome::Refused;
                    out.key = key;
                    out.text = std::move(why);
                    return out;
                }
            }
            if (guard.before)
                guard.before(db, key);
            out.deleted += db.execAffected(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, keyColumn), {key});
        }
        tx.commit();
    } catch (const EDbError& e) {
        // Rolled back with the transaction.
        out = TDeleteOutcome();
        out.kind = TDeleteOutcome::Failed;
        out.text = e.message();
    }
    return out;
}

TDeleteRefusal TRowGuard::FirstRefusal(TDbConnection& db, const TListDelete& list, const QVariantList& keys)
{
    TDeleteRefusal out;
    if (list.refusal) {
        out.text = list.refusal(db);
        if (out.refused())
            return out;
    }
    if (!list.guard.refusal)
        return out;
    QSet<QString> seen;
    for (const QVariant& key : keys) {
        const QString folded = key.toString().toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        if (QString why = list.guard.refusal(db, key); !why.isEmpty()) {
            out.key = key;
            out.text = std::move(why);
            return out;
        }
    }
    return out;
}

QString TRowGuard::RowName(TDbConnection& db, const TListDelete& list, const QVariant& key)
{
    const QString byKey = key.toString();
    if (list.nameColumns.isEmpty() || !IsSqlIdentifier(list.table) || !IsSqlIdentifier(list.keyColumn))
        return byKey;
    for (const QString& c : list.nameColumns)
        if (!IsSqlIdentifier(c))
            return byKey;
    try {
        auto q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                             .arg(list.nameColumns.join(u','), list.table, list.keyColumn),
                         {key});
        if (!q.next())
            return byKey;
        QStringList parts;
        for (int i = 0; i < list.nameColumns.size(); ++i)
            if (const QString v = q.value(i).toString().trimmed(); !v.isEmpty())
                parts << v;
        return parts.isEmpty() ? byKey : parts.join(u' ');
    } catch (const EDbError&) {
        // The name only helps the refusal along; the refusal is said all the same.
        return byKey;
    }
}

QString TRowGuard::MarkedRefusal(TDbConnection& db, const TListDelete& list, const QVariant& key, const QString& why)
{
    if (!key.isValid() || key.isNull())
        return why;
    return QStringLiteral("%1：%2").arg(RowName(db, list, key), why);
}

TRowGuard::THold TRowGuard::Hold(TDbConnection& db, const QString& table, const QString& keyColumn, const QString& key)
{
    return HoldAll(db, table, keyColumn, {key}).value(key.toCaseFolded(), THold::Unlisted);
}

QHash<QString, TRowGuard::THold> TRowGuard::HoldAll(TDbConnection& db, const QString& table, const QString& keyColumn,
                                                    const QStringList& keys)
{
    if (!IsSqlIdentifier(table) || !IsSqlIdentifier(keyColumn))
        throw EDbError(QStringLiteral("“%1”不是有效的表名").arg(table));
    QHash<QString, THold> found;
    for (const QString& k : keys)
        found.insert(k.toCaseFolded(), THold::Unlisted);
    QVariantList sorted;
    for (const QString& k : keys)
        sorted << k;
    std::stable_sort(sorted.begin(), sorted.end(), keyBefore);
    // PostgreSQL: which rows were there before the hold waited for a delete in progress, which
    // the hold skips once it is committed. SQLite: nothing changes while the save runs.
    const bool lookFirst = db.engine() == TDbEngine::PostgreSQL;
    for (qsizetype from = 0; from < sorted.size(); from += kLockBatch) {
        const QVariantList batch = sorted.mid(from, kLockBatch);
        const QStringList marks(batch.size(), QStringLiteral("?"));
        const QString select =
            QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3) ORDER BY %1").arg(keyColumn, table, marks.join(u','));
        if (lookFirst) {
            auto seen = db.exec(select, batch);
            while (seen.next())
                found.insert(seen.value(0).toString().toCaseFolded(), THold::Gone);
        }
        auto held = db.exec(db.dialect().holdRows(select), batch);
        while (held.next())
            found.insert(held.value(0).toString().toCaseFolded(), THold::Held);
    }
    return found;
}
