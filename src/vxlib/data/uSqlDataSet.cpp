#include "uSqlDataSet.h"
#include "uFieldValues_p.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>

namespace {
void checkIdentifier(const QString& s, const TDataSet* ds)
{
    if (!IsSqlIdentifier(s))
        DatabaseError(QStringLiteral("“%1”不是有效的表名或列名").arg(s), ds);
}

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
    return IsBlobType(type) || type == ftBytes ? TColumnKind::Blob : TColumnKind::Unknown;
}

// A fetched value in the field's canonical type; a value that does not convert reads as null.
inline void storeFetched(TFieldType type, QVariant&& raw, QVariant* out)
{
    if (raw.isNull()) {
        *out = QVariant();
        return;
    }
    switch (type) {
    case ftString:
    case ftMemo:
        if (raw.typeId() == QMetaType::QString) {
            *out = std::move(raw);
            return;
        }
        break;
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
    case ftDate:
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString();
            const QDate d = QDate::fromString(s.size() > 10 ? s.left(10) : s, Qt::ISODate);
            if (d.isValid()) {
                *out = d;
                return;
            }
        }
        break;
    default: break;
    }
    if (!ConvertFieldValue(type, 0, raw, out))
        *out = QVariant();
}
} // namespace

TSqlDataSet::TSqlDataSet(TDbConnection* connection) : m_conn(connection)
{
}

TSqlDataSet::~TSqlDataSet()
{
    try {
        Close();
    } catch (...) {
    }
}

void TSqlDataSet::SetConnection(TDbConnection* connection)
{
    CheckInactive();
    m_conn = connection;
}

void TSqlDataSet::SetSQL(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
}

void TSqlDataSet::SetSelect(const QString& selectWithoutWhere, const TSqlCondition& condition, const QString& orderBy)
{
    QString sql = selectWithoutWhere + condition.whereClause();
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    SetSQL(sql, condition.values());
}

void TSqlDataSet::SetUpdateTable(const QString& table, const QString& keyFields)
{
    if (!table.isEmpty())
        checkIdentifier(table, this);
    for (const QString& k : SplitFieldNames(keyFields))
        checkIdentifier(k, this);
    m_updateTable = table;
    m_keyFields = keyFields;
}

bool TSqlDataSet::CanModify() const
{
    return TDataSet::CanModify() && !m_updateTable.isEmpty() && !SplitFieldNames(m_keyFields).isEmpty();
}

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

void TSqlDataSet::execStatement()
{
    if (!m_conn || !m_conn->isOpen())
        DatabaseError(QStringLiteral("数据集没有打开的数据库连接"), this);
    if (m_sql.trimmed().isEmpty())
        DatabaseError(QStringLiteral("数据集没有查询语句"), this);
    if (m_conn->engine() == TDbEngine::PostgreSQL) {
        // Qt's PostgreSQL driver names the origin table of a result column only for a
        // scrollable query; the column kinds need it.
        QSqlQuery q = m_conn->prepare(m_sql, false);
        m_conn->execPrepared(q, m_params);
        m_query = std::move(q);
    } else {
        m_query = m_conn->exec(m_sql, m_params);
    }
    m_queryReady = true;
}

void TSqlDataSet::InternalInitFieldDefs()
{
    execStatement();
    const QSqlRecord rec = m_query.record();
    FieldDefs().Clear();
    m_originTables.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        QString name = f.name();
        if (name.isEmpty())
            name = QStringLiteral("Column%1").arg(i + 1);
        // Duplicate names (joins) get a number.
        const QString base = name;
        for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n)
            name = QStringLiteral("%1_%2").arg(base).arg(n);
        const TFieldType type = fieldTypeOf(f.tableName(), f.name(), f.metaType(), f.length());
        const int size = IsStringType(type) && f.length() > 0 && f.length() < 100000 ? f.length() : 0;
        FieldDefs().Add(name, type, size);
        m_originTables.push_back(f.tableName());
    }
}

