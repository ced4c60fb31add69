#pragma once

// The dataset layer: fields, field and index definitions, the cursor dataset, the data source
// and the data link (TField/TDataSet/TDataSource/TDataLink). The SQL dataset (uSqlDataSet)
// and the memory table (uVxMemTable) implement it. Sources: uFieldValues.cpp (types, value
// conversion and comparison), uDataSetFields.cpp (definitions and fields), uDataSet.cpp (the
// cursor dataset), uDataSetLinks.cpp (data source and data links).
//
// The model. A dataset shows its records in rows 0 .. RowCount()-1, in its current order,
// filter applied. The cursor stands on one row (RecNo() = row + 1). Fields read the record
// the dataset's state selects: the stored record of the cursor row while browsing, the edit
// buffer while editing or inserting, the record being tested while filtering, and so on.
// While a record is being inserted it is shown as a row of its own at the cursor (RowCount()
// is RecordCount() + 1 then), as data-aware grids show it.
//
// Grids and other views may read any row without moving the cursor: SetDisplayRow(row) (or
// TDataLink::SetActiveRecord, or the TDisplayRowScope guard) makes the fields read that row
// until it is reset.
//
// A dataset may read its records a page at a time (the SQL dataset's paged mode): its rows are
// then the records read so far, and more are read when the cursor moves past the last one, a
// search needs them or a view asks for them (FetchMore); TotalCount and TotalSum give the
// figures of all records without reading them.
//
// Values are QVariant in one canonical type per field type (see TField); null is an invalid
// QVariant. Every record is a compact vector of such values; strings and blobs are shared
// (implicitly shared QString/QByteArray), so copying a record never copies text or bytes.

#include "uAbort.h"
#include "uMoney.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TDataSet;
class TDataSource;
class TDataLink;
class TField;

// ---------------------------------------------------------------------------------------------
// Errors

// A dataset error. what() is the UTF-8 form of message().
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Raises EDatabaseError; with a dataset that has a name the text is "name: message".
[[noreturn]] void DatabaseError(const QString& message, const TDataSet* dataSet = nullptr);


// ---------------------------------------------------------------------------------------------
// Types

// Field data types; the numbers are those the memory table's files use.
enum TFieldType : int {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5,
    ftFloat = 6, ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11,
    ftBytes = 12, ftVarBytes = 13, ftAutoInc = 14, ftBlob = 15, ftMemo = 16, ftGraphic = 17,
    ftFmtMemo = 18, ftParadoxOle = 19, ftDBaseOle = 20, ftTypedBinary = 21, ftCursor = 22,
    ftFixedChar = 23, ftWideString = 24, ftLargeint = 25, ftADT = 26, ftArray = 27,
    ftReference = 28, ftDataSet = 29, ftOraBlob = 30, ftOraClob = 31, ftVariant = 32,
    ftInterface = 33, ftIDispatch = 34, ftGuid = 35, ftTimeStamp = 36, ftFMTBcd = 37
};

// The type's name as the memory table's files write it ("String", "SmallInt", ...); empty
// beyond the list.
QString FieldTypeName(TFieldType type);
// The type of a name of that list (exact, case-sensitive); ftUnknown for anything else.
TFieldType FieldTypeFromName(const QString& name);
// String, FixedChar, WideString (and Guid): text values held in fixed sizes.
bool IsStringType(TFieldType type);
// VarBytes, Blob, Memo, Graphic, FmtMemo, ParadoxOle, dBaseOle, TypedBinary, OraBlob, OraClob.
bool IsBlobType(TFieldType type);
// SmallInt, Integer, Word, AutoInc, LargeInt, Float, Currency, BCD, FMTBcd.
bool IsNumericType(TFieldType type);

// The canonical value type of each field type (the QVariant a field holds):
//   String, FixedChar, WideString, Guid, Memo, FmtMemo, OraClob  -> QString
//   SmallInt, Integer, Word, AutoInc                             -> int
//   LargeInt                                                     -> qlonglong
//   Boolean                                                      -> bool
//   Float                                                        -> double
//   Currency, BCD, FMTBcd                                        -> TMoney (exact, 4 places)
//   Date -> QDate, Time -> QTime, DateTime, TimeStamp -> QDateTime (see WallDateTime)
//   Bytes, VarBytes, Blob, Graphic, the OLE types, TypedBinary, OraBlob -> QByteArray
//   Variant                                                      -> the value as given
// Converts `value` to the canonical type of `type`: null, an invalid value and (for every
// type but the text types) empty text give null; a String of size > 0 is cut to `size`
// characters. Text is parsed with the fixed formats of TField::SetAsString. A value that
// cannot be converted gives false (and *out is left null).
bool ConvertFieldValue(TFieldType type, int size, const QVariant& value, QVariant* out);

