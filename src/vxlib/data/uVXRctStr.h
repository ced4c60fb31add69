#pragma once

// The bill-structure framework's data side. A bill structure describes the fields of a
// document table (one TMstSection per field: caption, lookup, default, limits, grid layout)
// and its query conditions (TFindsection); it is kept as a stream (uVXstream) in the RctData
// blob of tRctStr on the system connection of the settings module dmDatabase. TVXRctStr is a
// memory table driven by such a structure.
//
// Names and statements stored in a structure (table and field names, the master statement)
// are configuration and go into statements as stored; everything typed or picked (structure
// codes, looked-up text, conditions) is bound.
//
// This program assigns no settings module, so nothing of it runs here: callers supply one.

#include "uSqlDataSet.h"
#include "uVXADODB.h"
#include "uVXstream.h"
#include "uVxMemTable.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <vector>

class TVXRctStr;

// One field of a structure.
struct TMstSection {
    QString FieldName;        // may be expression + " as " + alias
    QString CFieldName;       // caption
    QString TableName;        // may be table + "[" + column + "]"
    QString LookUp;
    QString DefaultValue;
    bool IsReadOnly = false;
    bool CanNull = true;
    QString MaxValue;
    QString MinValue;
    bool Visible = true;
    QString LookupKey;        // a field name, or field name + "[" + column + "]"
    QString ActionType;       // a selection code, "BPYWB" (pinyin/wubi input) or "BGetDate"
    int displaySize = 0;
    QString RightField;       // the right that hides the field
    QString DBControl;        // the vertical grid of a form that shows the field

    void Assign(const TMstSection& other) { *this = other; }
    bool operator==(const TMstSection&) const = default;
};

// One query condition of a structure.
struct TFindsection {
    QString FieldName;
    QString CFieldName;
    QString TableName;
    QString OperateChar;
    QString logicChar;
    QString FieldValue;
    QString FieldType;
    QString InPutType;

    void Assign(const TFindsection& other) { *this = other; }
    bool operator==(const TFindsection&) const = default;
};

template <class TItem>
class TRctCollection {
public:
    explicit TRctCollection(TVXRctStr* owner = nullptr) : m_owner(owner) {}
    TRctCollection(const TRctCollection&) = delete;
    TRctCollection& operator=(const TRctCollection&) = delete;

    TVXRctStr* Owner() const { return m_owner; }
    TItem* Add()
    {
        m_items.push_back(std::make_unique<TItem>());
        return m_items.back().get();
    }
    int Count() const { return int(m_items.size()); }
    TItem* Items(int i) const { return m_items[size_t(i)].get(); }
    TItem* operator[](int i) const { return Items(i); }
    void Clear() { m_items.clear(); }
    // Clears, then adds a copy of each item of the other collection.
    void Assign(const TRctCollection& other)
    {
        if (&other == this)
            return;
        Clear();
        for (const auto& item : other.m_items)
            Add()->Assign(*item);
    }

protected:
    TVXRctStr* m_owner;
    std::vector<std::unique_ptr<TItem>> m_items;
};

class TMstSections : public TRctCollection<TMstSection> {
public:
    using TRctCollection::TRctCollection;
    void Delete(int i);
    // Through a temporary item added at the end; nothing when either index is negative.
    void Exchange(int a, int b);
};

class TFindsections : public TRctCollection<TFindsection> {
public:
    using TRctCollection::TRctCollection;
};

// Without " as ": with source set and a "[" in TableName, the column between the brackets of
// TableName, else FieldName. With " as ": the alias, or with source set the expression.
QString SectionFieldName(const TMstSection& section, bool source = false);
// TableName up to "[".
QString SectionTableName(const TMstSection& section);
// The first section whose SectionFieldName equals the name ignoring case, or -1.
int FindSectionIndex(const TMstSections& sections, const QString& name);
// The part of a lookup key that feeds `fieldName`: with "[": the bracketed column when the
// trimmed text before "[" is the field name (ignoring case); without: the source column when the
// key is the field name. Else empty.
QString LookupPart(const QString& lookupKey, const QString& sourceColumn, const QString& fieldName);

using TVXSetTextEvent = std::function<void(TField* sender, const QString& text)>;

// The step of FieldSetText for an item code that no row matched: finds the item by name (the
// forms install it; without one the field keeps the text).
using TSelectItemNameHook = std::function<void(const QString& name, const QString& model, TField* field)>;
void SetSelectItemNameHook(TSelectItemNameHook hook);
const TSelectItemNameHook& SelectItemNameHook();
// What FieldSetText does with a lookup that failed (the engine's words, a space and the
// statement): the bill windows install the error box (InstallBillTools); without a hook the
// failure leaves the fields it feeds empty and says nothing.
using TLookupErrorHook = std::function<void(const QString& text)>;
void SetLookupErrorHook(TLookupErrorHook hook);
const TLookupErrorHook& LookupErrorHook();

