/*
 * Runs a SQL statement through a TDbConnection and serves its result as a TDataSet. Rows are held
 * in one flat array (m_values, m_width values per storage row). m_order lists storage rows in
 * shown order, a filtered view (m_view) and a storage-to-row map (m_positions) are rebuilt lazily
 * from it, and bookmarks and the post log name rows by storage index. A result is either fetched
 * whole and sorted in the client, or read page by page with keyset conditions built from the order
 * and key columns (m_pageColumns, m_lastPos); a window may also read backward and let rows go.
 * Posting writes INSERT, UPDATE and DELETE statements to one update table by its key fields, with
 * optional conditions on unchanged columns. Counts and sums of a result not held whole come from a
 * separate count/sum statement, read at once or in the background.
 */
#include "uSqlDataSet.h"
#include "uFieldValues_p.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>

namespace {
// Table and column names are put into statement text, not bound. Each one passes through here
// first, and a name IsSqlIdentifier refuses is reported through DatabaseError with this dataset
// named.
void checkIdentifier(const QString& s, const TDataSet* ds)
{
    if (!IsSqlIdentifier(s))
        DatabaseError(QStringLiteral("“%1”不是有效的表名或列名").arg(s), ds);
}

// Turns the schema kind the connection reports into a field type. Unknown gives ftUnknown, which
// fieldTypeOf takes as the sign to use the driver's own type instead.
TFieldType typeOfKind(TColumnKind kind)
{
    switch (kind) {
    case TColumnKind::Text: return ftString;
    case TColumnKind::Memo: return ftMemo;
    case TColumnKind::Integer: return ftInteger;
    case TColumnKind::SmallInt: return ftSmallint;
    case TColumnKind::Double: return ftFloat;
    case TColumnKind::Money: return ftCurrency;
    case TColumnKind::Date: return ftDate;
    case TColumnKind::Bool: return ftBoolean;
    case TColumnKind::AutoInc: return ftAutoInc;
    case TColumnKind::Blob: return ftBlob;
    case TColumnKind::Unknown: break;
    }
    return ftUnknown;
}

// The column kind a field of this type compares as (TDbDialect::sameValue).
TColumnKind kindOfType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid: return TColumnKind::Text;
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return TColumnKind::Memo;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint: return TColumnKind::Integer;
    case ftAutoInc: return TColumnKind::AutoInc;
    case ftFloat: return TColumnKind::Double;
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return TColumnKind::Money;
    case ftDate: return TColumnKind::Date;
    case ftBoolean: return TColumnKind::Bool;
    default: break;
    }
    // Other blob types and ftBytes compare as Blob, which unchangedCondition leaves out of an
    // upWhereAll condition when unwritten. Any type not listed, such as ftTime, is Unknown.
    return IsBlobType(type) || type == ftBytes ? TColumnKind::Blob : TColumnKind::Unknown;
}

// "yyyy-MM-dd" (anything after the day ignored), as the program stores dates in SQLite, read
// without the general date parser; invalid for anything else.
QDate isoDay(QStringView s)
{
    // A value shorter than ten characters, or without dashes at positions 4 and 7, is not a stored
    // day. Anything after position 9, such as a time part, is never looked at.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return {};
    int parts[3] = {0, 0, 0};
    static constexpr int kStart[3] = {0, 5, 8};
    static constexpr int kLength[3] = {4, 2, 2};
    // Each part gathers its digits one at a time: the characters '0' and '7' at positions 5 and 6
    // give 0*10+0 = 0, then 0*10+7 = 7. Any non-digit makes the whole value invalid.
    for (int p = 0; p < 3; ++p)
        for (int i = kStart[p]; i < kStart[p] + kLength[p]; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return {};
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    // QDate is invalid for a month or day out of range, such as month 13. storeFetched then falls
    // back to the general conversion.
    return QDate(parts[0], parts[1], parts[2]);
}

// A fetched value in the field's canonical type; a value that does not convert reads as null.
// The usual engine types of each field type take a short way (whole results are read so).
inline void storeFetched(TFieldType type, QVariant&& raw, QVariant* out)
{
    // A null from the engine stays null whatever the field's type, so no conversion ever sees it.
    if (raw.isNull()) {
        *out = QVariant();
        return;
    }
    // Each case takes over only the engine types it knows. Anything else breaks out to
    // ConvertFieldValue at the end, so the fast path never changes a result, it only skips the
    // general conversion.
    switch (type) {
    case ftString:
    case ftMemo:
        if (raw.typeId() == QMetaType::QString) {
            *out = std::move(raw);
            return;
        }
        break;
    // SQLite and PostgreSQL drivers may hand integers back as 64-bit values. One inside the int
    // range is narrowed, e.g. 42LL becomes int 42. One beyond it, e.g. 3000000000, goes on to the
    // general conversion.
    case ftInteger:
    case ftAutoInc:
        if (raw.typeId() == QMetaType::Int) {
            *out = std::move(raw);
            return;
        }
        if (raw.typeId() == QMetaType::LongLong) {
            const qlonglong n = raw.toLongLong();
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
                *out = int(n);
                return;
            }
        }
        break;
    // Dates stored as text are read by isoDay. A text isoDay rejects is not null yet: it is tried
    // by ConvertFieldValue below.
    case ftDate:
        if (raw.typeId() == QMetaType::QString) {
            const QDate d = isoDay(*static_cast<const QString*>(raw.constData()));
            if (d.isValid()) {
                *out = d;
                return;
            }
        } else if (raw.typeId() == QMetaType::QDate) {
            *out = std::move(raw);
            return;
        }
        break;
    case ftFloat:
        if (raw.typeId() == QMetaType::Double) {
            *out = std::move(raw);
            return;
        }
        break;
    // A REAL becomes money through fromDouble. An integer counts whole units and is scaled by
    // TMoney::Scale, so 12 becomes fromUnits(12 * Scale).
    case ftCurrency:
        if (raw.typeId() == QMetaType::Double) {
            *out = QVariant::fromValue(TMoney::fromDouble(*static_cast<const double*>(raw.constData())));
            return;
        }
        if (raw.typeId() == QMetaType::LongLong) {
            *out = QVariant::fromValue(TMoney::fromUnits(*static_cast<const qlonglong*>(raw.constData()) * TMoney::Scale));
            return;
        }
        break;
    // Booleans stored as integers read as true for any non-zero value, so 2 gives true and 0 gives
    // false.
    case ftBoolean:
        if (raw.typeId() == QMetaType::Bool) {
            *out = std::move(raw);
            return;
        }
        if (raw.typeId() == QMetaType::LongLong) {
            *out = *static_cast<const qlonglong*>(raw.constData()) != 0;
            return;
        }
        break;
    default: break;
    }
    // The general conversion. A value it cannot convert is stored as null, not kept in its engine
    // type.
    if (!ConvertFieldValue(type, 0, raw, out))
        *out = QVariant();
}
} // namespace

// Only keeps the connection pointer. Nothing is prepared or run until the dataset is opened.
TSqlDataSet::TSqlDataSet(TDbConnection* connection) : m_conn(connection)
{
}

// Close may report a database error. A destructor must not let it escape, so any exception is
// swallowed here.
TSqlDataSet::~TSqlDataSet()
{
    try {
        Close();
    } catch (...) {
    }
}

// The connection can change only while the dataset is closed. CheckInactive enforces that, so held
// rows always belong to the connection that read them.
void TSqlDataSet::SetConnection(TDbConnection* connection)
{
    CheckInactive();
    m_conn = connection;
}

// The order given with an earlier statement does not belong to the new one, so it is dropped.
// Callers that want one set it afterwards, as SetSelect and SetPagedStatement do.
void TSqlDataSet::SetSQL(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
    m_orderBy.clear();
}

// The condition's WHERE text goes after the select and its values become the bound parameters. The
// order is set after SetSQL because SetSQL clears it.
void TSqlDataSet::SetSelect(const QString& selectWithoutWhere, const TSqlCondition& condition, const QString& orderBy)
{
    SetSQL(selectWithoutWhere + condition.whereClause(), condition.values());
    SetOrderBy(orderBy);
}

// Paging is set after the order, and the not-null names last. Together they decide which page
// columns are nullable when the dataset opens.
void TSqlDataSet::SetPagedStatement(const TPagedStatement& st, int pageSize)
{
    SetSQL(st.sql, st.values);
    SetOrderBy(st.orderBy);
    SetPaging(st.key, pageSize);
    SetNotNull(st.notNull);
}

// With m_sql "SELECT * FROM t" and m_orderBy "name", the result is "SELECT * FROM t ORDER BY
// name". A paged dataset builds its own ORDER BY and does not run this text.
QString TSqlDataSet::SQL() const
{
    return m_orderBy.isEmpty() ? m_sql : m_sql + QStringLiteral(" ORDER BY ") + m_orderBy;
}

// Every key name is checked before anything is stored. Without key names the page size is 0, which
// leaves the dataset unpaged. With keys it is at least 1, so pageSize 0 with key "id" gives pages
// of one row.
void TSqlDataSet::SetPaging(const QString& keyFields, int pageSize)
{
    for (const QString& k : SplitFieldNames(keyFields))
        checkIdentifier(k, this);
    m_pageKeyNames = keyFields;
    m_pageSize = SplitFieldNames(keyFields).isEmpty() ? 0 : std::max(pageSize, 1);
}

// Names are only added, compared without case. Totals become stale only when a new name arrives,
// so asking again for a sum already read costs no statement.
void TSqlDataSet::SetSumFields(const QStringList& fields)
{
    for (const QString& f : fields)
        if (!m_sumFields.contains(f, Qt::CaseInsensitive)) {
            m_sumFields << f;
            m_totalsValid = false;
        }
}

// An empty table name is accepted and makes the dataset read-only through CanModify. Key names are
// checked even then.
void TSqlDataSet::SetUpdateTable(const QString& table, const QString& keyFields)
{
    if (!table.isEmpty())
        checkIdentifier(table, this);
    for (const QString& k : SplitFieldNames(keyFields))
        checkIdentifier(k, this);
    m_updateTable = table;
    m_keyFields = keyFields;
}

// Paged results are never written through. Writing also needs an update table and at least one key
// field, since every UPDATE and DELETE locates its row by key.
bool TSqlDataSet::CanModify() const
{
    return TDataSet::CanModify() && !Paged() && !m_updateTable.isEmpty() && !SplitFieldNames(m_keyFields).isEmpty();
}

// The schema is asked first with the column's origin table, then without a table. The driver's
// metatype decides only when both give Unknown, and any metatype not listed reads as text. The
// length is not used.
TFieldType TSqlDataSet::fieldTypeOf(const QString& table, const QString& column, QMetaType qtType, int length) const
{
    (void)length;
    TColumnKind kind = TColumnKind::Unknown;
    if (m_conn) {
        if (!table.isEmpty())
            kind = m_conn->columnKind(table, column);
        if (kind == TColumnKind::Unknown)
            kind = m_conn->columnKind(QString(), column);
    }
    const TFieldType t = typeOfKind(kind);
    if (t != ftUnknown)
        return t;
    switch (qtType.id()) {
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float: return ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftString;
    }
}

// Reports a missing or closed connection and an empty statement before anything is prepared.
void TSqlDataSet::checkStatement() const
{
    if (!m_conn || !m_conn->isOpen())
        DatabaseError(QStringLiteral("数据集没有打开的数据库连接"), this);
    if (m_sql.trimmed().isEmpty())
        DatabaseError(QStringLiteral("数据集没有查询语句"), this);
}

// The prepared statement is run with m_params and kept in m_query with m_queryReady set, so
// InternalOpen, or the first page read, uses the same execution instead of running it twice.
void TSqlDataSet::execStatement(const QString& sql)
{
    checkStatement();
    if (m_conn->engine() == TDbEngine::PostgreSQL) {
        // Qt's PostgreSQL driver names the origin table of a result column only for a
        // scrollable query; the column kinds need it.
        QSqlQuery q = m_conn->prepare(sql, false);
        m_conn->execPrepared(q, m_params);
        m_query = std::move(q);
    } else {
        // Held between reading the columns and opening, so not one of the connection's cached
        // statements.
        QSqlQuery q = m_conn->prepare(sql);
        m_conn->execPrepared(q, m_params);
        m_query = std::move(q);
    }
    m_queryReady = true;
}

