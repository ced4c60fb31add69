/*
 * TVXRctStr is a memory table shaped by a stored bill structure: main sections, find sections, the
 * main table name and its statements. The structure is streamed to and from the RctData column of
 * tRctStr. Its main statement, opened on a business query, supplies the table's field definitions,
 * and SaveBill writes the rows back to the main table inside one business transaction. Text typed
 * into a field goes through FieldSetText, which fills the fields whose LookupKey names it. Inserts
 * apply section defaults and line numbers, deletes renumber, and two process-wide hooks let the
 * window pick an item name or show a lookup error.
 */
#include "uVXRctStr.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

const QString TVXRctStr::ClassName = u"TVXRctStr"_s;
const QString TVXRctStr::StructureTable = u"tRctStr"_s;

namespace {

const QString kRctData = u"RctData"_s;
const QString kStructureSelect = u"select * from tRctStr where RctCode=?"_s;

TSelectItemNameHook& hookSlot()
{
    // A function-local static exists on first use, whatever the order of static initialisation; it
    // stays empty until SetSelectItemNameHook assigns it.
    static TSelectItemNameHook hook;
    return hook;
}

TLookupErrorHook& lookupErrorSlot()
{
    static TLookupErrorHook hook;
    return hook;
}

const QString kAs = u" as "_s;

// The part of text between the first "[" and the "]" after it ("" without brackets).
QString bracketed(const QString& text)
{
    // "tGoods[Name]" gives "Name"; without a closing bracket the rest is taken, so "tGoods[Name"
    // also gives "Name".
    const int open = int(text.indexOf(u'['));
    if (open < 0)
        return {};
    const int close = int(text.indexOf(u']', open + 1));
    return close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
}

bool isDateTimeType(TFieldType t)
{
    return t == ftDate || t == ftDateTime || t == ftTimeStamp;
}

TDbConnection* businessConnection()
{
    return dmDatabase ? dmDatabase->BusinessConnection : nullptr;
}

QString errorText(const std::exception& e)
{
    // Database errors carry their message as a QString; any other exception falls back to what(),
    // read as UTF-8.
    if (auto* db = dynamic_cast<const EDbError*>(&e))
        return db->message();
    if (auto* ds = dynamic_cast<const EDatabaseError*>(&e))
        return ds->message();
    return QString::fromUtf8(e.what());
}

} // namespace

void SetSelectItemNameHook(TSelectItemNameHook hook) { hookSlot() = std::move(hook); }
const TSelectItemNameHook& SelectItemNameHook() { return hookSlot(); }
void SetLookupErrorHook(TLookupErrorHook hook) { lookupErrorSlot() = std::move(hook); }
const TLookupErrorHook& LookupErrorHook() { return lookupErrorSlot(); }

// ---------------------------------------------------------------------------------------------
// Sections

void TMstSections::Delete(int i)
{
    if (i >= 0 && i < Count())
        m_items.erase(m_items.begin() + i);
}

void TMstSections::Exchange(int a, int b)
{
    // Indices out of range do nothing. The contents are swapped through a scratch section appended
    // at the end and removed afterwards, so the count is unchanged.
    if (a < 0 || b < 0 || a >= Count() || b >= Count())
        return;
    TMstSection* temp = Add();
    temp->Assign(*Items(a));
    Items(a)->Assign(*Items(b));
    Items(b)->Assign(*temp);
    Delete(Count() - 1);
}

QString SectionFieldName(const TMstSection& section, bool source)
{
    // "g.Name as GoodsName" gives "g.Name" for the source and "GoodsName" otherwise; " as "
    // matches in any case.
    const int as = int(section.FieldName.indexOf(kAs, 0, Qt::CaseInsensitive));
    if (as < 0) {
        // Without " as ", the source column may come from the brackets of TableName: "tItem[Code]"
        // gives "Code".
        if (source && section.TableName.contains(u'['))
            return bracketed(section.TableName);
        return section.FieldName;
    }
    return source ? section.FieldName.left(as) : section.FieldName.mid(as + kAs.size());
}

QString SectionTableName(const TMstSection& section)
{
    // The table part before "[": "tItem[Code]" gives "tItem".
    const int open = int(section.TableName.indexOf(u'['));
    return open < 0 ? section.TableName : section.TableName.left(open);
}

