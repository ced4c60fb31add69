/*
 * Loads many rows into one table along one of three paths chosen in the constructor: plain INSERT
 * statements through the connection, one prepared SQLite statement bound and stepped per row, or a
 * PostgreSQL COPY FROM STDIN fed with tab-separated text rows in chunks of about 1 MiB. The
 * constructor opens its own transaction or requires the caller's. Then add writes each row, and
 * finish flushes and ends the COPY and commits. A load destroyed without finish abandons the COPY
 * and rolls back its own transaction. Failures are logged and thrown as EDbError, with the 1-based
 * row that failed noted in m_failedRow when it is known, else 0.
 */
#include "uBulkLoad.h"

#include "uDbLog.h"

#include <QDate>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Null as the program's bound statements store it: no value, a null text, an invalid date.
bool isNullValue(const QVariant& v)
{
    // In Qt 6 a QVariant holding a null QString or an invalid QDate is not itself null, so those
    // two cases are checked on the held value.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QDate: return !static_cast<const QDate*>(v.constData())->isValid();
    default: return false;
    }
}

[[noreturn]] void unsupported(const QString& table, const QVariant& v)
{
    throw EDbError(QStringLiteral("%1: no bulk load of a %2 value").arg(table, QString::fromLatin1(v.typeName())));
}

// COPY's text form of a value: backslash, tab and line breaks escaped.
void appendCopyText(QByteArray& out, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    const char* p = utf8.constData();
    // Unescaped runs are copied in one append each: "a\tb" gives "a", then the two bytes backslash
    // and t, then "b". Scanning UTF-8 byte by byte is sound because every byte of a multi-byte
    // character is 0x80 or above.
    qsizetype plain = 0;   // the start of the bytes not yet written
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char* escaped;
        switch (p[i]) {
        case '\\': escaped = "\\\\"; break;
        case '\t': escaped = "\\t"; break;
        case '\n': escaped = "\\n"; break;
        case '\r': escaped = "\\r"; break;
        default: continue;
        }
        out.append(p + plain, i - plain);
        out.append(escaped, 2);
        plain = i + 1;
    }
    out.append(p + plain, utf8.size() - plain);
}

// yyyy-MM-dd, as QDate::toString(Qt::ISODate) writes the dates of years 1 to 9999, without its
// formatter's cost on millions of dates.
QByteArray isoDate(const QDate& d)
{
    int y, m, day;
    d.getDate(&y, &m, &day);
    // Years outside 1..9999 go to QDate::toString instead.
    if (y < 1 || y > 9999)
        return d.toString(Qt::ISODate).toLatin1();
    // Digits come from integer division: year 987 gives '0','9','8','7', and month 3 gives
    // '0','3'.
    char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '-',
                     char('0' + m / 10), char('0' + m % 10), '-', char('0' + day / 10), char('0' + day % 10)};
    return QByteArray(text, 10);
}

// The size at which add sends the buffered COPY rows (1 MiB).
constexpr qsizetype CopyChunk = 1 << 20;

// The row of a COPY that PostgreSQL names in the context of its error ("COPY bookinfopre, line
// 3", the number after the table in any language of the server's messages); 0 when it names none
// of the rows sent.
qsizetype copyRowOf(const char* context, qsizetype rows)
{
    if (!context)
        return 0;
    static const QRegularExpression line(QStringLiteral("\\bCOPY\\s+[^,\\s]+,\\D*?(\\d+)"));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(context));
    if (!m.hasMatch())
        return 0;
    const qsizetype row = m.captured(1).toLongLong();
    // A number outside 1..rows cannot be one of the rows sent and gives 0.
    return row >= 1 && row <= rows ? row : 0;
}

// The failure as the connection leaves it in the log: one line, the engine's first line only.
void logFailure(const EDbError& e)
{
    // A missing native code is written as "-"; newlines in the statement are folded by
    // simplified().
    qCWarning(lcDb).noquote() << QStringLiteral("engine error %1: %2; statement: %3")
                                     .arg(e.nativeCode().isEmpty() ? QStringLiteral("-") : e.nativeCode(),
                                          e.message().section(u'\n', 0, 0).simplified(), e.statement().simplified());
}

} // namespace

struct TBulkLoad::Lite {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // sqlite3_finalize on a null statement does nothing, so a Lite whose prepare failed still
    // destroys cleanly.
    ~Lite() { sqlite3_finalize(statement); }

    EDbError error(const QString& sql) const
    {
        // The extended error code, as text, serves both as the native code and as an input to
        // classification.
        const QString code = QString::number(sqlite3_extended_errcode(db));
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        return EDbError(text, sql, ClassifyDbError(TDbEngine::SQLite, code, text), code);
    }
};

struct TBulkLoad::Copy {
    PGconn* pg = nullptr;
    QByteArray rows;
    bool copying = false;

