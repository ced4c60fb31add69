// The database options of the tools: a PostgreSQL password never comes from the command line,
// and a library of a newer program is refused; the database tool's upgrade says what failed, and
// its recount what differed, which it makes right; the way the README gives to make a library's
// database on a server works.

#include "ClassCountCheck.h"
#include "PgPasswordSources.h"
#include "TestDb.h"
#include "uSchema.h"
#include "uSeedData.h"
#include "uToolArgs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace {
// The tools' options naming the database of `p`: its file, or its server (the password not
// among them; with `passwordOnStdin`, read from standard input).
QStringList DatabaseOptions(const TDbParams& p, bool passwordOnStdin = false)
{
    if (p.engine == TDbEngine::SQLite)
        return {QStringLiteral("--sqlite"), p.path};
    QStringList out{QStringLiteral("--host"),     p.host,     QStringLiteral("--port"), QString::number(p.port),
                    QStringLiteral("--database"), p.database, QStringLiteral("--user"), p.user};
    if (passwordOnStdin)
        out << QStringLiteral("--password-stdin");
    return out;
}
}   // namespace

// Without --password-stdin the tools give the driver no password: libpq takes PGPASSWORD, else
// the password file's; the tools have none of their own.
TEST(ToolArgs, APostgreSqlPasswordComesFromStandardInputOrIsLeftToLibpq)
{
    struct Case {
        QStringList args;
        std::optional<QByteArray> env;
        QByteArray stdinText;
        bool ok;
        QString password;
    };
    const QStringList server{QStringLiteral("--host"), QStringLiteral("db.local"), QStringLiteral("--port"),
                             QStringLiteral("6543"), QStringLiteral("--database"), QStringLiteral("lib"),
                             QStringLiteral("--user"), QStringLiteral("desk")};
    const QString stdinOption = QStringLiteral("--password-stdin");
    const Case cases[] = {
        {server, std::nullopt, {}, true, QString()},
        {server, QByteArray("from-env"), {}, true, QString()},
        {server + QStringList{stdinOption}, QByteArray("from-env"), "from stdin 口令\r\nsecond line\n", true,
         QStringLiteral("from stdin 口令")},
        {server + QStringList{stdinOption}, std::nullopt, "\n", true, QString()},
        {server + QStringList{stdinOption}, std::nullopt, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString() + " / " + c.stdinText.toStdString());
        const TEnvScope env("PGPASSWORD", c.env);
        QCommandLineParser cli;
        const TToolDbArgs dbArgs(cli);
        ASSERT_TRUE(cli.parse(QStringList{QStringLiteral("tool")} + c.args)) << cli.errorText().toStdString();
        QByteArray input = c.stdinText;
        QBuffer in(&input);
        in.open(QIODevice::ReadOnly);
        TDbParams p;
        QString error;
        EXPECT_EQ(dbArgs.params(cli, &p, &error, &in), c.ok) << error.toStdString();
        if (!c.ok)
            continue;
        EXPECT_EQ(p.engine, TDbEngine::PostgreSQL);
        EXPECT_EQ(p.host, QStringLiteral("db.local"));
        EXPECT_EQ(p.port, 6543);
        EXPECT_EQ(p.database, QStringLiteral("lib"));
        EXPECT_EQ(p.user, QStringLiteral("desk"));
        EXPECT_EQ(p.password, c.password);
        EXPECT_EQ(p.passwordSetting, QStringLiteral("标准输入的第一行（--password-stdin）"));
    }
}

