/*
 * Keeps the rows of an in-memory dataset as fixed-size records in a block store that attached
 * tables share, and orders them through per-table indexes whose entries point straight at those
 * records. A bookmark packs a record's slot and serial, so looking it up after the record was
 * released, or after its slot was reused, finds nothing. Posts, deletes and direct loads go
 * through the store and then through the maintain methods, which keep every index of every open
 * group member in step. Each table's rows come from its current index, narrowed into a cached view
 * when a filter or master key applies. The view and unordered indexes are rebuilt lazily: changes
 * mark them dirty, and rows() or refreshIndex() rebuilds them on the next read.
 */
#include "uVxMemTable.h"
#include "uFieldValues_p.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

// ---------------------------------------------------------------------------------------------
// Record store

// A stored record: this header, then one QVariant per data field.
struct TMemRecord {
    // Position in the store's slot list; a record reused from the free list keeps the slot number
    // it had.
    qint32 slot;
    // Zero only while the record is released; a live record's serial is nonzero and, together with
    // the slot, forms its bookmark.
    quint32 serial;
    // The values start right after the header, inside the same block allocation.
    QVariant* values() { return reinterpret_cast<QVariant*>(this + 1); }
    const QVariant* values() const { return reinterpret_cast<const QVariant*>(this + 1); }
};
// With the header a whole multiple of QVariant's alignment, and each stride being the header plus
// whole QVariants, values() is suitably aligned in every record of a block.
static_assert(sizeof(TMemRecord) % alignof(QVariant) == 0);

// The slot list, the free list and the record blocks; shared by attached tables.
class TMemStore {
public:
    // Records of the first block; each further block holds twice as many as the one before, up
    // to blocks of MaxBlockBytes, so that a table of a few rows stays small and a table of a
    // million asks the system for memory a few dozen times instead of a thousand.
    static constexpr size_t FirstBlockRecords = 1024;
    // 16 MiB; a stride larger than this still gets one record per block, because addBlock never
    // goes below one.
    static constexpr size_t MaxBlockBytes = size_t(16) << 20;

    ~TMemStore() { clear(); }

    int width() const { return m_width; }
    bool empty() const { return m_slots.empty(); }
    int live() const { return m_live; }
    int slotCount() const { return int(m_slots.size()); }
    int freeCount() const { return int(m_free.size()); }
    const std::vector<TMemRecord*>& slotList() const { return m_slots; }

    // Only valid with no slots (asserted in debug builds), since records already in blocks were
    // laid out with the old stride. Example: width 3 gives a stride of sizeof(TMemRecord) + 3 ×
    // sizeof(QVariant) bytes.
    void setWidth(int width)
    {
        Q_ASSERT(m_slots.empty());
        m_blocks.clear();
        m_blockUsed = m_blockRecords = 0;
        m_width = width;
        m_stride = sizeof(TMemRecord) + size_t(width) * sizeof(QVariant);
    }

    // A new record in the most recently freed slot, or a new slot, with copies of the values at
    // `from` (width() of them), or null values without. Refuses (before storing anything) when
    // the slot list is full.
    TMemRecord* allocate(const QVariant* from = nullptr)
    {
        TMemRecord* r;
        // Freed records are reused last in, first out. Releasing slots 4 then 9 makes the next two
        // allocations take 9, then 4; each keeps its old slot number and its place in its block.
        if (!m_free.empty()) {
            r = m_free.back();
            m_free.pop_back();
        } else {
            // The limit is checked only when a new slot is needed; reusing a freed slot never
            // refuses.
            if (qint64(m_slots.size()) >= TVXCustomMemTable::MaxSlots)
                throw EMemTableError(QStringLiteral("Bookmark counter is out of range. Please close and reopen table."));
            // The last block is full, or there is none (both counts are then zero), so grow before
            // placing.
            if (m_blockUsed == m_blockRecords)
                addBlock();
            // Records are carved from the last block in order, and earlier blocks never move.
            // Record pointers held by slots and index entries therefore stay valid until clear().
            r = reinterpret_cast<TMemRecord*>(m_blocks.back().get() + m_blockUsed * m_stride);
            ++m_blockUsed;
            // The new slot's number is its index in the slot list; the null placeholder pushed
            // next is filled once the values exist.
            r->slot = int(m_slots.size());
            m_slots.push_back(nullptr);
        }
        // The serial skips zero on wraparound, because zero is the value release() writes.
        if (++m_serial == 0)
            ++m_serial;
        r->serial = m_serial;
        QVariant* v = r->values();
        // Values are constructed in place because block memory is raw; release() and clear() run
        // the matching destructors.
        if (from) {
            for (int i = 0; i < m_width; ++i)
                new (v + i) QVariant(from[i]);
        } else {
            for (int i = 0; i < m_width; ++i)
                new (v + i) QVariant();
        }
        m_slots[size_t(r->slot)] = r;
        ++m_live;
        return r;
    }

    // Destroys the values, empties the slot and zeroes the serial. The block memory stays and is
    // handed out again by a later allocate(). InternalDelete takes the record out of every index
    // before this, because the indexes compare values that this destroys.
    void release(TMemRecord* r)
    {
        QVariant* v = r->values();
        for (int i = 0; i < m_width; ++i)
            v[i].~QVariant();
        m_slots[size_t(r->slot)] = nullptr;
        m_free.push_back(r);
        r->serial = 0;
        --m_live;
    }

    // Runs value destructors only for live records, since released ones were destroyed already,
    // then frees every block. The serial counter is not reset, so a bookmark taken before clear()
    // cannot match a record that later takes the same slot.
    void clear()
    {
        for (TMemRecord* r : m_slots) {
            if (!r)
                continue;
            QVariant* v = r->values();
            for (int i = 0; i < m_width; ++i)
                v[i].~QVariant();
        }
        m_slots.clear();
        m_free.clear();
        m_blocks.clear();
        m_blockUsed = m_blockRecords = 0;
        m_live = 0;
    }

    // The low 32 bits of a bookmark give the slot and the high 32 bits give the serial. It matches
    // only while that slot holds a record with that same serial. Example: if slot 5 is released
    // and reused, the new record gets a new serial, so the old record's bookmark finds nullptr.
    TMemRecord* find(TBookmark bm) const
    {
        if (bm < 0)
            return nullptr;
        const quint32 slot = quint32(quint64(bm) & 0xFFFFFFFFu);
        const quint32 serial = quint32(quint64(bm) >> 32);
        if (slot >= m_slots.size())
            return nullptr;
        TMemRecord* r = m_slots[slot];
        return r && r->serial == serial ? r : nullptr;
    }

    // Every table sharing this store, the owner included; each holds the store through its shared
    // pointer.
    QList<TVXCustomMemTable*> members;

private:
    // Sizes the next block: 1024 records first, then twice the last block, capped at MaxBlockBytes
    // worth of records and never below one. Example: with a 136-byte stride the cap is 16 MiB /
    // 136 = 123361 records, so growth runs 1024, 2048, … 65536, then 123361 per block from then
    // on.
    void addBlock()
    {
        size_t records = m_blocks.empty() ? FirstBlockRecords : m_blockRecords * 2;
        records = std::max<size_t>(1, std::min(records, MaxBlockBytes / m_stride));
        const size_t bytes = records * m_stride;
        std::byte* block;
#ifdef __linux__
        // Blocks of whole huge pages: the system then maps them a huge page at a time instead of
        // one small page at a time, which is most of the cost of filling a large table.
        if (bytes >= HugePage) {
            // aligned_alloc needs a size that is a multiple of the alignment, hence the round-up;
            // 3 MiB becomes 4 MiB.
            const size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
            block = static_cast<std::byte*>(std::aligned_alloc(HugePage, rounded));
            if (!block)
                throw std::bad_alloc();
            // Advice only: the result is not checked, and the block is used either way.
            madvise(block, rounded, MADV_HUGEPAGE);
        } else
#endif
            block = static_cast<std::byte*>(std::malloc(bytes));
        if (!block)
            throw std::bad_alloc();
        m_blocks.emplace_back(block);
        // addBlock runs only once the previous block is full, so the new block simply becomes the
        // one allocate() carves from.
        m_blockRecords = records;
        m_blockUsed = 0;
    }

    int m_width = 0;
    // The header alone, until setWidth() adds the values.
    size_t m_stride = sizeof(TMemRecord);
    struct TFree {
        void operator()(std::byte* p) const { std::free(p); }
    };
    // 2 MiB.
    static constexpr size_t HugePage = size_t(2) << 20;
    std::vector<std::unique_ptr<std::byte, TFree>> m_blocks;
    size_t m_blockRecords = 0;   // records the last block holds
    size_t m_blockUsed = 0;      // of them in use
    // Indexed by slot number, with null for a released slot; bookmarks are resolved through it.
    std::vector<TMemRecord*> m_slots;
    std::vector<TMemRecord*> m_free;   // released records, their slots and places reused last in, first out
    quint32 m_serial = 0;
    int m_live = 0;
};

// Uses the same packing as bookmarkOf: serial in the high 32 bits, slot in the low 32. Positions
// outside the entries give NullBookmark.
TBookmark TVxIndex::EntryBookmark(int pos) const
{
    if (pos < 0 || size_t(pos) >= m_entries.size())
        return NullBookmark;
    const TMemRecord* r = m_entries[size_t(pos)];
    return TBookmark((quint64(r->serial) << 32) | quint32(r->slot));
}

