#pragma once

// Throwaway databases for tests, on SQLite or on the PostgreSQL test cluster named by
// ZERDO_TEST_PG_HOST, _PORT, _USER and _PASSWORD. Without that cluster PostgreSQL tests are
// skipped, unless ZERDO_TEST_PG_REQUIRED=1, when they fail. What a database holds is the
// test's choice (TTestSchema): the library's schema (TestDb.h) or a small fixture of its own.

#include "QtPrinters.h"
#include "uDbEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

// What a new test database holds: `create` makes its tables (and rows) in the empty database,
// `kinds` types the columns for every connection to it and `names` spells them. Empty members:
// an empty database.
struct TTestSchema {
    std::function<void(TDbConnection&)> create;
    std::function<TColumnKind(const QString& table, const QString& column)> kinds;
    std::function<QString(const QString& table, const QString& column)> names;
};

class TTestDb {
public:
    // A new database of the engine holding `schema`.
    explicit TTestDb(TDbEngine engine, const TTestSchema& schema = {});
    ~TTestDb();

    static bool PgAvailable();
    static bool PgRequired();
    // Connection parameters of the cluster's maintenance database.
    static TDbParams PgServerParams();

    const TDbParams& params() const { return m_params; }
    TDbConnection& conn() { return m_conn; }
    // A second, independent connection to the same database (another workstation).
    std::unique_ptr<TDbConnection> openAnother() const;
    // A folder that lives as long as the database.
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    TDbParams m_params;
    TDbConnection m_conn;
    QString m_pgName;
    std::function<TColumnKind(const QString&, const QString&)> m_kinds;
    std::function<QString(const QString&, const QString&)> m_names;
};

// Base of tests that run once per engine: GetParam() is the engine, db() a fresh database
// holding schema().
class EngineDbTest : public ::testing::TestWithParam<TDbEngine> {
protected:
    void SetUp() override;
    void TearDown() override;
    TTestDb& testDb() { return *m_db; }
    TDbConnection& db() { return m_db->conn(); }
    TDbEngine engine() const { return GetParam(); }

    virtual TTestSchema schema() const = 0;

private:
    std::unique_ptr<TTestDb> m_db;
};

inline void PrintTo(TDbEngine e, std::ostream* os) { *os << (e == TDbEngine::SQLite ? "SQLite" : "PostgreSQL"); }

std::string EngineParamName(const ::testing::TestParamInfo<TDbEngine>& info);

// A trigger of the test that refuses the rows of `table` an INSERT (or `event`: UPDATE, DELETE)
// meets, those meeting `when` (a condition on NEW or OLD; empty: all), with `text` (no quotes) as
// the engine's error; the engine's way of saying no to a write that the program cannot foresee.
void AddRefusingTrigger(TDbConnection& conn, const QString& table, const QString& text, const QString& when = {},
                        const QString& event = QStringLiteral("INSERT"));
void DropRefusingTrigger(TDbConnection& conn, const QString& table);

#define ZERDO_INSTANTIATE_ENGINES(Suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(TDbEngine::SQLite, TDbEngine::PostgreSQL), \
                             EngineParamName)

// First statement of a test of the PostgreSQL cluster alone: without the cluster the test is
// skipped, or fails when the cluster is required.
#define ZERDO_PG_CLUSTER_ONLY()                                                                                        \
    do {                                                                                                               \
        if (!TTestDb::PgAvailable()) {                                                                                 \
            if (TTestDb::PgRequired())                                                                                 \
                FAIL() << "the PostgreSQL test cluster is required";                                                   \
            GTEST_SKIP() << "no PostgreSQL test cluster";                                                              \
        }                                                                                                              \
    } while (false)
