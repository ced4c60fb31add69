/*
 * Ties the data layer to the global settings module dmDatabase, whose business and system
 * connections the helpers here read, and whose two scratch queries AttachQueries builds on them.
 * Queries format money fields on open and can take field captions and required flags from tDictDlt
 * through the shared system query. Free functions run one-row lookups and business transactions,
 * turn engine error texts into Chinese user messages, and copy a dataset's supported columns into
 * a newly created business table. The database helpers do nothing, or return 0 or false, when the
 * module or the connection they need is absent.
 */
#include "uVXADODB.h"

#include "uDbEngine.h"
#include "uTableDef.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

TdmDatabase* dmDatabase = nullptr;

// ---------------------------------------------------------------------------------------------
// TVXADOQuery

void TVXADOQuery::DoAfterOpen()
{
    TSqlDataSet::DoAfterOpen();
    if (!Active())
        return;
    // Currency and BCD fields display two decimals, e.g. 12.5 as 12.50.
    for (TField* f : FieldList())
        if (f->DataType() == ftCurrency || f->DataType() == ftBCD)
            f->SetDisplayFormat(u"0.00"_s);
}

void TVXADOQuery::SetRefreshField(bool)
{
    // The argument is ignored: any call reloads the labels when a dictionary table name is set.
    if (!m_dictTableName.isEmpty())
        RefreshFieldLabels();
}

void TVXADOQuery::RefreshFieldLabels()
{
    if (!Active() || m_dictTableName.isEmpty() || !dmDatabase || !dmDatabase->QrySystemTemp)
        return;
    TVXADOQuery& q = *dmDatabase->QrySystemTemp;
    // Closing the shared system query discards whatever it held, so its earlier result does not
    // survive this call.
    q.Close();
    q.SetSQL(u"Select * from tDictDlt where Tablename=?"_s, {m_dictTableName});
    q.Open();
    TField* name = q.FieldByName(u"FieldName"_s);
    TField* caption = q.FieldByName(u"CFieldName"_s);
    TField* canNull = q.FieldByName(u"CanNull"_s);
    for (q.First(); !q.Eof(); q.Next()) {
        // Dictionary rows naming a field this query lacks are skipped; a field whose CanNull is
        // false becomes required.
        if (TField* f = FindField(name->AsString())) {
            f->SetDisplayLabel(caption->AsString());
            f->SetRequired(!canNull->AsBoolean());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The settings module

TdmDatabase::TdmDatabase() = default;
TdmDatabase::~TdmDatabase() = default;

void TdmDatabase::AttachQueries()
{
    // Each query is built on the connection pointer held at call time, so this belongs after the
    // connections are set.
    QryBusinessTemp = std::make_unique<TVXADOQuery>(BusinessConnection);
    QrySystemTemp = std::make_unique<TVXADOQuery>(SysDBConnection);
}

namespace {

TDbConnection* businessConnection()
{
    // A connection that exists but is closed counts as none, so the transaction helpers and the
    // table copy skip it.
    return dmDatabase && dmDatabase->BusinessConnection && dmDatabase->BusinessConnection->isOpen()
               ? dmDatabase->BusinessConnection
               : nullptr;
}

bool isPlainIdentifier(const QString& name)
{
    // A letter or '_' followed by at most 62 more name characters, 63 in all: "Sales_2020" passes,
    // while "2020Sales" or "a-b" fails. Names are joined into SQL text only after passing this
    // check.
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]{0,62}$"_s);
    return plain.match(name).hasMatch();
}

} // namespace

// Returns 0 when there is no module, no connection, no row, or a caught error. One column gives 1
// and the bare value. More columns give the column count and the row as a QVariantList, e.g. 3 and
// a three-item list. Only EDbError and EDatabaseError are caught; their message followed by the
// SQL goes to error when it is given.
int GetSQLValue(const QString& sql, QVariant& value, bool useSystem, const QVariantList& values, QString* error)
{
    if (!dmDatabase)
        return 0;
    TDbConnection* conn = useSystem ? dmDatabase->SysDBConnection : dmDatabase->BusinessConnection;
    if (!conn)
        return 0;
    try {
        TVXADOQuery q(conn);
        q.SetSQL(sql, values);
        q.Open();
        if (q.IsEmpty())
            return 0;
        if (q.FieldCount() == 1) {
            value = q.Fields(0)->Value();
            return 1;
        }
        QVariantList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << q.Fields(i)->Value();
        value = row;
        return q.FieldCount();
    } catch (const EDbError& e) {
        if (error)
            *error = e.message() + u' ' + sql;
    } catch (const EDatabaseError& e) {
        if (error)
            *error = e.message() + u' ' + sql;
    }
    return 0;
}

void BeginBusinessTransaction()
{
    TDbConnection* conn = businessConnection();
    if (!conn)
        return;
    // An open transaction is committed first, falling back to a rollback if the commit throws,
    // before the new one begins.
    if (conn->inTransaction()) {
        try {
            conn->commit();
        } catch (...) {
            conn->rollback();
        }
    }
    conn->beginTransaction();
}

void CommitBusinessTransaction()
{
    // Commits without checking for an open transaction, unlike the rollback below, which acts only
    // inside one.
    if (TDbConnection* conn = businessConnection())
        conn->commit();
}

void RollbackBusinessTransaction()
{
    TDbConnection* conn = businessConnection();
    if (conn && conn->inTransaction())
        conn->rollback();
}

// ---------------------------------------------------------------------------------------------
// Text helpers

namespace {

QString asciiUpper(const QString& s)
{
    // Only ASCII a–z are raised, so the copy keeps its length and an index into it is an index
    // into the original. Other letters compare case-sensitively.
    QString u = s;
    for (QChar& c : u)
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - 32));
    return u;
}

} // namespace

