#pragma once

// The columns of a grid as the window layouts see them: a layout code builds a grid's columns
// (which fields, in which order, with which titles and widths) and a grid's current columns are
// saved back into its layout. Every grid of the program that follows a layout offers this.

#include <QAbstractItemModel>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QString>

#include <functional>

#include <QTableView>

class TLayoutGrid {
public:
    virtual ~TLayoutGrid() = default;

    // Removes every column (the data stays).
    virtual void ClearColumns() = 0;
    // Appends a column bound to the field at the right; false when the grid has no such field.
    virtual bool AddColumn(const QString& fieldName) = 0;
    virtual int ColumnCount() const = 0;
    // The columns in display order, left to right.
    virtual QString ColumnField(int index) const = 0;
    virtual int ColumnWidth(int index) const = 0;
    virtual void SetColumnWidth(int index, int width) = 0;
    virtual void SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment) = 0;
};

// Titles and title alignment of columns, laid over a model without changing it.
class TTitleProxyModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setTitle(int section, const QString& caption, Qt::Alignment alignment);
    void clearTitles();
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QHash<int, QPair<QString, Qt::Alignment>> m_titles;
};

// A QTableView as a layout grid. The view shows the source model through a title proxy; a
// column that the layout does not name is hidden. `fieldOf` names the field of a source column
// (by default the header's field-name role of a dataset model, else the header text).
class TTableViewLayout : public TLayoutGrid {
public:
    TTableViewLayout(QTableView* view, QAbstractItemModel* source, std::function<QString(int)> fieldOf = {});

    void ClearColumns() override;
    bool AddColumn(const QString& fieldName) override;
    int ColumnCount() const override;
    QString ColumnField(int index) const override;
    int ColumnWidth(int index) const override;
    void SetColumnWidth(int index, int width) override;
    void SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment) override;

    QTableView* view() const { return m_view; }
    TTitleProxyModel* proxy() const { return m_proxy; }

private:
    // The model column of the index-th shown column.
    int logicalAt(int index) const;
    QString fieldOf(int section) const;

    QPointer<QTableView> m_view;
    TTitleProxyModel* m_proxy;
    std::function<QString(int)> m_fieldOf;
};

// A QTableView as a layout grid whose columns belong to the grid rather than to the data: the
// columns stay, with their titles, widths and order, while the model is reset (a query closed
// and opened again, re-sorted), and are shown again as soon as the model has their fields. So a
// window may build its columns before its query opens. While the model has no columns any field
// may be added; once it has columns, a field it lacks is refused as by TTableViewLayout. A kept
// column whose field the model lacks is not shown.
class TKeptColumnsLayout : public TLayoutGrid {
public:
    TKeptColumnsLayout(QTableView* view, QAbstractItemModel* source, std::function<QString(int)> fieldOf = {});
    ~TKeptColumnsLayout() override;
    TKeptColumnsLayout(const TKeptColumnsLayout&) = delete;
    TKeptColumnsLayout& operator=(const TKeptColumnsLayout&) = delete;

    void ClearColumns() override;
    bool AddColumn(const QString& fieldName) override;
    int ColumnCount() const override;
    QString ColumnField(int index) const override;
    int ColumnWidth(int index) const override;
    void SetColumnWidth(int index, int width) override;
    void SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment) override;
    // The title of a kept column and its alignment (the field name while it has none).
    QString ColumnTitle(int index) const;
    Qt::Alignment ColumnTitleAlignment(int index) const;

    QTableView* view() const { return m_grid.view(); }
    TTitleProxyModel* proxy() const { return m_grid.proxy(); }

private:
    struct Column {
        QString field;
        QString caption;
        Qt::Alignment alignment;
        bool titled = false;
        int width = 0;   // 0: the view's default
    };
    // Takes the operator's widths and order of the shown columns from the view.
    void syncFromView() const;
    // Shows the kept columns on the view as they are kept.
    void project();
    // The position of a kept column among the shown ones; -1 when it is not shown.
    int shownIndex(int index) const;

    TTableViewLayout m_grid;
    mutable QList<Column> m_columns;
    QList<QMetaObject::Connection> m_connections;
};