namespace {
// Sort keys of a single-field index of an integer, date or money field: the sort then moves
// plain numbers instead of reading the records.
bool singleNumericKey(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftDate:
    case ftCurrency:
    case ftBCD: return true;
    default: return false;
    }
}

// Maps a value to a 64-bit number that sorts as the value does: dates by Julian day, money by its
// units, large integers as they are, and every other listed type through int.
qint64 numericKey(TFieldType t, const QVariant& v)
{
    switch (t) {
    case ftLargeint: return zdata::get<qlonglong>(v);
    case ftDate: return zdata::get<QDate>(v).toJulianDay();
    case ftCurrency:
    case ftBCD: return zdata::get<TMoney>(v).units();
    default: return zdata::get<int>(v);
    }
}

// Key of a null value; in ascending order it sorts below every other key.
constexpr qint64 NullKey = std::numeric_limits<qint64>::min();
} // namespace


// Returns the first key position not before `key` in the index's own direction. Ascending, that is
// the first key >= key; descending, the first key <= key. Example: descending keys [9,5,5,2] with
// key 5 give 1.
int TVxIndex::keyLowerBound(qint64 key) const
{
    auto it = m_options.testFlag(ixDescending)
                  ? std::lower_bound(m_keys.begin(), m_keys.end(), key, [](const KeyEntry& e, qint64 k) { return e.key > k; })
                  : std::lower_bound(m_keys.begin(), m_keys.end(), key, [](const KeyEntry& e, qint64 k) { return e.key < k; });
    return int(it - m_keys.begin());
}

// Turns one search value into a key; a null value becomes NullKey and succeeds.
bool TVxIndex::keyOfValue(const QVariant& v, qint64* key) const
{
    if (zdata::isNullValue(v)) {
        *key = NullKey;
        return true;
    }
    *key = numericKey(m_parts[0].type, v);
    return *key != NullKey;   // that one value cannot be told from null: no key array then
}

// Rebuilds the key array parallel to m_entries, one key per entry at the same position. Only a
// single-part index on a stored integer, date or money field qualifies. If any record's key cannot
// be formed, the index keeps no key array and searches compare records instead.
void TVxIndex::rebuildKeys()
{
    m_keys.clear();
    m_keyed = m_parts.size() == 1 && !m_parts[0].calc && singleNumericKey(m_parts[0].type);
    if (!m_keyed)
        return;
    m_keys.reserve(m_entries.size());
    for (const TMemRecord* r : m_entries) {
        qint64 k;
        if (!keyOf(r->values(), &k)) {
            m_keyed = false;
            m_keys.clear();
            return;
        }
        m_keys.push_back({k, const_cast<TMemRecord*>(r)});
    }
}

// Keeps m_keys in step with m_entries by inserting the key at the same position. A record whose
// key cannot be formed turns the key array off for the whole index until rebuildKeys() or
// sortIndex() builds it again.
void TVxIndex::insertEntry(size_t pos, TMemRecord* rec)
{
    if (pos == m_entries.size())
        m_entries.push_back(rec);
    else
        m_entries.insert(m_entries.begin() + long(pos), rec);
    if (m_keyed) {
        qint64 k;
        if (keyOf(rec->values(), &k)) {
            m_keys.insert(m_keys.begin() + long(pos), KeyEntry{k, rec});
        } else {
            m_keyed = false;
            m_keys.clear();
        }
    }
}

// While the index is keyed, positions in m_entries and m_keys match, so one position erases both.
void TVxIndex::eraseEntry(size_t pos)
{
    m_entries.erase(m_entries.begin() + long(pos));
    if (m_keyed)
        m_keys.erase(m_keys.begin() + long(pos));
}

void TVxIndex::clearEntries()
{
    m_entries.clear();
    m_keys.clear();
}

// ---------------------------------------------------------------------------------------------
// Master link

class TVXCustomMemTable::MasterLink : public TDataLink {
public:
    explicit MasterLink(TVXCustomMemTable* table) : m_table(table) {}
    QString fieldNames;
    std::vector<TField*> fields;

    // Resolves fieldNames against the master dataset only while the link is active; otherwise
    // fields stays empty, which the table treats as having no master filter.
    void build()
    {
        fields.clear();
        if (Active() && !fieldNames.isEmpty())
            fields = DataSet()->GetFieldList(fieldNames);
    }

protected:
    // Resolves the link fields again, then recomputes or drops the master key; a closed table only
    // gets the new field list.
    void ActiveChanged() override
    {
        build();
        if (!m_table->Active())
            return;
        if (Active())
            m_table->masterChanged();
        else
            m_table->masterDisabled();
    }
    void LayoutChanged() override { ActiveChanged(); }
    void CheckBrowseMode() override
    {
        if (m_table->Active())
            m_table->CheckBrowseMode();
    }
    // A null field means the whole master record changed; a named field matters only if it is one
    // of the link fields. Changes made while the master is in key-entry state are ignored.
    void RecordChanged(TField* field) override
    {
        if (!m_table->Active() || fields.empty())
            return;
        if (DataSet() && DataSet()->State() == dsSetKey)
            return;
        if (!field || std::find(fields.begin(), fields.end(), field) != fields.end())
            m_table->masterChanged();
    }

private:
    TVXCustomMemTable* m_table;
};

// ---------------------------------------------------------------------------------------------

const QString TVXCustomMemTable::RowOrderIndexName = QStringLiteral("__MT__ROWORDER");

// Each table starts with a store of its own and the row-order index at position zero. That index
// stays for the table's whole life and is current until another is chosen.
TVXCustomMemTable::TVXCustomMemTable()
{
    ensureOwnStore();
    auto ro = std::make_unique<TVxIndex>();
    ro->m_name = RowOrderIndexName;
    ro->m_rowOrder = true;
    ro->m_ordered = true;
    m_rowOrder = ro.get();
    m_current = m_rowOrder;
    m_indexes.push_back(std::move(ro));
    m_masterLink = std::make_unique<MasterLink>(this);
}

// Close may throw and a destructor must not, so errors are swallowed. The table then leaves both
// attachment lists and the store's member list.
TVXCustomMemTable::~TVXCustomMemTable()
{
    try {
        Close();
    } catch (...) {
    }
    m_masterLink.reset();
    if (m_attachedTo)
        m_attachedTo->m_attachedTables.removeAll(this);
    for (TVXCustomMemTable* t : m_attachedTables)
        t->m_attachedTo = nullptr;
    m_attachedTables.clear();
    if (m_store)
        m_store->members.removeAll(this);
}

// Replaces the store with a fresh one whose only member is this table; callers remove the table
// from the old store's members first.
void TVXCustomMemTable::ensureOwnStore()
{
    m_store = std::make_shared<TMemStore>();
    m_store->members.append(this);
}

QList<TVXCustomMemTable*> TVXCustomMemTable::groupMembers() const
{
    return m_store->members;
}

// True when any other member of the group is not inactive. This decides whether open may reset the
// store and whether close may clear it.
bool TVXCustomMemTable::groupHasOtherActive() const
{
    for (const TVXCustomMemTable* t : m_store->members)
        if (t != this && t->State() != dsInactive)
            return true;
    return false;
}

// Example: slot 7 with serial 3 gives (3 << 32) | 7.
TBookmark TVXCustomMemTable::bookmarkOf(const TMemRecord* rec)
{
    return TBookmark((quint64(rec->serial) << 32) | quint32(rec->slot));
}

TMemRecord* TVXCustomMemTable::recordOfBookmark(TBookmark bm) const
{
    return m_store->find(bm);
}

// One member's post or delete can change every member's rows, so each member marks its view for
// rebuild and is told.
void TVXCustomMemTable::markAllViewsDirty()
{
    for (TVXCustomMemTable* t : std::as_const(m_store->members)) {
        t->m_viewDirty = true;
        t->RecordsChanged();
    }
}

int TVXCustomMemTable::SlotCount() const
{
    return m_store->slotCount();
}

int TVXCustomMemTable::FreeSlotCount() const
{
    return m_store->freeCount();
}

int TVXCustomMemTable::BookmarkSlot(TBookmark bm) const
{
    const TMemRecord* r = recordOfBookmark(bm);
    return r ? r->slot : -1;
}

// ---------------------------------------------------------------------------------------------
// Structure

