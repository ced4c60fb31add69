/*
 * Keeps a Qt table model in step with a dataset whose notifications arrive through the private
 * Link, which forwards each one to an on... handler of the model. Row insertions and removals come
 * in two halves: the about-to-be handlers call beginInsertRows or beginRemoveRows and note the
 * count as pending, finishPending ends that announcement when any later notification arrives, and
 * the ended count stays so the later RowsInserted or RowsRemoved can still confirm it. Any count
 * or row-number mismatch falls back to resetAll. emitCurrent pushes the cursor row to a bound
 * selection model and to currentRowChanged, while m_syncing keeps the selection model's own moves
 * from being echoed back.
 */
#include "uDataSetModel.h"

#include <QAbstractProxyModel>
#include <QItemSelectionModel>

#include <algorithm>

namespace {
// While the model changes its rows, the selection model's own current-row moves must not
// move the dataset.
struct TSyncGuard {
    // Saves the old value so nested guards restore it in turn; the outermost guard leaves the flag
    // as it found it.
    explicit TSyncGuard(bool& flag) : m_flag(flag), m_old(flag) { flag = true; }
    ~TSyncGuard() { m_flag = m_old; }
    bool& m_flag;
    bool m_old;
};
} // namespace

class TDataSetModel::Link : public TDataLink {
public:
    explicit Link(TDataSetModel* model) : m_model(model) {}

protected:
    // These notifications can change both the columns and the row count, so each is answered with
    // a full reset.
    void ActiveChanged() override { m_model->resetAll(); }
    void DataSetChanged() override { m_model->resetAll(); }
    void LayoutChanged() override { m_model->resetAll(); }
    void DataSetScrolled(int distance) override
    {
        (void)distance;
        // The distance is not needed: emitCurrent reads the cursor row itself and compares it with
        // the last one emitted.
        m_model->onScrolled();
    }
    void RecordChanged(TField* field) override { m_model->onRecordChanged(field); }
    void EditingChanged() override { m_model->onEditingChanged(); }
    void RowsInserted(int row, int count) override { m_model->onRowsInserted(row, count); }
    void RowsRemoved(int row, int count) override { m_model->onRowsRemoved(row, count); }
    void RowMoved(int from, int to) override { m_model->onRowMoved(from, to); }
    void RowsFetched(int row, int count) override { m_model->onRowsFetched(row, count); }
    void RowsAboutToBeInserted(int row, int count) override { m_model->onRowsAboutToBeInserted(row, count); }
    void RowsAboutToBeRemoved(int row, int count) override { m_model->onRowsAboutToBeRemoved(row, count); }

private:
    TDataSetModel* m_model;
};

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent), m_link(std::make_unique<Link>(this))
{
    m_link->VisualControl = true;
}

TDataSetModel::TDataSetModel(TDataSource* source, QObject* parent) : TDataSetModel(parent)
{
    setDataSource(source);
}

TDataSetModel::~TDataSetModel()
{
    // m_link is declared first and would otherwise be destroyed last, so it is dropped here before
    // the members its handlers use.
    m_link.reset();
}

TDataSource* TDataSetModel::dataSource() const
{
    return m_link->DataSource();
}

void TDataSetModel::setDataSource(TDataSource* source)
{
    // Setting the same source again does nothing, so views keep their scroll position and
    // selection.
    if (source == m_link->DataSource())
        return;
    m_link->SetDataSource(source);
    resetAll();
}

TDataSet* TDataSetModel::dataSet() const
{
    // An inactive dataset counts as none, so every caller shows an empty model.
    return m_link->Active() ? m_link->DataSet() : nullptr;
}

void TDataSetModel::setFieldNames(const QStringList& names)
{
    m_fieldNames = names;
    resetAll();
}

// Takes every visible field in list order when no names are set, otherwise the named fields in the
// given order, dropping names FindField does not find. For example, names A, X, B with no field X
// give two columns, A and B.
void TDataSetModel::rebuildColumns()
{
    m_columns.clear();
    TDataSet* ds = dataSet();
    if (!ds)
        return;
    if (m_fieldNames.isEmpty()) {
        for (TField* f : ds->FieldList())
            if (f->Visible())
                m_columns.push_back(f);
    } else {
        for (const QString& n : m_fieldNames)
            if (TField* f = ds->FindField(n))
                m_columns.push_back(f);
    }
}

