#pragma once

// The contains index of the item titles and reader names (Bookinfo, Magzinfo and Readerinfo
// Name): for every row, each piece of its lower-cased name one or two characters long that
// starts at a character of the name (a "gram": the pair of characters at each position, and the
// last character alone), kept in a table of (Gram, Id) per indexed table. A search for a word
// of two or more characters looks up the rows holding pieces of the word; a single character,
// the grams beginning with it. Either way only those rows are tested with LIKE, so the result
// is exactly what the LIKE gives, in the same order.
//
// The database keeps the index current itself, by triggers on both engines, for every writer
// (the program's windows, imports, tools, other workstations); nothing has to be registered on
// a connection, so any SQLite connection may write the tables. The triggers take the pieces
// from a table of positions (GramPos), since SQLite allows no recursive CTE in a trigger.
//
// Lower case is the engine's own lower(), the folding its case-insensitive LIKE uses (SQLite:
// ASCII letters; PostgreSQL: ILIKE lowers both sides with the database's lower()).

#include "uDbEngine.h"

#include <QStringList>

enum class TNameSearch { Name, NameOrCodes };

class TContainsIndex {
public:
    // The tables whose Name is indexed.
    static const QStringList& IndexedTables();
    // The index table of an indexed table ("Bookinfo" -> "BookinfoGram").
    static QString GramTable(const QString& table);

    // Data-definition statements of the index on an empty database: tables, the search codes'
    // indexes, triggers.
    static QStringList CreateStatements(TDbEngine engine);

    // Builds the index of an existing database again from the rows: creates what is missing,
    // refills the index tables and puts the triggers (back) in place. Runs inside the caller's
    // transaction, or in one of its own.
    static void Rebuild(TDbConnection& conn);
    // Takes the triggers away for a bulk load that Rebuild follows; until then the index is
    // not kept current.
    static void DropTriggers(TDbConnection& conn);

    // The rows of `table` (row columns prefixed with `alias`: "a." or empty) whose Name contains
    // `text` in any letter case, or (NameOrCodes) one of whose search codes begins with it: the
    // same rows as TDbDialect::like(alias + "Name") with LikePattern(text) (or'ed with the
    // codes' LIKE by prefix). When the indexes find at most `keyRows` rows that may match, the
    // condition also restricts the rows to those, read by their key and sorted; otherwise the
    // text is common and the condition is that LIKE alone, so that a list in name order walks its
    // name index and stops at the first screen. A list that cannot walk the name order (driven
    // by another table) passes a larger `keyRows`. *byKey (when given) tells whether the rows
    // are restricted to those found.
    static TSqlCondition NameSearch(TDbConnection& conn, const QString& table, const QString& alias, const QString& text,
                                    TNameSearch what, int keyRows = CommonWordRows, bool* byKey = nullptr);

    // The search codes of the indexed tables (pinyin and wubi), searched by prefix beside the
    // name; each has an index that serves the prefix.
    static const QStringList& CodeColumns();
    // `expr` (a search code column) beginning with `text` in any letter case: the same rows as
    // TDbDialect::like with LikePattern(text, StartsWith), written so that the column's index
    // serves it.
    static TSqlCondition CodePrefix(const TDbDialect& d, const QString& expr, const QString& text);

    // The rows NameSearch reads by key at most (see there): a list in name order finds its first
    // screen of a more common word faster along its name index.
    static constexpr int CommonWordRows = 1500;
    // The same for a list read in name order from another table (the loans of the items): the
    // rows found are fewer than the loans to walk.
    static constexpr int JoinedListRows = 100000;
};

// The database's contains index built again from its rows (see TContainsIndex::Rebuild).
inline void RebuildContainsIndex(TDbConnection& conn)
{
    TContainsIndex::Rebuild(conn);
}
