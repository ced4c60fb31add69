#pragma once

// The reading order (uReadingOrder.h: pinyin for every Chinese character, as ICU collates "zh")
// of the large tables' names and titles, served by indexes: the titles, writers and publishers
// of the book and periodical catalogues and of the pre-catalogue, and the readers' names, the
// columns a list's title click orders by. The lists read a page at a time along these indexes.
//
// PostgreSQL orders by the text under the schema's ICU collation (TDbDialect::ReadingCollation)
// and indexes that expression with the row's Id after it. The database keeps the order itself.
//
// SQLite cannot compute that order, and an index over a function only this program knows would
// leave the file unreadable to the plain sqlite3 shell (integrity_check, .dump). So each column
// keeps its key beside it (ReadingKeyColumn: Name -> NameOrder, ICU's sort key as a BLOB, which
// SQLite compares byte by byte), and an index holds the key (and the rowid, the Id). The program
// keeps the keys: writers that write many rows (imports, the generator) bind them with the rows
// (TOrderKeyBinder); for every other write a trigger makes a key that is missing or no longer
// the key of its text, through the program's SQL function (zerdo_reading_key). A write from a
// program without that function (the sqlite3 shell) that inserts into these tables or changes
// one of these columns therefore fails ("no such function") rather than leave a wrong key;
// reading, deleting, other updates, integrity_check and .dump work there, since no index or view
// uses the function.
//
// The version of ICU's collator that made the keys is kept in the database (OrderKeyInfo); a
// program with another collator makes every key again when it opens the library (Refresh). On
// PostgreSQL the server's collation records its own version, and the indexes are rebuilt when
// the server's ICU changed.

#include "uDbEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TOrderedColumn {
    QString table;
    QString column;
};

class TOrderKeys {
public:
    // Every column whose reading order the database serves by an index.
    static const QList<TOrderedColumn>& Columns();
    // Those of one table (any letter case), in the schema's spelling.
    static QStringList ColumnsOf(const QString& table);

    // Data-definition statements for a new database, after its tables: the key columns, their
    // triggers, the indexes, the collator's version (SQLite); the collation and the indexes
    // (PostgreSQL).
    static QStringList CreateStatements(TDbEngine engine);
    // Brings an existing library to the order kept here (a step of the schema's upgrade): adds
    // what is missing, makes every key and the indexes. Runs in the caller's transaction.
    static void Install(TDbConnection& conn);
    // Makes the keys (SQLite) or the indexes (PostgreSQL) again when the collator that made them
    // is not the one in use now; true when it did. Runs in a transaction of its own unless the
    // caller has one. A library without the order kept here is left alone.
    static bool Refresh(TDbConnection& conn);
    // The collator version the stored keys were made by (SQLite); empty when none is recorded.
    static QString StoredVersion(TDbConnection& conn);

    // The stored keys of a table's ordered columns, ", NameOrder, ..." to add to a statement's
    // columns (SQLite; empty on PostgreSQL, which keeps none).
    static QString KeyColumnsSql(TDbEngine engine, const QString& table);

    // A bulk load takes the triggers away and writes the keys with its rows (TOrderKeyBinder);
    // CreateTriggers puts them back. Nothing on PostgreSQL.
    static void DropTriggers(TDbConnection& conn);
    static void CreateTriggers(TDbConnection& conn);
};

// The keys a writer binds with its rows: for a statement that writes `columns` of `table`, the
// key columns to write after them (SQLite: the keys of the ordered columns among them;
// PostgreSQL: none) and their values for a row.
class TOrderKeyBinder {
public:
    TOrderKeyBinder() = default;   // binds no key
    TOrderKeyBinder(TDbEngine engine, const QString& table, const QStringList& columns);
    bool isEmpty() const { return m_keyColumns.isEmpty(); }
    // The key columns, in the order Append gives their values.
    const QStringList& KeyColumns() const { return m_keyColumns; }
    // Appends to *values the keys of `row` (a value per column given; a null or missing text
    // has a null key). A text met lately in its column reuses its key.
    void Append(const QVariantList& row, QVariantList* values);

private:
    static constexpr qsizetype MadeKept = 4096;   // keys kept per column
    QStringList m_keyColumns;
    QList<qsizetype> m_sources;                   // the index in the row of each key's text
    QList<QHash<QString, QByteArray>> m_made;     // the keys made lately, by text
};
