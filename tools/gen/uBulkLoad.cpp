/*
 * Loads many rows into one table inside a transaction that the constructor opens, by one of three
 * paths: plain bound statements through the connection, one prepared SQLite statement rebound for
 * each row, or a PostgreSQL COPY FROM STDIN fed with tab-separated text rows buffered in about
 * one-megabyte chunks. A caller constructs it, calls add once per row with values in column order,
 * then calls finish to send what is left, end the COPY and commit. Destroying it without a
 * successful finish abandons any open COPY and rolls the transaction back. The free functions list
 * the current schema's non-unique indexes with their creation text, drop them, and recreate them
 * either all at once or table by table.
 */
#include "uBulkLoad.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Null as the program's bound statements store it: no value, a null text, an invalid date.
bool isNullValue(const QVariant& v)
{
    // In Qt 6, a valid variant holding a null QString or an invalid QDate is not null by isNull,
    // so the switch catches those. An empty but non-null string counts as a value.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QDate: return !static_cast<const QDate*>(v.constData())->isValid();
    default: return false;
    }
}

// Throws an error that names the table and the variant's type. The add functions call this for any
// type they have no case for.
[[noreturn]] void unsupported(const QString& table, const QVariant& v)
{
    throw EDbError(QStringLiteral("%1: no bulk load of a %2 value").arg(table, QString::fromLatin1(v.typeName())));
}

// COPY's text form of a value: backslash, tab and line breaks escaped.
void appendCopyText(QByteArray& out, const QString& s)
{
    // Escapes each UTF-8 byte on its own. Bytes of multi-byte characters are all 0x80 or above, so
    // they never match a case and pass through unchanged. For example "a", tab, "b" becomes a,
    // backslash, t, b.
    const QByteArray utf8 = s.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// yyyy-MM-dd, as QDate::toString(Qt::ISODate) writes the dates of years 1 to 9999, without its
// formatter's cost on millions of dates.
QByteArray isoDate(const QDate& d)
{
    int y, m, day;
    d.getDate(&y, &m, &day);
    // Years outside 1–9999 fall back to Qt's formatter.
    if (y < 1 || y > 9999)
        return d.toString(Qt::ISODate).toLatin1();
    // For year 987: 987/1000 = 0, 987/100%10 = 9, 987/10%10 = 8 and 987%10 = 7 give "0987". Month
    // and day are each padded to two digits the same way.
    char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '-',
                     char('0' + m / 10), char('0' + m % 10), '-', char('0' + day / 10), char('0' + day % 10)};
    return QByteArray(text, 10);
}

// Once the COPY buffer reaches this many bytes (1 MiB), add sends it to the server.
constexpr qsizetype CopyChunk = 1 << 20;

} // namespace

// Holds the one prepared insert and finalizes it when destroyed. The db handle comes from the
// connection, and Lite never closes it.
struct TBulkLoad::Lite {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    ~Lite() { sqlite3_finalize(statement); }

    [[noreturn]] void fail(const QString& sql) const
    {
        // Throws with SQLite's message for the last failure and its extended error code.
        throw EDbError(QString::fromUtf8(sqlite3_errmsg(db)), sql, TDbErrorKind::Other,
                       QString::number(sqlite3_extended_errcode(db)));
    }
};

// rows buffers COPY text until it is sent. copying is true from a successful COPY start until end
// is called.
struct TBulkLoad::Copy {
    PGconn* pg = nullptr;
    QByteArray rows;
    bool copying = false;

