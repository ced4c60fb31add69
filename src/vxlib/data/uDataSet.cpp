/*
 * Implements the dataset base: a cursor over rows a subclass keeps through the Internal* hooks,
 * with open and close, paged reading, editing, bookmarks, key search, filtering, calculated and
 * lookup fields, and event delivery to data sources. An inserted record lives only in m_editBuffer
 * until Post; m_insertRow makes it a visible row, and storeRow and BookmarkRow translate between
 * visible rows and the subclass's stored rows. m_generation is bumped on every change that can
 * alter row contents, which invalidates the calculated-field cache. Navigation runs
 * CheckBrowseMode first, so a pending edit is posted or cancelled before the cursor moves. Every
 * DataEvent goes through deliverDataEvent, which holds most events back while controls are
 * disabled.
 */
#include "uDataSet.h"
#include "uFieldValues_p.h"

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Errors

EDatabaseError::EDatabaseError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), m_message(message)
{
}

// Always throws. A dataset with a name prefixes it, so the name "Orders" with "Field 'X' not
// found" gives "Orders: Field 'X' not found".
void DatabaseError(const QString& message, const TDataSet* dataSet)
{
    if (dataSet && !dataSet->Name().isEmpty())
        throw EDatabaseError(dataSet->Name() + QStringLiteral(": ") + message);
    throw EDatabaseError(message);
}

// ---------------------------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet() = default;

// Sources are walked over a copy so the loop survives changes to m_dataSources while links are
// notified. The dataset owns its fields and deletes them here.
TDataSet::~TDataSet()
{
    // Implementations close in their destructor; the base can only forget the state here.
    m_state = dsInactive;
    for (TDataSource* s : QList<TDataSource*>(m_dataSources)) {
        s->m_dataSet = nullptr;
        s->notifyLinksActive();
    }
    m_dataSources.clear();
    for (TField* f : m_fields)
        delete f;
    m_fields.clear();
}

void TDataSet::CheckActive() const
{
    if (m_state == dsInactive)
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), this);
}

void TDataSet::CheckInactive() const
{
    if (m_state != dsInactive)
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), this);
}

// The first name matching in any letter case wins; nullptr when none does.
TField* TDataSet::FindField(const QString& name) const
{
    for (TField* f : m_fields)
        if (f->m_fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name), this);
    return f;
}

// Only positive numbers can match. CreateFields numbers calculated and lookup fields 0, -1, -2 and
// so on, so this never returns them.
TField* TDataSet::FieldByNumber(int fieldNo) const
{
    for (TField* f : m_fields)
        if (f->m_fieldNo == fieldNo && fieldNo > 0)
            return f;
    return nullptr;
}

QStringList TDataSet::GetFieldNames() const
{
    QStringList out;
    for (const TField* f : m_fields)
        out << f->m_fieldName;
    return out;
}

std::vector<TField*> TDataSet::GetFieldList(const QString& names) const
{
    std::vector<TField*> out;
    for (const QString& n : SplitFieldNames(names))
        out.push_back(FieldByName(n));
    return out;
}

namespace {
// Rejects names that are empty or all blanks, and names already present in any letter case.
void checkNewFieldName(const TDataSet* ds, const QString& name)
{
    if (name.trimmed().isEmpty())
        DatabaseError(QStringLiteral("Field name missing"), ds);
    if (ds->FindField(name))
        DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name), ds);
}
} // namespace

// Allowed only while closed. Type and size are overwritten from the matching definition when the
// dataset opens, and the persistent flag keeps the field through DestroyDefaultFields.
TField* TDataSet::AddField(const QString& name, TFieldType type, int size)
{
    CheckInactive();
    checkNewFieldName(this, name);
    auto* f = new TField(this, name, type, size, fkData);
    f->m_persistent = true;
    m_fields.push_back(f);
    return f;
}

TField* TDataSet::AddCalcField(const QString& name, TFieldType type, int size)
{
    CheckInactive();
    checkNewFieldName(this, name);
    auto* f = new TField(this, name, type, size, fkCalculated);
    f->m_persistent = true;
    m_fields.push_back(f);
    return f;
}

// keyFields names fields of this dataset. lookupKeyFields and lookupResultField name fields of
// lookupDataSet. A null lookupDataSet is accepted here; ComputeCalcFields then skips the field.
TField* TDataSet::AddLookupField(const QString& name, TFieldType type, int size, const QString& keyFields,
                                 TDataSet* lookupDataSet, const QString& lookupKeyFields,
                                 const QString& lookupResultField)
{
    CheckInactive();
    checkNewFieldName(this, name);
    auto* f = new TField(this, name, type, size, fkLookup);
    f->m_persistent = true;
    f->m_keyFields = keyFields;
    f->m_lookupDataSet = lookupDataSet;
    f->m_lookupKeyFields = lookupKeyFields;
    f->m_lookupResultField = lookupResultField;
    m_fields.push_back(f);
    return f;
}

// A field not in the list is ignored. The key cache is cleared because it may hold the deleted
// pointer.
void TDataSet::RemoveField(TField* field)
{
    CheckInactive();
    auto it = std::find(m_fields.begin(), m_fields.end(), field);
    if (it == m_fields.end())
        return;
    m_fields.erase(it);
    delete field;
    m_keyCacheNames.clear();
    m_keyCacheFields.clear();
}

void TDataSet::RemoveAllFields()
{
    CheckInactive();
    for (TField* f : m_fields)
        delete f;
    m_fields.clear();
    m_keyCacheNames.clear();
    m_keyCacheFields.clear();
}

namespace {
// Flattens nested definitions into leaves whose names carry their path: child City of Addr becomes
// "Addr.City". An array yields max(1, Size) elements. An element with one child def takes the name
// "Tags[0]" itself; an element with several children prefixes them, as in "Pts[0].X".
void flattenDefs(const std::vector<TFieldDef>& defs, const QString& prefix, std::vector<TFieldDef>* out)
{
    for (const TFieldDef& d : defs) {
        const QString name = prefix.isEmpty() ? d.Name() : prefix + QLatin1Char('.') + d.Name();
        if (d.DataType() == ftArray && d.HasChildDefs()) {
            for (int i = 0; i < std::max(1, d.Size()); ++i) {
                std::vector<TFieldDef> elem = d.ChildDefs();
                if (elem.size() == 1)
                    elem[0].SetName(QStringLiteral("%1[%2]").arg(name).arg(i));
                flattenDefs(elem, elem.size() == 1 ? QString() : QStringLiteral("%1[%2]").arg(name).arg(i), out);
            }
        } else if (d.HasChildDefs()) {
            flattenDefs(d.ChildDefs(), name, out);
        } else {
            TFieldDef leaf = d;
            leaf.SetName(name);
            out->push_back(leaf);
        }
    }
}
} // namespace

