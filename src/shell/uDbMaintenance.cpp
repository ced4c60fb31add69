#include "uDbMaintenance.h"

#include "uDbEngine.h"
#include "uSchema.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <cstdio>

namespace {
int g_busyTimeoutMs = 10000;

// A private connection to one SQLite file.
class TSqliteFile {
public:
    TSqliteFile(const QString& path, bool writable, bool create = false)
    {
        const QByteArray p = QFile::encodeName(path);
        const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | (create ? SQLITE_OPEN_CREATE : 0)
                          | SQLITE_OPEN_NOMUTEX;
        m_rc = sqlite3_open_v2(p.constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, g_busyTimeoutMs);
    }
    ~TSqliteFile() { sqlite3_close_v2(m_db); }
    TSqliteFile(const TSqliteFile&) = delete;
    TSqliteFile& operator=(const TSqliteFile&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3* handle() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }

    // Runs a statement, binding `text` to its one parameter when given; the first column of
    // the first row goes to *first. False with error() on failure.
    bool run(const char* sql, QString* first = nullptr, const QString* text = nullptr)
    {
        QList<QStringList> rows;
        if (!select(sql, &rows, text))
            return false;
        if (first && !rows.isEmpty())
            *first = rows.first().value(0);
        return true;
    }
    // Runs a statement and gives every row's columns as texts.
    bool select(const char* sql, QList<QStringList>* rows, const QString* text = nullptr)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        QByteArray bound;
        if (text) {
            bound = text->toUtf8();
            sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        }
        int rc = sqlite3_step(st);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            QStringList row;
            for (int i = 0, n = sqlite3_column_count(st); i < n; ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows->append(row);
        }
        const bool done = rc == SQLITE_DONE;
        sqlite3_finalize(st);
        return done;
    }
    // Runs statements of data definition, several in one text.
    bool exec(const QString& sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_ERROR;
};

QString damaged(const QString& detail)
{
    return QStringLiteral("数据文件已损坏：") + detail;
}

// A file name beside `path` that nothing uses.
QString besideName(const QString& path, const QString& tag)
{
    const QFileInfo fi(path);
    return fi.absoluteDir().filePath(QStringLiteral(".%1.%2.%3").arg(fi.fileName(), tag,
                                                                      QUuid::createUuid().toString(QUuid::Id128).left(8)));
}

void removeWithSidecars(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

bool ownerOnly(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Renames over the target in one step, so the target is either the old file or the new one.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The tables and views of a database with their columns, names in lower case.
struct TShape {
    QHash<QString, QString> objects;   // name -> "table" or "view"
    QHash<QString, QStringList> columns;
    QStringList order;                 // the names as the database writes them, in its order
    QString error;                     // why it could not be read
};

bool readShape(TSqliteFile& f, TShape* shape)
{
    QList<QStringList> objects;
    if (!f.select("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' "
                  "ESCAPE '\\' ORDER BY rowid",
                  &objects))
        return false;
    for (const QStringList& o : std::as_const(objects)) {
        const QString key = o.value(1).toLower();
        shape->objects.insert(key, o.value(0));
        shape->order << o.value(1);
        if (o.value(0) != u"table")
            continue;
        QList<QStringList> columns;
        const QString name = o.value(1);
        if (!f.select("SELECT name FROM pragma_table_info(?)", &columns, &name))
            return false;
        QStringList& list = shape->columns[key];
        for (const QStringList& c : std::as_const(columns))
            list << c.value(0);
    }
    return true;
}

// What this program's schema holds: a new database made in memory from its statements.
const TShape& programShape()
{
    static const TShape shape = [] {
        TShape s;
        TSqliteFile f(QStringLiteral(":memory:"), true, true);
        for (const QString& sql : TSchema::CreateStatements(TDbEngine::SQLite))
            if (!f.exec(sql)) {
                s.error = f.error();
                return s;
            }
        if (!readShape(f, &s))
            s.error = f.error();
        return s;
    }();
    return shape;
}

// What of this program's schema the database lacks; empty when nothing.
QString missingFromSchema(TSqliteFile& f)
{
    TShape copy;
    if (!readShape(f, &copy))
        return f.error();
    const TShape& program = programShape();
    if (!program.error.isEmpty())
        return QStringLiteral("本程序的数据结构无法读取：") + program.error;
    QStringList missing;
    for (const QString& name : program.order) {
        const QString key = name.toLower();
        const QString type = program.objects.value(key);
        if (copy.objects.value(key) != type) {
            missing << (type == u"view" ? QStringLiteral("视图 %1") : QStringLiteral("数据表 %1")).arg(name);
            continue;
        }
        QStringList have;
        for (const QString& c : copy.columns.value(key))
            have << c.toLower();
        for (const QString& c : program.columns.value(key))
            if (!have.contains(c.toLower()))
                missing << QStringLiteral("数据表 %1 的字段 %2").arg(name, c);
    }
    if (missing.isEmpty())
        return {};
    const qsizetype shown = std::min<qsizetype>(missing.size(), 5);
    return QStringLiteral("不是完整的数据文件，缺少") + missing.mid(0, shown).join(QStringLiteral("、")) +
           (missing.size() > shown ? QStringLiteral(" 等 %1 项").arg(missing.size()) : QString());
}

QString integrity(TSqliteFile& f, bool full)
{
    QString result;
    if (!f.run(full ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)", &result))
        return f.error();
    return result == u"ok" ? QString() : result;
}
// Copies every page of `from` into `to` in one step of SQLite's online backup: `from` is read
// as one snapshot (other connections go on writing beside it), `to` is written under one write
// lock, so its other connections see the old contents or the new, never a mixture.
QString copyPages(TSqliteFile& from, TSqliteFile& to)
{
    sqlite3_backup* b = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!b)
        return to.error();
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE)
        return {};
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return QStringLiteral("其他用户正在使用数据库，请稍后再试。");
    if (rc == SQLITE_FULL)
        return QStringLiteral("磁盘空间不足。");
    return QString::fromUtf8(sqlite3_errstr(rc));
}
} // namespace

QString BackupFolder(const QString& programFolder)
{
    const QString folder = QDir(programFolder).filePath(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    return folder;
}

QString ProposedBackupName(const QDate& date)
{
    return QStringLiteral("Bck") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".HCB");
}

QString KeptCopyName(const QDateTime& when)
{
    return QStringLiteral("Bck") + when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".HCB");
}