void TSqlDataSet::InternalOpen()
{
    if (!m_queryReady)
        execStatement();
    m_width = DataFieldCount();
    m_autoIncIndex = -1;
    for (const TField* f : FieldList()) {
        if (f->FieldKind() == fkData && f->DataType() == ftCurrency && f->DisplayFormat().isEmpty())
            const_cast<TField*>(f)->SetDisplayFormat(QStringLiteral("0.00"));
        if (f->FieldKind() == fkData && f->DataType() == ftAutoInc && m_autoIncIndex < 0)
            m_autoIncIndex = f->ValueIndex();
    }
    m_sortKeys.clear();
    if (!m_sort.isEmpty()) {
        const QString s = m_sort;
        m_sort.clear();
        // Validates and builds the keys (the dataset is not yet browsing: no resync).
        for (const QString& part : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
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

void TSqlDataSet::fetchRows()
{
    std::vector<TFieldType> types(size_t(m_width), ftString);
    for (const TField* f : FieldList())
        if (f->FieldKind() == fkData && f->ValueIndex() >= 0)
            types[size_t(f->ValueIndex())] = f->DataType();
    // Definitions without a field (persistent fields chosen) still hold their values.
    for (int i = 0; i < FieldDefs().Count() && i < m_width; ++i)
        if (!FieldByNumber(i + 1))
            types[size_t(i)] = FieldDefs()[i].DataType();
    m_values.clear();
    m_order.clear();
    int n = 0;
    while (m_query.next()) {
        const size_t base = m_values.size();
        m_values.resize(base + size_t(m_width));
        for (int c = 0; c < m_width; ++c)
            storeFetched(types[size_t(c)], m_query.value(c), &m_values[base + size_t(c)]);
        ++n;
    }
    m_query.finish();
    m_query = QSqlQuery();
    m_queryReady = false;
    m_postLog.clear();
    m_postLogActive = false;
    m_fetched = n;
    m_order.resize(size_t(n));
    std::iota(m_order.begin(), m_order.end(), 0);
    ++m_fetchSerial;
    applySort();
    m_viewDirty = true;
    m_positionsDirty = true;
    RecordsChanged();
}

void TSqlDataSet::applySort()
{
    std::sort(m_order.begin(), m_order.end());
    if (m_sortKeys.empty())
        return;
    const int w = m_width;
    const QVariant* v = m_values.data();
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const QVariant* ra = v + size_t(a) * size_t(w);
        const QVariant* rb = v + size_t(b) * size_t(w);
        for (const SortKey& k : m_sortKeys) {
            int c = zdata::compareValues(k.type, ra[k.valueIndex], rb[k.valueIndex], coCaseInsensitive);
            if (c != 0)
                return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
}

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
        if (words.size() > 2 || (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
                                 words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0))
            DatabaseError(QStringLiteral("排序方式“%1”无效").arg(part.trimmed()), this);
        const bool desc = words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        keys.push_back({f->ValueIndex(), f->DataType(), desc});
    }
    CheckBrowseMode();
    const TBookmark keep = GetBookmark();
    m_sort = sort.trimmed();
    m_sortKeys = keys;
    applySort();
    m_viewDirty = true;
    m_positionsDirty = true;
    Resync(keep);
}

const std::vector<int>& TSqlDataSet::rows() const
{
    if (!FilterActive())
        return m_order;
    if (m_viewDirty)
        rebuildView();
    return m_view;
}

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

void TSqlDataSet::rebuildPositions() const
{
    const size_t storageRows = m_width > 0 ? m_values.size() / size_t(m_width) : size_t(m_fetched);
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

TBookmark TSqlDataSet::InternalRowBookmark(int row) const
{
    const int s = storageOfRow(row);
    return s < 0 ? NullBookmark : TBookmark((quint64(m_fetchSerial) << 32) | quint32(s));
}

int TSqlDataSet::InternalBookmarkRow(TBookmark bm) const
{
    if (bm < 0 || quint32(quint64(bm) >> 32) != m_fetchSerial)
        return -1;
    const quint32 s = quint32(quint64(bm) & 0xFFFFFFFFu);
    if (m_positionsDirty)
        rebuildPositions();
    return s < m_positions.size() ? m_positions[s] : -1;
}

void TSqlDataSet::InternalFilterChanged()
{
    m_viewDirty = true;
    m_positionsDirty = true;
}

void TSqlDataSet::InternalRefresh()
{
    const int width = m_width;
    execStatement();
    if (m_query.record().count() != width) {
        m_query = QSqlQuery();
        m_queryReady = false;
        DatabaseError(QStringLiteral("查询的列已改变，请关闭后重新打开"), this);
    }
    fetchRows();
}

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
    m_width = 0;
    m_postLog.clear();
    m_postLogActive = false;
}

std::vector<TField*> TSqlDataSet::keyFieldList() const
{
    return GetFieldList(m_keyFields);
}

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
        out += QStringLiteral(" AND ") + m_conn->dialect().sameValue(f->FieldName(), kind);
        *binds << row[f->ValueIndex()];
    }
    return out;
}

