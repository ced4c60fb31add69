#include "TestEngineDb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>

namespace {
QAtomicInt g_serial;

QString env(const char* name, const QString& def = {})
{
    const QByteArray v = qgetenv(name);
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
    p.port = env("ZERDO_TEST_PG_PORT", QStringLiteral("5432")).toInt();
    p.user = env("ZERDO_TEST_PG_USER", QStringLiteral("zerdo"));
    p.password = env("ZERDO_TEST_PG_PASSWORD");
    p.database = QStringLiteral("postgres");
    return p;
}

TTestDb::TTestDb(TDbEngine engine, const TTestSchema& schema) : m_kinds(schema.kinds)
{
    QString error;
    if (engine == TDbEngine::SQLite) {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("zerdo.dat"));
        if (!m_conn.createSqlite(path, &error))
            throw EDbError(error);
        m_params = m_conn.params();
    } else {
        TDbConnection admin;
        if (!admin.open(PgServerParams(), &error))
            throw EDbError(error);
        m_pgName = QStringLiteral("zt_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_serial.fetchAndAddRelaxed(1));
        admin.execDirect(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_pgName));
        admin.execDirect(QStringLiteral("CREATE DATABASE %1").arg(m_pgName));
        m_params = PgServerParams();
        m_params.database = m_pgName;
        if (!m_conn.open(m_params, &error))
            throw EDbError(error);
    }
    if (schema.create)
        schema.create(m_conn);
    if (m_kinds)
        m_conn.setColumnKinds(m_kinds);
}

TTestDb::~TTestDb()
{
    m_conn.close();
    if (!m_pgName.isEmpty()) {
        TDbConnection admin;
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
    return c;
}

void EngineDbTest::SetUp()
{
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
