#pragma once

// Rows written straight through the engine's own interface on an open connection, for bulk
// loads (the data generator, file imports): on SQLite one prepared INSERT whose values are bound
// one by one, on PostgreSQL one COPY ... FROM STDIN. The values are stored as the program's bound
// statements store them: a null text, an invalid date and an invalid value are NULL; dates are
// ISO text on SQLite and date values on PostgreSQL; Booleans are 1 and 0 on SQLite. A text the
// database cannot store (IsStorableText) is refused as the connection refuses it, with kind
// BadText, before it reaches the engine.
//
// The table's triggers, constraints and indexes apply to every row as they do to an INSERT: both
// interfaces fire the row triggers and check each row.

#include "uDbEngine.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TBulkLoad {
public:
    // How the rows reach the database: the engine's bulk interface, or the program's own bound
    // statements (an INSERT a row), the slower reference the bulk load is checked against.
    enum class TPath { Bulk, Statements };
    // Whose transaction the rows go in.
    enum class TTransactionUse {
        // One of the load's own: begun here, committed by finish(), rolled back when the load
        // fails or is given up.
        Own,
        // The one the caller already holds: finish() commits nothing. After a failure, or a load
        // given up, the caller rolls it back (on PostgreSQL nothing more runs in it).
        Callers,
    };

    // Column and table names come from the caller's fixed lists. With TTransactionUse::Callers
    // the connection must be in a transaction.
    TBulkLoad(TDbConnection& conn, TPath path, const QString& table, const QStringList& columns,
              TTransactionUse use = TTransactionUse::Own);
    // A load not finished is given up: nothing of it stays once its transaction is rolled back
    // (its own at once, the caller's by the caller).
    ~TBulkLoad();
    TBulkLoad(const TBulkLoad&) = delete;
    TBulkLoad& operator=(const TBulkLoad&) = delete;

    // One row, a value per column (QString, int, qlonglong, double, bool or QDate; on SQLite
    // also QByteArray, a BLOB). Throws
    // EDbError when the database refuses it (SQLite and the bound statements say so at once;
    // COPY may say so only at a later add() or at finish()).
    void add(const QVariantList& row);
    // Writes what is left and ends the load: commits its own transaction. Throws EDbError (its own
    // transaction rolled back) on failure.
    void finish();

    // The rows added so far.
    qsizetype rows() const { return m_rows; }
    // After add() or finish() threw: the row the database refused, counted from 1 among the rows
    // added; 0 when the failure was not of one row or the engine did not say which.
    qsizetype failedRow() const { return m_failedRow; }

private:
    struct Lite;
    struct Copy;
    // Logs the failure, notes the row it refused (0: none) and throws it.
    [[noreturn]] void fail(const EDbError& error, qsizetype row);

    TDbConnection& m_conn;
    QString m_table;
    qsizetype m_columns;
    TTransactionUse m_use;
    QString m_sql;      // the statement the rows go through, for errors
    QString m_insert;   // the bound statement of TPath::Statements
    std::unique_ptr<Lite> m_lite;
    std::unique_ptr<Copy> m_copy;
    qsizetype m_rows = 0;
    qsizetype m_failedRow = 0;
};

// An index a bulk load builds after the rows instead of keeping it up to date row by row: every
// index but the unique ones (which check the keys as rows arrive) and the primary keys, with the
// statement the database's catalogue holds for it.
struct TDeferredIndex {
    QString name;
    QString table;
    QString create;
};
QList<TDeferredIndex> DeferredIndexes(TDbConnection& conn);
void DropIndexes(TDbConnection& conn, const QList<TDeferredIndex>& indexes);
// Each in one sorted pass over its table's rows; with `table`, only those of that table (any
// letter case), taken out of the list.
void CreateIndexes(TDbConnection& conn, const QList<TDeferredIndex>& indexes);
void CreateIndexes(TDbConnection& conn, QList<TDeferredIndex>* indexes, const QString& table);
