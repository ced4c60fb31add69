#include "uDbEngine.h"

#include "uDbBackground.h"
#include "uDbLog.h"
#include "uMoney.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The PostgreSQL driver hands out its libpq connection under this type.
Q_DECLARE_OPAQUE_POINTER(PGconn*)
Q_DECLARE_METATYPE(PGconn*)

QString DbEngineName(TDbEngine engine)
{
    return engine == TDbEngine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

namespace {
// The first line of a text that has one, trimmed.
QString firstLine(const QString& text)
{
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        if (const QString t = line.trimmed(); !t.isEmpty())
            return t;
    return text.trimmed();
}
} // namespace

EDbError::EDbError(const QString& message, const QString& statement, TDbErrorKind kind, const QString& nativeCode,
                   const QString& cause)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_kind(kind),
      m_nativeCode(nativeCode), m_cause(cause.isEmpty() ? firstLine(message) : cause)
{
}

EDbError::EDbError(TDbEngine engine, const QSqlError& error, const QString& statement)
    : EDbError(error.text(), statement, ClassifyDbError(engine, error.nativeErrorCode(), error.text()),
               error.nativeErrorCode(), DbErrorCauseText(engine, error))
{
}

QString DbErrorCauseText(TDbEngine engine, const QSqlError& error)
{
    // The engine's text without the driver's; PostgreSQL begins it with its severity
    // ("ERROR:  ", in the server's language) and adds lines of detail and context.
    QString cause = firstLine(error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText());
    if (engine == TDbEngine::PostgreSQL) {
        static const QRegularExpression severity(QStringLiteral("^\\S+:\\s+"));
        cause.remove(severity);
    }
    return cause;
}

EDbError::EDbError(const QString& message, const EDbError& error)
    : EDbError(message, error.statement(), error.kind(), error.nativeCode())
{
    m_cause = error.cause();
}

TDbErrorKind ClassifyDbError(TDbEngine engine, const QString& nativeCode, const QString& text)
{
    if (engine == TDbEngine::SQLite) {
        bool ok = false;
        const int extended = nativeCode.toInt(&ok);
        if (!ok)
            return TDbErrorKind::Other;
        if (extended == 1032)   // SQLITE_READONLY_DBMOVED: the file was removed or renamed
            return TDbErrorKind::ConnectionLost;
        switch (extended & 0xff) {   // the primary result code
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return TDbErrorKind::Busy;
        case 8:  // SQLITE_READONLY
            return TDbErrorKind::ReadOnly;
        case 13: // SQLITE_FULL
            return TDbErrorKind::DiskFull;
        case 10: // SQLITE_IOERR: the file can no longer be read or written through this handle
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
    // Class 08 is the connection, except a protocol violation (08P01), which the server also
    // reports for a statement it rejects on a connection that stays up. 57P01..57P04: the
    // backend was terminated, the server shut down or crashed, the database was dropped.
    if ((nativeCode.startsWith(u"08") && nativeCode != u"08P01") || nativeCode == u"57P01" || nativeCode == u"57P02"
        || nativeCode == u"57P03" || nativeCode == u"57P04")
        return TDbErrorKind::ConnectionLost;
    // Errors of libpq itself carry no SQLSTATE; the connection checks libpq's own state, which
    // does not depend on the language of the text.
    if (nativeCode.isEmpty()
        && (text.contains(u"server closed the connection") || text.contains(u"no connection to the server")
            || text.contains(u"terminating connection")))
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

QString TDbDialect::leadingJoin() const
{
    return m_engine == TDbEngine::SQLite ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN");
}

QString TDbDialect::left(const QString& expr, int n) const
{
    return QStringLiteral("substr(%1, 1, %2)").arg(expr).arg(n);
}

QString TDbDialect::readingKey(const QString& expr) const
{
    if (m_engine == TDbEngine::SQLite)
        return QStringLiteral("zerdo_reading_key(%1)").arg(expr);
    return QStringLiteral("(CAST(%1 AS text) COLLATE %2)").arg(expr, ReadingCollation);
}

namespace {
// The last text the reading order's function had on a connection, and its key. A statement read
// in that order asks for the key of one row's text several times in a row (to order the row and
// to compare it with the position a page starts after; a trigger to check a stored key and to
// make it anew), and the engine keeps no value between those calls.
struct TReadingKeyCache {
    QByteArray text;   // UTF-16, as the engine gives it
    QByteArray key;
    bool valid = false;
};

// The reading order's function on a SQLite connection: ReadingOrderKey of a text, null for null.
void sqliteReadingKey(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const void* text = sqlite3_value_text16(argv[0]);
    const int bytes = text ? sqlite3_value_bytes16(argv[0]) : 0;
    auto* cache = static_cast<TReadingKeyCache*>(sqlite3_user_data(context));
    if (!cache->valid || cache->text.size() != bytes || (bytes > 0 && std::memcmp(cache->text.constData(), text, size_t(bytes)) != 0)) {
        cache->text = QByteArray(static_cast<const char*>(text), bytes);
        cache->key = ReadingOrderKey(QStringView(static_cast<const char16_t*>(text), bytes / 2));
        cache->valid = true;
    }
    sqlite3_result_blob(context, cache->key.constData(), int(cache->key.size()), SQLITE_TRANSIENT);
}
} // namespace

QString TDbDialect::lockRows(const QString& select) const
{
    return m_engine == TDbEngine::SQLite ? select : select + QStringLiteral(" FOR UPDATE");
}

QString TDbDialect::holdRows(const QString& select) const
{
    return m_engine == TDbEngine::SQLite ? select : select + QStringLiteral(" FOR KEY SHARE");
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

bool IsStorableText(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isNull())
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            return false;
        }
        if (c.isLowSurrogate())
            return false;
    }
    return true;
}

QString UnstorableTextMessage(const QString& caption)
{
    if (caption.isEmpty())
        return QStringLiteral("输入的文字中含有不能保存的字符，请清除后重新输入！");
    return QStringLiteral("“%1”中含有不能保存的字符，请清除后重新输入！").arg(caption);
}

QString NoServerPasswordMessage(const TDbParams& params)
{
    QStringList where;
    if (!params.passwordSetting.isEmpty())
        where << params.passwordSetting;
    where << QStringLiteral("环境变量 PGPASSWORD")
          << QStringLiteral("PostgreSQL 的密码文件（~/.pgpass，或 PGPASSFILE 所指的文件）");
    QString text = QStringLiteral("数据库服务器 %1:%2 要求用户 %3 的密码，请在以下之一给出：%4。")
                       .arg(params.host)
                       .arg(params.port)
                       .arg(params.user, where.join(u'、'));
    const QString passedOver = PassedOverPasswordFile();
    if (!passedOver.isEmpty())
        text += QStringLiteral("\n密码文件 %1 没有被读取：本人以外的用户也可以访问它，PostgreSQL 不读取这样的密码文件。"
                               "请将它的权限改为只有本人可读写（chmod 600 %1）。")
                    .arg(passedOver);
    return text;
}

bool FileOpenToOthers(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
           && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

QString PassedOverPasswordFile()
{
    // Where libpq looks: PGPASSFILE, else the home folder (HOME, else the user's entry).
    QString path = qEnvironmentVariable("PGPASSFILE");
    if (path.isEmpty()) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) {
            if (const passwd* pw = ::getpwuid(::geteuid()))
                home = QFile::decodeName(pw->pw_dir);
        }
        if (home.isEmpty())
            return {};
        path = home + QStringLiteral("/.pgpass");
    }
    // A folder or a device is passed over too, but not for its access.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return FileOpenToOthers(path) ? path : QString();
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

const QString kLostPrefix = QStringLiteral("与数据库的连接已断开：");
const QString kReconnectFailed = QStringLiteral("与数据库的连接已断开，重新连接失败：");
const QString kTransactionLost = QStringLiteral("与数据库的连接已断开，本次操作已撤销，没有保存任何数据！");
const QString kFileMoved = QStringLiteral("数据库文件已被删除或移走：");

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

bool statFile(const QString& path, quint64* device, quint64* inode)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = quint64(st.st_dev);
    *inode = quint64(st.st_ino);
    return true;
}

// Where a connection goes, for the log: never the password.
QString target(const TDbParams& p)
{
    if (p.engine == TDbEngine::SQLite)
        return p.path;
    return QStringLiteral("%1@%2:%3/%4").arg(p.user, p.host).arg(p.port).arg(p.database);
}
} // namespace

