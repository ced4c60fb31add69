#pragma once

// Engine services of the shared database connection: the two engines, their SQL dialect,
// statements with bound parameters, one-level transactions and the engine's error text.

#include "uReadingOrder.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <stdexcept>

enum class TDbEngine { SQLite, PostgreSQL };

// SQLite's settings for the whole process (its statement journals kept in memory up to a size,
// uDbEngine.cpp). SQLite takes them only before the process first opens a file, so they are set
// as the program starts, and every opener calls this first as well; true when they hold.
bool ConfigureSqliteProcess();
// Whether they hold (false when something opened SQLite before they were set).
bool SqliteProcessConfigured();

QString DbEngineName(TDbEngine engine);

// What a failure means for the operator: most are only reported with the engine's text; a
// few name a cause the operator can act on, and a lost connection is opened again.
enum class TDbErrorKind {
    Other,
    Busy,            // another workstation holds the lock (SQLite busy, PostgreSQL lock or deadlock)
    ReadOnly,        // the database or its folder cannot be written
    DiskFull,        // no room left for the database
    ConnectionLost,  // the server or the file went away under the connection
    BadText,         // a bound text holds characters the database cannot store; nothing was run
};

class QSqlError;
struct sqlite3;
struct pg_conn;   // libpq's PGconn

// A failed statement, transaction or connection: carries the engine's own text and, where the
// engine gave one, its error code (SQLite result code, PostgreSQL SQLSTATE).
class EDbError : public std::runtime_error {
public:
    // `cause`: the engine's own words (see cause()); empty: the first line of the message.
    explicit EDbError(const QString& message, const QString& statement = {},
                      TDbErrorKind kind = TDbErrorKind::Other, const QString& nativeCode = {}, const QString& cause = {});
    // The engine's error, classified for `engine`.
    EDbError(TDbEngine engine, const QSqlError& error, const QString& statement);
    // `error` told in other words (the program's, before the engine's): its kind, code,
    // statement and cause kept.
    EDbError(const QString& message, const EDbError& error);
    const QString& message() const { return m_message; }
    // The engine's own words of the failure, on one line: the first line of its text, without
    // the driver's additions ("Unable to fetch row") or PostgreSQL's severity ("ERROR:"). For an
    // error of the program's own, its message.
    const QString& cause() const { return m_cause; }
    const QString& statement() const { return m_statement; }
    TDbErrorKind kind() const { return m_kind; }
    const QString& nativeCode() const { return m_nativeCode; }

private:
    QString m_message;
    QString m_statement;
    TDbErrorKind m_kind = TDbErrorKind::Other;
    QString m_nativeCode;
    QString m_cause;
};

// The kind of an engine error of `engine`, from its code and, where the driver gives no code
// (a connection the server closed), its text.
TDbErrorKind ClassifyDbError(TDbEngine engine, const QString& nativeCode, const QString& text);
// The engine's own words of an error of `engine` (EDbError::cause).
QString DbErrorCauseText(TDbEngine engine, const QSqlError& error);

// How to reach a database.
struct TDbParams {
    TDbEngine engine = TDbEngine::SQLite;
    QString path;            // SQLite: the database file
    QString host;            // PostgreSQL server
    int port = 5432;
    QString database;
    QString user;
    // PostgreSQL: empty leaves the password to libpq, which takes PGPASSWORD, else the entry of
    // PostgreSQL's password file (~/.pgpass, or the file PGPASSFILE names) for this server.
    QString password;
    // Where the caller's own password is set (ConSQL.ini's Password, a tool's standard input),
    // named first when the server asks for a password that none of its sources gave.
    QString passwordSetting;
    int busyTimeoutMs = 10000;   // SQLite: how long a writer waits for another one
    // SQLite: the pages the connection keeps in memory, in kilobytes (the system's file cache
    // keeps the rest of a file read lately). A search reads a few thousand rows scattered over a
    // large catalogue, and keeps them for the next search; the figures a background connection
    // reads each pass over the rows once (see TDbConnection::readInBackground).
    int pageCacheKb = DefaultPageCacheKb;
    static constexpr int DefaultPageCacheKb = 24 * 1024;
    static constexpr int BackgroundPageCacheKb = 2 * 1024;
};

