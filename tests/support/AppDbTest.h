#pragma once

// Window tests on a throwaway database: the run's data module (Db()) points at the test
// database, the message seam is scripted, and the windows' session has a fixed business date.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "TestDb.h"
#include "uAppSession.h"
#include "uDMData.h"
#include "uPublic.h"
#include "uSchema.h"

class AppDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FillLibrary();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(m_dm.ADOConnection1.open(testDb().params(), &error)) << error.toStdString();
        TSchema::DescribeColumns(m_dm.ADOConnection1);
        DMData = &m_dm;
        AppSession() = TSession();
        AppSession().businessDate = QDate(2026, 6, 15);
        AppSession().operatorName = QStringLiteral("测试员");
    }
    void TearDown() override
    {
        DMData = nullptr;
        m_dm.DataModuleDestroy();
        DbTest::TearDown();
    }

    // Rows the test's library needs before the data module opens (a generated library: the
    // generator loads a SQLite file without its journal, which takes it alone).
    virtual void FillLibrary() {}

    TScriptedSeam seam;

private:
    TDMData m_dm;
};
