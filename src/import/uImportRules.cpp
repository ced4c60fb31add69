#include "uImportRules.h"

#include "uClassCounts.h"
#include "uDataSet.h"
#include "uDbfReader.h"
#include "uOrderKeys.h"
#include "uPubRoutines.h"
#include "uRowGuard.h"
#include "uSchema.h"
#include "uVXADODB.h"
#include "uVxMemTable.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Day numbers count from this day, as workbooks and the old program count them.
const QDate DayZero(1899, 12, 30);

// PostgreSQL: the first key of the advisory lock an import holds on its table.
constexpr int kImportGuardKey = 0x7A640010;

struct TTarget {
    const TColumnDef* column;
    const TImportMapRow* row;
    int sourceField;   // -1: the source has no such column

    // The field as the wizard shows it: its description, else its name.
    QString caption() const
    {
        const QString described = row ? row->CFieldName.trimmed() : QString();
        return described.isEmpty() ? column->name : described;
    }
};

struct TCheckedRow {
    QVariantList values;   // per target; invalid: leave the column alone
    QString key;
    int sheetRow = 0;
};

// Columns whose value names a row of another table that stays while something names it (the
// other table's list refuses to delete it). A required one must name a row, else the row is
// refused (`reason`, the editors' own words); any other value may name no row, and only a row
// deleted meanwhile refuses it. The import holds the rows its values name until it ends, as the
// editors' saves hold them.
struct TReference {
    const char16_t* table;
    const char16_t* column;
    const char16_t* refTable;
    const char16_t* refColumn;
    bool required;
    const char16_t* reason;
};
const TReference References[] = {
    {u"Readerinfo", u"SortCode", u"ReaderType", u"Code", true, u"无此类别!"},
    {u"Bookinfo", u"Publisher", u"BookPub", u"Code", false, u"出版社已被删除"},
};

std::optional<qint64> toInteger(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (ok)
        return v;
    const double d = QLocale::c().toDouble(text, &ok);
    if (ok && d == double(qint64(d)) && std::abs(d) < 9.2e18)
        return qint64(d);
    return std::nullopt;
}

std::optional<QDate> toDate(const QString& text)
{
    bool ok = false;
    const double days = QLocale::c().toDouble(text, &ok);
    if (ok) {
        if (days < -657434 || days > 2958465)   // outside the years 100 .. 9999
            return std::nullopt;
        return DayZero.addDays(qint64(std::floor(days)));
    }
    // yyyy-MM-dd, perhaps with a time after a space.
    const qsizetype space = text.indexOf(u' ');
    const QDate d = QDate::fromString(space < 0 ? text : text.left(space), u"yyyy-MM-dd"_s);
    if (d.isValid())
        return d;
    return std::nullopt;
}