// Column kinds of the schema. The SQL dataset uses them to type fields that SQLite
// reports only as text or numbers (dates, money, Boolean columns).
enum class TColumnKind { Unknown, Text, Memo, Integer, SmallInt, Double, Money, Date, Bool, AutoInc, Blob };

// The few places where the two engines' SQL differs.
class TDbDialect {
public:
    explicit TDbDialect(TDbEngine engine = TDbEngine::SQLite) : m_engine(engine) {}
    TDbEngine engine() const { return m_engine; }

    // "select ..." limited to n rows.
    QString limit(const QString& select, int n) const;
    // Whole days from `from` to `to` (to - from), both date expressions.
    QString daysBetween(const QString& from, const QString& to) const;
    // A placeholder for a bound date (typed where the engine needs it).
    QString dateParam() const;
    // A placeholder for a bound money amount.
    QString moneyParam() const;
    QString boolLiteral(bool value) const;
    // Case-insensitive LIKE of `expr` against one bound pattern (see LikePattern).
    QString like(const QString& expr) const;
    // insert ... on conflict(keys) do update set updateColumns = excluded...; with no update
    // columns the conflicting row is left as it is.
    QString upsert(const QString& table, const QStringList& columns, const QStringList& keys,
                   const QStringList& updateColumns) const;
    // An inner join whose left table the engine reads first ("a <join> b ON ..."): SQLite keeps
    // the order of a CROSS JOIN; PostgreSQL plans an inner join itself.
    QString leadingJoin() const;
    // The first n characters of a text expression.
    QString left(const QString& expr, int n) const;
    // "select ..." whose rows stay locked until the transaction ends, taken in the order the
    // select returns them (PostgreSQL: FOR UPDATE). SQLite needs nothing: its write lock, taken
    // when the transaction begins, already covers every row.
    QString lockRows(const QString& select) const;
    // "select ..." whose rows cannot be deleted (nor their keys changed) by another transaction
    // until this one ends, while others may still update their other columns or hold them too
    // (PostgreSQL: FOR KEY SHARE, which waits for a row locked by lockRows and skips one deleted
    // meanwhile). A save that writes a row referring to another holds that one, so a delete that
    // locks it first and then checks what refers to it sees the save. SQLite needs nothing.
    QString holdRows(const QString& select) const;
    // A condition that holds when the column `column` (of the kind given) still holds exactly
    // the one bound value, a null matching a null: text with its letter case (the schema's text
    // columns otherwise ignore it), money to its four places, dates by the day, numbers and
    // Booleans by value. Optimistic checks of a row read earlier use it.
    QString sameValue(const QString& column, TColumnKind kind) const;
    // The expression by which the text expression `expr` orders as a librarian reads it
    // (uReadingOrder.h; null for null). SQLite: the bytes of ReadingOrderKey, made by the
    // program's function, which every connection the program opens has; no index or view uses
    // it, so the database stays readable without the program (a column the schema orders by
    // keeps its key stored beside it, ReadingKeyColumn, which the indexes hold). PostgreSQL: the
    // text under the schema's ICU collation ReadingCollation, which its indexes use.
    QString readingKey(const QString& expr) const;
    // PostgreSQL's collation of the reading order (ICU, locale "zh"), made by the schema.
    static inline const QString ReadingCollation = QStringLiteral("zerdo_zh");
    // PostgreSQL: the option of CREATE FUNCTION that runs the function under the schema path of
    // the session that made it (the program's sessions name their schemas one by one, see
    // TDbConnection::open), so that its statements find the library's tables and types whatever
    // the path of the session whose write fires it: a data-only restore runs with none.
    static inline const QString PgOwnSearchPath = QStringLiteral("SET search_path FROM CURRENT");

private:
    TDbEngine m_engine;
};

enum class TLikeMode { Contains, StartsWith, EndsWith, Exact };

// A LIKE pattern whose typed text matches literally: '%', '_' and the escape character
// in `text` stand for themselves. Use with TDbDialect::like.
QString LikePattern(const QString& text, TLikeMode mode = TLikeMode::Contains);
inline constexpr QChar LikeEscapeChar = u'!';

