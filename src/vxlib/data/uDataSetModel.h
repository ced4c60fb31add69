#pragma once

// A QAbstractTableModel over any dataset, for QTableView and the other item views: one row
// per shown row of the dataset (the record being inserted included), one column per visible
// field (or per named field). It follows the dataset's notifications: rows inserted, removed
// and moved, record and field changes, scrolls (currentRowChanged) and resets.
//
// Roles: DisplayRole the field's DisplayText, EditRole its Text, TextAlignmentRole the field's
// Alignment, CheckStateRole for Boolean fields, FieldValueRole the raw value. setData (when
// editable) edits the dataset: moves to the row, Edit, TField::SetText (or the check state),
// and Post unless AutoPost is off; a refused value cancels and leaves lastError().
//
// A dataset that reads its records a page at a time shows the rows read so far: rowCount() is
// their number, canFetchMore() tells that more remain and fetchMore() reads the next page, so
// a view reads on as it scrolls; fetchAll() reads the rest (FetchAllRows). The figures of all records come from the dataset without
// reading them: the header's TotalCountRole (any column) and TotalSumRole (a column's sum)
// while rows remain unread, null otherwise (the rows shown are then all there are). With
// setTotalsInBackground the model does not wait for them: until the dataset has them
// (TDataSet::ReadTotalsLater) both are null and TotalsPendingRole is true, and once they are
// there headerDataChanged() tells. A database
// error while reading on is not thrown into the view: dataError() reports it once control is
// back in the event loop, and lastError() keeps it.

#include "uDataSet.h"
#include "uDbEngine.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <memory>

class QItemSelectionModel;

// Reads the rows of `model` not read yet (a view going to its last row, a printout of every
// row): the model of a dataset, also under proxies that lay titles or an order over it, reads
// them in one go (TDataSetModel::fetchAll), another model a page at a time.
void FetchAllRows(QAbstractItemModel* model);

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // FieldValueRole: a cell's raw value. FieldNameRole: a column's field name (header).
    // TotalCountRole, TotalSumRole (header): see above.
    enum Roles {
        FieldValueRole = Qt::UserRole + 1,
        FieldNameRole = Qt::UserRole + 1,
        TotalCountRole = Qt::UserRole + 3,
        TotalSumRole = Qt::UserRole + 4,
        TotalsPendingRole = Qt::UserRole + 5
    };

    explicit TDataSetModel(QObject* parent = nullptr);
    explicit TDataSetModel(TDataSource* source, QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSource* dataSource() const;
    void setDataSource(TDataSource* source);
    TDataSet* dataSet() const;

    // Columns: the named fields in this order; empty means every visible field.
    void setFieldNames(const QStringList& names);
    QStringList fieldNames() const { return m_fieldNames; }
    TField* fieldAt(int column) const;
    int columnOfField(const QString& name) const;

    bool isEditable() const { return m_editable; }
    void setEditable(bool v) { m_editable = v; }
    bool autoPost() const { return m_autoPost; }
    void setAutoPost(bool v) { m_autoPost = v; }
    bool totalsInBackground() const { return m_totalsInBackground; }
    void setTotalsInBackground(bool v) { m_totalsInBackground = v; }
    QString lastError() const { return m_lastError; }

    // The dataset's cursor row, -1 when none.
    int currentRow() const;
    // Keeps a selection model's current row and the dataset's cursor in step, both ways.
    void bindSelectionModel(QItemSelectionModel* selection);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads every record not read yet, in one go (TDataSet::FetchAll); a database error is
    // reported as fetchMore reports it.
    void fetchAll();

public slots:
    // Moves the dataset's cursor to a row (posting a pending edit); false when it cannot.
    bool setCurrentRow(int row);

signals:
    void currentRowChanged(int row);
    void editingChanged(bool editing);
    void dataError(const QString& message);

private:
    class Link;
    friend class Link;
    void rebuildColumns();
    void resetAll();
    void onRowsAboutToBeInserted(int row, int count);
    void onRowsAboutToBeRemoved(int row, int count);
    void finishPending();
    void onRowsInserted(int row, int count);
    void onRowsRemoved(int row, int count);
    void onRowMoved(int from, int to);
    void onRowsFetched(int row, int count);
    void onRecordChanged(TField* field);
    void onScrolled();
    void onEditingChanged();
    void emitCurrent();
    void reportError(const QString& message) const;

    std::unique_ptr<Link> m_link;
    QStringList m_fieldNames;
    std::vector<TField*> m_columns;
    int m_rows = 0;
    int m_pendingInsert = 0;   // rows announced by beginInsertRows, not yet ended
    int m_pendingRemove = 0;
    int m_endedInsert = 0;     // ended early (another notification came first), not yet confirmed
    int m_endedRemove = 0;
    int m_lastCurrent = -1;
    bool m_editable = false;
    bool m_autoPost = true;
    QString m_lastError;
    QPointer<QItemSelectionModel> m_selection;
    bool m_syncing = false;
    bool m_fetching = false;
    bool m_totalsInBackground = false;
    mutable bool m_totalsAsked = false;
};