// The canonical value of a date-time field: the date and the time of day as written, in no
// time zone. It is kept in UTC so that building, comparing and reading it never goes through
// the machine's zone: a local time can be missing or doubled around a daylight-saving change,
// and each local conversion reads the zone's file. Any QDateTime a field is given becomes this
// form with the same date and time of day.
QDateTime WallDateTime(QDate date, QTime time);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TIndexOption {
    ixPrimary = 0x1, ixUnique = 0x2, ixDescending = 0x4, ixCaseInsensitive = 0x8,
    ixExpression = 0x10, ixNonMaintained = 0x20
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

// What an OnPostError/OnEditError/OnDeleteError handler decides.
enum TDataAction { daFail, daAbort, daRetry };

// A stable identity of a record within its dataset: it keeps naming the same record after
// inserts, deletes, re-sorts and index switches, and becomes invalid (BookmarkValid false)
// when that record is deleted or the dataset closed or re-read. NullBookmark names none.
using TBookmark = qint64;
inline constexpr TBookmark NullBookmark = -1;

// Options of a value comparison (the memory table's TVxMemTableCompareOptions).
enum TCompareOption { coDescending = 0x1, coCaseInsensitive = 0x2, coPartialKey = 0x4 };
Q_DECLARE_FLAGS(TCompareOptions, TCompareOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCompareOptions)

// Compares two canonical values of one field type: below, equal to or above zero. Null is
// below every value, two nulls are equal. Text compares by code points, ignoring case under
// coCaseInsensitive; under coPartialKey the second value is first cut to the length of the
// first (the key), so a key matches every value that begins with it. Booleans: false below
// true. Numbers, dates and times by value. Blobs and other types: equal. coDescending is not
// applied here (callers negate).
int CompareFieldValues(TFieldType type, const QVariant& a, const QVariant& b, TCompareOptions options = {});

// Field names separated by ';': trimmed, empty parts dropped.
QStringList SplitFieldNames(const QString& names);

// ---------------------------------------------------------------------------------------------
// Field definitions

class TFieldDef {
public:
    TFieldDef() = default;
    TFieldDef(const QString& name, TFieldType type, int size = 0, bool required = false)
        : m_name(name), m_type(type), m_size(size), m_required(required) {}

    const QString& Name() const { return m_name; }
    void SetName(const QString& v) { m_name = v; }
    TFieldType DataType() const { return m_type; }
    void SetDataType(TFieldType v) { m_type = v; }
    int Size() const { return m_size; }
    void SetSize(int v) { m_size = v; }
    bool Required() const { return m_required; }
    void SetRequired(bool v) { m_required = v; }
    int Precision() const { return m_precision; }
    void SetPrecision(int v) { m_precision = v; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    // The name messages use for a definition (its name).
    QString DisplayName() const { return m_name; }
    // Children of an ADT definition; the element definition of an Array (laid out Size times).
    std::vector<TFieldDef>& ChildDefs() { return m_children; }
    const std::vector<TFieldDef>& ChildDefs() const { return m_children; }
    bool HasChildDefs() const { return !m_children.empty(); }
    bool operator==(const TFieldDef&) const = default;

private:
    QString m_name;
    TFieldType m_type = ftUnknown;
    int m_size = 0;
    bool m_required = false;
    int m_precision = 0;
    bool m_readOnly = false;
    std::vector<TFieldDef> m_children;
};

// A list of definitions, found by name without regard to case.
template <class TDef>
class TDefList {
public:
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TDef& operator[](int i) { return m_items[size_t(i)]; }
    const TDef& operator[](int i) const { return m_items[size_t(i)]; }
    TDef& Items(int i) { return m_items[size_t(i)]; }
    const TDef& Items(int i) const { return m_items[size_t(i)]; }
    void Clear() { m_items.clear(); }
    void Delete(int i) { m_items.erase(m_items.begin() + i); }
    int IndexOf(const QString& name) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].Name().compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    const TDef* Find(const QString& name) const
    {
        const int i = IndexOf(name);
        return i < 0 ? nullptr : &m_items[size_t(i)];
    }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    bool operator==(const TDefList&) const = default;

protected:
    std::vector<TDef> m_items;
};

class TFieldDefs : public TDefList<TFieldDef> {
public:
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    TFieldDef& AddFieldDef() { m_items.emplace_back(); return m_items.back(); }
    bool operator==(const TFieldDefs&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Index definitions

class TIndexDef {
public:
    TIndexDef() = default;
    TIndexDef(const QString& name, const QString& fields, TIndexOptions options = {})
        : m_name(name), m_fields(fields), m_options(options) {}

    const QString& Name() const { return m_name; }
    void SetName(const QString& v) { m_name = v; }
    // Field names separated by ';'.
    const QString& Fields() const { return m_fields; }
    void SetFields(const QString& v) { m_fields = v; }
    TIndexOptions Options() const { return m_options; }
    void SetOptions(TIndexOptions v) { m_options = v; }
    QString DisplayName() const { return m_name; }
    bool operator==(const TIndexDef&) const = default;

private:
    QString m_name;
    QString m_fields;
    TIndexOptions m_options;
};

class TIndexDefs : public TDefList<TIndexDef> {
public:
    TIndexDef& Add(const QString& name, const QString& fields, TIndexOptions options = {});
    bool operator==(const TIndexDefs&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Fields

// One column of a dataset. A field belongs to its dataset, which creates and frees it: the
// fields of the definitions ("default fields") live from Open to Close; fields added while
// the dataset is closed (AddField, AddCalcField, AddLookupField: "persistent fields") live
// until they are removed or the dataset is destroyed, and data fields among them are bound
// to the definition of their name on each Open.
//
// Value access reads and writes the record the dataset's state selects (see TDataSet).
// Setters convert to the field's canonical type (ConvertFieldValue) and raise EDatabaseError
// for a value that does not convert, a dataset that is not being edited or a read-only field.
class TField {
public:
    using TFieldNotifyEvent = std::function<void(TField* sender)>;
    // Text := the text shown (DisplayText true) or edited (false) for the field's value.
    using TFieldGetTextEvent = std::function<void(TField* sender, QString& text, bool displayText)>;
    using TFieldSetTextEvent = std::function<void(TField* sender, const QString& text)>;

    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;
    virtual ~TField();

    // --- identity and structure
    TDataSet* DataSet() const { return m_dataSet; }
    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);           // only while the dataset is closed
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_kind; }
    bool IsCalculated() const { return m_kind == fkCalculated || m_kind == fkInternalCalc; }
    bool IsLookup() const { return m_kind == fkLookup; }
    // Data fields: 1-based number in definition order; calculated and lookup fields: 0 or less.
    int FieldNo() const { return m_fieldNo; }
    // Position in the dataset's field list (0-based); settable to reorder columns.
    int Index() const;
    void SetIndex(int index);
    // Characters of a text field, bytes of a Bytes field; 0 for other types.
    int Size() const { return m_size; }
    void SetSize(int size);                            // only while the dataset is closed
    // Bytes the value takes in the memory table's nominal record layout (GetRecordSize).
    int DataSize() const;
    bool IsBlob() const { return IsBlobType(m_dataType); }
    bool IsIndexField() const;
    bool Required() const { return m_required; }
    void SetRequired(bool v) { m_required = v; }
    // Added by AddField/AddCalcField/AddLookupField (kept over Close), not a default field.
    bool IsPersistent() const { return m_persistent; }
    // Data fields: the index of the value in a record; calculated and lookup fields: in the
    // calculated values; -1 before the dataset opened.
    int ValueIndex() const { return m_valueIndex; }

    // --- display properties (changes notify the dataset's links: LayoutChanged)
    // The column caption; FieldName when none was set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString& v);
    // The name messages use: the display label.
    QString DisplayName() const { return DisplayLabel(); }
    // Width in characters; by default from the size or the type.
    int DisplayWidth() const;
    void SetDisplayWidth(int v);
    // Default: right for numbers, centred for Booleans, left otherwise.
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment v);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString& v) { m_editMask = v; }
    // Numbers: a pattern such as "0.00", "#,##0.00", "0.####" (digits after '.', '0' always
    // shown, '#' when not zero; ',' groups thousands). Dates and times: a Qt date/time format
    // ("yyyy-MM-dd"). Empty: the fixed defaults (see AsString).
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& v);
    QString EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString& v) { m_editFormat = v; }
    // Booleans: "true text;false text" for display and text input. Default "True;False".
    QString DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const QString& v);
    // A number or date that can be edited as text by characters (grids' key filter).
    bool IsValidChar(QChar c) const;
    // True when the field can be written now: dataset can be modified, field not read-only,
    // not a lookup field.
    bool CanModify() const;

    // --- lookup fields
    TDataSet* LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet* ds) { m_lookupDataSet = ds; }
    QString KeyFields() const { return m_keyFields; }              // fields of this dataset
    void SetKeyFields(const QString& v) { m_keyFields = v; }
    QString LookupKeyFields() const { return m_lookupKeyFields; }  // fields of the lookup dataset
    void SetLookupKeyFields(const QString& v) { m_lookupKeyFields = v; }
    QString LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString& v) { m_lookupResultField = v; }

    // --- values (of the record the dataset's state selects)
    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const { return !Value().isValid(); }
    void Clear() { SetValue(QVariant()); }
    // The value in the old-values copy (before the pending edit), or the value when none.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }
    QVariant CurValue() const;

    // Text: the fixed formats, independent of the machine's locale: integers plain, floats
    // with up to 15 significant digits, money with 2 decimals (4 when more are needed for
    // AsString), dates yyyy-MM-dd, times HH:mm:ss, date-times yyyy-MM-dd HH:mm:ss, Booleans
    // by DisplayValues. Null gives "". SetAsString("") sets null (non-text types).
    QString AsString() const;
    void SetAsString(const QString& v);
    int AsInteger() const;
    void SetAsInteger(int v);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v);
    double AsFloat() const;
    void SetAsFloat(double v);
    TMoney AsMoney() const;
    void SetAsMoney(TMoney v);
    QDate AsDate() const;
    void SetAsDate(const QDate& v);
    QTime AsTime() const;
    void SetAsTime(const QTime& v);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& v);
    // The value as a variant (same as Value).
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant& v) { SetValue(v); }

    // Shown text: OnGetText(displayText = true), else formatted with DisplayFormat.
    // Blobs other than memos show "(BLOB)", "(GRAPHIC)".
    QString DisplayText() const;
    // Edit text: OnGetText(displayText = false), else formatted with EditFormat.
    QString Text() const;
    // Sets the edit text: OnSetText when assigned, else SetAsString.
    void SetText(const QString& v);

    // Asks the dataset's links to focus the control of this field (FocusControl).
    void FocusControl();
    // Raised by a dataset for a field whose value is required and null on Post.
    void CheckRequired() const;

    // --- hooks
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    TFieldNotifyEvent OnValidate;   // before a value is stored; Value() gives the new value
    TFieldNotifyEvent OnChange;     // after a value was stored

    // Free use by the owner.
    qintptr Tag = 0;

