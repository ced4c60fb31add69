#pragma once

// The grid of a list window as the window sees it: the layout's columns (TLayoutGrid), their
// title texts, a footer row, and the title click, double click and keys of the grid. A list
// window and its descendants reach their grid only through this, so another grid can take the
// place of the table view without changing them. The current row is the dataset's cursor.
//
// Column indexes are those of TLayoutGrid: the layout's columns in display order.

#include "uExcelExport.h"
#include "uLayoutGrid.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QKeyEvent;
class QTableView;
class QWidget;
class TDataSetModel;
class TDataSource;
class TTableFooter;

class TKeptColumnsLayout;

// The columns a table view shows through its kept layout, left to right, as an export sees them.
QList<TListColumn> ShownColumns(const TKeptColumnsLayout& layout, const TDataSetModel& model);

class TListGrid : public TLayoutGrid {
public:
    // The widget to lay out in the window (the grid with its footer).
    virtual QWidget* Widget() const = 0;
    // The widget that takes the focus.
    virtual QWidget* FocusWidget() const = 0;

    virtual QString ColumnTitle(int index) const = 0;
    // A new title text; its alignment stays.
    virtual void SetColumnTitleText(int index, const QString& caption) = 0;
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

    // The operator's actions on the grid, handled by the window.
    std::function<void(int index)> OnTitleClick;
    std::function<void()> OnDblClick;
    // True when the key was used.
    std::function<bool(QKeyEvent* event)> OnKeyDown;
};

// The list grid on a read-only QTableView over a dataset model, its columns kept across
// reopens of the dataset (TKeptColumnsLayout), a footer row under it.
class TTableListGrid : public TListGrid {
public:
    TTableListGrid(TDataSource* source, QWidget* parent, const char* name);
    ~TTableListGrid() override;
    TTableListGrid(const TTableListGrid&) = delete;
    TTableListGrid& operator=(const TTableListGrid&) = delete;

    QWidget* Widget() const override;
    QWidget* FocusWidget() const override;
    QTableView* View() const { return m_view; }
    TDataSetModel* Model() const { return m_model; }
    TTableFooter* Footer() const { return m_footer; }

    void ClearColumns() override;
    bool AddColumn(const QString& fieldName) override;
    int ColumnCount() const override;
    QString ColumnField(int index) const override;
    int ColumnWidth(int index) const override;
    void SetColumnWidth(int index, int width) override;
    void SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment) override;
    QString ColumnTitle(int index) const override;
    void SetColumnTitleText(int index, const QString& caption) override;
    QList<TListColumn> VisibleColumns() const override;

    void SetFooterText(const QString& field, const QString& text) override;
    void SetFooterSum(const QString& field) override;
    void SetFooterCount(const QString& field) override;
    QStringList FooterSumFields() const override;
    QString FooterText(const QString& field) const override;

private:
    class TKeyTap;
    QWidget* m_box;
    QTableView* m_view;
    TDataSetModel* m_model;
    TTableFooter* m_footer;
    std::unique_ptr<TKeptColumnsLayout> m_layout;
    std::unique_ptr<TKeyTap> m_keys;
};