int FindSectionIndex(const TMstSections& sections, const QString& name)
{
    // The match ignores case and uses the display name; the first matching section wins, and -1
    // means none.
    const QString upper = name.toUpper();
    for (int i = 0; i < sections.Count(); ++i)
        if (SectionFieldName(*sections.Items(i)).toUpper() == upper)
            return i;
    return -1;
}

QString LookupPart(const QString& lookupKey, const QString& sourceColumn, const QString& fieldName)
{
    // With brackets, the key "ItemCode[Name]" and the field "itemcode" give "Name". A plain key
    // must equal fieldName exactly, case included, and then yields sourceColumn. An empty result
    // means this section is not fed by that field.
    const int open = int(lookupKey.indexOf(u'['));
    if (open >= 0) {
        if (lookupKey.left(open).trimmed().compare(fieldName, Qt::CaseInsensitive) == 0)
            return bracketed(lookupKey);
        return {};
    }
    return lookupKey == fieldName ? sourceColumn : QString();
}

// ---------------------------------------------------------------------------------------------
// The structure table

TVXRctStr::TVXRctStr() : m_mstSections(this), m_findSections(this)
{
    // The stream class is registered once per process, when the first instance is built, so a
    // stream can create TVXRctStr by ClassName while reading.
    static const bool registered = [] {
        RegisterStreamClass(ClassName, [] { return std::unique_ptr<TVXStreamable>(new TVXRctStr); });
        return true;
    }();
    (void)registered;
    // SetItemIndexField attaches this handler to every field, so typed text reaches FieldSetText.
    // Clock can be replaced so that date defaults are predictable.
    OnVXSetText = [this](TField* field, const QString& text) { FieldSetText(field, text); };
    Clock = [] { return QDateTime::currentDateTime(); };
}

TVXRctStr::~TVXRctStr()
{
    Close();
}

void TVXRctStr::ClearStructure()
{
    m_mstSections.Clear();
    m_findSections.Clear();
    MstTableName.clear();
    MstCondition.clear();
    GenCondition.clear();
    m_mstSQL.clear();
    GenMstSQL.clear();
}

void TVXRctStr::LoadStructure(const QString& code)
{
    // Without a settings module or its system query the structure is left as it was.
    if (!dmDatabase || !dmDatabase->QrySystemTemp)
        return;
    TVXADOQuery* q = dmDatabase->QrySystemTemp.get();
    // The system query is shared, so it is closed and given the statement again; m_rctCode is set
    // only after the read returns.
    q->Close();
    q->SetSQL(kStructureSelect, {code});
    q->Open();
    ReadStructure(q);
    m_rctCode = code;
}

void TVXRctStr::SaveStructure(const QString& code)
{
    if (!dmDatabase || !dmDatabase->SysDBConnection)
        return;
    // An updatable query of its own: the scratch query stays read-only for its other users.
    TVXADOQuery q(dmDatabase->SysDBConnection);
    // Only an existing row is written: a code with no row in tRctStr saves nothing.
    q.SetSQL(kStructureSelect, {code});
    q.SetUpdateTable(StructureTable, u"RctCode"_s);
    q.SetUpdateFields(kRctData);
    q.Open();
    if (!q.IsEmpty())
        WriteStructure(&q);
}

void TVXRctStr::ReadStructure(TDataSet* dataSet)
{
    // The structure is cleared first, so a missing row or a null RctData leaves it empty rather
    // than stale.
    ClearStructure();
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    TField* data = dataSet->FindField(kRctData);
    if (!data || data->IsNull())
        return;
    TVXComponentOwner owner;
    TVXStream stream(&owner);
    stream.DataSet = dataSet;
    stream.FieldName = kRctData;
    stream.StreamWindow = this;
    // The stream creates components inside the local owner; CopyStructure copies the one it read
    // into this instance before the owner goes out of scope.
    stream.OnReadComponent = [this](TVXStream* s, TVXStreamable* read) { CopyStructure(s, read); };
    stream.ReadFromDataSet();
}

void TVXRctStr::WriteStructure(TDataSet* dataSet)
{
    // Edit is called only when the caller has not already begun an edit or insert; the row is
    // posted at the end.
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    TVXStream stream;
    stream.DataSet = dataSet;
    stream.FieldName = kRctData;
    stream.ClearComponents();
    stream.AddComponent(this);
    stream.WriteToDataSet();
    dataSet->Post();
}

