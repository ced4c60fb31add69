#pragma once

// The memory table: an in-memory dataset with indexes kept in step,
// key search, Locate/Lookup, a record filter, master/detail, tables attached to one record
// store, copying from other datasets, and the table's two file formats (uVxMemTableFiles.cpp).
//
// Records live in a record store: slots of fixed-size blocks (a small header and one QVariant
// per data field), reused last in, first out; strings and blobs inside are implicitly shared
// values, so a record buffer and the stored record share their bytes until one is written.
// Guarantees worth knowing:
// - a bookmark is the record's identity (slot and a creation serial), not an index position;
// - blobs are shared values: cancelling an edit keeps the old bytes, a cancelled insert leaves
//   nothing behind;
// - Locate, Lookup and FindRecord see only the records the filter and the master link show;
// - a key search uses an index only when its comparison matches the options, and finds the
//   first of equal keys;
// - a delete removes the record from every index, also while EnableIndexes is false;
// - attached tables share a reference-counted store: the records stay while any table of the
//   group is open, emptying clears every table's indexes, and destroying the owner leaves the
//   others a working store;
// - limits (field count, field types and sizes) are checked before anything is stored.

#include "uDataSet.h"

#include <QBuffer>

#include <memory>
#include <vector>

class TVXCustomMemTable;
class TMemStore;
struct TMemRecord;

// Raised with the memory table's own messages.
class EMemTableError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

enum TVxMemTableCompareOption { mtcoDescending = 0x1, mtcoCaseInsensitive = 0x2, mtcoPartialKey = 0x4 };
using TVxMemTableCompareOptions = TCompareOptions;   // same bits as TCompareOption

enum TVxMemTableSaveFlag : quint16 {
    mtfSaveData = 0x1, mtfSaveCalculated = 0x2, mtfSaveLookup = 0x4, mtfSaveNonVisible = 0x8,
    mtfSaveBlobs = 0x10, mtfSaveDef = 0x20, mtfSaveIndexDef = 0x40, mtfSkipRest = 0x80,
    mtfSaveFiltered = 0x100, mtfSaveInLocalFormat = 0x200
};
Q_DECLARE_FLAGS(TVxMemTableSaveFlags, TVxMemTableSaveFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVxMemTableSaveFlags)

enum TVxMemTablePersistentSaveFormat { mtsfBinary = 0, mtsfCSV = 1 };
enum TVxMemTableStorageType { mtstText = 3, mtstBinary = 4 };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// One index of a memory table.
class TVxIndex {
public:
    const QString& Name() const { return m_name; }
    // Field names separated by ';' (empty for the row-order index).
    const QString& Fields() const { return m_fields; }
    TIndexOptions Options() const { return m_options; }
    TCompareOptions CompareOptions() const { return m_compareOptions; }
    int EntryCount() const { return int(m_entries.size()); }
    bool IsOrdered() const { return m_ordered; }
    bool IsSorted() const { return m_sorted; }
    bool IsRowOrder() const { return m_rowOrder; }
    int Position() const { return m_position; }
    const std::vector<TField*>& FieldList() const { return m_fieldList; }
    // The bookmark of the record at an entry position.
    TBookmark EntryBookmark(int pos) const;
    bool Maintained() const { return !m_options.testFlag(ixNonMaintained); }

private:
    friend class TVXCustomMemTable;
    struct Part {
        const TField* field;
        TFieldType type;
        int valueIndex;
        bool calc;
    };
    // Entry changes keep the key array in step.
    void insertEntry(size_t pos, TMemRecord* rec);
    void eraseEntry(size_t pos);
    void clearEntries();
    void rebuildKeys();
    bool keyOf(const QVariant* values, qint64* key) const { return keyOfValue(values[m_parts[0].valueIndex], key); }
    bool keyOfValue(const QVariant& value, qint64* key) const;
    int keyLowerBound(qint64 key) const;
    QString m_name;
    QString m_fields;
    TIndexOptions m_options;
    TCompareOptions m_compareOptions;
    std::vector<TMemRecord*> m_entries;
    std::vector<TField*> m_fieldList;
    std::vector<Part> m_parts;
    // A single-field index of an integer, date or money field keeps its keys beside the
    // entries (null: the lowest key), so that searches read 8 bytes per step, not a record.
    // Each key sits beside its record's reference, so a found key needs no second look-up.
    struct KeyEntry {
        qint64 key;
        TMemRecord* rec;
    };
    bool m_keyed = false;
    std::vector<KeyEntry> m_keys;
    bool m_ordered = true;
    bool m_sorted = false;
    bool m_rowOrder = false;
    int m_position = 0;
};

