#pragma once

// The contains index of the texts searched anywhere inside: the titles and writers of the items,
// the readers' names, and the codes of items and readers (a code typed in part). For each such
// column it keeps the column's distinct texts in lower case with how many rows hold each (the
// column's text table: Low, N), and the pieces of every text (the gram table: Gram, Low): each
// character and each pair of neighbouring characters. Every word has a piece to look up: itself
// when it is one or two characters long, else the rarest pair it holds, whose texts are then
// tested with LIKE. The gram table is ordered by piece and text, so the texts holding a word come
// in text order: a list in title order reads its first screen along them and stops there,
// however many rows hold the word; the rows of a text are found by the column's own index.
//
// The reservations have an index of their own (one per loan table): the pieces of each
// reservation's title, ordered by piece, reservation date and Id, so that the reservation list
// reads the reservations of a word in its own order and stops at its first screen.
//
// The database keeps the index current itself, by triggers on both engines, for every writer
// (the program's windows, imports, tools, other workstations); nothing has to be registered on
// a connection, so any SQLite connection may write the tables. The reservations' pieces come
// from their items' titles: on PostgreSQL a reservation's trigger and an item's wait for each
// other as the counts by class do (uClassCounts.h). The triggers take the pieces
// from a table of positions (GramPos), since SQLite allows no recursive CTE in a trigger. A
// text's row in the text table is changed by each row that takes or leaves the text, so two
// workstations changing rows of one text wait for each other there, and the pieces of a text go
// when its last row does.
//
// Lower case is the engine's own lower(), the folding its case-insensitive comparisons use
// (SQLite: ASCII letters, as NOCASE and LIKE; PostgreSQL: citext and ILIKE compare the
// database's lower() of both sides). A text in lower case therefore sorts as the column does.

#include "uDbEngine.h"

#include <QStringList>

#include <limits>

enum class TNameSearch { Name, NameOrCodes };

class TContainsIndex {
public:
    // The tables whose Name is indexed (the items and the readers).
    static const QStringList& IndexedTables();
    // Whether `column` of `table` is indexed.
    static bool Indexed(const QString& table, const QString& column);
    // The text and gram tables of an indexed column ("Bookinfo", "Name" -> "BookinfoNameText",
    // "BookinfoNameGram"); empty for a column without an index.
    static QString TextTable(const QString& table, const QString& column = QStringLiteral("Name"));
    static QString GramTable(const QString& table, const QString& column = QStringLiteral("Name"));
    // The pieces of the reservations' titles of a loan table ("Borrowinfo" ->
    // "BorrowinfoReservedGram": Gram, BorrowDate, Id); empty for another table.
    static QString ReservedGramTable(const QString& loans);
    // Every table of the index, GramPos included.
    static QStringList Tables();

    // Data-definition statements of the index on an empty database: tables, the search codes'
    // indexes, triggers.
    static QStringList CreateStatements(TDbEngine engine);

    // Builds the index of an existing database again from the rows: makes its tables anew,
    // fills them and puts the triggers (back) in place. Runs inside the caller's transaction,
    // or in one of its own.
    static void Rebuild(TDbConnection& conn);
    // Takes the triggers away for a bulk load that Rebuild follows; until then the index is
    // not kept current.
    static void DropTriggers(TDbConnection& conn);
    // PostgreSQL: the triggers' functions as this version writes them (nothing on SQLite).
    static void RefreshFunctions(TDbConnection& conn);

    // A word looked up in the index of a column: the texts (lower case) holding it, walked in
    // their order along one piece.
    class TWord {
    public:
        // No text of the column holds the word (known from the index alone).
        bool Absent() const { return m_absent; }
        // The texts of the gram table aliased `g` that hold the word, as a condition on it
        // (g.Low is the text): in text order along one piece, stopping where a list has enough.
        TSqlCondition Texts(const QString& g) const;
        // "SELECT g.Low FROM <gram table> g WHERE <Texts>".
        TSqlCondition TextsSelect() const;
        // The rows of a gram table aliased `g` of the piece looked up ("g.Gram = ?").
        TSqlCondition Piece(const QString& g) const;
        // The lower-case text expression `low` (of a row found by the piece) holding the word;
        // empty when the piece is the word, so that every row of the piece holds it.
        TSqlCondition Holds(const QString& low) const;
        // The text expression `expr` (any row's) holding the word in any letter case: the same
        // rows as the LIKE of the word anywhere.
        TSqlCondition ContainedIn(const QString& expr) const;
        QString GramTable() const { return m_gramTable; }
        QString TextTable() const { return m_textTable; }

