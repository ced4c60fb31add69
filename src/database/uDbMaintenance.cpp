#include "uDbMaintenance.h"

#include "uDbEngine.h"
#include "uSaveFile.h"
#include "uSchema.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
int g_busyTimeoutMs = 10000;
std::function<void(const QString&)> g_copyHook;

const QString kBusy = QStringLiteral("其他用户正在使用数据库，请稍后再试。");

// Why SQLite refused (its result `code` on `db`): what failed with the file or the disk is told
// in the program's words, from the system's own cause where SQLite kept it; what the engine
// alone knows keeps its words after the program's.
QString engineCause(sqlite3* db, int code, bool writing)
{
    const TFileDeed deed = writing ? TFileDeed::Write : TFileDeed::Read;
    const int system = db ? sqlite3_system_errno(db) : 0;
    switch (code & 0xff) {
    case SQLITE_FULL: return FileErrorCause(ENOSPC);
    case SQLITE_IOERR:
        return FileErrorCause(system ? system : EIO, deed);
    case SQLITE_CANTOPEN:
        return system ? FileErrorCause(system, deed) : QStringLiteral("文件无法打开");
    case SQLITE_PERM: return FileErrorCause(EACCES, deed);
    case SQLITE_READONLY: return QStringLiteral("数据文件是只读的");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kBusy;
    case SQLITE_NOMEM: return FileErrorCause(ENOMEM);
    default:
        return QStringLiteral("数据库引擎出错：") +
               (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code)));
    }
}

// A private connection to one SQLite file.
class TSqliteFile {
public:
    TSqliteFile(const QString& path, bool writable, bool create = false)
    {
        ConfigureSqliteProcess();
        const QByteArray p = QFile::encodeName(path);
        const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | (create ? SQLITE_OPEN_CREATE : 0)
                          | SQLITE_OPEN_NOMUTEX;
        m_rc = sqlite3_open_v2(p.constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, g_busyTimeoutMs);
        m_writing = writable;
    }
    ~TSqliteFile() { sqlite3_close_v2(m_db); }
    TSqliteFile(const TSqliteFile&) = delete;
    TSqliteFile& operator=(const TSqliteFile&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3* handle() const { return m_db; }
    int errorCode() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM; }
    // Why the last call failed: the file's or the disk's cause in the program's words.
    QString error() const { return engineCause(m_db, errorCode(), m_writing); }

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
    bool m_writing = false;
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

const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

void removeSidecars(const QString& path)
{
    for (const char* suffix : kSidecars)
        QFile::remove(path + QString::fromLatin1(suffix));
}

void removeWithSidecars(const QString& path)
{
    QFile::remove(path);
    removeSidecars(path);
}

// The name a side file belongs to; the name itself when it is none.
QString mainName(const QString& name)
{
    for (const char* suffix : kSidecars)
        if (name.endsWith(QLatin1String(suffix)))
            return name.chopped(qsizetype(std::strlen(suffix)));
    return name;
}

// Renames over the target in one step, so the target is either the old file or the new one.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Makes `folder` when it is missing, readable by its owner only; one already there that others
// may read or enter is narrowed to its owner in the same way. One the program may not narrow
// (another user's) is used as it is: every copy in it is made readable by its owner only from
// its first byte, so no one else reads a copy, and whoever owns the folder decided who sees
// the copies' names.
void makePrivateFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (st.st_mode & (S_IRWXG | S_IRWXO))
            ::chmod(native.constData(), st.st_mode & 07777 & ~mode_t(S_IRWXG | S_IRWXO));
        return;
    }
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(native.constData(), S_IRWXU) == 0)
        ::chmod(native.constData(), S_IRWXU);   // the umask may have taken some of the owner's rights
}

// Removes the leftovers in `folder` whose names (their side files' names less the suffix) match
// `pattern`, when no running program holds them (TCopyFile).
void removeLeftoversIn(const QString& folder, const QRegularExpression& pattern)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList held;
    for (const QString& name : entries)
        if (mainName(name) == name && pattern.match(name).hasMatch() && !RemoveUnheldFile(dir.filePath(name)))
            held << name;
    for (const QString& name : entries) {
        const QString owner = mainName(name);
        if (owner != name && pattern.match(owner).hasMatch() && !held.contains(owner) && !QFileInfo::exists(dir.filePath(owner)))
            QFile::remove(dir.filePath(name));
    }
}

// The unfinished backups: TCopyFile's copies of the tag "part", beside the backups they were to
// become.
const QRegularExpression& backupParts()
{
    static const QRegularExpression p(QStringLiteral("^\\..+\\.part\\.[0-9a-f]{8}$"));
    return p;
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

// Copies the file `from` into the new, empty copy, a part at a time. Empty when done, else why.
QString copyFileInto(const QString& from, const TCopyFile& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FileErrorCause(errno, TFileDeed::Read);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    QString why;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = FileErrorCause(errno, TFileDeed::Read);
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n && why.isEmpty();) {
            const ssize_t w = ::write(to.handle(), buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                why = FileErrorCause(w < 0 ? errno : ENOSPC);
            else
                done += w;
        }
        if (!why.isEmpty())
            break;
        to.Written();
    }
    ::close(in);
    return why;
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
    // The step's code is the one to tell (a busy source leaves none on the copy's connection).
    return engineCause(to.handle(), rc, true);
}
} // namespace