// Builds the field definitions from a run of the statement. For a paged dataset no fields exist
// yet, so the page columns come from names alone, and the first page's statement is run and
// remembered so that readPages can use its rows.
void TSqlDataSet::InternalInitFieldDefs()
{
    checkStatement();
    if (Paged()) {
        // The columns come from the first page's statement, built from the names of the order
        // and the key; InternalOpen reads its rows when the typed order gives the same one.
        m_pageColumns = orderColumnsByName(m_sort.isEmpty() ? m_orderBy : m_sort);
        m_lastPos.assign(m_pageColumns.size(), QVariant());
        // With no position, the first segment is the whole first page, or on PostgreSQL with a
        // nullable lead column the nulls or values part that comes first.
        m_firstPageSql = segmentSql(segments(nullptr).front(), QString(), m_pageSize);
        try {
            execStatement(m_firstPageSql);
        } catch (const EDbError&) {
            // An order or key that is no column of the result: the columns alone, so that
            // opening names the field.
            m_firstPageSql.clear();
            // A LIMIT 0 run still reports the result's columns. With m_firstPageSql cleared,
            // readPages never mistakes this query for a page.
            execStatement(m_conn->dialect().limit(pagedSelect(), 0));
        }
    } else {
        execStatement(SQL());
    }
    // Definitions are rebuilt from scratch. m_originTables and m_columnNames are filled in the
    // same loop, so index i of each matches value index i.
    const QSqlRecord rec = m_query.record();
    FieldDefs().Clear();
    m_originTables.clear();
    m_columnNames.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        QString name = f.name();
        // A column the driver gives no name gets its position, so the third unnamed column becomes
        // "Column3".
        if (name.isEmpty())
            name = QStringLiteral("Column%1").arg(i + 1);
        // A column of the schema named as the schema spells it, on both engines alike.
        if (m_conn) {
            const QString spelled = m_conn->columnName(f.tableName(), name);
            if (spelled.compare(name, Qt::CaseInsensitive) == 0)
                name = spelled;
        }
        // Duplicate names (joins) get a number; such a field names no column of the statement.
        const QString base = name;
        const bool unique = FieldDefs().IndexOf(name) < 0;
        for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n)
            name = QStringLiteral("%1_%2").arg(base).arg(n);
        // The type is looked up with the driver's own column name, not the numbered one, since the
        // numbered name exists in no table.
        const TFieldType type = fieldTypeOf(f.tableName(), f.name(), f.metaType(), f.length());
        // Only string fields get a size, and only when the driver reports a length between 1 and
        // 99999. Otherwise the size is 0.
        const int size = IsStringType(type) && f.length() > 0 && f.length() < 100000 ? f.length() : 0;
        FieldDefs().Add(name, type, size);
        m_originTables.push_back(f.tableName());
        // An empty entry marks a field that no statement may name: a duplicate, or a name that is
        // no plain identifier. usableColumn rejects it.
        m_columnNames << (unique && IsSqlIdentifier(f.name()) ? f.name() : QString());
    }
}

// A dataset opened with persistent fields may not have run InitFieldDefs. A paged one needs no run
// here, because readPages either takes the statement left ready or runs its own page.
void TSqlDataSet::InternalOpen()
{
    if (!m_queryReady && !Paged())
        execStatement(SQL());
    // The statement run for the columns is done with once open, or when opening fails: an
    // unfinished SQLite statement would keep other workstations from writing.
    struct TQueryDone {
        TSqlDataSet* ds;
        ~TQueryDone()
        {
            ds->m_query = QSqlQuery();
            ds->m_queryReady = false;
        }
    } done{this};
    // m_types is indexed by value index, with the type of each field that owns a value slot. Slots
    // no field claims default to text.
    m_width = DataFieldCount();
    m_types.assign(size_t(m_width), ftString);
    for (const TField* f : FieldList())
        if (f->FieldKind() == fkData && f->ValueIndex() >= 0)
            m_types[size_t(f->ValueIndex())] = f->DataType();
    // Definitions without a field (persistent fields chosen) still hold their values.
    for (int i = 0; i < FieldDefs().Count() && i < m_width; ++i)
        if (!FieldByNumber(i + 1))
            m_types[size_t(i)] = FieldDefs()[i].DataType();
    // Currency fields without a format get two decimals. The first auto-increment field's value
    // index is remembered for later inserts.
    m_autoIncIndex = -1;
    for (const TField* f : FieldList()) {
        if (f->FieldKind() == fkData && f->DataType() == ftCurrency && f->DisplayFormat().isEmpty())
            const_cast<TField*>(f)->SetDisplayFormat(QStringLiteral("0.00"));
        if (f->FieldKind() == fkData && f->DataType() == ftAutoInc && m_autoIncIndex < 0)
            m_autoIncIndex = f->ValueIndex();
    }
    // New rows invalidate any totals. The generation is raised so that an answer to a background
    // totals read started earlier is ignored.
    m_sortKeys.clear();
    m_totalsValid = false;
    m_totalSums.clear();
    ++m_totalsGeneration;
    // A paged dataset reads its first page through the page machinery. A client sort never applies
    // there: the order goes into the statement.
    if (Paged()) {
        m_keyIndexes = keyValueIndexes();
        m_pageColumns = pageColumnsOf(m_sort.isEmpty() ? m_orderBy : m_sort);
        resetPages();
        readPages(m_pageSize);
        return;
    }
    // m_sort is cleared while its keys are built and restored only at the end, so a sort that
    // fails to parse is left empty.
    if (!m_sort.isEmpty()) {
        const QString s = m_sort;
        m_sort.clear();
        // Validates and builds the keys (the dataset is not yet browsing: no resync).
        for (const QString& part : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Brackets and double quotes are stripped, so "[Name] desc" sorts by Name descending.
            // Here any second word other than DESC means ascending.
            const QStringList words = part.simplified().split(QLatin1Char(' '));
            QString name = words.value(0);
            name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
            const TField* f = FieldByName(name);
            if (f->FieldKind() != fkData)
                DatabaseError(QStringLiteral("不能按字段“%1”排序").arg(f->FieldName()), this);
            const bool desc = words.size() > 1 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            m_sortKeys.push_back({f->ValueIndex(), f->DataType(), desc});
        }
        m_sort = s;
    }
    fetchRows();
}

// Reads every remaining row of m_query, or the first m_maxRows when that is non-zero, m_width
// values each. Then the query is released and the shown order is rebuilt.
void TSqlDataSet::fetchRows()
{
    const std::vector<TFieldType>& types = m_types;
    m_values.clear();
    m_order.clear();
    int n = 0;
    while ((m_maxRows == 0 || n < m_maxRows) && m_query.next()) {
        const size_t base = m_values.size();
        m_values.resize(base + size_t(m_width));
        for (int c = 0; c < m_width; ++c)
            storeFetched(types[size_t(c)], m_query.value(c), &m_values[base + size_t(c)]);
        ++n;
    }
    // The query is finished and dropped at once, so no statement stays open on the connection
    // after the rows are read.
    m_query.finish();
    m_query = QSqlQuery();
    m_queryReady = false;
    // Storage indexes start over, so log entries of the earlier rows would name the wrong rows.
    m_postLog.clear();
    m_postLogActive = false;
    m_fetched = n;
    // The shown order starts as storage order 0..n-1. The fetch serial is raised so that bookmarks
    // built from the old serial stop resolving in InternalBookmarkRow.
    m_order.resize(size_t(n));
    std::iota(m_order.begin(), m_order.end(), 0);
    ++m_fetchSerial;
    applySort();
    m_viewDirty = true;
    m_positionsDirty = true;
    RecordsChanged();
}

