#pragma once

// Window tests on a throwaway database: the run's data module (Db()) points at the test
// database, the message seam is scripted, and the business date is fixed.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "TestDb.h"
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
        QString error;
        ASSERT_TRUE(m_dm.ADOConnection1.open(testDb().params(), &error)) << error.toStdString();
        m_dm.ADOConnection1.setColumnKinds(&TSchema::ColumnKind);
        DMData = &m_dm;
        BusinessDate = QDate(2026, 6, 15);
        OperatorName = QStringLiteral("测试员");
    }
    void TearDown() override
    {
        DMData = nullptr;
        m_dm.DataModuleDestroy();
        DbTest::TearDown();
    }

    TScriptedSeam seam;

private:
    TDMData m_dm;
};
