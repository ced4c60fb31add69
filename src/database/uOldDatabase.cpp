/*
 * Copies an old database into this schema inside a single transaction. UpgradeDatabase walks the
 * old table names and skips those with no schema table or named by IsSkippedOldTable. For each
 * remaining table it empties the target and feeds every old row to a TRowCopier. The copier
 * converts each cell with ConvertOldValue and inserts the row under its own savepoint, so a
 * refused row is listed in the report instead of ending the copy. After the tables, operators get
 * any missing rights rows, and then the transaction commits. A database error before that point
 * becomes a DbFailure that names the table and, where known, the row.
 */
#include "uOldDatabase.h"

#include "uMoney.h"
#include "uPasswords.h"
#include "uSchema.h"
#include "uSeedData.h"
#include "uVXADODB.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMetaType>

namespace {
// Returns a null QVariant that still carries the column's type, so the bound parameter keeps that
// type. Money and every kind not listed fall to a null QString.
QVariant nullOf(TColumnKind kind)
{
    switch (kind) {
    case TColumnKind::Integer:
    case TColumnKind::SmallInt:
    case TColumnKind::AutoInc: return QVariant(QMetaType::fromType<int>());
    case TColumnKind::Double: return QVariant(QMetaType::fromType<double>());
    case TColumnKind::Date: return QVariant(QMetaType::fromType<QDate>());
    case TColumnKind::Bool: return QVariant(QMetaType::fromType<bool>());
    case TColumnKind::Blob: return QVariant(QMetaType::fromType<QByteArray>());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}

// Accepts true/yes/false/no in any case, and otherwise any number, where non-zero means true: "1"
// and "-1" give true, "0.0" gives false, and "maybe" gives nullopt.
std::optional<bool> oldBool(const QString& t)
{
    const QString s = t.trimmed().toLower();
    if (s == u"true" || s == u"yes")
        return true;
    if (s == u"false" || s == u"no")
        return false;
    bool ok = false;
    const double n = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return n != 0;
}

// Tries each format in turn, first as a date and time and then as a date alone, and keeps only the
// date. For example, "2001/3/5 8:00:00" misses the first three formats and matches "yyyy/M/d
// H:mm:ss", giving 2001-03-05.
std::optional<QDate> oldDate(const QString& t)
{
    const QString s = t.trimmed();
    for (const QString& f : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy/M/d H:mm:ss"),
                             QStringLiteral("yyyy/M/d")}) {
        const QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid())
            return dt.date();
        const QDate d = QDate::fromString(s, f);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}
} // namespace

// A null cell never fails. Bytes go only into a Blob column, and a Blob column takes the cell's
// bytes unchanged. An OLE or Binary cell bound for any other kind refuses the row.
std::optional<QVariant> ConvertOldValue(TOldColumnType type, const TOldCell& cell, TColumnKind kind)
{
    if (cell.isNull)
        return nullOf(kind);
    if (kind == TColumnKind::Blob || type == TOldColumnType::OLE || type == TOldColumnType::Binary) {
        if (kind != TColumnKind::Blob)
            return std::nullopt;
        return QVariant(cell.data);
    }
    const QString text = QString::fromUtf8(cell.data);
    switch (kind) {
    case TColumnKind::Bool: {
        const auto b = oldBool(text);
        return b ? std::optional<QVariant>(*b) : std::nullopt;
    }
    case TColumnKind::Date: {
        // A blank text going into a date, money or numeric column is stored as null rather than
        // refusing the row.
        if (text.trimmed().isEmpty())
            return nullOf(kind);
        const auto d = oldDate(text);
        return d ? std::optional<QVariant>(*d) : std::nullopt;
    }
    case TColumnKind::Money: {
        TMoney m;
        if (text.trimmed().isEmpty())
            return nullOf(kind);
        if (TMoney::parse(text.trimmed(), &m))
            return m.toSqlValue();
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? std::optional<QVariant>(TMoney::fromDouble(d).toSqlValue()) : std::nullopt;
    }
    case TColumnKind::Integer:
    case TColumnKind::SmallInt:
    case TColumnKind::AutoInc: {
        if (text.trimmed().isEmpty())
            return nullOf(kind);
        // A Yes/No cell going into an integer column keeps the old convention: true becomes -1 and
        // false becomes 0.
        if (type == TOldColumnType::Boolean) {
            const auto b = oldBool(text);
            return b ? std::optional<QVariant>(*b ? -1 : 0) : std::nullopt;
        }
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (ok)
            return QVariant(n);
        // A number with a fraction is refused rather than truncated: "12.0" gives 12, while "12.5"
        // gives nullopt.
        const double d = text.trimmed().toDouble(&ok);
        return ok && d == double(qlonglong(d)) ? std::optional<QVariant>(qlonglong(d)) : std::nullopt;
    }
    case TColumnKind::Double: {
        if (text.trimmed().isEmpty())
            return nullOf(kind);
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(d) : std::nullopt;
    }
    // Text and the remaining kinds take the text as is, with two exceptions. A date-time is cut to
    // "yyyy-MM-dd", and a Yes/No becomes "-1" or "0"; a text neither reader understands is kept
    // unchanged.
    default:
        if (type == TOldColumnType::DateTime) {
            const auto d = oldDate(text);
            return QVariant(d ? d->toString(QStringLiteral("yyyy-MM-dd")) : text);
        }
        if (type == TOldColumnType::Boolean) {
            const auto b = oldBool(text);
            return QVariant(b ? QString::number(*b ? -1 : 0) : text);
        }
        return QVariant(text);
    }
}