// Idle prepared statements of one connection by their text, most recently used first. A
// generation number tells statements handed out before the cache was emptied (reconnect, close,
// schema change) not to come back.
struct TStatementCache {
    std::list<std::pair<QString, QSqlQuery>> idle;
    quint64 generation = 0;

    std::optional<QSqlQuery> take(const QString& sql)
    {
        for (auto it = idle.begin(); it != idle.end(); ++it) {
            if (it->first == sql) {
                QSqlQuery q = std::move(it->second);
                idle.erase(it);
                return q;
            }
        }
        return std::nullopt;
    }

    void put(QString sql, QSqlQuery&& q)
    {
        // A statement run twice at once (an outer read still open) comes back twice: one is enough.
        for (const auto& entry : idle)
            if (entry.first == sql)
                return;
        idle.emplace_front(std::move(sql), std::move(q));
        while (int(idle.size()) > TDbConnection::StatementCacheSize)
            idle.pop_back();
    }

    void clear()
    {
        idle.clear();
        ++generation;
    }
};

namespace {

// Statements that change the schema: prepared statements of the tables they touch may no longer
// fit (PostgreSQL refuses a cached plan whose result columns changed).
bool ChangesSchema(const QString& sql)
{
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(CREATE|ALTER|DROP|TRUNCATE|REINDEX|VACUUM)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// Statements that only read: the program's selects change nothing (it has no SELECT ... INTO,
// and none of them calls a function that writes).
bool OnlyReads(const QString& sql)
{
    static const QRegularExpression select(QStringLiteral(R"(^[\s(]*SELECT\b)"), QRegularExpression::CaseInsensitiveOption);
    return select.match(sql).hasMatch();
}

} // namespace

TDbQuery::TDbQuery(QSqlQuery&& query, const std::shared_ptr<TStatementCache>& cache, bool keep)
    : QSqlQuery(std::move(query)), m_cache(cache), m_generation(cache->generation), m_keep(keep)
{
}

TDbQuery::TDbQuery(TDbQuery&& other) noexcept
    : QSqlQuery(std::move(static_cast<QSqlQuery&>(other))), m_cache(std::move(other.m_cache)),
      m_generation(other.m_generation), m_keep(std::exchange(other.m_keep, false))
{
}

TDbQuery& TDbQuery::operator=(TDbQuery&& other) noexcept
{
    if (this != &other) {
        giveBack();
        QSqlQuery::operator=(std::move(static_cast<QSqlQuery&>(other)));
        m_cache = std::move(other.m_cache);
        m_generation = other.m_generation;
        m_keep = std::exchange(other.m_keep, false);
    }
    return *this;
}

TDbQuery::~TDbQuery()
{
    giveBack();
}

void TDbQuery::giveBack() noexcept
{
    if (!std::exchange(m_keep, false))
        return;
    const std::shared_ptr<TStatementCache> cache = m_cache.lock();
    if (!cache || cache->generation != m_generation)
        return;
    try {
        // Reset: a SQLite statement left in the middle of its rows would keep a read
        // transaction open, and the connection would not see what other workstations commit.
        finish();
        QString sql = lastQuery();
        cache->put(std::move(sql), std::move(static_cast<QSqlQuery&>(*this)));
    } catch (...) {
    }
}

TDbConnection::TDbConnection()
    : m_name(QStringLiteral("zerdo-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1))),
      m_statements(std::make_shared<TStatementCache>())
{
}

TDbConnection::~TDbConnection()
{
    close();
}

void TDbConnection::readInBackground(const QString& sql, const QVariantList& values, QObject* context,
                                     std::function<void(const QVariantList& row, const QString& error)> done)
{
    if (!m_background) {
        // Its statements read many rows once each: a small cache of pages serves them as well.
        TDbParams p = m_params;
        p.pageCacheKb = std::min(p.pageCacheKb, TDbParams::BackgroundPageCacheKb);
        m_background = std::make_unique<TDbBackgroundReader>(p);
    }
    m_background->Read(sql, values, context, std::move(done));
}

namespace {
// The drivers' handles, checked for their type before they are taken.
sqlite3* sqliteHandleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.constData())
                                                                           : nullptr;
}

PGconn* pgHandleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.metaType() == QMetaType::fromType<PGconn*>() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
}
} // namespace