// A stream over one blob field of the current record. Reading starts with
// the field's bytes; a stream that was written stores its bytes into the field when it is
// destroyed (an empty stream makes the field null).
class TVXBlobStream : public QBuffer {
public:
    TVXBlobStream(TField* field, TBlobStreamMode mode);
    ~TVXBlobStream() override;
    void Truncate();
    bool IsModified() const { return m_modified; }

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    void saveBlob();
    TField* m_field;
    TBlobStreamMode m_mode;
    bool m_modified = false;
    bool m_hasSlot = false;
};

class TVXCustomMemTable : public TDataSet {
public:
    using TSWOnLoadRecord = std::function<void(TDataSet* dataSet, bool& accept)>;
    using TSWOnSaveRecord = std::function<void(TDataSet* dataSet, bool& accept)>;
    using TSWOnLoadField = std::function<void(TDataSet* dataSet, int fieldNo, TField* field)>;
    using TSWOnSaveField = std::function<void(TDataSet* dataSet, int fieldNo, TField* field)>;
    // The handler reads the first device and writes the second.
    using TSWOnCompress = std::function<void(QIODevice* uncompressed, QIODevice* compressed)>;
    using TSWOnDeCompress = std::function<void(QIODevice* compressed, QIODevice* decompressed)>;
    using TSWOnSave = std::function<void(TDataSet* dataSet, TVxMemTableStorageType storageType, QIODevice* stream)>;
    using TSWOnLoad = TSWOnSave;

    // At most this many field definitions (children counted).
    static constexpr int MaxFieldDefs = 256;
    // Longest String/FixedChar/WideString definition (characters) and Bytes definition (bytes).
    static constexpr int MaxStringSize = 8192;
    static constexpr int MaxBytesSize = 65535;
    // The slot list never grows beyond this.
    static constexpr qint64 MaxSlots = 0x7FFFFFD0;
    static const QString RowOrderIndexName;   // "__MT__ROWORDER"

    TVXCustomMemTable();
    ~TVXCustomMemTable() override;

    // --- structure
    // (Re)creates the structure of a closed table from FieldDefs (filled from the persistent
    // data fields when empty; WideString becomes String, BCD Currency); drops every index but
    // the row-order index and creates the indexes of IndexDefs. Calculated and lookup fields
    // are kept.
    void CreateTable();
    // Cancels an edit, empties every index (of every table sharing the store) and frees every
    // record; the table is then on its (empty) first record.
    void EmptyTable();
    // Frees the data fields of a closed table (used by loaders).
    void DropFields();
    // Sum over the data fields of data bytes + 1 (the nominal record layout: text size + 1,
    // SmallInt/Word/Boolean 2, Integer 4, Float/Currency/dates/LargeInt 8, blobs 4).
    int GetRecordSize() const;