QString BackupFolder(const QString& programFolder)
{
    const QString folder = QDir(programFolder).filePath(QStringLiteral("Backup"));
    makePrivateFolder(folder);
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
            switch (f.errorCode() & 0xff) {
            case SQLITE_CORRUPT: return damaged(QString::fromUtf8(sqlite3_errmsg(f.handle())));
            case SQLITE_NOTADB: return QStringLiteral("不是本系统的数据文件");
            default: return QStringLiteral("不是本系统的数据文件（%1）").arg(f.error());
            }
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
    // What fails while the copy is written is told of the file the operator chose: the hidden
    // name it is written under means nothing to anyone.
    const auto notWritten = [&target](const QString& cause) { return TSaveError{target, cause}.text(); };
    // A backup killed half-way left its copy in the folder it was writing into, which need not
    // be the backup folder the start clears.
    removeLeftoversIn(QFileInfo(target).absolutePath(), backupParts());
    TCopyFile temp(target, QStringLiteral("part"));
    if (!temp.ok())
        return notWritten(temp.cause());
    QString why;
    {
        TSqliteFile source(database, false);
        TSqliteFile copy(temp.path(), true);
        if (!source.ok())
            why = QStringLiteral("数据文件无法读取：") + source.error();
        else if (!copy.ok())
            why = notWritten(copy.error());
        // A new file that is renamed only once checked needs no journal of its own.
        else if (!copy.run("PRAGMA journal_mode=OFF") || !copy.run("PRAGMA locking_mode=EXCLUSIVE"))
            why = notWritten(copy.error());
        else if (const QString failed = copyPages(source, copy); !failed.isEmpty())
            why = failed == kBusy ? failed : notWritten(failed);
    }
    if (why.isEmpty()) {
        temp.Written();
        why = CheckDatabaseCopy(temp.path(), false);
    }
    if (why.isEmpty() && !temp.Keep(target))
        why = notWritten(temp.cause());
    return why;
}

QString RestoreDatabase(const QString& database, const QString& backup, const QString& keptFolder, QString* kept)
{
    // The chosen file is checked as a copy of ours, so that nothing read later differs from
    // what was checked.
    const TCopyFile copy(database, QStringLiteral("restore"));
    if (!copy.ok())
        return QStringLiteral("备份文件无法复制到文件夹 %1：%2")
            .arg(QDir::toNativeSeparators(QFileInfo(database).absolutePath()), copy.cause());
    if (const QString why = copyFileInto(backup, copy); !why.isEmpty())
        return QStringLiteral("备份文件无法复制：%1（%2）").arg(QDir::toNativeSeparators(backup), why);
    if (QString why = CheckDatabaseCopy(copy.path(), false); !why.isEmpty())
        return why;

    makePrivateFolder(keptFolder);
    QString keptPath = QDir(keptFolder).filePath(KeptCopyName(QDateTime::currentDateTime()));
    for (int n = 1; QFileInfo::exists(keptPath); ++n)
        keptPath = QDir(keptFolder).filePath(KeptCopyName(QDateTime::currentDateTime()).replace(
            QStringLiteral(".HCB"), QStringLiteral("_%1.HCB").arg(n)));
    if (QString why = BackupDatabase(database, keptPath); !why.isEmpty())
        return QStringLiteral("当前数据无法保留：") + why;
    if (kept)
        *kept = keptPath;

    TSqliteFile source(copy.path(), false);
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

QString RepairDatabase(const QString& database, const std::function<void(int, int)>& progress)
{
    const auto step = [&progress](int done) {
        if (progress)
            progress(done, RepairSteps);
    };
    TSqliteFile f(database, true);
    if (!f.ok())
        return f.error();
    step(0);
    if (!integrity(f, true).isEmpty() && !f.run("REINDEX"))
        return f.error();
    step(1);
    if (!f.run("VACUUM") || !f.run("PRAGMA wal_checkpoint(TRUNCATE)"))
        return f.error();
    step(2);
    if (const QString bad = integrity(f, true); !bad.isEmpty())
        return damaged(bad);
    step(3);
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

TCopyFile::TCopyFile(const QString& beside, const QString& tag)
{
    if (!m_file.Make([&] { return besideName(beside, tag); }, S_IRUSR | S_IWUSR)) {
        failed(FileErrorCause(m_file.error()), beside);
        return;
    }
    // The umask may have taken the owner's write right too.
    ::fchmod(m_file.handle(), S_IRUSR | S_IWUSR);
    Written();
}

void TCopyFile::failed(const QString& cause, const QString& beside)
{
    m_cause = cause;
    m_error = QStringLiteral("文件夹 %1 中无法建立文件：%2")
                  .arg(QDir::toNativeSeparators(QFileInfo(beside).absolutePath()), cause);
}

TCopyFile::~TCopyFile()
{
    if (!m_file.ok())
        return;
    // Removed while still held, so that no clean-up meets it half gone.
    if (m_kept)
        removeSidecars(m_file.path());
    else
        removeWithSidecars(m_file.path());
    m_file.Release();
}

void TCopyFile::Written() const
{
    if (g_copyHook && m_file.ok())
        g_copyHook(m_file.path());
}

bool TCopyFile::Keep(const QString& target)
{
    if (!m_file.ok() || m_kept)
        return m_kept;
    if (::fsync(m_file.handle()) != 0 || !replaceFile(m_file.path(), target)) {
        m_cause = FileErrorCause(errno);
        m_error = TSaveError{target, m_cause}.text();
        return false;
    }
    m_kept = true;
    // The new name on the disk too.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void RemoveCopyLeftovers(const QString& database, const QString& backupFolder)
{
    const QFileInfo db(database);
    removeLeftoversIn(db.absolutePath(),
                      QRegularExpression(QStringLiteral("^\\.%1\\.(restore|upgrade)\\.[0-9a-f]{8}$")
                                             .arg(QRegularExpression::escape(db.fileName()))));
    removeLeftoversIn(backupFolder, backupParts());
}

void SetCopyHook(std::function<void(const QString& file)> hook)
{
    g_copyHook = std::move(hook);
}