// A leaf's position in the flattened list is both its value index in a row's array and, plus one,
// its field number. If any data field already exists, only those fields are bound and each must
// name a leaf. Otherwise one default field is made per leaf and put in front.
void TDataSet::CreateFields()
{
    std::vector<TFieldDef> leaves;
    {
        std::vector<TFieldDef> top(m_fieldDefs.begin(), m_fieldDefs.end());
        flattenDefs(top, QString(), &leaves);
    }
    bool anyPersistentData = false;
    for (TField* f : m_fields)
        if (f->m_kind == fkData)
            anyPersistentData = true;

    // Persistent data fields bind to their definitions.
    for (TField* f : m_fields) {
        if (f->m_kind != fkData)
            continue;
        int idx = -1;
        for (size_t i = 0; i < leaves.size(); ++i)
            if (leaves[i].Name().compare(f->m_fieldName, Qt::CaseInsensitive) == 0) {
                idx = int(i);
                break;
            }
        // A persistent data field with no matching definition makes the open fail; SetActive then
        // rolls back to closed.
        if (idx < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(f->m_fieldName), this);
        f->m_dataType = leaves[size_t(idx)].DataType();
        f->m_size = leaves[size_t(idx)].Size();
        f->m_fieldNo = idx + 1;
        f->m_valueIndex = idx;
    }
    // Example: leaves ID and Name with one persistent calculated field Total give ID (number 1,
    // index 0), Name (2, 1), then Total.
    if (!anyPersistentData) {
        std::vector<TField*> data;
        for (size_t i = 0; i < leaves.size(); ++i) {
            const TFieldDef& d = leaves[i];
            auto* f = new TField(this, d.Name(), d.DataType(), d.Size(), fkData);
            f->m_required = d.Required();
            f->m_readOnly = d.ReadOnly();
            f->m_fieldNo = int(i) + 1;
            f->m_valueIndex = int(i);
            data.push_back(f);
        }
        m_fields.insert(m_fields.begin(), data.begin(), data.end());
    }
    // The count is all leaves, even when persistent fields bind only some of them, so edit buffers
    // always hold a full row.
    m_dataFieldCount = int(leaves.size());
    // Calculated and lookup fields index the separate calculated array from 0. Their numbers run
    // 0, -1, ...: the first gets calc 1, so -1 + 1 = 0.
    int calc = 0;
    for (TField* f : m_fields) {
        if (f->m_kind == fkData)
            continue;
        f->m_valueIndex = calc++;
        f->m_fieldNo = -calc + 1;
    }
    m_calcFieldCount = calc;
    m_keyCacheNames.clear();
    m_keyCacheFields.clear();
}

void TDataSet::DestroyDefaultFields()
{
    // Only non-persistent fields, the defaults CreateFields made, are deleted; fields added
    // through AddField and its kin stay.
    std::vector<TField*> keep;
    for (TField* f : m_fields) {
        if (f->m_persistent)
            keep.push_back(f);
        else
            delete f;
    }
    m_fields = keep;
    m_keyCacheNames.clear();
    m_keyCacheFields.clear();
}

// The state is dsOpening while definitions, fields and InternalOpen run, so RecordCount and
// RowCount report 0. Any exception returns the dataset to closed with its default fields gone,
// then is rethrown.
void TDataSet::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active) {
        DoBeforeOpen();
        m_state = dsOpening;
        try {
            InternalInitFieldDefs();
            CreateFields();
            InternalOpen();
        } catch (...) {
            m_state = dsInactive;
            DestroyDefaultFields();
            throw;
        }
        m_state = dsBrowse;
        m_displayRow = -1;
        m_insertRow = -1;
        ++m_generation;
        const int n = InternalRecordCount();
        // The cursor starts on the first row, or -1 when there are no rows. bof is always true and
        // eof only when the dataset is empty.
        m_curRow = n > 0 ? 0 : -1;
        m_bof = true;
        m_eof = n == 0;
        m_modified = false;
        DataEvent(deUpdateState);
        DoAfterOpen();
        DoAfterScroll();
    } else {
        DoBeforeClose();
        // Closing throws away a pending edit or insert without Post or Cancel, so BeforePost and
        // BeforeCancel do not run.
        freeEditBuffers();
        m_insertRow = -1;
        m_displayRow = -1;
        doClose();
        DoAfterClose();
    }
}

void TDataSet::doClose()
{
    // The state turns inactive before InternalClose, so even a failed close leaves the dataset
    // closed with its default fields destroyed.
    m_state = dsInactive;
    try {
        InternalClose();
    } catch (...) {
        m_curRow = -1;
        DataEvent(deUpdateState);
        DestroyDefaultFields();
        throw;
    }
    m_curRow = -1;
    m_bof = m_eof = true;
    ++m_generation;
    // The cached row pointer is forgotten so no freed row array can match it after a later open.
    m_calcCacheKey = nullptr;
    DataEvent(deUpdateState);
    DestroyDefaultFields();
}

// Any pending edit is posted or cancelled first. The current record is then found again by
// bookmark after the subclass reloads.
void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(this);
    const TBookmark keep = GetBookmark();
    InternalRefresh();
    ++m_generation;
    Resync(keep);
    if (AfterRefresh)
        AfterRefresh(this);
}

// Picks the bookmark's row, otherwise the old cursor row cut to the last row, otherwise 0.
// Example: the cursor is at 7, 5 rows remain and the bookmark is gone: the row is min(7, 4) = 4.
// With no rows it is -1.
void TDataSet::Resync(TBookmark keep)
{
    m_displayRow = -1;
    ++m_generation;
    const int n = RowCount();
    int row = keep != NullBookmark ? BookmarkRow(keep) : -1;
    if (row < 0)
        row = std::min(m_curRow, n - 1);
    if (row < 0 && n > 0)
        row = 0;
    m_curRow = row;
    if (n == 0)
        m_bof = m_eof = true;
    else
        m_bof = m_eof = false;
    DataEvent(deDataSetChange);
}

// Maps a visible row to a stored row. Example with the insert row at 2: row 1 stays 1, row 2 gives
// -1 (it is not stored), and row 3 gives 2.
int TDataSet::storeRow(int row) const
{
    if (m_insertRow < 0)
        return row;
    if (row == m_insertRow)
        return -1;
    return row > m_insertRow ? row - 1 : row;
}

// The insert row reads the edit buffer. A row outside the stored range gives nullptr, which
// readers treat as all nulls.
const QVariant* TDataSet::rowValues(int row) const
{
    if (row < 0)
        return nullptr;
    if (m_insertRow >= 0 && row == m_insertRow)
        return m_editBuffer.data();
    const int sr = storeRow(row);
    if (sr < 0 || sr >= InternalRecordCount())
        return nullptr;
    return InternalRowValues(sr);
}