void TVXRctStr::CopyStructure(TVXStream* stream, TVXStreamable* read)
{
    (void)stream;
    auto* src = dynamic_cast<TVXRctStr*>(read);
    // Any other kind of component in the stream is ignored.
    if (!src || src == this)
        return;
    m_mstSections.Assign(src->m_mstSections);
    m_findSections.Assign(src->m_findSections);
    MstTableName = src->MstTableName;
    MstCondition = src->MstCondition;
    GenCondition = src->GenCondition;
    m_mstSQL = src->MstSQL();
    GenMstSQL = src->GenMstSQL;
    SQLMstSQL = src->SQLMstSQL;
    ConditionRemark = src->ConditionRemark;
}

void TVXRctStr::OpenStructure(const QString& code, TSqlDataSet* query)
{
    // Same steps as LoadStructure; without a settings module the structure already held is used.
    if (dmDatabase && dmDatabase->QrySystemTemp) {
        TVXADOQuery* q = dmDatabase->QrySystemTemp.get();
        q->Close();
        q->SetSQL(kStructureSelect, {code});
        q->Open();
        ReadStructure(q);
        m_rctCode = code;
    }
    query->Close();
    const QString sql = GetMstSQL();
    // An empty main statement leaves the query closed.
    if (sql.trimmed().isEmpty())
        return;
    if (!query->Connection())
        query->SetConnection(businessConnection());
    const TDbDialect dialect = query->Connection() ? query->Connection()->dialect() : TDbDialect();
    // The statement is passed through the dialect's limit with 0 rows; callers use the opened
    // query for its field definitions.
    query->SetSQL(dialect.limit(sql, 0));
    query->Open();
}

// Returns warnings rather than throwing: one for an empty code, and the statement text when the
// query could not be opened. An exception from OpenStructure only closes the query.
QStringList TVXRctStr::SetItemIndexField(const QString& code, bool withLineNumbers)
{
    QStringList warnings;
    if (code.isEmpty())
        warnings << u"RctStr 不能为空"_s;
    // Without a business query only the code warning is returned and the table keeps its fields.
    if (!dmDatabase || !dmDatabase->QryBusinessTemp)
        return warnings;
    TVXADOQuery* query = dmDatabase->QryBusinessTemp.get();
    try {
        OpenStructure(code, query);
    } catch (const std::exception&) {
        query->Close();
    }
    if (!query->Active()) {
        warnings << query->SQL();
        return warnings;
    }
    Close();
    FieldDefs().Clear();
    // Field names, types, sizes and precision are copied from the query, so the table mirrors the
    // structure's statement.
    for (const TFieldDef& def : query->FieldDefs()) {
        TFieldDef& d = FieldDefs().Add(def.Name(), def.DataType(), def.Size());
        d.SetPrecision(def.Precision());
    }
    IndexDefs().Clear();
    // The index has to be defined before CreateTable. Setting ItemField turns on the line
    // numbering in DoAfterInsert and DoAfterDelete.
    if (withLineNumbers) {
        IndexDefs().Add(u"Itemidx"_s, u"ItemIndex"_s);
        CreateTable();
        SetIndexName(u"ItemIdx"_s);
        ItemField = u"itemindex"_s;
    } else {
        SetIndexName(QString());
        CreateTable();
    }
    Open();
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        // Captions and required flags are matched by position: field i takes section i, so the
        // sections must follow the column order, and extra fields keep their defaults.
        if (i < m_mstSections.Count()) {
            const TMstSection* s = m_mstSections.Items(i);
            f->SetDisplayLabel(s->CFieldName);
            f->SetRequired(!s->CanNull);
        }
        f->OnSetText = OnVXSetText;
        f->OnGetText = OnVXGetText;
    }
    return warnings;
}