namespace {
// Accepts two contiguous ranges of the field type enumeration; types outside them cannot be
// stored.
bool typeSupported(TFieldType t)
{
    const int n = int(t);
    return (n >= ftString && n <= ftTypedBinary) || (n >= ftFixedChar && n <= ftArray);
}

// Walks the definitions depth first, counting every definition, child ones included, against
// MaxFieldDefs, and checks string, bytes and array sizes. The count is passed by pointer so that
// nested calls add to one total.
void checkDefList(const std::vector<TFieldDef>& defs, int* count)
{
    for (const TFieldDef& d : defs) {
        if (!typeSupported(d.DataType()))
            throw EMemTableError(QStringLiteral("Fielddef ") + d.Name() + QStringLiteral(" (") + d.DisplayName() +
                                 QStringLiteral(")") +
                                 QStringLiteral(" Datatype %1 not supported.)").arg(int(d.DataType())));
        if (++*count > TVXCustomMemTable::MaxFieldDefs)
            throw EMemTableError(QStringLiteral("Too many field definitions: a memory table holds at most %1")
                                     .arg(TVXCustomMemTable::MaxFieldDefs));
        if (IsStringType(d.DataType()) && (d.Size() < 0 || d.Size() > TVXCustomMemTable::MaxStringSize))
            throw EMemTableError(QStringLiteral("Fielddef %1: size %2 is out of range (0 to %3)")
                                     .arg(d.Name())
                                     .arg(d.Size())
                                     .arg(TVXCustomMemTable::MaxStringSize));
        if (d.DataType() == ftBytes && (d.Size() < 0 || d.Size() > TVXCustomMemTable::MaxBytesSize))
            throw EMemTableError(QStringLiteral("Fielddef %1: size %2 is out of range (0 to %3)")
                                     .arg(d.Name())
                                     .arg(d.Size())
                                     .arg(TVXCustomMemTable::MaxBytesSize));
        if (d.DataType() == ftArray) {
            if (d.Size() < 0 || d.Size() > TVXCustomMemTable::MaxFieldDefs)
                throw EMemTableError(QStringLiteral("Fielddef %1: size %2 is out of range").arg(d.Name()).arg(d.Size()));
            // An array's children are walked once per element. Example: an array of size 3 with 2
            // children adds 1 + 3 × 2 = 7 to the count.
            for (int i = 0; i < d.Size(); ++i)
                checkDefList(d.ChildDefs(), count);
        } else if (d.HasChildDefs()) {
            checkDefList(d.ChildDefs(), count);
        }
    }
}

// Folds wide strings into strings and BCD into currency, at every level of nesting.
void normaliseDefs(std::vector<TFieldDef>& defs)
{
    for (TFieldDef& d : defs) {
        if (d.DataType() == ftWideString)
            d.SetDataType(ftString);
        else if (d.DataType() == ftBCD)
            d.SetDataType(ftCurrency);
        normaliseDefs(d.ChildDefs());
    }
}
} // namespace

// Checks a copy of the definitions, so nothing is changed; `leafCount` receives the total that
// checkDefList reached.
void TVXCustomMemTable::checkDefs(int* leafCount) const
{
    int count = 0;
    std::vector<TFieldDef> defs(FieldDefs().begin(), FieldDefs().end());
    checkDefList(defs, &count);
    if (leafCount)
        *leafCount = count;
}

// Adds one extra byte per data field on top of its data size; calculated and lookup fields add
// nothing.
int TVXCustomMemTable::GetRecordSize() const
{
    int size = 0;
    for (const TField* f : FieldList())
        if (f->FieldKind() == fkData)
            size += f->DataSize() + 1;
    return size;
}