    // The server's refusal in `result` (its message and detail, its SQLSTATE), else what libpq
    // says of the connection.
    EDbError error(const QString& sql, const PGresult* result = nullptr) const
    {
        QString text, code;
        if (result) {
            code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
            text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
            // The detail is added only under a primary message, so it never stands alone.
            if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL); detail && !text.isEmpty())
                text += u'\n' + QString::fromUtf8(detail);
        }
        if (text.isEmpty())
            text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        TDbErrorKind kind = ClassifyDbError(TDbEngine::PostgreSQL, code, text);
        // A broken connection overrides whatever the classification found.
        if (PQstatus(pg) == CONNECTION_BAD)
            kind = TDbErrorKind::ConnectionLost;
        return EDbError(text, sql, kind, code);
    }
    bool send()
    {
        // The buffer is cleared whether or not PQputCopyData accepted it.
        const bool ok = rows.isEmpty() || PQputCopyData(pg, rows.constData(), int(rows.size())) == 1;
        rows.clear();
        return ok;
    }
    // Ends the COPY: with `abandon` it is given up. True when the server took the rows; else the
    // server's first refusal, if it gave one, in *refusal (the caller clears it).
    bool end(const char* abandon, PGresult** refusal)
    {
        copying = false;
        *refusal = nullptr;
        // Results are read until PQgetResult gives null, which libpq requires before the
        // connection can be used again. Only the first failed result is kept; every other one is
        // cleared here.
        bool ok = PQputCopyEnd(pg, abandon) == 1;
        while (PGresult* r = PQgetResult(pg)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                if (!*refusal) {
                    *refusal = r;
                    continue;
                }
            }
            PQclear(r);
        }
        // An abandoned COPY always reports false, even when the server raised nothing.
        return ok && !abandon;
    }
};

TBulkLoad::TBulkLoad(TDbConnection& conn, TPath path, const QString& table, const QStringList& columns, TTransactionUse use)
    : m_conn(conn), m_table(table), m_columns(columns.size()), m_use(use)
{
    const QString names = columns.join(u',');
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, names, QStringList(columns.size(), QStringLiteral("?")).join(u','));
    if (use == TTransactionUse::Own)
        conn.beginTransaction();
    else if (!conn.inTransaction())
        throw EDbError(QStringLiteral("%1: a bulk load in the caller's transaction outside a transaction").arg(table), insert);
    // A constructor that throws runs no destructor, so this handler releases the handles and rolls
    // back its own transaction before rethrowing.
    try {
        if (path == TPath::Statements) {
            // A non-empty m_insert is what sends add down the statement path.
            m_insert = insert;
            m_sql = insert;
        } else if (conn.engine() == TDbEngine::SQLite) {
            m_sql = insert;
            m_lite = std::make_unique<Lite>();
            m_lite->db = conn.sqliteHandle();
            if (!m_lite->db)
                throw EDbError(QStringLiteral("database is not open"), m_sql);
            // A length of -1 makes SQLite read up to the NUL. The temporary UTF-8 array lives
            // until the end of the full expression, which covers the call.
            if (sqlite3_prepare_v2(m_lite->db, m_sql.toUtf8().constData(), -1, &m_lite->statement, nullptr) != SQLITE_OK)
                fail(m_lite->error(m_sql), 0);
        } else {
            m_sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, names);
            m_copy = std::make_unique<Copy>();
            m_copy->pg = conn.pgHandle();
            if (!m_copy->pg)
                throw EDbError(QStringLiteral("database is not open"), m_sql);
            PGresult* r = PQexec(m_copy->pg, m_sql.toUtf8().constData());
            // Any status but PGRES_COPY_IN means the server did not enter COPY mode.
            if (PQresultStatus(r) != PGRES_COPY_IN) {
                const EDbError e = m_copy->error(m_sql, r);
                PQclear(r);
                fail(e, 0);
            }
            PQclear(r);
            m_copy->copying = true;
            // The extra 4096 bytes leave room for the row that crosses the 1 MiB mark.
            m_copy->rows.reserve(CopyChunk + 4096);
        }
    } catch (...) {
        m_lite.reset();
        m_copy.reset();
        if (use == TTransactionUse::Own)
            conn.rollback();
        throw;
    }
}

TBulkLoad::~TBulkLoad()
{
    // Only a COPY still in progress is ended, with an abandon message, so none of its rows are
    // kept.
    if (m_copy && m_copy->copying) {
        PGresult* refusal = nullptr;
        m_copy->end("abandoned", &refusal);
        PQclear(refusal);
    }
    m_lite.reset();
    if (m_use == TTransactionUse::Own && m_conn.inTransaction()) {
        // A rollback error is swallowed because a destructor must not throw, which matters most
        // during unwinding.
        try {
            m_conn.rollback();
        } catch (const EDbError&) {
        }
    }
}

void TBulkLoad::fail(const EDbError& error, qsizetype row)
{
    // Set before the throw, so a caller that catches the error can read it; 0 means no particular
    // row.
    m_failedRow = row;
    logFailure(error);
    throw error;
}

