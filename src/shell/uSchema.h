#pragma once

// The library database: every table, view and index, defined once for both engines,
// and the rows a new database starts with.

#include "uDbEngine.h"
#include "uTableDef.h"

#include <QList>
#include <QString>
#include <QStringList>

class TSchema {
public:
    // The version this program's schema has; stored in SchemaInfo.
    static constexpr int Version = 1;

    static const QList<TTableDef>& Tables();
    static const QList<TSchemaIndexDef>& Indexes();
    static const QList<TViewDef>& Views();
    static const TTableDef* Table(const QString& name);

    // Data-definition statements for an empty database, in order (with the contains index of
    // the names, see uContainsIndex.h).
    static QStringList CreateStatements(TDbEngine engine);

    // The kind of a column as the program reads it, matched in any letter case: amounts of money
    // kept as floating-point numbers (prices, deposits, sums of prices) read as money. An
    // unknown table falls back to the column name when every table that has it gives it one
    // kind.
    static TColumnKind ColumnKind(const QString& table, const QString& column);

    // Creates tables, views, indexes and the seed rows in one transaction on an empty database.
    static void CreateDatabase(TDbConnection& conn);

    // The schema version of an open database; -1 when it is no library database. A version
    // above Version belongs to a newer program: this one must not open it.
    static int InstalledVersion(TDbConnection& conn);
};