protected:
    friend class TDataSet;
    TField(TDataSet* dataSet, const QString& name, TFieldType type, int size, TFieldKind kind);
    QString FormatValue(const QVariant& v, const QString& format, bool display) const;

private:
    TDataSet* m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    TFieldKind m_kind;
    int m_size;
    int m_fieldNo = 0;           // 1-based data number; 0 for calculated and lookup
    int m_valueIndex = -1;       // data fields: index in a record; calc/lookup: in the calc buffer
    bool m_persistent = false;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    int m_displayWidth = -1;
    int m_alignment = -1;
    QString m_displayLabel;
    QString m_editMask;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_displayValues;
    TDataSet* m_lookupDataSet = nullptr;
    QString m_keyFields;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
};

// ---------------------------------------------------------------------------------------------
// Data events

enum TDataEvent {
    deFieldChange,        // field: a field of the current record changed
    deRecordChange,       // field (null: the whole record): the current record changed
    deDataSetChange,      // the rows changed as a whole (reset)
    deDataSetScroll,      // the cursor moved
    deLayoutChange,       // fields added, removed, shown, hidden, relabelled, resized
    deUpdateRecord,       // write pending control edits into the fields (UpdateData)
    deUpdateState,        // the state changed (EditingChanged, ActiveChanged)
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,       // field, handled
    deRowsInserted,       // row, count: rows appeared at row (an insert began)
    deRowsRemoved,        // row, count: rows went away (delete, cancelled insert, filtered out)
    deRowMoved,           // row, toRow: one row moved (a post re-sorted it)
    deDisabledStateChange,
    deRowsAboutToBeInserted,  // row, count: sent before an insert begins (deRowsInserted follows)
    deRowsAboutToBeRemoved,   // row, count: sent before a delete or a cancelled insert; when the
                              // delete fails, deDataSetChange follows instead of deRowsRemoved
    deRowsFetched             // row, count: records read later (paged reading) were appended as
                              // rows row .. row + count - 1; the cursor did not move
};

