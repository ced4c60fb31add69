#pragma once

// A database fixture for the start of a run: the data module of the run points at the test
// database, passwords hash cheaply, and the windows' session starts empty.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "TestDb.h"
#include "uAppSession.h"
#include "uDMData.h"
#include "uPasswords.h"
#include "uPublic.h"
#include "uSchema.h"


inline void ResetRunState()
{
    AppSession() = TSession();
}

class StartDayTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetPasswordCost(TPasswordCost::Minimal);
        ResetRunState();
        QString error;
        ASSERT_TRUE(m_dm.ADOConnection1.open(testDb().params(), &error)) << error.toStdString();
        TSchema::DescribeColumns(m_dm.ADOConnection1);
        DMData = &m_dm;
        SetTerminateAction([this] { ++terminated; });
    }
    void TearDown() override
    {
        SetTerminateAction({});
        SetComputerDate({});
        SetPasswordCost(TPasswordCost::Interactive);
        DMData = nullptr;
        m_dm.DataModuleDestroy();
        ResetRunState();
        DbTest::TearDown();
    }

    // Adds an operator; `stored` is written to Passwords as given (null for a null QString).
    void addOperator(const QString& code, const QString& name, const QString& stored)
    {
        db().exec(QStringLiteral("INSERT INTO SystemUser (UseCode, UseName, Duty, Passwords) VALUES (?, ?, ?, ?)"),
                  {code, name, QStringLiteral("操作员"),
                   stored.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(stored)});
    }

    TScriptedSeam seam;
    int terminated = 0;

private:
    TDMData m_dm;
};