int TDataSet::RecNo() const
{
    if (m_state == dsInactive || m_curRow < 0)
        return -1;
    return m_curRow + 1;
}

int TDataSet::RecordCount() const
{
    // Counts stored records only. RowCount also counts a visible insert row.
    return m_state == dsInactive || m_state == dsOpening ? 0 : InternalRecordCount();
}

int TDataSet::RowCount() const
{
    if (m_state == dsInactive || m_state == dsOpening)
        return 0;
    return InternalRecordCount() + (m_insertRow >= 0 ? 1 : 0);
}

// No range check: callers here pass rows found by BookmarkRow or FindRow, or rows SetRecNo has
// checked. The scroll hooks run even when the row does not change; the scroll event does not.
void TDataSet::GotoRow(int row)
{
    DoBeforeScroll();
    const int old = m_curRow;
    m_curRow = row;
    m_displayRow = -1;
    m_bof = m_eof = false;
    if (old != row)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    const int old = m_curRow;
    // A window that does not hold the first records reads them anew.
    const bool replaced = CanFetchBack() && InternalSeekFirst();
    if (replaced)
        RecordsChanged();
    const int n = RowCount();
    m_curRow = n > 0 ? 0 : -1;
    m_displayRow = -1;
    m_bof = true;
    m_eof = n == 0;
    if (replaced) {
        for (TDataSource* s : m_dataSources)
            for (TDataLink* l : s->m_links)
                l->m_firstRow = 0;
        DataEvent(deDataSetChange);
    } else if (old != m_curRow) {
        DataEvent(deDataSetScroll);
    }
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    // A window reads the last records anew rather than every record up to them.
    const bool replaced = CanFetchMore() && InternalWindowRows() > 0 && InternalSeekLast();
    if (replaced)
        RecordsChanged();
    else
        FetchAll();
    DoBeforeScroll();
    const int old = m_curRow;
    const int n = RowCount();
    m_curRow = n - 1;
    m_displayRow = -1;
    m_eof = true;
    m_bof = n == 0;
    if (replaced) {
        // The links' windows end with the last row.
        for (TDataSource* s : m_dataSources)
            for (TDataLink* l : s->m_links)
                l->m_firstRow = 0;
        DataEvent(deDataSetChange);
    } else if (old != m_curRow) {
        DataEvent(deDataSetScroll);
    }
    DoAfterScroll();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    // Past the last row read: read on as far as the move goes; before the first row of a
    // window, read back (the rows shift, the cursor with them).
    while (distance > 0 && m_curRow + distance >= RowCount() && CanFetchMore())
        if (FetchMore(m_curRow + distance + 1 - RowCount()) == 0)
            break;
    // Example: the cursor is at 2 and the distance is -5. FetchBack(3) asks for the 3 missing
    // rows; FetchBack moves m_curRow forward by the rows it adds, so the loop test changes.
    while (distance < 0 && m_curRow + distance < 0 && CanFetchBack())
        if (FetchBack(-(m_curRow + distance)) == 0)
            break;
    DoBeforeScroll();
    const int n = RowCount();
    int moved = 0;
    if (n == 0) {
        m_bof = m_eof = true;
    } else if (distance > 0) {
        m_bof = false;
        const int avail = n - 1 - m_curRow;
        // A move past the end stops at the last row and sets eof. Example: 10 rows, cursor at 8,
        // distance 5: avail is 1, so 1 is returned and eof is set.
        if (distance > avail) {
            moved = avail;
            m_eof = true;
        } else {
            moved = distance;
        }
    } else {
        m_eof = false;
        const int avail = m_curRow;
        if (-distance > avail) {
            moved = -avail;
            m_bof = true;
        } else {
            moved = distance;
        }
    }
    // The return value is the distance actually moved, so callers can tell a short move.
    if (moved != 0) {
        m_curRow += moved;
        m_displayRow = -1;
        DataEvent(deDataSetScroll);
    }
    DoAfterScroll();
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    // Numbers out of range and the current record are ignored.
    if (recNo <= 0 || recNo > RowCount() || recNo == RecNo())
        return;
    CheckBrowseMode();
    // Checked again because CheckBrowseMode may have cancelled an insert, which removes a row.
    if (recNo > RowCount())
        return;
    GotoRow(recNo - 1);
}

bool TDataSet::CanModify() const
{
    // A loader fills read-only datasets too.
    return Active() && (!m_readOnly || m_loading);
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
}

