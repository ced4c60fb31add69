/*
 * Makes throwaway test databases and the fixtures around them. TTestDb creates a SQLite file in a
 * temporary folder, or a freshly named PostgreSQL database through a maintenance connection. It
 * then runs the schema's create step and installs the column typing and naming on its connection,
 * doing the same on every connection made by openAnother. EngineDbTest builds one TTestDb per test
 * and drops it in TearDown. The trigger helpers make a table refuse writes on either engine.
 */
#include "TestEngineDb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>

namespace {
// Together with the process id, this counter keeps database names apart within a process and
// across processes.
QAtomicInt g_serial;

QString env(const char* name, const QString& def = {})
{
    const QByteArray v = qgetenv(name);
    // An unset or empty variable both give the default.
    return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}
} // namespace

bool TTestDb::PgAvailable()
{
    return !env("ZERDO_TEST_PG_HOST").isEmpty();
}

bool TTestDb::PgRequired()
{
    return env("ZERDO_TEST_PG_REQUIRED") == u"1";
}

TDbParams TTestDb::PgServerParams()
{
    TDbParams p;
    p.engine = TDbEngine::PostgreSQL;
    p.host = env("ZERDO_TEST_PG_HOST");
    // A port that is not a number becomes 0 through toInt.
    p.port = env("ZERDO_TEST_PG_PORT", QStringLiteral("5432")).toInt();
    p.user = env("ZERDO_TEST_PG_USER", QStringLiteral("zerdo"));
    p.password = env("ZERDO_TEST_PG_PASSWORD");
    p.database = QStringLiteral("postgres");
    return p;
}

TTestDb::TTestDb(TDbEngine engine, const TTestSchema& schema) : m_kinds(schema.kinds), m_names(schema.names)
{
    QString error;
    if (engine == TDbEngine::SQLite) {
        // The file lives in m_dir, so it goes away with this object.
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("zerdo.dat"));
        if (!m_conn.createSqlite(path, &error))
            throw EDbError(error);
        m_params = m_conn.params();
    } else {
        TDbConnection admin;
        if (!admin.open(PgServerParams(), &error))
            throw EDbError(error);
        // Example: the third database made by process 4321 is named zt_4321_2.
        m_pgName = QStringLiteral("zt_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_serial.fetchAndAddRelaxed(1));
        admin.execDirect(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_pgName));
        admin.execDirect(QStringLiteral("CREATE DATABASE %1").arg(m_pgName));
        m_params = PgServerParams();
        m_params.database = m_pgName;
        if (!m_conn.open(m_params, &error))
            throw EDbError(error);
    }
    // create runs on the bare connection; kinds and names are installed afterwards, and
    // openAnother installs them again, so that every connection types columns the same way.
    if (schema.create)
        schema.create(m_conn);
    if (m_kinds)
        m_conn.setColumnKinds(m_kinds);
    if (m_names)
        m_conn.setColumnNames(m_names);
}

TTestDb::~TTestDb()
{
    // The own connection is closed before the drop; WITH (FORCE) also ends any other sessions
    // still attached.
    m_conn.close();
    if (!m_pgName.isEmpty()) {
        TDbConnection admin;
        // If the admin connection cannot be opened, or the drop fails, the database stays; errors
        // are swallowed so the destructor never throws.
        if (admin.open(PgServerParams())) {
            try {
                admin.execDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
            } catch (const EDbError&) {
            }
        }
    }
}

std::unique_ptr<TDbConnection> TTestDb::openAnother() const
{
    auto c = std::make_unique<TDbConnection>();
    QString error;
    if (!c->open(m_params, &error))
        throw EDbError(error);
    if (m_kinds)
        c->setColumnKinds(m_kinds);
    if (m_names)
        c->setColumnNames(m_names);
    return c;
}

void EngineDbTest::SetUp()
{
    // FAIL and GTEST_SKIP both return from SetUp, so no database is made in those cases.
    if (GetParam() == TDbEngine::PostgreSQL && !TTestDb::PgAvailable()) {
        if (TTestDb::PgRequired())
            FAIL() << "the PostgreSQL test cluster is required but ZERDO_TEST_PG_HOST is not set";
        GTEST_SKIP() << "no PostgreSQL test cluster (ZERDO_TEST_PG_HOST)";
    }
    m_db = std::make_unique<TTestDb>(GetParam(), schema());
}

void EngineDbTest::TearDown()
{
    m_db.reset();
}

std::string EngineParamName(const ::testing::TestParamInfo<TDbEngine>& info)
{
    return info.param == TDbEngine::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {
QString refusingTrigger(const QString& table)
{
    // One trigger name per table, lowercased, so that DropRefusingTrigger finds what
    // AddRefusingTrigger made. Example: table Books gives test_refuse_books.
    return QStringLiteral("test_refuse_%1").arg(table.toLower());
}
} // namespace

void AddRefusingTrigger(TDbConnection& conn, const QString& table, const QString& text, const QString& when, const QString& event)
{
    const QString name = refusingTrigger(table);
    if (conn.engine() == TDbEngine::SQLite) {
        // In SQLite, a BEFORE trigger with an optional inline WHEN aborts the statement with the
        // text as its error.
        conn.execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3%4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                            .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when, text));
        return;
    }
    // PostgreSQL needs a trigger function; it takes the trigger's name and raises the text, and
    // the row trigger puts the condition in parentheses.
    conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                   "RAISE EXCEPTION '%2'; END $$")
                        .arg(name, text));
    conn.execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %1()")
                        .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(when)));
}

void DropRefusingTrigger(TDbConnection& conn, const QString& table)
{
    const QString name = refusingTrigger(table);
    // In PostgreSQL, DROP TRIGGER needs the table; the function is left in place, and CREATE OR
    // REPLACE reuses it on the next add.
    conn.execDirect(conn.engine() == TDbEngine::SQLite ? QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name)
                                                       : QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table));
}