void TVXRctStr::BuildWhere(const TSqlCondition& condition, TSqlDataSet* query, int topRows)
{
    QString sql = GetMstSQL();
    if (!condition.isEmpty()) {
        const QString bracketedCondition = u"("_s + condition.sql() + u")"_s;
        // The condition goes right after the first "WHERE", bracketed and joined with "and":
        // "select * from t where a=1" becomes "select * from t where (x=?) and  a=1". With no
        // WHERE one is appended.
        const int where = int(sql.toUpper().indexOf(u"WHERE"_s));
        if (where < 0)
            sql += u" Where "_s + bracketedCondition;
        else
            sql.insert(where + 5, u" "_s + bracketedCondition + u" and "_s);
    }
    if (!query->Connection())
        query->SetConnection(businessConnection());
    // A negative topRows leaves the statement unlimited.
    if (topRows >= 0) {
        const TDbDialect dialect = query->Connection() ? query->Connection()->dialect() : TDbDialect();
        sql = dialect.limit(sql, topRows);
    }
    query->Close();
    query->SetSQL(sql, condition.values());
    query->Open();
}

bool TVXRctStr::SaveBill(const TSqlCondition& condition, bool update)
{
    // Returns true once committed; otherwise false, with the reason in m_saveBillError.
    m_saveBillError.clear();
    TDbConnection* conn = businessConnection();
    if (!conn) {
        m_saveBillError = u"没有业务数据库连接"_s;
        return false;
    }
    const QString where = condition.isEmpty() ? QString() : u" Where ("_s + condition.sql() + u")"_s;
    bool began = false;
    try {
        // CheckBrowseMode runs before the transaction begins; began makes sure a rollback happens
        // only for a transaction this call opened.
        CheckBrowseMode();
        BeginBusinessTransaction();
        began = true;
        // Without update, the matching rows are deleted and every row of this table is inserted
        // again; with an empty condition nothing is deleted, so the inserts add to the table.
        if (!update && !condition.isEmpty())
            conn->exec(u"delete from "_s + MstTableName + where, condition.values());

        // The table's columns, and for an update whether the row is there.
        QStringList columns;
        std::vector<TField*> fields;
        bool rowFound = false;
        {
            // This probe supplies the column list: data fields that are not auto-increment and
            // exist in the table, spelled as the table spells them. It also tells an update
            // whether the row is there, and the block ends it before any write.
            auto q = conn->exec(conn->dialect().limit(u"Select * From "_s + MstTableName + where, condition.isEmpty() ? 0 : 1),
                                condition.values());
            const QSqlRecord rec = q.record();
            for (TField* f : FieldList()) {
                if (f->FieldKind() != fkData || f->DataType() == ftAutoInc)
                    continue;
                const int c = rec.indexOf(f->FieldName());
                if (c < 0)
                    continue;
                columns << rec.fieldName(c);
                fields.push_back(f);
            }
            rowFound = q.next();
        }
        if (columns.isEmpty())
            throw EDatabaseError(u"表 %1 中没有可保存的字段"_s.arg(MstTableName));
        // Read at call time from the current record, in the same order as columns.
        auto values = [&fields] {
            QVariantList v;
            for (TField* f : fields)
                v << f->Value();
            return v;
        };
        const QString insert = u"insert into "_s + MstTableName + u" ("_s + columns.join(u", "_s) + u") values ("_s +
                               QStringList(columns.size(), u"?"_s).join(u", "_s) + u")"_s;
        if (update) {
            // Set values come before the condition values, matching the order of the placeholders;
            // without a found row or a condition, the current record is inserted instead.
            if (rowFound && !condition.isEmpty()) {
                QStringList sets;
                for (const QString& c : columns)
                    sets << c + u"=?"_s;
                conn->exec(u"update "_s + MstTableName + u" set "_s + sets.join(u", "_s) + where,
                           values() + condition.values());
            } else {
                conn->exec(insert, values());
            }
        } else {
            // The loop moves the cursor. The bookmark and the disabled controls restore the
            // position and the view, also on failure before the rethrow.
            const TBookmark bm = GetBookmark();
            DisableControls();
            try {
                for (First(); !Eof(); Next())
                    conn->exec(insert, values());
            } catch (...) {
                if (BookmarkValid(bm))
                    GotoBookmark(bm);
                EnableControls();
                throw;
            }
            if (BookmarkValid(bm))
                GotoBookmark(bm);
            EnableControls();
        }
        CommitBusinessTransaction();
        return true;
    } catch (const std::exception& e) {
        // The error is kept here and not rethrown, so callers must check the result.
        m_saveBillError = errorText(e);
        if (began)
            RollbackBusinessTransaction();
        return false;
    }
}