    [[noreturn]] void fail(const QString& sql) const { throw EDbError(QString::fromUtf8(PQerrorMessage(pg)).trimmed(), sql); }
    void send(const QString& sql)
    {
        // An empty buffer sends nothing. The buffer is cleared only after a successful send,
        // because a failure throws first.
        if (!rows.isEmpty() && PQputCopyData(pg, rows.constData(), int(rows.size())) != 1)
            fail(sql);
        rows.clear();
    }
    // Ends the COPY: with `error` it is given up. True when the server took the rows.
    bool end(const char* error)
    {
        // copying is cleared first, so the destructor never tries to end the same COPY again, even
        // if the caller then throws.
        copying = false;
        bool ok = PQputCopyEnd(pg, error) == 1;
        // Every pending result is read until null, as libpq requires before the connection can be
        // used again. A single result that is not COMMAND_OK makes ok false.
        while (PGresult* r = PQgetResult(pg)) {
            ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        // A COPY ended with an error text always reports false, even when the server acknowledged
        // the abort.
        return ok && !error;
    }
};

// Only the column count is kept. For columns {a, b} on table t, the insert reads "INSERT INTO t
// (a,b) VALUES (?,?)".
TBulkLoad::TBulkLoad(TDbConnection& conn, TPath path, const QString& table, const QStringList& columns)
    : m_conn(conn), m_table(table), m_columns(columns.size())
{
    const QString names = columns.join(u',');
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, names, QStringList(columns.size(), QStringLiteral("?")).join(u','));
    // The transaction is opened before any path is set up, so a failed setup below can be rolled
    // back.
    conn.beginTransaction();
    try {
        if (path == TPath::Statements) {
            // A non-empty m_insert later tells add to use plain statements.
            m_insert = insert;
        } else if (conn.engine() == TDbEngine::SQLite) {
            m_lite = std::make_unique<Lite>();
            m_lite->db = conn.sqliteHandle();
            const QString& sql = insert;
            // Prepared once here and reused for every row. A length of -1 means the SQL text is
            // read up to its terminating NUL.
            if (sqlite3_prepare_v2(m_lite->db, sql.toUtf8().constData(), -1, &m_lite->statement, nullptr) != SQLITE_OK)
                m_lite->fail(sql);
        } else {
            m_copy = std::make_unique<Copy>();
            m_copy->pg = conn.pgHandle();
            // Table and column names go into the COPY text exactly as given, unquoted.
            const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, names);
            PGresult* r = PQexec(m_copy->pg, sql.toUtf8().constData());
            // Only PGRES_COPY_IN means the server is waiting for rows; any other status fails.
            const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
            PQclear(r);
            if (!ok)
                m_copy->fail(sql);
            m_copy->copying = true;
            // The extra 4096 bytes leave room for a row appended just past the threshold, before
            // the buffer is sent.
            m_copy->rows.reserve(CopyChunk + 4096);
        }
    } catch (...) {
        // Releasing the path state before the rollback means a failed construction leaves no
        // statement or transaction open.
        m_lite.reset();
        m_copy.reset();
        conn.rollback();
        throw;
    }
}

TBulkLoad::~TBulkLoad()
{
    // An unfinished COPY is ended with an error text, so the server throws the rows away.
    if (m_copy && m_copy->copying)
        m_copy->end("abandoned");
    // The statement is finalized before the rollback.
    m_lite.reset();
    if (m_conn.inTransaction()) {
        try {
            // A rollback error is swallowed so the destructor never throws.
            m_conn.rollback();
        } catch (const EDbError&) {
        }
    }
}