std::optional<bool> toBool(const QString& text)
{
    static const QStringList yes{u"1"_s, u"true"_s, u"t"_s, u"y"_s, u"yes"_s, u"是"_s};
    static const QStringList no{u"0"_s, u"false"_s, u"f"_s, u"n"_s, u"no"_s, u"否"_s};
    if (yes.contains(text, Qt::CaseInsensitive))
        return true;
    if (no.contains(text, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

// The bound value of `text` for the column; invalid with *reason set when it does not convert.
QVariant columnValue(const TColumnDef& column, const QString& text, QString* reason)
{
    const QString t = text.trimmed();
    switch (column.kind) {
    case TColumnKind::Integer:
    case TColumnKind::SmallInt: {
        const auto v = toInteger(t);
        if (!v || (column.kind == TColumnKind::SmallInt && (*v < -32768 || *v > 32767))) {
            *reason = u"不是整数: %1"_s.arg(t);
            return {};
        }
        return column.kind == TColumnKind::SmallInt ? QVariant(int(*v)) : QVariant(*v);
    }
    case TColumnKind::Double:
    case TColumnKind::Money: {
        bool ok = false;
        const double v = QLocale::c().toDouble(t, &ok);
        if (!ok || !std::isfinite(v)) {
            *reason = u"不是数字: %1"_s.arg(t);
            return {};
        }
        return v;
    }
    case TColumnKind::Date: {
        const auto d = toDate(t);
        if (!d) {
            *reason = u"不是日期: %1"_s.arg(t);
            return {};
        }
        return DateValue(*d);
    }
    case TColumnKind::Bool: {
        const auto b = toBool(t);
        if (!b) {
            *reason = u"不是逻辑值: %1"_s.arg(t);
            return {};
        }
        return *b;
    }
    default:
        if (column.width > 0 && text.size() > column.width) {
            *reason = u"长度 %1 超过 %2 个字符"_s.arg(text.size()).arg(column.width);
            return {};
        }
        return text;
    }
}

QString placeholder(const TColumnDef& column, const TDbDialect& dialect)
{
    switch (column.kind) {
    case TColumnKind::Date: return dialect.dateParam();
    case TColumnKind::Money: return dialect.moneyParam();
    default: return u"?"_s;
    }
}

// The source field's text as the sheet shows it (dates yyyy-MM-dd).
// A table with search codes gets them from each imported name, as the editors give them to a
// saved name, unless the mapping fills one of them itself: the targets of Py, Wbh and Wb in that
// order (added to `targets` where the mapping does not list them), or none.
std::vector<int> searchCodeTargets(const TTableDef& def, std::vector<TTarget>& targets)
{
    const bool importsName = std::any_of(targets.begin(), targets.end(), [](const TTarget& t) {
        return t.column->name.compare(u"Name"_s, Qt::CaseInsensitive) == 0;
    });
    const TColumnDef* columns[] = {def.column(u"Py"_s), def.column(u"Wbh"_s), def.column(u"Wb"_s)};
    if (!importsName || !columns[0] || !columns[1] || !columns[2])
        return {};
    std::vector<int> out;
    for (const TColumnDef* c : columns) {
        const auto it = std::find_if(targets.begin(), targets.end(), [c](const TTarget& t) { return t.column == c; });
        if (it == targets.end()) {
            out.push_back(int(targets.size()));
            targets.push_back({c, nullptr, -1});
            continue;
        }
        if (!it->row->SFieldName.trimmed().isEmpty() || !it->row->PreValue.isEmpty() ||
            !it->row->DefaultValue.trimmed().isEmpty()) {
            // Mapped: the file's own codes win. Drop the ones added above.
            for (auto added = out.rbegin(); added != out.rend(); ++added)
                if (!targets[size_t(*added)].row)
                    targets.erase(targets.begin() + *added);
            return {};
        }
        out.push_back(int(it - targets.begin()));
    }
    return out;
}

QString sourceText(const TField* f)
{
    if (f->IsNull())
        return {};
    return f->AsString();
}

// Keeps the program's settings module while a step needs one over `db`.
class TScopedModule {
public:
    explicit TScopedModule(TDbConnection& db)
    {
        if (dmDatabase)
            return;
        m_module.SysDBConnection = &db;
        m_module.BusinessConnection = &db;
        dmDatabase = &m_module;
        m_set = true;
    }
    ~TScopedModule()
    {
        if (m_set)
            dmDatabase = nullptr;
    }
    TScopedModule(const TScopedModule&) = delete;
    TScopedModule& operator=(const TScopedModule&) = delete;

private:
    TdmDatabase m_module;
    bool m_set = false;
};

}   // namespace

QString TImportResult::Summary() const
{
    QString text = u"导入完成：新增 %1 条，覆盖 %2 条，跳过 %3 条，未导入 %4 条。"_s.arg(added).arg(overwritten).arg(skipped).arg(rejected);
    if (!rejects.isEmpty()) {
        text += rejects.size() > 20 ? u"\n未导入的行（前二十行）："_s : u"\n未导入的行："_s;
        for (qsizetype i = 0; i < std::min<qsizetype>(20, rejects.size()); ++i) {
            const TImportReject& r = rejects.at(i);
            text += u"\n第 %1 行 %2：%3"_s.arg(r.sheetRow).arg(r.field, r.reason);
        }
    }
    if (!repeats.isEmpty()) {
        text += u"\n文件中关键字重复的行 %1 条%2："_s.arg(repeated).arg(repeats.size() > 20 ? u"（前二十行）"_s : QString());
        for (qsizetype i = 0; i < std::min<qsizetype>(20, repeats.size()); ++i) {
            const TImportRepeat& r = repeats.at(i);
            text += u"\n第 %1 行 %2：与第 %3 行重复"_s.arg(r.sheetRow).arg(r.key).arg(r.firstSheetRow);
        }
    }
    return text;
}

TImportRules::TImportRules(TDbConnection& db) : m_db(db)
{
}

QString TImportRules::KeyField(const QString& kind, const QString& table)
{
    const auto is = [&table](const char16_t* name) { return table.compare(QStringView(name), Qt::CaseInsensitive) == 0; };
    if ((is(u"BookInfo") && kind == u"Share"_s) || is(u"MagzInfo") || is(u"ReaderInfo") || is(u"Bookshort") ||
        is(u"MagzOrder"))
        return u"Code"_s;
    if (is(u"BookInfoPre"))
        return u"Name"_s;
    return {};
}

const TImportMapRow* TImportRules::MapRowOf(const QList<TImportMapRow>& map, const QString& field)
{
    for (const TImportMapRow& r : map)
        if (r.FieldName.compare(field, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

QString TImportRules::MappedText(const TImportMapRow& row, const QString& source)
{
    QString value = row.PreValue + source.trimmed();
    if (value.trimmed().isEmpty())
        value = row.DefaultValue;
    return value.trimmed().isEmpty() ? QString() : value;
}

TImportResult TImportRules::Import(TDataSet& source, const QList<TImportMapRow>& map, const QString& table,
                                   const QString& key, bool overwrite, int firstSheetRow,
                                   const std::function<void(int, int)>& progress)
{
    TImportResult result;
    const TTableDef* def = TSchema::Table(table);
    const TColumnDef* keyColumn = def ? def->column(key) : nullptr;
    if (!def || !keyColumn)
        throw EDbError(u"不能导入到 %1 (%2)"_s.arg(table, key));
    const TImportMapRow* keyRow = MapRowOf(map, key);
    if (!keyRow || keyRow->SFieldName.trimmed().isEmpty())
        return result;

    // The targets: each column of the table once, never the identity key nor a picture.
    std::vector<TTarget> targets;
    int keyTarget = -1;
    for (const TImportMapRow& r : map) {
        const TColumnDef* c = def->column(r.FieldName);
        if (!c || c->kind == TColumnKind::AutoInc || c->kind == TColumnKind::Blob)
            continue;
        if (std::any_of(targets.begin(), targets.end(), [c](const TTarget& t) { return t.column == c; }))
            continue;
        int sourceField = -1;
        if (!r.SFieldName.isEmpty())
            if (const TField* f = source.FindField(r.SFieldName))
                sourceField = f->Index();
        if (c == keyColumn)
            keyTarget = int(targets.size());
        targets.push_back({c, &r, sourceField});
    }
    const std::vector<int> codeTargets = searchCodeTargets(*def, targets);
    int nameTarget = -1;
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].column->name.compare(u"Name"_s, Qt::CaseInsensitive) == 0)
            nameTarget = int(i);

    // The values of columns that name rows of another table; the required ones checked against
    // that table's keys (few rows: reader types), in any letter case as the engines compare them.
    struct TRefCheck {
        int target;
        const TReference* ref;
        QSet<QString> keys;
        QString reason;
    };
    std::vector<TRefCheck> refChecks;
    for (const TReference& ref : References)
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i].row && def->name.compare(QStringView(ref.table), Qt::CaseInsensitive) == 0 &&
                targets[i].column->name.compare(QStringView(ref.column), Qt::CaseInsensitive) == 0) {
                TRefCheck check{int(i), &ref, {}, QString::fromUtf16(ref.reason)};
                if (ref.required) {
                    auto q = m_db.exec(u"SELECT "_s + QString::fromUtf16(ref.refColumn) + u" FROM "_s
                                       + QString::fromUtf16(ref.refTable));
                    while (q.next())
                        check.keys.insert(q.value(0).toString().trimmed().toCaseFolded());
                }
                refChecks.push_back(std::move(check));
            }

    // Every row checked before anything is written.
    std::vector<TCheckedRow> rows;
    const int total = source.RecordCount();
    rows.reserve(size_t(std::max(total, 0)));
    const std::vector<TField*>& fields = source.FieldList();
    source.DisableControls();
    struct Enable {
        TDataSet& s;
        ~Enable() { s.EnableControls(); }
    } enable{source};
    int sheetRow = firstSheetRow - 1;
    int done = 0;
    for (source.First(); !source.Eof(); source.Next()) {
        ++sheetRow;
        if (progress && (++done % 256 == 0 || done == total))
            progress(done, total);
        TCheckedRow row;
        row.sheetRow = sheetRow;
        row.values.reserve(qsizetype(targets.size()));
        TImportReject reject;
        for (size_t i = 0; i < targets.size() && reject.reason.isEmpty(); ++i) {
            const TTarget& t = targets[i];
            if (!t.row) {
                row.values.append(QVariant());
                continue;
            }
            const QString raw = t.sourceField >= 0 ? sourceText(fields[size_t(t.sourceField)]) : QString();
            const QString text = MappedText(*t.row, raw);
            if (int(i) == keyTarget) {
                // A prefix or a default alone makes no key.
                row.key = text.trimmed();
                if (raw.trimmed().isEmpty()) {
                    reject = {sheetRow, t.caption(), u"关键字为空"_s};
                    break;
                }
            }
            if (text.isEmpty()) {
                row.values.append(QVariant());
                continue;
            }
            QString reason;
            const QVariant v = columnValue(*t.column, int(i) == keyTarget ? row.key : text, &reason);
            if (!reason.isEmpty())
                reject = {sheetRow, t.caption(), reason};
            row.values.append(v);
        }
        for (const TRefCheck& check : refChecks) {
            if (!reject.reason.isEmpty())
                break;
            const QVariant& v = row.values.at(check.target);
            if (check.ref->required && v.isValid() && !check.keys.contains(v.toString().trimmed().toCaseFolded()))
                reject = {sheetRow, targets[size_t(check.target)].caption(), u"%1（%2）"_s.arg(check.reason, v.toString())};
        }
        if (reject.reason.isEmpty() && nameTarget >= 0 && !codeTargets.empty())
            if (const QString name = row.values.at(nameTarget).toString().trimmed(); !name.isEmpty()) {
                QString codes[3];
                GetPyWbCodes(name, codes[0], codes[1], codes[2]);
                for (size_t k = 0; k < codeTargets.size(); ++k)
                    row.values[codeTargets[k]] = codes[k];
            }
        if (!reject.reason.isEmpty()) {
            ++result.rejected;
            result.rejects.append(reject);
            continue;
        }
        rows.push_back(std::move(row));
    }

    // One statement per set of columns written, prepared once, with the keys of the names'
    // order of the columns it writes (see TOrderKeys).
    QHash<QByteArray, QSqlQuery> inserts, updates;
    QHash<QByteArray, TOrderKeyBinder> insertKeys, updateKeys;
    const TDbDialect& dialect = m_db.dialect();
    const auto statement = [&](bool insert, const TCheckedRow& r, QVariantList* values) -> QSqlQuery& {
        QByteArray mask(qsizetype(targets.size()), '0');
        for (size_t i = 0; i < targets.size(); ++i)
            if (r.values.at(qsizetype(i)).isValid() && (insert || int(i) != keyTarget))
                mask[qsizetype(i)] = '1';
        values->clear();
        for (size_t i = 0; i < targets.size(); ++i)
            if (mask[qsizetype(i)] == '1')
                values->append(r.values.at(qsizetype(i)));
        QHash<QByteArray, QSqlQuery>& cache = insert ? inserts : updates;
        QHash<QByteArray, TOrderKeyBinder>& binders = insert ? insertKeys : updateKeys;
        auto it = cache.find(mask);
        if (it == cache.end()) {
            QStringList names, marks, sets;
            for (size_t i = 0; i < targets.size(); ++i)
                if (mask[qsizetype(i)] == '1') {
                    names << targets[i].column->name;
                    marks << placeholder(*targets[i].column, dialect);
                    sets << targets[i].column->name + u" = "_s + marks.last();
                }
            const TOrderKeyBinder keys(dialect.engine(), def->name, names);
            for (const QString& k : keys.KeyColumns()) {
                names << k;
                marks << u"?"_s;
                sets << k + u" = ?"_s;
            }
            binders.insert(mask, keys);
            const QString sql =
                insert ? u"INSERT INTO "_s + def->name + u" ("_s + names.join(u", "_s) + u") VALUES ("_s +
                             marks.join(u", "_s) + u')'
                       : u"UPDATE "_s + def->name + u" SET "_s + sets.join(u", "_s) + u" WHERE "_s + keyColumn->name +
                             u" = ?"_s;
            it = cache.insert(mask, m_db.prepare(sql));
        }
        binders[mask].Append(*values, values);
        if (!insert)
            values->append(r.key);
        return it.value();
    };

    // An engine error stops the import with the row it met, in the program's words before the
    // engine's: the transaction takes back every row written before it.
    const QString keyCaption = TTarget{keyColumn, keyRow, -1}.caption();
    const auto written = [&](QSqlQuery& query, const QVariantList& bound, const TCheckedRow& r) {
        try {
            m_db.execPrepared(query, bound);
        } catch (const EDbError& e) {
            throw DbFailure(u"导入第 %1 行（%2“%3”）时出错，文件中的数据都没有导入。"_s.arg(r.sheetRow).arg(keyCaption, r.key), e);
        }
    };
    TTransaction tx(m_db);
    // Imports into one table wait for each other (PostgreSQL; SQLite has one writer at a time), so
    // that two of the same file neither add a key twice nor fail on it: the second reads the keys
    // the first added once it commits. The desks are not held up.
    if (m_db.engine() == TDbEngine::PostgreSQL)
        m_db.exec(u"SELECT pg_advisory_xact_lock(%1, hashtext(lower(CAST(? AS TEXT))))"_s.arg(kImportGuardKey),
                  {def->name});
    // The keys the table holds already, a batch at a time; text keys match in any letter case.
    // Read once the import holds the table (above), so that what another import into it added
    // meanwhile is found.
    QSet<QString> existing;
    {
        QStringList keys;
        QSet<QString> seen;
        for (const TCheckedRow& r : rows)
            if (const QString folded = r.key.toCaseFolded(); !seen.contains(folded)) {
                seen.insert(folded);
                keys.append(r.key);
            }
        QString batchSql;
        for (qsizetype from = 0; from < keys.size(); from += LookupBatch) {
            const qsizetype n = std::min<qsizetype>(LookupBatch, keys.size() - from);
            QStringList marks(n, u"?"_s);
            const QString sql = u"SELECT "_s + keyColumn->name + u" FROM "_s + def->name + u" WHERE "_s
                                + keyColumn->name + u" IN ("_s + marks.join(u',') + u')';
            QVariantList values;
            values.reserve(n);
            for (qsizetype i = from; i < from + n; ++i)
                values.append(keys.at(i));
            auto q = m_db.exec(sql, values);
            while (q.next())
                existing.insert(q.value(0).toString().trimmed().toCaseFolded());
        }
    }

    // The rows the values name, held until the import ends: a delete of one waits and then finds
    // what names it. A row deleted since the check refuses the rows naming it.
    bool refusedMeanwhile = false;
    for (const TRefCheck& check : refChecks) {
        QStringList named;
        QSet<QString> seen;
        for (const TCheckedRow& r : rows)
            if (const QVariant& v = r.values.at(check.target); v.isValid())
                if (const QString t = v.toString().trimmed(); !t.isEmpty() && !seen.contains(t.toCaseFolded())) {
                    seen.insert(t.toCaseFolded());
                    named << t;
                }
        if (named.isEmpty())
            continue;
        const QHash<QString, TRowGuard::THold> found = TRowGuard::HoldAll(
            m_db, QString::fromUtf16(check.ref->refTable), QString::fromUtf16(check.ref->refColumn), named);
        std::vector<TCheckedRow> kept;
        kept.reserve(rows.size());
        for (TCheckedRow& r : rows) {
            const QVariant& v = r.values.at(check.target);
            const QString t = v.isValid() ? v.toString().trimmed() : QString();
            const TRowGuard::THold hold = t.isEmpty() ? TRowGuard::THold::Held : found.value(t.toCaseFolded());
            if (hold == TRowGuard::THold::Held || (hold == TRowGuard::THold::Unlisted && !check.ref->required)) {
                kept.push_back(std::move(r));
                continue;
            }
            ++result.rejected;
            result.rejects.append(
                {r.sheetRow, targets[size_t(check.target)].caption(), u"%1（%2）"_s.arg(check.reason, t)});
            refusedMeanwhile = true;
        }
        rows = std::move(kept);
    }
    if (refusedMeanwhile)
        std::stable_sort(result.rejects.begin(), result.rejects.end(),
                         [](const TImportReject& a, const TImportReject& b) { return a.sheetRow < b.sheetRow; });
    // The rows overwritten, held in the order of their keys before any is written: the order the
    // desks hold the copies they lend in, so that neither waits for the other in a circle.
    if (overwrite && m_db.engine() == TDbEngine::PostgreSQL) {
        QJsonArray overwritten;
        QSet<QString> seen;
        for (const TCheckedRow& r : rows)
            if (const QString folded = r.key.toCaseFolded(); existing.contains(folded) && !seen.contains(folded)) {
                seen.insert(folded);
                overwritten.append(r.key);
            }
        if (!overwritten.isEmpty())
            m_db.exec(m_db.dialect().lockRows(
                          u"SELECT "_s + keyColumn->name + u" FROM "_s + def->name + u" WHERE "_s + keyColumn->name
                          + u" IN (SELECT CAST(j AS CITEXT) FROM json_array_elements_text(CAST(? AS JSON)) j) "
                            u"ORDER BY "_s
                          + keyColumn->name),
                      {QString::fromUtf8(QJsonDocument(overwritten).toJson(QJsonDocument::Compact))});
    }
    // The codes of the copies it adds guarded after the rows it holds, once for the import: past a
    // few codes every code of the kind, so that however many rows it writes it holds a few of the
    // server's locks (uClassCounts.h).
    if (keyColumn->name.compare(u"Code"_s, Qt::CaseInsensitive) == 0) {
        QStringList added;
        QSet<QString> seen;
        for (const TCheckedRow& r : rows)
            if (const QString folded = r.key.toCaseFolded(); !existing.contains(folded) && !seen.contains(folded)) {
                seen.insert(folded);
                added << r.key;
            }
        TClassCounts::GuardGivenCodes(m_db, def->name, added);
    }
    QVariantList values;
    QHash<QString, int> firstRows;   // the keys of the file: the row each came first in
    for (const TCheckedRow& r : rows) {
        const QString folded = r.key.toCaseFolded();
        if (const auto first = firstRows.constFind(folded); first != firstRows.constEnd()) {
            ++result.repeated;
            result.repeats.append({r.sheetRow, first.value(), r.key});
        } else {
            firstRows.insert(folded, r.sheetRow);
        }
        if (existing.contains(folded)) {
            if (!overwrite) {
                ++result.skipped;
                continue;
            }
            bool anyValue = false;
            for (qsizetype i = 0; i < r.values.size(); ++i)
                anyValue = anyValue || (i != keyTarget && r.values.at(i).isValid());
            if (anyValue)
                written(statement(false, r, &values), values, r);
            ++result.overwritten;
            continue;
        }
        written(statement(true, r, &values), values, r);
        existing.insert(folded);
        ++result.added;
    }
    try {
        tx.commit();
    } catch (const EDbError& e) {
        throw DbFailure(u"保存导入的数据时出错，文件中的数据都没有导入。"_s, e);
    }
    return result;
}

QString TImportToSql::Run(const TImportToSqlPair pairs[2], const QString& procedure, const std::function<void(int)>& written)
{
    for (int i = 0; i < 2; ++i) {
        const TImportToSqlPair& p = pairs[i];
        if (p.file.trimmed().isEmpty())
            continue;
        const QString table = p.table.trimmed();
        if (table.isEmpty())
            return i == 0 ? u"目标一表名请先输入！"_s : u"目标二表名请先输入！"_s;
        if (!IsSqlIdentifier(table))
            return u"表名只能由字母、数字和下划线组成: %1"_s.arg(table);
        TVxMemTable source;
        if (TFormatRefusal refusal; !LoadTableToMemTable(p.file, &source, &refusal))
            throw EDatabaseError(refusal.text);
        TScopedModule module(m_db);
        CopyTableToSQLServer(&source, table);
        if (written)
            written(i);
    }
    const QString name = procedure.trimmed();
    if (!name.isEmpty()) {
        if (!IsSqlIdentifier(name))
            return u"处理过程名只能由字母、数字和下划线组成: %1"_s.arg(name);
        if (m_db.engine() != TDbEngine::PostgreSQL)
            return u"只有 PostgreSQL 数据库能执行处理过程，过程 %1 没有执行。"_s.arg(name);
        m_db.execDirect(u"CALL "_s + name + u"()"_s);
    }
    return {};
}