struct TDataEventInfo {
    TField* field = nullptr;
    int row = -1;
    int count = 0;
    int toRow = -1;
    bool* handled = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The cursor dataset

class TDataSet {
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
    using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;
    using TDataSetErrorEvent = std::function<void(TDataSet* dataSet, EDatabaseError& error, TDataAction& action)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // The component name, put before error messages ("name: message").
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    // --- structure
    TFieldDefs& FieldDefs() { return m_fieldDefs; }
    const TFieldDefs& FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return int(m_fields.size()); }
    TField* Fields(int index) const { return m_fields[size_t(index)]; }
    const std::vector<TField*>& FieldList() const { return m_fields; }
    // Names compare without regard to case. FieldByName raises "Field 'X' not found".
    TField* FindField(const QString& name) const;
    TField* FieldByName(const QString& name) const;
    // The data field of a 1-based field number, or null.
    TField* FieldByNumber(int fieldNo) const;
    QStringList GetFieldNames() const;
    // Fields of ';'-separated names, in order; raises for a missing one.
    std::vector<TField*> GetFieldList(const QString& names) const;
    // Persistent fields, added while the dataset is closed. A data field must be named like a
    // definition when the dataset opens (its type then comes from the definition); calculated
    // fields get their values in OnCalcFields; lookup fields from LookupDataSet.
    TField* AddField(const QString& name, TFieldType type, int size = 0);
    TField* AddCalcField(const QString& name, TFieldType type, int size = 0);
    TField* AddLookupField(const QString& name, TFieldType type, int size, const QString& keyFields,
                           TDataSet* lookupDataSet, const QString& lookupKeyFields,
                           const QString& lookupResultField);
    // Frees a field (closed dataset only).
    void RemoveField(TField* field);
    // Frees every field (closed dataset only).
    void RemoveAllFields();
    bool HasCalcFields() const { return m_calcFieldCount > 0; }