// Text the database can store: no NUL character (PostgreSQL's text cannot hold one, and its
// driver cuts the statement there) and no half of a surrogate pair (no character at all; the
// engines would store something else in its place).
bool IsStorableText(const QString& text);
// The refusal of text that IsStorableText refuses, typed into the box that the operator reads
// as `caption`; without a caption, of text whose box is not known.
QString UnstorableTextMessage(const QString& caption = {});

// The refusal of a server that asks for a password when neither `params` nor PGPASSWORD nor
// PostgreSQL's password file gave one: it names where the password may be given, the caller's
// own setting (TDbParams::passwordSetting) first, and says so when the password file is there
// but was passed over since others have access to it (PassedOverPasswordFile).
QString NoServerPasswordMessage(const TDbParams& params);
// Whether anyone but its owner has some access to a file (a permission bit of its group or of
// others: reading, writing or running it). PostgreSQL's client then passes over its password
// file, with a warning in English on standard error only. False for a file that is not there.
bool FileOpenToOthers(const QString& path);
// The password file libpq reads when a connection gives no password (the file PGPASSFILE names,
// else .pgpass in the home folder), when it is a file but libpq passes it over since others
// have access to it; empty otherwise.
QString PassedOverPasswordFile();

// A plain table or column name (letters, digits, '_'; not beginning with a digit): the only
// names the program puts into statement text.
bool IsSqlIdentifier(const QString& name);

// A condition handed from a search dialog to a window: an SQL fragment with '?'
// placeholders and the values for them, in order. Empty means no condition.
class TSqlCondition {
public:
    TSqlCondition() = default;
    explicit TSqlCondition(QString sql, QVariantList values = {}) : m_sql(std::move(sql)), m_values(std::move(values)) {}

    const QString& sql() const { return m_sql; }
    const QVariantList& values() const { return m_values; }
    bool isEmpty() const { return m_sql.trimmed().isEmpty(); }

    // Both conditions must hold (each bracketed); an empty side is dropped.
    TSqlCondition operator&&(const TSqlCondition& other) const;
    // Either condition holds (each bracketed); an empty side makes the whole condition empty.
    TSqlCondition operator||(const TSqlCondition& other) const;
    // " where (...)" or nothing.
    QString whereClause() const;

private:
    QString m_sql;
    QVariantList m_values;
};

class TTransaction;
struct TStatementCache;

// What a transaction is for.
enum class TTransactionKind {
    Write,      // the program's saves; SQLite takes its write lock at once
    Snapshot,   // reads of one snapshot that hold up no writer (SQLite: a deferred transaction,
                // its file in WAL mode; PostgreSQL: REPEATABLE READ); writes temporary tables only
};

// A statement run by TDbConnection::exec, read like a QSqlQuery. When it goes out of scope its
// prepared statement is reset (so it holds no read lock on a SQLite file) and kept by the
// connection, and the next exec of the same text runs it again without preparing it: on
// PostgreSQL one round trip instead of three.
//
// It cannot be turned into a QSqlQuery, which would take the statement out of the connection's
// care; code that reads a result through a const QSqlQuery takes query().
class TDbQuery : private QSqlQuery {
public:
    TDbQuery(TDbQuery&& other) noexcept;
    TDbQuery& operator=(TDbQuery&& other) noexcept;
    ~TDbQuery();

    using QSqlQuery::at;
    using QSqlQuery::finish;
    using QSqlQuery::first;
    using QSqlQuery::isActive;
    using QSqlQuery::isNull;
    using QSqlQuery::isSelect;
    using QSqlQuery::isValid;
    using QSqlQuery::last;
    using QSqlQuery::lastError;
    using QSqlQuery::lastInsertId;
    using QSqlQuery::lastQuery;
    using QSqlQuery::next;
    using QSqlQuery::numRowsAffected;
    using QSqlQuery::previous;
    using QSqlQuery::record;
    using QSqlQuery::seek;
    using QSqlQuery::size;
    using QSqlQuery::value;

    const QSqlQuery& query() const { return *this; }

private:
    friend class TDbConnection;
    TDbQuery(QSqlQuery&& query, const std::shared_ptr<TStatementCache>& cache, bool keep);
    void giveBack() noexcept;