// Sorting always starts from storage order and uses a stable sort. Rows equal in every key
// therefore keep the order the database returned them in.
void TSqlDataSet::applySort()
{
    std::sort(m_order.begin(), m_order.end());
    if (m_sortKeys.empty())
        return;
    const int w = m_width;
    const QVariant* v = m_values.data();
    // A paged result breaks ties by its key, as the database orders it (see keyRunsDescending).
    std::vector<SortKey> keys = m_sortKeys;
    // Paged rows get the page key as the last tie-breaker. It runs descending only when the last
    // sort key is a descending, indexed reading field, matching keyRunsDescending.
    if (Paged()) {
        const TField* last = keys.empty() ? nullptr : FieldByNumber(keys.back().valueIndex + 1);
        const bool keyDesc = keys.empty() ? false : keys.back().desc && isReadingField(last) &&
                                                        m_indexedReadingFields.contains(last->FieldName(), Qt::CaseInsensitive);
        for (const TField* f : GetFieldList(m_pageKeyNames))
            keys.push_back({f->ValueIndex(), f->DataType(), keyDesc});
    }
    // Text in the reading order compares by its reading key, made once per row.
    std::vector<std::vector<QByteArray>> readingKeys(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const TField* f = FieldByNumber(keys[i].valueIndex + 1);
        if (!f || !isReadingField(f))
            continue;
        std::vector<QByteArray>& rk = readingKeys[i];
        // Sized by storage rows, not shown rows, because the comparator indexes it by storage
        // index.
        rk.resize(m_values.size() / size_t(std::max(w, 1)));
        for (int s : m_order) {
            const QVariant& val = v[size_t(s) * size_t(w) + size_t(keys[i].valueIndex)];
            if (val.isValid())
                rk[size_t(s)] = ReadingOrderKey(val.toString());
        }
    }
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const QVariant* ra = v + size_t(a) * size_t(w);
        const QVariant* rb = v + size_t(b) * size_t(w);
        for (size_t i = 0; i < keys.size(); ++i) {
            const SortKey& k = keys[i];
            int c;
            if (!readingKeys[i].empty()) {
                // Nulls first, as the database orders them.
                const bool na = !ra[k.valueIndex].isValid(), nb = !rb[k.valueIndex].isValid();
                // For a null in a and a value in b, c = 0 - 1 = -1, so the null comes first. Two
                // nulls give 0 and fall through to the next key.
                c = na || nb ? int(nb) - int(na) : readingKeys[i][size_t(a)].compare(readingKeys[i][size_t(b)]);
                c = c < 0 ? -1 : (c > 0 ? 1 : 0);
            } else {
                c = zdata::compareValues(k.type, ra[k.valueIndex], rb[k.valueIndex], coCaseInsensitive);
            }
            if (c != 0)
                return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
}

// A closed dataset only stores the text for InternalOpen. An open one parses and checks the whole
// sort before changing anything, so a bad name or direction leaves the current order in place.
void TSqlDataSet::SetSort(const QString& sort)
{
    if (!Active()) {
        m_sort = sort.trimmed();
        return;
    }
    std::vector<SortKey> keys;
    for (const QString& part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        QString name = words.value(0);
        name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
        if (name.isEmpty())
            continue;
        const TField* f = FieldByName(name);
        if (f->FieldKind() != fkData)
            DatabaseError(QStringLiteral("不能按字段“%1”排序").arg(f->FieldName()), this);
        // A direction other than ASC or DESC, or more words than two, is reported. So is a
        // calculated or lookup field, which has no stored value to compare.
        if (words.size() > 2 || (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
                                 words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0))
            DatabaseError(QStringLiteral("排序方式“%1”无效").arg(part.trimmed()), this);
        const bool desc = words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        keys.push_back({f->ValueIndex(), f->DataType(), desc});
    }
    // Re-sorting needs browse mode: an edit in progress would be resynced away.
    CheckBrowseMode();
    // When rows remain unread, the held rows are only part of the result, so sorting them in the
    // client would be wrong. The pages are read again with the new order in the statement.
    if (CanFetchMore() || CanFetchBack()) {
        // Rows remain unread: the statement runs again in the new order. The cursor stays on
        // its record when the new first page holds it.
        std::vector<PageColumn> columns = pageColumnsOf(sort.trimmed().isEmpty() ? m_orderBy : sort);
        // The current record's key is taken before resetPages clears the rows it points into.
        const QVariant* cur = RecNo() > 0 ? InternalRowValues(RecNo() - 1) : nullptr;
        const QString curKey = cur ? keyText(cur) : QString();
        m_sort = sort.trimmed();
        m_sortKeys.clear();
        m_pageColumns = std::move(columns);
        resetPages();
        readPages(m_pageSize);
        RecordsChanged();
        int row = 0;
        // Looks for the current record among the first page read in the new order. If it is not
        // there, the cursor goes to the first row.
        for (int r = 0; !curKey.isEmpty() && r < InternalRecordCount(); ++r)
            if (keyText(InternalRowValues(r)) == curKey) {
                row = r;
                break;
            }
        Resync(InternalRecordCount() > 0 ? InternalRowBookmark(row) : NullBookmark);
        return;
    }
    // All rows are held: they are re-sorted in place, and the bookmark brings the cursor back to
    // the same record at its new row.
    const TBookmark keep = GetBookmark();
    m_sort = sort.trimmed();
    m_sortKeys = keys;
    applySort();
    m_viewDirty = true;
    m_positionsDirty = true;
    Resync(keep);
}

// Without a filter, the shown rows are m_order itself. With one, a cached subset is rebuilt only
// after something marked it dirty.
const std::vector<int>& TSqlDataSet::rows() const
{
    if (!FilterActive())
        return m_order;
    if (m_viewDirty)
        rebuildView();
    return m_view;
}

// Const, but it fills the mutable view cache. RecordAccepted is called through a const_cast
// because it is not const.
void TSqlDataSet::rebuildView() const
{
    auto* self = const_cast<TSqlDataSet*>(this);
    std::vector<int> view;
    view.reserve(m_order.size());
    for (int s : m_order)
        if (self->RecordAccepted(m_values.data() + size_t(s) * size_t(m_width)))
            view.push_back(s);
    m_view.swap(view);
    m_viewDirty = false;
}

// Maps each storage row to its shown row, -1 for rows not shown (filtered out, deleted or let go).
// With m_order {2,0} and no filter, positions[2] = 0, positions[0] = 1 and positions[1] = -1.
void TSqlDataSet::rebuildPositions() const
{
    const size_t storageRows = m_width > 0 ? m_values.size() / size_t(m_width) : size_t(m_fetched);
    // The map covers all storage rows and the largest index in m_order, so any storage index a
    // bookmark or key names can be looked up.
    m_positions.assign(std::max(storageRows, m_order.empty() ? 0 : size_t(*std::max_element(m_order.begin(), m_order.end())) + 1), -1);
    const auto& r = rows();
    for (size_t i = 0; i < r.size(); ++i)
        m_positions[size_t(r[i])] = int(i);
    m_positionsDirty = false;
}

int TSqlDataSet::InternalRecordCount() const
{
    return int(rows().size());
}

// -1 for a row outside the shown rows, which callers turn into a null bookmark or a
// record-not-found error.
int TSqlDataSet::storageOfRow(int row) const
{
    const auto& r = rows();
    return row >= 0 && size_t(row) < r.size() ? r[size_t(row)] : -1;
}

const QVariant* TSqlDataSet::InternalRowValues(int row) const
{
    const int s = storageOfRow(row);
    return s < 0 ? nullptr : m_values.data() + size_t(s) * size_t(m_width);
}

// Without a window, a bookmark packs the fetch serial in the high 32 bits and the storage row in
// the low ones: serial 3, storage 5 gives 0x0000000300000005.
TBookmark TSqlDataSet::InternalRowBookmark(int row) const
{
    const int s = storageOfRow(row);
    if (s < 0)
        return NullBookmark;
    if (!windowed())
        return TBookmark((quint64(m_fetchSerial) << 32) | quint32(s));
    // A window names its records by their keys: one number per key while the dataset is open.
    if (size_t(s) >= m_slotBookmark.size())
        m_slotBookmark.resize(size_t(s) + 1, 0);
    qint64& bm = m_slotBookmark[size_t(s)];
    if (bm == 0) {
        const QVariant* values = m_values.data() + size_t(s) * size_t(m_width);
        const QString key = keyText(values);
        bm = m_bookmarkOfKey.value(key, 0);
        if (bm == 0) {
            // Numbers come from m_nextBookmark. The key's text and values are kept so that
            // GotoBookmark can read a record that has left the window back by its key.
            bm = m_nextBookmark++;
            m_bookmarkOfKey.insert(key, bm);
            QVariantList keyValues;
            for (int i : m_keyIndexes)
                keyValues << values[i];
            m_keyOfBookmark.insert(bm, {key, keyValues});
        }
    }
    return bm;
}

int TSqlDataSet::InternalBookmarkRow(TBookmark bm) const
{
    // A windowed bookmark goes from number to key, from key to the current slot, then to the shown
    // row. It gives -1 when the record is not held at the moment.
    if (windowed()) {
        const auto it = m_keyOfBookmark.constFind(bm);
        if (it == m_keyOfBookmark.constEnd())
            return -1;
        const int s = m_slotOfKey.value(it->text, -1);
        if (s < 0)
            return -1;
        if (m_positionsDirty)
            rebuildPositions();
        return size_t(s) < m_positions.size() ? m_positions[size_t(s)] : -1;
    }
    // A negative bookmark, or one from an earlier fetch, names nothing. Storage rows were
    // renumbered since it was made.
    if (bm < 0 || quint32(quint64(bm) >> 32) != m_fetchSerial)
        return -1;
    const quint32 s = quint32(quint64(bm) & 0xFFFFFFFFu);
    if (m_positionsDirty)
        rebuildPositions();
    return s < m_positions.size() ? m_positions[s] : -1;
}

// A changed filter invalidates only the view and the position map. The held rows and their order
// stay.
void TSqlDataSet::InternalFilterChanged()
{
    m_viewDirty = true;
    m_positionsDirty = true;
}

// Totals are dropped first, whichever way the rows are read again.
void TSqlDataSet::InternalRefresh()
{
    m_totalsValid = false;
    ++m_totalsGeneration;
    m_totalSums.clear();
    if (Paged()) {
        // As many rows as were read before, in the order last asked for; a window from its first
        // row on (a row another workstation deleted meanwhile is simply not there any more).
        const int rows = std::max(windowed() ? RecordCount() : m_fetched, m_pageSize);
        // A window that starts past the result's first row re-reads from its own first row.
        // m_lastInclusive lets that row itself be read again.
        const bool fromFirstHeld = windowed() && m_less && !m_order.empty();
        const std::vector<QVariant> firstHeld =
            fromFirstHeld ? positionOf(m_values.data() + size_t(m_order.front()) * size_t(m_width)) : std::vector<QVariant>();
        // A read that fails (a lost server) leaves the rows read before, so that the window
        // still shows them and its current row is still one of them; the rows are moved aside,
        // not copied.
        struct Kept {
            std::vector<QVariant> values, lastPos;
            std::vector<int> order;
            std::vector<PageColumn> pageColumns;
            std::vector<SortKey> sortKeys;
            QHash<QString, int> slotOfKey;
            std::vector<qint64> slotBookmark;
            bool hasLastPos, more, less;
            int fetched, offset;
            quint32 fetchSerial;
        } kept{std::move(m_values), std::move(m_lastPos), std::move(m_order), m_pageColumns, std::move(m_sortKeys),
               std::move(m_slotOfKey), std::move(m_slotBookmark), m_hasLastPos, m_more, m_less, m_fetched, m_offset,
               m_fetchSerial};
        try {
            m_pageColumns = pageColumnsOf(m_sort.isEmpty() ? m_orderBy : m_sort);
            m_sortKeys.clear();
            resetPages();
            if (fromFirstHeld) {
                m_less = true;
                m_offset = -1;
                m_lastPos = firstHeld;
                m_hasLastPos = true;
                m_lastInclusive = true;
            }
            // A window reads at most half of itself at a time: reads follow until it holds as
            // many rows as before, so the current row is among them again.
            while (readPages(rows - qint64(m_order.size())) > 0 && m_more && qint64(m_order.size()) < rows) {
            }
            // Every row of the window gone: the rows before it.
            if (fromFirstHeld && m_order.empty())
                readBack(m_pageSize, &firstHeld);
        } catch (...) {
            // On any failure every moved member comes back, the caches are marked dirty, and the
            // exception goes on to the caller.
            m_values = std::move(kept.values);
            m_lastPos = std::move(kept.lastPos);
            m_order = std::move(kept.order);
            m_pageColumns = std::move(kept.pageColumns);
            m_sortKeys = std::move(kept.sortKeys);
            m_slotOfKey = std::move(kept.slotOfKey);
            m_slotBookmark = std::move(kept.slotBookmark);
            m_hasLastPos = kept.hasLastPos;
            m_more = kept.more;
            m_less = kept.less;
            m_fetched = kept.fetched;
            m_offset = kept.offset;
            m_fetchSerial = kept.fetchSerial;
            m_lastInclusive = false;
            m_viewDirty = m_positionsDirty = true;
            throw;
        }
        return;
    }
    // A result whose column count changed cannot be laid over the existing fields. The query is
    // released before the error is reported, so no statement stays open.
    const int width = m_width;
    execStatement(SQL());
    if (m_query.record().count() != width) {
        m_query = QSqlQuery();
        m_queryReady = false;
        DatabaseError(QStringLiteral("查询的列已改变，请关闭后重新打开"), this);
    }
    fetchRows();
}

// Releases everything held, including the m_values capacity. The totals generation rises so that a
// background answer arriving after close is ignored.
void TSqlDataSet::InternalClose()
{
    m_query = QSqlQuery();
    m_queryReady = false;
    m_values.clear();
    m_values.shrink_to_fit();
    m_order.clear();
    m_view.clear();
    m_positions.clear();
    m_viewDirty = m_positionsDirty = true;
    m_originTables.clear();
    m_columnNames.clear();
    m_width = 0;
    m_postLog.clear();
    m_postLogActive = false;
    m_pageColumns.clear();
    m_lastPos.clear();
    m_hasLastPos = false;
    m_more = false;
    m_less = false;
    m_offset = 0;
    m_lastInclusive = false;
    m_walkWindow = false;
    m_slotOfKey.clear();
    m_keyIndexes.clear();
    m_slotBookmark.clear();
    m_bookmarkOfKey.clear();
    m_keyOfBookmark.clear();
    m_totalsValid = false;
    m_totalSums.clear();
    ++m_totalsGeneration;
}

std::vector<TField*> TSqlDataSet::keyFieldList() const
{
    return GetFieldList(m_keyFields);
}

// Builds "id = ? AND code = ?" with binds in the same order. A key without a value is reported,
// because "= ?" bound to null matches no row.
QString TSqlDataSet::keyCondition(const QVariant* row, QVariantList* binds) const
{
    QStringList where;
    for (const TField* k : keyFieldList()) {
        checkIdentifier(k->FieldName(), this);
        const QVariant& kv = row[k->ValueIndex()];
        if (!kv.isValid())
            DatabaseError(QStringLiteral("关键字段“%1”没有值").arg(k->FieldName()), this);
        where << k->FieldName() + QStringLiteral(" = ?");
        *binds << kv;
    }
    return where.join(QStringLiteral(" AND "));
}

// Adds the optimistic check to a key condition. upWhereKeyOnly adds nothing. upWhereChanged
// compares only the written columns. upWhereAll compares every update column but unwritten blobs.
// Each compares with the value as read, not the new one.
QString TSqlDataSet::unchangedCondition(const QVariant* row, const std::vector<TField*>& fields,
                                        const std::vector<const TField*>& changed, QVariantList* binds) const
{
    if (m_updateMode == upWhereKeyOnly)
        return {};
    const std::vector<TField*> keys = keyFieldList();
    QString out;
    for (const TField* f : fields) {
        if (std::find(keys.begin(), keys.end(), f) != keys.end())
            continue;
        const bool written = std::find(changed.begin(), changed.end(), f) != changed.end();
        const TColumnKind kind = kindOfType(f->DataType());
        // upWhereAll leaves out a blob that is not written: a photo is not sent back to compare.
        if (!written && (m_updateMode == upWhereChanged || kind == TColumnKind::Blob))
            continue;
        checkIdentifier(f->FieldName(), this);
        // Each part starts with " AND ", so the result is appended directly after keyCondition's
        // text, and its binds follow the key binds in the same order.
        out += QStringLiteral(" AND ") + m_conn->dialect().sameValue(f->FieldName(), kind);
        *binds << row[f->ValueIndex()];
    }
    return out;
}

void TSqlDataSet::notePost(PostLogEntry entry)
{
    // Nothing is recorded outside BeginPostLog and EndPostLog, so ordinary posts cost no copies.
    if (m_postLogActive)
        m_postLog.push_back(std::move(entry));
}

void TSqlDataSet::BeginPostLog()
{
    // Starting a log clears any earlier entries. Only posts after this call can be rolled back.
    CheckActive();
    m_postLog.clear();
    m_postLogActive = true;
}

void TSqlDataSet::EndPostLog()
{
    m_postLog.clear();
    m_postLogActive = false;
}

// Undoes the logged posts in the held rows only, newest first; no statement is sent here. Then the
// last logged record is put back into insert or edit state with the values it posted.
void TSqlDataSet::RollbackPostLog()
{
    std::vector<PostLogEntry> log;
    log.swap(m_postLog);
    m_postLogActive = false;
    if (log.empty() || !Active())
        return;
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    const size_t w = size_t(m_width);
    // Reverse order matters: an update logged after an insert into the same storage row must be
    // undone before the insert clears that row.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        QVariant* stored = m_values.data() + size_t(it->storage) * w;
        switch (it->kind) {
        case PostLogEntry::Inserted: {
            const auto at = std::find(m_order.begin(), m_order.end(), it->storage);
            if (at != m_order.end())
                m_order.erase(at);
            for (size_t i = 0; i < w; ++i)
                stored[i] = QVariant();
            break;
        }
        case PostLogEntry::Updated:
            std::copy(it->before.begin(), it->before.end(), stored);
            break;
        case PostLogEntry::Deleted:
            std::copy(it->before.begin(), it->before.end(), stored);
            // A deleted row goes back at its old place in m_order, clamped to the end when rows
            // were removed since.
            m_order.insert(m_order.begin() + long(std::min(it->orderPos, m_order.size())), it->storage);
            break;
        }
    }
    m_viewDirty = true;
    m_positionsDirty = true;
    RecordsChanged();
    const auto markOf = [this](int storage) { return TBookmark((quint64(m_fetchSerial) << 32) | quint32(storage)); };
    const PostLogEntry& last = log.back();
    const TBookmark lastMark = markOf(last.storage);
    Resync(last.kind == PostLogEntry::Inserted ? NullBookmark : lastMark);
    switch (last.kind) {
    case PostLogEntry::Inserted: {
        // Back into the insert state at the place the record was inserted: before the record
        // that followed it, or at the end.
        const int before = last.orderPos < m_order.size() ? InternalBookmarkRow(markOf(m_order[last.orderPos])) : -1;
        if (before >= 0) {
            GotoRow(before);
            Insert();
        } else {
            Append();
        }
        LoadEditBuffer(last.posted.data());
        break;
    }
    case PostLogEntry::Updated:
        // The updated record may be filtered out now. The edit state is restored only when its
        // bookmark still names a row.
        if (BookmarkValid(lastMark)) {
            GotoBookmark(lastMark);
            Edit();
            LoadEditBuffer(last.posted.data());
        }
        break;
    case PostLogEntry::Deleted: break;
    }
}

