#pragma once

// The library database: every table, view and index, defined once for both engines,
// and the rows a new database starts with.

#include "uDbEngine.h"
#include "uTableDef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One step of the schema's history: it brings a database of version `version` - 1 to `version`.
struct TSchemaStep {
    int version;
    void (*apply)(TDbConnection& conn);
};

// How far an upgrade has gone: `done` of its `steps` (the copy of a local file, then each
// version's step), told before each step and once when all are done.
using TUpgradeProgress = std::function<void(int done, int steps)>;

class TSchema {
public:
    // The version this program's schema has; stored in SchemaInfo.
    static constexpr int Version = 14;
    // The width of every search-code column (Py, Wb, Wbh).
    static constexpr int SearchCodeWidth = 50;

    static const QList<TTableDef>& Tables();
    static const QList<TSchemaIndexDef>& Indexes();
    static const QList<TViewDef>& Views();
    static const TTableDef* Table(const QString& name);

    // Data-definition statements for an empty database, in order (with the contains index of
    // the names, see uContainsIndex.h, and the counts by class, see uClassCounts.h).
    static QStringList CreateStatements(TDbEngine engine);

    // The kind of a column as the program reads it, matched in any letter case: amounts of money
    // kept as floating-point numbers (prices, deposits, sums of prices) read as money. An
    // unknown table falls back to the column name when every table that has it gives it one
    // kind.
    static TColumnKind ColumnKind(const QString& table, const QString& column);
    // The name of a column as the schema spells it ("BorrowDate"), matched in any letter case,
    // so that a result names its fields alike on both engines; empty for a column it does not
    // have. An unknown table falls back to the column name when every table spells it alike.
    static QString ColumnName(const QString& table, const QString& column);
    // Gives the connection's results the schema's kinds and names of their columns.
    static void DescribeColumns(TDbConnection& conn);

    // Creates tables, views, indexes and the seed rows in one transaction on an empty database.
    static void CreateDatabase(TDbConnection& conn);

    // The steps from version 1 on, in order. Each adds what its version defines, from the
    // definitions above (CreateTables, CreateIndexes), and may be run on a database that
    // already has it.
    static const QList<TSchemaStep>& UpgradeSteps();
    // Runs the steps above the installed version and records Version, all in one transaction;
    // throws EDbError (the database left as it was) when one fails, naming the step before the
    // engine's cause, or when the database is no library or a newer program's. `progress` hears
    // each step begin and the upgrade end.
    static void Upgrade(TDbConnection& conn, const TUpgradeProgress& progress = {});
    // How many of the steps run on a database of version `installed`.
    static int StepsAbove(int installed);
    // For the steps: the named tables and indexes as defined here, where not there yet.
    static void CreateTables(TDbConnection& conn, const QStringList& tableNames);
    static void CreateIndexes(TDbConnection& conn, const QStringList& indexNames);

    // The schema version of an open database; -1 when it is no library database. A version
    // above Version belongs to a newer program: this one must not open it.
    static int InstalledVersion(TDbConnection& conn);
};

// Where the copy of a local SQLite file of schema version `version` is kept after an upgrade:
// beside it, "FILE.vN.bak" (numbered on when that is taken).
QString LocalCopyPath(const QString& path, int version);

// Brings the library on `conn` up to this program's schema, as the program does when it opens an
// older one and as the database tool's upgrade does: a local SQLite file is first copied beside
// itself, readable by its owner only, under a hidden name of its own (what an earlier run killed
// half-way left there is removed first), then TSchema::Upgrade runs, and then the copy takes its
// name (*copyPath: the copy; empty when none was kept). False when the copy or the upgrade
// failed, with "数据库升级失败：" and what failed (the step) in *error, the engine's cause after
// them; the database is unchanged and no copy is left. A library of this program's version gets
// the order of its names made again when another collator made it (TOrderKeys::Refresh), without
// a copy. `progress` hears each step begin (the copy first) and the upgrade end; nothing when
// there is nothing to upgrade.
bool UpgradeLibrary(TDbConnection& conn, QString* copyPath, QString* error, const TUpgradeProgress& progress = {});