// The tools reach a server with the password from standard input, PGPASSWORD or the password
// file (with --ini, ConSQL.ini's Password); without any, they say where to give it.
TEST(ToolArgs, TheToolsSayWhereToGiveAServerPasswordTheyDidNotFind)
{
    ZERDO_PG_CLUSTER_ONLY();
    TTestDb lib(TDbEngine::PostgreSQL, LibrarySchema());
    const TDbParams& p = lib.params();
    const QStringList server = DatabaseOptions(p);
    QTemporaryDir iniFolder;
    {
        QFile ini(QDir(iniFolder.path()).filePath(QStringLiteral("ConSQL.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Server]\r\nHost=%1\r\nPort=%2\r\nDatabase=%3\r\nUser=%4\r\n")
                      .arg(p.host)
                      .arg(p.port)
                      .arg(p.database, p.user)
                      .toUtf8());
    }
    const QStringList fromIni{QStringLiteral("--ini"), iniFolder.path()};
    const QString stdinOption = QStringLiteral("--password-stdin");
    const QString tools[] = {QString::fromUtf8(ZERDO_DB_TOOL), QString::fromUtf8(ZERDO_GEN_TOOL)};
    const QString missing =
        QStringLiteral("数据库服务器 %1:%2 要求用户 %3 的密码，请在以下之一给出：%4、环境变量 PGPASSWORD、"
                       "PostgreSQL 的密码文件（~/.pgpass，或 PGPASSFILE 所指的文件）。")
            .arg(p.host)
            .arg(p.port)
            .arg(p.user);
    const QString missingViaStdin = missing.arg(QStringLiteral("标准输入的第一行（--password-stdin）"));
    const QString missingViaIni = missing.arg(QStringLiteral("ConSQL.ini 中 [Server] 节的 Password"));
    struct Case {
        const char* what;
        int tool;   // 0: zerdo-db version, 1: zerdo-gen
        QStringList args;
        QByteArray stdinText;
        std::optional<QByteArray> env;
        bool inFile;
        QString refusal;   // empty: the tool reaches the library
    };
    const Case cases[] = {
        {"standard input", 0, server + QStringList{stdinOption}, p.password.toUtf8() + '\n', std::nullopt, false, {}},
        {"PGPASSWORD", 0, server, {}, p.password.toUtf8(), false, {}},
        {"password file", 0, server, {}, std::nullopt, true, {}},
        {"ConSQL.ini's folder, PGPASSWORD", 0, fromIni, {}, p.password.toUtf8(), false, {}},
        {"none", 0, server, {}, std::nullopt, false, missingViaStdin},
        {"none with ConSQL.ini", 0, fromIni, {}, std::nullopt, false, missingViaIni},
        {"none, the generator", 1, server, {}, std::nullopt, false, missingViaStdin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir passwordFolder;
        const QString passwordFile = QDir(passwordFolder.path()).filePath(QStringLiteral("pgpass"));
        if (c.inFile) {
            QFile f(passwordFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(TPgPasswordSources::Line(p, p.password));
            f.close();
            ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("PGPASSFILE"), passwordFile);
        if (c.env)
            env.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(*c.env));
        else
            env.remove(QStringLiteral("PGPASSWORD"));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(tools[c.tool], (c.tool == 0 ? QStringList{QStringLiteral("version")} : QStringList{}) + c.args);
        ASSERT_TRUE(tool.waitForStarted());
        tool.write(c.stdinText);
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString said = QString::fromUtf8(tool.readAllStandardError());
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        EXPECT_FALSE(said.contains(p.password)) << said.toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(tool.exitCode(), 0) << said.toStdString();
            EXPECT_EQ(out, QStringLiteral("%1\n").arg(TSchema::Version));
            continue;
        }
        EXPECT_EQ(tool.exitCode(), 1);
        const QString name = c.tool == 0 ? QStringLiteral("zerdo-db") : QStringLiteral("zerdo-gen");
        // (The database log's line of the refused connection comes before it.)
        EXPECT_TRUE(said.endsWith(QStringLiteral("\n%1: %2\n").arg(name, c.refusal))) << said.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
}

// A password that others have access to: libpq passes over such a password file (with a warning
// in English), and the refusal says so in Chinese; a ConSQL.ini holding the password is read all
// the same, with a warning in Chinese on standard error.
TEST(ToolArgs, TheToolsWarnOfAPasswordOthersCanRead)
{
    ZERDO_PG_CLUSTER_ONLY();
    TTestDb lib(TDbEngine::PostgreSQL, LibrarySchema());
    const TDbParams& p = lib.params();
    const QStringList server = DatabaseOptions(p);
    struct Case {
        const char* what;
        bool viaIni;   // the password in ConSQL.ini, else in the password file
        QFile::Permissions permissions;
        bool reaches;
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    const Case cases[] = {
        {"a password file others can read", false, own | QFile::ReadGroup | QFile::ReadOther, false},
        {"a password file its owner's", false, own, true},
        {"ConSQL.ini others can read", true, own | QFile::ReadGroup | QFile::ReadOther, true},
        {"ConSQL.ini its owner's", true, own, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString passwordFile = QDir(folder.path()).filePath(QStringLiteral("pgpass"));
        const QString ini = QDir(folder.path()).filePath(QStringLiteral("ConSQL.ini"));
        const QString file = c.viaIni ? ini : passwordFile;
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.viaIni
                        ? QStringLiteral("[Server]\r\nHost=%1\r\nPort=%2\r\nDatabase=%3\r\nUser=%4\r\nPassword=%5\r\n")
                              .arg(p.host)
                              .arg(p.port)
                              .arg(p.database, p.user, p.password)
                              .toUtf8()
                        : TPgPasswordSources::Line(p, p.password));
        }
        ASSERT_TRUE(QFile::setPermissions(file, c.permissions));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("PGPASSFILE"), passwordFile);
        env.remove(QStringLiteral("PGPASSWORD"));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QString::fromUtf8(ZERDO_DB_TOOL),
                   QStringList{QStringLiteral("version")}
                       + (c.viaIni ? QStringList{QStringLiteral("--ini"), folder.path()} : server));
        ASSERT_TRUE(tool.waitForStarted());
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString said = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_FALSE(said.contains(p.password)) << said.toStdString();
        EXPECT_EQ(tool.exitCode(), c.reaches ? 0 : 1) << said.toStdString();
        const bool open = c.permissions != own;
        const QString passedOver =
            QStringLiteral("密码文件 %1 没有被读取：本人以外的用户也可以访问它，PostgreSQL 不读取这样的密码文件。"
                           "请将它的权限改为只有本人可读写（chmod 600 %1）。")
                .arg(passwordFile);
        const QString iniWarning =
            QStringLiteral("zerdo-db: 设置文件 %1 中有数据库服务器的密码，而本人以外的用户也可以访问这个文件。"
                           "请将它的权限改为只有本人可读写（chmod 600 %1）。\n")
                .arg(ini);
        if (!c.viaIni && open) {
            EXPECT_TRUE(said.endsWith(u'\n' + passedOver + u'\n')) << said.toStdString();
        } else {
            EXPECT_FALSE(said.contains(QStringLiteral("没有被读取"))) << said.toStdString();
        }
        EXPECT_EQ(said.contains(iniWarning), c.viaIni && open) << said.toStdString();
        if (c.reaches) {
            EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()), QStringLiteral("%1\n").arg(TSchema::Version));
        }
    }
}