// Column names of the update table, lower-cased and cached per table name compared without case.
// An empty cached list is read again.
const QStringList& TSqlDataSet::tableColumns() const
{
    if (m_tableColumnsOf.compare(m_updateTable, Qt::CaseInsensitive) == 0 && !m_tableColumns.isEmpty())
        return m_tableColumns;
    m_tableColumns.clear();
    m_tableColumnsOf = m_updateTable;
    checkIdentifier(m_updateTable, this);
    if (m_conn->engine() == TDbEngine::SQLite) {
        // The table name is a checked identifier from the program's code.
        auto q = m_conn->exec(QStringLiteral("PRAGMA table_info(%1)").arg(m_updateTable));
        while (q.next())
            m_tableColumns << q.value(1).toString().toLower();
    } else {
        // PostgreSQL keeps unquoted names in lower case, so the table is looked up lower-cased in
        // the current schema.
        auto q = m_conn->exec(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                  "WHERE table_schema = current_schema() AND table_name = ?"),
                                   QVariantList{m_updateTable.toLower()});
        while (q.next())
            m_tableColumns << q.value(0).toString().toLower();
    }
    return m_tableColumns;
}

// Explicitly named update fields win. Otherwise a data field is written when its name is a column
// of the update table and the driver names no other origin table for it, which keeps a joined
// column of the same name out.
std::vector<TField*> TSqlDataSet::updateFields() const
{
    if (!m_updateFieldNames.isEmpty())
        return GetFieldList(m_updateFieldNames);
    const QStringList& columns = tableColumns();
    std::vector<TField*> out;
    for (TField* f : FieldList()) {
        if (f->FieldKind() != fkData || f->ValueIndex() < 0)
            continue;
        if (!columns.contains(f->FieldName().toLower()))
            continue;
        const QString origin = size_t(f->ValueIndex()) < m_originTables.size() ? m_originTables[size_t(f->ValueIndex())] : QString();
        if (!origin.isEmpty() && origin.compare(m_updateTable, Qt::CaseInsensitive) != 0)
            continue;
        out.push_back(f);
    }
    return out;
}

// Writes one record to the update table and mirrors the change in the held rows. It returns the
// record's shown row, or -1 when the filter hides it.
int TSqlDataSet::InternalPost(int row, bool inserting, const QVariant* values)
{
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
    const std::vector<TField*> fields = updateFields();
    const std::vector<TField*> keys = keyFieldList();
    for (const TField* f : fields)
        checkIdentifier(f->FieldName(), this);
    const size_t w = size_t(m_width);

    if (inserting) {
        // Where the new row goes in the shown order (before the filter).
        size_t orderPos = m_order.size();
        {
            const auto& r = rows();
            if (!FilterActive()) {
                orderPos = std::min(size_t(std::max(row, 0)), m_order.size());
            } else if (row >= 0 && size_t(row) < r.size()) {
                orderPos = size_t(std::find(m_order.begin(), m_order.end(), r[size_t(row)]) - m_order.begin());
            } else if (!r.empty()) {
                orderPos = size_t(std::find(m_order.begin(), m_order.end(), r.back()) - m_order.begin()) + 1;
            }
        }
        QStringList cols, marks;
        QVariantList binds;
        const TField* autoInc = nullptr;
        for (const TField* f : fields) {
            const QVariant& v = values[f->ValueIndex()];
            // An auto-increment field without a value is left to the database. Any other unset
            // field is left out so that its column default applies.
            if (f->DataType() == ftAutoInc && !v.isValid()) {
                autoInc = f;
                continue;
            }
            if (!v.isValid())
                continue;   // the column's default applies
            cols << f->FieldName();
            marks << QStringLiteral("?");
            binds << v;
        }
        // With nothing to write, DEFAULT VALUES still makes a row.
        QString sql = cols.isEmpty()
                          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_updateTable)
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_updateTable, cols.join(QStringLiteral(", ")),
                                                                                 marks.join(QStringLiteral(", ")));
        QVariant newId;
        // PostgreSQL reports the new id through RETURNING. Other engines use the driver's last
        // insert id.
        if (autoInc && m_conn->engine() == TDbEngine::PostgreSQL) {
            sql += QStringLiteral(" RETURNING ") + autoInc->FieldName();
            auto q = m_conn->exec(sql, binds);
            if (q.next())
                newId = q.value(0);
        } else {
            auto q = m_conn->exec(sql, binds);
            if (autoInc)
                newId = q.lastInsertId();
        }
        // The new record takes the next storage index at the end of m_values. m_order places it
        // among the shown rows.
        const size_t s = m_values.size() / std::max<size_t>(w, 1);
        m_values.insert(m_values.end(), values, values + w);
        if (autoInc)
            storeFetched(autoInc->DataType(), QVariant(newId), &m_values[s * w + size_t(autoInc->ValueIndex())]);
        // Read the stored row back for the columns' defaults.
        bool keysKnown = !keys.empty();
        for (const TField* k : keys)
            if (!m_values[s * w + size_t(k->ValueIndex())].isValid())
                keysKnown = false;
        if (keysKnown && !fields.empty()) {
            QStringList sel;
            for (const TField* f : fields)
                sel << f->FieldName();
            QVariantList keyValues;
            const QString where = keyCondition(m_values.data() + s * w, &keyValues);
            auto q = m_conn->exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                           .arg(sel.join(QStringLiteral(", ")), m_updateTable, where),
                                       keyValues);
            if (q.next())
                for (size_t i = 0; i < fields.size(); ++i)
                    storeFetched(fields[i]->DataType(), q.value(int(i)), &m_values[s * w + size_t(fields[i]->ValueIndex())]);
        }
        m_order.insert(m_order.begin() + long(orderPos), int(s));
        // Logged with no before-values. Rollback clears the storage row and reloads these posted
        // values into an insert.
        notePost({PostLogEntry::Inserted, int(s), orderPos, {}, std::vector<QVariant>(values, values + w)});
        m_viewDirty = true;
        m_positionsDirty = true;
        RecordsChanged();
        // The map is rebuilt at once because the new row's shown position is the return value.
        rebuildPositions();
        return s < m_positions.size() ? m_positions[s] : -1;
    }

    const int s = storageOfRow(row);
    if (s < 0)
        DatabaseError(QStringLiteral("Record not found"), this);
    QVariant* stored = m_values.data() + size_t(s) * w;
    QStringList sets;
    QVariantList binds;
    std::vector<const TField*> changed;
    // Auto-increment columns are never updated. A field counts as changed when exactly one side is
    // null, or both are set and differ: 1 against 1 is unchanged, null against 5 changed.
    for (const TField* f : fields) {
        if (f->DataType() == ftAutoInc)
            continue;
        const QVariant& a = stored[f->ValueIndex()];
        const QVariant& b = values[f->ValueIndex()];
        if (a.isValid() == b.isValid() && (!a.isValid() || a == b))
            continue;
        sets << f->FieldName() + QStringLiteral(" = ?");
        binds << b;
        changed.push_back(f);
    }
    // With nothing changed, upWhereAll still checks that the row is as it was read, counting the
    // rows that match in place of running an update.
    if (!sets.isEmpty() || m_updateMode == upWhereAll) {
        QVariantList whereBinds;
        QString where = keyCondition(stored, &whereBinds);
        where += unchangedCondition(stored, fields, changed, &whereBinds);
        int affected = 0;
        if (!sets.isEmpty()) {
            binds += whereBinds;
            affected = m_conn->execAffected(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_updateTable, sets.join(QStringLiteral(", ")), where), binds);
        } else {
            // Nothing to write: the row must still be there as it was read.
            affected = m_conn->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(m_updateTable, where), whereBinds)
                           .toInt();
        }
        // Exactly one row must match. Zero means another user changed or deleted it, and more than
        // one is reported the same way.
        if (affected != 1)
            DatabaseError(QStringLiteral("记录已被其他用户修改或删除，请刷新后重试"), this);
    }
    // The old values are copied into the log before the held row is overwritten.
    if (m_postLogActive)
        notePost({PostLogEntry::Updated, s, 0, std::vector<QVariant>(stored, stored + w), std::vector<QVariant>(values, values + w)});
    for (size_t i = 0; i < w; ++i)
        stored[i] = values[i];
    m_viewDirty = true;
    m_positionsDirty = true;
    RecordsChanged();
    rebuildPositions();
    return size_t(s) < m_positions.size() ? m_positions[size_t(s)] : -1;
}

// Deletes the record by key, with all unchanged columns compared under upWhereAll. The storage row
// is cleared but not reused, and rollback can restore it at its logged order position.
void TSqlDataSet::InternalDelete(int row)
{
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
    const int s = storageOfRow(row);
    if (s < 0)
        DatabaseError(QStringLiteral("Record not found"), this);
    const size_t w = size_t(m_width);
    QVariant* stored = m_values.data() + size_t(s) * w;
    QVariantList binds;
    QString where = keyCondition(stored, &binds);
    if (m_updateMode == upWhereAll)
        where += unchangedCondition(stored, updateFields(), {}, &binds);
    const int affected = m_conn->execAffected(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_updateTable, where), binds);
    if (affected != 1)
        DatabaseError(QStringLiteral("记录已被其他用户修改或删除，请刷新后重试"), this);
    const auto at = std::find(m_order.begin(), m_order.end(), s);
    if (m_postLogActive)
        notePost({PostLogEntry::Deleted, s, size_t(at - m_order.begin()), std::vector<QVariant>(stored, stored + w), {}});
    m_order.erase(at);
    for (size_t i = 0; i < w; ++i)
        stored[i] = QVariant();
    m_viewDirty = true;
    m_positionsDirty = true;
    RecordsChanged();
}

// ---------------------------------------------------------------------------------------------
// Paged reading