    // --- open and close
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }
    // Re-reads the records (the SQL dataset runs its statement again); the cursor stays on the
    // same record when it is still there, else on the row it had.
    void Refresh();

    // --- navigation (moving past the last row read reads more, see CanFetchMore)
    void First();
    // Reads the remaining records first.
    void Last();
    void Next();
    void Prior();
    // Moves by `distance` rows (negative: back); returns how many rows it moved. Eof/Bof are
    // set when the move hit the end/beginning.
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return RowCount() == 0; }
    // 1-based row of the cursor, -1 when there is none.
    int RecNo() const;
    // Moves to a 1-based row; nothing for 0 or less, above the count, or the current row.
    void SetRecNo(int recNo);
    // Stored records shown (filter applied), without a record being inserted; with paged
    // reading, of the records read so far (TotalCount counts them all).
    int RecordCount() const;
    // Rows shown: RecordCount(), plus one while a record is being inserted.
    int RowCount() const;
    bool IsSequenced() const { return true; }

    // --- editing
    // Open, not ReadOnly, and (for the SQL dataset) with an update table.
    virtual bool CanModify() const;
    // Read-only datasets refuse Edit, Insert, Append and Delete ("Cannot modify a read-only
    // dataset.").
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    void Edit();                  // on an empty dataset: Insert
    void Insert();                // a new row before the cursor row
    void Append();                // a new row after the last
    void Post();                  // nothing while browsing
    void Cancel();
    void Delete();
    // Posts a modified edit or insert, cancels an unmodified one.
    void CheckBrowseMode();
    // Tells the links to write pending control edits into the fields.
    void UpdateRecord();
    bool Modified() const { return m_modified; }
    // Sets every data field of the edit buffer null (edit or insert state).
    void ClearFields();
    // Insert/Append + the values in field order (invalid QVariant: left alone) + Post; a value
    // or post that fails cancels.
    void InsertRecord(const QVariantList& values);
    void AppendRecord(const QVariantList& values);
    // Edit + the values in field order + Post (invalid QVariant: left alone); a failure cancels.
    void SetFields(const QVariantList& values);

    // --- paged reading
    // There may be records not read yet.
    virtual bool CanFetchMore() const { return false; }
    // Reads at least `count` more records (0: a page), fewer at the end, and shows them after
    // the last row (deRowsFetched). Only while browsing; returns the number of rows added.
    int FetchMore(int count = 0);
    // Reads every remaining record.
    void FetchAll();
    // The number of records, read or not (filter applied). Without records left to read it is
    // RecordCount(); a dataset with records left asks its source (the SQL dataset: one
    // aggregate query for the count and the sums, see TSqlDataSet::SetSumFields).
    virtual int TotalCount();
    // TotalCount when it is known without asking the source (every record read, or counted
    // before); -1 otherwise.
    virtual int KnownTotalCount() const { return CanFetchMore() || CanFetchBack() ? -1 : RecordCount(); }
    // The sum of a numeric data field over every record, read or not: TMoney for money fields,
    // qlonglong for whole numbers, double otherwise; null when no record has a value.
    virtual QVariant TotalSum(const TField* field);
    // Whether TotalCount and TotalSum answer now. They do, reading what they need, unless the
    // dataset reads its figures elsewhere (see ReadTotalsLater) and has not got them yet.
    virtual bool TotalsKnown() { return true; }
    // Asks the source for the figures without waiting for them (the SQL dataset reads them on a
    // connection of its own): `ready` runs in this thread once TotalCount and TotalSum answer
    // without asking, at once when they do already. Without such a source the figures are
    // taken now.
    virtual void ReadTotalsLater(std::function<void()> ready) { ready(); }

    // --- a window of the records (the SQL dataset's paged reading with a window, see
    // TSqlDataSet::SetWindowRows): the rows are then the records held now, a run of the
    // records in order. Records before the first row may be read later; the rows farthest from
    // those in use (the cursor, the links' windows) are let go as more are read; First and Last
    // go to the first and last record without reading the ones between.
    // There may be records before the first row not read (or let go).
    virtual bool CanFetchBack() const { return false; }
    // Reads at least `count` records (0: a page) before the first row and puts them before it;
    // the cursor and the links' windows stay on their records. Returns the number of rows added.
    int FetchBack(int count = 0);
    // The number of records before the first row: 0 unless some were not read or let go (the
    // SQL dataset may ask its source).
    virtual int RowOffset() { return 0; }
    // Moves to a 1-based position among every record, held or not (a scroll bar's thumb);
    // nothing outside 1 .. TotalCount().
    virtual void MoveToPosition(int position);

    // --- bookmarks (see TBookmark)
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(TBookmark bm) { GotoBookmark(bm); }
    // Raises EDatabaseError for a bookmark that names no shown record.
    virtual void GotoBookmark(TBookmark bm);
    virtual bool BookmarkValid(TBookmark bm) const;
    // Both missing: 0; only a missing: 1; only b missing: -1; else by shown row (bookmarks of
    // records not shown come after, by value), so a sorted list follows the dataset's order.
    virtual int CompareBookmarks(TBookmark a, TBookmark b) const;
    // The shown row of a bookmark, or -1.
    int BookmarkRow(TBookmark bm) const;
    // The bookmark of a shown row (NullBookmark for the inserted row or a bad row).
    TBookmark RowBookmark(int row) const;

    // --- search
    // keyFields: names separated by ';'. keyValues: one value, or a QVariantList with one
    // value per key field. Options: loCaseInsensitive, loPartialKey (text begins with the
    // key). Only shown records (filter and master applied) are searched; the first in the
    // current order wins. Locate moves the cursor there and returns true, else stays.
    virtual bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    // The value of resultFields (one name) or a QVariantList (several, ';'-separated) of the
    // first record whose key fields equal the values exactly; null when none. The cursor stays.
    virtual QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);
    // The row Locate would go to, or -1; the cursor stays.
    int FindRow(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    // Steps over the shown records: from the first (restart, forward), the last (restart,
    // backward), or one step from the cursor. True (and Found()) when a record was reached;
    // AfterScroll only then.
    virtual bool FindRecord(bool restart, bool goForward);
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }
    bool Found() const { return m_found; }

    // --- filter: with Filtered set and OnFilterRecord assigned, rows show only the records the
    // event accepts (while it runs the fields read the record tested; State() is dsFilter).
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool v);
    void SetOnFilterRecord(TFilterRecordEvent handler);
    const TFilterRecordEvent& OnFilterRecord() const { return m_onFilterRecord; }
    // Applies a changed filter condition (the event's outside inputs changed).
    void RefilterRecords();

    // --- controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- a walk over the records (an export): see TDataSetWalk. Calls nest.
    void BeginWalk();
    void EndWalk();
    bool Walking() const { return m_walkCount > 0; }

    // --- reading other rows (grids, the model adapter)
    // Makes the fields read a shown row other than the cursor's (-1: the cursor's again).
    void SetDisplayRow(int row);
    int DisplayRow() const { return m_displayRow; }
    // Row the fields currently read (display row or cursor row), -1 for none.
    int ActiveRow() const { return m_displayRow >= 0 ? m_displayRow : m_curRow; }
    // The value of a field in a shown row, without moving the cursor (calculated and lookup
    // fields are computed).
    QVariant RowValue(int row, const TField* field);

    // --- data sources linked to this dataset
    const QList<TDataSource*>& DataSources() const { return m_dataSources; }
    // The master data source, for detail datasets.
    virtual TDataSource* MasterDataSource() const { return nullptr; }
    // Sends a data event to the linked data sources (and their links), unless controls are
    // disabled.
    void DataEvent(TDataEvent event, const TDataEventInfo& info = {})
    {
        if (!m_dataSources.isEmpty())
            deliverDataEvent(event, info);
        else if (m_disableCount > 0)   // nobody to tell yet: a table filled or read by code
            m_pendingChange = true;
    }

    // --- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

    // Free use by the owner.
    qintptr Tag = 0;