class TVXRctStr : public TVxMemTable, public TVXStreamable {
public:
    static const QString ClassName;       // "TVXRctStr"
    static const QString StructureTable;  // "tRctStr"

    TVXRctStr();
    ~TVXRctStr() override;

    // --- the structure
    // Called by the fields' set-text and get-text handlers (SetItemIndexField). OnVXSetText
    // starts as FieldSetText.
    TVXGetTextEvent OnVXGetText;
    TVXSetTextEvent OnVXSetText;
    TMstSections& MstSections() { return m_mstSections; }
    const TMstSections& MstSections() const { return m_mstSections; }
    TFindsections& FindSections() { return m_findSections; }
    const TFindsections& FindSections() const { return m_findSections; }
    QString MstTableName;
    QString MstCondition;
    QString GenCondition;
    // Reading gives SQLMstSQL; writing keeps a value of its own.
    QString MstSQL() const { return SQLMstSQL; }
    void SetMstSQL(const QString& v) { m_mstSQL = v; }
    QString StoredMstSQL() const { return m_mstSQL; }
    QString SQLMstSQL;
    QString GenMstSQL;
    // A line-number field.
    QString ItemField;
    QString ConditionRemark;
    // The code of the structure last loaded.
    QString RctCode() const { return m_rctCode; }

    // The date "系统时间" stands for; the computer's clock unless a test sets another.
    std::function<QDateTime()> Clock;

    // Clears both collections, the table name, both conditions, the stored MstSQL and
    // GenMstSQL (SQLMstSQL stays).
    void ClearStructure();
    // Reads the structure of the code from tRctStr (system connection); remembers the code.
    void LoadStructure(const QString& code);
    // Writes this structure into the code's row of tRctStr, when there is one.
    void SaveStructure(const QString& code);
    // From the RctData blob of the dataset's current row (nothing read without a row or data).
    void ReadStructure(TDataSet* dataSet);
    // Into the RctData blob of the dataset's current row, posted.
    void WriteStructure(TDataSet* dataSet);
    // Copies a structure read from a stream into this table.
    void CopyStructure(TVXStream* stream, TVXStreamable* read);
    QString GetMstSQL() const { return SQLMstSQL; }
    // Loads the structure of the code; the query is closed and, with a master statement, opened
    // on it limited to no rows (the fields only).
    void OpenStructure(const QString& code, TSqlDataSet* query);
    // Prepares the table for the structure of the code: the fields of its master statement,
    // captions and required fields from the sections, the set-text and get-text handlers; with
    // line numbers an index "Itemidx" on ItemIndex and ItemField "itemindex". Returns the
    // warnings for the window to show, in order: "RctStr 不能为空" for an empty code, the
    // statement of a structure that does not open (the table is then left as it was).
    QStringList SetItemIndexField(const QString& code, bool withLineNumbers);
    // Opens the query on the master statement with the condition inserted (bracketed: after the
    // first WHERE, or as a WHERE of its own) and at most topRows rows (-1: no limit).
    void BuildWhere(const TSqlCondition& condition, TSqlDataSet* query, int topRows = -1);
    // The table's records into MstTableName on the business connection, in one business
    // transaction. update: the row of the condition is written (inserted when there is none);
    // else the rows of the condition are deleted first and every record is inserted. A failure
    // rolls back everything and gives false (its text in SaveBillError()).
    bool SaveBill(const TSqlCondition& condition, bool update);
    QString SaveBillError() const { return m_saveBillError; }
    // The set-text handler of the structure's fields: looks up the fields fed by this one (whose
    // own handlers follow, at most MaxLookupDepth levels deep).
    void FieldSetText(TField* field, const QString& text);
    static constexpr int MaxLookupDepth = 8;
    // The sections' default values into a new record.
    void ApplyDefaults();

    // --- streaming
    QString StreamClassName() const override { return ClassName; }
    void WriteProperties(TVXPropList& props) const override;
    void ReadProperties(const TVXPropList& props) override;

protected:
    void DoOnNewRecord() override;
    void DoAfterInsert() override;
    void DoAfterDelete() override;
    void DoAfterOpen() override;

private:
    TMstSections m_mstSections;
    TFindsections m_findSections;
    QString m_mstSQL;
    QString m_rctCode;
    QString m_saveBillError;
    int m_setTextDepth = 0;
};