QSqlDatabase TDbConnection::database() const
{
    return QSqlDatabase::database(m_current, false);
}

sqlite3* TDbConnection::sqliteHandle() const
{
    return engine() == TDbEngine::SQLite ? sqliteHandleOf(database()) : nullptr;
}

pg_conn* TDbConnection::pgHandle() const
{
    return engine() == TDbEngine::PostgreSQL ? pgHandleOf(database()) : nullptr;
}

bool TDbConnection::isOpen() const
{
    if (m_lost)
        return true;
    return !m_current.isEmpty() && QSqlDatabase::contains(m_current) && database().isOpen();
}

bool TDbConnection::open(const TDbParams& params, QString* error)
{
    close();
    m_params = params;
    m_dialect = TDbDialect(params.engine);
    m_passwordMissing = false;
    QString text;
    if (!connect(&text)) {
        qCWarning(lcDb).noquote() << QStringLiteral("connection refused (%1 %2): %3")
                                         .arg(DbEngineName(params.engine), target(params), text.simplified());
        // libpq found no password for a server that asks for one: its own words for that are a
        // constant of its interface, which it does not translate.
        m_passwordMissing =
            params.engine == TDbEngine::PostgreSQL && text.contains(QLatin1String(PQnoPasswordSupplied).trimmed());
        if (error)
            *error = m_passwordMissing ? NoServerPasswordMessage(params) : text;
        close();
        return false;
    }
    return true;
}