void TVXRctStr::FieldSetText(TField* field, const QString& text)
{
    // Numeric fields, and fields with no section, take the text unchanged.
    if (IsNumericType(field->DataType())) {
        field->SetAsString(text);
        return;
    }
    const int i = FindSectionIndex(m_mstSections, field->FieldName());
    if (i < 0) {
        field->SetAsString(text);
        return;
    }
    const TMstSection& section = *m_mstSections.Items(i);
    // A structure whose lookups feed each other in a ring would call back for ever: past a few
    // levels the text is only taken.
    if (m_setTextDepth >= MaxLookupDepth) {
        field->SetAsString(text);
        return;
    }
    struct TDepth {
        int& d;
        explicit TDepth(int& v) : d(v) { ++d; }
        ~TDepth() { --d; }
    } depth(m_setTextDepth);
    const bool tableHasPart = !bracketed(section.TableName).isEmpty();
    // A lookup runs when the section's TableName has a bracket part, or when it has an ActionType
    // and the text differs from the field's current text.
    const bool lookup = tableHasPart || (!section.ActionType.isEmpty() && text != field->Text());
    if (lookup) {
        struct Target {
            int section;
            QString part;
        };
        std::vector<Target> targets;
        for (int j = 0; j < m_mstSections.Count(); ++j) {
            if (j == i)
                continue;
            const TMstSection& sj = *m_mstSections.Items(j);
            const QString part = LookupPart(sj.LookupKey, SectionFieldName(sj, true), field->FieldName());
            if (!part.isEmpty())
                targets.push_back({j, part});
        }
        if (!targets.empty()) {
            QStringList list;
            for (const Target& t : targets)
                list << t.part;
            const QString trimmed = text.trimmed();
            QVariant value;
            QString error;
            // One statement fetches every target's part. Field ItemCode with TableName
            // "tItem[Code]" and targets keyed "ItemCode[Name]" and "ItemCode[Price]" gives "Select
            // Name,Price From tItem WHere Code =?". Without a settings module GetSQLValue gives 0.
            const int found = GetSQLValue(u"Select "_s + list.join(u","_s) + u" From "_s + SectionTableName(section) +
                                              u" WHere "_s + SectionFieldName(section, true) + u" =?"_s,
                                          value, false, {trimmed}, &error);
            if (!error.isEmpty() && LookupErrorHook())
                LookupErrorHook()(error);
            const QString name = field->FieldName();
            int k = 0;
            for (const Target& t : targets) {
                TField* fj = FindField(SectionFieldName(*m_mstSections.Items(t.section)));
                // One column sets the single value; several set the k-th entry of the row. With no
                // row and non-empty text, the code fields keep the typed text and return before
                // any target is cleared; other fields clear their targets.
                if (found == 1) {
                    if (fj)
                        fj->SetValue(value);
                } else if (found >= 2) {
                    if (fj)
                        fj->SetValue(value.toList().value(k));
                } else if (!trimmed.isEmpty()) {
                    if (name.compare(u"ItemCode"_s, Qt::CaseInsensitive) == 0 ||
                        name.compare(u"CCode"_s, Qt::CaseInsensitive) == 0 ||
                        name.compare(u"SCode"_s, Qt::CaseInsensitive) == 0) {
                        field->SetAsString(text);
                        if (SelectItemNameHook())
                            SelectItemNameHook()(text, QString(), field);
                        return;
                    }
                    if (name.compare(u"SItemCode"_s, Qt::CaseInsensitive) == 0) {
                        field->SetAsString(text);
                        return;
                    }
                    if (fj)
                        fj->Clear();
                } else if (fj) {
                    fj->Clear();
                }
                // Each target runs its own OnSetText so that its dependants update in turn, except
                // ItemName; the depth guard bounds the cascade.
                if (fj && fj->OnSetText && fj->FieldName().compare(u"ItemName"_s, Qt::CaseInsensitive) != 0)
                    fj->OnSetText(fj, fj->Text());
                ++k;
                // Stops after as many targets as columns returned. With found 0, k never equals
                // found, so every target is cleared.
                if (k == found)
                    break;
            }
        }
    }
    field->SetAsString(text);
}