namespace {
// The money types, which paging compares rounded to four places.
bool isMoneyType(TFieldType t)
{
    return t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

// String types and the memo types: the ones that can be reading fields and are searched with LIKE
// or lower().
bool isTextType(TFieldType t)
{
    return IsStringType(t) || t == ftMemo || t == ftFmtMemo || t == ftOraClob;
}
} // namespace

// More rows can follow only for a paged dataset whose last read filled its page.
bool TSqlDataSet::CanFetchMore() const
{
    return Active() && Paged() && m_more;
}

// Only a window can hold rows that start after the result's first row.
bool TSqlDataSet::CanFetchBack() const
{
    return Active() && windowed() && m_less;
}

// The outer select lets ORDER BY and WHERE name the statement's result columns even when they come
// from joins or expressions.
QString TSqlDataSet::pagedSelect() const
{
    // The statement as a derived table: its result columns are ordered and compared by name.
    return QStringLiteral("SELECT * FROM (%1) zq").arg(m_sql);
}

// A field whose value the database can order and compare by name: a data field of this dataset
// with a unique identifier column name, and neither a blob nor bytes.
bool TSqlDataSet::usableColumn(const TField* f) const
{
    return f && f->DataSet() == this && f->FieldKind() == fkData && f->ValueIndex() >= 0 &&
           f->ValueIndex() < m_columnNames.size() && !m_columnNames[f->ValueIndex()].isEmpty() && !f->IsBlob() &&
           f->DataType() != ftBytes;
}

// On SQLite an indexed reading column is compared through a stored key column; elsewhere the
// dialect computes the key in the statement.
bool TSqlDataSet::storedKey(const PageColumn& c) const
{
    return c.indexed && m_conn->engine() == TDbEngine::SQLite;
}

bool TSqlDataSet::isReadingField(const TField* f) const
{
    return f && isTextType(f->DataType()) && m_readingFields.contains(f->FieldName(), Qt::CaseInsensitive);
}

// Turns "t.name DESC, [id]" into (name, true), (id, false). The table qualifier is dropped because
// the outer select sees only column names.
std::vector<std::pair<QString, bool>> TSqlDataSet::parseOrder(const QString& order) const
{
    std::vector<std::pair<QString, bool>> out;
    for (const QString& part : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        QString name = words.value(0);
        name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
        name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        if (name.isEmpty())
            continue;
        if (words.size() > 2 || (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
                                 words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0))
            DatabaseError(QStringLiteral("排序方式“%1”无效").arg(part.trimmed()), this);
        out.emplace_back(name, words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0);
    }
    return out;
}

// The key and not-null columns are marked not nullable. Order "id, name" with key id keeps only
// id, since rows equal in id are already one row.
void TSqlDataSet::cutAfterKey(std::vector<PageColumn>& columns)
{
    // Once every key column is in, the order is complete: later columns change nothing.
    size_t last = 0;
    for (size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].nullable)
            last = i;
    columns.resize(std::min(columns.size(), last + 1));
}

// Used before the fields exist, so value indexes stay -1 and types unknown. A name that is a key
// is never a reading column or nullable.
std::vector<TSqlDataSet::PageColumn> TSqlDataSet::orderColumnsByName(const QString& order) const
{
    // Before the result's columns are known: names only, checked as identifiers.
    const QStringList keys = SplitFieldNames(m_pageKeyNames);
    const QStringList notNull = SplitFieldNames(m_notNullNames);
    std::vector<PageColumn> out;
    const auto has = [&out](const QString& name) {
        return std::any_of(out.begin(), out.end(), [&](const PageColumn& c) { return c.column.compare(name, Qt::CaseInsensitive) == 0; });
    };
    for (const auto& [name, desc] : parseOrder(order)) {
        checkIdentifier(name, this);
        if (!has(name)) {
            const bool isKey = keys.contains(name, Qt::CaseInsensitive);
            const bool reading = !isKey && m_readingFields.contains(name, Qt::CaseInsensitive);
            out.push_back({name, -1, ftUnknown, desc, !isKey && !notNull.contains(name, Qt::CaseInsensitive), reading,
                           reading && m_indexedReadingFields.contains(name, Qt::CaseInsensitive)});
        }
    }
    // Key columns missing from the order are appended, descending only as keyRunsDescending
    // decides.
    const bool keyDesc = keyRunsDescending(out);
    for (const QString& k : keys)
        if (!has(k))
            out.push_back({k, -1, ftUnknown, keyDesc, false});
    cutAfterKey(out);
    return out;
}

// The same page columns as orderColumnsByName, but checked against the open fields. It uses their
// statement column names and value indexes and skips a field already listed.
std::vector<TSqlDataSet::PageColumn> TSqlDataSet::pageColumnsOf(const QString& order) const
{
    std::vector<PageColumn> out;
    const auto has = [&out](int vi) {
        return std::any_of(out.begin(), out.end(), [vi](const PageColumn& c) { return c.valueIndex == vi; });
    };
    const std::vector<TField*> keys = GetFieldList(m_pageKeyNames);
    // Every key field must be usable by name. Otherwise no condition could continue a page after
    // it.
    for (const TField* k : keys)
        if (!usableColumn(k))
            DatabaseError(QStringLiteral("字段“%1”不能作为分页读取的关键字段").arg(k->FieldName()), this);
    const QStringList notNullNames = SplitFieldNames(m_notNullNames);
    for (const auto& [name, desc] : parseOrder(order)) {
        const TField* f = FieldByName(name);
        if (!usableColumn(f))
            DatabaseError(QStringLiteral("不能按字段“%1”排序").arg(f->FieldName()), this);
        if (has(f->ValueIndex()))
            continue;
        const bool isKey = std::find(keys.begin(), keys.end(), f) != keys.end();
        const bool notNull = notNullNames.contains(f->FieldName(), Qt::CaseInsensitive);
        const bool reading = !isKey && isReadingField(f);
        out.push_back({m_columnNames[f->ValueIndex()], f->ValueIndex(), f->DataType(), desc, !isKey && !notNull, reading,
                       reading && m_indexedReadingFields.contains(f->FieldName(), Qt::CaseInsensitive)});
    }
    const bool keyDesc = keyRunsDescending(out);
    for (const TField* k : keys)
        if (!has(k->ValueIndex()))
            out.push_back({m_columnNames[k->ValueIndex()], k->ValueIndex(), k->DataType(), keyDesc, false});
    cutAfterKey(out);
    return out;
}

// Order "name DESC" on an indexed reading field makes the keys descending too, so the statement's
// order is the one its index gives read backward.
bool TSqlDataSet::keyRunsDescending(const std::vector<PageColumn>& order)
{
    // An index of a reading order holds equal names in the order of their keys; read backward
    // it gives them the other way round, and no engine then sorts the rows.
    return !order.empty() && order.back().reading && order.back().indexed && order.back().desc;
}

// The expression a page column is ordered and compared by. Order, conditions and binds all go
// through columnExpr, columnParam and columnBind, so the three agree.
QString TSqlDataSet::columnExpr(const PageColumn& c) const
{
    if (c.reading && storedKey(c))
        return ReadingKeyColumn(c.column);
    if (c.reading)
        return m_conn->dialect().readingKey(c.column);
    // Money is ordered and compared at the four places the program reads (SQLite holds it as a
    // REAL, some amounts are doubles), so a value read back compares equal to its own row.
    if (isMoneyType(c.type))
        return m_conn->engine() == TDbEngine::SQLite ? QStringLiteral("round(%1, 4)").arg(c.column)
                                                     : QStringLiteral("round(CAST(%1 AS NUMERIC), 4)").arg(c.column);
    return c.column;
}

// The parameter text matching columnExpr. PostgreSQL gets the dialect's typed placeholders for
// dates and money, so a bound value compares with the column's own type.
QString TSqlDataSet::columnParam(const PageColumn& c) const
{
    if (c.reading && storedKey(c))
        return QStringLiteral("?");
    if (c.reading)
        return m_conn->dialect().readingKey(QStringLiteral("?"));
    if (m_conn->engine() == TDbEngine::PostgreSQL) {
        if (c.type == ftDate)
            return m_conn->dialect().dateParam();
        if (isMoneyType(c.type))
            return m_conn->dialect().moneyParam();
    }
    return QStringLiteral("?");
}

// The value bound for a page column: a stored reading key is computed here in the client, while a
// computed one receives the plain text.
QVariant TSqlDataSet::columnBind(const PageColumn& c, const QVariant& v) const
{
    if (c.reading && storedKey(c))
        return ReadingOrderKey(v.toString());
    if (c.reading)
        return v.toString();
    // Against SQLite's REAL a number, not the text a money value is otherwise bound as.
    if (m_conn->engine() == TDbEngine::SQLite && isMoneyType(c.type))
        return zdata::get<TMoney>(v).toDouble();
    return v;
}

// The ORDER BY list from column `from` on. A part's where-condition fixes the columns before
// `from`, so only the rest need ordering.
QString TSqlDataSet::orderList(int from, bool leadNonNull, bool backward) const
{
    const bool pg = m_conn->engine() == TDbEngine::PostgreSQL;
    QStringList items;
    for (int i = from; i < int(m_pageColumns.size()); ++i) {
        const PageColumn& c = m_pageColumns[size_t(i)];
        // Read backward, every column runs the other way (its nulls too).
        const bool desc = c.desc != backward;
        QString item = columnExpr(c);
        if (desc)
            item += QStringLiteral(" DESC");
        // SQLite puts nulls first in ascending and last in descending order; PostgreSQL is told
        // to where a null can be. (A part without nulls in its first column keeps that column's
        // index order usable.)
        if (pg && c.nullable && !(i == from && leadNonNull))
            item += desc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        items << item;
    }
    return items.join(QStringLiteral(", "));
}

// Merges the parts with OR when a reading column has no index; a part without any condition gives
// one unrestricted segment.
std::vector<TSqlDataSet::PageSegment> TSqlDataSet::segments(const std::vector<QVariant>* position, bool backward,
                                                            bool inclusive) const
{
    std::vector<PageSegment> parts = segmentParts(position, backward, inclusive);
    // No index serves the reading order of a column the database keeps none of: each part
    // would be a scan of its own, so the parts (which follow each other in the order) are read
    // as one.
    const bool reading = std::any_of(m_pageColumns.begin(), m_pageColumns.end(), [](const PageColumn& c) { return c.reading && !c.indexed; });
    if (!reading || parts.size() < 2)
        return parts;
    PageSegment one{QString(), {}, 0, false, backward};
    QStringList where;
    for (const PageSegment& p : parts) {
        if (p.where.isEmpty())
            return {PageSegment{QString(), {}, 0, false, backward}};
        where << QStringLiteral("(%1)").arg(p.where);
        one.binds += p.binds;
    }
    one.where = where.join(QStringLiteral(" OR "));
    return {one};
}

// For position (a = 5, id = 9), both ascending with key id, the parts are "a = ? AND id > ?"
// ordered from id, then "a > ?" ordered from a. With a descending nullable a, "a < ?" is followed
// by "a IS NULL" ordered from id.
std::vector<TSqlDataSet::PageSegment> TSqlDataSet::segmentParts(const std::vector<QVariant>* position, bool backward,
                                                                bool inclusive) const
{
    // The rows after a position, in order, are the rows that equal it up to column j and come
    // after it in column j, for j from the last column to the first; each of these parts is
    // read with a condition an index can serve. Nulls are split off the same way. The rows
    // before a position are found the same way in the other direction, nearest first.
    std::vector<PageSegment> out;
    if (m_pageColumns.empty())
        return out;
    // Without a position, the whole result is read from the start. leadNonNull is true only when
    // the lead column cannot be null.
    if (!position) {
        const PageColumn& c = m_pageColumns.front();
        const QString e = columnExpr(c);
        // SQLite orders nulls as the rule wants by itself, also along an index.
        if (!c.nullable || m_conn->engine() == TDbEngine::SQLite) {
            out.push_back({QString(), {}, 0, !c.nullable, backward});
        } else {
            // Nulls come first in ascending order, last in descending; read backward, the other
            // way round.
            const bool nullsFirst = c.desc == backward;
            const PageSegment nulls{e + QStringLiteral(" IS NULL"), {}, 1, false, backward};
            const PageSegment values{e + QStringLiteral(" IS NOT NULL"), {}, 0, true, backward};
            out.push_back(nullsFirst ? nulls : values);
            out.push_back(nullsFirst ? values : nulls);
        }
        return out;
    }
    for (int j = int(m_pageColumns.size()) - 1; j >= 0; --j) {
        QStringList prefix;
        QVariantList binds;
        for (int i = 0; i < j; ++i) {
            const PageColumn& p = m_pageColumns[size_t(i)];
            const QVariant& v = (*position)[size_t(i)];
            if (!v.isValid()) {
                prefix << columnExpr(p) + QStringLiteral(" IS NULL");
            } else {
                prefix << columnExpr(p) + QStringLiteral(" = ") + columnParam(p);
                binds << columnBind(p, v);
            }
        }
        const PageColumn& c = m_pageColumns[size_t(j)];
        const QVariant& v = (*position)[size_t(j)];
        const QString e = columnExpr(c);
        const auto add = [&](const QString& cond, const QVariantList& more, int from, bool lead) {
            QStringList where = prefix;
            where << cond;
            out.push_back({where.join(QStringLiteral(" AND ")), binds + more, from, lead, backward});
        };
        // The last column is the key's, never null: the row itself is the one equal in it.
        const bool self = inclusive && !backward && j == int(m_pageColumns.size()) - 1;
        // After the position: greater in an ascending column (a null position: every value),
        // smaller in a descending one, then its nulls. Before it: the other way round.
        // (Nulls come first in an ascending column: after a null come the values, before it
        // nothing; in a descending one the other way round.)
        const bool greater = c.desc == backward;
        // A null position in a "greater" column takes every non-null value. A null in a "smaller"
        // column has nothing beyond it and adds no part.
        if (greater) {
            if (!v.isValid())
                add(e + QStringLiteral(" IS NOT NULL"), {}, j, true);
            else
                add(e + (self ? QStringLiteral(" >= ") : QStringLiteral(" > ")) + columnParam(c), {columnBind(c, v)}, j, true);
        } else if (v.isValid()) {
            add(e + (self ? QStringLiteral(" <= ") : QStringLiteral(" < ")) + columnParam(c), {columnBind(c, v)}, j, true);
            // In a nullable smaller column, the column's nulls come after all its values. Their
            // part is ordered from the next column, since this one is fixed at null.
            if (c.nullable)
                add(e + QStringLiteral(" IS NULL"), {}, j + 1, false);
        }
    }
    return out;
}

