#include "uVXADODB.h"

#include "uDbEngine.h"
#include "uTableDef.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <shapefil.h>

#include <cmath>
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
    for (TField* f : FieldList())
        if (f->DataType() == ftCurrency || f->DataType() == ftBCD)
            f->SetDisplayFormat(u"0.00"_s);
}

void TVXADOQuery::SetRefreshField(bool)
{
    if (!m_dictTableName.isEmpty())
        RefreshFieldLabels();
}

void TVXADOQuery::RefreshFieldLabels()
{
    if (!Active() || m_dictTableName.isEmpty() || !dmDatabase || !dmDatabase->QrySystemTemp)
        return;
    TVXADOQuery& q = *dmDatabase->QrySystemTemp;
    q.Close();
    q.SetSQL(u"Select * from tDictDlt where Tablename=?"_s, {m_dictTableName});
    q.Open();
    TField* name = q.FieldByName(u"FieldName"_s);
    TField* caption = q.FieldByName(u"CFieldName"_s);
    TField* canNull = q.FieldByName(u"CanNull"_s);
    for (q.First(); !q.Eof(); q.Next()) {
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
    QryBusinessTemp = std::make_unique<TVXADOQuery>(BusinessConnection);
    QrySystemTemp = std::make_unique<TVXADOQuery>(SysDBConnection);
}

namespace {

TDbConnection* businessConnection()
{
    return dmDatabase && dmDatabase->BusinessConnection && dmDatabase->BusinessConnection->isOpen()
               ? dmDatabase->BusinessConnection
               : nullptr;
}

bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]{0,62}$"_s);
    return plain.match(name).hasMatch();
}

} // namespace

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
    for (const Rule& r : rules) {
        const QString english = QString::fromUtf16(r.english);
        if (!message.contains(english))
            continue;
        result = r.whole ? QString::fromUtf16(r.chinese) : ReplaceTextCI(message, english, QString::fromUtf16(r.chinese));
        break;
    }
    return ReplaceTextCI(result, u"Field"_s, u"字段"_s);
}