void TBulkLoad::add(const QVariantList& row)
{
    if (row.size() != m_columns)
        throw EDbError(QStringLiteral("%1: %2 values for %3 columns").arg(m_table).arg(row.size()).arg(m_columns), m_sql);
    // Counted before writing, so m_rows is the 1-based number of the row being added, and that is
    // the row each failure below records.
    ++m_rows;
    if (!m_insert.isEmpty()) {
        try {
            m_conn.exec(m_insert, row);
        } catch (const EDbError&) {
            m_failedRow = m_rows;
            throw;
        }
        return;
    }
    // Text is checked before any binding or encoding on the SQLite and COPY paths; the statement
    // path leaves it to conn.exec.
    for (const QVariant& v : row)
        if (v.typeId() == QMetaType::QString && !IsStorableText(*static_cast<const QString*>(v.constData())))
            fail(EDbError(UnstorableTextMessage(), m_sql, TDbErrorKind::BadText), m_rows);
    if (m_lite) {
        sqlite3_stmt* st = m_lite->statement;
        for (int i = 0; i < int(row.size()); ++i) {
            const QVariant& v = row[i];
            int rc;
            if (isNullValue(v)) {
                rc = sqlite3_bind_null(st, i + 1);
            } else {
                switch (v.typeId()) {
                case QMetaType::Int:
                // Bool is bound as 0 or 1.
                case QMetaType::Bool: rc = sqlite3_bind_int(st, i + 1, v.toInt()); break;
                case QMetaType::LongLong: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
                case QMetaType::Double: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
                case QMetaType::QString: {
                    const QString* s = static_cast<const QString*>(v.constData());
                    // SQLITE_STATIC is enough because the string lives in row until sqlite3_step
                    // in this call. The length is in bytes, two per UTF-16 unit.
                    rc = sqlite3_bind_text16(st, i + 1, s->utf16(), int(s->size() * 2), SQLITE_STATIC);
                    break;
                }
                case QMetaType::QDate: {
                    const QByteArray iso = isoDate(*static_cast<const QDate*>(v.constData()));
                    // SQLITE_TRANSIENT makes SQLite copy the text, because iso dies at the end of
                    // this case, before the step.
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
                fail(m_lite->error(m_sql), m_rows);
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            // The error is taken before sqlite3_reset, and the statement is reset even on failure
            // so it can be stepped again.
            const EDbError e = m_lite->error(m_sql);
            sqlite3_reset(st);
            fail(e, m_rows);
        }
        // Bindings survive a reset, but every column is bound again for each row, so no value
        // carries over.
        sqlite3_reset(st);
        return;
    }
    QByteArray& out = m_copy->rows;
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += '\t';
        const QVariant& v = row[i];
        if (isNullValue(v)) {
            // \N is COPY's text marker for null; tabs separate the columns and a newline ends the
            // row.
            out += "\\N";
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int: out += QByteArray::number(v.toInt()); break;
        case QMetaType::LongLong: out += QByteArray::number(v.toLongLong()); break;
        case QMetaType::Double: out += v.toString().toLatin1(); break;   // the shortest text that reads back the same
        case QMetaType::Bool: out += v.toBool() ? 't' : 'f'; break;
        case QMetaType::QString: appendCopyText(out, *static_cast<const QString*>(v.constData())); break;
        case QMetaType::QDate: out += isoDate(*static_cast<const QDate*>(v.constData())); break;
        default: unsupported(m_table, v);
        }
    }
    out += '\n';
    // The buffer goes to the server once it reaches CopyChunk. A send failure names no row because
    // rows are only checked by the server at the end.
    if (out.size() >= CopyChunk && !m_copy->send())
        fail(m_copy->error(m_sql), 0);
}

void TBulkLoad::finish()
{
    if (m_copy) {
        // Whatever is left in the buffer is sent before the COPY is ended.
        if (!m_copy->send())
            fail(m_copy->error(m_sql), 0);
        PGresult* refusal = nullptr;
        if (!m_copy->end(nullptr, &refusal)) {
            const EDbError e = m_copy->error(m_sql, refusal);
            // The server refuses COPY rows only at the end; its error context may name the row,
            // which is kept when it falls within the rows added.
            const qsizetype row = refusal ? copyRowOf(PQresultErrorField(refusal, PG_DIAG_CONTEXT), m_rows) : 0;
            PQclear(refusal);
            fail(e, row);
        }
    }
    // The prepared statement is finalized before the commit.
    m_lite.reset();
    if (m_use == TTransactionUse::Own)
        m_conn.commit();
}

QList<TDeferredIndex> DeferredIndexes(TDbConnection& conn)
{
    QList<TDeferredIndex> out;
    // SQLite: named indexes with stored SQL that is not CREATE UNIQUE, which excludes automatic
    // indexes. PostgreSQL: indexes of the current schema that are neither unique nor primary keys.
    // Both are listed in creation order.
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

void CreateIndexes(TDbConnection& conn, QList<TDeferredIndex>* indexes, const QString& table)
{
    QList<TDeferredIndex> now;
    // takeAt shortens the list, so i advances only past the entries kept. Tables are compared
    // without regard to case, and entries for other tables stay in *indexes for later calls.
    for (qsizetype i = 0; i < indexes->size();) {
        if ((*indexes)[i].table.compare(table, Qt::CaseInsensitive) == 0)
            now << indexes->takeAt(i);
        else
            ++i;
    }
    CreateIndexes(conn, now);
}
