#pragma once

// The import of rows read from a workbook sheet or a dBase table (held in a memory table) into
// a catalogue or reader table, without widgets.
//
// The mapping names, per target field, the source column, a prefix and a default. Rows are
// checked before anything is written: a blank key, a number, date or Boolean that does not
// convert, a text longer than its column, or a reader type that does not exist rejects the
// row, and the rejected rows are listed.
// The rest are written in one transaction: a row whose key exists (in the table, or earlier in
// the same file in any letter case) is skipped, or with overwrite its mapped non-blank values
// replace the stored ones; any other row is added. An engine error rolls the whole file back
// and reaches the caller as EDbError, naming the row and its key before the engine's cause.
//
// Each cell is trimmed before its prefix is put in front of it; the key is the value written to
// the key field, prefix included, so that importing the same file again finds every row it
// added. A key repeated in the file is counted and listed as a repeat. Names reach the
// statements only from the schema; every value is bound.

#include "uDbEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDataSet;

// One row of the mapping, as the wizard's mapping table holds it.
struct TImportMapRow {
    QString FieldName;      // target field
    QString CFieldName;     // its description
    QString PreValue;       // prefix put before every value
    QString SFieldName;     // source column
    QString DefaultValue;   // written when the value is blank
};

struct TImportReject {
    int sheetRow = 0;       // row of the sheet (or record of the table) the row came from
    QString field;          // the target field at fault, as the wizard shows it (its description)
    QString reason;
};

// A row whose key an earlier row of the same file has already (in any letter case).
struct TImportRepeat {
    int sheetRow = 0;
    int firstSheetRow = 0;   // the row the key came first in
    QString key;
};

struct TImportResult {
    int added = 0;
    int overwritten = 0;
    int skipped = 0;
    int rejected = 0;
    // Of the skipped rows (of the overwritten ones with overwrite), those repeating a key of
    // the file.
    int repeated = 0;
    QList<TImportReject> rejects;
    QList<TImportRepeat> repeats;
    // The closing message: the four counts, the first twenty rejected rows and the first
    // twenty repeats.
    QString Summary() const;
};

class TImportRules {
public:
    explicit TImportRules(TDbConnection& db);

    // The key field of a target table for the wizard's kind: "Code" for BookInfo (kind
    // "Share" only), MagzInfo, ReaderInfo, Bookshort and MagzOrder, "Name" for BookInfoPre;
    // empty for any other table.
    static QString KeyField(const QString& kind, const QString& table);

    // The mapping row of `field` (any letter case); null when none.
    static const TImportMapRow* MapRowOf(const QList<TImportMapRow>& map, const QString& field);

    // Imports every row of `source` (from its first) into `table`, looked up by `key`.
    // `firstSheetRow` is the sheet row of the source's first row (for the rejected rows).
    // `progress` (may be empty) hears (rows done, rows) while the rows are checked.
    // Throws EDbError (nothing written) on an engine error or an unknown table.
    TImportResult Import(TDataSet& source, const QList<TImportMapRow>& map, const QString& table, const QString& key,
                         bool overwrite, int firstSheetRow = 2,
                         const std::function<void(int done, int total)>& progress = {});

    // The text written to a target field for a source text, as the import writes it: the text
    // trimmed with the prefix before it, then the default when the result is blank. Empty: the
    // field is left alone.
    static QString MappedText(const TImportMapRow& row, const QString& sourceText);

    // How many keys one look-up statement asks for.
    static constexpr int LookupBatch = 500;

private:
    TDbConnection& m_db;
};

// The step that loads two dBase tables into tables of their own and runs a procedure after,
// for a site's own processing.
struct TImportToSqlPair {
    QString file;    // dBase table; empty: the pair is left out
    QString table;   // target table name (a plain identifier)
};

class TImportToSql {
public:
    explicit TImportToSql(TDbConnection& db) : m_db(db) {}
    // Copies each pair with a file and a table into the table (dropped and made anew), then
    // calls the procedure when one is named. A pair with a file and no table name stops with
    // "目标一表名请先输入！" or "目标二表名请先输入！"; a name that is no plain identifier, or a
    // procedure on an engine without them, stops with a message too. `written(i)` hears each
    // pair done (to remember its table name). Returns the message that stopped it, empty when
    // every step ran. Engine and file errors throw.
    QString Run(const TImportToSqlPair pairs[2], const QString& procedure, const std::function<void(int pair)>& written = {});

private:
    TDbConnection& m_db;
};
