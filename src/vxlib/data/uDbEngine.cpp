#include "uDbEngine.h"

#include "uMoney.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <sys/stat.h>

QString DbEngineName(TDbEngine engine)
{
    return engine == TDbEngine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

EDbError::EDbError(const QString& message, const QString& statement, TDbErrorKind kind, const QString& nativeCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_kind(kind),
      m_nativeCode(nativeCode)
{
}

EDbError::EDbError(TDbEngine engine, const QSqlError& error, const QString& statement)
    : EDbError(error.text(), statement, ClassifyDbError(engine, error.nativeErrorCode(), error.text()),
               error.nativeErrorCode())
{
}

TDbErrorKind ClassifyDbError(TDbEngine engine, const QString& nativeCode, const QString& text)
{
    if (engine == TDbEngine::SQLite) {
        bool ok = false;
        const int code = nativeCode.toInt(&ok) & 0xff;   // the primary result code
        if (!ok)
            return TDbErrorKind::Other;
        switch (code) {
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return TDbErrorKind::Busy;
        case 8:  // SQLITE_READONLY
            return TDbErrorKind::ReadOnly;
        case 13: // SQLITE_FULL
            return TDbErrorKind::DiskFull;
        case 14: // SQLITE_CANTOPEN: the file or its folder went away
            return TDbErrorKind::ConnectionLost;
        default:
            return TDbErrorKind::Other;
        }
    }
    // PostgreSQL: the SQLSTATE.
    if (nativeCode == u"55P03" || nativeCode == u"40P01" || nativeCode == u"40001")
        return TDbErrorKind::Busy;
    if (nativeCode == u"25006")
        return TDbErrorKind::ReadOnly;
    if (nativeCode == u"53100")
        return TDbErrorKind::DiskFull;
    if (nativeCode.startsWith(u"08") || nativeCode == u"57P01" || nativeCode == u"57P02" || nativeCode == u"57P03")
        return TDbErrorKind::ConnectionLost;
    if (nativeCode.isEmpty()
        && (text.contains(u"server closed the connection") || text.contains(u"no connection to the server")
            || text.contains(u"terminating connection") || text.contains(u"connection to server")))
        return TDbErrorKind::ConnectionLost;
    return TDbErrorKind::Other;
}

// ---------------------------------------------------------------------------------------------
// Dialect

QString TDbDialect::limit(const QString& select, int n) const
{
    return select + QStringLiteral(" LIMIT ") + QString::number(n);
}

QString TDbDialect::daysBetween(const QString& from, const QString& to) const
{
    if (m_engine == TDbEngine::SQLite)
        return QStringLiteral("CAST(julianday(%2) - julianday(%1) AS INTEGER)").arg(from, to);
    return QStringLiteral("((%2) - (%1))").arg(from, to);
}

QString TDbDialect::dateParam() const
{
    return m_engine == TDbEngine::SQLite ? QStringLiteral("?") : QStringLiteral("CAST(? AS DATE)");
}

QString TDbDialect::moneyParam() const
{
    return m_engine == TDbEngine::SQLite ? QStringLiteral("?") : QStringLiteral("CAST(? AS NUMERIC(19,4))");
}

QString TDbDialect::boolLiteral(bool value) const
{
    if (m_engine == TDbEngine::SQLite)
        return value ? QStringLiteral("1") : QStringLiteral("0");
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString TDbDialect::like(const QString& expr) const
{
    // SQLite's LIKE ignores the case of ASCII letters; PostgreSQL needs ILIKE for that.
    const QString op = m_engine == TDbEngine::SQLite ? QStringLiteral("LIKE") : QStringLiteral("ILIKE");
    return QStringLiteral("%1 %2 ? ESCAPE '%3'").arg(expr, op, QString(LikeEscapeChar));
}

QString TDbDialect::upsert(const QString& table, const QStringList& columns, const QStringList& keys,
                           const QStringList& updateColumns) const
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) ")
                      .arg(table, columns.join(u','), marks.join(u','), keys.join(u','));
    if (updateColumns.isEmpty())
        return sql + QStringLiteral("DO NOTHING");
    QStringList sets;
    for (const QString& c : updateColumns)
        sets << QStringLiteral("%1 = excluded.%1").arg(c);
    return sql + QStringLiteral("DO UPDATE SET ") + sets.join(u',');
}

QString TDbDialect::left(const QString& expr, int n) const
{
    return QStringLiteral("substr(%1, 1, %2)").arg(expr).arg(n);
}

QString TDbDialect::lockRows(const QString& select) const
{
    return m_engine == TDbEngine::SQLite ? select : select + QStringLiteral(" FOR UPDATE");
}

QString TDbDialect::sameValue(const QString& column, TColumnKind kind) const
{
    if (m_engine == TDbEngine::SQLite) {
        switch (kind) {
        // Text columns are COLLATE NOCASE: the explicit collation compares the letters exactly.
        case TColumnKind::Text:
        case TColumnKind::Memo: return QStringLiteral("%1 IS ? COLLATE BINARY").arg(column);
        // Money is stored as a REAL: both sides rounded to the four places a TMoney holds, so
        // an amount written by arithmetic (0.1 + 0.2) still matches the amount read from it.
        case TColumnKind::Money: return QStringLiteral("round(%1, 4) IS round(?, 4)").arg(column);
        // Dates are yyyy-MM-dd text; a time part or another form of the same day still matches,
        // as the dataset reads it.
        case TColumnKind::Date: return QStringLiteral("date(%1) IS date(?)").arg(column);
        default: return QStringLiteral("%1 IS ?").arg(column);
        }
    }
    switch (kind) {
    // citext compares ignoring case; the comparison as text does not.
    case TColumnKind::Text:
    case TColumnKind::Memo: return QStringLiteral("CAST(%1 AS TEXT) IS NOT DISTINCT FROM CAST(? AS TEXT)").arg(column);
    case TColumnKind::Money: return QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(column, moneyParam());
    case TColumnKind::Date: return QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(column, dateParam());
    case TColumnKind::Double: return QStringLiteral("%1 IS NOT DISTINCT FROM CAST(? AS DOUBLE PRECISION)").arg(column);
    case TColumnKind::Bool: return QStringLiteral("%1 IS NOT DISTINCT FROM CAST(? AS BOOLEAN)").arg(column);
    default: return QStringLiteral("%1 IS NOT DISTINCT FROM ?").arg(column);
    }
}

bool IsSqlIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString LikePattern(const QString& text, TLikeMode mode)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == LikeEscapeChar)
            escaped += LikeEscapeChar;
        escaped += c;
    }
    switch (mode) {
    case TLikeMode::Contains: return u'%' + escaped + u'%';
    case TLikeMode::StartsWith: return escaped + u'%';
    case TLikeMode::EndsWith: return u'%' + escaped;
    case TLikeMode::Exact: break;
    }
    return escaped;
}