// The WHERE is the segment's condition AND'ed with an extra one in parentheses. There is no ORDER
// BY when orderFrom is past the last column, and a negative limit reads without one.
QString TSqlDataSet::segmentSql(const PageSegment& seg, const QString& extraWhere, int limit) const
{
    QString sql = pagedSelect();
    QStringList where;
    if (!seg.where.isEmpty())
        where << seg.where;
    if (!extraWhere.isEmpty())
        where << QStringLiteral("(%1)").arg(extraWhere);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (seg.orderFrom < int(m_pageColumns.size()))
        sql += QStringLiteral(" ORDER BY ") + orderList(seg.orderFrom, seg.leadNonNull, seg.backward);
    return limit >= 0 ? m_conn->dialect().limit(sql, limit) : sql;
}

// Leaves the dataset as before its first page: m_more true so the next read runs, no position, and
// a new fetch serial so old serial bookmarks stop resolving.
void TSqlDataSet::resetPages()
{
    m_values.clear();
    m_order.clear();
    m_view.clear();
    m_positions.clear();
    m_viewDirty = m_positionsDirty = true;
    m_lastPos.assign(m_pageColumns.size(), QVariant());
    m_hasLastPos = false;
    m_lastInclusive = false;
    m_slotOfKey.clear();
    m_slotBookmark.clear();
    m_more = true;
    m_less = false;
    m_offset = 0;
    m_fetched = 0;
    m_postLog.clear();
    m_postLogActive = false;
    ++m_fetchSerial;
}

std::vector<int> TSqlDataSet::keyValueIndexes() const
{
    std::vector<int> out;
    for (const TField* f : GetFieldList(m_pageKeyNames))
        out.push_back(f->ValueIndex());
    return out;
}

// The text each key value gives, each followed by 0x1f. Keys ("a", "bc") and ("ab", "c") therefore
// give different texts.
QString TSqlDataSet::keyText(const QVariant* row) const
{
    QString out;
    for (int i : m_keyIndexes)
        out += zdata::variantText(row[i]) + QChar(0x1f);
    return out;
}

std::vector<QVariant> TSqlDataSet::positionOf(const QVariant* row) const
{
    std::vector<QVariant> pos(m_pageColumns.size());
    for (size_t i = 0; i < m_pageColumns.size(); ++i)
        pos[i] = row[m_pageColumns[i].valueIndex];
    return pos;
}

// Converts a result row with the field types of the open dataset, without storing it.
std::vector<QVariant> TSqlDataSet::rowOf(const QSqlQuery& q) const
{
    std::vector<QVariant> row(static_cast<size_t>(m_width));
    for (size_t c = 0; c < row.size(); ++c)
        storeFetched(m_types[c], q.value(int(c)), &row[c]);
    return row;
}

// Appends a row already converted, unless one with the same key is held. It does not move
// m_lastPos.
bool TSqlDataSet::appendValues(std::vector<QVariant>&& row)
{
    // A row read again (another workstation changed its order values meanwhile) stays once.
    const QString key = keyText(row.data());
    if (m_slotOfKey.contains(key))
        return false;
    const size_t w = size_t(m_width);
    const size_t base = m_values.size();
    const int slot = int(base / w);
    m_values.insert(m_values.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
    m_slotOfKey.insert(key, slot);
    m_order.push_back(slot);
    ++m_fetched;
    return true;
}

// Converts a fetched row in place at the end of m_values. m_lastPos moves to it even when it is a
// duplicate, so the next read continues past the row read again.
bool TSqlDataSet::appendFetched(const QSqlQuery& q)
{
    const size_t w = size_t(m_width);
    const size_t base = m_values.size();
    m_values.resize(base + w);
    for (size_t c = 0; c < w; ++c)
        storeFetched(m_types[c], q.value(int(c)), &m_values[base + c]);
    const QVariant* row = m_values.data() + base;
    for (size_t i = 0; i < m_pageColumns.size(); ++i)
        m_lastPos[i] = row[m_pageColumns[i].valueIndex];
    m_hasLastPos = true;
    // A row read again (another workstation changed its order values meanwhile) stays once.
    const QString key = keyText(row);
    if (m_slotOfKey.contains(key)) {
        m_values.resize(base);
        return false;
    }
    m_slotOfKey.insert(key, int(base / w));
    m_order.push_back(int(base / w));
    ++m_fetched;
    return true;
}

// Reads up to `want` rows after the last position, segment by segment, and returns how many new
// rows it kept. At most m_maxRows rows are held in all, and a window gets at most half its size
// per call.
int TSqlDataSet::readPages(qint64 want)
{
    if (m_maxRows > 0)
        want = std::min<qint64>(want, qint64(m_maxRows) - m_fetched);
    // A window reads no more than fits into it at once.
    if (windowed())
        want = std::min<qint64>(want, std::max(m_windowRows / 2, m_pageSize));
    // An inclusive start applies to this read only and is cleared at once, so a failure does not
    // leave it for a later read.
    bool inclusive = m_lastInclusive;
    m_lastInclusive = false;
    // Nothing to read ends the result for now: m_more goes false.
    if (want <= 0 || m_width <= 0) {
        m_more = false;
        return 0;
    }
    // A want of INT_MAX or more reads every remaining row without a LIMIT.
    const bool all = want >= std::numeric_limits<int>::max();
    // Room for a page at once (a far read may find fewer rows than it asks for), growing by
    // doubling: room for just one more page each time would copy every row read on every page.
    if (!all) {
        const size_t need = m_values.size() + size_t(std::min<qint64>(want, 1024)) * size_t(m_width);
        if (need > m_values.capacity())
            m_values.reserve(std::max(need, m_values.capacity() * 2));
    }
    int added = 0;
    bool full = false;   // as many rows as asked for: more may follow
    // Reading 50 rows, a part may return 50 of which 2 are rows already held. That part filled its
    // limit with only 48 new rows, so a new pass starts from the new m_lastPos and asks for the 2
    // left. A pass that adds nothing ends the loop.
    for (bool cut = true; cut && !full;) {
        cut = false;
        const int addedBefore = added;
        for (const PageSegment& seg : segments(m_hasLastPos ? &m_lastPos : nullptr, false, inclusive)) {
            const qint64 request = all ? -1 : want - added;
            const QString sql = segmentSql(seg, QString(), int(request));
            qint64 got = 0;
            auto readRows = [&](auto& q, const QSqlQuery& rows) {
                if (rows.record().count() != m_width)
                    DatabaseError(QStringLiteral("查询的列已改变，请关闭后重新打开"), this);
                while (q.next()) {
                    ++got;
                    if (appendFetched(rows))
                        ++added;
                }
            };
            // Run already when the columns were asked for (names as given there, as the engine
            // gives them here: unquoted names match in any case).
            if (m_queryReady && sql.compare(m_firstPageSql, Qt::CaseInsensitive) == 0) {
                QSqlQuery q = std::move(m_query);
                m_queryReady = false;
                readRows(q, q);
            } else {
                auto q = m_conn->exec(sql, m_params + seg.binds);
                readRows(q, q.query());
            }
            if (!all && added == want) {
                full = true;
                break;
            }
            // The limit cut this part short (a row read twice was dropped): go on from there.
            if (!all && got == request) {
                cut = added > addedBefore;
                break;
            }
        }
        inclusive = false;
    }
    // A full page leaves the end open; the next read may find nothing more.
    m_more = full && (m_maxRows == 0 || m_fetched < m_maxRows);
    m_viewDirty = true;
    m_positionsDirty = true;
    return added;
}

// Asks for at least a page, so a cursor moving one record at a time still reads a page per
// statement.
int TSqlDataSet::InternalFetchMore(int count)
{
    // Never less than a page: a cursor stepping on reads a page per statement.
    return readPages(std::max(count, m_pageSize));
}

// A window holds at least two pages, so it can keep a page on each side of the current row.
int TSqlDataSet::InternalWindowRows() const
{
    return windowed() ? std::max(m_windowRows, 2 * m_pageSize) : 0;
}

// Reads up to `want` rows before position `from` (before the end when null), nearest first, and
// puts them in front of the held rows. It returns how many it added.
int TSqlDataSet::readBack(qint64 want, const std::vector<QVariant>* from)
{
    want = std::min<qint64>(std::max<qint64>(want, 1), std::max(m_windowRows / 2, m_pageSize));
    std::vector<std::vector<QVariant>> rows;   // nearest first
    qint64 requested = 0;
    bool cut = false;
    for (const PageSegment& seg : segments(from, true)) {
        requested = want - qint64(rows.size());
        auto q = m_conn->exec(segmentSql(seg, QString(), int(requested)), m_params + seg.binds);
        if (q.query().record().count() != m_width)
            DatabaseError(QStringLiteral("查询的列已改变，请关闭后重新打开"), this);
        qint64 got = 0;
        while (q.next()) {
            ++got;
            rows.push_back(rowOf(q.query()));
        }
        // As in readPages, a part that filled its limit means more rows may lie before. That sets
        // m_less below.
        if (got == requested) {
            cut = true;
            break;
        }
    }
    // Put before the rows held, the farthest first; a row already held stays where it is.
    std::vector<int> putBefore;
    const size_t w = size_t(m_width);
    // Rows are taken farthest first, so m_order ends up in forward order. A row already held is
    // skipped.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const QString key = keyText(it->data());
        if (m_slotOfKey.contains(key))
            continue;
        const int slot = int(m_values.size() / w);
        m_values.insert(m_values.end(), std::make_move_iterator(it->begin()), std::make_move_iterator(it->end()));
        m_slotOfKey.insert(key, slot);
        putBefore.push_back(slot);
    }
    m_order.insert(m_order.begin(), putBefore.begin(), putBefore.end());
    m_fetched += int(putBefore.size());
    m_less = cut;
    // With nothing more before, the held rows start at the result's first row. Otherwise a known
    // offset falls by the rows added, and an unknown one (-1) stays unknown.
    if (!m_less)
        m_offset = 0;
    else if (m_offset >= 0)
        m_offset = std::max(0, m_offset - int(putBefore.size()));
    // After InternalSeekLast no forward position exists. The last row read becomes it, so reading
    // forward continues after it.
    if (!m_hasLastPos && !m_order.empty()) {
        m_lastPos = positionOf(m_values.data() + size_t(m_order.back()) * w);
        m_hasLastPos = true;
    }
    m_viewDirty = true;
    m_positionsDirty = true;
    return int(putBefore.size());
}

