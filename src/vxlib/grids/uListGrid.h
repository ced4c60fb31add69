#pragma once

// The grid of a list window as the window sees it: the layout's columns (TLayoutGrid), their
// title texts, a footer row, and the title click, double click and keys of the grid. A list
// window and its descendants reach their grid only through this. The current row is the
// dataset's cursor.
//
// Column indexes are those of TLayoutGrid: the layout's columns in display order.

#include "uListColumn.h"
#include "uLayoutGrid.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class TDataSetModel;
class TDataSource;
class TVXColumn;
class TVXCustomDBGrid;
class TVXDBGrid;

class TKeptColumnsLayout;

// The columns a table view shows through its kept layout, left to right, as an export sees them.
QList<TListColumn> ShownColumns(const TKeptColumnsLayout& layout, const TDataSetModel& model);

class TListGrid : public TLayoutGrid {
public:
    // The widget to lay out in the window (the grid with its footer).
    virtual QWidget* Widget() const = 0;
    // The widget that takes the focus.
    virtual QWidget* FocusWidget() const = 0;

    // The column's own title, as the exports, dialogs and prints take it (never a sort mark).
    virtual QString ColumnTitle(int index) const = 0;
    // The sort mark the title shows after the caption (▲ ascending, ▼ descending); none when
    // empty. It is part of the title's drawing only.
    virtual std::optional<Qt::SortOrder> SortMark(int index) const = 0;
    virtual void SetSortMark(int index, std::optional<Qt::SortOrder> mark) = 0;
    // The index of the column of `field` (any letter case); -1 when none shows it.
    int ColumnOfField(const QString& field) const;
    // The columns shown now, left to right.
    virtual QList<TListColumn> VisibleColumns() const = 0;

    // The footer row: a text, the sum of a field or the number of rows under a field's column.
    // Over a dataset read a page at a time they cover every row.
    virtual void SetFooterText(const QString& field, const QString& text) = 0;
    virtual void SetFooterSum(const QString& field) = 0;
    virtual void SetFooterCount(const QString& field) = 0;
    virtual QStringList FooterSumFields() const = 0;
    virtual QString FooterText(const QString& field) const = 0;

    // The operator's actions on the grid, handled by the window: a click on a column's title, a
    // double click on a row, a key (true when it was used).
    std::function<void(int index)> OnTitleClick;
    std::function<void()> OnDblClick;
    std::function<bool(QKeyEvent* event)> OnKeyDown;
};

// A footer row under the data-aware grid, lined up with its columns as the operator scrolls and
// sizes them: under a field's column a text, the field's sum or the number of records, all of
// the grid's dataset (TDataSet::TotalCount and TotalSum: every record, read or not); "…" while
// the dataset reads them in the background (TDataSet::ReadTotalsLater), they follow. It shows
// only while it has something to show.
class TGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit TGridFooter(TVXCustomDBGrid* grid, QWidget* parent = nullptr);
    ~TGridFooter() override;

    void SetFooterText(const QString& field, const QString& text);
    void SetFooterSum(const QString& field);
    void SetFooterCount(const QString& field);
    QStringList SumFields() const;
    // What the footer shows under a field ("" for nothing).
    QString FieldText(const QString& field) const;
    // Forgets the figures (the rows changed).
    void Invalidate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TKind { fkText, fkSum, fkCount };
    struct Item {
        TKind kind = fkText;
        QString text;
    };
    class TLink;
    void itemsChanged();

    QPointer<TVXCustomDBGrid> m_grid;
    QHash<QString, Item> m_items;                // by field name in lower case
    mutable QHash<QString, QString> m_figures;   // by field name in lower case, while the rows stay
    mutable bool m_asked = false;                // the dataset reads its figures in the background
    std::unique_ptr<TLink> m_link;
};

// The list grid on the library's data-aware grid (TVXDBGrid): read-only, titles sized and moved
// by the operator, its title menu (the grid tools), find box (Ctrl+F) and row marks (numpad +,
// Ctrl+Enter; marked rows shown in light grey), with a footer row under it.
class TDBListGrid : public TListGrid {
public:
    TDBListGrid(TDataSource* source, QWidget* parent, const char* name);
    ~TDBListGrid() override;
    TDBListGrid(const TDBListGrid&) = delete;
    TDBListGrid& operator=(const TDBListGrid&) = delete;

    QWidget* Widget() const override;
    QWidget* FocusWidget() const override;
    TVXDBGrid* Grid() const { return m_grid; }
    TGridFooter* Footer() const { return m_footer; }

    void ClearColumns() override;
    bool AddColumn(const QString& fieldName) override;
    int ColumnCount() const override;
    QString ColumnField(int index) const override;
    int ColumnWidth(int index) const override;
    void SetColumnWidth(int index, int width) override;
    void SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment) override;
    QString ColumnTitle(int index) const override;
    std::optional<Qt::SortOrder> SortMark(int index) const override;
    void SetSortMark(int index, std::optional<Qt::SortOrder> mark) override;
    QList<TListColumn> VisibleColumns() const override;

    void SetFooterText(const QString& field, const QString& text) override;
    void SetFooterSum(const QString& field) override;
    void SetFooterCount(const QString& field) override;
    QStringList FooterSumFields() const override;
    QString FooterText(const QString& field) const override;

private:
    class TTap;
    // The field a column was added for, spelled as the layout spells it (a column takes its
    // field's name as the engine gives it once bound).
    QString layoutName(const TVXColumn* column) const;
    QHash<const TVXColumn*, QString> m_layoutNames;
    QWidget* m_box;
    TVXDBGrid* m_grid;
    TGridFooter* m_footer;
    std::unique_ptr<TTap> m_tap;
};