    private:
        friend class TContainsIndex;
        QString m_gramTable, m_textTable;
        QString m_gram;      // the piece looked up
        QString m_word;      // the word in lower case, tested in each text when longer than the piece
        QString m_gramEnd;   // by endings: the range of the pieces beginning with the word, m_gram up to this
        bool m_endings = false;
        bool m_absent = true;
        bool m_lite = true;
    };
    // Looks `text` up in the index of `column` of `table` (one statement at most). An empty text
    // or a column without an index gives an absent word.
    static TWord Find(TDbConnection& conn, const QString& table, const QString& column, const QString& text);
    // The same in another table of pieces (a column Gram): its rows of the word's piece, which
    // Holds tests.
    static TWord FindIn(TDbConnection& conn, const QString& gramTable, const QString& text);
    // Whether the pieces of an indexed column are its texts' endings (a code's), so that the
    // texts holding a word are a range of them: every text in it holds the word, in no order.
    static bool ByEndings(const QString& table, const QString& column);
    // How many rows of the table hold the word, counted no further than `cap`.
    static int CountRows(TDbConnection& conn, const TWord& word, int cap);

    // The rows of `table` (row columns prefixed with `alias`: "a." or empty) whose `column`
    // contains `text` in any letter case: the same rows as TDbDialect::like(alias + column) with
    // LikePattern(text). When at most `keyRows` rows hold the text, the condition reads those
    // rows by their key (a list in another order sorts them); otherwise the text is common and
    // the condition is the LIKE alone, so that the list walks its own order and stops at the
    // first screen. *byKey (when given) tells which it is.
    static TSqlCondition Contains(TDbConnection& conn, const QString& table, const QString& column, const QString& alias,
                                  const QString& text, int keyRows = CommonWordRows, bool* byKey = nullptr);
    // As Contains for the Name, or (NameOrCodes) the Name or one of the search codes beginning
    // with the text (or'ed with the codes' LIKE by prefix).
    static TSqlCondition NameSearch(TDbConnection& conn, const QString& table, const QString& alias, const QString& text,
                                    TNameSearch what, int keyRows = CommonWordRows, bool* byKey = nullptr);

    // Several searches of one table joined by OR, each a column containing a text or another
    // condition with the SELECT of its rows' Id: read by key when together they hold at most
    // `keyRows` rows, else the conditions alone.
    struct TPart {
        QString column;            // an indexed column containing `text`, or empty:
        QString text;
        TSqlCondition condition;   // the condition on the row, its columns prefixed with the alias
        TSqlCondition rows;        // and "SELECT Id FROM table WHERE ..." of the rows meeting it
    };
    static TSqlCondition AnyOf(TDbConnection& conn, const QString& table, const QString& alias, const QList<TPart>& parts,
                               int keyRows = CommonWordRows, bool* byKey = nullptr);
    // The parts of NameSearch.
    static QList<TPart> NameParts(const TDbDialect& d, const QString& table, const QString& alias, const QString& text, TNameSearch what);

    // The test a search code beginning with the text makes: the codes' LIKE by prefix, or'ed.
    static TSqlCondition CodesLike(const TDbDialect& d, const QString& alias, const QString& text);
    // The rows of `table` one of whose search codes begins with the text: SELECTs of their Id,
    // one per code, each served by the code's index.
    static QList<TSqlCondition> CodeRows(const TDbDialect& d, const QString& table, const QString& text);

    // The search codes of the indexed tables (pinyin and wubi), searched by prefix beside the
    // name; each has an index that serves the prefix.
    static const QStringList& CodeColumns();
    // `expr` (a search code column) beginning with `text` in any letter case: the same rows as
    // TDbDialect::like with LikePattern(text, StartsWith), written so that the column's index
    // serves it.
    static TSqlCondition CodePrefix(const TDbDialect& d, const QString& expr, const QString& text);

    // The rows a search reads by key at most (see Contains): beyond, a list walking its own
    // order meets its first screen sooner.
    static constexpr int CommonWordRows = 20000;
    // Rows read by key however many.
    static constexpr int AnyRows = std::numeric_limits<int>::max();
};

// The database's contains index built again from its rows (see TContainsIndex::Rebuild).
inline void RebuildContainsIndex(TDbConnection& conn)
{
    TContainsIndex::Rebuild(conn);
}
