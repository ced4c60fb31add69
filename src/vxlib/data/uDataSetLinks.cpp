/*
 * Connects datasets to bound controls in two steps. A TDataSet sends events to each TDataSource
 * registered with it, and each source forwards them to the TDataLink objects in its m_links list.
 * A link tracks whether it is active and whether it is editing. It also keeps a window of
 * m_bufferCount rows starting at m_firstRow, moved to contain the dataset's current row after
 * change events. TFieldDataLink narrows a link to one named field, which it resolves again
 * whenever activity or layout changes. Sources and links remove themselves from each other's lists
 * in their destructors.
 */
#include "uDataSet.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TDataSet* dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = nullptr;
    // The list is copied and cleared first, so each link's updateActive already sees no source and
    // reports inactive to its control.
    const QList<TDataLink*> links = m_links;
    m_links.clear();
    // The links forget the source and, like a closed dataset, tell their controls.
    for (TDataLink* l : links) {
        l->m_dataSource = nullptr;
        l->updateActive();
    }
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet) {
        m_dataSet->removeDataSource(this);
        // The links see the old dataset leave before the new one comes, so a control shown
        // over it (a grid's columns, an edit's field) lets go of it even when both are open.
        if (dataSet) {
            // Clearing m_dataSet here makes State() report dsInactive for this one notification.
            m_dataSet = nullptr;
            notifyLinksActive();
        }
    }
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addDataSource(this);
    notifyLinksActive();
}

void TDataSource::SetEnabled(bool v)
{
    if (m_enabled == v)
        return;
    m_enabled = v;
    notifyLinksActive();
}