TField* TDataSetModel::fieldAt(int column) const
{
    // A column of -1 or past the end gives null.
    return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)] : nullptr;
}

int TDataSetModel::columnOfField(const QString& name) const
{
    // Matches ignoring case, and only among the columns shown, so a field of the dataset that is
    // not shown gives -1.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TDataSetModel::currentRow() const
{
    const TDataSet* ds = dataSet();
    // RecNo counts from 1, so RecNo 1 is row 0.
    return ds ? ds->RecNo() - 1 : -1;
}

// m_rows is changed before each end call so rowCount is already right when views react to it. The
// ended count moves to m_endedInsert or m_endedRemove, where the later RowsInserted or RowsRemoved
// can still match it.
void TDataSetModel::finishPending()
{
    TSyncGuard guard(m_syncing);
    if (m_pendingInsert > 0) {
        m_rows += m_pendingInsert;
        m_endedInsert = m_pendingInsert;
        m_pendingInsert = 0;
        endInsertRows();
    }
    if (m_pendingRemove > 0) {
        m_rows -= m_pendingRemove;
        m_endedRemove = m_pendingRemove;
        m_pendingRemove = 0;
        endRemoveRows();
    }
}

void TDataSetModel::onRowsAboutToBeInserted(int row, int count)
{
    TSyncGuard guard(m_syncing);
    // Qt allows only one open begin call at a time, so an earlier announcement is ended first;
    // clearing the ended counts means only this announcement can be confirmed.
    finishPending();
    m_endedInsert = m_endedRemove = 0;
    // An insert past the end announces nothing, so the later RowsInserted finds no matching count
    // and resets. With m_rows 10, row 10 and count 2 announce rows 10 to 11.
    if (!dataSet() || count <= 0 || row < 0 || row > m_rows)
        return;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    m_pendingInsert = count;
}

void TDataSetModel::onRowsAboutToBeRemoved(int row, int count)
{
    TSyncGuard guard(m_syncing);
    finishPending();
    m_endedInsert = m_endedRemove = 0;
    // The removed range must lie within the rows: with m_rows 10, row 8 and count 3 fail (11 > 10)
    // and are left to a reset.
    if (!dataSet() || count <= 0 || row < 0 || row + count > m_rows)
        return;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_pendingRemove = count;
}

void TDataSetModel::resetAll()
{
    // An announced change that did not happen (a failed delete) is ended first; the reset
    // then shows the dataset as it is.
    finishPending();
    m_endedInsert = m_endedRemove = 0;
    {
        TSyncGuard guard(m_syncing);
        beginResetModel();
        rebuildColumns();
        const TDataSet* ds = dataSet();
        m_rows = ds ? ds->RowCount() : 0;
        endResetModel();
    }
    // -2 never equals a row or -1, so the next emitCurrent always emits.
    m_lastCurrent = -2;
    emitCurrent();
}

// Emits only when the cursor row differs from the last one emitted. It then moves the selection to
// that row, keeping the current column and selecting the whole row. This is skipped while syncing,
// so a move that came from the selection is not sent back, and for -1 or rows the model does not
// show yet.
void TDataSetModel::emitCurrent()
{
    const int row = currentRow();
    if (row == m_lastCurrent)
        return;
    m_lastCurrent = row;
    if (m_selection && !m_syncing && row >= 0 && row < m_rows) {
        m_syncing = true;
        const QModelIndex cur = m_selection->currentIndex();
        // The view may show the rows through a proxy that keeps their numbers (column titles).
        const QAbstractItemModel* shown = m_selection->model() ? m_selection->model() : this;
        m_selection->setCurrentIndex(shown->index(row, cur.isValid() ? cur.column() : 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_syncing = false;
    }
    emit currentRowChanged(row);
}

void TDataSetModel::onRowsInserted(int row, int count)
{
    (void)row;
    const TDataSet* ds = dataSet();
    // The count must match an announcement that is still open or one ended early; otherwise the
    // change is unknown to the views and a reset follows.
    if (!ds || (m_pendingInsert != count && m_endedInsert != count)) {
        resetAll();
        return;
    }
    finishPending();
    m_endedInsert = 0;
    // The dataset's own count is checked as well: m_rows 10 plus 1 confirmed must equal RowCount
    // 11, or the model resets.
    if (m_rows != ds->RowCount())
        resetAll();
    emitCurrent();
}

void TDataSetModel::onRowsRemoved(int row, int count)
{
    (void)row;
    const TDataSet* ds = dataSet();
    // A removal without announcement (a posted record the filter now hides) resets.
    if (!ds || (m_pendingRemove != count && m_endedRemove != count)) {
        resetAll();
        return;
    }
    finishPending();
    m_endedRemove = 0;
    if (m_rows != ds->RowCount())
        resetAll();
    // After a removal the cursor can keep its row number while standing on another record, so the
    // emission is forced.
    m_lastCurrent = -2;
    emitCurrent();
}

void TDataSetModel::onRowMoved(int from, int to)
{
    finishPending();   // the dataset changed already
    const TDataSet* ds = dataSet();
    if (!ds || from < 0 || to < 0 || from >= m_rows || to >= m_rows || m_rows != ds->RowCount()) {
        resetAll();
        return;
    }
    if (from != to) {
        TSyncGuard guard(m_syncing);
        // Qt names the destination as the row before which the moved row lands.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        endMoveRows();
    }
    // The moved record may also have changed its values, so its whole row is repainted.
    if (!m_columns.empty())
        emit dataChanged(index(to, 0), index(to, int(m_columns.size()) - 1));
    m_lastCurrent = -2;
    emitCurrent();
}

void TDataSetModel::onRowsFetched(int row, int count)
{
    finishPending();
    const TDataSet* ds = dataSet();
    // Only a page appended at the current end is accepted, and it must bring m_rows to the
    // dataset's count: m_rows 50, row 50 and count 50 need RowCount 100.
    if (!ds || row != m_rows || m_rows + count != ds->RowCount()) {
        resetAll();
        return;
    }
    TSyncGuard guard(m_syncing);
    // While the new rows are being announced, canFetchMore answers false, so a view reacting to
    // them does not start another read.
    TSyncGuard fetching(m_fetching);
    beginInsertRows(QModelIndex(), row, row + count - 1);
    m_rows += count;
    endInsertRows();
}

// Only top-level rows are read on, and only in browse state, so an open edit or insert is not
// disturbed by reading.
bool TDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    const TDataSet* ds = dataSet();
    // Not again while the rows just read are being announced.
    return !parent.isValid() && !m_fetching && ds && ds->State() == dsBrowse && ds->CanFetchMore();
}

void TDataSetModel::fetchMore(const QModelIndex& parent)
{
    TDataSet* ds = dataSet();
    if (parent.isValid() || m_fetching || !ds || ds->State() != dsBrowse)
        return;
    // A view calling fetchMore does not expect exceptions, so both error types become a queued
    // dataError instead.
    try {
        ds->FetchMore();
    } catch (const EDatabaseError& e) {
        reportError(e.message());
    } catch (const EDbError& e) {
        reportError(e.message());
    }
}

void TDataSetModel::fetchAll()
{
    TDataSet* ds = dataSet();
    // Same conditions as fetchMore apart from the parent, which has no meaning here.
    if (m_fetching || !ds || ds->State() != dsBrowse)
        return;
    try {
        ds->FetchAll();
    } catch (const EDatabaseError& e) {
        reportError(e.message());
    } catch (const EDbError& e) {
        reportError(e.message());
    }
}

// Proxies are unwrapped to find the dataset model underneath. Any other model is read page by page
// until it has no more or a call adds no rows, which stops a model that promises more but delivers
// nothing from looping forever.
void FetchAllRows(QAbstractItemModel* model)
{
    const QModelIndex root;
    if (!model || !model->canFetchMore(root))
        return;
    QAbstractItemModel* source = model;
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(source))
        source = proxy->sourceModel();
    if (auto* data = qobject_cast<TDataSetModel*>(source)) {
        data->fetchAll();
        return;
    }
    while (model->canFetchMore(root)) {
        const int before = model->rowCount(root);
        model->fetchMore(root);
        if (model->rowCount(root) == before)
            break;
    }
}

void TDataSetModel::reportError(const QString& message) const
{
    // The method is const because headerData calls it; the error text is kept at once for
    // lastError().
    auto* self = const_cast<TDataSetModel*>(this);
    self->m_lastError = message;
    // The signal is queued, so listeners run after the view call that hit the error has returned.
    QMetaObject::invokeMethod(self, [self, message] { emit self->dataError(message); }, Qt::QueuedConnection);
}

void TDataSetModel::onRecordChanged(TField* field)
{
    finishPending();   // the dataset changed already
    const int row = currentRow();
    // Changes outside the shown rows, or with no columns, need no repaint.
    if (row < 0 || row >= m_rows || m_columns.empty())
        return;
    if (field) {
        // A field that is not shown leaves col at m_columns.size(), and nothing is repainted.
        const int col = int(std::find(m_columns.begin(), m_columns.end(), field) - m_columns.begin());
        if (size_t(col) < m_columns.size()) {
            emit dataChanged(index(row, col), index(row, col));
            // Calculated columns may follow the field.
            for (size_t i = 0; i < m_columns.size(); ++i)
                if (m_columns[i]->FieldKind() != fkData)
                    emit dataChanged(index(row, int(i)), index(row, int(i)));
        }
        return;
    }
    // With no field named, the whole row and its header marker are repainted.
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void TDataSetModel::onScrolled()
{
    finishPending();   // the dataset changed already
    emitCurrent();
}

void TDataSetModel::onEditingChanged()
{
    finishPending();   // the dataset changed already
    const int row = currentRow();
    // The header's "*" or "I" marker on the cursor row depends on the editing state.
    if (row >= 0 && row < m_rows)
        emit headerDataChanged(Qt::Vertical, row, row);
    emit editingChanged(m_link->Editing());
}

bool TDataSetModel::setCurrentRow(int row)
{
    TDataSet* ds = dataSet();
    // row is counted from 0 and RecNo from 1; rows past the dataset's count are refused.
    if (!ds || row < 0 || row >= ds->RowCount())
        return false;
    if (row == ds->RecNo() - 1)
        return true;
    try {
        ds->SetRecNo(row + 1);
    } catch (const EDatabaseError& e) {
        m_lastError = e.message();
        return false;
    }
    // The dataset can refuse the move without throwing, so success is judged by where the cursor
    // actually is.
    return ds->RecNo() - 1 == row;
}

void TDataSetModel::bindSelectionModel(QItemSelectionModel* selection)
{
    // The previous selection model's connections to this model are dropped so it no longer moves
    // the cursor.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (!selection)
        return;
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Moves caused by emitCurrent come in with m_syncing set and are ignored here.
        if (m_syncing || !current.isValid())
            return;
        m_syncing = true;
        setCurrentRow(current.row());
        m_syncing = false;
        // A refused move puts the selection back on the cursor's row.
        if (currentRow() != current.row()) {
            m_lastCurrent = -2;
            emitCurrent();
        }
    });
    // The new selection model is put on the cursor's row at once.
    m_lastCurrent = -2;
    emitCurrent();
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex& idx, int role) const
{
    TDataSet* ds = dataSet();
    TField* f = fieldAt(idx.column());
    // Both m_rows and RowCount are checked, since the dataset may shrink before its notification
    // reaches the model.
    if (!ds || !f || idx.row() < 0 || idx.row() >= m_rows || idx.row() >= ds->RowCount())
        return QVariant();
    // A Boolean field without an OnGetText handler shows as a check box with no text.
    const bool isBool = f->DataType() == ftBoolean && !f->OnGetText;
    switch (role) {
    case Qt::DisplayRole: {
        if (isBool)
            return QVariant();
        TDisplayRowScope scope(ds, idx.row());
        return f->DisplayText();
    }
    case Qt::EditRole: {
        TDisplayRowScope scope(ds, idx.row());
        if (isBool)
            return f->IsNull() ? QVariant() : QVariant(f->AsBoolean());
        return f->Text();
    }
    case Qt::CheckStateRole: {
        if (!isBool)
            return QVariant();
        TDisplayRowScope scope(ds, idx.row());
        return f->AsBoolean() ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(f->Alignment() | Qt::AlignVCenter));
    case FieldValueRole: return ds->RowValue(idx.row(), f);
    default: return QVariant();
    }
}