// Reads before the first row held. A dataset holding no rows reads nothing.
int TSqlDataSet::InternalFetchBack(int count)
{
    if (m_order.empty())
        return 0;
    const std::vector<QVariant> first = positionOf(m_values.data() + size_t(m_order.front()) * size_t(m_width));
    return readBack(std::max(count, m_pageSize), &first);
}

// Without compaction, storage would grow with every row read and let go. m_order {5, 2} becomes
// storage rows 0 and 1, and slot 5's bookmark moves to slot 0.
void TSqlDataSet::compactStorage()
{
    // The rows held, in order, become storage rows 0 .. n-1; their bookmarks stay theirs.
    const size_t w = size_t(m_width);
    std::vector<QVariant> values;
    values.reserve(m_order.size() * w);
    std::vector<qint64> marks;
    marks.reserve(m_order.size());
    m_slotOfKey.clear();
    for (size_t i = 0; i < m_order.size(); ++i) {
        const size_t s = size_t(m_order[i]);
        QVariant* row = m_values.data() + s * w;
        m_slotOfKey.insert(keyText(row), int(i));
        values.insert(values.end(), std::make_move_iterator(row), std::make_move_iterator(row + w));
        marks.push_back(s < m_slotBookmark.size() ? m_slotBookmark[s] : 0);
        m_order[i] = int(i);
    }
    m_values.swap(values);
    m_slotBookmark.swap(marks);
    m_fetched = int(m_order.size());
    m_viewDirty = true;
    m_positionsDirty = true;
}

// Lets `count` shown rows go at the front or the back. A count that would empty the window does
// nothing.
void TSqlDataSet::InternalDropRows(bool front, int count)
{
    const std::vector<int>& shown = rows();
    if (count <= 0 || count >= int(shown.size()))
        return;
    const size_t w = size_t(m_width);
    if (front) {
        // Rows between the dropped ones and the first kept, filtered out or not, go too. After
        // that the window starts past the result's first row, and a known offset grows by the
        // count.
        const int firstKept = shown[size_t(count)];
        const auto at = std::find(m_order.begin(), m_order.end(), firstKept);
        m_order.erase(m_order.begin(), at);
        m_less = true;
        if (m_offset >= 0)
            m_offset += count;
    } else {
        const int lastKept = shown[shown.size() - 1 - size_t(count)];
        const auto at = std::find(m_order.begin(), m_order.end(), lastKept);
        if (at != m_order.end())
            m_order.erase(at + 1, m_order.end());
        m_more = true;
    }
    compactStorage();
    // After dropping at the back, the next forward read continues right after the new last row,
    // not after the last row ever read.
    if (!m_order.empty() && !front) {
        m_lastPos = positionOf(m_values.data() + size_t(m_order.back()) * w);
        m_hasLastPos = true;
        m_lastInclusive = false;
    }
}

// Only a paged, unwindowed, unlimited, unsorted dataset in browse mode, with rows left, becomes a
// window while walked.
void TSqlDataSet::InternalBeginWalk()
{
    // Rows remain to be read and every row read would be kept: a window for the walk's time. A
    // result read whole (perhaps sorted in the client) is walked as it is.
    m_walkWindow = Paged() && m_windowRows == 0 && m_maxRows == 0 && m_more && m_sortKeys.empty() && State() == dsBrowse;
}

// Ends the walk's window. It returns true only when the rows were replaced: a walk that moved past
// the first rows is read again from its first page.
bool TSqlDataSet::InternalEndWalk()
{
    if (!m_walkWindow)
        return false;
    m_walkWindow = false;
    // Rows held from the first on are as a dataset without a window holds them.
    if (!m_less)
        return false;
    resetPages();
    try {
        readPages(m_pageSize);
    } catch (...) {
        // A failed read leaves no rows. resetPages leaves m_more true, so a later move reads them.
        resetPages();   // read when the dataset is next moved or shown
    }
    return true;
}

// Starts over at the result's first page.
bool TSqlDataSet::InternalSeekFirst()
{
    resetPages();
    readPages(m_pageSize);
    return true;
}

// Reads the last page backward from the end. m_more is false first because nothing follows those
// rows. The offset is unknown (-1) when rows remain before.
bool TSqlDataSet::InternalSeekLast()
{
    resetPages();
    m_more = false;
    readBack(m_pageSize, nullptr);
    m_offset = m_less ? -1 : 0;
    return true;
}

// Makes `row` the first held row, reads a page after it, and returns its shown row. With pages of
// 50 and only 10 rows after it, the 50 rows before are read too, and the row stands at 50.
int TSqlDataSet::jumpToRow(std::vector<QVariant>&& row)
{
    resetPages();
    const std::vector<QVariant> pos = positionOf(row.data());
    appendValues(std::move(row));
    m_lastPos = pos;
    m_hasLastPos = true;
    m_less = true;
    m_offset = -1;
    readPages(m_pageSize);
    // Near the end: the page before it too, so that the rows fill a window.
    int at = 0;
    if (InternalRecordCount() < m_pageSize)
        at = readBack(m_pageSize, &pos);
    return at;
}

// Checks a row against the search values, reading calculated key fields through RecordFieldValue.
// The comparison uses the same options as the search.
bool TSqlDataSet::rowMatches(const QVariant* row, const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                             TCompareOptions options)
{
    for (size_t i = 0; i < keyFields.size(); ++i) {
        const TField* f = keyFields[i];
        const QVariant v = f->FieldKind() == fkData ? row[f->ValueIndex()] : RecordFieldValue(row, f);
        if (zdata::compareValues(f->DataType(), keyValues[int(i)], v, options) != 0)
            return false;
    }
    return true;
}

// The first row after `after` (from the start when null) for which the database condition holds
// and rowMatches agrees. A row the database condition let through but rowMatches rejects becomes
// the next starting point.
bool TSqlDataSet::findInDatabase(const std::vector<TField*>& keyFields, const QVariantList& keyValues, TCompareOptions options,
                                 const std::vector<QVariant>* after, std::vector<QVariant>* row)
{
    QVariantList binds;
    const QString match = searchCondition(keyFields, keyValues, options, &binds);
    if (match.isEmpty())
        return false;
    // The condition may take a few rows the search does not (letter case of text beyond
    // ASCII): the search goes on after such a row.
    std::vector<QVariant> from;
    bool hasFrom = after != nullptr;
    if (after)
        from = *after;
    for (;;) {
        bool any = false;
        for (const PageSegment& seg : segments(hasFrom ? &from : nullptr)) {
            auto q = m_conn->exec(segmentSql(seg, match, 1), m_params + seg.binds + binds);
            if (q.next()) {
                *row = rowOf(q.query());
                any = true;
                break;
            }
        }
        if (!any)
            return false;
        if (rowMatches(row->data(), keyFields, keyValues, options))
            return true;
        from = positionOf(row->data());
        hasFrom = true;
    }
}

// Reads a record by its page key values with this dataset's statement. It returns false for a
// missing or null key value, or when no row has that key.
bool TSqlDataSet::readRowByKey(const QVariantList& key, std::vector<QVariant>* row)
{
    QStringList where;
    QVariantList binds;
    for (size_t i = 0; i < m_keyIndexes.size() && int(i) < key.size(); ++i) {
        const QString& column = m_columnNames[m_keyIndexes[i]];
        if (!key[int(i)].isValid())
            return false;
        where << column + QStringLiteral(" = ?");
        binds << key[int(i)];
    }
    if (where.isEmpty())
        return false;
    auto q = m_conn->exec(m_conn->dialect().limit(pagedSelect() + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")), 1),
                          m_params + binds);
    if (!q.next())
        return false;
    *row = rowOf(q.query());
    return true;
}

// Only a Locate lets InternalFindKey move a window to a record found outside it. Allow puts the
// flag back as it was, also when the search reports an error.
bool TSqlDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    // A window may go to the record it finds.
    struct Allow {
        bool& flag;
        bool old;
        ~Allow() { flag = old; }
    } allow{m_jumpAllowed, m_jumpAllowed};
    m_jumpAllowed = windowed();
    return TDataSet::Locate(keyFields, keyValues, options);
}

// Outside that case the base lookup applies. In it, the window has no row with the values, so the
// database's first match is read without moving the window.
QVariant TSqlDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (!Active() || !windowed() || FindRow(keyFields, keyValues, {}) >= 0 || State() != dsBrowse)
        return TDataSet::Lookup(keyFields, keyValues, resultFields);
    // Not among the rows held: the first such record of the result, read without moving.
    const std::vector<TField*> fields = GetFieldList(keyFields);
    QVariantList keys;
    if (!PrepareKeyValues(fields, keyValues, &keys))
        return QVariant();
    std::vector<QVariant> row;
    if (!findInDatabase(fields, keys, {}, nullptr, &row))
        return QVariant();
    const std::vector<TField*> results = GetFieldList(resultFields);
    QVariantList out;
    for (const TField* f : results)
        out << (f->FieldKind() == fkData ? row[f->ValueIndex()] : RecordFieldValue(row.data(), f));
    return results.size() == 1 ? out.value(0) : QVariant(out);
}

// A bookmark of a record the window let go is still known by its key. That record is read by key
// and the window jumps to it, with scroll events around the change.
void TSqlDataSet::GotoBookmark(TBookmark bm)
{
    if (!windowed() || !Active() || BookmarkRow(bm) >= 0 || !m_keyOfBookmark.contains(bm)) {
        TDataSet::GotoBookmark(bm);
        return;
    }
    CheckBrowseMode();
    // A record the window let go: its page is read again (wherever it stands now).
    std::vector<QVariant> row;
    if (!readRowByKey(m_keyOfBookmark.value(bm).values, &row))
        DatabaseError(QStringLiteral("Record not found"), this);
    DoBeforeScroll();
    RowsReplaced(jumpToRow(std::move(row)));
    DoAfterScroll();
}

// A bookmark this window gave out stays valid after its row is dropped, because GotoBookmark can
// read the row back.
bool TSqlDataSet::BookmarkValid(TBookmark bm) const
{
    if (windowed() && Active() && m_keyOfBookmark.contains(bm))
        return true;
    return TDataSet::BookmarkValid(bm);
}

// The number of records before the first held row, 0 when the window starts at the first record.
// An unknown offset (-1) comes from the total minus the held rows when nothing follows, or else
// from one count per backward segment.
int TSqlDataSet::RowOffset()
{
    if (!Active() || !windowed() || !m_less)
        return 0;
    if (m_offset >= 0)
        return m_offset;
    if (!m_more) {
        m_offset = std::max(0, TotalCount() - InternalRecordCount());
        return m_offset;
    }
    if (m_order.empty())
        return 0;
    // The records before the first row held, counted part by part.
    const std::vector<QVariant> first = positionOf(m_values.data() + size_t(m_order.front()) * size_t(m_width));
    int n = 0;
    for (const PageSegment& seg : segments(&first, true))
        n += m_conn->scalar(QStringLiteral("SELECT count(*) FROM (%1 WHERE %2) zc").arg(pagedSelect(), seg.where), m_params + seg.binds)
                 .toInt();
    m_offset = n;
    return m_offset;
}

// Moves to record `position`, counted from 1 in the whole result. Positions beyond the total do
// nothing.
void TSqlDataSet::MoveToPosition(int position)
{
    CheckActive();
    if (!windowed()) {
        TDataSet::MoveToPosition(position);
        return;
    }
    CheckBrowseMode();
    const int total = TotalCount();
    if (position < 1 || position > total)
        return;
    const int offset = RowOffset();
    if (position > offset && position <= offset + InternalRecordCount()) {
        SetRecNo(position - offset);
        return;
    }
    if (position == 1) {
        First();
        return;
    }
    if (position == total) {
        Last();
        return;
    }
    // The record at that position, counted by the database in the statement's order.
    auto q = m_conn->exec(m_conn->dialect().limit(pagedSelect() + QStringLiteral(" ORDER BY ") + orderList(0, false), 1) +
                              QStringLiteral(" OFFSET %1").arg(position - 1),
                          m_params);
    if (!q.next()) {
        Last();
        return;
    }
    std::vector<QVariant> row = rowOf(q.query());
    DoBeforeScroll();
    const int at = jumpToRow(std::move(row));
    // jumpToRow put the record at shown row `at`, so the rows before it start at position - 1 -
    // at. With position 120 and at = 50, the offset is 69.
    m_offset = std::max(0, position - 1 - at);
    RowsReplaced(at);
    DoAfterScroll();
}