namespace {
// A statement whose triggers write other rows keeps the pages it changes in a statement journal
// until it ends, so that a failure undoes it alone. SQLite keeps that journal in memory up to
// 64 KiB only and writes the rest to a temporary file it makes and removes in each transaction:
// a desk's save of a few loans (a row, its indexes and its counts by class) runs past that in its
// first statements and paid for a file in every save. Journals of up to this size stay in memory;
// a statement changing more (a clearing, an upgrade, a repair) goes on in a file.
// The size is bounded by how SQLite moves the journal to its file: when a write would take it
// past this size, it writes what the journal holds so far (whole records of a page and its
// number, 4,100 bytes with 4 KiB pages) in one call of its file layer, and the Unix layer writes
// at most 128 KiB less one byte a call (it cuts every length to 17 bits). A journal holding 128
// KiB or more when it spills would lose its first pages and fail with "database or disk is full"
// on a disk with room (with 4 KiB pages, from a size of 131,200 bytes: 32 records). Below 128 KiB
// every spill is written whole, whatever the page size.
constexpr int kStatementJournalInMemory = 128 * 1024 - 1;
static_assert(kStatementJournalInMemory <= 0x1ffff, "SQLite's Unix file layer writes no more in one call");

bool g_sqliteConfigured = false;

// SQLite: the size its log (-wal) keeps once it is made empty again.
constexpr qint64 kLogKeptBytes = 64LL * 1024 * 1024;
// SQLite: how long emptyLog waits for the readers of the log.
constexpr int kLogEmptiedWaitMs = 50;

// SQLite: a connection that finds the file held by another writer tries again every few
// milliseconds until `arg` (the milliseconds it waits) has passed. (SQLite's own wait tries again
// at ever longer pauses, up to a tenth of a second: a desk that had waited a while could miss
// every moment another workstation's long work, a year's clearing, left the file free between
// its short transactions.)
constexpr int kBusyRetryMs = 2;
int busyRetry(void* arg, int tries)
{
    const auto waitMs = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    if (tries * kBusyRetryMs >= waitMs)
        return 0;
    sqlite3_sleep(kBusyRetryMs);
    return 1;
}

void setBusyRetry(sqlite3* lite, int ms)
{
    sqlite3_busy_handler(lite, &busyRetry, reinterpret_cast<void*>(intptr_t(std::max(ms, 0))));
}
} // namespace

void TDbConnection::setBusyWait(int ms)
{
    if (sqlite3* lite = sqliteHandle())
        setBusyRetry(lite, ms);
}

void TDbConnection::emptyLog()
{
    if (engine() != TDbEngine::SQLite)
        return;
    struct TWaitAgain {
        TDbConnection& c;
        ~TWaitAgain() { c.setBusyWait(c.params().busyTimeoutMs); }
    } waitAgain{*this};
    setBusyWait(kLogEmptiedWaitMs);
    execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

bool ConfigureSqliteProcess()
{
    // SQLite takes them only before it is first used in the process (sqlite3_initialize, which
    // the first open runs); later they are refused and its defaults hold.
    static const bool configured = [] {
        g_sqliteConfigured = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementJournalInMemory) == SQLITE_OK;
        return g_sqliteConfigured;
    }();
    return configured;
}

