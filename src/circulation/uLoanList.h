#pragma once

// The base of the small loan lists (reservations, overdue loans): a read-only grid of fixed
// columns over one statement, the contacts of the row's reader, and the lists' colours.

#include "uBaseD.h"
#include "uDbEngine.h"
#include "uSqlDataSet.h"

#include <memory>

class QTableView;
class TDataSetModel;
class TDataSource;

// One fixed column of a loan list: its field, its title and its width in pixels.
struct TLoanListColumn {
    QString field;
    QString caption;
    int width = 0;
};

class TFrmLoanList : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmLoanList(QWidget* parent = nullptr);
    ~TFrmLoanList() override;

    void InitForm() override;

    // Opens the list over a statement with bound values, read a page at a time as the grid
    // scrolls: in the order of `orderBy` (result columns) and then `keyFields`.
    void OpenList(const QString& sql, const QVariantList& values, const QString& orderBy, const QString& keyFields);
    void OpenList(const TPagedStatement& statement);
    void Requery();
    // The rows read so far (0 for an empty list).
    int RowCount() const;
    // A value of the current row; empty when the list is empty.
    QVariant CurrentValue(const QString& field) const;

    QTableView* DBGrid1;
    TSqlDataSet* AdoqDest;

protected:
    void SetColumns(const QList<TLoanListColumn>& columns);
    // The reader card of the current row's reader.
    void ShowContacts(const QString& readerField);

private:
    void applyColumns();

    QList<TLoanListColumn> m_columns;
    std::unique_ptr<TSqlDataSet> m_data;
    std::unique_ptr<TDataSource> m_source;
    TDataSetModel* m_model;
};
