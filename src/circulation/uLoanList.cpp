/*
 * A base dialog for read-only loan lists: an SQL data set feeds a data source, which feeds a table
 * model shown in the grid. Subclasses set the columns, then call OpenList with a statement. Each
 * open or requery reapplies captions and widths, because the fields exist only once the data set
 * is open. CurrentValue and ShowContacts read the data set's current record.
 */
#include "uLoanList.h"

#include "uDMData.h"
#include "uDataSetModel.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uReaderDetail.h"
#include "uSqlDataSet.h"
#include "uVXColors.h"

#include <QHeaderView>
#include <QTableView>

TFrmLoanList::TFrmLoanList(QWidget* parent)
    : TFrmBaseD(parent), m_data(std::make_unique<TSqlDataSet>(&Db())), m_source(std::make_unique<TDataSource>())
{
    // AdoqDest only exposes the data set; m_data keeps ownership.
    AdoqDest = m_data.get();
    m_source->SetDataSet(m_data.get());
    m_model = new TDataSetModel(m_source.get(), this);
    connect(m_model, &TDataSetModel::dataError, this, [](const QString& message) { ShowError(message); });
    DBGrid1 = NewReadOnlyTable(this, "DBGrid1");
    DBGrid1->setModel(m_model);
    m_model->bindSelectionModel(DBGrid1->selectionModel());
    AttachKeyHandler(DBGrid1);
}

TFrmLoanList::~TFrmLoanList()
{
    // The data set and source, held in unique_ptr members, are destroyed before the base class
    // deletes child objects such as the model, so the grid is detached first.
    DBGrid1->setModel(nullptr);
}

void TFrmLoanList::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clListTan);
    SetTitleColour(DBGrid1, clListTitle);
}

void TFrmLoanList::SetColumns(const QList<TLoanListColumn>& columns)
{
    m_columns = columns;
}

void TFrmLoanList::applyColumns()
{
    QStringList fields;
    for (const TLoanListColumn& c : std::as_const(m_columns)) {
        fields << c.field;
        // Only fields present in the open data set get their caption; a missing field is skipped
        // without notice.
        if (TField* f = m_data->FindField(c.field))
            f->SetDisplayLabel(c.caption);
    }
    m_model->setFieldNames(fields);
    // Widths go by position: grid column i is m_columns[i], since setFieldNames received the
    // fields in this order; a width of 0 leaves the default.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].width > 0)
            DBGrid1->setColumnWidth(i, m_columns[i].width);
}

void TFrmLoanList::OpenList(const QString& sql, const QVariantList& values, const QString& orderBy, const QString& keyFields)
{
    // Closed first, so the new statement, order and paging key take effect on Open.
    m_data->Close();
    m_data->SetSQL(sql, values);
    m_data->SetOrderBy(orderBy);
    m_data->SetPaging(keyFields);
    m_data->Open();
    applyColumns();
}

void TFrmLoanList::OpenList(const TPagedStatement& st)
{
    OpenList(st.sql, st.values, st.orderBy, st.key);
}

void TFrmLoanList::Requery()
{
    // Before the first OpenList this does nothing.
    if (!m_data->Active())
        return;
    m_data->Requery();
    applyColumns();
}

int TFrmLoanList::RowCount() const
{
    return m_data->Active() ? m_data->RecordCount() : 0;
}

QVariant TFrmLoanList::CurrentValue(const QString& field) const
{
    // The guard keeps an empty list from reading a field of no row.
    if (RowCount() == 0)
        return {};
    const TField* f = m_data->FindField(field);
    // An unknown field gives an empty QVariant.
    return f ? f->Value() : QVariant();
}

void TFrmLoanList::ShowContacts(const QString& readerField)
{
    // With no row there is no reader card to show.
    if (RowCount() == 0)
        return;
    ShowReaderDetail(CurrentValue(readerField).toString(), this);
}
