// Copies of the library's file (backups, the restore's copies, the upgrade's safety copy): the
// owner's only from their first byte, and so are the folders made for them; under names of
// their own until complete, so that a run killed with SIGKILL half-way (a child process here)
// never leaves a partial copy under a good name; what it leaves is gone after the next start,
// and a copy another program is still writing is not taken for a leftover. Local SQLite files
// only: the program never copies a library on a PostgreSQL server.

#include "KilledRun.h"
#include "TestDb.h"
#include "uDMData.h"
#include "uDbMaintenance.h"
#include "uSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

// A program folder: ConSQL.ini naming the local database, Data/zerdo.dat holding a library of
// `books` books; no Backup folder yet.
class TProgramFolder {
public:
    explicit TProgramFolder(int books = 20, int remarksLength = 10)
    {
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        QFile ini(dir.filePath(QStringLiteral("ConSQL.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Server]\r\nPath=\r\n");
        TDbConnection c;
        EXPECT_TRUE(c.createSqlite(database()));
        TSchema::CreateDatabase(c);
        addBooks(c, books, remarksLength);
    }
    static void addBooks(TDbConnection& c, int n, int remarksLength = 10)
    {
        TTransaction tx(c);
        QSqlQuery q = c.prepare(QStringLiteral("INSERT INTO Bookinfo (Code, Name, Remarks) VALUES (?, ?, ?)"));
        const int first = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Bookinfo")).toInt();
        for (int i = first; i < first + n; ++i)
            c.execPrepared(q, {QStringLiteral("B%1").arg(i), QStringLiteral("书名"), QString(remarksLength, u'x')});
        tx.commit();
    }
    QString folder() const { return dir.path(); }
    QString data() const { return dir.filePath(QStringLiteral("Data")); }
    QString database() const { return dir.filePath(QStringLiteral("Data/zerdo.dat")); }
    QString backups() const { return dir.filePath(QStringLiteral("Backup")); }

    // The names in Data and Backup, hidden ones or the others, but the database and its log.
    QStringList files(bool hidden) const
    {
        QStringList out;
        for (const QString& folder : {data(), backups()})
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
                if (name.startsWith(u'.') == hidden && !name.startsWith(QStringLiteral("zerdo.dat-")) && name != u"zerdo.dat")
                    out << name;
        return out;
    }
    // The books and the schema version of a library file.
    static std::pair<int, int> contents(const QString& file)
    {
        TDbConnection c;
        TDbParams p;
        p.path = file;
        if (!c.open(p))
            return {-1, -1};
        return {c.scalar(QStringLiteral("SELECT COUNT(*) FROM Bookinfo")).toInt(), TSchema::InstalledVersion(c)};
    }
    void setVersion(int version) const
    {
        TDbConnection c;
        TDbParams p;
        p.path = database();
        ASSERT_TRUE(c.open(p));
        c.exec(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {version});
    }

    QTemporaryDir dir;
};

// Kills this process once a copy whose file name holds `tag` has something written into it.
void killWhenWritten(const QString& tag)
{
    SetCopyHook([tag](const QString& file) {
        if (QFileInfo(file).fileName().contains(tag) && QFileInfo(file).size() > 0)
            ::raise(SIGKILL);
    });
}

} // namespace

TEST(DatabaseCopies, EveryCopyIsTheOwnersOnlyFromItsFirstByteAndSoAreTheirFolders)
{
    // With no umask nothing narrows what the program asks for.
    const mode_t previous = ::umask(0);
    const auto restoreMask = qScopeGuard([previous] { ::umask(previous); });
    TProgramFolder program(200, 400);
    struct Seen {
        QString file;
        mode_t mode;
        qint64 size;
    };
    QList<Seen> seen;
    SetCopyHook([&seen](const QString& file) { seen.append({file, modeOf(file), QFileInfo(file).size()}); });
    const auto noHook = qScopeGuard([] { SetCopyHook({}); });

    const QString backup = QDir(BackupFolder(program.folder())).filePath(QStringLiteral("Bck20260615.HCB"));
    ASSERT_EQ(BackupDatabase(program.database(), backup), QString());
    const QString keptFolder = program.dir.filePath(QStringLiteral("kept"));
    QString kept;
    ASSERT_EQ(RestoreDatabase(program.database(), backup, keptFolder, &kept), QString());
    program.setVersion(TSchema::Version - 1);
    QString upgradeCopy, error;
    {
        TDbConnection c;
        TDbParams p;
        p.path = program.database();
        ASSERT_TRUE(c.open(p));
        ASSERT_TRUE(UpgradeLibrary(c, &upgradeCopy, &error)) << error.toStdString();
    }

    // Each copy was heard of empty, then with its pages in it, the owner's only all along: the
    // backup, the restore's copy of the chosen file, the copy it keeps, the upgrade's copy.
    for (const QString& folder : {program.backups(), program.data(), keptFolder}) {
        for (const char* tag : {".part.", ".restore.", ".upgrade."}) {
            bool empty = false, full = false;
            for (const Seen& s : std::as_const(seen))
                if (QFileInfo(s.file).absolutePath() == folder && s.file.contains(QLatin1String(tag))) {
                    EXPECT_EQ(s.mode, mode_t(0600)) << s.file.toStdString() << " of " << s.size << " bytes";
                    empty = empty || s.size == 0;
                    full = full || s.size > 0;
                }
            const bool expected = (folder == program.data()) == (std::strcmp(tag, ".part.") != 0);
            EXPECT_EQ(empty && full, expected) << folder.toStdString() << " " << tag;
        }
    }
    for (const QString& file : {backup, kept, upgradeCopy}) {
        EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
        EXPECT_EQ(CheckDatabaseCopy(file, false).isEmpty(), file != upgradeCopy) << file.toStdString();
    }
    for (const QString& folder : {program.backups(), keptFolder})
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << folder.toStdString();
    EXPECT_EQ(program.files(true), QStringList());
    EXPECT_EQ(TProgramFolder::contents(upgradeCopy), std::make_pair(200, TSchema::Version - 1));
}

TEST(DatabaseCopies, AFolderForCopiesThatOthersMayReadIsNarrowedToItsOwner)
{
    TProgramFolder program;
    const QString keptFolder = program.dir.filePath(QStringLiteral("kept"));
    const struct {
        mode_t before;
        mode_t after;
    } cases[] = {{0755, 0700}, {0777, 0700}, {0750, 0700}, {0711, 0700}, {0701, 0700}, {0700, 0700}, {0500, 0500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "folders of mode " << c.before);
        for (const QString& folder : {program.backups(), keptFolder}) {
            QDir().mkpath(folder);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.before), 0);
        }
        // The backups' folder as the entries find it, and the folder a restore keeps its copy in.
        EXPECT_EQ(BackupFolder(program.folder()), program.backups());
        if (c.before & S_IWUSR) {
            const QString backup = QDir(program.backups()).filePath(QStringLiteral("Bck20260615.HCB"));
            ASSERT_EQ(BackupDatabase(program.database(), backup), QString());
            ASSERT_EQ(RestoreDatabase(program.database(), backup, keptFolder), QString());
        }
        for (const QString& folder : {program.backups(), keptFolder})
            EXPECT_EQ(modeOf(folder), c.after) << folder.toStdString();
    }
}

