/*
 * Keeps the reading order of the name, writer and publisher columns and of reader names on both
 * engines. On PostgreSQL the order comes from a collation with the ICU provider and from indexes
 * on the dialect's reading key. Refresh rebuilds those indexes when the server's collation version
 * has moved. On SQLite each ordered column has a BLOB key column beside it, filled by triggers,
 * indexed, and tagged with the key version stored in OrderKeyInfo. Install adds whatever is
 * missing and remakes every key, while Refresh remakes them only when the stored version differs.
 * TOrderKeyBinder lets bulk inserts bind the keys themselves.
 */
#include "uOrderKeys.h"

#include "uReadingOrder.h"

#include <algorithm>
#include <memory>

namespace {

const QString kInfoTable = QStringLiteral("OrderKeyInfo");

bool isLite(const TDbConnection& conn)
{
    return conn.engine() == TDbEngine::SQLite;
}

// The tables in the order of Columns(), each once.
QStringList orderedTables()
{
    QStringList out;
    for (const TOrderedColumn& c : TOrderKeys::Columns())
        if (!out.contains(c.table))
            out << c.table;
    return out;
}

// For example, Bookinfo.Name gives "ix_bookinfo_name_order".
QString indexName(const TOrderedColumn& c)
{
    return QStringLiteral("ix_%1_%2_order").arg(c.table.toLower(), c.column.toLower());
}

// Install passes ifNotExists because it runs on databases that may already have the indexes. On
// PostgreSQL Id is added explicitly so that equal keys order by Id, as SQLite's rowid does.
QString createIndex(const TOrderedColumn& c, TDbEngine engine, bool ifNotExists)
{
    const QString create = ifNotExists ? QStringLiteral("CREATE INDEX IF NOT EXISTS ") : QStringLiteral("CREATE INDEX ");
    // SQLite's index of the key holds the rowid (the Id) after it.
    if (engine == TDbEngine::SQLite)
        return create + QStringLiteral("%1 ON %2 (%3)").arg(indexName(c), c.table, ReadingKeyColumn(c.column));
    return create + QStringLiteral("%1 ON %2 (%3, Id)").arg(indexName(c), c.table, TDbDialect(engine).readingKey(c.column));
}

// For example, ("Bookinfo", "ins") gives "tr_bookinfo_order_ins".
QString triggerName(const QString& table, const char* what)
{
    return QStringLiteral("tr_%1_order_%2").arg(table.toLower(), QString::fromLatin1(what));
}

// The triggers of a table (SQLite): after an insert, and after an update of an ordered column or
// its key, every key of the row is made again when one of them is missing or not its text's.
QStringList triggerStatements(const QString& table)
{
    // IS NOT also treats a null key beside a non-null text as stale. The WHEN clause stops the
    // trigger's own UPDATE from setting the keys again once they match. Watching the key columns
    // as well means a key written by hand to a wrong value is made again.
    const TDbDialect lite(TDbEngine::SQLite);
    QStringList stale, sets, watched;
    for (const QString& column : TOrderKeys::ColumnsOf(table)) {
        const QString key = ReadingKeyColumn(column);
        stale << QStringLiteral("NEW.%1 IS NOT %2").arg(key, lite.readingKey(QStringLiteral("NEW.") + column));
        sets << QStringLiteral("%1 = %2").arg(key, lite.readingKey(QStringLiteral("NEW.") + column));
        watched << column << key;
    }
    const QString body = QStringLiteral(" WHEN %1 BEGIN UPDATE %2 SET %3 WHERE Id = NEW.Id; END")
                             .arg(stale.join(QStringLiteral(" OR ")), table, sets.join(QStringLiteral(", ")));
    return {QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2").arg(triggerName(table, "ins"), table) + body,
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3")
                    .arg(triggerName(table, "upd"), watched.join(QStringLiteral(", ")), table) + body};
}

// PostgreSQL stores unquoted names in lower case, so only the parameter is lowered there. On
// SQLite both sides are lowered.
bool hasTable(TDbConnection& conn, const QString& table)
{
    const QString sql = isLite(conn)
                            ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)")
                            : QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                             "WHERE table_schema = current_schema() AND table_name = lower(?)");
    return conn.scalar(sql, {table}).toInt() > 0;
}

bool hasColumn(TDbConnection& conn, const QString& table, const QString& column)
{
    return conn.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE lower(name) = lower(?)"), {table, column}).toInt() > 0;
}

// Indexes are analysed only when sqlite_stat1 already exists, so remaking the keys does not add
// statistics to a database that never had any.
bool hasSqliteStatistics(TDbConnection& conn)
{
    return conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'")).toInt() > 0;
}

