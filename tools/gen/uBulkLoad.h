#pragma once

// Rows written straight through the engine's own interface on an open connection, for the
// generator's bulk load: on SQLite one prepared INSERT whose values are bound one by one, on
// PostgreSQL one COPY ... FROM STDIN. The values are stored as the program's bound statements
// store them: a null text, an invalid date and an invalid value are NULL; dates are ISO text on
// SQLite and date values on PostgreSQL; Booleans are 1 and 0 on SQLite.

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

    // Begins the table's transaction. Column and table names come from the caller's fixed lists.
    TBulkLoad(TDbConnection& conn, TPath path, const QString& table, const QStringList& columns);
    // A load not finished is given up: nothing of it stays.
    ~TBulkLoad();
    TBulkLoad(const TBulkLoad&) = delete;
    TBulkLoad& operator=(const TBulkLoad&) = delete;

    // One row, a value per column (QString, int, qlonglong, double, bool or QDate; on SQLite
    // also QByteArray, a BLOB).
    void add(const QVariantList& row);
    // Writes what is left and commits; throws EDbError (the transaction rolled back) on failure.
    void finish();

private:
    struct Lite;
    struct Copy;
    TDbConnection& m_conn;
    QString m_table;
    qsizetype m_columns;
    QString m_insert;   // the bound statement of TPath::Statements
    std::unique_ptr<Lite> m_lite;
    std::unique_ptr<Copy> m_copy;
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