    std::weak_ptr<TStatementCache> m_cache;
    quint64 m_generation = 0;
    bool m_keep = false;   // goes back to the cache when done with
};

// The one shared connection of a run. Statements take bound values only; a failure throws
// EDbError with the engine's text and leaves one line in the log (lcDb).
//
// A lost connection (the server closed it, the backend was terminated, the server restarted; a
// SQLite file removed, renamed or replaced under the program) fails the statement that meets it
// with kind ConnectionLost. The next statement or transaction begin opens the connection again,
// once, with the same parameters and goes on; when that fails too it throws, and the one after
// tries again. A transaction open at the loss is over: the server dropped it, so every further
// statement of it and its commit() throw, and rollback() only forgets it. Nothing of it is ever
// taken as committed.
//
// A PostgreSQL connection the server closed while it sat idle (a restarted server, an ended
// backend) costs the operator nothing when the statement that finds it closed only reads, or
// begins a transaction, outside any transaction: the connection is opened again and that
// statement run once more. A write found failing so is reported and never run again: the
// operator decides, seeing the error, whether to do it again.
//
// A bound text the database cannot store (IsStorableText) is refused with kind BadText and our
// own message before anything is run.
//
// What callers may hold across a reconnect: a QSqlQuery from prepare() (execPrepared prepares it
// again on the new connection) and the rows of a query already executed (PostgreSQL holds them in
// the client; a SQLite query being read ends). No QSqlQuery may be used after close().
//
// exec() keeps the statements it prepared, by their text, in a bounded cache of the connection;
// a reconnect, close() and any schema change (execDirect, or a CREATE/ALTER/DROP through exec)
// empty it.
class TDbBackgroundReader;

class TDbConnection {
public:
    TDbConnection();
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // Opens the database; false and the engine's text in *error when it cannot be opened.
    // SQLite never creates a missing file here; every SQLite open sets the WAL journal and full
    // synchronisation, so a save reported done survives a power cut. A PostgreSQL server that
    // asks for a password none of its sources gave is told in *error by NoServerPasswordMessage
    // (the engine's text goes to the log), and passwordMissing() says so until the next open.
    bool open(const TDbParams& params, QString* error = nullptr);
    // The last open() failed since the server asks for a password and none was found.
    bool passwordMissing() const { return m_passwordMissing; }
    // Creates a new, empty SQLite file readable by its owner only from the start, and opens it.
    bool createSqlite(const QString& path, QString* error = nullptr);
    void close();
    // Open, or lost and to be opened again by the next statement.
    bool isOpen() const;
    // The connection was lost and has not been opened again yet.
    bool isLost() const { return m_lost; }
    // How often a lost connection was opened again (diagnostics).
    int reconnectCount() const { return m_reconnects; }

    TDbEngine engine() const { return m_dialect.engine(); }
    const TDbDialect& dialect() const { return m_dialect; }
    const TDbParams& params() const { return m_params; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_current; }
    // The engine's own handle of the connection, for its C interface (bulk loads, benchmarks),
    // or null when the connection is not open or is of the other engine.
    sqlite3* sqliteHandle() const;
    // SQLite: how long a statement waits for a file another connection writes (TDbParams::
    // busyTimeoutMs until it is changed); nothing on PostgreSQL.
    void setBusyWait(int ms);
    // SQLite: puts what the log (-wal) holds into the file and makes the log empty, when no
    // reader needs it; it waits for one a moment at most (holding up the writers no longer), and
    // else leaves the log as it is. Long work that writes or reads much (the clearing, the
    // recount) calls it between its transactions, so that the log does not grow while the desks
    // work. Nothing on PostgreSQL.
    void emptyLog();
    pg_conn* pgHandle() const;