TDataSetState TDataSource::State() const
{
    // A disabled source, or one with no dataset, reports dsInactive whatever the dataset's state.
    return m_enabled && m_dataSet ? m_dataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    // Auto-edit only starts an edit from browse state; other states are left alone.
    if (m_autoEdit && m_dataSet && m_dataSet->State() == dsBrowse)
        m_dataSet->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const
{
    for (const TDataLink* l : m_links) {
        const TDataSet* ds = l->DataSet();
        if (ds == dataSet)
            return true;
    }
    return false;
}

void TDataSource::notifyLinksActive()
{
    const TDataSetState st = State();
    const bool changed = st != m_lastState;
    m_lastState = st;
    // Iterates over a copy because link callbacks may attach or detach links. The contains check
    // skips any link removed mid-loop.
    for (TDataLink* l : QList<TDataLink*>(m_links))
        if (m_links.contains(l))
            l->updateActive();
    // OnStateChange fires only when the reported state differs from the last one notified.
    if (changed && OnStateChange)
        OnStateChange(this);
}

void TDataSource::dataEvent(TDataEvent event, const TDataEventInfo& info)
{
    // State updates pass even when the source is disabled, so links can still switch themselves
    // off.
    if (event == deUpdateState) {
        notifyLinksActive();
        return;
    }
    if (!m_enabled || State() == dsInactive)
        return;
    for (TDataLink* l : QList<TDataLink*>(m_links))
        if (m_links.contains(l))
            l->dataEvent(event, info);
    // Field and record changes pass the changed field to OnDataChange; dataset-wide events pass
    // nullptr.
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (OnDataChange)
            OnDataChange(this, info.field);
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
    case deRowsInserted:
    case deRowsRemoved:
    case deRowMoved:
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (m_dataSource)
        m_dataSource->m_links.removeAll(this);
    m_dataSource = nullptr;
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (m_dataSource == source)
        return;
    if (m_dataSource)
        m_dataSource->m_links.removeAll(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->m_links.append(this);
    updateActive();
}

TDataSet* TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool v)
{
    if (m_readOnly == v)
        return;
    m_readOnly = v;
    updateActive();
}

void TDataLink::SetBufferCount(int count)
{
    // The window always spans at least one row.
    count = std::max(1, count);
    if (m_bufferCount == count)
        return;
    m_bufferCount = count;
    if (m_active)
        adjustWindow();
}

int TDataLink::RecordCount() const
{
    const TDataSet* ds = DataSet();
    if (!m_active || !ds)
        return 0;
    // Rows from the window start to the end, capped at the buffer. With 25 rows, first row 20 and
    // buffer 10, the result is 5.
    return std::clamp(ds->RowCount() - m_firstRow, 0, m_bufferCount);
}

int TDataLink::ActiveRecord() const
{
    const TDataSet* ds = DataSet();
    if (!m_active || !ds)
        return 0;
    const int r = ds->ActiveRow();
    return r < 0 ? 0 : r - m_firstRow;
}

void TDataLink::SetActiveRecord(int value)
{
    TDataSet* ds = DataSet();
    if (!m_active || !ds)
        return;
    // Converts the window-relative position back to an absolute row.
    ds->SetDisplayRow(m_firstRow + value);
}

int TDataLink::CursorRecord() const
{
    const TDataSet* ds = DataSet();
    if (!m_active || !ds || ds->m_curRow < 0)
        return 0;
    return ds->m_curRow - m_firstRow;
}

bool TDataLink::Bof() const
{
    const TDataSet* ds = DataSet();
    return ds ? ds->Bof() : true;
}

bool TDataLink::Eof() const
{
    const TDataSet* ds = DataSet();
    return ds ? ds->Eof() : true;
}

int TDataLink::MoveBy(int distance)
{
    TDataSet* ds = DataSet();
    return ds && m_active ? ds->MoveBy(distance) : 0;
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    // The return reflects m_editing, which changes only when a state notification reaches
    // updateActive.
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // m_updating blocks re-entry and also suppresses RecordChanged while the control writes its
    // value back. The flag is reset before an exception propagates.
    if (m_updating)
        return;
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

int TDataLink::adjustWindow()
{
    const TDataSet* ds = DataSet();
    if (!ds || !m_active)
        return 0;
    const int old = m_firstRow;
    const int rc = ds->RowCount();
    const int cur = ds->m_curRow;
    int first = m_firstRow;
    // Slides the window just enough to contain the current row. With buffer 10, first 0 and
    // current row 14, first becomes 5; a later move to row 3 sets first to 3.
    if (cur >= 0) {
        if (cur < first)
            first = cur;
        else if (cur >= first + m_bufferCount)
            first = cur - m_bufferCount + 1;
    }
    // Keeps the window from running past the last row. With 12 rows and buffer 10, first is capped
    // at 2.
    const int maxFirst = std::max(0, rc - m_bufferCount);
    if (first > maxFirst)
        first = maxFirst;
    if (first < 0)
        first = 0;
    m_firstRow = first;
    // The shift is passed to DataSetScrolled so the control can scroll by that many rows.
    return first - old;
}

void TDataLink::updateActive()
{
    const TDataSet* ds = DataSet();
    // A dataset still in dsOpening counts as inactive, so controls do not bind until opening
    // finishes.
    const bool active = m_dataSource && m_dataSource->Enabled() && ds && ds->Active() && ds->State() != dsOpening;
    if (active != m_active) {
        m_active = active;
        // The window is rebuilt from row 0 before ActiveChanged runs, so the control sees the new
        // position.
        m_firstRow = 0;
        if (active)
            adjustWindow();
        ActiveChanged();
    }
    // Editing requires an active link, which also ensures ds is non-null before it is
    // dereferenced.
    const bool editing = m_active && !m_readOnly && (ds->State() == dsEdit || ds->State() == dsInsert);
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void TDataLink::dataEvent(TDataEvent event, const TDataEventInfo& info)
{
    if (event == deUpdateState) {
        updateActive();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!m_updating)
            RecordChanged(info.field);
        break;
    case deDataSetChange:
        adjustWindow();
        DataSetChanged();
        break;
    case deLayoutChange:
        adjustWindow();
        LayoutChanged();
        break;
    case deDataSetScroll: DataSetScrolled(adjustWindow()); break;
    case deRowsInserted:
        adjustWindow();
        RowsInserted(info.row, info.count);
        break;
    case deRowsRemoved:
        adjustWindow();
        RowsRemoved(info.row, info.count);
        break;
    case deRowMoved:
        adjustWindow();
        RowMoved(info.row, info.toRow);
        break;
    case deRowsFetched:
        adjustWindow();
        RowsFetched(info.row, info.count);
        break;
    case deRowsAboutToBeInserted: RowsAboutToBeInserted(info.row, info.count); break;
    case deRowsAboutToBeRemoved: RowsAboutToBeRemoved(info.row, info.count); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl:
        if (info.handled && !*info.handled)
            FocusControl(info.field, *info.handled);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    updateField();
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly() && m_field && m_field->CanModify();
}

void TFieldDataLink::Reset()
{
    RecordChanged(nullptr);
}

void TFieldDataLink::updateField()
{
    // The field is looked up only while the link is active and a name is set; otherwise the link
    // holds no field.
    TField* f = Active() && !m_fieldName.isEmpty() ? DataSet()->FindField(m_fieldName) : nullptr;
    if (f != m_field) {
        m_field = f;
        // A different field discards any pending unsaved edit from the old one.
        m_modified = false;
        if (OnDataChange)
            OnDataChange();
    }
}

void TFieldDataLink::ActiveChanged()
{
    updateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::LayoutChanged()
{
    updateField();
}

void TFieldDataLink::RecordChanged(TField* field)
{
    // A null field means the whole record changed, which affects this link as well.
    if (!field || field == m_field) {
        m_modified = false;
        if (OnDataChange)
            OnDataChange();
    }
}

void TFieldDataLink::UpdateData()
{
    // Nothing is written back unless the control marked itself modified. The flag is cleared even
    // when there is no field or no handler.
    if (m_modified) {
        if (m_field && OnUpdateData)
            OnUpdateData();
        m_modified = false;
    }
}

void TFieldDataLink::FocusControl(TField* field, bool& handled)
{
    if (field && field == m_field && OnFocus) {
        OnFocus();
        // Setting handled stops later links from also taking focus for the same field.
        handled = true;
    }
}