protected:
    // ----- what an implementation supplies. Rows below are "store rows": the shown stored
    // records in current order, 0 .. InternalRecordCount()-1 (the inserted row is the base
    // class's business).

    // Opening: InternalInitFieldDefs fills FieldDefs (when the implementation defines them);
    // the base then creates the fields (CreateFields) and calls InternalOpen, which makes the
    // records ready. Implementations call Close() in their destructor.
    virtual void InternalInitFieldDefs() {}
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual int InternalRecordCount() const = 0;
    // The data values of a shown record: FieldDefs-ordered, one per data field (index
    // TField::FieldNo()-1). Valid until the next change of the records.
    virtual const QVariant* InternalRowValues(int row) const = 0;
    virtual TBookmark InternalRowBookmark(int row) const = 0;
    // The shown row of a bookmark, -1 when it names no shown record.
    virtual int InternalBookmarkRow(TBookmark bm) const = 0;
    // Initial values of a new record (values has one entry per data field, all null).
    virtual void InternalInitRecord(QVariant* values) { (void)values; }
    virtual void InternalEdit(int row) { (void)row; }
    virtual void InternalInsert() {}
    virtual void InternalCancel() {}
    // Stores the edit buffer: for an insert (row = the store row the new record is shown at,
    // insertion point) or over the record of `row`. Returns the store row the record now has,
    // or -1 when it is no longer shown (filter). Raises to refuse; nothing is stored then.
    virtual int InternalPost(int row, bool inserting, const QVariant* values) = 0;
    virtual void InternalDelete(int row) = 0;
    // Re-reads the records (Refresh). Default: nothing.
    virtual void InternalRefresh() {}
    // Paged reading: appends at least `count` more store rows (0: a page; fewer at the end) and
    // returns how many were added. Called only while browsing and CanFetchMore().
    virtual int InternalFetchMore(int count) { (void)count; return 0; }
    // A window of the records (see CanFetchBack). The most rows held (0: every row read is kept).
    virtual int InternalWindowRows() const { return 0; }
    // Puts at least `count` records (0: a page) before the first store row; returns how many.
    // Called only while browsing and CanFetchBack().
    virtual int InternalFetchBack(int count) { (void)count; return 0; }
    // Lets go of `count` store rows at the front (or at the back).
    virtual void InternalDropRows(bool front, int count) { (void)front; (void)count; }
    // A walk begins: a dataset that keeps every row it reads may keep a window of them while it
    // lasts. At its end the implementation answers whether it replaced the rows (the cursor then
    // goes to the first row); it raises nothing.
    virtual void InternalBeginWalk() {}
    virtual bool InternalEndWalk() { return false; }
    // First and Last over a window: the first (last) records read anew in place of the rows
    // held; false when the dataset cannot (then every record in between is read).
    virtual bool InternalSeekFirst() { return false; }
    virtual bool InternalSeekLast() { return false; }
    // Rebuilds the shown rows after the filter changed (Filtered, OnFilterRecord, Refilter).
    virtual void InternalFilterChanged() {}
    // The cursor row after a post; default: the record's row (recordRow), or the old row when
    // the record is no longer shown.
    virtual int InternalCursorAfterPost(int oldRow, int recordRow) const;
    // Search of Locate/FindRow/Lookup over the store rows: the first row whose key fields
    // compare equal (CompareFieldValues with the options) to the canonical key values. The
    // default scans all rows.
    virtual int InternalFindKey(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                                TCompareOptions options);

    // ----- services for implementations
    // The filter test of one record (data values): Filtered with OnFilterRecord assigned calls
    // it in the dsFilter state; without filtering every record is accepted.
    bool FilterActive() const { return m_filtered && bool(m_onFilterRecord); }
    bool RecordAccepted(const QVariant* values);
    // Computes calculated and lookup fields of a record into calc (one per calc field).
    void ComputeCalcFields(const QVariant* values, QVariant* calc);
    int CalcFieldCount() const { return m_calcFieldCount; }
    // Values per record (data fields, ADT/Array children flattened).
    int DataFieldCount() const { return m_dataFieldCount; }
    // A value of a record read directly: data fields from values, calculated/lookup fields
    // computed (cached per record).
    QVariant RecordFieldValue(const QVariant* values, const TField* field);
    // Converts key values to the key fields' canonical types (StoreFieldValue rules);
    // raises "More fields than values" / "There must be at least one field". False when a
    // value does not convert (no record can match).
    bool PrepareKeyValues(const std::vector<TField*>& fields, const QVariant& keyValues, QVariantList* out) const;
    // Raises the key errors of PrepareKeyValues (EDatabaseError; the memory table raises its own).
    [[noreturn]] virtual void KeyError(const QString& message) const;
    // Marks the records as changed (invalidates the calculated-field cache).
    void RecordsChanged() { ++m_generation; }
    // After the rows changed outside Post/Delete/Refresh (index switch, re-sort, filter):
    // puts the cursor on the record of `bookmark` (else on the row limited to the count),
    // clears the display row and tells the links (deDataSetChange).
    void Resync(TBookmark keep);
    void SetState(TDataSetState state);
    void CheckActive() const;
    void CheckInactive() const;
    int CurrentRow() const { return m_curRow; }
    // Moves the cursor to a row, raising Before/AfterScroll and telling the links.
    void GotoRow(int row);
    // A window of the records: after `delta` rows were put before the first row (or, negative,
    // let go at the front), the cursor and the links' windows stay on their records.
    void RowsShifted(int delta);
    // A window of the records: the implementation replaced every row (it went elsewhere among
    // the records); the cursor goes to `row`, which the links show at the top of their windows
    // (as far as the rows after it fill them), and the links are told (deDataSetChange).
    void RowsReplaced(int row);
    // Loading mode: writes pass read-only fields and datasets (file loaders).
    bool Loading() const { return m_loading; }
    void SetLoading(bool v) { m_loading = v; }
    // The edit buffer (data values) while editing or inserting.
    QVariant* EditBuffer() { return m_editBuffer.data(); }
    const std::vector<QVariant>& OldValues() const { return m_oldValues; }
    // Puts data values (one per data field) into the edit buffer as they are, marks the record
    // modified and tells the links (edit or insert state): a post taken back is editable again.
    void LoadEditBuffer(const QVariant* values);
    // Binds fields to definitions; creates default fields. Raises for a persistent data field
    // without definition.
    virtual void CreateFields();
    virtual void DestroyDefaultFields();
    // Hooks around the base steps (call the base to raise the events).
    virtual void DoBeforeOpen() { if (BeforeOpen) BeforeOpen(this); }
    virtual void DoAfterOpen() { if (AfterOpen) AfterOpen(this); }
    virtual void DoBeforeClose() { if (BeforeClose) BeforeClose(this); }
    virtual void DoAfterClose() { if (AfterClose) AfterClose(this); }
    virtual void DoAfterPost() { if (AfterPost) AfterPost(this); }
    virtual void DoAfterDelete() { if (AfterDelete) AfterDelete(this); }
    virtual void DoOnNewRecord() { if (OnNewRecord) OnNewRecord(this); }
    virtual void DoAfterInsert() { if (AfterInsert) AfterInsert(this); }
    virtual void DoBeforeScroll() { if (BeforeScroll) BeforeScroll(this); }
    virtual void DoAfterScroll() { if (AfterScroll) AfterScroll(this); }
    // The field is part of the current index (memory table).
    virtual bool IsIndexField(const TField* field) const { (void)field; return false; }