bool SqliteProcessConfigured()
{
    return g_sqliteConfigured;
}

namespace {
// Before anything in the process can open a file: a program that opens one through another way
// first (the backup's private connection, a benchmark's own) has the settings all the same.
[[maybe_unused]] const bool kConfiguredAtStart = ConfigureSqliteProcess();
} // namespace

// Opens a new Qt connection with m_params and makes it the current one; the engine's text in
// *error when that fails.
bool TDbConnection::connect(QString* error)
{
    const QString name = QStringLiteral("%1/%2").arg(m_name).arg(++m_generation);
    QString text;
    {
        QSqlDatabase db;
        if (m_params.engine == TDbEngine::SQLite) {
            ConfigureSqliteProcess();
            const QFileInfo fi(m_params.path);
            if (m_params.path.isEmpty() || !fi.exists() || !fi.isFile()) {
                *error = QStringLiteral("database file not found: %1").arg(m_params.path);
                return false;
            }
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_params.path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_params.busyTimeoutMs));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(m_params.host);
            db.setPort(m_params.port);
            db.setDatabaseName(m_params.database);
            db.setUserName(m_params.user);
            db.setPassword(m_params.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        }
        if (!db.open())
            text = db.lastError().text();
        else
            text = setupAfterOpen(db);
        if (!text.isEmpty())
            db.close();
    }
    if (!text.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        *error = scrubbed(text);
        return false;
    }
    if (m_params.engine == TDbEngine::SQLite && !statFile(m_params.path, &m_fileDevice, &m_fileInode)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
        *error = QStringLiteral("database file not found: %1").arg(m_params.path);
        return false;
    }
    m_current = name;
    return true;
}