bool TDataSetModel::setData(const QModelIndex& idx, const QVariant& value, int role)
{
    TDataSet* ds = dataSet();
    TField* f = fieldAt(idx.column());
    // Edits are refused when the model is not editable or the field cannot be modified.
    if (!m_editable || !ds || !f || !f->CanModify())
        return false;
    // CheckStateRole is accepted only for Boolean fields.
    if (role != Qt::EditRole && !(role == Qt::CheckStateRole && f->DataType() == ftBoolean))
        return false;
    m_lastError.clear();
    try {
        // The cursor is moved first; if the move is refused, nothing has been edited.
        if (idx.row() != ds->RecNo() - 1 && !setCurrentRow(idx.row()))
            return false;
        ds->Edit();
        // A check state sets the Boolean from Checked, a bool value sets it directly, and anything
        // else goes through the field's text.
        if (role == Qt::CheckStateRole)
            f->SetAsBoolean(value.toInt() == Qt::Checked);
        else if (f->DataType() == ftBoolean && value.typeId() == QMetaType::Bool)
            f->SetAsBoolean(value.toBool());
        else
            f->SetText(value.toString());
        if (m_autoPost)
            ds->Post();
    } catch (const EDatabaseError& e) {
        m_lastError = e.message();
        // A rejected value is cancelled so the record is not left half-edited.
        if (ds->State() == dsEdit || ds->State() == dsInsert)
            ds->Cancel();
        return false;
    }
    return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const TField* f = fieldAt(section);
        if (!f)
            return QVariant();
        if (role == Qt::DisplayRole)
            return f->DisplayLabel();
        if (role == FieldNameRole)
            return f->FieldName();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (role == TotalCountRole || role == TotalSumRole || role == TotalsPendingRole) {
            TDataSet* ds = dataSet();
            // When no rows remain unread, the totals are null: the rows shown are all there are.
            if (!ds || !ds->CanFetchMore())
                return QVariant();
            // The first header request asks the dataset once, and m_totalsAsked stops each later
            // repaint from asking again. The callback clears the flag and repaints every
            // horizontal header, and it is dropped if the model is gone by then.
            if (m_totalsInBackground && !ds->TotalsKnown()) {
                if (!m_totalsAsked) {
                    m_totalsAsked = true;
                    QPointer<const TDataSetModel> self(this);
                    ds->ReadTotalsLater([self] {
                        if (!self)
                            return;
                        auto* model = const_cast<TDataSetModel*>(self.data());
                        model->m_totalsAsked = false;
                        emit model->headerDataChanged(Qt::Horizontal, 0, std::max(model->columnCount() - 1, 0));
                    });
                }
                return role == TotalsPendingRole ? QVariant(true) : QVariant();
            }
            if (role == TotalsPendingRole)
                return QVariant();
            try {
                // The count is the same for every column, while the sum belongs to this column's
                // field.
                return role == TotalCountRole ? QVariant(ds->TotalCount()) : ds->TotalSum(f);
            } catch (const EDatabaseError& e) {
                reportError(e.message());
            } catch (const EDbError& e) {
                reportError(e.message());
            }
            return QVariant();
        }
        return QVariant();
    }
    if (role == Qt::DisplayRole) {
        const TDataSet* ds = dataSet();
        // The vertical header numbers rows from 1 and marks the cursor row "*" while inserting and
        // "I" while editing.
        if (ds && section == ds->RecNo() - 1) {
            if (ds->State() == dsInsert)
                return QStringLiteral("*");
            if (ds->State() == dsEdit)
                return QStringLiteral("I");
        }
        return section + 1;
    }
    return QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& idx) const
{
    if (!idx.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TField* f = fieldAt(idx.column());
    // Cells are editable only when the model is editable and the field can be modified, and
    // Boolean cells are also checkable.
    if (m_editable && f && f->CanModify()) {
        fl |= Qt::ItemIsEditable;
        if (f->DataType() == ftBoolean)
            fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}