void TVXRctStr::ApplyDefaults()
{
    for (TField* f : FieldList()) {
        if (f->DataType() == ftAutoInc || f->IsBlob())
            continue;
        const int i = FindSectionIndex(m_mstSections, f->FieldName());
        if (i < 0)
            continue;
        // Boolean fields are reset to false even when the section has no default.
        const bool boolean = f->DataType() == ftBoolean;
        if (boolean)
            f->SetAsBoolean(false);
        QString value = m_mstSections.Items(i)->DefaultValue;
        if (value.isEmpty())
            continue;
        // Quotes are removed and spaces trimmed: "'abc'" becomes "abc"; a Boolean is true only for
        // "1" or "True".
        value = value.remove(u'\'').trimmed();
        if (boolean) {
            f->SetAsBoolean(value == u"1"_s || value.compare(u"True"_s, Qt::CaseInsensitive) == 0);
            continue;
        }
        if (isDateTimeType(f->DataType()) && value == u"系统时间"_s) {
            // "系统时间" gives today's date from Clock, at midnight for date-time fields.
            const QDate today = (Clock ? Clock() : QDateTime::currentDateTime()).date();
            if (f->DataType() == ftDate)
                f->SetAsDate(today);
            else
                f->SetAsDateTime(QDateTime(today, QTime(0, 0)));
        } else {
            f->SetAsString(value);
        }
        // Defaults pass through OnSetText as typed text would, so their lookups fill dependent
        // fields.
        if (f->OnSetText)
            f->OnSetText(f, f->Text());
    }
}

// ---------------------------------------------------------------------------------------------
// Dataset steps

void TVXRctStr::DoOnNewRecord()
{
    TVxMemTable::DoOnNewRecord();
}

void TVXRctStr::DoAfterInsert()
{
    ApplyDefaults();
    TVxMemTable::DoAfterInsert();
    // The new row is numbered RecordCount() + 1, and Edit leaves it in edit mode for the caller.
    if (!ItemField.isEmpty()) {
        if (TField* f = FindField(ItemField)) {
            Edit();
            f->SetAsInteger(RecordCount() + 1);
        }
    }
}