// Runs only while closed. Definitions come from the data fields when none exist, and they are
// normalised through a copy because FieldDefs is cleared and refilled. All indexes go, and data
// fields are removed so that open builds them from the definitions again.
void TVXCustomMemTable::CreateTable()
{
    CheckInactive();
    if (FieldDefs().IsEmpty()) {
        for (const TField* f : FieldList())
            if (f->FieldKind() == fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    {
        std::vector<TFieldDef> defs(FieldDefs().begin(), FieldDefs().end());
        normaliseDefs(defs);
        FieldDefs().Clear();
        for (const TFieldDef& d : defs)
            FieldDefs().AddFieldDef() = d;
    }
    DropIndexes();
    // Data fields come again from the definitions on open; calculated and lookup fields stay.
    std::vector<TField*> drop;
    // Fields are collected first and removed afterwards, so FieldList is not changed while it is
    // being walked.
    for (TField* f : FieldList())
        if (f->FieldKind() == fkData)
            drop.push_back(f);
    for (TField* f : drop)
        RemoveField(f);
}

void TVXCustomMemTable::DropFields()
{
    CheckInactive();
    RemoveAllFields();
}

// An attached table copies the owner's definitions, building them on the owner first when the
// owner is closed and has none.
void TVXCustomMemTable::InternalInitFieldDefs()
{
    if (m_attachedTo) {
        TVXCustomMemTable* owner = m_attachedTo;
        if (!owner->Active() && owner->FieldDefs().IsEmpty())
            owner->InternalInitFieldDefs();
        FieldDefs() = owner->FieldDefs();
        return;
    }
    if (FieldDefs().IsEmpty()) {
        for (const TField* f : FieldList())
            if (f->FieldKind() == fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
}

void TVXCustomMemTable::InternalOpen()
{
    // Limits first: nothing is laid out or stored for a table that cannot open.
    checkDefs(nullptr);
    // The store is reset to this width only when no other group member is open and no record lives
    // in it. Otherwise the records already there fix the width, and this table must agree.
    const int width = DataFieldCount();
    if (!groupHasOtherActive() && m_store->live() == 0) {
        m_store->clear();
        m_store->setWidth(width);
    } else if (m_store->width() != width) {
        throw EMemTableError(QStringLiteral("The field definitions differ from those of the attached table"));
    }
    // Index of the first autoincrement field, or -1 when there is none.
    m_autoIncField = -1;
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->DataType() == ftAutoInc) {
            m_autoIncField = i;
            break;
        }
    // Indexes: the row-order index and one per definition.
    m_current = m_rowOrder;
    // Walks backwards so that erasing does not shift the positions still to be visited; the
    // row-order index is kept and emptied.
    for (size_t i = m_indexes.size(); i-- > 0;)
        if (!m_indexes[i]->m_rowOrder)
            m_indexes.erase(m_indexes.begin() + long(i));
    m_rowOrder->clearEntries();
    m_rowOrder->m_ordered = true;
    m_rowOrder->m_position = 0;
    for (const TIndexDef& d : m_indexDefs)
        addIndex(d.Name(), d.Fields(), d.Options(), true);
    // Records already in the store, such as those of an open attached table, are put into every
    // index now.
    if (m_store->live() > 0)
        fillAllIndexes();
    // The current index.
    if (!m_indexFieldNames.isEmpty()) {
        // Field names take priority over an index name and must equal an index's field string
        // exactly; when nothing matches, the row order stays current.
        for (auto& ix : m_indexes)
            if (!ix->m_rowOrder && ix->m_fields == m_indexFieldNames) {
                m_current = ix.get();
                m_indexName = ix->m_name;
                break;
            }
    } else if (!m_indexName.isEmpty()) {
        const TVxIndex* ix = FindIndex(m_indexName);
        if (!ix)
            throw EMemTableError(QStringLiteral("Index %1 does not exist").arg(m_indexName));
        m_current = const_cast<TVxIndex*>(ix);
        m_indexFieldNames = ix->m_fields;
    }
    m_recalcOnIndex = false;
    for (const auto& p : m_current->m_parts)
        if (p.calc)
            m_recalcOnIndex = true;
    m_viewDirty = true;
    m_editRecord = NullBookmark;
    m_hasMasterKey = false;
    // The master key is taken at open only when the link field count equals the current index's
    // part count. Each master value is converted to the type of its index part, so comparisons see
    // one type.
    m_masterLink->build();
    if (m_masterLink->Active() && !m_masterLink->fields.empty() && !m_current->m_parts.empty() &&
        m_current->m_parts.size() == m_masterLink->fields.size()) {
        m_masterKey.clear();
        for (size_t i = 0; i < m_masterLink->fields.size(); ++i) {
            QVariant v;
            ConvertFieldValue(m_current->m_parts[i].type, 0, m_masterLink->fields[i]->Value(), &v);
            m_masterKey << v;
        }
        m_hasMasterKey = true;
    }
}

// Drops every index except the row order and empties it. The records themselves are cleared only
// when no other member of the group is open, since the members share them.
void TVXCustomMemTable::InternalClose()
{
    for (size_t i = m_indexes.size(); i-- > 0;)
        if (!m_indexes[i]->m_rowOrder)
            m_indexes.erase(m_indexes.begin() + long(i));
    m_rowOrder->clearEntries();
    m_rowOrder->m_ordered = true;
    m_current = m_rowOrder;
    m_view.clear();
    m_viewDirty = true;
    m_editRecord = NullBookmark;
    m_hasMasterKey = false;
    // The records stay while another table of the group is open.
    if (!groupHasOtherActive())
        m_store->clear();
}

// Empties every index of every member before clearing the store, because index entries point into
// the blocks that clear() frees. Members still browsing are then resynced onto the empty store.
// Controls are re-enabled whether this ends normally or throws.
void TVXCustomMemTable::EmptyTable()
{
    DisableControls();
    try {
        if (State() == dsEdit || State() == dsInsert)
            Cancel();
        for (TVXCustomMemTable* t : std::as_const(m_store->members)) {
            for (auto& ix : t->m_indexes) {
                ix->clearEntries();
                ix->m_ordered = true;
            }
            t->m_view.clear();
            t->m_viewDirty = true;
            t->RecordsChanged();
        }
        m_store->clear();
        // Iterates a copy of the member list, so a resync that changes membership does not disturb
        // the loop.
        for (TVXCustomMemTable* t : QList<TVXCustomMemTable*>(m_store->members))
            if (t != this && t->State() == dsBrowse)
                t->Resync(NullBookmark);
        if (Active()) {
            Resync(NullBookmark);
            First();
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

// ---------------------------------------------------------------------------------------------
// Indexes

const TVxIndex* TVXCustomMemTable::FindIndex(const QString& name) const
{
    // Names are compared without regard to letter case.
    for (const auto& ix : m_indexes)
        if (ix->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return ix.get();
    return nullptr;
}

// Resolves the index's field string into fields and parts; lookup fields and types outside the
// listed ranges are refused with DatabaseError. A part marked calc is not a stored field, so
// comparisons read it through RecordFieldValue instead of the value array.
void TVXCustomMemTable::buildFieldList(TVxIndex* ix)
{
    ix->m_fieldList.clear();
    ix->m_parts.clear();
    for (const QString& name : SplitFieldNames(ix->m_fields)) {
        TField* f = FieldByName(name);
        const int t = int(f->DataType());
        const bool kindOk = f->FieldKind() == fkData || f->FieldKind() == fkCalculated || f->FieldKind() == fkInternalCalc;
        const bool typeOk = (t >= ftString && t <= ftBytes) || t == ftAutoInc || (t >= ftFixedChar && t <= ftArray);
        if (!kindOk || !typeOk)
            DatabaseError(QStringLiteral("Can't index on field %1").arg(f->DisplayName()));
        ix->m_fieldList.push_back(f);
        ix->m_parts.push_back({f, f->DataType(), f->ValueIndex(), f->FieldKind() != fkData});
    }
    ix->rebuildKeys();
}

// The index is ordered at once only if the store is empty. Otherwise it stays unordered until
// refreshIndex() fills and sorts it, as InternalOpen and CreateIndexes do.
TVxIndex* TVXCustomMemTable::addIndex(const QString& name, const QString& fields, TIndexOptions options, bool sorted)
{
    auto ix = std::make_unique<TVxIndex>();
    ix->m_name = name;
    ix->m_fields = fields;
    ix->m_options = options;
    if (options.testFlag(ixDescending))
        ix->m_compareOptions |= coDescending;
    if (options.testFlag(ixCaseInsensitive))
        ix->m_compareOptions |= coCaseInsensitive;
    ix->m_sorted = sorted;
    ix->m_ordered = m_store->live() == 0;
    // Its place in m_indexes; UpdateIndexes renumbers positions after removals.
    ix->m_position = int(m_indexes.size());
    buildFieldList(ix.get());
    m_indexes.push_back(std::move(ix));
    return m_indexes.back().get();
}

// Compares the first nParts parts in order, and the first difference decides. The index's
// descending flag flips the sign here, which is why callers strip coDescending from the options
// they pass. An nParts below the part count compares on a prefix of the key.
int TVXCustomMemTable::compareRecords(const TVxIndex& ix, const QVariant* a, const QVariant* b, TCompareOptions opts,
                                      size_t nParts)
{
    const bool desc = ix.m_options.testFlag(ixDescending);
    for (size_t i = 0; i < nParts; ++i) {
        const TVxIndex::Part& p = ix.m_parts[i];
        int c;
        if (!p.calc)
            c = zdata::compareValues(p.type, a[p.valueIndex], b[p.valueIndex], opts);
        else
            c = zdata::compareValues(p.type, RecordFieldValue(a, p.field), RecordFieldValue(b, p.field), opts);
        if (c != 0)
            return desc ? -c : c;
    }
    return 0;
}

// Uses a stable sort, so records with equal keys keep the order they had in m_entries.
void TVXCustomMemTable::sortIndex(TVxIndex* ix)
{
    auto& e = ix->m_entries;
    const TCompareOptions opts = ix->m_compareOptions & ~TCompareOptions(coDescending);
    // For a single numeric field, each record's key is read once into a small array that is then
    // sorted, instead of reading two records' values per comparison.
    if (ix->m_parts.size() == 1 && !ix->m_parts[0].calc && singleNumericKey(ix->m_parts[0].type)) {
        const TVxIndex::Part p = ix->m_parts[0];
        const bool desc = ix->m_options.testFlag(ixDescending);
        struct Key {
            qint64 key;      // nulls: below every value
            TMemRecord* rec;
            bool null;
        };
        std::vector<Key> keys;
        keys.reserve(e.size());
        for (TMemRecord* r : e) {
            const QVariant& v = r->values()[p.valueIndex];
            keys.push_back(v.isValid() ? Key{numericKey(p.type, v), r, false} : Key{0, r, true});
        }
        // Nulls sort first when ascending and last when descending, and two nulls are equal.
        // Example: ascending [5, null, 2] becomes [null, 2, 5]; descending, it becomes [5, 2,
        // null].
        auto less = [desc](const Key& a, const Key& b) {
            if (a.null || b.null) {
                if (a.null == b.null)
                    return false;
                return desc ? b.null : a.null;
            }
            return desc ? b.key < a.key : a.key < b.key;
        };
        std::stable_sort(keys.begin(), keys.end(), less);
        ix->m_keys.clear();
        ix->m_keyed = true;
        ix->m_keys.reserve(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            e[i] = keys[i].rec;
            // Nulls take NullKey in the key array. A real value equal to NullKey would be taken
            // for null, so in that case the array is dropped and searches compare records.
            const qint64 k = keys[i].null ? NullKey : keys[i].key;
            if (!keys[i].null && k == NullKey)
                ix->m_keyed = false;
            ix->m_keys.push_back({k, keys[i].rec});
        }
        if (!ix->m_keyed)
            ix->m_keys.clear();
    } else {
        const size_t n = ix->m_parts.size();
        std::stable_sort(e.begin(), e.end(), [&](const TMemRecord* a, const TMemRecord* b) {
            return compareRecords(*ix, a->values(), b->values(), opts, n) < 0;
        });
        // On the general path, the key array is built from the sorted entries if this index
        // qualifies.
        ix->rebuildKeys();
    }
    ix->m_ordered = true;
}

// Refills the index from every live record and sorts it when it is a sorted, non-row-order index.
// A unique index with two adjacent equal records then throws.
void TVXCustomMemTable::refreshIndex(TVxIndex* ix)
{
    auto& e = ix->m_entries;
    ix->clearEntries();
    ix->m_ordered = false;
    // Equal keys keep the row order when the row-order index is complete, else slot order.
    if (!ix->m_rowOrder && m_rowOrder->m_ordered && int(m_rowOrder->m_entries.size()) == m_store->live()) {
        e = m_rowOrder->m_entries;
    } else {
        e.reserve(size_t(m_store->slotCount()));
        for (TMemRecord* r : m_store->slotList())
            if (r)
                e.push_back(r);
    }
    // The row order, an unsorted index or an empty one is complete as filled. The row-order index
    // itself is always refilled in slot order.
    if (ix->m_rowOrder || !ix->m_sorted || e.empty()) {
        ix->rebuildKeys();
        ix->m_ordered = true;
        return;
    }
    sortIndex(ix);
    if (ix->m_options.testFlag(ixUnique)) {
        const TCompareOptions opts = ix->m_compareOptions & ~TCompareOptions(coDescending);
        for (size_t i = 1; i < e.size(); ++i)
            if (compareRecords(*ix, e[i - 1]->values(), e[i]->values(), opts, ix->m_parts.size()) == 0)
                throw EMemTableError(QStringLiteral("Duplicate index value. Operation aborted."));
    }
}

// The row order is refreshed first, so the other indexes can start from it.
void TVXCustomMemTable::fillAllIndexes()
{
    refreshIndex(m_rowOrder);
    for (auto& ix : m_indexes)
        if (!ix->m_rowOrder)
            refreshIndex(ix.get());
}

// Finds a position in the index for key values laid out like a record. In search mode it returns
// the first equal entry or -1. In insert mode it returns the position after the last entry not
// above the key, or -1 meaning append. Example: ascending keys [1,3,3,5]: search 3 gives 1, insert
// 3 gives 3, insert 7 gives -1.
int TVXCustomMemTable::keySearch(TVxIndex& ix, const QVariant* key, bool insertMode)
{
    auto& e = ix.m_entries;
    const TCompareOptions opts = ix.m_compareOptions & ~TCompareOptions(coDescending);
    const size_t n = ix.m_parts.size();
    qint64 k;
    // The key path needs an ordered, keyed index and a key value that converts; it then
    // binary-searches 8-byte keys instead of reading records.
    if (ix.m_keyed && ix.m_ordered && !ix.m_rowOrder && ix.keyOf(key, &k)) {
        const auto& keys = ix.m_keys;
        const bool desc = ix.m_options.testFlag(ixDescending);
        if (insertMode) {
            auto it = desc ? std::upper_bound(keys.begin(), keys.end(), k, [](qint64 x, const TVxIndex::KeyEntry& e) { return x > e.key; })
                           : std::upper_bound(keys.begin(), keys.end(), k, [](qint64 x, const TVxIndex::KeyEntry& e) { return x < e.key; });
            return it == keys.end() ? -1 : int(it - keys.begin());
        }
        const int pos = ix.keyLowerBound(k);
        return size_t(pos) < keys.size() && keys[size_t(pos)].key == k ? pos : -1;
    }
    if (insertMode) {
        // An unordered index or the row order has no key order to keep, so new entries are
        // appended.
        if (!ix.m_ordered || ix.m_rowOrder)
            return -1;
        // After every equal key: equal keys keep the order they were entered in.
        auto it = std::upper_bound(e.begin(), e.end(), key, [&](const QVariant* k, const TMemRecord* r) {
            return compareRecords(ix, k, r->values(), opts, n) < 0;
        });
        return it == e.end() ? -1 : int(it - e.begin());
    }
    // An unordered index is scanned linearly for the first equal record.
    if (!ix.m_ordered) {
        for (size_t i = 0; i < e.size(); ++i)
            if (compareRecords(ix, e[i]->values(), key, opts, n) == 0)
                return int(i);
        return -1;
    }
    // The first of equal keys.
    auto it = std::lower_bound(e.begin(), e.end(), key, [&](const TMemRecord* r, const QVariant* k) {
        return compareRecords(ix, r->values(), k, opts, n) < 0;
    });
    if (it != e.end() && compareRecords(ix, (*it)->values(), key, opts, n) == 0)
        return int(it - e.begin());
    return -1;
}

int TVXCustomMemTable::findInList(const std::vector<TMemRecord*>& list, const TMemRecord* rec) const
{
    auto it = std::find(list.begin(), list.end(), rec);
    return it == list.end() ? -1 : int(it - list.begin());
}

// Finds a record's position in `list`, which is either the index's own entries or a filtered view
// of them. The search goes by the record's current values, so a caller that changes values must
// look the record up first, as maintainChange does.
int TVXCustomMemTable::findRecordPosition(const TVxIndex& ix, const std::vector<TMemRecord*>& list, const TMemRecord* rec)
{
    if (list.empty())
        return -1;
    if (list.back() == rec)   // an appended record: found without reading the others
        return int(list.size() - 1);
    qint64 k;
    // The key array runs parallel to m_entries only, so this path is limited to that list; the run
    // of equal keys is scanned for the pointer.
    if (&list == &ix.m_entries && ix.m_keyed && ix.m_ordered && !ix.m_rowOrder && ix.keyOf(rec->values(), &k)) {
        const auto& keys = ix.m_keys;
        for (size_t i = size_t(ix.keyLowerBound(k)); i < keys.size() && keys[i].key == k; ++i)
            if (keys[i].rec == rec)
                return int(i);
        return findInList(list, rec);
    }
    // A sorted list of more than 20 entries is binary-searched to the first equal key, and the
    // equal run is scanned. Smaller lists and misses fall through to a linear scan.
    if (!ix.m_rowOrder && ix.m_ordered && list.size() > 20 && !ix.m_parts.empty()) {
        const TCompareOptions opts = ix.m_compareOptions & ~TCompareOptions(coDescending);
        const size_t n = ix.m_parts.size();
        auto it = std::lower_bound(list.begin(), list.end(), rec, [&](const TMemRecord* r, const TMemRecord* k) {
            return compareRecords(ix, r->values(), k->values(), opts, n) < 0;
        });
        for (; it != list.end(); ++it) {
            if (*it == rec)
                return int(it - list.begin());
            if (compareRecords(ix, (*it)->values(), rec->values(), opts, n) != 0)
                break;
        }
    } else if (ix.m_rowOrder && ix.m_ordered) {
        // While slots were handed out in order, the row order is slot order.
        auto it = std::lower_bound(list.begin(), list.end(), rec,
                                   [](const TMemRecord* r, const TMemRecord* k) { return r->slot < k->slot; });
        if (it != list.end() && *it == rec)
            return int(it - list.begin());
    }
    return findInList(list, rec);
}

// Throws if any unique, maintained index of any open member with indexes enabled already holds a
// record equal to `values`, other than `editing`. From the first equal entry, an ordered index
// stops at the first different record; an unordered one is scanned to its end, since equal records
// need not be adjacent.
void TVXCustomMemTable::checkUnique(const QVariant* values, const TMemRecord* editing)
{
    for (TVXCustomMemTable* t : std::as_const(m_store->members)) {
        if (t->State() == dsInactive || !t->m_enableIndexes)
            continue;
        for (auto& ix : t->m_indexes) {
            if (ix->m_rowOrder || !ix->Maintained() || !ix->m_options.testFlag(ixUnique))
                continue;
            const TCompareOptions opts = ix->m_compareOptions & ~TCompareOptions(coDescending);
            const size_t n = ix->m_parts.size();
            const int pos = t->keySearch(*ix, values, false);
            if (pos < 0)
                continue;
            for (size_t i = size_t(pos); i < ix->m_entries.size(); ++i) {
                const TMemRecord* r = ix->m_entries[i];
                if (t->compareRecords(*ix, r->values(), values, opts, n) != 0) {
                    if (ix->m_ordered)
                        break;
                    continue;
                }
                if (r != editing)
                    throw EMemTableError(QStringLiteral("Duplicate index value. Operation aborted."));
            }
        }
    }
}

// Adds a new record to every index of every open member. An index that is not maintained, or whose
// table has indexes disabled, gets no entry and is marked unordered, so refreshIndex() refills it
// from the store.
void TVXCustomMemTable::maintainInsert(TMemRecord* rec, int viewPos)
{
    for (TVXCustomMemTable* t : std::as_const(m_store->members)) {
        if (t->State() == dsInactive)
            continue;
        for (auto& ixp : t->m_indexes) {
            TVxIndex* ix = ixp.get();
            if (!t->m_enableIndexes || !ix->Maintained()) {
                ix->m_ordered = false;
                continue;
            }
            auto& e = ix->m_entries;
            // The row order appends unless this table's current index is the row order and a row
            // was given; then the record goes at that row. With filtering on, the row is a view
            // row. Example: view [A,C] over row order [A,B,C,D]: row 1 inserts before C at 2, row
            // 2 inserts after C at 3.
            if (ix->m_rowOrder) {
                size_t pos = e.size();
                if (t == this && ix == m_current && viewPos >= 0) {
                    if (!filteringActive()) {
                        pos = std::min(size_t(viewPos), e.size());
                    } else {
                        const auto& view = rows();
                        if (size_t(viewPos) < view.size()) {
                            const int p = findInList(e, view[size_t(viewPos)]);
                            pos = p < 0 ? e.size() : size_t(p);
                        } else if (!view.empty()) {
                            const int p = findInList(e, view.back());
                            pos = p < 0 ? e.size() : size_t(p) + 1;
                        }
                    }
                }
                // Entered out of slot order, the record is found by a scan when the search by
                // slot misses it.
                ix->insertEntry(pos, rec);
                continue;
            }
            if (!ix->m_ordered) {
                ix->insertEntry(e.size(), rec);
                continue;
            }
            // The record goes after every equal key, so equal keys keep their entry order; -1
            // means append.
            const int pos = t->keySearch(*ix, rec->values(), true);
            ix->insertEntry(pos < 0 ? e.size() : size_t(pos), rec);
        }
    }
}

// Moves the edited record in every index whose key the edit changes, then writes the new values
// into the record. The row order and indexes whose key is unchanged keep their entries where they
// are.
void TVXCustomMemTable::maintainChange(TMemRecord* rec, const QVariant* newValues)
{
    struct Job {
        TVXCustomMemTable* t;
        TVxIndex* ix;
        int pos;
    };
    std::vector<Job> jobs;
    // Find every entry first: a failure changes nothing.
    for (TVXCustomMemTable* t : std::as_const(m_store->members)) {
        if (t->State() == dsInactive)
            continue;
        for (auto& ixp : t->m_indexes) {
            TVxIndex* ix = ixp.get();
            if (ix->m_rowOrder)
                continue;
            if (!t->m_enableIndexes || !ix->Maintained())
                continue;
            const TCompareOptions opts = ix->m_compareOptions & ~TCompareOptions(coDescending);
            // Compares against the old values, which are still in the record at this point.
            if (t->compareRecords(*ix, rec->values(), newValues, opts, ix->m_parts.size()) == 0)
                continue;   // the key did not change: the record keeps its place
            const int pos = t->findRecordPosition(*ix, ix->m_entries, rec);
            if (pos < 0)
                throw EMemTableError(QStringLiteral("Could'nt perform operation since key fields changed."));
            jobs.push_back({t, ix, pos});
        }
    }
    // Unmaintained indexes are not moved, so the new values may break their order; they are
    // flagged for refreshIndex().
    for (TVXCustomMemTable* t : std::as_const(m_store->members)) {
        if (t->State() == dsInactive)
            continue;
        for (auto& ixp : t->m_indexes)
            if (!ixp->m_rowOrder && (!t->m_enableIndexes || !ixp->Maintained()))
                ixp->m_ordered = false;
    }
    // Each job is on a different index, so erasing one leaves the positions recorded for the
    // others valid.
    for (const Job& j : jobs)
        j.ix->eraseEntry(size_t(j.pos));
    // The values go in before re-insertion, so keySearch places the record by its new key.
    QVariant* v = rec->values();
    for (int i = 0; i < m_store->width(); ++i)
        v[i] = newValues[i];
    for (const Job& j : jobs) {
        // An unordered index just gets the entry at its end.
        const int pos = j.ix->m_ordered ? j.t->keySearch(*j.ix, v, true) : -1;
        j.ix->insertEntry(pos < 0 ? j.ix->m_entries.size() : size_t(pos), rec);
    }
}

void TVXCustomMemTable::maintainDelete(TMemRecord* rec)
{
    // Every index of every table of the group, maintained or not: no entry may outlive its record.
    for (TVXCustomMemTable* t : std::as_const(m_store->members)) {
        for (auto& ixp : t->m_indexes) {
            auto& e = ixp->m_entries;
            if (e.empty())
                continue;
            // Must run before release(), because finding the entry compares the record's values,
            // which release() destroys.
            const int pos = t->findRecordPosition(*ixp, e, rec);
            if (pos >= 0)
                ixp->eraseEntry(size_t(pos));
        }
    }
}

// Switching needs browse mode and keeps the cursor on the same record through its bookmark; a null
// index means the row order. An unordered sorted index is refilled before use.
void TVXCustomMemTable::switchIndex(TVxIndex* ix)
{
    if (!ix)
        ix = m_rowOrder;
    if (ix == m_current)
        return;
    TBookmark keep = NullBookmark;
    if (Active()) {
        CheckBrowseMode();
        keep = GetBookmark();
    }
    if (ix->m_rowOrder) {
        m_indexFieldNames.clear();
        m_indexName.clear();
    } else {
        m_indexFieldNames = ix->m_fields;
        m_indexName = ix->m_name;
    }
    m_current = ix;
    m_recalcOnIndex = false;
    for (const auto& p : ix->m_parts)
        if (p.calc)
            m_recalcOnIndex = true;
    m_viewDirty = true;
    if (Active()) {
        if (!ix->m_ordered && ix->m_sorted)
            refreshIndex(ix);
        Resync(keep);
    }
}

// While closed, the string is only stored for InternalOpen to resolve, and the index name is
// cleared so the two do not conflict. While open, the string must equal an index's field string
// exactly; a string that matches no index leaves the current index as it was.
void TVXCustomMemTable::SetIndexFieldNames(const QString& names)
{
    if (!Active()) {
        m_indexFieldNames = names;
        if (!names.isEmpty())
            m_indexName.clear();
        return;
    }
    if (names.isEmpty()) {
        switchIndex(m_rowOrder);
        return;
    }
    for (auto& ix : m_indexes)
        if (!ix->m_rowOrder && ix->m_fields == names) {
            switchIndex(ix.get());
            return;
        }
}

// While open, an unknown name throws; while closed, the name is checked at the next open.
void TVXCustomMemTable::SetIndexName(const QString& name)
{
    if (!Active()) {
        m_indexName = name;
        if (!name.isEmpty())
            m_indexFieldNames.clear();
        return;
    }
    if (name.isEmpty()) {
        switchIndex(m_rowOrder);
        return;
    }
    const TVxIndex* ix = FindIndex(name);
    if (!ix)
        throw EMemTableError(QStringLiteral("Index %1 does not exist").arg(name));
    switchIndex(const_cast<TVxIndex*>(ix));
}

// Brings the indexes in line with m_indexDefs. It removes indexes with no definition (the row
// order stays), adds missing ones while open, renumbers positions, refreshes any unordered index,
// then resyncs to the saved bookmark.
void TVXCustomMemTable::UpdateIndexes()
{
    const TBookmark keep = Active() ? GetBookmark() : NullBookmark;
    for (size_t i = m_indexes.size(); i-- > 0;) {
        TVxIndex* ix = m_indexes[i].get();
        if (ix->m_rowOrder || m_indexDefs.IndexOf(ix->m_name) >= 0)
            continue;
        if (ix == m_current) {
            m_current = m_rowOrder;
            m_indexFieldNames.clear();
            m_indexName.clear();
        }
        m_indexes.erase(m_indexes.begin() + long(i));
    }
    if (Active()) {
        for (const TIndexDef& d : m_indexDefs) {
            bool have = false;
            for (const auto& ix : m_indexes)
                if (ix->m_name.compare(d.Name(), Qt::CaseInsensitive) == 0)
                    have = true;
            if (!have)
                addIndex(d.Name(), d.Fields(), d.Options(), true);
        }
    }
    for (size_t i = 0; i < m_indexes.size(); ++i)
        m_indexes[i]->m_position = int(i);
    for (auto& ix : m_indexes)
        if (!ix->m_ordered)
            refreshIndex(ix.get());
    m_viewDirty = true;
    if (Active())
        Resync(keep);
}

void TVXCustomMemTable::DropIndexes()
{
    const TBookmark keep = Active() ? GetBookmark() : NullBookmark;
    // The index names are cleared only if some index other than the row order was current.
    const bool wasCurrent = m_current != m_rowOrder;
    for (size_t i = m_indexes.size(); i-- > 0;)
        if (!m_indexes[i]->m_rowOrder)
            m_indexes.erase(m_indexes.begin() + long(i));
    m_current = m_rowOrder;
    if (wasCurrent) {
        m_indexFieldNames.clear();
        m_indexName.clear();
    }
    // While open the row-order index keeps the records in view; a closed table has none.
    if (!Active()) {
        m_rowOrder->clearEntries();
        m_rowOrder->m_ordered = true;
    }
    m_viewDirty = true;
    if (Active())
        Resync(keep);
}

// Rebuilds the indexes from m_indexDefs. A closed table only drops them, and InternalOpen creates
// them on open.
void TVXCustomMemTable::CreateIndexes()
{
    DropIndexes();
    if (!Active())
        return;
    for (const TIndexDef& d : m_indexDefs) {
        TVxIndex* ix = addIndex(d.Name(), d.Fields(), d.Options(), true);
        if (!ix->m_ordered)
            refreshIndex(ix);
    }
}

// Checks only the current index's fields; the row order has none, because its field list is never
// built.
bool TVXCustomMemTable::IsIndexField(const TField* field) const
{
    const auto& l = m_current->m_fieldList;
    return std::find(l.begin(), l.end(), field) != l.end();
}

// ---------------------------------------------------------------------------------------------
// Rows, filter and master

bool TVXCustomMemTable::filteringActive() const
{
    // Filtering is on for a filter, or for a master key that can be applied: the link is active,
    // master fields are set, and the current index has parts to compare.
    if (FilterActive())
        return true;
    return m_hasMasterKey && m_masterLink->Active() && !m_masterFields.isEmpty() && !m_current->m_parts.empty();
}

// Without filtering, the current index's entries are the rows themselves. With filtering, the rows
// are a view of the entries that pass, rebuilt only after something marked it dirty.
const std::vector<TMemRecord*>& TVXCustomMemTable::rows() const
{
    if (!filteringActive())
        return m_current->m_entries;
    if (m_viewDirty)
        rebuildView();
    return m_view;
}

// Compares as many leading index parts with the master key as both have, case-sensitively and
// ascending; with no usable master key every record passes.
bool TVXCustomMemTable::masterAccepts(const TMemRecord* rec)
{
    if (!(m_hasMasterKey && m_masterLink->Active() && !m_masterFields.isEmpty()))
        return true;
    const size_t n = std::min(size_t(m_masterKey.size()), m_current->m_parts.size());
    for (size_t i = 0; i < n; ++i) {
        const TVxIndex::Part& p = m_current->m_parts[i];
        const QVariant v = p.calc ? RecordFieldValue(rec->values(), p.field) : rec->values()[p.valueIndex];
        if (zdata::compareValues(p.type, v, m_masterKey[int(i)], {}) != 0)
            return false;
    }
    return true;
}

void TVXCustomMemTable::rebuildView() const
{
    auto* self = const_cast<TVXCustomMemTable*>(this);
    std::vector<TMemRecord*> view;
    view.reserve(m_current->m_entries.size());
    // The view keeps the current index's order among the records that pass both the master key and
    // the filter.
    for (TMemRecord* r : m_current->m_entries)
        if (self->masterAccepts(r) && self->RecordAccepted(r->values()))
            view.push_back(r);
    m_view.swap(view);
    m_viewDirty = false;
}

int TVXCustomMemTable::InternalRecordCount() const
{
    return int(rows().size());
}

const QVariant* TVXCustomMemTable::InternalRowValues(int row) const
{
    // When keyed and unfiltered, m_keys[row] points at the same record as m_entries[row], so
    // rows() is not needed.
    if (m_current->m_keyed && !filteringActive() && row >= 0 && size_t(row) < m_current->m_keys.size())
        return m_current->m_keys[size_t(row)].rec->values();   // the cache line a search just read
    const auto& r = rows();
    return row >= 0 && size_t(row) < r.size() ? r[size_t(row)]->values() : nullptr;
}

TBookmark TVXCustomMemTable::InternalRowBookmark(int row) const
{
    const auto& r = rows();
    return row >= 0 && size_t(row) < r.size() ? bookmarkOf(r[size_t(row)]) : NullBookmark;
}

// The record must still live with the same serial; its position is then found in the current rows,
// giving -1 when it is gone or hidden.
int TVXCustomMemTable::InternalBookmarkRow(TBookmark bm) const
{
    const TMemRecord* rec = recordOfBookmark(bm);
    if (!rec)
        return -1;
    return const_cast<TVXCustomMemTable*>(this)->findRecordPosition(*m_current, rows(), rec);
}

void TVXCustomMemTable::InternalFilterChanged()
{
    // The view is rebuilt on its next read rather than here.
    m_viewDirty = true;
}

void TVXCustomMemTable::InternalRefresh()
{
    m_viewDirty = true;
}

// Link and index part counts must agree. Each master value is converted to its index part's type,
// and the cursor then goes to the first matching record.
void TVXCustomMemTable::masterChanged()
{
    if (!m_masterLink->Active() || m_masterLink->fields.empty())
        return;
    if (m_current->m_parts.size() != m_masterLink->fields.size())
        DatabaseError(QStringLiteral("Number of masterfields doesn't correspond to number of indexfields."));
    QVariantList key;
    for (size_t i = 0; i < m_masterLink->fields.size(); ++i) {
        QVariant v;
        ConvertFieldValue(m_current->m_parts[i].type, 0, m_masterLink->fields[i]->Value(), &v);
        key << v;
    }
    CheckBrowseMode();
    m_masterKey = key;
    m_hasMasterKey = true;
    m_viewDirty = true;
    Resync(NullBookmark);
    First();
}

void TVXCustomMemTable::masterDisabled()
{
    if (!Active())
        return;
    m_hasMasterKey = false;
    m_viewDirty = true;
    Resync(NullBookmark);
    First();
}

TDataSource* TVXCustomMemTable::MasterSource() const
{
    return m_masterLink->DataSource();
}

void TVXCustomMemTable::SetMasterSource(TDataSource* source)
{
    if (source && source->DataSet() == this)
        DatabaseError(QStringLiteral("Selfreferencing master/detail relations not allowed."), this);
    if (!source && Active()) {
        m_masterLink->SetDataSource(nullptr);
        return;
    }
    m_masterLink->SetDataSource(source);
}

// Applies at once to an open table: a usable link filters again, otherwise a master key in use is
// dropped.
void TVXCustomMemTable::SetMasterFields(const QString& names)
{
    m_masterFields = names;
    m_masterLink->fieldNames = names;
    m_masterLink->build();
    if (Active()) {
        if (m_masterLink->Active() && !m_masterLink->fields.empty()) {
            masterChanged();
        } else if (m_hasMasterKey) {
            masterDisabled();
        }
    }
}

// Presets a new record's index fields from the master fields, pairing them in order, before the
// dataset's own new-record handling runs.
void TVXCustomMemTable::DoOnNewRecord()
{
    if (m_masterLink->Active() && !m_masterLink->fields.empty()) {
        const size_t n = std::min(m_masterLink->fields.size(), m_current->m_fieldList.size());
        for (size_t i = 0; i < n; ++i)
            m_current->m_fieldList[i]->SetValue(m_masterLink->fields[i]->Value());
    }
    TDataSet::DoOnNewRecord();
}

// ---------------------------------------------------------------------------------------------
// Editing

void TVXCustomMemTable::InternalEdit(int row)
{
    // The record is held by bookmark rather than by pointer. If another group member deletes it
    // meanwhile, InternalPost finds nothing and throws instead of writing into a released record.
    const auto& r = rows();
    m_editRecord = row >= 0 && size_t(row) < r.size() ? bookmarkOf(r[size_t(row)]) : NullBookmark;
}

void TVXCustomMemTable::InternalInsert()
{
    m_editRecord = NullBookmark;
}

void TVXCustomMemTable::InternalCancel()
{
    m_editRecord = NullBookmark;
}

int TVXCustomMemTable::InternalPost(int row, bool inserting, const QVariant* values)
{
    TMemRecord* rec = nullptr;
    if (inserting) {
        // Uniqueness is checked before anything is stored, so a duplicate leaves the store and
        // indexes untouched.
        checkUnique(values, nullptr);
        rows();   // the view the insert position refers to
        rec = m_store->allocate(values);
        maintainInsert(rec, row);
    } else {
        rec = recordOfBookmark(m_editRecord);
        if (!rec)
            throw EMemTableError(QStringLiteral("The record being edited no longer exists"));
        checkUnique(values, rec);
        maintainChange(rec, values);
    }
    m_editRecord = NullBookmark;
    markAllViewsDirty();
    // The result is the record's row in the current rows, or -1 when the filter or master key
    // hides it.
    return findRecordPosition(*m_current, rows(), rec);
}

int TVXCustomMemTable::InternalCursorAfterPost(int oldRow, int recordRow) const
{
    // The cursor keeps its position in the current index: a record whose new key moved it
    // elsewhere leaves the cursor on the record now at the old position.
    (void)recordRow;
    return oldRow;
}

// Removes the record from all indexes while its values still exist, then releases it. Its bookmark
// stops matching because the slot is emptied and the serial zeroed.
void TVXCustomMemTable::InternalDelete(int row)
{
    const auto& r = rows();
    if (row < 0 || size_t(row) >= r.size())
        DatabaseError(QStringLiteral("Record not found"), this);
    TMemRecord* rec = r[size_t(row)];
    maintainDelete(rec);
    m_store->release(rec);
    markAllViewsDirty();
}

void TVXCustomMemTable::DoAfterPost()
{
    // Other browsing members are refreshed only when auto refresh is on and the store is shared. A
    // copy of the member list is iterated so that a refresh which changes membership does not
    // disturb the loop.
    if (m_attachedAutoRefresh && m_store->members.size() > 1) {
        for (TVXCustomMemTable* t : QList<TVXCustomMemTable*>(m_store->members))
            if (t != this && t->State() == dsBrowse)
                t->Refresh();
    }
    TDataSet::DoAfterPost();
}

void TVXCustomMemTable::DoAfterDelete()
{
    // Same rule as after a post, applied after a delete.
    if (m_attachedAutoRefresh && m_store->members.size() > 1) {
        for (TVXCustomMemTable* t : QList<TVXCustomMemTable*>(m_store->members))
            if (t != this && t->State() == dsBrowse)
                t->Refresh();
    }
    TDataSet::DoAfterDelete();
}

// ---------------------------------------------------------------------------------------------
// Search

void TVXCustomMemTable::KeyError(const QString& message) const
{
    throw EMemTableError(message);
}

int TVXCustomMemTable::InternalFindKey(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                                       TCompareOptions options)
{
    // Returns the row of the first record whose leading fields equal keyValues, or -1 when there
    // is none.
    const auto& list = rows();
    const TVxIndex& ix = *m_current;
    // The index serves the search only when its order is the search's order: an ordered
    // index on these fields (in this order) that compares letter case as asked.
    bool useIndex = !ix.m_rowOrder && ix.m_ordered && keyFields.size() <= ix.m_parts.size() &&
                    (options.testFlag(coCaseInsensitive) == ix.m_compareOptions.testFlag(coCaseInsensitive));
    for (size_t i = 0; useIndex && i < keyFields.size(); ++i)
        if (ix.m_parts[i].field != keyFields[i])
            useIndex = false;
    // The key array is used only when the rows are the entries themselves (no filter) and the
    // search is on one stored field.
    if (useIndex && &list == &ix.m_entries && ix.m_keyed && keyFields.size() == 1 && keyFields[0]->FieldKind() == fkData) {
        // The key array: one 8-byte key per step; the first of equal keys.
        qint64 key;
        if (ix.m_ordered && ix.keyOfValue(keyValues[0], &key)) {
            const int pos = ix.keyLowerBound(key);
            return size_t(pos) < ix.m_keys.size() && ix.m_keys[size_t(pos)].key == key ? pos : -1;
        }
    }
    const size_t k = keyFields.size();
    auto keyCompare = [&](const TMemRecord* r) {   // key against record, as zdata::compareValues(key, value)
        for (size_t i = 0; i < k; ++i) {
            const TField* f = keyFields[i];
            const int c = f->FieldKind() == fkData
                              ? zdata::compareValues(f->DataType(), keyValues[int(i)], r->values()[f->ValueIndex()], options)
                              : zdata::compareValues(f->DataType(), keyValues[int(i)], RecordFieldValue(r->values(), f), options);
            if (c != 0)
                return c;
        }
        return 0;
    };
    if (useIndex) {
        const bool desc = ix.m_options.testFlag(ixDescending);
        // The first entry that is not below the key in the index's order.
        auto it = std::partition_point(list.begin(), list.end(), [&](const TMemRecord* r) {
            for (size_t i = 0; i < k; ++i) {
                const TField* f = keyFields[i];
                int c = f->FieldKind() == fkData
                            ? zdata::compareValues(f->DataType(), keyValues[int(i)], r->values()[f->ValueIndex()], options)
                            : zdata::compareValues(f->DataType(), keyValues[int(i)], RecordFieldValue(r->values(), f), options);
                if (c != 0) {
                    if (desc)
                        c = -c;
                    return c > 0;   // the record sorts before the key
                }
            }
            return false;
        });
        if (it != list.end() && keyCompare(*it) == 0)
            return int(it - list.begin());
        return -1;
    }
    // Linear fallback: the first row in the current order that equals the key.
    for (size_t r = 0; r < list.size(); ++r)
        if (keyCompare(list[r]) == 0)
            return int(r);
    return -1;
}

// Refuses a null bookmark, and one that BookmarkRow cannot place in the current rows, before the
// dataset moves.
void TVXCustomMemTable::GotoBookmark(TBookmark bm)
{
    CheckActive();
    if (bm == NullBookmark)
        throw EMemTableError(QStringLiteral("Bookmark %1 not found.").arg(-200));
    if (BookmarkRow(bm) < 0)
        throw EMemTableError(QStringLiteral("Bookmark %1 not found.").arg(bm));
    TDataSet::GotoBookmark(bm);
}

// ---------------------------------------------------------------------------------------------
// Attached tables

void TVXCustomMemTable::SetAttachedTo(TVXCustomMemTable* table)
{
    // Attachment is one level deep: a table cannot attach to one that is itself attached, and a
    // table with attachments cannot attach. The table is closed and detached onto a fresh store of
    // its own, then joins the owner's store and copies its definitions.
    if (table == m_attachedTo)
        return;
    if (table == this)
        throw EMemTableError(QStringLiteral("Cant attach memorytable to it self."));
    if (table && table->m_attachedTo)
        throw EMemTableError(QStringLiteral("Cant attach to another table which itself is an attachment."));
    if (table && !m_attachedTables.isEmpty())
        throw EMemTableError(QStringLiteral("Cant attach a memorytable that has tables attached to it."));
    Close();
    if (m_attachedTo) {
        m_attachedTo->m_attachedTables.removeAll(this);
        m_store->members.removeAll(this);
        m_attachedTo = nullptr;
        ensureOwnStore();
    }
    if (!table)
        return;
    m_store->members.removeAll(this);
    m_store = table->m_store;
    m_store->members.append(this);
    table->m_attachedTables.append(this);
    m_attachedTo = table;
    if (!table->Active() && table->FieldDefs().IsEmpty())
        table->InternalInitFieldDefs();
    FieldDefs() = table->FieldDefs();
}

// ---------------------------------------------------------------------------------------------
// Copying

int TVXCustomMemTable::CopyRecords(TDataSet* source, TVXCustomMemTable* dest, int count)
{
    // Copies each source record into `dest` by appending and posting, matching data fields by
    // name. count <= 0 copies all. A record refused by OnSaveRecord is skipped and not counted;
    // one refused by OnLoadRecord is cancelled but still counted. Save handlers run only when this
    // table is the source, load handlers only when it is the destination.
    if (!source || !dest || source == static_cast<TDataSet*>(dest))
        return 0;
    // map[i] holds the source field index for destination field i, -1 to skip the field, or -2 for
    // a lookup field (also skipped). Autoincrement fields are skipped when the values are set.
    std::vector<int> map;
    for (int i = 0; i < dest->FieldCount(); ++i) {
        const TField* f = dest->Fields(i);
        if (f->FieldKind() == fkLookup) {
            map.push_back(-2);
            continue;
        }
        // Calculated fields get their values from OnCalcFields; only data fields are copied.
        if (f->FieldKind() != fkData || !typeSupported(f->DataType()) || f->DataType() == ftADT || f->DataType() == ftArray) {
            map.push_back(-1);
            continue;
        }
        const TField* s = source->FindField(f->FieldName());
        map.push_back(s ? s->Index() : -1);
    }
    const bool fromThis = source == static_cast<TDataSet*>(this);
    const bool intoThis = dest == this;
    int copied = 0;
    source->First();
    while (!source->Eof()) {
        if (fromThis && OnSaveRecord) {
            bool accept = true;
            OnSaveRecord(this, accept);
            if (!accept) {
                source->Next();
                continue;
            }
        }
        dest->Append();
        try {
            for (int i = 0; i < dest->FieldCount(); ++i) {
                TField* df = dest->Fields(i);
                if (fromThis && OnSaveField)
                    OnSaveField(this, i, i < source->FieldCount() ? source->Fields(i) : nullptr);
                const int m = map[size_t(i)];
                if (m >= 0 && df->DataType() != ftAutoInc)
                    df->SetValue(source->Fields(m)->Value());
                if (intoThis && OnLoadField)
                    OnLoadField(this, i, df);
            }
            bool accept = true;
            if (intoThis && OnLoadRecord)
                OnLoadRecord(this, accept);
            if (accept)
                dest->Post();
            else
                dest->Cancel();
        } catch (...) {
            // Any failure cancels the half-filled append before rethrowing.
            if (dest->State() == dsInsert)
                dest->Cancel();
            throw;
        }
        source->Next();
        ++copied;
        if (count > 0 && copied >= count)
            break;
    }
    return copied;
}

int TVXCustomMemTable::LoadFromDataSet(TDataSet* source, TVXCustomMemTable* dest, int count)
{
    // Runs CopyRecords with nine of this table's event handlers swapped for default-constructed
    // ones. The destructor swaps them back, so the handlers return even when copying throws.
    struct Saved {
        TVXCustomMemTable* t;
        TDataSetNotifyEvent afterInsert, afterEdit, beforeEdit, afterDelete, beforeDelete, afterPost, beforePost,
            afterScroll, beforeScroll;
        explicit Saved(TVXCustomMemTable* table) : t(table)
        {
            std::swap(afterInsert, t->AfterInsert);
            std::swap(afterEdit, t->AfterEdit);
            std::swap(beforeEdit, t->BeforeEdit);
            std::swap(afterDelete, t->AfterDelete);
            std::swap(beforeDelete, t->BeforeDelete);
            std::swap(afterPost, t->AfterPost);
            std::swap(beforePost, t->BeforePost);
            std::swap(afterScroll, t->AfterScroll);
            std::swap(beforeScroll, t->BeforeScroll);
        }
        ~Saved()
        {
            std::swap(afterInsert, t->AfterInsert);
            std::swap(afterEdit, t->AfterEdit);
            std::swap(beforeEdit, t->BeforeEdit);
            std::swap(afterDelete, t->AfterDelete);
            std::swap(beforeDelete, t->BeforeDelete);
            std::swap(afterPost, t->AfterPost);
            std::swap(beforePost, t->BeforePost);
            std::swap(afterScroll, t->AfterScroll);
            std::swap(beforeScroll, t->BeforeScroll);
        }
    } saved(this);
    return CopyRecords(source, dest, count);
}

// ---------------------------------------------------------------------------------------------
// Loading files: records go straight into the store when nothing could observe or refuse a
// single append (no handlers, no required or calculated fields, no filter, master or attached
// tables); the readers then rebuild the indexes once.

bool TVXCustomMemTable::canAppendDirectly() const
{
    // Besides the conditions above, the table must be in browse state with only plain data fields:
    // none required, none with validate or change handlers, and none of ADT or array type.
    if (State() != dsBrowse || OnLoadField || OnLoadRecord || BeforeInsert || AfterInsert || BeforePost ||
        AfterPost || OnNewRecord || BeforeScroll || AfterScroll || OnPostError || FilterActive() ||
        m_store->members.size() != 1 || (m_masterLink && m_masterLink->Active()))
        return false;
    if (DataFieldCount() != FieldCount())
        return false;
    for (const TField* f : FieldList())
        if (f->FieldKind() != fkData || f->Required() || f->OnValidate || f->OnChange || f->DataType() == ftADT ||
            f->DataType() == ftArray)
            return false;
    return true;
}

QVariant* TVXCustomMemTable::beginDirectRecord()
{
    // Only one direct record may be pending at a time; the caller fills the returned values in
    // place, then ends or abandons it.
    Q_ASSERT(!m_directRecord);
    m_directRecord = m_store->allocate();
    return m_directRecord->values();
}

void TVXCustomMemTable::abandonDirectRecord()
{
    // The pending record was never put in an index, so releasing it is enough; without a pending
    // record this does nothing.
    if (m_directRecord)
        m_store->release(m_directRecord);
    m_directRecord = nullptr;
}

void TVXCustomMemTable::endDirectRecord()
{
    TMemRecord* rec = m_directRecord;
    m_directRecord = nullptr;
    // The record goes to the end of the row order, whatever slot it took; the other indexes are
    // rebuilt once after the load.
    for (auto& ix : m_indexes) {
        if (ix->m_rowOrder && ix->m_ordered)
            ix->insertEntry(ix->m_entries.size(), rec);
        else
            ix->m_ordered = false;
    }
    markAllViewsDirty();
    RecordsChanged();
}

// ---------------------------------------------------------------------------------------------
// Blobs

std::unique_ptr<TVXBlobStream> TVXCustomMemTable::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    return std::make_unique<TVXBlobStream>(field, mode);
}

// Opens on a copy of the field's bytes, run through OnDecompressBlobStream when the table has one;
// write mode instead starts empty and clears the field. Without a current record or edit state,
// m_hasSlot is false, and the stream is an empty buffer that never writes back. Writing modes need
// edit or insert state and a writable field, though read-only is allowed while the table loads.
TVXBlobStream::TVXBlobStream(TField* field, TBlobStreamMode mode) : m_field(field), m_mode(mode)
{
    if (!field->IsBlob())
        DatabaseError(QStringLiteral("Field %1 is not a blob field").arg(field->DisplayName()));
    TDataSet* ds = field->DataSet();
    auto* table = dynamic_cast<TVXCustomMemTable*>(ds);
    m_hasSlot = ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert || ds->ActiveRow() >= 0);
    open(QIODevice::ReadWrite);
    if (!m_hasSlot)
        return;
    if (mode != bmRead) {
        const bool loading = table && table->Loading();
        if (!loading && field->ReadOnly())
            DatabaseError(QStringLiteral("Field %1 is read only").arg(field->DisplayName()));
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            DatabaseError(QStringLiteral("Dataset is not in edit mode."));
    }
    if (mode == bmWrite) {
        Truncate();
        return;
    }
    const QByteArray bytes = field->AsBytes();
    if (table && table->OnDecompressBlobStream) {
        // The handler reads a copy, so the field's bytes are left as they were.
        QByteArray copy = bytes;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        QByteArray out;
        QBuffer outBuf(&out);
        outBuf.open(QIODevice::WriteOnly);
        table->OnDecompressBlobStream(&in, &outBuf);
        buffer() = out;
    } else {
        buffer() = bytes;
    }
    seek(0);
}

// Writes back only if something was written. A destructor must not throw, so failures become
// warnings.
TVXBlobStream::~TVXBlobStream()
{
    if (m_modified) {
        try {
            saveBlob();
        } catch (const std::exception& e) {
            qWarning("TVXBlobStream: %s", e.what());
        } catch (...) {
            qWarning("TVXBlobStream: write-back failed");
        }
    }
}

void TVXBlobStream::Truncate()
{
    buffer().clear();
    seek(0);
    if (m_hasSlot)
        m_field->Clear();
    m_modified = true;
}

qint64 TVXBlobStream::writeData(const char* data, qint64 len)
{
    // Any write through a stream not opened for reading marks it for write-back, even a write of
    // zero bytes.
    const qint64 n = QBuffer::writeData(data, len);
    if (m_mode != bmRead)
        m_modified = true;
    return n;
}

// An empty buffer clears the field rather than storing empty bytes; otherwise the bytes go through
// OnCompressBlobStream when it is set.
void TVXBlobStream::saveBlob()
{
    if (!m_hasSlot)
        return;
    QByteArray bytes = data();
    if (bytes.isEmpty()) {
        m_field->Clear();
        return;
    }
    auto* table = dynamic_cast<TVXCustomMemTable*>(m_field->DataSet());
    if (table && table->OnCompressBlobStream) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QByteArray out;
        QBuffer outBuf(&out);
        outBuf.open(QIODevice::WriteOnly);
        table->OnCompressBlobStream(&in, &outBuf);
        bytes = out;
    }
    m_field->SetAsBytes(bytes);
}