// ---------------------------------------------------------------------------------------------
// Conditions

TSqlCondition TSqlCondition::operator&&(const TSqlCondition& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    QVariantList v = m_values;
    v += other.m_values;
    return TSqlCondition(QStringLiteral("(%1) AND (%2)").arg(m_sql, other.m_sql), v);
}

TSqlCondition TSqlCondition::operator||(const TSqlCondition& other) const
{
    if (isEmpty() || other.isEmpty())
        return {};
    QVariantList v = m_values;
    v += other.m_values;
    return TSqlCondition(QStringLiteral("(%1) OR (%2)").arg(m_sql, other.m_sql), v);
}

QString TSqlCondition::whereClause() const
{
    return isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(m_sql);
}

// ---------------------------------------------------------------------------------------------
// Connection

namespace {
QAtomicInt g_connectionSerial;

QVariant bindable(const QVariant& v, TDbEngine engine)
{
    if (!v.isValid())
        return v;
    if (v.metaType() == QMetaType::fromType<TMoney>())
        return v.value<TMoney>().toSqlValue();
    if (v.typeId() == QMetaType::QDate) {
        const QDate d = v.toDate();
        if (!d.isValid())
            return QVariant(QMetaType::fromType<QString>());
        if (engine == TDbEngine::SQLite)
            return d.toString(Qt::ISODate);
    }
    if (v.typeId() == QMetaType::QDateTime)
        return bindable(QVariant(v.toDateTime().date()), engine);
    return v;
}
} // namespace

