#pragma once

// Pickers over one statement: each search runs the statement with the condition of the current
// search mode and shows the chosen columns, at most RowLimit rows, ordered by the mode's columns
// (result column names) and the key. The rows are read a page at a time as the grid scrolls.
// F6 in the search box or the grid applies the current mode again.

#include "uContainsIndex.h"
#include "uDbEngine.h"
#include "uFindCode.h"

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

protected:
    // The statement up to its WHERE clause ("SELECT ... FROM ...").
    virtual QString SelectSql() const = 0;
    // The values bound to the placeholders of SelectSql, before the condition's.
    virtual QVariantList SelectValues() const { return {}; }
    // The condition of the current mode for the typed text; empty for all rows.
    virtual TSqlCondition SearchCondition(const QString& text) const = 0;
    // Fills the columns and modes; called once by the descendant's constructor.
    void SetColumns(const QList<TPickerColumn>& columns);
    void SetModes(const QList<TPickerMode>& modes);

    std::unique_ptr<QAbstractItemModel> RunSearch(const QString& text) override;
    bool Edit1KeyDown(QKeyEvent* event) override;
    bool DBGrid1KeyPress(QKeyEvent* event) override;

    // The shown text of a field's value ("在馆" for an item in the library, dates as text).
    virtual QString DisplayText(const QString& field, const QVariant& value) const;

private:
    QList<TPickerColumn> m_columns;
    QList<TPickerMode> m_modes;
};

// Condition helpers of the pickers: an item code by prefix, a text anywhere. The name searches
// go through TContainsIndex::NameSearch.
TSqlCondition LikeCondition(const TDbDialect& d, const QString& expr, const QString& text, TLikeMode mode);
// The search of the item pickers (items of `table` in `a.`): mode 1 the title or its search
// codes, mode 2 the class number containing the text, otherwise the code in `codeExpr` beginning
// with the text or the ISBN/ISSN equal to it. Empty text: all rows. `keyRows`: see
// TContainsIndex::NameSearch.
TSqlCondition ItemSearchCondition(TDbConnection& conn, const QString& table, int findMode, const QString& codeExpr,
                                  const QString& text, int keyRows = TContainsIndex::CommonWordRows);