TEST(ToolArgs, ThereIsNoPasswordOptionAndADatabaseMustBeNamed)
{
    {
        QCommandLineParser cli;
        const TToolDbArgs dbArgs(cli);
        EXPECT_FALSE(cli.parse({QStringLiteral("tool"), QStringLiteral("--host"), QStringLiteral("h"),
                                QStringLiteral("--password"), QStringLiteral("secret")}));
    }
    struct Case {
        QStringList args;
        bool ok;
    };
    QTemporaryDir empty;
    const Case cases[] = {
        {{QStringLiteral("--sqlite"), QStringLiteral("/tmp/x.dat")}, true},
        {{QStringLiteral("--ini"), empty.path()}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        QCommandLineParser cli;
        const TToolDbArgs dbArgs(cli);
        ASSERT_TRUE(cli.parse(QStringList{QStringLiteral("tool")} + c.args));
        TDbParams p;
        QString error;
        EXPECT_EQ(dbArgs.params(cli, &p, &error), c.ok) << c.args.join(u' ').toStdString();
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
}

TEST(ToolArgs, ALibraryOfANewerProgramIsRefused)
{
    TTestDb lib(TDbEngine::SQLite, LibrarySchema());
    lib.conn().exec(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {TSchema::Version + 1});
    TDbConnection conn;
    QString error;
    EXPECT_FALSE(OpenOrCreateLibrary(conn, lib.params(), false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("newer"))) << error.toStdString();
    EXPECT_FALSE(conn.isOpen());
}

namespace {
class ToolUpgradeTest : public DbTest {};
} // namespace

// An upgrade step the engine refuses (a trigger refuses the window the step adds): the tool says
// which step failed before the engine's cause, and the library stays as it was.
TEST_P(ToolUpgradeTest, TheDatabaseToolNamesTheFailedStepBeforeTheEnginesCause)
{
    db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = 3"));
    db().exec(QStringLiteral("DELETE FROM ModuleTable WHERE ModuleCode = ?"), {TSeedData::ModuleRows().last().moduleCode});
    AddRefusingTrigger(db(), QStringLiteral("ModuleTable"), QStringLiteral("不许加入窗口"));
    const TDbParams& p = testDb().params();
    QStringList args{QStringLiteral("upgrade")};
    args << DatabaseOptions(p, true);
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tool.setProcessEnvironment(env);
    tool.start(QString::fromUtf8(ZERDO_DB_TOOL), args);
    ASSERT_TRUE(tool.waitForStarted());
    tool.write((p.password + u'\n').toUtf8());
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 1);
    // (The database log's line of the statement comes before it.)
    const QString said = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(said.endsWith(QStringLiteral("\nzerdo-db: 数据库升级失败：升级到第4版时出错，数据库保持原样。\n原因：不许加入窗口\n")))
        << said.toStdString();
    EXPECT_EQ(TSchema::InstalledVersion(db()), 3);
}

ZERDO_INSTANTIATE_ENGINES(ToolUpgradeTest);

namespace {
class ToolRecountTest : public DbTest {
protected:
    // Runs `zerdo-db recount` on the test's database: its exit code and what it printed.
    std::pair<int, QString> recount()
    {
        const TDbParams& p = testDb().params();
        QStringList args{QStringLiteral("recount")};
        args << DatabaseOptions(p, true);
        QProcess tool;
        tool.start(QString::fromUtf8(ZERDO_DB_TOOL), args);
        if (!tool.waitForStarted())
            return {-1, {}};
        tool.write((p.password + u'\n').toUtf8());
        tool.closeWriteChannel();
        if (!tool.waitForFinished(120000))
            return {-1, {}};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
    }
};
}   // namespace

// The database tool's recount says what differed and makes it right: run again, it finds the
// counts equal to the rows.
TEST_P(ToolRecountTest, TheToolsRecountNamesWhatDifferedAndMendsIt)
{
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode, BookPrice) VALUES ('B1', '书', 'TP', 10)"));
    db().exec(QStringLiteral(
        "INSERT INTO Borrowinfo1 (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '已还', '2026-06-01')"));
    db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name, SortCode) VALUES ('B1', '刊', 'O1')"));
    const QStringList right = CountsKept(db());
    db().execDirect(QStringLiteral("UPDATE BookinfoClassCount SET InLibrary = InLibrary + 2"));
    db().execDirect(QStringLiteral("DELETE FROM Borrowinfo1ClassDayCount"));
    const auto [code, said] = recount();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said, QStringLiteral(
                        "图书馆藏 TP：在馆册数 3，应为 1\n期刊借阅 2026-06-01 O1：借书数 0，应为 1；已还数 0，应为 1\n"
                        "2 counts by class differed from the rows and were made again\n"));
    EXPECT_EQ(CountsKept(db()), right);
    EXPECT_EQ(CountsKept(db()), CountsFromRows(db()));
    EXPECT_EQ(recount(), std::make_pair(0, QStringLiteral("the counts by class equal the rows\n")));
}