QString ReplaceTextCI(const QString& source, const QString& oldText, const QString& newText)
{
    if (oldText.isEmpty())
        return source;
    const QString oldUpper = asciiUpper(oldText);
    QString result = source;
    // A shorter replacement rescans from the start, which also catches matches formed by a join:
    // "aabb" with "ab" → "" becomes "ab", then "".
    if (newText.size() < oldText.size()) {
        // Each replacement shortens the text, so restarting from the beginning ends.
        for (;;) {
            const qsizetype at = asciiUpper(result).indexOf(oldUpper);
            if (at < 0)
                return result;
            result.replace(at, oldText.size(), newText);
        }
    }
    // A replacement as long as what it replaces (or containing it) is made in one pass.
    QString out;
    // One pass over an upper-cased copy; matches a replacement forms with its neighbours are not
    // looked for again.
    const QString upper = asciiUpper(result);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = upper.indexOf(oldUpper, from);
        if (at < 0)
            break;
        out += QStringView(result).mid(from, at - from);
        out += newText;
        from = at + oldText.size();
    }
    out += QStringView(result).mid(from);
    return out;
}

QString TranslateDBError(const QString& message)
{
    struct Rule {
        const char16_t* english;
        const char16_t* chinese;
        bool whole;   // the whole message becomes the text
    };
    static const Rule rules[] = {
        {u"must have a value", u"值不能为空", false},
        {u"duplicate key", u"主键字段不得重复!", true},
        {u"not a valid float", u"您输入的数字不合法", false},
        {u"Key violation", u"主键字段不得重复", false},
        {u"is not a valid date and time", u"您输入的日期不合法", false},
        {u"Dataset not in edit or insert mode", u"非编辑状态不能编辑", false},
        // The engines' own texts: SQLite, then PostgreSQL (whose key clash reads "duplicate key").
        {u"UNIQUE constraint failed", u"主键字段不得重复!", true},
        {u"NOT NULL constraint failed", u"值不能为空", false},
        {u"violates not-null constraint", u"值不能为空", true},
    };
    QString result = message;
    // The first rule whose English text appears, case-sensitively, wins. A whole rule replaces the
    // entire message; any other rule replaces just that phrase.
    for (const Rule& r : rules) {
        const QString english = QString::fromUtf16(r.english);
        if (!message.contains(english))
            continue;
        result = r.whole ? QString::fromUtf16(r.chinese) : ReplaceTextCI(message, english, QString::fromUtf16(r.chinese));
        break;
    }
    // Every "Field", in any case, is replaced afterwards, whether or not a rule matched.
    return ReplaceTextCI(result, u"Field"_s, u"字段"_s);
}

QString DbErrorCause(const EDbError& error)
{
    const QString cause = error.cause();
    const QString meaning = TranslateDBError(cause);
    // An untranslated cause is shown alone; a translated one is followed by the original in
    // full-width parentheses.
    return meaning == cause ? cause : u"%1（%2）"_s.arg(meaning, cause);
}

QString DbFailureMessage(const QString& what, const EDbError& error)
{
    return u"%1\n原因：%2"_s.arg(what, DbErrorCause(error));
}

