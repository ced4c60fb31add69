// Locating and opening the database from ConSQL.ini, and the two failure messages.

#include "PgPasswordSources.h"
#include "ScriptedSeam.h"
#include "TestDb.h"
#include "uDMData.h"
#include "uSchema.h"
#include "uSeedData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Writes the bytes exactly as given, so each case picks its own line endings and casing, and
// replaces any earlier ConSQL.ini in the folder. The ASSERT only leaves this helper, so the
// calling test goes on after a failed open.
void writeIni(const QString& folder, const QByteArray& text)
{
    QFile f(QDir(folder).filePath(QStringLiteral("ConSQL.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QString defaultPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("Data/zerdo.dat"));
}
} // namespace

// Every case has no Host key, so the engine stays SQLite. Only a Path starting with a double
// backslash is kept as written; every other value, or no value, falls back to the program folder's
// own database.
TEST(DataModule, LocatesTheDatabaseFromTheSettingsFile)
{
    struct Case {
        QByteArray ini;
        bool network;
        QString path;
    };
    // The second case shows that the section and key match whatever their case, that spaces around
    // '=' are dropped and that bare \n line ends work. In the third case "D:\lib.dat" is not a
    // network path, so p.path becomes defaultPath(dir).
    const Case cases[] = {
        {"[Server]\r\nPath=\\\\server\\share\\lib.dat\r\n", true, QStringLiteral("\\\\server\\share\\lib.dat")},
        {"[server]\npath = \\\\srv\\lib\\x.dat\n", true, QStringLiteral("\\\\srv\\lib\\x.dat")},
        {"[Server]\r\nPath=D:\\lib.dat\r\n", false, {}},
        {"[Server]\r\nPath=\r\n", false, {}},
        {"[Server]\r\n", false, {}},
        {"[Other]\r\nPath=\\\\server\\share\\lib.dat\r\n", false, {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        writeIni(dir.path(), c.ini);
        TDbParams p;
        ASSERT_TRUE(TDMData::ReadDbParams(dir.path(), &p)) << c.ini.constData();
        EXPECT_EQ(p.engine, TDbEngine::SQLite);
        EXPECT_EQ(p.path, c.network ? c.path : defaultPath(dir.path())) << c.ini.constData();
    }
}

TEST(DataModule, FurtherKeysSelectAPostgreSqlServer)
{
    // The program has no password of its own: without the key the driver is given none.
    struct Case {
        QByteArray passwordLine;
        QString password;
    };
    // An absent key and an empty value both leave the password empty. Quotes, spaces and non-ASCII
    // characters are kept verbatim.
    const Case cases[] = {
        {"", {}},
        {"Password=\r\n", {}},
        {"Password=Geh'eim 口令\r\n", QStringLiteral("Geh'eim 口令")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // The Host key selects PostgreSQL even though Path= is present and empty. Port is read as
        // a number, here 6543.
        writeIni(dir.path(), "[Server]\r\nPath=\r\nHost=db.library.local\r\nPort=6543\r\nDatabase=lib\r\nUser=desk\r\n"
                                 + c.passwordLine);
        TDbParams p;
        ASSERT_TRUE(TDMData::ReadDbParams(dir.path(), &p));
        EXPECT_EQ(p.engine, TDbEngine::PostgreSQL);
        EXPECT_EQ(p.host, QStringLiteral("db.library.local"));
        EXPECT_EQ(p.port, 6543);
        EXPECT_EQ(p.database, QStringLiteral("lib"));
        EXPECT_EQ(p.user, QStringLiteral("desk"));
        EXPECT_EQ(p.password, c.password) << c.passwordLine.constData();
        // passwordSetting holds the human-readable place where a password can be given, for later
        // messages.
        EXPECT_EQ(p.passwordSetting, QStringLiteral("ConSQL.ini 中 [Server] 节的 Password"));
    }
}

// A ConSQL.ini that holds the server's password while anyone but its owner has some access to
// it is read all the same, with a warning (libpq passes over its own password file then, and
// says so); without a password, or on a file of its owner's only, nothing is said. The data
// module hands the warning on whether or not the server answers.
TEST(DataModule, WarnsOfASettingsFileOthersCanReadThatHoldsThePassword)
{
    struct Case {
        const char* what;
        QByteArray passwordLine;
        QFile::Permissions permissions;
        bool warned;
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    // A non-empty password with any group or other bit, read or write, warns. An empty Password=
    // counts as no password. A file of mode 0600 stays silent whatever it holds.
    const Case cases[] = {
        {"readable by others", "Password=口令\r\n", own | QFile::ReadGroup | QFile::ReadOther, true},
        {"readable by its group", "Password=口令\r\n", own | QFile::ReadGroup, true},
        {"writable by others", "Password=口令\r\n", own | QFile::WriteOther, true},
        {"its owner's only", "Password=口令\r\n", own, false},
        {"no password", "", own | QFile::ReadGroup | QFile::ReadOther, false},
        {"an empty password", "Password=\r\n", own | QFile::ReadGroup | QFile::ReadOther, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // Port 1 on the local host is expected to refuse the connection. This shows that the
        // warning reaches the caller even when opening fails.
        writeIni(dir.path(), "[Server]\r\nHost=127.0.0.1\r\nPort=1\r\n" + c.passwordLine);
        const QString ini = QDir(dir.path()).filePath(QStringLiteral("ConSQL.ini"));
        ASSERT_TRUE(QFile::setPermissions(ini, c.permissions));
        const QString warning =
            c.warned ? QStringLiteral("设置文件 %1 中有数据库服务器的密码，而本人以外的用户也可以访问这个文件。"
                                      "请将它的权限改为只有本人可读写（chmod 600 %1）。")
                           .arg(ini)
                     : QString();
        TDbParams p;
        // Preset to a non-empty value so the EXPECT proves that ReadDbParams overwrites it, down
        // to an empty string when there is nothing to warn of.
        QString said = QStringLiteral("left over");
        ASSERT_TRUE(TDMData::ReadDbParams(dir.path(), &p, &said));
        EXPECT_EQ(said, warning);
        EXPECT_EQ(p.engine, TDbEngine::PostgreSQL);

        TDMData dm;
        QString error;
        said = QStringLiteral("left over");
        // The module reports the plain connection failure as its error and still hands the
        // settings warning on through its third argument.
        EXPECT_FALSE(dm.DataModuleCreate(dir.path(), &error, &said));
        EXPECT_EQ(error, QStringLiteral("连接失败,请重新设置数据连接！"));
        EXPECT_EQ(said, warning);
    }
}

TEST(DataModule, ReportsMissingSettingsAndUnopenableDatabases)
{
    // Records anything the code would show to the user. The last check proves that failures come
    // back only through the error string.
    TScriptedSeam seam;
    const QString noConfig = QStringLiteral("系统无法找到配置文件！");
    const QString noConnection = QStringLiteral("连接失败,请重新设置数据连接！");

    // A folder without ConSQL.ini gives the missing-settings message rather than the connection
    // failure.
    QTemporaryDir empty;
    TDMData dm;
    QString error;
    EXPECT_FALSE(dm.DataModuleCreate(empty.path(), &error));
    EXPECT_EQ(error, noConfig);

    // Settings present, database missing: nothing is created in its place.
    QTemporaryDir folder;
    writeIni(folder.path(), "[Server]\r\nPath=\r\n");
    EXPECT_FALSE(dm.DataModuleCreate(folder.path(), &error));
    EXPECT_EQ(error, noConnection);
    EXPECT_FALSE(QFile::exists(defaultPath(folder.path())));

    // A file that is no library database.
    QDir(folder.path()).mkpath(QStringLiteral("Data"));
    {
        QFile f(defaultPath(folder.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file that holds bytes but is not a SQLite library must also end in the connection
        // failure.
        f.write("this is not a database");
    }
    error.clear();
    EXPECT_FALSE(dm.DataModuleCreate(folder.path(), &error));
    EXPECT_EQ(error, noConnection);

    // An unreachable server.
    QTemporaryDir pg;
    writeIni(pg.path(), "[Server]\r\nHost=127.0.0.1\r\nPort=1\r\n");
    error.clear();
    EXPECT_FALSE(dm.DataModuleCreate(pg.path(), &error));
    EXPECT_EQ(error, noConnection);
    EXPECT_FALSE(dm.ADOConnection1.isOpen());
    // The reasons are the caller's to show.
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST(DataModule, OpensTheLibraryDatabase)
{
    TScriptedSeam seam;
    QTemporaryDir folder;
    // C:\elsewhere.dat is not a network path, so it is ignored and Data/zerdo.dat is the file
    // opened.
    writeIni(folder.path(), "[Server]\r\nPath=C:\\elsewhere.dat\r\n");
    QDir(folder.path()).mkpath(QStringLiteral("Data"));
    {
        TDbConnection c;
        ASSERT_TRUE(c.createSqlite(defaultPath(folder.path())));
        TSchema::CreateDatabase(c);
    }
    // The library the schema creates has no read bit for group or others.
    EXPECT_EQ(QFile::permissions(defaultPath(folder.path())) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    TDMData dm;
    QString error;
    ASSERT_TRUE(dm.DataModuleCreate(folder.path(), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(seam.shown.isEmpty());
    // DBPath is the global that the opened module leaves pointing at the library it opened.
    EXPECT_EQ(DBPath, defaultPath(folder.path()));
    EXPECT_FALSE(dm.IsSharedDatabase());
    // The freshly created schema holds exactly one SystemUser row; reading it proves the
    // connection works.
    EXPECT_EQ(dm.ADOConnection1.scalar(QStringLiteral("SELECT count(*) FROM SystemUser")).toInt(), 1);
}

TEST(DataModule, OpensALibraryOnThePostgreSqlServer)
{
    // Skips the test unless a PostgreSQL test cluster is available.
    ZERDO_PG_CLUSTER_ONLY();
    TTestDb lib(TDbEngine::PostgreSQL, LibrarySchema());
    const TDbParams& p = lib.params();
    QTemporaryDir folder;
    writeIni(folder.path(), QStringLiteral("[Server]\r\nHost=%1\r\nPort=%2\r\nDatabase=%3\r\nUser=%4\r\nPassword=%5\r\n")
                                .arg(p.host).arg(p.port).arg(p.database, p.user, p.password).toUtf8());
    TDMData dm;
    QString error;
    ASSERT_TRUE(dm.DataModuleCreate(folder.path(), &error)) << error.toStdString();
    EXPECT_TRUE(dm.IsSharedDatabase());

    // The wrong password is the connection failure.
    writeIni(folder.path(), QStringLiteral("[Server]\r\nHost=%1\r\nPort=%2\r\nDatabase=%3\r\nUser=%4\r\nPassword=wrong\r\n")
                                .arg(p.host).arg(p.port).arg(p.database, p.user).toUtf8());
    TDMData other;
    EXPECT_FALSE(other.DataModuleCreate(folder.path(), &error));
    EXPECT_EQ(error, QStringLiteral("连接失败,请重新设置数据连接！"));
}

// The server's password from each of its places: ConSQL.ini's Password, PGPASSWORD, PostgreSQL's
// password file. Without any the refusal says, below the connection failure, where to give it.
TEST(DataModule, AServerPasswordComesFromTheSettingsTheEnvironmentOrThePasswordFile)
{
    ZERDO_PG_CLUSTER_ONLY();
    TScriptedSeam seam;
    TTestDb lib(TDbEngine::PostgreSQL, LibrarySchema());
    const TDbParams& p = lib.params();
    // The message for a server that asks for a password none of the three places gave. It names
    // the host, port and user and lists where a password can go.
    const QString noPassword =
        QStringLiteral(
            "连接失败,请重新设置数据连接！\n数据库服务器 %1:%2 要求用户 %3 的密码，请在以下之一给出："
            "ConSQL.ini 中 [Server] 节的 Password、环境变量 PGPASSWORD、PostgreSQL 的密码文件（~/.pgpass，或 "
            "PGPASSFILE 所指的文件）。")
            .arg(p.host)
            .arg(p.port)
            .arg(p.user);
    struct Case {
        const char* what;
        bool inSettings;
        std::optional<QByteArray> env;
        bool inFile;
        QString error;   // empty: the library opens
    };
    const Case cases[] = {
        {"settings", true, std::nullopt, false, {}},
        {"PGPASSWORD", false, p.password.toUtf8(), false, {}},
        {"password file", false, std::nullopt, true, {}},
        {"a wrong PGPASSWORD", false, QByteArray("wrong"), false, QStringLiteral("连接失败,请重新设置数据连接！")},
        {"none", false, std::nullopt, false, noPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built for each case from c.env and, when inFile is set, a password-file line for these
        // connection parameters and password. The settings file gets the password only when
        // inSettings is set.
        const TPgPasswordSources sources(c.env, c.inFile ? TPgPasswordSources::Line(p, p.password) : QByteArray());
        QTemporaryDir folder;
        writeIni(folder.path(), QStringLiteral("[Server]\r\nHost=%1\r\nPort=%2\r\nDatabase=%3\r\nUser=%4\r\n%5")
                                    .arg(p.host)
                                    .arg(p.port)
                                    .arg(p.database, p.user,
                                         c.inSettings ? QStringLiteral("Password=%1\r\n").arg(p.password) : QString())
                                    .toUtf8());
        TDMData dm;
        QString error;
        // The open succeeds exactly when the case expects no error, and the connection is open in
        // just those cases.
        EXPECT_EQ(dm.DataModuleCreate(folder.path(), &error), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(dm.ADOConnection1.isOpen(), c.error.isEmpty());
        if (c.error.isEmpty()) {
            EXPECT_EQ(dm.ADOConnection1.scalar(QStringLiteral("SELECT count(*) FROM SystemUser")).toInt(), 1);
        }
    }
    // The reasons are the caller's to show.
    EXPECT_TRUE(seam.shown.isEmpty());
}

namespace {
// Parameterised over the engines. db() and testDb() give the engine's test library, which each
// test stages behind a fresh program folder.
class DataModuleVersionTest : public DbTest {
protected:
    // A program folder whose ConSQL.ini names the test database.
    void stageFolder(const QString& folder)
    {
        if (engine() == TDbEngine::SQLite) {
            // For SQLite the program folder's Data entry is a symbolic link to the test database's
            // folder, so the default path under Data reaches the test files. Path= stays empty.
            ASSERT_TRUE(QFile::link(testDb().dir(), QDir(folder).filePath(QStringLiteral("Data"))));
            writeIni(folder, "[Server]\r\nPath=\r\n");
            return;
        }
        const TDbParams& p = testDb().params();
        // For PostgreSQL, the settings carry every connection key of the test database, including
        // its password.
        writeIni(folder, QStringLiteral("[Server]\r\nHost=%1\r\nPort=%2\r\nDatabase=%3\r\nUser=%4\r\nPassword=%5\r\n")
                             .arg(p.host).arg(p.port).arg(p.database, p.user, p.password).toUtf8());
    }
};
} // namespace

TEST_P(DataModuleVersionTest, RefusesTheDatabaseOfANewerProgram)
{
    QTemporaryDir folder;
    stageFolder(folder.path());
    struct Case {
        int version;
        bool opens;
    };
    // A version one above the program's is refused. The program's own version and the one before
    // it open.
    const Case cases[] = {{TSchema::Version + 1, false}, {TSchema::Version, true}, {TSchema::Version - 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case rewrites the version in the test library before a new module opens it.
        db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {c.version});
        TDMData dm;
        QString error;
        EXPECT_EQ(dm.DataModuleCreate(folder.path(), &error), c.opens);
        EXPECT_EQ(dm.ADOConnection1.isOpen(), c.opens);
        EXPECT_EQ(error, c.opens ? QString() : QStringLiteral("数据库版本高于本程序,请升级程序!"));
    }
}

TEST_P(DataModuleVersionTest, OpensALibraryOfAnEarlierVersionUpToDate)
{
    QTemporaryDir folder;
    stageFolder(folder.path());
    // Version 1 is upgraded to the current version when opened. Only SQLite leaves a copy beside
    // the file, named with the old version, here ".v1.bak".
    db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = 1"));
    TDMData dm;
    QString error;
    ASSERT_TRUE(dm.DataModuleCreate(folder.path(), &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(TSchema::InstalledVersion(dm.ADOConnection1), TSchema::Version);
    EXPECT_EQ(QFileInfo::exists(testDb().params().path + QStringLiteral(".v1.bak")), engine() == TDbEngine::SQLite);
}

// A step of the upgrade that the engine refuses (here a trigger refuses the window it adds):
// the program says which step failed before the engine's cause, and the library stays as it was.
TEST_P(DataModuleVersionTest, AFailedUpgradeNamesItsStepBeforeTheEnginesCause)
{
    QTemporaryDir folder;
    stageFolder(folder.path());
    db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = 3"));
    // Deleting the last seeded module row and adding a trigger that refuses inserts into
    // ModuleTable makes the step to version 4 fail when it adds the row back.
    db().exec(QStringLiteral("DELETE FROM ModuleTable WHERE ModuleCode = ?"), {TSeedData::ModuleRows().last().moduleCode});
    AddRefusingTrigger(db(), QStringLiteral("ModuleTable"), QStringLiteral("不许加入窗口"));
    // The expected text names the failed step, version 4, then gives the trigger's message as the
    // cause.
    const QString said = QStringLiteral("数据库升级失败：升级到第4版时出错，数据库保持原样。\n原因：不许加入窗口");
    QString copy, error;
    EXPECT_FALSE(UpgradeLibrary(db(), &copy, &error));
    EXPECT_EQ(error, said);
    EXPECT_TRUE(copy.isEmpty());
    TDMData dm;
    // Opening through the data module hits the same upgrade failure and reports the same text, and
    // the version stays 3.
    EXPECT_FALSE(dm.DataModuleCreate(folder.path(), &error));
    EXPECT_EQ(error, said);
    EXPECT_EQ(TSchema::InstalledVersion(db()), 3);
    EXPECT_FALSE(QFileInfo::exists(testDb().params().path + QStringLiteral(".v3.bak")));
}

// Runs every DataModuleVersionTest case once for each engine.
ZERDO_INSTANTIATE_ENGINES(DataModuleVersionTest);