TEST(DatabaseCopies, AKilledRunLeavesNoCopyUnderAGoodNameAndTheNextStartClearsWhatItLeft)
{
    const QString previousCopy = QStringLiteral("zerdo.dat.v%1.bak").arg(TSchema::Version - 1);
    struct Case {
        const char* what;
        bool upgrade;
        bool cutShort;                                 // the upgrade's copy is killed half-written
        QStringList left;                              // the kinds of leftover the kill leaves
        std::function<void(TProgramFolder&)> child;   // runs until it is killed
    };
    const Case cases[] = {
        {"a restore copying the chosen backup", false, false, {QStringLiteral(".zerdo.dat.restore.")},
         [](TProgramFolder& p) {
             killWhenWritten(QStringLiteral(".zerdo.dat.restore."));
             RestoreDatabase(p.database(), QDir(p.backups()).filePath(QStringLiteral("Bck20260615.HCB")), BackupFolder(p.folder()));
         }},
        {"a restore writing the copy it keeps", false, false, {QStringLiteral(".zerdo.dat.restore."), QStringLiteral(".part.")},
         [](TProgramFolder& p) {
             killWhenWritten(QStringLiteral(".part."));
             RestoreDatabase(p.database(), QDir(p.backups()).filePath(QStringLiteral("Bck20260615.HCB")), BackupFolder(p.folder()));
         }},
        {"a backup before it takes its name", false, false, {QStringLiteral(".Bck20260616.HCB.part.")},
         [](TProgramFolder& p) {
             killWhenWritten(QStringLiteral(".part."));
             BackupDatabase(p.database(), QDir(p.backups()).filePath(QStringLiteral("Bck20260616.HCB")));
         }},
        {"an upgrade while its copy is written", true, true, {QStringLiteral(".zerdo.dat.upgrade.")},
         [](TProgramFolder& p) {
             TDbConnection c;
             TDbParams params;
             params.path = p.database();
             if (!c.open(params))
                 return;
             // A page cache smaller than the library: SQLite writes the copy in parts. Its
             // progress handler runs between the steps of VACUUM INTO.
             c.execDirect(QStringLiteral("PRAGMA cache_size = 10"));
             static QString data;
             data = p.data();
             sqlite3_progress_handler(
                 c.sqliteHandle(), 1000,
                 [](void*) {
                     for (const QFileInfo& f : QDir(data).entryInfoList(QDir::Files | QDir::Hidden))
                         if (f.fileName().startsWith(QStringLiteral(".zerdo.dat.upgrade.")) && f.size() > 0)
                             ::raise(SIGKILL);
                     return 0;
                 },
                 nullptr);
             UpgradeLibrary(c, nullptr, nullptr);
         }},
        {"an upgrade at its last statement, before it is committed", true, false, {QStringLiteral(".zerdo.dat.upgrade.")},
         [](TProgramFolder& p) {
             TDbConnection c;
             TDbParams params;
             params.path = p.database();
             if (!c.open(params))
                 return;
             sqlite3_trace_v2(
                 c.sqliteHandle(), SQLITE_TRACE_STMT,
                 [](unsigned, void*, void*, void* sql) {
                     if (QByteArray(static_cast<const char*>(sql)).startsWith("UPDATE SchemaInfo"))
                         ::raise(SIGKILL);
                     return 0;
                 },
                 nullptr);
             UpgradeLibrary(c, nullptr, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TProgramFolder program;
        const QString backup = QDir(BackupFolder(program.folder())).filePath(QStringLiteral("Bck20260615.HCB"));
        ASSERT_EQ(BackupDatabase(program.database(), backup), QString());
        {
            TDbConnection live;
            TDbParams p;
            p.path = program.database();
            ASSERT_TRUE(live.open(p));
            TProgramFolder::addBooks(live, 5);
        }
        const int books = 25;
        if (c.upgrade)
            program.setVersion(TSchema::Version - 1);
        const int version = c.upgrade ? TSchema::Version - 1 : TSchema::Version;

        ASSERT_TRUE(KilledHalfWay([&] { c.child(program); }));
        // The library as it was; no copy under a good name, the good backup untouched; what
        // the killed run was writing left under its own name.
        EXPECT_EQ(TProgramFolder::contents(program.database()), std::make_pair(books, version));
        EXPECT_EQ(program.files(false), QStringList{QStringLiteral("Bck20260615.HCB")});
        EXPECT_EQ(TProgramFolder::contents(backup), std::make_pair(books - 5, int(TSchema::Version)));
        const QStringList left = program.files(true);
        for (const QString& kind : c.left) {
            int files = 0;
            for (const QString& name : left)
                files += name.contains(kind) && !name.contains(u'-');
            EXPECT_EQ(files, 1) << kind.toStdString() << " in " << left.join(u' ').toStdString();
        }
        qint64 leftSize = 0;
        for (const QFileInfo& f : QDir(program.data()).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.fileName().startsWith(QStringLiteral(".zerdo.dat.upgrade.")))
                leftSize = f.size();

        // The next start: nothing left behind; an upgrade now done keeps one complete copy.
        {
            TDMData dm;
            QString error;
            ASSERT_TRUE(dm.DataModuleCreate(program.folder(), &error)) << error.toStdString();
        }
        EXPECT_EQ(program.files(true), QStringList());
        EXPECT_EQ(TProgramFolder::contents(program.database()), std::make_pair(books, int(TSchema::Version)));
        if (c.upgrade) {
            EXPECT_EQ(program.files(false), (QStringList{previousCopy, QStringLiteral("Bck20260615.HCB")}));
            const QString copy = QDir(program.data()).filePath(previousCopy);
            if (c.cutShort)
                EXPECT_LT(leftSize, QFileInfo(copy).size());
            else
                EXPECT_EQ(leftSize, QFileInfo(copy).size());
            EXPECT_EQ(modeOf(copy), mode_t(0600));
            EXPECT_EQ(TProgramFolder::contents(copy), std::make_pair(books, version));
        } else {
            EXPECT_EQ(program.files(false), QStringList{QStringLiteral("Bck20260615.HCB")});
        }
    }
    DBPath.clear();
}

// The backup dialog may name any folder: a backup killed while writing into one that is not the
// backup folder leaves its copy there, where no start looks; the next backup into that folder
// removes it, but not the copy of a backup still being written there.
TEST(DatabaseCopies, ABackupKilledInAnotherFolderLeavesWhatTheNextBackupThereRemoves)
{
    TProgramFolder program;
    const QString elsewhere = program.dir.filePath(QStringLiteral("U盘"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString target = QDir(elsewhere).filePath(QStringLiteral("Bck20260616.HCB"));
    const auto inFolder = [&] {
        return QDir(elsewhere).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };

    ASSERT_TRUE(KilledHalfWay([&] {
        killWhenWritten(QStringLiteral(".part."));
        BackupDatabase(program.database(), target);
    }));
    const QStringList left = inFolder();
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    EXPECT_TRUE(left.first().startsWith(QStringLiteral(".Bck20260616.HCB.part."))) << left.first().toStdString();
    EXPECT_GT(QFileInfo(QDir(elsewhere).filePath(left.first())).size(), 0);

    TCopyFile running(QDir(elsewhere).filePath(QStringLiteral("Bck20260617.HCB")), QStringLiteral("part"));
    ASSERT_TRUE(running.ok());
    ASSERT_EQ(BackupDatabase(program.database(), target), QString());
    EXPECT_EQ(inFolder(), (QStringList{QFileInfo(running.path()).fileName(), QStringLiteral("Bck20260616.HCB")}));
    EXPECT_EQ(TProgramFolder::contents(target), std::make_pair(20, int(TSchema::Version)));
}

TEST(DatabaseCopies, AFailedUpgradeLeavesTheLibraryAndNoCopy)
{
    TProgramFolder program;
    TDbConnection c;
    TDbParams p;
    p.path = program.database();
    ASSERT_TRUE(c.open(p));
    // A table where the upgrade puts a view back.
    c.execDirect(QStringLiteral("DROP VIEW QryBorrow"));
    c.execDirect(QStringLiteral("CREATE TABLE QryBorrow (Code TEXT)"));
    c.exec(QStringLiteral("UPDATE SchemaInfo SET Version = 4"));
    for (int run = 0; run < 2; ++run) {
        QString copy, error;
        EXPECT_FALSE(UpgradeLibrary(c, &copy, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(copy.isEmpty());
        EXPECT_EQ(TSchema::InstalledVersion(c), 4);
        EXPECT_EQ(program.files(true) + program.files(false), QStringList());
    }
}

TEST(DatabaseCopies, TheCleanUpTakesOnlyLeftoversThatNoRunningProgramHolds)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    const QString backups = dir.filePath(QStringLiteral("Backup"));
    QDir().mkpath(data);
    QDir().mkpath(backups);
    const QString database = QDir(data).filePath(QStringLiteral("zerdo.dat"));
    const auto make = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    };
    const QStringList stays{QStringLiteral("Data/zerdo.dat"),
                            QStringLiteral("Data/zerdo.dat-wal"),
                            QStringLiteral("Data/zerdo.dat.v1.bak"),
                            QStringLiteral("Data/zerdo.dat.v1.bak.2"),
                            QStringLiteral("Data/zerdo.dat.restore.0123abcd"),   // not hidden
                            QStringLiteral("Data/.zerdo.dat.restore.0123abcz"),  // not our number
                            QStringLiteral("Data/.zerdo.dat.restore.0123abcd.x"),
                            QStringLiteral("Data/.other.dat.restore.0123abcd"),  // another database's
                            QStringLiteral("Data/.zerdo.dat.part.0123abcd"),
                            QStringLiteral("Data/precious"),
                            QStringLiteral("Backup/Bck20260615.HCB"),
                            QStringLiteral("Backup/.Bck20260615.HCB"),
                            QStringLiteral("Backup/.Bck20260615.HCB.restore.0123abcd")};
    const QStringList goes{QStringLiteral("Data/.zerdo.dat.restore.0123abcd"),
                           QStringLiteral("Data/.zerdo.dat.restore.0123abcd-shm"),
                           QStringLiteral("Data/.zerdo.dat.restore.0123abcd-wal"),
                           QStringLiteral("Data/.zerdo.dat.upgrade.89abcdef"),
                           QStringLiteral("Data/.zerdo.dat.upgrade.89abcdef-journal"),
                           QStringLiteral("Data/.zerdo.dat.restore.fedcba98-wal"),   // its file already gone
                           QStringLiteral("Backup/.Bck20260615.HCB.part.0123abcd"),
                           QStringLiteral("Backup/.Bck20260615_120000.HCB.part.00000000")};
    for (const QString& name : stays + goes)
        make(dir.filePath(name));
    // A leftover's name that leads elsewhere is not followed.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Data/precious")), dir.filePath(QStringLiteral("Data/.zerdo.dat.restore.11111111"))));
    // Copies other programs are writing now, with a side file.
    TCopyFile restoring(database, QStringLiteral("restore"));
    TCopyFile backingUp(QDir(backups).filePath(QStringLiteral("Bck20260616.HCB")), QStringLiteral("part"));
    ASSERT_TRUE(restoring.ok() && backingUp.ok());
    make(restoring.path() + QStringLiteral("-wal"));

    RemoveCopyLeftovers(database, backups);
    for (const QString& name : stays)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : goes)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Data/.zerdo.dat.restore.11111111"))).isSymLink());
    for (const QString& held : {restoring.path(), restoring.path() + QStringLiteral("-wal"), backingUp.path()})
        EXPECT_TRUE(QFileInfo::exists(held)) << held.toStdString();
    QFile precious(dir.filePath(QStringLiteral("Data/precious")));
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), QByteArray("bytes"));
}
