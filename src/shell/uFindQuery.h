#pragma once

// Pickers over one statement: each search runs the statement with the condition of the current
// search mode and shows the chosen columns, at most RowLimit rows, ordered by the mode's columns
// (result column names) and the key. The rows are read a page at a time as the grid scrolls.
// F6 in the search box or the grid applies the current mode again.

#include "uContainsIndex.h"
#include "uDbEngine.h"
#include "uFindCode.h"
#include "uSqlDataSet.h"

#include <QAbstractItemModel>

struct TPickerColumn {
    QString field;
    QString caption;
    int width = 0;
};

struct TPickerMode {
    QString caption;    // shown on the mode button
    QString orderBy;    // the rows' order in this mode
};

// The rows of a large table listed in the order of an indexed text column (titles, names): see
// TextOrderStatement.
struct TTextListing {
    QString table;                              // the table, aliased "a"
    QString columns;                            // the result columns, of a and the tables joined to it
    QString joins;                              // tables joined after a (" LEFT JOIN ... ON ... a.Code")
    QVariantList joinValues;                    // the values bound in `joins`
    QString column = QStringLiteral("Name");    // the text column
    QString key = QStringLiteral("Code");       // a's unique column, ordered after the text (also its result name)
};

class TFrmFindQuery : public TFrmFindCode {
    Q_OBJECT
public:
    explicit TFrmFindQuery(QWidget* parent = nullptr);

    void InitForm() override;
    // Switches the search mode and searches again.
    void SetFindMode(int mode);

    int RowLimit = 1000;
    int PageSize = 100;
    // The result column that tells the rows apart (unique, never null).
    QString KeyField = QStringLiteral("Code");

    // The statement a search for `text` in the current mode runs.
    TPagedStatement SearchStatement(const QString& text) const;

protected:
    // The statement up to its WHERE clause ("SELECT ... FROM ...").
    virtual QString SelectSql() const = 0;
    // The values bound to the placeholders of SelectSql, before the condition's.
    virtual QVariantList SelectValues() const { return {}; }
    // The current mode's listing when it searches a text of a large table anywhere (the names of
    // items and readers): a search then lists its rows in the text's order through the contains
    // index (TextOrderStatement, with the search codes). None by default.
    virtual bool TextListing(TTextListing* listing) const
    {
        Q_UNUSED(listing);
        return false;
    }
    // The conditions of the current mode for the typed text: the rows of the search are those
    // meeting any of them, and no row meets two. Each is looked up on its own (one index each),
    // where one condition joining them with OR would make the engine read every row. No
    // condition, or an empty one: all rows.
    virtual QList<TSqlCondition> SearchConditions(const QString& text) const = 0;
    // Fills the columns and modes; called once by the descendant's constructor.
    void SetColumns(const QList<TPickerColumn>& columns);
    void SetModes(const QList<TPickerMode>& modes);

    std::unique_ptr<QAbstractItemModel> RunSearch(const QString& text) override;
    // A text longer than the columns of the current mode's text listing (the name and its search
    // codes) can be in none of them; in another mode, one beyond TSearchText::FreeTextLimit.
    TSearchText::TRefusal SearchRefusal(const QString& text) const override;
    bool Edit1KeyDown(QKeyEvent* event) override;
    bool DBGrid1KeyPress(QKeyEvent* event) override;

    // The shown text of a field's value ("在馆" for an item in the library, dates as text).
    virtual QString DisplayText(const QString& field, const QVariant& value) const;

private:
    QList<TPickerColumn> m_columns;
    QList<TPickerMode> m_modes;
};

// The rows of a listing whose text contains `text` in any letter case or (NameOrCodes) one of
// whose search codes begins with it (the same rows as the LIKE of each), in the order of the
// text's lower case (result column Low, never null) and then the key: the order of the column,
// which sorts its lower case so. The rows of the texts holding the word are read along the
// contains index in that order, so the first screen is met at once however common the word;
// those of a search code are few and sorted.
TPagedStatement TextOrderStatement(TDbConnection& conn, const TTextListing& listing, const QString& text, TNameSearch what);

// Condition helpers of the pickers: an item code by prefix, a text anywhere. The names of items
// and readers go through TContainsIndex::NameSearch.
TSqlCondition LikeCondition(const TDbDialect& d, const QString& expr, const QString& text, TLikeMode mode);
// A code in `expr` (a code column of an item, loan or reader) beginning with the text, in any
// letter case, found through the code's prefix index.
TSqlCondition PrefixCondition(const TDbDialect& d, const QString& expr, const QString& text);
// The text in `nameExpr` containing the text, or one of its search codes beginning with it, on a
// small table (a large table's names go through TContainsIndex::NameSearch).
TSqlCondition NameCondition(const TDbDialect& d, const QString& prefix, const QString& nameExpr, const QString& text);
// Text that may be an ISBN or ISSN as typed: its key (see IsbnKey) is digits, with an X as check
// digit at most at the end.
bool LooksLikeIsbn(const QString& text);
// The search of the item pickers (items of `itemTable` in `a.`): mode 1 the title or its search
// codes, mode 2 the class number containing the text, otherwise the code in `codeExpr` beginning
// with the text, and, for text that looks like one, the items of that ISBN/ISSN whose code does
// not. Empty text: all rows.
// `keyRows`: see TContainsIndex::NameSearch.
QList<TSqlCondition> ItemSearchConditions(TDbConnection& conn, int findMode, const QString& codeExpr, const QString& itemTable,
                                          const QString& text, int keyRows = TContainsIndex::CommonWordRows);