TDbConnection::TDbConnection()
    : m_name(QStringLiteral("zerdo-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
}

TDbConnection::~TDbConnection()
{
    close();
}

QSqlDatabase TDbConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool TDbConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

bool TDbConnection::open(const TDbParams& params, QString* error)
{
    close();
    m_params = params;
    m_dialect = TDbDialect(params.engine);
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        close();
        return false;
    };

    if (params.engine == TDbEngine::SQLite) {
        const QFileInfo fi(params.path);
        if (params.path.isEmpty() || !fi.exists() || !fi.isFile())
            return fail(QStringLiteral("database file not found: %1").arg(params.path));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(params.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(params.busyTimeoutMs));
        if (!db.open())
            return fail(db.lastError().text());
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(params.host);
        db.setPort(params.port);
        db.setDatabaseName(params.database);
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        if (!db.open())
            return fail(db.lastError().text());
    }
    try {
        setupAfterOpen();
    } catch (const EDbError& e) {
        return fail(e.message());
    }
    return true;
}

bool TDbConnection::createSqlite(const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("file already exists: %1").arg(path);
        return false;
    }
    // The file holds every reader's data: only its owner may read it.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.close();
    ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR);
    TDbParams p;
    p.engine = TDbEngine::SQLite;
    p.path = path;
    if (!open(p, error))
        return false;
    try {
        execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
    } catch (const EDbError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

void TDbConnection::setupAfterOpen()
{
    if (engine() == TDbEngine::SQLite) {
        // Touches the file, so a file that is no database fails here rather than later.
        execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } else {
        execDirect(QStringLiteral("SET client_min_messages TO WARNING"));
        execDirect(QStringLiteral("SET datestyle TO ISO, YMD"));
    }
}

void TDbConnection::close()
{
    m_inTransaction = false;
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery TDbConnection::prepare(const QString& sql)
{
    if (!isOpen())
        throw EDbError(QStringLiteral("database is not open"), sql);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDbError(engine(), q.lastError(), sql);
    return q;
}

void TDbConnection::execPrepared(QSqlQuery& q, const QVariantList& values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), bindable(values[i], engine()));
    if (!q.exec())
        throw EDbError(engine(), q.lastError(), q.lastQuery());
}

QSqlQuery TDbConnection::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = prepare(sql);
    execPrepared(q, values);
    return q;
}

int TDbConnection::execAffected(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(sql, values);
    return q.numRowsAffected();
}

QVariant TDbConnection::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(sql, values);
    if (q.next())
        return q.value(0);
    return {};
}

void TDbConnection::execDirect(const QString& sql)
{
    if (!isOpen())
        throw EDbError(QStringLiteral("database is not open"), sql);
    QSqlQuery q(database());
    if (!q.exec(sql))
        throw EDbError(engine(), q.lastError(), sql);
}

void TDbConnection::beginTransaction()
{
    if (m_inTransaction)
        throw EDbError(QStringLiteral("a transaction is already active"));
    ++m_transactionCount;
    execDirect(engine() == TDbEngine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void TDbConnection::commit()
{
    if (!m_inTransaction)
        throw EDbError(QStringLiteral("no transaction is active"));
    try {
        execDirect(QStringLiteral("COMMIT"));
    } catch (...) {
        // A failed commit leaves nothing half-written: undo and report.
        try {
            execDirect(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        m_inTransaction = false;
        throw;
    }
    m_inTransaction = false;
}

void TDbConnection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    execDirect(QStringLiteral("ROLLBACK"));
}

void TDbConnection::setColumnKinds(std::function<TColumnKind(const QString&, const QString&)> resolver)
{
    m_kinds = std::move(resolver);
}

TColumnKind TDbConnection::columnKind(const QString& table, const QString& column) const
{
    return m_kinds ? m_kinds(table, column) : TColumnKind::Unknown;
}

QDate TDbConnection::toDate(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    default: break;
    }
    const QString s = v.toString().trimmed();
    return QDate::fromString(s.left(10), Qt::ISODate);
}

bool TDbConnection::toBool(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: return v.toLongLong() != 0;
    default: break;
    }
    const QString s = v.toString().trimmed().toLower();
    return s == u"1" || s == u"-1" || s == u"true" || s == u"t" || s == u"yes";
}

// ---------------------------------------------------------------------------------------------

TTransaction::TTransaction(TDbConnection& conn) : m_conn(conn)
{
    m_conn.beginTransaction();
    m_open = true;
}

TTransaction::~TTransaction()
{
    if (m_open) {
        try {
            m_conn.rollback();
        } catch (...) {
        }
    }
}

void TTransaction::commit()
{
    m_open = false;
    m_conn.commit();
}

void TTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    m_conn.rollback();
}

QVariant DateValue(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}
