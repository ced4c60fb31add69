// The database options of the tools: a PostgreSQL password never comes from the command line,
// and a library of a newer program is refused; the database tool's upgrade says what failed.

#include "TestDb.h"
#include "uDMData.h"
#include "uSchema.h"
#include "uSeedData.h"
#include "uToolArgs.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>

#include <optional>

namespace {
// PGPASSWORD as a case needs it, restored afterwards.
class TEnvPassword {
public:
    explicit TEnvPassword(const std::optional<QByteArray>& value)
        : m_had(qEnvironmentVariableIsSet("PGPASSWORD")), m_old(qgetenv("PGPASSWORD"))
    {
        if (value)
            qputenv("PGPASSWORD", *value);
        else
            qunsetenv("PGPASSWORD");
    }
    ~TEnvPassword()
    {
        if (m_had)
            qputenv("PGPASSWORD", m_old);
        else
            qunsetenv("PGPASSWORD");
    }

private:
    bool m_had;
    QByteArray m_old;
};
} // namespace

TEST(ToolArgs, APostgreSqlPasswordComesFromStandardInputOrTheEnvironment)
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
        {server, std::nullopt, {}, true, TDMData::DefaultDbPassword()},
        {server, QByteArray("from-env"), {}, true, QStringLiteral("from-env")},
        {server + QStringList{stdinOption}, QByteArray("from-env"), "from stdin 口令\r\nsecond line\n", true,
         QStringLiteral("from stdin 口令")},
        {server + QStringList{stdinOption}, std::nullopt, "\n", true, QString()},
        {server + QStringList{stdinOption}, std::nullopt, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString() + " / " + c.stdinText.toStdString());
        TEnvPassword env(c.env);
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
    if (engine() == TDbEngine::SQLite)
        args << QStringLiteral("--sqlite") << p.path;
    else
        args << QStringLiteral("--host") << p.host << QStringLiteral("--port") << QString::number(p.port) << QStringLiteral("--database")
             << p.database << QStringLiteral("--user") << p.user << QStringLiteral("--password-stdin");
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