private:
    friend class TField;
    friend class TDataSource;
    friend class TDataLink;

    int storeRow(int row) const;   // shown row -> store row, -1 for the inserted row
    const QVariant* rowValues(int row) const;
    const QVariant* activeValues(const TField* field) const;
    QVariant getFieldValue(const TField* field) const;
    QVariant calcValue(const QVariant* values, const TField* field) const;
    void setFieldValue(TField* field, QVariant canonical);
    void addDataSource(TDataSource* s);
    void removeDataSource(TDataSource* s);
    void beginInsertAppend(bool append);
    void fillAndPost(const QVariantList& values);
    void freeEditBuffers();
    void deliverDataEvent(TDataEvent event, const TDataEventInfo& info);
    void doClose();
    void checkCanModify() const;
    // Lets go of the rows farthest from those in use when more than the window's rows are held
    // (front: the first ones, after reading on; else the last ones); true when it did.
    bool trimWindow(bool front);
    template <typename F> void withErrorHandler(const TDataSetErrorEvent& handler, F&& step);

    QString m_name;
    TDataSetState m_state = dsInactive;
    TFieldDefs m_fieldDefs;
    std::vector<TField*> m_fields;                  // owned
    int m_dataFieldCount = 0;
    int m_calcFieldCount = 0;
    QList<TDataSource*> m_dataSources;
    int m_curRow = -1;
    int m_displayRow = -1;
    int m_insertRow = -1;                           // shown row of the inserted record
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_filtered = false;
    bool m_loading = false;
    bool m_found = false;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    int m_walkCount = 0;
    TFilterRecordEvent m_onFilterRecord;
    std::vector<QVariant> m_editBuffer;
    std::vector<QVariant> m_oldValues;
    bool m_hasOldValues = false;
    // calculated fields
    mutable std::vector<QVariant> m_calcCache;
    mutable const QVariant* m_calcCacheKey = nullptr;
    mutable quint64 m_calcCacheGen = 0;
    quint64 m_generation = 1;
    std::vector<QVariant> m_calcWork;               // calc buffer of the dsCalcFields state
    const QVariant* m_stateValues = nullptr;        // record read in dsCalcFields / dsFilter
    TDataSetState m_stateBefore = dsInactive;
    const TField* m_validatingField = nullptr;
    const QVariant* m_validatingValue = nullptr;
    // Locate field-list cache
    QString m_keyCacheNames;
    std::vector<TField*> m_keyCacheFields;
    QVariantList m_keyBuffer;                       // reused by FindRow (not while nested)
    bool m_keyBufferBusy = false;
};

// While it lives, the dataset's fields read `row` (a shown row).
class TDisplayRowScope {
public:
    TDisplayRowScope(TDataSet* ds, int row) : m_ds(ds), m_old(ds->DisplayRow()) { ds->SetDisplayRow(row); }
    ~TDisplayRowScope() { m_ds->SetDisplayRow(m_old); }
    TDisplayRowScope(const TDisplayRowScope&) = delete;
    TDisplayRowScope& operator=(const TDisplayRowScope&) = delete;

private:
    TDataSet* m_ds;
    int m_old;
};

// ---------------------------------------------------------------------------------------------
// Data source and data links