// Runs step and lets the handler react to an EDatabaseError. With no handler, or with the default
// daFail, the error is rethrown; daAbort becomes EAbort. Any other action runs step again, for as
// long as the handler asks. Other exception types are not caught.
template <typename F>
void TDataSet::withErrorHandler(const TDataSetErrorEvent& handler, F&& step)
{
    for (;;) {
        try {
            step();
            return;
        } catch (EDatabaseError& e) {
            if (!handler)
                throw;
            TDataAction action = daFail;
            handler(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

// Leaves m_state and m_insertRow alone; callers reset those themselves.
void TDataSet::freeEditBuffers()
{
    m_editBuffer.clear();
    m_oldValues.clear();
    m_hasOldValues = false;
    m_modified = false;
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // Editing an empty dataset starts an insert instead.
    if (RowCount() == 0) {
        Insert();
        return;
    }
    checkCanModify();
    DataEvent(deCheckBrowseMode);
    if (BeforeEdit)
        BeforeEdit(this);
    const int sr = storeRow(m_curRow);
    // The OnEditError handler may retry InternalEdit. The buffer is copied from the stored row
    // after that, so it sees whatever the subclass loaded.
    withErrorHandler(OnEditError, [&] { InternalEdit(sr); });
    const QVariant* values = InternalRowValues(sr);
    // Only the data values are copied. Calculated values are recomputed from the buffer when read,
    // and m_oldValues keeps the original row for dsOldValue reads.
    m_editBuffer.assign(values, values + m_dataFieldCount);
    m_oldValues = m_editBuffer;
    m_hasOldValues = true;
    m_modified = false;
    m_displayRow = -1;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    if (AfterEdit)
        AfterEdit(this);
}

void TDataSet::beginInsertAppend(bool append)
{
    CheckActive();
    checkCanModify();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(this);
    DoBeforeScroll();
    const int n = InternalRecordCount();
    // An insert goes at the cursor row, cut into 0..n; an append goes after the last stored row.
    // Example: an empty dataset has the cursor at -1, so the row is 0.
    const int row = append ? n : std::clamp(m_curRow, 0, n);
    {
        TDataEventInfo about;
        about.row = row;
        about.count = 1;
        DataEvent(deRowsAboutToBeInserted, about);
    }
    try {
        m_editBuffer.clear();
        m_editBuffer.resize(size_t(m_dataFieldCount));
        InternalInitRecord(m_editBuffer.data());
        InternalInsert();
    } catch (...) {
        freeEditBuffers();
        DataEvent(deDataSetChange);
        throw;
    }
    m_oldValues = m_editBuffer;
    m_hasOldValues = true;
    // The new record is not stored until Post. m_insertRow makes it visible and shifts later rows
    // by one in RowCount, storeRow and BookmarkRow.
    m_insertRow = row;
    m_curRow = row;
    m_displayRow = -1;
    m_bof = m_eof = false;
    ++m_generation;
    TDataEventInfo info;
    info.row = row;
    info.count = 1;
    m_state = dsInsert;
    DataEvent(deRowsInserted, info);
    DataEvent(deUpdateState);
    try {
        // A failing OnNewRecord cancels the insert, so the visible row disappears again before the
        // error goes on.
        DoOnNewRecord();
    } catch (...) {
        Cancel();
        throw;
    }
    // Cleared after OnNewRecord, so defaults set there do not count as changes. CheckBrowseMode
    // therefore cancels an insert that holds only defaults.
    m_modified = false;
    DataEvent(deRecordChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert()
{
    beginInsertAppend(false);
}

void TDataSet::Append()
{
    beginInsertAppend(true);
}

void TDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    DataEvent(deUpdateState);
}

void TDataSet::Post()
{
    CheckActive();
    // UpdateRecord lets controls write their pending values into the buffer. The state is tested
    // again after BeforePost because that handler may already have posted or cancelled.
    UpdateRecord();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    if (BeforePost)
        BeforePost(this);
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    const bool inserting = m_state == dsInsert;
    const int oldRow = m_curRow;
    int recordRow = -1;
    // The handler sees a missing required value too: it may fill it in and retry.
    withErrorHandler(OnPostError, [&] {
        for (const TField* f : m_fields)
            f->CheckRequired();
        // An insert passes its visible row, which equals the stored position it was inserted at.
        // InternalPost returns the record's row afterwards, or a negative number when the record
        // is no longer among the rows.
        recordRow = InternalPost(inserting ? m_insertRow : storeRow(m_curRow), inserting, m_editBuffer.data());
    });
    freeEditBuffers();
    m_insertRow = -1;
    m_displayRow = -1;
    ++m_generation;
    m_state = dsBrowse;
    const int n = InternalRecordCount();
    // The cursor row is cut to the rows now stored, and falls back to 0 when it is negative and
    // rows exist.
    int cur = InternalCursorAfterPost(oldRow, recordRow);
    cur = std::min(cur, n - 1);
    if (cur < 0 && n > 0)
        cur = 0;
    m_curRow = cur;
    DataEvent(deUpdateState);
    TDataEventInfo info;
    // A negative row is reported as the removal of the old row, and a different row as a move.
    // Otherwise only the record's contents changed.
    if (recordRow < 0) {
        info.row = oldRow;
        info.count = 1;
        DataEvent(deRowsRemoved, info);
    } else if (recordRow != oldRow) {
        info.row = oldRow;
        info.toRow = recordRow;
        DataEvent(deRowMoved, info);
    } else {
        DataEvent(deRecordChange);
    }
    if (cur != oldRow)
        DataEvent(deDataSetScroll);
    m_bof = m_eof = n == 0;
    DoAfterPost();
}

int TDataSet::InternalCursorAfterPost(int oldRow, int recordRow) const
{
    // By default the cursor follows the posted record; when the record is gone it keeps its row
    // index.
    return recordRow >= 0 ? recordRow : oldRow;
}

void TDataSet::Cancel()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    if (BeforeCancel)
        BeforeCancel(this);
    const bool wasInsert = m_state == dsInsert;
    const int row = m_insertRow;
    // Views learn that the visible insert row is going away before InternalCancel runs.
    if (wasInsert) {
        TDataEventInfo about;
        about.row = row;
        about.count = 1;
        DataEvent(deRowsAboutToBeRemoved, about);
    }
    InternalCancel();
    freeEditBuffers();
    m_insertRow = -1;
    m_displayRow = -1;
    ++m_generation;
    m_state = dsBrowse;
    DataEvent(deUpdateState);
    if (wasInsert) {
        const int n = InternalRecordCount();
        // Example: a record appended as row 5 of 5 stored rows is cancelled, so the cursor goes to
        // row min(5, 4) = 4.
        m_curRow = std::min(row, n - 1);
        m_bof = m_eof = n == 0;
        TDataEventInfo info;
        info.row = row;
        info.count = 1;
        DataEvent(deRowsRemoved, info);
    } else {
        DataEvent(deRecordChange);
    }
    if (AfterCancel)
        AfterCancel(this);
}

void TDataSet::Delete()
{
    CheckActive();
    // In insert or key-entry state, Delete only cancels; nothing stored is removed.
    if (m_state == dsInsert || m_state == dsSetKey) {
        Cancel();
        return;
    }
    if (RowCount() == 0)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"), this);
    checkCanModify();
    DataEvent(deCheckBrowseMode);
    if (BeforeDelete)
        BeforeDelete(this);
    DoBeforeScroll();
    const int row = m_curRow;
    {
        TDataEventInfo about;
        about.row = row;
        about.count = 1;
        DataEvent(deRowsAboutToBeRemoved, about);
    }
    try {
        withErrorHandler(OnDeleteError, [&] { InternalDelete(storeRow(row)); });
    } catch (...) {
        ++m_generation;
        DataEvent(deDataSetChange);
        throw;
    }
    const bool wasEditing = m_state == dsEdit;
    freeEditBuffers();
    m_displayRow = -1;
    ++m_generation;
    m_state = dsBrowse;
    if (wasEditing)
        DataEvent(deUpdateState);
    const int n = InternalRecordCount();
    // The cursor keeps its index, so the following record moves into place; after the last row it
    // steps back one.
    m_curRow = std::min(row, n - 1);
    m_bof = m_eof = n == 0;
    TDataEventInfo info;
    info.row = row;
    info.count = 1;
    DataEvent(deRowsRemoved, info);
    DoAfterDelete();
    DoAfterScroll();
}

// Every navigating call comes here first. A modified edit or insert is posted, an unmodified one
// cancelled, and deCheckBrowseMode lets links finish their own editing before the test.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord()
{
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsSetKey)
        return;
    DataEvent(deUpdateRecord);
}

void TDataSet::ClearFields()
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
    // Every data value becomes null; the bumped generation makes calculated values recompute.
    for (QVariant& v : m_editBuffer)
        v = QVariant();
    m_modified = true;
    ++m_generation;
    DataEvent(deRecordChange);
}

void TDataSet::LoadEditBuffer(const QVariant* values)
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
    // values must hold at least m_dataFieldCount entries. The whole buffer counts as modified.
    m_editBuffer.assign(values, values + m_dataFieldCount);
    m_modified = true;
    ++m_generation;
    DataEvent(deRecordChange);
}

void TDataSet::fillAndPost(const QVariantList& values)
{
    try {
        // Values go to fields by position in the field list, data fields first by default. An
        // invalid QVariant leaves its field as it is, and values beyond the field count are
        // ignored.
        for (int i = 0; i < values.size() && i < FieldCount(); ++i)
            if (values[i].isValid())
                m_fields[size_t(i)]->SetValue(values[i]);
        Post();
    } catch (...) {
        // Any failure, in SetValue or in Post, cancels the edit or insert, which throws away
        // earlier changes to the buffer too. The error then goes on.
        if (m_state == dsEdit || m_state == dsInsert)
            Cancel();
        throw;
    }
}

void TDataSet::SetFields(const QVariantList& values)
{
    if (m_state != dsEdit && m_state != dsInsert)
        Edit();
    fillAndPost(values);
}

void TDataSet::InsertRecord(const QVariantList& values)
{
    Insert();
    fillAndPost(values);
}

void TDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    fillAndPost(values);
}