    // --- indexes
    TIndexDefs& IndexDefs() { return m_indexDefs; }
    const TIndexDefs& IndexDefs() const { return m_indexDefs; }
    void SetIndexDefs(const TIndexDefs& defs) { m_indexDefs = defs; }
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names);
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString& name);
    bool EnableIndexes() const { return m_enableIndexes; }
    void SetEnableIndexes(bool v) { m_enableIndexes = v; }
    bool RecalcOnIndex() const { return m_recalcOnIndex; }
    void UpdateIndexes();
    void DropIndexes();
    void CreateIndexes();
    int IndexCount() const { return int(m_indexes.size()); }
    const TVxIndex* Index(int i) const { return m_indexes[size_t(i)].get(); }
    const TVxIndex* FindIndex(const QString& name) const;
    const TVxIndex* CurrentIndex() const { return m_current; }

    // --- master/detail
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    QString MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString& names);
    TDataSource* MasterDataSource() const override { return MasterSource(); }

    // --- attached tables
    TVXCustomMemTable* AttachedTo() const { return m_attachedTo; }
    void SetAttachedTo(TVXCustomMemTable* table);
    bool AttachedAutoRefresh() const { return m_attachedAutoRefresh; }
    void SetAttachedAutoRefresh(bool v) { m_attachedAutoRefresh = v; }
    // Tables attached to this one.
    QList<TVXCustomMemTable*> AttachedTables() const { return m_attachedTables; }

    // --- copying: copies up to count records (all for 0 or less) of source into
    // dest, from source's first record; returns how many were copied.
    int CopyRecords(TDataSet* source, TVXCustomMemTable* dest, int count = 0);
    // CopyRecords with this table's edit, insert, delete, post and scroll events switched off.
    int LoadFromDataSet(TDataSet* source, TVXCustomMemTable* dest, int count = 0);

    // --- blobs
    std::unique_ptr<TVXBlobStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

    // --- record store (inspection)
    // Slots ever handed out while the table (group) was open: the slot list's length.
    int SlotCount() const;
    // Slots of deleted records waiting for reuse.
    int FreeSlotCount() const;
    // The slot of the record a bookmark names, -1 when it names none.
    int BookmarkSlot(TBookmark bm) const;

    // Bookmark errors with the table's messages ("Bookmark %d not found.").
    void GotoBookmark(TBookmark bm) override;

    // --- files (uVxMemTableFiles.cpp). The text format is line-oriented and GB18030 at the
    // boundary, so files of the older programs read; the binary format is the component-stream
    // encoding ("TPF0", tagged little-endian values, 80-bit extended floats). Formatting is
    // fixed and passed explicitly: nothing process-wide changes while a file is written or read.
    // Readers check every length and count against the bytes left before they allocate; a damaged
    // file raises EMemTableError and leaves the table's settings (Filtered, Persistent,
    // EnableIndexes, control updates, loading mark) as they were.
    void SaveToStream(QIODevice* stream, TVxMemTableSaveFlags flags);
    void SaveToBinaryStream(QIODevice* stream, TVxMemTableSaveFlags flags);
    void LoadFromStream(QIODevice* stream);
    void LoadFromBinaryStream(QIODevice* stream);
    // Through the save routine: a failed save (a full disk too) keeps the old file byte for byte
    // and raises EMemTableError naming the file and the cause.
    void SaveToFile(const QString& fileName, TVxMemTableSaveFlags flags);
    void SaveToBinaryFile(const QString& fileName, TVxMemTableSaveFlags flags);
    void LoadFromFile(const QString& fileName);
    void LoadFromBinaryFile(const QString& fileName);

    // --- stored properties
    QString SortFields() const { return m_sortFields; }
    void SetSortFields(const QString& v) { m_sortFields = v; }
    TVxMemTableCompareOptions SortOptions() const { return m_sortOptions; }
    void SetSortOptions(TVxMemTableCompareOptions v) { m_sortOptions = v; }
    QString PersistentFile() const { return m_persistentFile; }
    void SetPersistentFile(const QString& v) { m_persistentFile = v; }
    bool Persistent() const { return m_persistent; }
    void SetPersistent(bool v) { m_persistent = v; }
    TVxMemTableSaveFlags CommaTextOptions() const { return m_commaTextOptions; }
    void SetCommaTextOptions(TVxMemTableSaveFlags v) { m_commaTextOptions = v; }
    TVxMemTableSaveFlags PersistentSaveOptions() const { return m_persistentSaveOptions; }
    void SetPersistentSaveOptions(TVxMemTableSaveFlags v) { m_persistentSaveOptions = v; }
    TVxMemTablePersistentSaveFormat PersistentSaveFormat() const { return m_persistentSaveFormat; }
    void SetPersistentSaveFormat(TVxMemTablePersistentSaveFormat v) { m_persistentSaveFormat = v; }
    // Always empty: filtering is done by OnFilterRecord only.
    QString Filter() const { return QString(); }

    TSWOnLoadRecord OnLoadRecord;
    TSWOnSaveRecord OnSaveRecord;
    TSWOnLoadField OnLoadField;
    TSWOnSaveField OnSaveField;
    TSWOnCompress OnCompressSave, OnCompressBlobStream;
    TSWOnDeCompress OnDecompressLoad, OnDecompressBlobStream;
    TSWOnSave OnSave;
    TSWOnLoad OnLoad;