void TBulkLoad::add(const QVariantList& row)
{
    // The value count must equal the column count on every path; otherwise an error is thrown.
    if (row.size() != m_columns)
        throw EDbError(QStringLiteral("%1: %2 values for %3 columns").arg(m_table).arg(row.size()).arg(m_columns));
    if (!m_insert.isEmpty()) {
        m_conn.exec(m_insert, row);
        return;
    }
    if (m_lite) {
        sqlite3_stmt* st = m_lite->statement;
        // SQLite parameters are numbered from 1, so value i binds to parameter i + 1. Every
        // parameter is rebound on each call because the row size equals the column count.
        for (int i = 0; i < int(row.size()); ++i) {
            const QVariant& v = row[i];
            int rc;
            if (isNullValue(v)) {
                rc = sqlite3_bind_null(st, i + 1);
            } else {
                switch (v.typeId()) {
                case QMetaType::Int:
                // A bool is bound as the integer 0 or 1.
                case QMetaType::Bool: rc = sqlite3_bind_int(st, i + 1, v.toInt()); break;
                case QMetaType::LongLong: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
                case QMetaType::Double: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
                case QMetaType::QString: {
                    const QString* s = static_cast<const QString*>(v.constData());
                    // SQLITE_STATIC is enough here because the string lives in row, which outlives
                    // the step and reset below. Its byte length is two per UTF-16 unit.
                    rc = sqlite3_bind_text16(st, i + 1, s->utf16(), int(s->size() * 2), SQLITE_STATIC);
                    break;
                }
                case QMetaType::QDate: {
                    const QByteArray iso = isoDate(*static_cast<const QDate*>(v.constData()));
                    // SQLITE_TRANSIENT makes SQLite copy the text, because iso is destroyed at the
                    // end of this case.
                    rc = sqlite3_bind_text(st, i + 1, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::QByteArray: {
                    const QByteArray* b = static_cast<const QByteArray*>(v.constData());
                    rc = sqlite3_bind_blob(st, i + 1, b->constData(), int(b->size()), SQLITE_STATIC);
                    break;
                }
                default: unsupported(m_table, v);
                }
            }
            if (rc != SQLITE_OK)
                m_lite->fail(m_table);
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            // The statement is reset before throwing, so the next add can bind to it again.
            sqlite3_reset(st);
            m_lite->fail(m_table);
        }
        // The reset after each row makes the statement ready for the next call's bindings.
        sqlite3_reset(st);
        return;
    }
    // One COPY line per row, with values separated by tabs and \N for null. For example {1, null,
    // "x"} becomes 1, tab, \N, tab, x, newline.
    QByteArray& out = m_copy->rows;
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += '\t';
        const QVariant& v = row[i];
        if (isNullValue(v)) {
            out += "\\N";
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int: out += QByteArray::number(v.toInt()); break;
        case QMetaType::LongLong: out += QByteArray::number(v.toLongLong()); break;
        case QMetaType::Double: out += v.toString().toLatin1(); break;   // the shortest text that reads back the same
        // COPY's text form reads 't' and 'f' as booleans.
        case QMetaType::Bool: out += v.toBool() ? 't' : 'f'; break;
        case QMetaType::QString: appendCopyText(out, *static_cast<const QString*>(v.constData())); break;
        case QMetaType::QDate: out += isoDate(*static_cast<const QDate*>(v.constData())); break;
        default: unsupported(m_table, v);
        }
    }
    out += '\n';
    // Large buffers are sent during add, so memory stays near CopyChunk however many rows are
    // loaded.
    if (out.size() >= CopyChunk)
        m_copy->send(m_table);
}

void TBulkLoad::finish()
{
    if (m_copy) {
        // Sends the rows still buffered before ending the COPY. If the server rejects them, the
        // exception leaves the transaction for the destructor to roll back.
        m_copy->send(m_table);
        if (!m_copy->end(nullptr))
            m_copy->fail(m_table);
    }
    // The prepared statement is finalized before the commit.
    m_lite.reset();
    m_conn.commit();
}

QList<TDeferredIndex> DeferredIndexes(TDbConnection& conn)
{
    QList<TDeferredIndex> out;
    // On SQLite, sql IS NULL marks the indexes that the engine creates itself, which are skipped
    // along with explicit unique ones. On PostgreSQL, unique and primary-key indexes are skipped.
    // Both queries order the indexes by their internal id.
    const QString sql = conn.engine() == TDbEngine::SQLite
                            ? QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                             "AND sql NOT LIKE 'CREATE UNIQUE%' ORDER BY rowid")
                            : QStringLiteral("SELECT i.relname, t.relname, pg_get_indexdef(x.indexrelid) FROM pg_index x "
                                             "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                                             "JOIN pg_namespace n ON n.oid = t.relnamespace "
                                             "WHERE n.nspname = current_schema() AND NOT x.indisunique AND NOT x.indisprimary "
                                             "ORDER BY x.indexrelid");
    for (auto q = conn.exec(sql); q.next();)
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

void DropIndexes(TDbConnection& conn, const QList<TDeferredIndex>& indexes)
{
    for (const TDeferredIndex& ix : indexes)
        conn.execDirect(QStringLiteral("DROP INDEX %1").arg(ix.name));
}

void CreateIndexes(TDbConnection& conn, const QList<TDeferredIndex>& indexes)
{
    for (const TDeferredIndex& ix : indexes)
        conn.execDirect(ix.create);
}

// Moves the entries for one table, compared without regard to case, out of the list and creates
// only those. The rest stay in the list for later calls, so each index is created once.
void CreateIndexes(TDbConnection& conn, QList<TDeferredIndex>* indexes, const QString& table)
{
    QList<TDeferredIndex> now;
    for (qsizetype i = 0; i < indexes->size();) {
        // After takeAt the next entry has moved into slot i, so i advances only when nothing was
        // taken.
        if ((*indexes)[i].table.compare(table, Qt::CaseInsensitive) == 0)
            now << indexes->takeAt(i);
        else
            ++i;
    }
    CreateIndexes(conn, now);
}