// The settings every connection starts with; the engine's text when one fails.
QString TDbConnection::setupAfterOpen(QSqlDatabase& db)
{
    QSqlQuery q(db);
    auto run = [&](const QString& sql) {
        if (!q.exec(sql))
            return false;
        q.next();
        return true;
    };
    if (m_params.engine == TDbEngine::SQLite) {
        // WAL with full synchronisation: a commit is on the disk before it is reported done,
        // and readers on other workstations do not block the writer. The first statement
        // touches the file, so a file that is no database fails here rather than later.
        if (!run(QStringLiteral("PRAGMA journal_mode=WAL")))
            return q.lastError().text();
        if (q.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
            qCWarning(lcDb).noquote() << QStringLiteral("journal mode %1 kept for %2 (WAL refused)")
                                             .arg(q.value(0).toString(), m_params.path);
        // The log is made empty again once every page in it is in the file and no reader needs
        // it; it then keeps this size at most (else the size it once grew to, until the last
        // connection closes).
        if (!run(QStringLiteral("PRAGMA journal_size_limit=%1").arg(kLogKeptBytes)))
            return q.lastError().text();
        // The pages kept by the connection (TDbParams::pageCacheKb).
        if (!run(QStringLiteral("PRAGMA synchronous=FULL")) || !run(QStringLiteral("PRAGMA cache_size=-%1").arg(std::max(m_params.pageCacheKb, 256)))
            || !run(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return q.lastError().text();
        // The reading order of names and titles (TDbDialect::readingKey).
        sqlite3* lite = sqliteHandleOf(db);
        if (lite)
            setBusyRetry(lite, m_params.busyTimeoutMs);
        // (SQLite frees the function's cache with the connection, or at once when it is refused.)
        // The schema's triggers call it to keep the stored keys (innocuous: it only computes).
        if (!lite || sqlite3_create_function_v2(lite, "zerdo_reading_key", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                new TReadingKeyCache,
                                                &sqliteReadingKey, nullptr, nullptr,
                                                [](void* cache) { delete static_cast<TReadingKeyCache*>(cache); }) != SQLITE_OK)
            return QStringLiteral("cannot add the function zerdo_reading_key");
    } else {
        // Statements are kept prepared and run again; a plan made once for unknown values could
        // not use the partial indexes on open loans or the ranges of typed prefixes, so each run
        // is planned for its values.
        // A statement's plan that walks an index until its first screen is full looks costly
        // to the planner (as if it read the whole index), which would compile it to machine
        // code first: far longer than the walk itself. No statement of the program gains by it.
        // The program's saves read what others committed before each statement (the counts by
        // class refuse any other writer), whatever the server's default.
        if (!run(QStringLiteral("SET client_min_messages TO WARNING"))
            || !run(QStringLiteral("SET datestyle TO ISO, YMD"))
            || !run(QStringLiteral("SET plan_cache_mode TO force_custom_plan"))
            || !run(QStringLiteral("SET jit TO off"))
            || !run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED")))
            return q.lastError().text();
        // The schemas the session's path finds named one by one ("$user" as the schema it names
        // for this user, if there is one): a function the session makes keeps them
        // (TDbDialect::PgOwnSearchPath), and finds the same tables whoever calls it.
        if (!run(QStringLiteral("SELECT set_config('search_path', string_agg(quote_ident(t.s), ', ' ORDER BY t.o), false) "
                                "FROM unnest(current_schemas(false)) WITH ORDINALITY AS t (s, o) HAVING count(*) > 0")))
            return q.lastError().text();
    }
    return {};
}

bool TDbConnection::createSqlite(const QString& path, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The file holds every reader's data: only its owner may read it, from the first moment
    // (SQLite gives its journal and shared-memory files the mode of the database file).
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST)
            return fail(QStringLiteral("file already exists: %1").arg(path));
        return fail(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // The umask may have taken the owner's write right too.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    TDbParams p;
    p.engine = TDbEngine::SQLite;
    p.path = path;
    return open(p, error);
}

void TDbConnection::close()
{
    m_background.reset();
    m_statements->clear();
    m_inTransaction = false;
    m_lost = false;
    QStringList names = m_retired;
    if (!m_current.isEmpty())
        names << m_current;
    m_retired.clear();
    m_current.clear();
    for (const QString& name : names) {
        if (!QSqlDatabase::contains(name))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString TDbConnection::scrubbed(QString text) const
{
    if (!m_params.password.isEmpty())
        text.replace(m_params.password, QStringLiteral("***"));
    return text;
}

// libpq knows the server is gone (it read the end of the connection).
bool TDbConnection::serverGone() const
{
    if (engine() != TDbEngine::PostgreSQL || m_current.isEmpty())
        return false;
    const QSqlDatabase db = database();
    if (!db.isValid() || !db.driver())
        return false;
    if (db.driver()->handle().metaType() != QMetaType::fromType<PGconn*>())
        return false;
    const PGconn* pg = pgHandleOf(db);
    return pg == nullptr || PQstatus(pg) == CONNECTION_BAD;
}

// The SQLite file was removed, renamed or replaced since it was opened. SQLite would go on
// writing into the removed file (in WAL mode without any error), and the work would be lost.
bool TDbConnection::fileMoved() const
{
    if (engine() != TDbEngine::SQLite || m_current.isEmpty())
        return false;
    quint64 device = 0, inode = 0;
    return !statFile(m_params.path, &device, &inode) || device != m_fileDevice || inode != m_fileInode;
}

void TDbConnection::markLost()
{
    if (m_lost)
        return;
    m_lost = true;
    if (engine() != TDbEngine::SQLite)
        return;
    // SQLite still holds the old file. The transaction lets go of its lock at once, and the
    // journal is written into that file and emptied: left behind under the file's name, it
    // would be laid over whatever file takes the name next (a restored copy, a new database).
    QSqlQuery q(database());
    if (m_inTransaction)
        q.exec(QStringLiteral("ROLLBACK"));
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void TDbConnection::fail(const EDbError& error, const QVariantList& values)
{
    // The engine's first line only: PostgreSQL repeats the values of a failed key in the lines
    // after it. A value the engine quotes in that first line is taken out too.
    QString text = error.message().section(u'\n', 0, 0).simplified();
    for (const QVariant& v : values) {
        const QString typed = v.toString();
        if (typed.size() >= 3)
            text.replace(typed, QStringLiteral("?"));
    }
    qCWarning(lcDb).noquote() << QStringLiteral("engine error %1: %2; statement: %3")
                                     .arg(error.nativeCode().isEmpty() ? QStringLiteral("-") : error.nativeCode(), text,
                                          error.statement().simplified());
    throw error;
}

void TDbConnection::fail(const QSqlError& error, const QString& statement, const QVariantList& values)
{
    const QString code = error.nativeErrorCode();
    const QString text = scrubbed(error.text());
    const QString cause = scrubbed(DbErrorCauseText(engine(), error));
    TDbErrorKind kind = ClassifyDbError(engine(), code, text);
    if (kind != TDbErrorKind::ConnectionLost && serverGone())
        kind = TDbErrorKind::ConnectionLost;
    if (kind == TDbErrorKind::ConnectionLost) {
        markLost();
        fail(EDbError(kLostPrefix + text, statement, kind, code, kLostPrefix + cause), values);
    }
    fail(EDbError(text, statement, kind, code, cause), values);
}

// Before a statement: a lost connection is opened again (outside a transaction) or refused (in
// the transaction that was lost with it); a SQLite file that went away is reported.
void TDbConnection::usable(const QString& statement)
{
    if (m_current.isEmpty() && !m_lost)
        throw EDbError(QStringLiteral("database is not open"), statement);
    if (!m_lost) {
        if (fileMoved()) {
            markLost();
            fail(EDbError(kFileMoved + m_params.path, statement, TDbErrorKind::ConnectionLost));
        }
        if (!serverGone())
            return;
        markLost();
    }
    if (m_inTransaction)
        fail(EDbError(kTransactionLost, statement, TDbErrorKind::ConnectionLost));
    // The old connection stays registered (closed) so that queries prepared on it stay safe to
    // hold; execPrepared prepares them again on the new one.
    m_statements->clear();
    if (!m_current.isEmpty()) {
        {
            QSqlDatabase old = database();
            old.close();
        }
        m_retired << m_current;
        m_current.clear();
    }
    QString text;
    if (!connect(&text)) {
        qCWarning(lcDb).noquote() << QStringLiteral("connection refused (%1 %2): %3")
                                         .arg(DbEngineName(m_params.engine), target(m_params), text.simplified());
        throw EDbError(kReconnectFailed + text, statement, TDbErrorKind::ConnectionLost);
    }
    m_lost = false;
    ++m_reconnects;
    qCInfo(lcDb).noquote() << QStringLiteral("connection opened again (%1 %2)").arg(DbEngineName(m_params.engine), target(m_params));
}

void TDbConnection::runDirect(const QString& sql)
{
    QSqlQuery q(database());
    if (!q.exec(sql))
        fail(q.lastError(), sql);
}

// A first attempt that found the connection closed, while it had been open and idle since the
// last statement, is made once more on a new connection when running it again cannot do
// anything twice: a statement that only reads, or the begin of a transaction, outside any
// transaction. A write, and any statement of a transaction, fails as it is. On SQLite the loss
// is the file's (removed, moved, replaced), which the operator has to hear about.
template <class F>
auto TDbConnection::onceMore(const QString& sql, bool repeatable, F&& attempt) -> decltype(attempt())
{
    const bool wasLost = m_lost;
    const int reconnects = m_reconnects;
    try {
        return attempt();
    } catch (const EDbError& e) {
        if (!repeatable || e.kind() != TDbErrorKind::ConnectionLost || engine() != TDbEngine::PostgreSQL || wasLost
            || !m_lost || m_inTransaction || m_reconnects != reconnects)
            throw;
    }
    qCInfo(lcDb).noquote() << QStringLiteral("statement run again on a new connection: %1").arg(sql.simplified());
    return attempt();
}

void TDbConnection::refuseUnstorable(const QString& sql, const QVariantList& values)
{
    for (const QVariant& v : values)
        if (v.typeId() == QMetaType::QString && !IsStorableText(v.toString()))
            fail(EDbError(UnstorableTextMessage(), sql, TDbErrorKind::BadText));
}

QSqlQuery TDbConnection::prepare(const QString& sql, bool forwardOnly)
{
    return onceMore(sql, OnlyReads(sql), [&] {
        usable(sql);
        return prepareUsable(sql, forwardOnly);
    });
}

QSqlQuery TDbConnection::prepareUsable(const QString& sql, bool forwardOnly)
{
    QSqlQuery q(database());
    q.setForwardOnly(forwardOnly);
    ++m_preparedCount;
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    return q;
}

void TDbConnection::execPrepared(QSqlQuery& q, const QVariantList& values)
{
    const QString sql = q.lastQuery();
    refuseUnstorable(sql, values);
    onceMore(sql, OnlyReads(sql), [&] {
        usable(sql);
        run(q, values);
    });
}

// Binds and executes a prepared statement on a connection known to be usable.
void TDbConnection::run(QSqlQuery& q, const QVariantList& values)
{
    const QString sql = q.lastQuery();
    const QSqlDatabase db = database();
    if (q.driver() != db.driver()) {
        // Prepared on a connection that was lost since.
        QSqlQuery again(db);
        again.setForwardOnly(q.isForwardOnly());
        ++m_preparedCount;
        if (!again.prepare(sql))
            fail(again.lastError(), sql);
        q = std::move(again);
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), bindable(values[i], engine()));
    if (!q.exec())
        fail(q.lastError(), sql, values);
}

TDbQuery TDbConnection::exec(const QString& sql, const QVariantList& values)
{
    refuseUnstorable(sql, values);
    return onceMore(sql, OnlyReads(sql), [&] {
        usable(sql);
        // Only statements that change no schema are ever cached, so a cached one needs no look.
        std::optional<QSqlQuery> cached = m_statements->take(sql);
        const bool ddl = !cached && ChangesSchema(sql);
        QSqlQuery q = cached ? std::move(*cached) : prepareUsable(sql, true);
        run(q, values);
        if (ddl)
            m_statements->clear();
        return TDbQuery(std::move(q), m_statements, !ddl);
    });
}

int TDbConnection::execAffected(const QString& sql, const QVariantList& values)
{
    TDbQuery q = exec(sql, values);
    return q.numRowsAffected();
}

QVariant TDbConnection::scalar(const QString& sql, const QVariantList& values)
{
    TDbQuery q = exec(sql, values);
    if (q.next())
        return q.value(0);
    return {};
}

void TDbConnection::execDirect(const QString& sql)
{
    usable(sql);
    m_statements->clear();
    runDirect(sql);
}

void TDbConnection::beginTransaction(TTransactionKind kind)
{
    if (m_inTransaction)
        throw EDbError(QStringLiteral("a transaction is already active"));
    const bool lite = engine() == TDbEngine::SQLite;
    const QString begin =
        kind == TTransactionKind::Snapshot
            ? (lite ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"))
            : (lite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    ++m_transactionCount;
    onceMore(begin, true, [&] {
        usable(begin);
        runDirect(begin);
    });
    m_inTransaction = true;
}

void TDbConnection::commit()
{
    if (!m_inTransaction)
        throw EDbError(QStringLiteral("no transaction is active"));
    const QString commit = QStringLiteral("COMMIT");
    if (!m_lost && fileMoved())
        markLost();
    if (m_lost) {
        m_inTransaction = false;
        fail(EDbError(kTransactionLost, commit, TDbErrorKind::ConnectionLost));
    }
    try {
        runDirect(commit);
    } catch (const EDbError&) {
        // A failed commit leaves nothing half-written: undo and report. A lost connection took
        // the transaction with it.
        if (!m_lost) {
            QSqlQuery q(database());
            q.exec(QStringLiteral("ROLLBACK"));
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
    if (m_lost) {
        m_inTransaction = false;
        return;
    }
    try {
        runDirect(QStringLiteral("ROLLBACK"));
    } catch (const EDbError& e) {
        m_inTransaction = false;
        if (e.kind() == TDbErrorKind::ConnectionLost)
            return;
        throw;
    }
    m_inTransaction = false;
}

void TDbConnection::setColumnKinds(std::function<TColumnKind(const QString&, const QString&)> resolver)
{
    m_kinds = std::move(resolver);
}

TColumnKind TDbConnection::columnKind(const QString& table, const QString& column) const
{
    return m_kinds ? m_kinds(table, column) : TColumnKind::Unknown;
}

void TDbConnection::setColumnNames(std::function<QString(const QString&, const QString&)> resolver)
{
    m_names = std::move(resolver);
}

QString TDbConnection::columnName(const QString& table, const QString& column) const
{
    return m_names ? m_names(table, column) : QString();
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

TTransaction::TTransaction(TDbConnection& conn, TTransactionKind kind)
    : m_conn(conn)
{
    m_conn.beginTransaction(kind);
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