// A walk over the records from the first to the last (an export, a copy). While it lasts the
// dataset's controls are off and the links' windows hold no rows, so a dataset that keeps a
// window of its records (TSqlDataSet::SetWindowRows) lets go of those behind the cursor as it
// reads on, and one that reads a page at a time and keeps every row it reads keeps a window for
// the walk's time: the rows held do not grow with the records walked. Afterwards such a dataset
// holds its first page again, the cursor on its first record, unless the walk ended there; any
// other dataset stays where the walk left it. The controls are on again at the end.
class TDataSetWalk {
public:
    explicit TDataSetWalk(TDataSet* dataSet)
        : m_dataSet(dataSet)
    {
        if (m_dataSet)
            m_dataSet->BeginWalk();
    }
    // A failure to read the first page again leaves the dataset without rows held, to be read
    // when it is next moved or shown.
    ~TDataSetWalk()
    {
        if (!m_dataSet)
            return;
        try {
            m_dataSet->EndWalk();
        } catch (...) {
        }
    }
    TDataSetWalk(const TDataSetWalk&) = delete;
    TDataSetWalk& operator=(const TDataSetWalk&) = delete;

private:
    TDataSet* m_dataSet;
};

class TDataSource {
public:
    using TNotifyEvent = std::function<void(TDataSource* sender)>;
    using TDataChangeEvent = std::function<void(TDataSource* sender, TField* field)>;

    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    // A disabled source tells its links the dataset is inactive.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    // Controls may put the dataset into edit state (Edit). Default true.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool v) { m_autoEdit = v; }
    // dsInactive when disabled or without dataset.
    TDataSetState State() const;
    // Edit when AutoEdit and browsing.
    void Edit();
    bool IsLinkedTo(const TDataSet* dataSet) const;
    const QList<TDataLink*>& DataLinks() const { return m_links; }

    TDataChangeEvent OnDataChange;   // record/field changed, scrolled, dataset changed (field or null)
    TNotifyEvent OnStateChange;
    TNotifyEvent OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void dataEvent(TDataEvent event, const TDataEventInfo& info);
    void notifyLinksActive();

    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    TDataSetState m_lastState = dsInactive;
    QList<TDataLink*> m_links;
};

// A connection from a control to a data source. The link keeps a window of BufferCount rows
// (the rows a grid shows): FirstRow() is its first shown row, ActiveRecord() the cursor's
// place in the window. Override the notifications.
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The source is enabled and its dataset open.
    bool Active() const { return m_active; }
    // The dataset is editing or inserting (and the link is active).
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    // Rows of the window (at least 1).
    int BufferCount() const { return m_bufferCount; }
    void SetBufferCount(int count);
    // Rows of the window that hold records (0 .. BufferCount()).
    int RecordCount() const;
    // First row of the window (shown row of the dataset).
    int FirstRow() const { return m_firstRow; }
    // The window row the fields read (0-based); setting it makes the dataset's fields read
    // that row (drawing); set it back to the cursor's window row afterwards.
    int ActiveRecord() const;
    void SetActiveRecord(int value);
    // The cursor's window row.
    int CursorRecord() const;
    bool Bof() const;
    bool Eof() const;
    int MoveBy(int distance);
    // Puts the dataset into edit state when the source allows (AutoEdit); true when editing.
    bool Edit();
    // Calls UpdateData (guarded against recursion).
    void UpdateRecord();
    // A link of a visual control (grids, edits).
    bool VisualControl = false;

protected:
    friend class TDataSource;
    friend class TDataSet;

    // Notifications (defaults: DataSetChanged -> RecordChanged(null);
    // DataSetScrolled and LayoutChanged -> DataSetChanged; row events -> DataSetChanged).
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // The window moved by `distance` rows (positive: towards the end) or the cursor moved in it.
    virtual void DataSetScrolled(int distance) { (void)distance; DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField* field, bool& handled) { (void)field; (void)handled; }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) { (void)field; }
    virtual void UpdateData() {}
    virtual void RowsInserted(int row, int count) { (void)row; (void)count; DataSetChanged(); }
    virtual void RowsRemoved(int row, int count) { (void)row; (void)count; DataSetChanged(); }
    virtual void RowMoved(int from, int to) { (void)from; (void)to; DataSetChanged(); }
    // Rows read later were appended (paged reading); the cursor stayed.
    virtual void RowsFetched(int row, int count) { (void)row; (void)count; DataSetChanged(); }
    // Sent before the rows change (item models call begin*Rows here); default nothing.
    virtual void RowsAboutToBeInserted(int row, int count) { (void)row; (void)count; }
    virtual void RowsAboutToBeRemoved(int row, int count) { (void)row; (void)count; }

    void dataEvent(TDataEvent event, const TDataEventInfo& info);
    void updateActive();
    int adjustWindow();   // keeps the cursor inside the window; returns how far it moved

private:
    TDataSource* m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
    int m_bufferCount = 1;
    int m_firstRow = 0;
};

// A link to one field of the source's dataset (data-aware edits).
class TFieldDataLink : public TDataLink {
public:
    using TNotifyEvent = std::function<void()>;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    TField* Field() const { return m_field; }
    bool CanModify() const;
    // The control changed its text (call when the user types): edits the dataset.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // Writes the control's value back (OnUpdateData) when modified.
    void Reset();

    TNotifyEvent OnDataChange;     // field value or record changed: reload the control
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnUpdateData;     // write the control's value into Field()
    TNotifyEvent OnActiveChange;
    std::function<void()> OnFocus;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;
    void FocusControl(TField* field, bool& handled) override;

private:
    void updateField();
    QString m_fieldName;
    TField* m_field = nullptr;
    bool m_modified = false;
};