void SetMaintenanceBusyTimeout(int ms)
{
    g_busyTimeoutMs = ms;
}

QString CheckDatabaseCopy(const QString& path, bool full)
{
    {
        TSqliteFile f(path, false);
        if (!f.ok())
            return QStringLiteral("文件无法打开：") + f.error();
        QString tables;
        if (!f.run("SELECT count(*) FROM sqlite_master", &tables)) {
            if (sqlite3_errcode(f.handle()) == SQLITE_CORRUPT)
                return damaged(f.error());
            return QStringLiteral("不是本系统的数据文件（%1）").arg(f.error());
        }
        if (const QString bad = integrity(f, full); !bad.isEmpty())
            return damaged(bad);
    }
    // The version as the program reads it, on a connection of its own.
    TDbConnection conn;
    TDbParams params;
    params.path = path;
    params.busyTimeoutMs = g_busyTimeoutMs;
    QString error;
    if (!conn.open(params, &error))
        return QStringLiteral("文件无法打开：") + error;
    const int version = TSchema::InstalledVersion(conn);
    conn.close();
    if (version < 0)
        return QStringLiteral("不是本系统的数据文件");
    if (version != TSchema::Version)
        return QStringLiteral("数据文件的版本（%1）与本程序的版本（%2）不同").arg(version).arg(TSchema::Version);
    TSqliteFile f(path, false);
    return f.ok() ? missingFromSchema(f) : QStringLiteral("文件无法打开：") + f.error();
}

QString BackupDatabase(const QString& database, const QString& target)
{
    const QString temp = besideName(target, QStringLiteral("part"));
    QString why;
    {
        TSqliteFile source(database, false);
        TSqliteFile copy(temp, true, true);
        if (!source.ok())
            why = source.error();
        else if (!copy.ok())
            why = copy.error();
        // A new file that is renamed only once checked needs no journal of its own.
        else if (!copy.run("PRAGMA journal_mode=OFF") || !copy.run("PRAGMA locking_mode=EXCLUSIVE"))
            why = copy.error();
        else
            why = copyPages(source, copy);
    }
    if (why.isEmpty()) {
        ownerOnly(temp);
        why = CheckDatabaseCopy(temp, false);
    }
    if (why.isEmpty() && !replaceFile(temp, target))
        why = QStringLiteral("备份文件无法写入：") + target;
    removeWithSidecars(temp);
    return why;
}

QString RestoreDatabase(const QString& database, const QString& backup, const QString& keptFolder, QString* kept)
{
    // The chosen file is checked as a copy of ours, so that nothing read later differs from
    // what was checked.
    const QString copy = besideName(database, QStringLiteral("restore"));
    struct TRemove {
        QString path;
        ~TRemove() { removeWithSidecars(path); }
    } removeCopy{copy};
    if (!QFile::copy(backup, copy))
        return QStringLiteral("备份文件无法复制：") + backup;
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (QString why = CheckDatabaseCopy(copy, false); !why.isEmpty())
        return why;

    QDir().mkpath(keptFolder);
    QString keptPath = QDir(keptFolder).filePath(KeptCopyName(QDateTime::currentDateTime()));
    for (int n = 1; QFileInfo::exists(keptPath); ++n)
        keptPath = QDir(keptFolder).filePath(KeptCopyName(QDateTime::currentDateTime()).replace(
            QStringLiteral(".HCB"), QStringLiteral("_%1.HCB").arg(n)));
    if (QString why = BackupDatabase(database, keptPath); !why.isEmpty())
        return QStringLiteral("当前数据无法保留：") + why;
    if (kept)
        *kept = keptPath;

    TSqliteFile source(copy, false);
    TSqliteFile target(database, true);
    if (!source.ok())
        return source.error();
    if (!target.ok())
        return target.error();
    if (QString why = copyPages(source, target); !why.isEmpty())
        return why;
    // The live database writes the new pages through its log; folded back at once, the log
    // does not hold a second copy of the library until the next checkpoint.
    target.run("PRAGMA wal_checkpoint(TRUNCATE)");
    return {};
}

QString RepairDatabase(const QString& database, const std::function<void(int)>& progress)
{
    TSqliteFile f(database, true);
    if (!f.ok())
        return f.error();
    if (progress)
        progress(20);
    if (!integrity(f, true).isEmpty() && !f.run("REINDEX"))
        return f.error();
    if (progress)
        progress(50);
    if (!f.run("VACUUM") || !f.run("PRAGMA wal_checkpoint(TRUNCATE)"))
        return f.error();
    if (progress)
        progress(80);
    if (const QString bad = integrity(f, true); !bad.isEmpty())
        return damaged(bad);
    if (progress)
        progress(100);
    return {};
}

bool CompactOnExit(const QString& database)
{
    TSqliteFile f(database, true);
    if (!f.ok())
        return false;
    QString freePages;
    if (!f.run("PRAGMA freelist_count", &freePages))
        return false;
    if (freePages.toLongLong() > 0 && !f.run("VACUUM"))
        return false;
    return f.run("PRAGMA wal_checkpoint(TRUNCATE)");
}