// --- paged reading

int TDataSet::FetchMore(int count)
{
    CheckActive();
    // Returns 0 outside browse state, so reading never happens under a pending edit. A negative
    // count asks for nothing.
    if (m_state != dsBrowse || !CanFetchMore())
        return 0;
    const int before = RowCount();
    InternalFetchMore(std::max(count, 0));
    RecordsChanged();
    const int added = RowCount() - before;
    if (added > 0) {
        // After a read at the end, old rows may be dropped from the front. Dropping renumbers all
        // rows, so a full change event is sent. Otherwise the new range is announced: 100 rows
        // before and 50 added give row 100, count 50.
        if (trimWindow(true)) {
            DataEvent(deDataSetChange);
        } else {
            TDataEventInfo info;
            info.row = before;
            info.count = added;
            DataEvent(deRowsFetched, info);
        }
    }
    return added;
}

int TDataSet::FetchBack(int count)
{
    CheckActive();
    if (m_state != dsBrowse || !CanFetchBack())
        return 0;
    const int before = RowCount();
    InternalFetchBack(std::max(count, 0));
    RecordsChanged();
    const int added = RowCount() - before;
    if (added > 0) {
        // Rows read at the front push every row back, so the cursor and the links' first rows move
        // by the number added. The window is trimmed from the back.
        RowsShifted(added);
        trimWindow(false);
        DataEvent(deDataSetChange);
    }
    return added;
}

void TDataSet::RowsShifted(int delta)
{
    // Positions are clamped at 0, so a row dropped from the front pins the cursor to the first row
    // left.
    if (m_curRow >= 0)
        m_curRow = std::max(0, m_curRow + delta);
    if (m_displayRow >= 0)
        m_displayRow = std::max(0, m_displayRow + delta);
    for (TDataSource* s : m_dataSources)
        for (TDataLink* l : s->m_links)
            l->m_firstRow = std::max(0, l->m_firstRow + delta);
}

void TDataSet::RowsReplaced(int row)
{
    // The cursor is cut into the new rows, or set to -1 when there are none. Each link's view
    // starts at the cursor.
    m_curRow = RowCount() > 0 ? std::clamp(row, 0, RowCount() - 1) : -1;
    m_displayRow = -1;
    m_bof = m_eof = RowCount() == 0;
    ++m_generation;
    for (TDataSource* s : m_dataSources)
        for (TDataLink* l : s->m_links)
            l->m_firstRow = std::max(0, m_curRow);
    DataEvent(deDataSetChange);
}

bool TDataSet::trimWindow(bool front)
{
    const int cap = InternalWindowRows();
    const int n = RecordCount();
    // No trim without a window limit, while the window is within it, or while an insert row is
    // visible.
    if (cap <= 0 || n <= cap || m_insertRow >= 0)
        return false;
    // The rows in use: the cursor's and those the links show.
    int lo = m_curRow < 0 ? n : m_curRow;
    int hi = m_curRow;
    // A walk shows nothing: its rows are the cursor's alone.
    for (TDataSource* s : m_dataSources)
        for (TDataLink* l : s->m_links) {
            if (!l->Active() || m_walkCount > 0)
                continue;
            lo = std::min(lo, l->m_firstRow);
            hi = std::max(hi, l->m_firstRow + l->m_bufferCount - 1);
        }
    // Half the window stays, so that the next rows read do not let go of rows again at once.
    const int excess = n - cap / 2;
    // From the back, rows after hi are dropped. With no cursor (hi -1), everything after row 0 may
    // go.
    const int drop = front ? std::min(excess, lo) : std::min(excess, n - 1 - std::max(hi, 0));
    if (drop <= 0)
        return false;
    InternalDropRows(front, drop);
    RecordsChanged();
    if (front)
        RowsShifted(-drop);
    return true;
}

// The position counts from the first record of the whole result, including rows before the window.
// Example: RowOffset 200, RecNo 5 and position 250 give MoveBy(45). A dataset with no current
// record does nothing.
void TDataSet::MoveToPosition(int position)
{
    CheckActive();
    if (position < 1 || RecNo() < 1)
        return;
    // Reads on as far as the position when it lies beyond the rows read.
    MoveBy(position - RowOffset() - RecNo());
}

void TDataSet::FetchAll()
{
    // Stops when a read adds nothing or when the dataset has left browse state.
    while (CanFetchMore() && m_state == dsBrowse)
        if (FetchMore(std::numeric_limits<int>::max()) == 0)
            break;
}

int TDataSet::TotalCount()
{
    return RecordCount();
}

// Currency and BCD types add up as TMoney, float as double, and other numeric types as qlonglong.
// Null values are skipped. With no non-null value, or a field that is not numeric, the result is
// an invalid QVariant.
QVariant TDataSet::TotalSum(const TField* field)
{
    if (!Active() || !field || !IsNumericType(field->DataType()))
        return QVariant();
    const bool money = field->DataType() == ftCurrency || field->DataType() == ftBCD || field->DataType() == ftFMTBcd;
    const bool real = field->DataType() == ftFloat;
    TMoney m;
    qlonglong whole = 0;
    double d = 0;
    bool any = false;
    const int n = RecordCount();
    for (int r = 0; r < n; ++r) {
        const QVariant v = RowValue(r, field);
        if (!v.isValid())
            continue;
        any = true;
        if (money)
            m += zdata::get<TMoney>(v);
        else if (real)
            d += v.toDouble();
        else
            whole += v.toLongLong();
    }
    if (!any)
        return QVariant();
    return money ? QVariant::fromValue(m) : real ? QVariant(d) : QVariant(whole);
}