    // Binds and executes, preparing the text only when the cache has no idle statement of it;
    // the query is positioned before the first row.
    TDbQuery exec(const QString& sql, const QVariantList& values = {});
    // Executes and returns the number of rows the statement changed.
    int execAffected(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // A statement prepared once for repeated runs, and one run of it with new values. A
    // scrollable query (forwardOnly false) can be positioned freely and names the origin table
    // of its columns. The caller owns it: it never enters the cache.
    QSqlQuery prepare(const QString& sql, bool forwardOnly = true);
    void execPrepared(QSqlQuery& query, const QVariantList& values);
    // A statement without parameters and without preparing (schema, pragmas).
    void execDirect(const QString& sql);

    // One level of transaction. SQLite takes the write lock at once (BEGIN IMMEDIATE); a
    // snapshot (TTransactionKind::Snapshot) takes none.
    void beginTransaction(TTransactionKind kind = TTransactionKind::Write);
    void commit();
    // Never throws for a transaction the lost connection already ended.
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    // How many transactions this connection has begun since it was created (diagnostics).
    int transactionCount() const { return m_transactionCount; }
    // How many statements this connection has prepared since it was created (diagnostics).
    int preparedCount() const { return m_preparedCount; }
    // How many idle statements the cache may keep; the least recently used goes first.
    static constexpr int StatementCacheSize = 128;

    // Reads `sql` with `values` on a connection of its own in a thread of its own (see
    // TDbBackgroundReader), opened with these parameters when first asked and closed by close();
    // `done` gets the first row (or the engine's text) in this thread, while `context` lives.
    void readInBackground(const QString& sql, const QVariantList& values, QObject* context,
                          std::function<void(const QVariantList& row, const QString& error)> done);

    // Column kinds by table and column name, matched without regard to case.
    void setColumnKinds(std::function<TColumnKind(const QString& table, const QString& column)> resolver);
    TColumnKind columnKind(const QString& table, const QString& column) const;
    // Column names as the schema spells them, by table and column name matched without regard to
    // case (PostgreSQL gives the names of a result in lower case); empty for a column it does not
    // know.
    void setColumnNames(std::function<QString(const QString& table, const QString& column)> resolver);
    QString columnName(const QString& table, const QString& column) const;

    // Engine-neutral conversion of a value read from the database.
    static QDate toDate(const QVariant& v);
    static bool toBool(const QVariant& v);

private:
    bool connect(QString* error);
    QString setupAfterOpen(QSqlDatabase& db);
    void usable(const QString& statement);
    void runDirect(const QString& sql);
    QSqlQuery prepareUsable(const QString& sql, bool forwardOnly);
    void run(QSqlQuery& query, const QVariantList& values);
    // Logs one line (without the bound values) and throws.
    [[noreturn]] void fail(const QSqlError& error, const QString& statement, const QVariantList& values = {});
    [[noreturn]] void fail(const EDbError& error, const QVariantList& values = {});
    // Refuses (BadText) a bound text the database cannot store, before anything is run.
    void refuseUnstorable(const QString& sql, const QVariantList& values);
    template <class F>
    auto onceMore(const QString& sql, bool repeatable, F&& attempt) -> decltype(attempt());
    void markLost();
    bool serverGone() const;
    bool fileMoved() const;
    QString scrubbed(QString text) const;

    QString m_name;                 // base of the Qt connection names
    QString m_current;              // the Qt connection in use; empty when closed
    QStringList m_retired;          // connections replaced by a reconnect, closed, kept until close()
    int m_generation = 0;
    TDbParams m_params;
    TDbDialect m_dialect;
    bool m_inTransaction = false;
    bool m_lost = false;
    bool m_passwordMissing = false;
    int m_transactionCount = 0;
    int m_reconnects = 0;
    int m_preparedCount = 0;
    std::shared_ptr<TStatementCache> m_statements;
    quint64 m_fileDevice = 0, m_fileInode = 0;   // SQLite: the file that was opened
    std::function<TColumnKind(const QString&, const QString&)> m_kinds;
    std::function<QString(const QString&, const QString&)> m_names;
    std::unique_ptr<TDbBackgroundReader> m_background;
};

// Begins a transaction on construction; rolls it back on destruction unless committed.
class TTransaction {
public:
    explicit TTransaction(TDbConnection& conn, TTransactionKind kind = TTransactionKind::Write);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    void commit();
    void rollback();

private:
    TDbConnection& m_conn;
    bool m_open = false;
};

// A bound date: null for an invalid date.
QVariant DateValue(const QDate& d);
