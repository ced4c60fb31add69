#pragma once

// Table, index and view definitions written once for both engines, and the data-definition
// statements and column kinds that follow from them. The library's schema is one list of
// these; test fixtures make small ones.

#include "uDbEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TColumnDef {
    QString name;
    TColumnKind kind = TColumnKind::Text;
    int width = 0;              // text columns: most characters; 0 for none
    QString defaultSql;         // engine-neutral default ("0", "30", "FALSE"), empty for none
};

struct TTableDef {
    QString name;
    QList<TColumnDef> columns;
    const TColumnDef* column(const QString& name) const;
};

struct TSchemaIndexDef {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
    QString where;              // partial index predicate, empty for none
    // An index of one engine only (an expression or operator class the other has no use
    // for); none: both.
    std::optional<TDbEngine> engine;
    bool existsOn(TDbEngine e) const { return !engine || *engine == e; }
};

struct TViewDef {
    QString name;
    QString select;
    // SQLite's text when it differs (index hints the other engine has no use for); empty: select.
    QString sqliteSelect;
    QString selectOn(TDbEngine e) const { return e == TDbEngine::SQLite && !sqliteSelect.isEmpty() ? sqliteSelect : select; }
};

// The statement that creates a view on an engine.
QString CreateViewSql(const TViewDef& view, TDbEngine engine);

// The column of a definition in the engine's SQL: case-insensitive text (SQLite NOCASE,
// PostgreSQL citext), identity keys, exact money, checked text widths.
QString ColumnSql(const TColumnDef& column, TDbEngine engine);

// CREATE TABLE / CREATE INDEX of one definition; with ifNotExists an existing one is left as it
// is (a schema upgrade adding what a newer program defines).
QString CreateTableSql(const TTableDef& table, TDbEngine engine, bool ifNotExists = false);
QString CreateIndexSql(const TSchemaIndexDef& index, bool ifNotExists = false);

// Data-definition statements for an empty database, in order: tables, indexes, views.
QStringList CreateStatements(const QList<TTableDef>& tables, const QList<TSchemaIndexDef>& indexes,
                             const QList<TViewDef>& views, TDbEngine engine);

// The kinds and names of the columns of a list of tables, for TDbConnection::setColumnKinds and
// setColumnNames.
class TColumnKinds {
public:
    explicit TColumnKinds(const QList<TTableDef>& tables);
    // The kind of a column, matched in any letter case. An unknown table falls back to the
    // column name when every table that has it gives it one kind.
    TColumnKind kind(const QString& table, const QString& column) const;
    // The column's name as its definition spells it, matched in any letter case; empty for none.
    // An unknown table falls back to the column name when every table that has it spells it
    // alike.
    QString name(const QString& table, const QString& column) const;

private:
    struct TColumn {
        TColumnKind kind;
        QString name;
    };
    const TColumn* find(const QString& table, const QString& column) const;

    QHash<QString, QHash<QString, TColumn>> m_byTable;   // lower-case names
    QHash<QString, TColumn> m_byColumn;                   // Unknown and empty when tables disagree
};