protected:
    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    const QVariant* InternalRowValues(int row) const override;
    TBookmark InternalRowBookmark(int row) const override;
    int InternalBookmarkRow(TBookmark bm) const override;
    void InternalEdit(int row) override;
    void InternalInsert() override;
    void InternalCancel() override;
    int InternalPost(int row, bool inserting, const QVariant* values) override;
    void InternalDelete(int row) override;
    void InternalRefresh() override;
    void InternalFilterChanged() override;
    int InternalCursorAfterPost(int oldRow, int recordRow) const override;
    int InternalFindKey(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                        TCompareOptions options) override;
    [[noreturn]] void KeyError(const QString& message) const override;
    bool IsIndexField(const TField* field) const override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void DoAfterPost() override;
    void DoAfterDelete() override;
    void DoOnNewRecord() override;

private:
    class MasterLink;
    friend class MasterLink;
    friend class TVXBlobStream;
    friend class TMemLoadSink;

    // files
    bool canAppendDirectly() const;
    // A record filled in place by a load: its values (null) until it joins the table at the end
    // of the row order, or is given up.
    QVariant* beginDirectRecord();
    void endDirectRecord();
    void abandonDirectRecord();
    void writeText(QIODevice* out, TVxMemTableSaveFlags flags);
    void writeBinary(QIODevice* out, TVxMemTableSaveFlags flags);
    void readText(const QByteArray& bytes);
    void readBinary(const QByteArray& bytes);

    // store
    void ensureOwnStore();
    bool groupHasOtherActive() const;
    QList<TVXCustomMemTable*> groupMembers() const;
    TMemRecord* recordOfBookmark(TBookmark bm) const;
    static TBookmark bookmarkOf(const TMemRecord* rec);
    void markAllViewsDirty();
    void checkDefs(int* leafCount) const;

    // indexes
    TVxIndex* addIndex(const QString& name, const QString& fields, TIndexOptions options, bool sorted);
    void buildFieldList(TVxIndex* ix);
    void refreshIndex(TVxIndex* ix);
    void sortIndex(TVxIndex* ix);
    void switchIndex(TVxIndex* ix);
    void fillAllIndexes();
    int compareRecords(const TVxIndex& ix, const QVariant* a, const QVariant* b, TCompareOptions opts, size_t nParts);
    int keySearch(TVxIndex& ix, const QVariant* key, bool insertMode);
    int findRecordPosition(const TVxIndex& ix, const std::vector<TMemRecord*>& list, const TMemRecord* rec);
    int findInList(const std::vector<TMemRecord*>& list, const TMemRecord* rec) const;
    void checkUnique(const QVariant* values, const TMemRecord* editing);
    void maintainInsert(TMemRecord* rec, int viewPos);
    void maintainChange(TMemRecord* rec, const QVariant* newValues);
    void maintainDelete(TMemRecord* rec);

    // rows
    bool filteringActive() const;
    const std::vector<TMemRecord*>& rows() const;
    void rebuildView() const;
    bool masterAccepts(const TMemRecord* rec);

    // master/detail
    void masterChanged();
    void masterDisabled();

    std::shared_ptr<TMemStore> m_store;
    TMemRecord* m_directRecord = nullptr;   // see beginDirectRecord
    TIndexDefs m_indexDefs;
    std::vector<std::unique_ptr<TVxIndex>> m_indexes;
    TVxIndex* m_rowOrder = nullptr;
    TVxIndex* m_current = nullptr;
    QString m_indexFieldNames;
    QString m_indexName;
    bool m_enableIndexes = true;
    bool m_recalcOnIndex = false;
    mutable std::vector<TMemRecord*> m_view;
    mutable bool m_viewDirty = true;
    TBookmark m_editRecord = NullBookmark;
    int m_autoIncField = -1;

    std::unique_ptr<MasterLink> m_masterLink;
    QString m_masterFields;
    QVariantList m_masterKey;
    bool m_hasMasterKey = false;

    TVXCustomMemTable* m_attachedTo = nullptr;
    QList<TVXCustomMemTable*> m_attachedTables;
    bool m_attachedAutoRefresh = true;

    QString m_sortFields;
    TVxMemTableCompareOptions m_sortOptions;
    QString m_persistentFile;
    bool m_persistent = false;
    TVxMemTableSaveFlags m_commaTextOptions = mtfSaveData;
    TVxMemTableSaveFlags m_persistentSaveOptions = TVxMemTableSaveFlags(mtfSaveData) | mtfSaveNonVisible;
    TVxMemTablePersistentSaveFormat m_persistentSaveFormat = mtsfBinary;
};

// The published memory table; no behaviour of its own.
class TVxMemTable : public TVXCustomMemTable {
public:
    using TVXCustomMemTable::TVXCustomMemTable;
};