EDbError DbFailure(const QString& what, const EDbError& error)
{
    return EDbError(DbFailureMessage(what, error), error);
}

bool InCommaList(const QString& list, const QString& item)
{
    // Commas become line breaks, so a list may use either. Items are compared whole and
    // case-insensitively without trimming, so "a, b" holds " b" but not "b".
    const QString lines = ReplaceTextCI(list, u","_s, u"\r"_s);
    static const QRegularExpression breaks(u"\r\n|\r|\n"_s);
    for (const QString& line : lines.split(breaks))
        if (line.compare(item, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Copying a dataset into a new table

bool CopyTableToSQLServer(TDataSet* source, const QString& tableName)
{
    TDbConnection* conn = businessConnection();
    if (!conn || !source)
        return false;
    // Surrounding spaces are dropped before the name check, and the trimmed name is the one
    // created.
    const QString name = tableName.trimmed();
    if (!isPlainIdentifier(name))
        throw EDatabaseError(u"表名不合法: %1"_s.arg(tableName));
    // The columns as the schema writes them for the engine.
    TTableDef def;
    def.name = name;
    QStringList names;
    std::vector<TField*> fields;
    for (TField* f : source->FieldList()) {
        TColumnDef c;
        c.name = f->FieldName();
        // Large integers become Double and date-times become text. A field of an unlisted kind
        // gets no name check and contributes no values.
        switch (f->DataType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
            c.kind = TColumnKind::Text;
            c.width = f->Size();
            break;
        case ftSmallint: c.kind = TColumnKind::SmallInt; break;
        case ftInteger:
        case ftWord:
        case ftAutoInc: c.kind = TColumnKind::Integer; break;
        case ftLargeint:
        case ftFloat: c.kind = TColumnKind::Double; break;
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd: c.kind = TColumnKind::Money; break;
        case ftBoolean: c.kind = TColumnKind::Bool; break;
        case ftDate: c.kind = TColumnKind::Date; break;
        case ftDateTime:
        case ftTimeStamp: c.kind = TColumnKind::Text; break;   // yyyy-MM-dd HH:mm:ss
        case ftMemo:
        case ftFmtMemo: c.kind = TColumnKind::Memo; break;
        case ftGraphic:
        case ftBlob: c.kind = TColumnKind::Blob; break;
        default: continue;   // other kinds of field are left out
        }
        if (!isPlainIdentifier(c.name))
            throw EDatabaseError(u"字段名不合法: %1"_s.arg(c.name));
        def.columns << c;
        names << c.name;
        fields.push_back(f);
    }
    if (fields.empty())
        return false;
    // A transaction is opened here only when the caller has none, so a caller's own transaction
    // decides whether the copy is kept.
    const bool own = !conn->inTransaction();
    if (own)
        conn->beginTransaction();
    try {
        conn->execDirect(u"DROP TABLE IF EXISTS "_s + name);
        conn->execDirect(CreateTableSql(def, conn->engine()));
        QSqlQuery insert = conn->prepare(u"INSERT INTO "_s + name + u" ("_s + names.join(u", "_s) + u") VALUES ("_s +
                                         QStringList(names.size(), u"?"_s).join(u", "_s) + u')');
        const TBookmark keep = source->GetBookmark();
        source->DisableControls();
        // On scope exit, even when an insert throws, returns the cursor to the saved bookmark and
        // re-enables controls; a failed return to the bookmark is ignored.
        struct Enable {
            TDataSet* ds;
            TBookmark keep;
            ~Enable()
            {
                try {
                    if (keep != NullBookmark && ds->BookmarkValid(keep))
                        ds->GotoBookmark(keep);
                } catch (...) {
                }
                ds->EnableControls();
            }
        } enable{source, keep};
        QVariantList row;
        for (source->First(); !source->Eof(); source->Next()) {
            row.clear();
            for (TField* f : fields) {
                const QVariant v = f->Value();
                if (!v.isValid())
                    row << QVariant();
                else if (v.metaType() == QMetaType::fromType<TMoney>())
                    row << v.value<TMoney>().toSqlValue();
                else if (f->DataType() == ftDate)
                    row << v.toDate();
                else if (f->DataType() == ftDateTime || f->DataType() == ftTimeStamp)
                    row << v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
                else
                    row << v;
            }
            conn->execPrepared(insert, row);
        }
        if (own)
            conn->commit();
    } catch (...) {
        if (own)
            conn->rollback();
        throw;
    }
    return false;
}