ZERDO_INSTANTIATE_ENGINES(ToolRecountTest);

namespace {
// The server's own tools, run with the test database's password in their environment.
class ServerToolsTest : public DbTest {
protected:
    // Runs PostgreSQL's `program` with `args` on the test cluster: its exit code and what it said
    // on standard error.
    std::pair<int, QString> run(const QString& program, const QStringList& args)
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return {-1, program + QStringLiteral(" not found")};
        const TDbParams& p = testDb().params();
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), p.password);
        tool.setProcessEnvironment(env);
        tool.start(path, QStringList{QStringLiteral("--host"), p.host, QStringLiteral("--port"), QString::number(p.port),
                                     QStringLiteral("--username"), p.user}
                             + args);
        if (!tool.waitForFinished(120000))
            return {-1, program + QStringLiteral(" did not finish")};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardError())};
    }
};
}   // namespace

// A data-only restore (pg_restore --data-only) of a library's items, loans and counts into a new
// library (zerdo-db create): it runs with an empty schema path, and the rows count themselves as
// they load whatever order the tables come in (the periodicals' loans before their copies), the
// counts of the dump passed over, so that they are neither refused nor counted twice.
TEST_P(ServerToolsTest, ADataOnlyRestoreOfTheItemsAndLoansCountsThemAsTheyLoad)
{
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL's restore";
    for (const char* items : {"Bookinfo", "Magzinfo"})
        db().exec(QStringLiteral("INSERT INTO %1 (Code, Name, SortCode, BookPrice, IsOut) VALUES "
                                 "('B1', '书一', 'TP', 10, '外借'), ('B2', '书二', 'O1', 20.5, NULL), ('B3', '书三', 'TP', 1, '报废')")
                      .arg(QLatin1String(items)));
    for (const char* loans : {"Borrowinfo", "Borrowinfo1"})
        db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '未还', '2026-06-01'), "
                                 "('B2', 'R1', '已还', '2026-05-03'), ('B2', 'R2', '预约', '2026-06-04'), ('B9', 'R2', '已还', '2026-05-04')")
                      .arg(QLatin1String(loans)));
    const QStringList kept = CountsKept(db());
    ASSERT_EQ(kept, CountsFromRows(db()));
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("library.dump"));
    const auto [dumped, dumpSaid] =
        run(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file"), dump,
                                        QStringLiteral("--dbname"), testDb().params().database});
    ASSERT_EQ(dumped, 0) << dumpSaid.toStdString();
    TTestDb library(TDbEngine::PostgreSQL, LibrarySchema());
    QStringList args{QStringLiteral("--data-only"), QStringLiteral("--dbname"), library.params().database};
    for (const QString& table : QStringList{QStringLiteral("Bookinfo"), QStringLiteral("Magzinfo"),
                                            QStringLiteral("Borrowinfo"), QStringLiteral("Borrowinfo1")}
                                    + TClassCounts::Tables(TDbEngine::PostgreSQL))
        args << QStringLiteral("--table") << table.toLower();
    const auto [restored, restoreSaid] = run(QStringLiteral("pg_restore"), args << dump);
    EXPECT_EQ(restored, 0) << restoreSaid.toStdString();
    EXPECT_EQ(restoreSaid, QString());
    EXPECT_EQ(CountsKept(library.conn()), kept);
    EXPECT_EQ(CountsKept(library.conn()), CountsFromRows(library.conn()));
}