// Every key made anew from its text (SQLite), the indexes built after the keys: the triggers and
// the indexes go first, so that a row is written once and each index in one sorted pass.
void makeKeys(TDbConnection& conn)
{
    TOrderKeys::DropTriggers(conn);
    for (const TOrderedColumn& c : TOrderKeys::Columns())
        conn.execDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(indexName(c)));
    const TDbDialect& d = conn.dialect();
    for (const QString& table : orderedTables()) {
        QStringList sets;
        for (const QString& column : TOrderKeys::ColumnsOf(table))
            sets << QStringLiteral("%1 = %2").arg(ReadingKeyColumn(column), d.readingKey(column));
        // A single UPDATE per table sets all of that table's keys. The triggers are already
        // dropped at this point, so this statement does not fire them once per row.
        conn.execDirect(QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", "))));
    }
    const bool analyze = hasSqliteStatistics(conn);
    for (const TOrderedColumn& c : TOrderKeys::Columns()) {
        conn.execDirect(createIndex(c, TDbEngine::SQLite, false));
        if (analyze)
            conn.execDirect(QStringLiteral("ANALYZE ") + indexName(c));
    }
    TOrderKeys::CreateTriggers(conn);
    // The old row is deleted first so the table holds a single version row.
    conn.execDirect(QStringLiteral("DELETE FROM ") + kInfoTable);
    conn.exec(QStringLiteral("INSERT INTO %1 (Version) VALUES (?)").arg(kInfoTable), {ReadingOrderVersion()});
}

} // namespace

// Built once: three tables by three columns plus Readerinfo.Name, ten entries in a fixed order.
const QList<TOrderedColumn>& TOrderKeys::Columns()
{
    static const QList<TOrderedColumn> columns = [] {
        QList<TOrderedColumn> out;
        for (const char* table : {"Bookinfo", "Magzinfo", "BookinfoPre"})
            for (const char* column : {"Name", "Writer", "Publisher"})
                out.append({QString::fromLatin1(table), QString::fromLatin1(column)});
        out.append({QStringLiteral("Readerinfo"), QStringLiteral("Name")});
        return out;
    }();
    return columns;
}

// Matches the table name in any case; a table with no ordered columns gives an empty list.
QStringList TOrderKeys::ColumnsOf(const QString& table)
{
    QStringList out;
    for (const TOrderedColumn& c : Columns())
        if (c.table.compare(table, Qt::CaseInsensitive) == 0)
            out << c.column;
    return out;
}

// Each key column is prefixed with ", " so the result can be appended to an existing column list.
// On PostgreSQL the result is empty, since there are no key columns.
QString TOrderKeys::KeyColumnsSql(TDbEngine engine, const QString& table)
{
    QString out;
    if (engine == TDbEngine::SQLite)
        for (const QString& column : ColumnsOf(table))
            out += QStringLiteral(", ") + ReadingKeyColumn(column);
    return out;
}

// For a new database. PostgreSQL gets the collation first, then the indexes that depend on it.
// SQLite gets the key columns, the triggers, the indexes and the info table, but no version row.
QStringList TOrderKeys::CreateStatements(TDbEngine engine)
{
    QStringList out;
    if (engine == TDbEngine::PostgreSQL) {
        out << QStringLiteral("CREATE COLLATION IF NOT EXISTS %1 (provider = icu, locale = 'zh')").arg(TDbDialect::ReadingCollation);
        for (const TOrderedColumn& c : Columns())
            out << createIndex(c, engine, false);
        return out;
    }
    for (const TOrderedColumn& c : Columns())
        out << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BLOB").arg(c.table, ReadingKeyColumn(c.column));
    for (const QString& table : orderedTables())
        out << triggerStatements(table);
    for (const TOrderedColumn& c : Columns())
        out << createIndex(c, engine, false);
    out << QStringLiteral("CREATE TABLE %1 (Version TEXT)").arg(kInfoTable);
    return out;
}

// PostgreSQL runs only the collation statement from CreateStatements and then adds any missing
// indexes. SQLite adds only the key columns it lacks, then remakes every key and index.
void TOrderKeys::Install(TDbConnection& conn)
{
    if (!isLite(conn)) {
        conn.execDirect(CreateStatements(TDbEngine::PostgreSQL).constFirst());
        QStringList tables;
        for (const TOrderedColumn& c : Columns()) {
            conn.execDirect(createIndex(c, conn.engine(), true));
            if (!tables.contains(c.table))
                tables << c.table;
        }
        // The planner's statistics of the indexed expressions come with their tables'.
        for (const QString& table : std::as_const(tables))
            conn.execDirect(QStringLiteral("ANALYZE ") + table);
        return;
    }
    for (const TOrderedColumn& c : Columns())
        if (!hasColumn(conn, c.table, ReadingKeyColumn(c.column)))
            conn.execDirect(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BLOB").arg(c.table, ReadingKeyColumn(c.column)));
    conn.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Version TEXT)").arg(kInfoTable));
    makeKeys(conn);
}