void TVXRctStr::DoAfterDelete()
{
    TVxMemTable::DoAfterDelete();
    TField* item = ItemField.isEmpty() ? nullptr : FindField(ItemField);
    // Renumbering is skipped while controls are disabled, which is how SaveBill and this method's
    // own loop run.
    if (!item || ControlsDisabled())
        return;
    const int recNo = RecNo();
    DisableControls();
    try {
        int n = 0;
        // Rows are renumbered 1..n in cursor order, posting only the rows that change: after
        // deleting row 2 of 1,2,3 the rest read 1,2.
        for (First(); !Eof(); Next()) {
            ++n;
            if (item->AsInteger() != n || item->IsNull()) {
                Edit();
                item->SetAsInteger(n);
                Post();
            }
        }
        // Returns to the same position, or to the last row when that position no longer exists.
        if (recNo > 0)
            SetRecNo(std::min(recNo, RecordCount()));
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TVXRctStr::DoAfterOpen()
{
    TVxMemTable::DoAfterOpen();
    for (TField* f : FieldList())
        if (f->DataType() == ftCurrency || f->DataType() == ftBCD)
            f->SetDisplayFormat(u"#.##0.00"_s);
}

// ---------------------------------------------------------------------------------------------
// Streaming

namespace {

TVXPropList sectionProps(const TMstSection& s)
{
    // The property names here must match readSection exactly.
    TVXPropList p;
    p.AddText(u"FieldName"_s, s.FieldName);
    p.AddText(u"CFieldName"_s, s.CFieldName);
    p.AddText(u"TableName"_s, s.TableName);
    p.AddText(u"LookUp"_s, s.LookUp);
    p.AddText(u"DefaultValue"_s, s.DefaultValue);
    p.AddBoolean(u"IsReadOnly"_s, s.IsReadOnly);
    p.AddBoolean(u"CanNull"_s, s.CanNull);
    p.AddText(u"MaxValue"_s, s.MaxValue);
    p.AddText(u"MinValue"_s, s.MinValue);
    p.AddBoolean(u"Visible"_s, s.Visible);
    p.AddText(u"LookupKey"_s, s.LookupKey);
    p.AddText(u"ActionType"_s, s.ActionType);
    p.AddInteger(u"displaySize"_s, s.displaySize);
    p.AddText(u"RightField"_s, s.RightField);
    p.AddText(u"DBControl"_s, s.DBControl);
    return p;
}

void readSection(const TVXPropList& p, TMstSection& s)
{
    s.FieldName = p.Text(u"FieldName"_s);
    s.CFieldName = p.Text(u"CFieldName"_s);
    s.TableName = p.Text(u"TableName"_s);
    s.LookUp = p.Text(u"LookUp"_s);
    s.DefaultValue = p.Text(u"DefaultValue"_s);
    s.IsReadOnly = p.Boolean(u"IsReadOnly"_s, false);
    // When a property is missing, CanNull and Visible read as true, IsReadOnly as false and
    // displaySize as 0.
    s.CanNull = p.Boolean(u"CanNull"_s, true);
    s.MaxValue = p.Text(u"MaxValue"_s);
    s.MinValue = p.Text(u"MinValue"_s);
    s.Visible = p.Boolean(u"Visible"_s, true);
    s.LookupKey = p.Text(u"LookupKey"_s);
    s.ActionType = p.Text(u"ActionType"_s);
    s.displaySize = int(p.Integer(u"displaySize"_s, 0));
    s.RightField = p.Text(u"RightField"_s);
    s.DBControl = p.Text(u"DBControl"_s);
}

TVXPropList findProps(const TFindsection& s)
{
    TVXPropList p;
    p.AddText(u"FieldName"_s, s.FieldName);
    p.AddText(u"CFieldName"_s, s.CFieldName);
    p.AddText(u"TableName"_s, s.TableName);
    p.AddText(u"OperateChar"_s, s.OperateChar);
    p.AddText(u"logicChar"_s, s.logicChar);
    p.AddText(u"FieldValue"_s, s.FieldValue);
    p.AddText(u"FieldType"_s, s.FieldType);
    p.AddText(u"InPutType"_s, s.InPutType);
    return p;
}

void readFind(const TVXPropList& p, TFindsection& s)
{
    s.FieldName = p.Text(u"FieldName"_s);
    s.CFieldName = p.Text(u"CFieldName"_s);
    s.TableName = p.Text(u"TableName"_s);
    s.OperateChar = p.Text(u"OperateChar"_s);
    s.logicChar = p.Text(u"logicChar"_s);
    s.FieldValue = p.Text(u"FieldValue"_s);
    s.FieldType = p.Text(u"FieldType"_s);
    s.InPutType = p.Text(u"InPutType"_s);
}

} // namespace

void TVXRctStr::WriteProperties(TVXPropList& props) const
{
    // Writes the same names that ReadProperties reads; the two must change together.
    QList<TVXPropList> sections, finds;
    for (int i = 0; i < m_mstSections.Count(); ++i)
        sections << sectionProps(*m_mstSections.Items(i));
    for (int i = 0; i < m_findSections.Count(); ++i)
        finds << findProps(*m_findSections.Items(i));
    props.AddCollection(u"MstSections"_s, sections);
    props.AddCollection(u"FindSections"_s, finds);
    props.AddText(u"MstTableName"_s, MstTableName);
    props.AddText(u"MstCondition"_s, MstCondition);
    props.AddText(u"GenCondition"_s, GenCondition);
    props.AddText(u"MstSQL"_s, MstSQL());
    props.AddText(u"SQLMstSQL"_s, SQLMstSQL);
    props.AddText(u"GenMstSQL"_s, GenMstSQL);
    props.AddText(u"ItemField"_s, ItemField);
    props.AddText(u"ConditionRemark"_s, ConditionRemark);
}

void TVXRctStr::ReadProperties(const TVXPropList& props)
{
    // Reading replaces the existing sections rather than adding to them.
    m_mstSections.Clear();
    for (const TVXPropList& p : props.Items(u"MstSections"_s))
        readSection(p, *m_mstSections.Add());
    m_findSections.Clear();
    for (const TVXPropList& p : props.Items(u"FindSections"_s))
        readFind(p, *m_findSections.Add());
    MstTableName = props.Text(u"MstTableName"_s);
    MstCondition = props.Text(u"MstCondition"_s);
    GenCondition = props.Text(u"GenCondition"_s);
    m_mstSQL = props.Text(u"MstSQL"_s);
    SQLMstSQL = props.Text(u"SQLMstSQL"_s);
    GenMstSQL = props.Text(u"GenMstSQL"_s);
    ItemField = props.Text(u"ItemField"_s);
    ConditionRemark = props.Text(u"ConditionRemark"_s);
}