ZERDO_INSTANTIATE_ENGINES(ServerToolsTest);

// The way the README gives a server's administrator to make a library's database, followed on the
// test cluster as its superuser: the library's user made with createuser, its database with
// createdb, owned by that user, and the schema made in it by the database tool as that user,
// who is no superuser.
TEST(ToolCreate, TheAdministratorsUserAndDatabaseTakeTheSchemaAsTheReadmeSays)
{
    ZERDO_PG_CLUSTER_ONLY();
    const TDbParams server = TTestDb::PgServerParams();
    const QString name = QStringLiteral("lib_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("口令-%1").arg(name);
    TDbConnection admin;
    QString error;
    ASSERT_TRUE(admin.open(server, &error)) << error.toStdString();
    const auto dropAll = [&] {
        admin.execDirect(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        admin.execDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
    };
    dropAll();
    // The server's programs with the superuser's password in the environment, the new user's on
    // standard input, as typed at --pwprompt; none on the command line.
    const auto run = [&](const QString& program, const QStringList& args, const QByteArray& input) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), server.password);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForStarted())
            return QStringLiteral("%1 did not start").arg(program);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return program + u' ' + QString::fromUtf8(p.readAllStandardError());
        return QString();
    };
    const QStringList at{QStringLiteral("--host"), server.host, QStringLiteral("--port"), QString::number(server.port),
                         QStringLiteral("--username"), server.user};
    const QByteArray typed = (password + u'\n' + password + u'\n').toUtf8();
    EXPECT_EQ(run(QStringLiteral("createuser"), at + QStringList{QStringLiteral("--pwprompt"), name}, typed), QString());
    EXPECT_EQ(run(QStringLiteral("createdb"), at + QStringList{QStringLiteral("--owner"), name, name}, {}), QString());
    TDbParams library = server;
    library.database = name;
    library.user = name;
    library.password = password;
    EXPECT_EQ(run(QString::fromUtf8(ZERDO_DB_TOOL), QStringList{QStringLiteral("create")} + DatabaseOptions(library, true),
                  (password + u'\n').toUtf8()),
              QString());
    {
        TDbConnection lib;
        ASSERT_TRUE(lib.open(library, &error)) << error.toStdString();
        EXPECT_EQ(TSchema::InstalledVersion(lib), TSchema::Version);
        EXPECT_FALSE(lib.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool());
    }
    dropAll();
}