QString DbErrorCause(const EDbError& error)
{
    const QString cause = error.cause();
    const QString meaning = TranslateDBError(cause);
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
    const QString lines = ReplaceTextCI(list, u","_s, u"\r"_s);
    static const QRegularExpression breaks(u"\r\n|\r|\n"_s);
    for (const QString& line : lines.split(breaks))
        if (line.compare(item, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// dBase tables

namespace {

struct TDbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};

// The memo file of a table: dBase III (512-byte blocks, text up to 0x1A) or dBase IV (block size
// in the header, each memo with its length). Every offset and length is checked against the
// file's size.
class TMemoFile {
public:
    explicit TMemoFile(const QString& dbfPath)
    {
        const QFileInfo info(dbfPath);
        for (const char* ext : {".dbt", ".DBT"}) {
            QFile f(info.path() + u'/' + info.completeBaseName() + QLatin1String(ext));
            if (f.open(QIODevice::ReadOnly)) {
                m_bytes = f.readAll();
                m_name = f.fileName();
                break;
            }
        }
        if (m_bytes.size() >= 22) {
            const int size = quint8(m_bytes[20]) | (quint8(m_bytes[21]) << 8);
            if (size >= 64 && size <= 32768)
                m_blockSize = size;
        }
    }
    bool present() const { return !m_bytes.isEmpty(); }
    const QString& name() const { return m_name; }

    // The memo of a block reference; false when it lies outside the file.
    bool read(const QString& ref, QByteArray* out) const
    {
        bool ok = false;
        const qint64 block = ref.trimmed().toLongLong(&ok);
        out->clear();
        if (ref.trimmed().isEmpty() || (ok && block == 0))
            return true;
        if (!ok || block < 0)
            return false;
        const auto* p = reinterpret_cast<const quint8*>(m_bytes.constData());
        const qint64 size = m_bytes.size();
        // dBase IV: each memo starts FF FF 08 00 and its length (header included).
        const qint64 at4 = block * m_blockSize;
        if (at4 + 8 <= size && p[at4] == 0xFF && p[at4 + 1] == 0xFF && p[at4 + 2] == 0x08 && p[at4 + 3] == 0x00) {
            const quint32 len = quint32(p[at4 + 4]) | (quint32(p[at4 + 5]) << 8) | (quint32(p[at4 + 6]) << 16) |
                                (quint32(p[at4 + 7]) << 24);
            if (len < 8 || qint64(len) > size - at4)
                return false;
            *out = m_bytes.mid(at4 + 8, len - 8);
            return true;
        }
        const qint64 at3 = block * 512;
        if (at3 >= size)
            return false;
        qint64 end = at3;
        while (end < size && p[end] != 0x1A)
            ++end;
        *out = m_bytes.mid(at3, end - at3);
        return true;
    }

private:
    QByteArray m_bytes;
    QString m_name;
    int m_blockSize = 512;
};

[[noreturn]] void dbfError(const QString& fileName, const QString& reason)
{
    throw EDatabaseError(u"无法读取 dBase 文件 %1: %2"_s.arg(QDir::toNativeSeparators(fileName), reason));
}

// The header's lengths and record count against the file's size: a header that claims more
// records than the file holds would have the reading make an empty row for each one missing.
void checkDbfHeader(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        dbfError(fileName, f.errorString());
    const QByteArray h = f.read(32);
    const qint64 size = f.size();
    if (h.size() < 32)
        dbfError(fileName, u"不是有效的 dBase 文件"_s);
    const auto* b = reinterpret_cast<const quint8*>(h.constData());
    const quint32 records = quint32(b[4]) | (quint32(b[5]) << 8) | (quint32(b[6]) << 16) | (quint32(b[7]) << 24);
    const int headerLength = b[8] | (b[9] << 8);
    const int recordLength = b[10] | (b[11] << 8);
    if (headerLength < 32 || headerLength > size)
        dbfError(fileName, u"文件头长度 %1 字节超出文件的 %2 字节"_s.arg(headerLength).arg(size));
    const qint64 room = recordLength > 0 ? (size - headerLength) / recordLength : 0;
    if (records > 0 && qint64(records) > room)
        dbfError(fileName, u"文件头记载 %1 条记录，文件只容得下 %2 条"_s.arg(records).arg(room));
}

} // namespace

bool LoadTableToMemTable(const QString& fileName, TVXCustomMemTable* table)
{
    if (!QFileInfo(fileName).isFile())
        dbfError(fileName, u"文件不存在"_s);
    checkDbfHeader(fileName);
    std::unique_ptr<DBFInfo, TDbfCloser> h(DBFOpen(QFile::encodeName(fileName).constData(), "rb"));
    if (!h)
        dbfError(fileName, u"不是有效的 dBase 文件"_s);
    const char* page = DBFGetCodePage(h.get());
    const QString codePage = page ? QString::fromLatin1(page) : QString();
    const bool utf8 = codePage.contains(u"UTF-8"_s, Qt::CaseInsensitive) || codePage.contains(u"UTF8"_s, Qt::CaseInsensitive);
    auto decode = [utf8](const char* s) {
        if (!s)
            return QString();
        if (utf8)
            return QString::fromUtf8(s);
        QStringDecoder gb("GB18030");
        return QString(gb.decode(QByteArrayView(s)));
    };
    auto decodeBytes = [utf8](const QByteArray& b) {
        if (utf8)
            return QString::fromUtf8(b);
        QStringDecoder gb("GB18030");
        return QString(gb.decode(b));
    };

    const int fieldCount = DBFGetFieldCount(h.get());
    const int recordCount = DBFGetRecordCount(h.get());
    if (fieldCount <= 0 || fieldCount > TVXCustomMemTable::MaxFieldDefs || recordCount < 0)
        dbfError(fileName, u"字段数不对"_s);
    struct Column {
        char native;
        TFieldType type;
    };
    std::vector<Column> columns;
    table->Close();
    table->FieldDefs().Clear();
    bool hasMemo = false;
    for (int i = 0; i < fieldCount; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h.get(), i, name, &width, &decimals);
        const char native = DBFGetNativeFieldType(h.get(), i);
        TFieldType type = ftString;
        int size = 0;
        switch (native) {
        case 'N':
        case 'F':
            type = decimals > 0 || width > 18 ? ftFloat : (width <= 9 ? ftInteger : ftLargeint);
            break;
        case 'D': type = ftDate; break;
        case 'L': type = ftBoolean; break;
        case 'M':
            type = ftMemo;
            hasMemo = true;
            break;
        default:
            type = ftString;
            size = std::clamp(width, 1, TVXCustomMemTable::MaxStringSize);
            break;
        }
        table->FieldDefs().Add(decode(name), type, size);
        columns.push_back({native, type});
    }
    const TMemoFile memo(fileName);
    if (hasMemo && !memo.present())
        dbfError(fileName, u"缺少备注文件 (.dbt)"_s);
    table->CreateTable();
    table->Open();
    table->DisableControls();
    struct Enable {
        TVXCustomMemTable* t;
        ~Enable() { t->EnableControls(); }
    } enable{table};
    for (int r = 0; r < recordCount; ++r) {
        if (DBFIsRecordDeleted(h.get(), r))
            continue;
        table->Append();
        try {
            for (int i = 0; i < fieldCount; ++i) {
                if (DBFIsAttributeNULL(h.get(), r, i))
                    continue;
                const Column& c = columns[size_t(i)];
                TField* f = table->Fields(i);
                const char* raw = DBFReadStringAttribute(h.get(), r, i);
                if (!raw)
                    dbfError(fileName, u"第 %1 条记录已损坏"_s.arg(r + 1));
                const QString text = decode(raw);
                switch (c.type) {
                case ftInteger:
                case ftLargeint:
                case ftFloat: {
                    bool ok = false;
                    const double v = text.trimmed().toDouble(&ok);
                    if (!ok)
                        break;   // a column of blanks or asterisks: no value
                    if (c.type == ftFloat)
                        f->SetAsFloat(v);
                    else if (std::fabs(v) < 9.2e18)
                        f->SetAsLargeInt(qint64(std::llround(v)));
                    break;
                }
                case ftDate: {
                    const QDate d = QDate::fromString(text.trimmed(), u"yyyyMMdd"_s);
                    if (d.isValid())
                        f->SetAsDate(d);
                    break;
                }
                case ftBoolean: {
                    const QChar ch = text.trimmed().isEmpty() ? QChar(u'?') : text.trimmed().at(0).toUpper();
                    if (ch == u'T' || ch == u'Y')
                        f->SetAsBoolean(true);
                    else if (ch == u'F' || ch == u'N')
                        f->SetAsBoolean(false);
                    break;
                }
                case ftMemo: {
                    QByteArray bytes;
                    if (!memo.read(QString::fromLatin1(raw), &bytes))
                        dbfError(memo.name(), u"第 %1 条记录的备注已损坏"_s.arg(r + 1));
                    if (!bytes.isEmpty())
                        f->SetAsString(decodeBytes(bytes));
                    break;
                }
                default: f->SetAsString(text); break;
                }
            }
            table->Post();
        } catch (...) {
            table->Cancel();
            throw;
        }
    }
    table->First();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copying a dataset into a new table

bool CopyTableToSQLServer(TDataSet* source, const QString& tableName)
{
    TDbConnection* conn = businessConnection();
    if (!conn || !source)
        return false;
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