// The count and sums run over the statement as a derived table, so its own WHERE and joins decide
// which rows count.
QString TSqlDataSet::totalsSql(const QStringList& columns, const QStringList& summed) const
{
    if (m_conn->engine() == TDbEngine::SQLite) {
        // SQLite drops a view's LEFT JOINs that cannot change the rows (a unique key on the
        // right) from a plain SELECT only, not from an aggregate: the rows are counted from a
        // plain SELECT of the summed columns, which LIMIT -1 keeps from being merged into it.
        return QStringLiteral("SELECT %1 FROM (SELECT %2 FROM (%3) zq LIMIT -1) zz")
            .arg(columns.join(QStringLiteral(", ")), summed.isEmpty() ? QStringLiteral("1") : summed.join(QStringLiteral(", ")), m_sql);
    }
    return QStringLiteral("SELECT %1 FROM (%2) zq").arg(columns.join(QStringLiteral(", ")), m_sql);
}

QString TSqlDataSet::CountSQL() const
{
    return totalsSql({QStringLiteral("count(*)")}, {});
}

// The statements that would read the first page, one per segment. A closed dataset builds its page
// columns from names.
QStringList TSqlDataSet::FirstPageSQL()
{
    if (!Active())
        m_pageColumns = orderColumnsByName(m_sort.isEmpty() ? m_orderBy : m_sort);
    QStringList out;
    for (const PageSegment& seg : segments(nullptr))
        out << segmentSql(seg, QString(), m_pageSize);
    return out;
}

// count(*) comes first, then one sum per usable numeric field not already summed. `fields` lists
// the summed fields in the order of their sums.
QString TSqlDataSet::totalsQuery(std::vector<const TField*>* fields) const
{
    QStringList columns{QStringLiteral("count(*)")};
    QStringList summed;
    for (const QString& name : std::as_const(m_sumFields)) {
        const TField* f = FindField(name);
        if (!usableColumn(f) || !IsNumericType(f->DataType()) || summed.contains(m_columnNames[f->ValueIndex()]))
            continue;
        summed << m_columnNames[f->ValueIndex()];
        columns << QStringLiteral("sum(%1)").arg(summed.last());
        fields->push_back(f);
    }
    return totalsSql(columns, summed);
}

// row[0] is the count and row[i + 1] the sum of fields[i]. A null sum is stored as an invalid
// value, and an empty row gives a count of 0 and no sums.
void TSqlDataSet::storeTotals(const QVariantList& row, const std::vector<const TField*>& fields)
{
    m_totalCount = 0;
    m_totalSums.clear();
    if (!row.isEmpty()) {
        m_totalCount = row.value(0).toInt();
        for (size_t i = 0; i < fields.size(); ++i) {
            const QVariant v = row.value(int(i) + 1);
            QVariant sum;
            if (v.isValid() && !v.isNull()) {
                if (isMoneyType(fields[i]->DataType()))
                    sum = QVariant::fromValue(TMoney::fromVariant(v));
                else if (fields[i]->DataType() == ftFloat)
                    sum = v.toDouble();
                else
                    sum = v.toLongLong();
            }
            m_totalSums.insert(fields[i]->FieldName().toLower(), sum);
        }
    }
    m_totalsValid = true;
}

// Reads the totals now, on the caller's thread, unless the current ones are valid.
void TSqlDataSet::ensureTotals()
{
    if (m_totalsValid)
        return;
    std::vector<const TField*> fields;
    const QString sql = totalsQuery(&fields);
    auto q = m_conn->exec(sql, m_params);
    QVariantList row;
    if (q.next())
        for (size_t i = 0; i <= fields.size(); ++i)
            row << q.value(int(i));
    storeTotals(row, fields);
}

// Totals count as known when the rows themselves give them, or when the background read for the
// current rows failed; waiting callbacks are then answered instead of waiting on.
bool TSqlDataSet::TotalsKnown()
{
    if ((!CanFetchMore() && !CanFetchBack()) || FilterActive() || m_maxRows > 0)
        return true;
    if (m_totalsFailed && m_totalsSerial == m_totalsGeneration)
        return true;
    if (!m_totalsValid)
        return false;
    // Every sum asked for is there.
    for (const QString& name : std::as_const(m_sumFields))
        if (const TField* f = FindField(name); usableColumn(f) && IsNumericType(f->DataType()) && !m_totalSums.contains(name.toLower()))
            return false;
    return true;
}

// Calls `ready` at once when the totals are known. Otherwise it queues it, and starts at most one
// background read per generation of rows.
void TSqlDataSet::ReadTotalsLater(std::function<void()> ready)
{
    if (TotalsKnown()) {
        ready();
        return;
    }
    m_totalsWaiting.push_back(std::move(ready));
    if (m_totalsAsked && m_totalsSerial == m_totalsGeneration)
        return;
    m_totalsAsked = true;
    m_totalsFailed = false;
    m_totalsSerial = m_totalsGeneration;
    std::vector<const TField*> fields;
    const QString sql = totalsQuery(&fields);
    QStringList names;
    for (const TField* f : fields)
        names << f->FieldName();
    if (!m_totalsContext)
        m_totalsContext = std::make_unique<QObject>();
    const quint32 serial = m_totalsGeneration;
    // The generation is captured so that an answer for rows read before, or one arriving after
    // close, changes nothing.
    m_conn->readInBackground(sql, m_params, m_totalsContext.get(), [this, serial, names](const QVariantList& row, const QString& error) {
        // The answer of a statement read before: the rows have been read anew since.
        if (serial != m_totalsGeneration || !Active())
            return;
        m_totalsAsked = false;
        if (!error.isEmpty()) {
            m_totalsFailed = true;
        } else {
            std::vector<const TField*> summed;
            for (const QString& name : names)
                if (const TField* f = FindField(name))
                    summed.push_back(f);
            // A summed field that no longer exists leaves the totals unstored. The waiting
            // callbacks are called regardless.
            if (int(summed.size()) == names.size())
                storeTotals(row, summed);
        }
        std::vector<std::function<void()>> waiting;
        // The queue is swapped out before the calls, so a callback that queues another one goes
        // into a new queue.
        waiting.swap(m_totalsWaiting);
        for (const auto& f : waiting)
            f();
    });
}

// Whole results count their held rows. A filter or row limit is counted by reading every row;
// otherwise the count statement answers.
int TSqlDataSet::TotalCount()
{
    if (!CanFetchMore() && !CanFetchBack())
        return RecordCount();
    // A client filter or a row limit: only the rows themselves tell.
    if (FilterActive() || m_maxRows > 0) {
        FetchAll();
        return RecordCount();
    }
    ensureTotals();
    return m_totalCount;
}

// Never runs a statement: -1 means the count is not known yet.
int TSqlDataSet::KnownTotalCount() const
{
    if (!CanFetchMore() && !CanFetchBack())
        return RecordCount();
    return m_totalsValid && !FilterActive() && m_maxRows == 0 ? m_totalCount : -1;
}

// A field of another dataset, or a non-numeric one, has no sum. An unwindowed dataset that cannot
// sum in the database reads every row and sums them; a window never reads every row, so it answers
// null for a field that is not usable.
QVariant TSqlDataSet::TotalSum(const TField* field)
{
    if (!CanFetchMore() && !CanFetchBack())
        return TDataSet::TotalSum(field);
    if (!field || field->DataSet() != this || !IsNumericType(field->DataType()))
        return QVariant();
    if ((FilterActive() || m_maxRows > 0 || !usableColumn(field)) && !windowed()) {
        FetchAll();
        return TDataSet::TotalSum(field);
    }
    if (!usableColumn(field))
        return QVariant();
    const QString key = field->FieldName().toLower();
    // A sum not read yet is added to the sum fields, and the totals are read again with it.
    if (!m_totalSums.contains(key)) {
        if (!m_sumFields.contains(field->FieldName(), Qt::CaseInsensitive))
            m_sumFields << field->FieldName();
        m_totalsValid = false;
    }
    ensureTotals();
    return m_totalSums.value(key);
}

// The database condition for a key search. An unusable key field gives an empty condition, and the
// caller then searches the held rows.
QString TSqlDataSet::searchCondition(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                                     TCompareOptions options, QVariantList* binds) const
{
    // A condition that holds for every row the search accepts, and perhaps a few more (letter
    // case of non-ASCII text); the rows it finds are checked again as read.
    QStringList parts;
    for (size_t i = 0; i < keyFields.size(); ++i) {
        const TField* f = keyFields[i];
        if (!usableColumn(f))
            return {};
        const PageColumn c{m_columnNames[f->ValueIndex()], f->ValueIndex(), f->DataType(), false, true};
        const QVariant& v = keyValues[int(i)];
        if (!v.isValid()) {
            parts << columnExpr(c) + QStringLiteral(" IS NULL");
        } else if (isTextType(f->DataType()) && options.testFlag(coPartialKey)) {
            parts << m_conn->dialect().like(c.column);
            *binds << LikePattern(v.toString(), TLikeMode::StartsWith);
        } else if (isTextType(f->DataType()) && options.testFlag(coCaseInsensitive)) {
            parts << QStringLiteral("lower(%1) = lower(?)").arg(c.column);
            *binds << v;
        } else {
            parts << columnExpr(c) + QStringLiteral(" = ") + columnParam(c);
            *binds << columnBind(c, v);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

int TSqlDataSet::InternalFindKey(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                                 TCompareOptions options)
{
    // A window with rows outside it searches the held rows only when none lie before them.
    // Otherwise it asks the database for the first match after the last held row, or from the
    // start.
    if (windowed() && State() == dsBrowse && (m_less || m_more)) {
        // Among the rows held, when none come before them; else (or when they hold none) the
        // database names the first match, which a Locate goes to.
        if (!m_less) {
            const int found = TDataSet::InternalFindKey(keyFields, keyValues, options);
            if (found >= 0)
                return found;
        }
        std::vector<QVariant> row;
        const std::vector<QVariant> last = m_order.empty() || m_less
                                               ? std::vector<QVariant>()
                                               : positionOf(m_values.data() + size_t(m_order.back()) * size_t(m_width));
        if (!findInDatabase(keyFields, keyValues, options, last.empty() ? nullptr : &last, &row)) {
            // Without a condition the database can test (calculated key fields): the rows held.
            return m_less ? TDataSet::InternalFindKey(keyFields, keyValues, options) : -1;
        }
        // A match already held is returned in place. Otherwise the window jumps to it, but only
        // during a Locate.
        const int s = m_slotOfKey.value(keyText(row.data()), -1);
        if (s >= 0) {
            if (m_positionsDirty)
                rebuildPositions();
            return size_t(s) < m_positions.size() ? m_positions[size_t(s)] : -1;
        }
        if (!m_jumpAllowed)
            return -1;
        const int at = jumpToRow(std::move(row));
        RowsReplaced(at);
        return at;
    }
    // Not windowed: the held rows first. Only a browsing dataset with rows left reads on.
    int found = TDataSet::InternalFindKey(keyFields, keyValues, options);
    if (found >= 0 || !CanFetchMore() || State() != dsBrowse)
        return found;
    const auto matches = [&](int row) { return rowMatches(InternalRowValues(row), keyFields, keyValues, options); };
    // Past the rows read: the database names the first row after them that may match, and the
    // rows are read up to it. Without such a condition (calculated key fields) pages are read
    // and searched one after another.
    QVariantList binds;
    const QString match = searchCondition(keyFields, keyValues, options, &binds);
    while (CanFetchMore()) {
        const int from = InternalRecordCount();
        if (match.isEmpty()) {
            FetchMore(std::max(m_pageSize, m_fetched));
        } else {
            // The database names the first possibly matching row after the last read position, and
            // pages are fetched until its key is held.
            QString target;
            for (const PageSegment& seg : segments(m_hasLastPos ? &m_lastPos : nullptr)) {
                auto q = m_conn->exec(segmentSql(seg, match, 1), m_params + seg.binds + binds);
                if (q.next()) {
                    const std::vector<QVariant> row = rowOf(q.query());
                    target = keyText(row.data());
                    break;
                }
            }
            if (target.isEmpty())
                return -1;
            // Pages of growing size up to the row: few statements for a far row.
            while (!m_slotOfKey.contains(target) && CanFetchMore())
                if (FetchMore(std::max(m_pageSize, m_fetched)) == 0 && !CanFetchMore())
                    break;
        }
        // Only the rows just read are checked. A row the condition named but rowMatches rejects
        // leads to the next round.
        for (int r = from; r < InternalRecordCount(); ++r)
            if (matches(r))
                return r;
    }
    return -1;
}
