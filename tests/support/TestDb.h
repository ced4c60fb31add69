#pragma once

// Throwaway library databases for tests, on SQLite or on the PostgreSQL test cluster named by
// ZERDO_TEST_PG_HOST, _PORT, _USER and _PASSWORD. Without that cluster PostgreSQL tests are
// skipped, unless ZERDO_TEST_PG_REQUIRED=1, when they fail.

#include "QtPrinters.h"
#include "uDbEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

class TTestDb {
public:
    // A new database of the engine; with `withSchema` it holds the schema and the seed rows.
    explicit TTestDb(TDbEngine engine, bool withSchema = true);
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
};

// Base of tests that run once per engine: GetParam() is the engine, db() a fresh database.
class DbTest : public ::testing::TestWithParam<TDbEngine> {
protected:
    void SetUp() override;
    void TearDown() override;
    TTestDb& testDb() { return *m_db; }
    TDbConnection& db() { return m_db->conn(); }
    TDbEngine engine() const { return GetParam(); }

    virtual bool withSchema() const { return true; }

private:
    std::unique_ptr<TTestDb> m_db;
};

inline void PrintTo(TDbEngine e, std::ostream* os) { *os << (e == TDbEngine::SQLite ? "SQLite" : "PostgreSQL"); }

std::string EngineParamName(const ::testing::TestParamInfo<TDbEngine>& info);

#define ZERDO_INSTANTIATE_ENGINES(Suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(TDbEngine::SQLite, TDbEngine::PostgreSQL), \
                             EngineParamName)