// --- bookmarks

TBookmark TDataSet::RowBookmark(int row) const
{
    if (!Active() || row < 0 || row >= RowCount())
        return NullBookmark;
    const int sr = storeRow(row);
    // The insert row has no stored row, so it has no bookmark.
    return sr < 0 ? NullBookmark : InternalRowBookmark(sr);
}

int TDataSet::BookmarkRow(TBookmark bm) const
{
    if (!Active() || bm == NullBookmark)
        return -1;
    const int r = InternalBookmarkRow(bm);
    if (r < 0)
        return -1;
    // Maps the stored row to a visible one past the insert row. Example: the insert row at 3 and
    // stored row 3 give row 4.
    return m_insertRow >= 0 && r >= m_insertRow ? r + 1 : r;
}

TBookmark TDataSet::GetBookmark() const
{
    return m_curRow >= 0 ? RowBookmark(m_curRow) : NullBookmark;
}

void TDataSet::GotoBookmark(TBookmark bm)
{
    CheckActive();
    CheckBrowseMode();
    const int row = BookmarkRow(bm);
    if (row < 0)
        DatabaseError(QStringLiteral("Record not found"), this);
    GotoRow(row);
}

bool TDataSet::BookmarkValid(TBookmark bm) const
{
    return BookmarkRow(bm) >= 0;
}

// A null bookmark sorts after every other bookmark. Two found bookmarks compare by row, and a
// found bookmark comes before a lost one. Two lost bookmarks compare by their own values.
int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const
{
    if (a == NullBookmark || b == NullBookmark)
        return a == b ? 0 : (a == NullBookmark ? 1 : -1);
    if (a == b)
        return 0;
    const int ra = BookmarkRow(a), rb = BookmarkRow(b);
    if (ra >= 0 && rb >= 0)
        return ra < rb ? -1 : 1;
    if (ra >= 0)
        return -1;
    if (rb >= 0)
        return 1;
    return a < b ? -1 : 1;
}

// --- search

void TDataSet::KeyError(const QString& message) const
{
    // Unlike the other errors, this one carries no dataset name.
    DatabaseError(message);
}

// Converts the key values to the key fields' types. One field with a scalar value converts
// directly. A list must be flat and hold at least as many values as there are fields; extra values
// are ignored. Returns false when a value does not convert, which FindRow treats as no match
// rather than an error.
bool TDataSet::PrepareKeyValues(const std::vector<TField*>& fields, const QVariant& keyValues, QVariantList* out) const
{
    out->clear();
    if (fields.empty())
        KeyError(QStringLiteral("There must be at least one field"));
    if (fields.size() == 1 && keyValues.typeId() != QMetaType::QVariantList) {
        QVariant v;
        const bool ok = ConvertFieldValue(fields[0]->DataType(), fields[0]->Size(), keyValues, &v);
        out->append(std::move(v));
        return ok;
    }
    QVariantList values;
    if (keyValues.typeId() == QMetaType::QVariantList) {
        values = keyValues.toList();
        for (const QVariant& v : values)
            if (v.typeId() == QMetaType::QVariantList)
                KeyError(QStringLiteral("Values variant array has invalid dimension count"));
        if (values.size() < int(fields.size()))
            KeyError(QStringLiteral("More fields than values"));
    } else {
        if (fields.size() > 1)
            KeyError(QStringLiteral("More fields than values"));
        values << keyValues;
    }
    bool ok = true;
    for (size_t i = 0; i < fields.size(); ++i) {
        QVariant v;
        // Partial keys are compared as typed: no cut to the field size matters there.
        if (!ConvertFieldValue(fields[i]->DataType(), fields[i]->Size(), values[int(i)], &v))
            ok = false;
        out->append(v);
    }
    return ok;
}

// Searches the stored rows in order and returns the first match, or -1. Calculated keys are
// computed row by row through calcValue.
int TDataSet::InternalFindKey(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                              TCompareOptions options)
{
    const int n = InternalRecordCount();
    const size_t k = keyFields.size();
    for (int r = 0; r < n; ++r) {
        const QVariant* values = InternalRowValues(r);
        bool match = true;
        for (size_t i = 0; i < k && match; ++i) {
            const TField* f = keyFields[i];
            if (f->m_kind == fkData)
                match = zdata::compareValues(f->m_dataType, keyValues[int(i)], values[f->m_valueIndex], options) == 0;
            else
                match = zdata::compareValues(f->m_dataType, keyValues[int(i)], calcValue(values, f), options) == 0;
        }
        if (match)
            return r;
    }
    return -1;
}

int TDataSet::FindRow(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckActive();
    // A nested search (a calculated field searching this dataset) gets its own lists.
    const bool nested = m_keyBufferBusy;
    std::vector<TField*> nestedFields;
    QVariantList nestedKeys;
    if (nested) {
        nestedFields = GetFieldList(keyFields);
    } else if (keyFields != m_keyCacheNames || m_keyCacheFields.empty()) {
        m_keyCacheFields = GetFieldList(keyFields);
        m_keyCacheNames = keyFields;
    }
    const std::vector<TField*>& fields = nested ? nestedFields : m_keyCacheFields;
    QVariantList& keys = nested ? nestedKeys : m_keyBuffer;
    if (!PrepareKeyValues(fields, keyValues, &keys))
        return -1;
    // Restores the busy flag on every exit, including an exception thrown from a calculated field.
    struct Busy {
        bool& flag;
        bool old;
        ~Busy() { flag = old; }
    } busy{m_keyBufferBusy, m_keyBufferBusy};
    m_keyBufferBusy = true;
    TCompareOptions co;
    if (options.testFlag(loCaseInsensitive))
        co |= coCaseInsensitive;
    if (options.testFlag(loPartialKey))
        co |= coPartialKey;
    const int r = InternalFindKey(fields, keys, co);
    if (r < 0)
        return -1;
    // Stored row to visible row, past the insert row as in BookmarkRow.
    return m_insertRow >= 0 && r >= m_insertRow ? r + 1 : r;
}