// Empty on PostgreSQL or when the info table is missing. Otherwise it reads the version that
// makeKeys last wrote.
QString TOrderKeys::StoredVersion(TDbConnection& conn)
{
    if (!isLite(conn) || !hasTable(conn, kInfoTable))
        return {};
    return conn.scalar(QStringLiteral("SELECT max(Version) FROM ") + kInfoTable).toString();
}

// Opens its own transaction only when none is running and commits only that one. Returns whether
// anything was rebuilt. On SQLite, a database without the info table is left alone.
bool TOrderKeys::Refresh(TDbConnection& conn)
{
    std::unique_ptr<TTransaction> tx;
    const auto begin = [&] {
        if (!conn.inTransaction())
            tx = std::make_unique<TTransaction>(conn);
    };
    if (isLite(conn)) {
        if (!hasTable(conn, kInfoTable) || StoredVersion(conn) == ReadingOrderVersion())
            return false;
        begin();
        makeKeys(conn);
    } else {
        // The server's collator: the version the collation was made with against the one its
        // ICU has now.
        auto q = conn.exec(QStringLiteral("SELECT collversion, pg_collation_actual_version(c.oid) FROM pg_collation c "
                                          "WHERE c.collname = ? AND c.collnamespace = current_schema()::regnamespace"),
                           {TDbDialect::ReadingCollation});
        // No row means the collation is absent, and matching versions mean the indexes are
        // current; in either case nothing is done. The query is finished before other statements
        // run on the connection.
        if (!q.next() || q.value(0).toString() == q.value(1).toString())
            return false;
        q.finish();
        begin();
        for (const TOrderedColumn& c : Columns())
            conn.execDirect(QStringLiteral("REINDEX INDEX ") + indexName(c));
        // The recorded version is brought up to date after the reindex, so the next Refresh finds
        // both versions equal.
        conn.execDirect(QStringLiteral("ALTER COLLATION %1 REFRESH VERSION").arg(TDbDialect::ReadingCollation));
    }
    if (tx)
        tx->commit();
    return true;
}

// Does nothing on PostgreSQL, which has no key columns to maintain.
void TOrderKeys::DropTriggers(TDbConnection& conn)
{
    if (!isLite(conn))
        return;
    for (const QString& table : orderedTables())
        for (const char* what : {"ins", "upd"})
            conn.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(table, what));
}

// Does nothing on PostgreSQL.
void TOrderKeys::CreateTriggers(TDbConnection& conn)
{
    if (!isLite(conn))
        return;
    for (const QString& table : orderedTables())
        for (const QString& sql : triggerStatements(table))
            conn.execDirect(sql);
}

// Finds, in any case, which ordered columns of the table the insert's column list contains and
// remembers their positions; columns the list lacks get no key. On PostgreSQL nothing is found, so
// Append adds nothing.
TOrderKeyBinder::TOrderKeyBinder(TDbEngine engine, const QString& table, const QStringList& columns)
{
    if (engine != TDbEngine::SQLite)
        return;
    for (const QString& ordered : TOrderKeys::ColumnsOf(table)) {
        const auto it = std::find_if(columns.begin(), columns.end(),
                                     [&](const QString& c) { return c.compare(ordered, Qt::CaseInsensitive) == 0; });
        if (it == columns.end())
            continue;
        const qsizetype at = it - columns.begin();
        m_keyColumns << ReadingKeyColumn(ordered);
        m_sources << at;
    }
    m_made.resize(m_sources.size());
}

// Appends one key per matched column, in the order of m_keyColumns. A null value gives a null
// BLOB. Each column caches up to MadeKept texts, and when the cache is full it is cleared whole
// rather than trimmed.
void TOrderKeyBinder::Append(const QVariantList& row, QVariantList* values)
{
    for (qsizetype i = 0; i < m_sources.size(); ++i) {
        const QVariant v = row.value(m_sources[i]);
        // Null as a bound statement stores it: no value, or a null text.
        if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull())) {
            values->append(QVariant(QMetaType::fromType<QByteArray>()));
            continue;
        }
        const QString text = v.toString();
        QHash<QString, QByteArray>& made = m_made[i];
        auto it = made.constFind(text);
        if (it == made.constEnd()) {
            if (made.size() >= MadeKept)
                made.clear();
            it = made.insert(text, ReadingOrderKey(text));
        }
        values->append(it.value());
    }
}