// Names are compared in upper case, so "qryBorrow" and "QRYBORROW" are both skipped. BookPub is
// kept out only for the data-upgrade window.
bool IsSkippedOldTable(const QString& name, TUpgradeSkips skips)
{
    const QString upper = name.toUpper();
    if (upper.startsWith(u"QRY") || upper == u"TABLESTRUCTURE" || upper == u"MODULETABLE" || upper == u"TYPE"
        || upper == u"SCHEMAINFO")
        return true;
    return skips == TUpgradeSkips::DataUpgrade && upper == u"BOOKPUB";
}

namespace {
// One old row into one table of the schema. A refusal rolls back to the row's savepoint, so the
// transaction goes on on both engines.
class TRowCopier {
public:
    // Only old columns that table.column finds take part, and AutoInc and Id columns are left out.
    // The password and Code positions are indexes into m_sources, not into the old row. Money and
    // date columns take the dialect's own parameter marks.
    TRowCopier(TDbConnection& conn, const TTableDef& table, const QList<TOldColumn>& oldColumns)
        : m_conn(conn), m_table(table)
    {
        QStringList names, marks;
        for (int i = 0; i < oldColumns.size(); ++i) {
            const TColumnDef* c = table.column(oldColumns[i].name);
            if (!c || c->kind == TColumnKind::AutoInc || c->name.compare(u"Id", Qt::CaseInsensitive) == 0)
                continue;
            m_sources.append({i, oldColumns[i].type, c});
            names << c->name;
            marks << (c->kind == TColumnKind::Money ? conn.dialect().moneyParam()
                      : c->kind == TColumnKind::Date ? conn.dialect().dateParam()
                                                     : QStringLiteral("?"));
            if (table.name == u"SystemUser" && c->name == u"Passwords")
                m_passwordIndex = int(m_sources.size()) - 1;
            if (c->name.compare(u"Code", Qt::CaseInsensitive) == 0)
                m_codeIndex = int(m_sources.size()) - 1;
        }
        // When no column matches, no statement is prepared; UpgradeDatabase checks hasColumns and
        // reads no rows for that table.
        if (!names.isEmpty())
            m_insert = conn.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(table.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    }

    bool hasColumns() const { return !m_sources.isEmpty(); }

    // Empty when copied; otherwise why the row was left out.
    QString copy(const QList<TOldCell>& row)
    {
        QVariantList values;
        for (int i = 0; i < m_sources.size(); ++i) {
            const TSource& s = m_sources[i];
            // A row shorter than the column list reads the missing cells as null.
            const TOldCell cell = s.index < row.size() ? row[s.index] : TOldCell{};
            std::optional<QVariant> v = ConvertOldValue(s.type, cell, s.column->kind);
            if (!v)
                return QStringLiteral("“%1”的值“%2”无法转换").arg(s.column->name, QString::fromUtf8(cell.data));
            // Hashing happens before the width check, so it is the hash, not the plain password,
            // that must fit the column.
            if (i == m_passwordIndex)
                v = QVariant(HashPassword(v->toString()));
            // Only text values are checked, and the width is counted in QString characters.
            if (s.column->width > 0 && v->typeId() == QMetaType::QString && v->toString().size() > s.column->width)
                return QStringLiteral("“%1”超过 %2 个字符").arg(s.column->name).arg(s.column->width);
            values << *v;
        }
        m_conn.execDirect(QStringLiteral("SAVEPOINT upgrade_row"));
        try {
            m_conn.execPrepared(m_insert, values);
        } catch (const EDbError& e) {
            // A lost connection or a full disk is rethrown so the whole upgrade fails. Any other
            // error refuses only this row, and the rollback to the savepoint undoes just its
            // insert.
            if (e.kind() == TDbErrorKind::ConnectionLost || e.kind() == TDbErrorKind::DiskFull)
                throw;
            m_conn.execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT upgrade_row"));
            m_conn.execDirect(QStringLiteral("RELEASE SAVEPOINT upgrade_row"));
            // What was refused in the program's words, the engine's cause after them.
            const QString code = m_codeIndex >= 0 ? values.value(m_codeIndex).toString().trimmed() : QString();
            const QString what = code.isEmpty() ? QStringLiteral("此行未能写入") : QStringLiteral("编号“%1”未能写入").arg(code);
            return QStringLiteral("%1，原因：%2").arg(what, DbErrorCause(e));
        }
        m_conn.execDirect(QStringLiteral("RELEASE SAVEPOINT upgrade_row"));
        return {};
    }

private:
    // Where a bound value comes from: its position in the old row, the old column type, and the
    // schema column it fills.
    struct TSource {
        int index;
        TOldColumnType type;
        const TColumnDef* column;
    };
    TDbConnection& m_conn;
    const TTableDef& m_table;
    QList<TSource> m_sources;
    int m_passwordIndex = -1;
    int m_codeIndex = -1;
    QSqlQuery m_insert;
};

// The old program enabled an entry whose right had no row; this one fails closed, so the rows
// an old operator lacks are written granted to keep what the operator could do.
void grantMissingRights(TDbConnection& conn)
{
    // All codes are read and the query is finished before the loop, since the loop runs other
    // statements on the same connection. Each operator is checked for every right id from 0 to
    // RightCount-1, and each missing right is inserted granted.
    QStringList codes;
    auto q = conn.exec(QStringLiteral("SELECT UseCode FROM SystemUser"));
    while (q.next())
        codes << q.value(0).toString();
    q.finish();
    QSqlQuery has = conn.prepare(QStringLiteral("SELECT COUNT(*) FROM UserModule WHERE Usecode = ? AND ModuleId = ?"));
    QSqlQuery add = conn.prepare(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES (?, ?, ?)"));
    for (const QString& code : codes) {
        for (int id = 0; id < TSeedData::RightCount; ++id) {
            conn.execPrepared(has, {code, id});
            const bool present = has.next() && has.value(0).toInt() > 0;
            has.finish();
            if (!present)
                conn.execPrepared(add, {code, id, true});
        }
    }
}
} // namespace

// Progress is reported before each table, counting skipped tables too, and once more at the end
// with done equal to total.
TUpgradeReport UpgradeDatabase(TDbConnection& conn, TOldDatabase& old, TUpgradeSkips skips,
                               const std::function<void(int, int)>& progress)
{
    TUpgradeReport report;
    const QStringList names = old.TableNames();
    TTransaction tx(conn);
    bool operatorsCopied = false;
    for (int t = 0; t < names.size(); ++t) {
        if (progress)
            progress(t, int(names.size()));
        const TTableDef* table = TSchema::Table(names[t]);
        if (!table || IsSkippedOldTable(names[t], skips))
            continue;
        std::unique_ptr<TOldTable> source = old.OpenTable(names[t]);
        if (!source)
            throw EDbError(QStringLiteral("原数据库的表“%1”无法读取").arg(names[t]));
        int rowNumber = 0;
        try {
            // The target is emptied before the copier checks for columns, so a table whose columns
            // all fail to match ends up empty. It is still counted in report.tables.
            conn.execDirect(QStringLiteral("DELETE FROM %1").arg(table->name));
            TRowCopier copier(conn, *table, source->Columns());
            ++report.tables;
            // Copying either SystemUser or UserModule is enough to run grantMissingRights
            // afterwards.
            operatorsCopied = operatorsCopied || table->name == u"SystemUser" || table->name == u"UserModule";
            if (!copier.hasColumns())
                continue;
            QList<TOldCell> row;
            while (source->Next(&row)) {
                ++rowNumber;
                const QString why = copier.copy(row);
                if (why.isEmpty())
                    ++report.rows;
                else
                    report.refused << QStringLiteral("%1 第%2行：%3").arg(table->name).arg(rowNumber).arg(why);
            }
        } catch (const EDbError& e) {
            // A rowNumber of 0 means the failure came before the first row, while emptying the
            // table or preparing the insert.
            throw DbFailure(rowNumber > 0 ? QStringLiteral("升级表 %1 的第%2行时出错，数据没有升级。").arg(table->name).arg(rowNumber)
                                          : QStringLiteral("升级表 %1 时出错，数据没有升级。").arg(table->name),
                            e);
        }
    }
    // Rights are granted only after every table has been copied, so UserModule rows brought over
    // from the old file already count as present.
    try {
        if (operatorsCopied)
            grantMissingRights(conn);
    } catch (const EDbError& e) {
        throw DbFailure(QStringLiteral("升级操作员的权限时出错，数据没有升级。"), e);
    }
    try {
        tx.commit();
    } catch (const EDbError& e) {
        throw DbFailure(QStringLiteral("保存升级的数据时出错，数据没有升级。"), e);
    }
    if (progress)
        progress(int(names.size()), int(names.size()));
    return report;
}

namespace {
// A function-local static that starts as an empty function, so OpenOldDatabase uses the Jet reader
// until an opener is installed.
TOldDatabaseOpener& installedOpener()
{
    static TOldDatabaseOpener opener;
    return opener;
}
} // namespace

void SetOldDatabaseOpener(TOldDatabaseOpener opener)
{
    installedOpener() = std::move(opener);
}

// A blank path gives null and leaves *error untouched. A non-empty installed opener replaces the
// Jet reader entirely.
std::unique_ptr<TOldDatabase> OpenOldDatabase(const QString& path, QString* error)
{
    if (path.trimmed().isEmpty())
        return nullptr;
    if (const TOldDatabaseOpener& opener = installedOpener())
        return opener(path, error);
    return OpenJetDatabase(path, error);
}