// Moves without testing any condition: to the first or last row when restart is set, otherwise to
// the next or prior row. m_found records whether a row was reached. On failure the cursor does not
// move and DoAfterScroll does not run.
bool TDataSet::FindRecord(bool restart, bool goForward)
{
    CheckActive();
    CheckBrowseMode();
    // FindNext past the last row read reads on; FindLast reads to the end.
    if (goForward && !restart && m_curRow + 1 >= RowCount())
        FetchMore();
    else if (!goForward && restart)
        FetchAll();
    DoBeforeScroll();
    m_found = false;
    const int n = RowCount();
    const int target = goForward ? (restart ? 0 : m_curRow + 1) : (restart ? n - 1 : m_curRow - 1);
    if (target < 0 || target >= n)
        return false;
    m_found = true;
    const int old = m_curRow;
    m_curRow = target;
    m_displayRow = -1;
    m_bof = m_eof = false;
    if (old != target)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
    return true;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const int row = FindRow(keyFields, keyValues, options);
    if (row < 0)
        return false;
    GotoRow(row);
    return true;
}

// Reads the result without moving the cursor and without posting a pending edit. One result field
// gives its value; several give a list. No match gives an invalid QVariant.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (!Active())
        return QVariant();
    const int row = FindRow(keyFields, keyValues, {});
    if (row < 0)
        return QVariant();
    const std::vector<TField*> results = GetFieldList(resultFields);
    if (results.size() == 1)
        return RowValue(row, results[0]);
    QVariantList out;
    for (const TField* f : results)
        out << RowValue(row, f);
    return out;
}

// --- filter

void TDataSet::SetFiltered(bool v)
{
    if (m_filtered == v)
        return;
    // While closed only the flag changes; the filter applies at the next open.
    if (!Active()) {
        m_filtered = v;
        return;
    }
    CheckBrowseMode();
    m_filtered = v;
    InternalFilterChanged();
    // The cursor is reset first, so Resync puts it on the first row that passes rather than on the
    // old row.
    m_curRow = -1;
    Resync(NullBookmark);
    m_bof = true;
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler)
{
    m_onFilterRecord = std::move(handler);
    // A new handler refilters only an open, filtered dataset.
    if (Active() && m_filtered) {
        CheckBrowseMode();
        InternalFilterChanged();
        m_curRow = -1;
        Resync(NullBookmark);
        m_bof = true;
    }
}

void TDataSet::RefilterRecords()
{
    if (!Active())
        return;
    CheckBrowseMode();
    // The current record stays current when it still passes the filter; otherwise Resync picks a
    // nearby row.
    const TBookmark keep = GetBookmark();
    InternalFilterChanged();
    Resync(keep);
}

bool TDataSet::RecordAccepted(const QVariant* values)
{
    if (!FilterActive())
        return true;
    // During the handler the state is dsFilter and m_stateValues points at the candidate row, so
    // field reads see that row. Both are restored on return and on an exception.
    const TDataSetState saved = m_state;
    const QVariant* savedValues = m_stateValues;
    m_state = dsFilter;
    m_stateValues = values;
    bool accept = true;
    try {
        m_onFilterRecord(this, accept);
    } catch (...) {
        m_state = saved;
        m_stateValues = savedValues;
        throw;
    }
    m_state = saved;
    m_stateValues = savedValues;
    return accept;
}

// --- calculated and lookup fields

void TDataSet::ComputeCalcFields(const QVariant* values, QVariant* calc)
{
    const TDataSetState saved = m_state;
    const QVariant* savedValues = m_stateValues;
    // The previous work array is swapped out so a nested computation, such as a lookup into a
    // dataset that computes its own fields, does not overwrite it. restore swaps it back.
    std::vector<QVariant> savedWork;
    savedWork.swap(m_calcWork);
    m_calcWork.assign(size_t(m_calcFieldCount), QVariant());
    m_state = dsCalcFields;
    m_stateValues = values;
    auto restore = [&] {
        m_state = saved;
        m_stateValues = savedValues;
        m_calcWork.swap(savedWork);
    };
    try {
        for (TField* f : m_fields) {
            if (f->m_kind != fkLookup || !f->m_lookupDataSet || !f->m_lookupDataSet->Active())
                continue;
            const QStringList keys = SplitFieldNames(f->m_keyFields);
            QVariantList keyValues;
            // A lookup with no key fields, or with any key that is null, is skipped and its value
            // stays null.
            bool anyNull = keys.isEmpty();
            for (const QString& k : keys) {
                const TField* kf = FindField(k);
                const QVariant v = kf ? kf->Value() : QVariant();
                if (!v.isValid())
                    anyNull = true;
                keyValues << v;
            }
            if (anyNull)
                continue;
            const QVariant r = f->m_lookupDataSet->Lookup(
                f->m_lookupKeyFields, keyValues.size() == 1 ? keyValues[0] : QVariant(keyValues), f->m_lookupResultField);
            QVariant c;
            // The looked-up value is converted to the lookup field's type before it is stored, and
            // OnCalcFields can then read it.
            ConvertFieldValue(f->m_dataType, f->m_size, r, &c);
            m_calcWork[size_t(f->m_valueIndex)] = c;
        }
        if (OnCalcFields)
            OnCalcFields(this);
    } catch (...) {
        restore();
        throw;
    }
    // Results are copied out before restore puts the outer work array back.
    for (int i = 0; i < m_calcFieldCount; ++i)
        calc[i] = m_calcWork[size_t(i)];
    restore();
}

QVariant TDataSet::calcValue(const QVariant* values, const TField* field) const
{
    if (!values || field->m_valueIndex < 0)
        return QVariant();
    // The cache is keyed on the row array's address and the generation. Any change that bumps
    // m_generation, or a read from another row, recomputes every calculated value of that row at
    // once.
    if (m_calcCacheKey != values || m_calcCacheGen != m_generation) {
        auto* self = const_cast<TDataSet*>(this);
        std::vector<QVariant> calc(static_cast<size_t>(m_calcFieldCount));
        self->ComputeCalcFields(values, calc.data());
        m_calcCache.swap(calc);
        m_calcCacheKey = values;
        m_calcCacheGen = m_generation;
    }
    return m_calcCache[size_t(field->m_valueIndex)];
}

QVariant TDataSet::RecordFieldValue(const QVariant* values, const TField* field)
{
    if (!values)
        return QVariant();
    if (field->m_kind == fkData)
        return field->m_valueIndex >= 0 ? values[field->m_valueIndex] : QVariant();
    return calcValue(values, field);
}

QVariant TDataSet::RowValue(int row, const TField* field)
{
    if (!Active())
        return QVariant();
    return RecordFieldValue(rowValues(row), field);
}