void TSqlDataSet::notePost(PostLogEntry entry)
{
    if (m_postLogActive)
        m_postLog.push_back(std::move(entry));
}

void TSqlDataSet::BeginPostLog()
{
    CheckActive();
    m_postLog.clear();
    m_postLogActive = true;
}

void TSqlDataSet::EndPostLog()
{
    m_postLog.clear();
    m_postLogActive = false;
}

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
        if (BookmarkValid(lastMark)) {
            GotoBookmark(lastMark);
            Edit();
            LoadEditBuffer(last.posted.data());
        }
        break;
    case PostLogEntry::Deleted: break;
    }
}

const QStringList& TSqlDataSet::tableColumns() const
{
    if (m_tableColumnsOf.compare(m_updateTable, Qt::CaseInsensitive) == 0 && !m_tableColumns.isEmpty())
        return m_tableColumns;
    m_tableColumns.clear();
    m_tableColumnsOf = m_updateTable;
    checkIdentifier(m_updateTable, this);
    if (m_conn->engine() == TDbEngine::SQLite) {
        // The table name is a checked identifier from the program's code.
        QSqlQuery q = m_conn->exec(QStringLiteral("PRAGMA table_info(%1)").arg(m_updateTable));
        while (q.next())
            m_tableColumns << q.value(1).toString().toLower();
    } else {
        QSqlQuery q = m_conn->exec(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                  "WHERE table_schema = current_schema() AND table_name = ?"),
                                   QVariantList{m_updateTable.toLower()});
        while (q.next())
            m_tableColumns << q.value(0).toString().toLower();
    }
    return m_tableColumns;
}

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
        QString sql = cols.isEmpty()
                          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_updateTable)
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_updateTable, cols.join(QStringLiteral(", ")),
                                                                                 marks.join(QStringLiteral(", ")));
        QVariant newId;
        if (autoInc && m_conn->engine() == TDbEngine::PostgreSQL) {
            sql += QStringLiteral(" RETURNING ") + autoInc->FieldName();
            QSqlQuery q = m_conn->exec(sql, binds);
            if (q.next())
                newId = q.value(0);
        } else {
            QSqlQuery q = m_conn->exec(sql, binds);
            if (autoInc)
                newId = q.lastInsertId();
        }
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
            QSqlQuery q = m_conn->exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                           .arg(sel.join(QStringLiteral(", ")), m_updateTable, where),
                                       keyValues);
            if (q.next())
                for (size_t i = 0; i < fields.size(); ++i)
                    storeFetched(fields[i]->DataType(), q.value(int(i)), &m_values[s * w + size_t(fields[i]->ValueIndex())]);
        }
        m_order.insert(m_order.begin() + long(orderPos), int(s));
        notePost({PostLogEntry::Inserted, int(s), orderPos, {}, std::vector<QVariant>(values, values + w)});
        m_viewDirty = true;
        m_positionsDirty = true;
        RecordsChanged();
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
        if (affected != 1)
            DatabaseError(QStringLiteral("记录已被其他用户修改或删除，请刷新后重试"), this);
    }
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