// Chooses which values field reads see: the row under computation or filtering, the original
// values during dsOldValue, a display row set by a control, the edit buffer while editing, and
// otherwise the cursor row.
const QVariant* TDataSet::activeValues(const TField* field) const
{
    (void)field;
    switch (m_state) {
    case dsInactive:
    case dsOpening: return nullptr;
    case dsCalcFields:
    case dsFilter:
    case dsInternalCalc: return m_stateValues;
    case dsOldValue:
        if (m_hasOldValues)
            return m_oldValues.data();
        [[fallthrough]];
    default: break;
    }
    if (m_displayRow >= 0 && m_displayRow != m_curRow)
        return rowValues(m_displayRow);
    if (m_state == dsEdit || m_state == dsInsert || m_state == dsNewValue)
        return m_editBuffer.empty() ? nullptr : m_editBuffer.data();
    return rowValues(m_curRow);
}

QVariant TDataSet::getFieldValue(const TField* field) const
{
    // During OnValidate the field being validated reads its proposed value, not its stored one.
    if (m_validatingField == field && m_validatingValue)
        return *m_validatingValue;
    if (field->m_kind == fkData) {
        if (field->m_valueIndex < 0)
            return QVariant();
        const QVariant* values = activeValues(field);
        return values ? values[field->m_valueIndex] : QVariant();
    }
    // While calculated fields are computed, they read the work array being filled, so OnCalcFields
    // can use lookup results and values it set earlier.
    if (m_state == dsCalcFields)
        return field->m_valueIndex >= 0 && size_t(field->m_valueIndex) < m_calcWork.size()
                   ? m_calcWork[size_t(field->m_valueIndex)]
                   : QVariant();
    return calcValue(activeValues(field), field);
}

void TDataSet::setFieldValue(TField* field, QVariant canonical)
{
    switch (m_state) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc: break;
    default: DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
    }
    // In calculated states only calculated and lookup fields may be written, and only into the
    // work array.
    const bool calcState = m_state == dsCalcFields || m_state == dsInternalCalc;
    if (calcState) {
        if (field->m_kind == fkData)
            DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
        m_calcWork[size_t(field->m_valueIndex)] = canonical;
        return;
    }
    // A loader writes past every read-only rule. Otherwise a read-only dataset, a read-only field
    // or a calculated field refuses the value.
    if (!m_loading && (m_readOnly || field->m_readOnly || field->m_kind == fkCalculated))
        DatabaseError(QStringLiteral("Field %1 is read only").arg(field->DisplayName()));
    if (field->m_kind == fkLookup) {
        // Setting a lookup field sets its key fields to the lookup dataset's key of that value.
        if (!field->m_lookupDataSet)
            DatabaseError(QStringLiteral("Field %1 is read only").arg(field->DisplayName()));
        const std::vector<TField*> keys = GetFieldList(field->m_keyFields);
        // Reverse lookup: the lookup dataset row whose result field equals the value supplies the
        // key. Example: CustName looks up Name by ID through key CustID, so setting "Smith" runs
        // Lookup("Name", "Smith", "ID") and sets CustID. A value with no match, or a null one,
        // sets the keys to null.
        const QVariant k = canonical.isValid()
                               ? field->m_lookupDataSet->Lookup(field->m_lookupResultField, canonical, field->m_lookupKeyFields)
                               : QVariant();
        if (keys.size() == 1) {
            keys[0]->SetValue(k);
        } else {
            const QVariantList kl = k.toList();
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i]->SetValue(int(i) < kl.size() ? kl[int(i)] : QVariant());
        }
        return;
    }
    if (m_state == dsFilter)
        DatabaseError(QStringLiteral("Dataset is not in edit mode."), this);
    // OnValidate may throw to reject the value. The pointer to the proposed value is cleared on
    // every exit so no later read sees it.
    if (field->OnValidate) {
        m_validatingField = field;
        m_validatingValue = &canonical;
        try {
            field->OnValidate(field);
        } catch (...) {
            m_validatingField = nullptr;
            m_validatingValue = nullptr;
            throw;
        }
        m_validatingField = nullptr;
        m_validatingValue = nullptr;
    }
    // A field with no value index, or an empty buffer, takes nothing.
    if (m_editBuffer.empty() || field->m_valueIndex < 0)
        return;
    m_editBuffer[size_t(field->m_valueIndex)] = std::move(canonical);
    m_modified = true;
    ++m_generation;
    // dsNewValue writes quietly: no OnChange and no field change event.
    if (m_state != dsNewValue) {
        if (field->OnChange)
            field->OnChange(field);
        TDataEventInfo info;
        info.field = field;
        DataEvent(deFieldChange, info);
    }
}

// --- controls

void TDataSet::DisableControls()
{
    // Calls nest; only the first resets the pending flag.
    if (m_disableCount++ == 0)
        m_pendingChange = false;
}

void TDataSet::EnableControls()
{
    // An unbalanced call is ignored. The last call sends a state event and, when the dataset is
    // open, a full change so controls catch up on everything they missed.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        DataEvent(deUpdateState);
        if (Active())
            DataEvent(deDataSetChange);
    }
}

void TDataSet::BeginWalk()
{
    DisableControls();
    // A walk also disables controls. InternalBeginWalk runs only for the outermost call of an open
    // dataset.
    if (m_walkCount++ == 0 && Active())
        InternalBeginWalk();
}

void TDataSet::EndWalk()
{
    if (m_walkCount == 0)
        return;
    // When the subclass reports that the walk replaced the rows, the cursor goes to row 0 and
    // links are reset.
    if (--m_walkCount == 0 && Active() && InternalEndWalk()) {
        RecordsChanged();
        RowsReplaced(0);
    }
    EnableControls();
}

void TDataSet::SetDisplayRow(int row)
{
    // Lets a control read another row's values through activeValues without moving the cursor;
    // naming the cursor row clears it.
    m_displayRow = (row == m_curRow) ? -1 : row;
}

void TDataSet::deliverDataEvent(TDataEvent event, const TDataEventInfo& info)
{
    if (m_disableCount > 0) {
        // Links must still learn that the dataset opened or closed.
        bool deliver = false;
        // Passes only a state event that crosses between open and closed for some source. Every
        // other event is held back, and m_pendingChange notes that one was missed.
        if (event == deUpdateState) {
            for (TDataSource* s : m_dataSources)
                if ((s->m_lastState == dsInactive) != (m_state == dsInactive))
                    deliver = true;
        }
        if (!deliver) {
            m_pendingChange = true;
            return;
        }
    }
    // Delivery runs over a copy, and a source removed by an earlier source's handler is skipped.
    const QList<TDataSource*> sources = m_dataSources;
    for (TDataSource* s : sources)
        if (m_dataSources.contains(s))
            s->dataEvent(event, info);
}

void TDataSet::addDataSource(TDataSource* s)
{
    // Adding a source twice keeps one entry.
    if (!m_dataSources.contains(s))
        m_dataSources.append(s);
}

void TDataSet::removeDataSource(TDataSource* s)
{
    m_dataSources.removeAll(s);
}
