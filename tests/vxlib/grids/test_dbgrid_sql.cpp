// The data-aware grid over the SQL dataset on both engines: a Boolean cell toggled and posted,
// and marked records deleted after a re-sort.

#include "FixtureDb.h"
#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uSqlDataSet.h"
#include "uVXDBGrid.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class DBGridSqlTest : public FixtureDbTest {
protected:
    void SetUp() override
    {
        FixtureDbTest::SetUp();
        // Without the engine's test cluster the test is skipped.
        if (IsSkipped())
            return;
        for (const QString& code : {u"C3"_s, u"A1"_s, u"B2"_s, u"D4"_s})
            db().exec(u"INSERT INTO Borrowinfo (Code, State, IsPay) VALUES (?, ?, ?)"_s, {code, u"未还"_s, false});
        q = std::make_unique<TSqlDataSet>(&db());
        q->SetSQL(u"SELECT Id, Code, IsPay FROM Borrowinfo ORDER BY Id"_s);
        q->SetUpdateTable(u"Borrowinfo"_s, u"Id"_s);
        q->Open();
        source.SetDataSet(q.get());
        grid = new TVXDBGrid(&form);
        grid->setGeometry(0, 30, 400, 250);
        grid->SetDataSource(&source);
        ShowActive(form);
        grid->setFocus();
    }
    void TearDown() override
    {
        delete grid;
        source.SetDataSet(nullptr);
        q.reset();
        FixtureDbTest::TearDown();
    }
    QStringList storedCodes()
    {
        QStringList out;
        auto r = db().exec(u"SELECT Code FROM Borrowinfo ORDER BY Code"_s);
        while (r.next())
            out.append(r.value(0).toString());
        return out;
    }

    TScriptedSeam seam;
    std::unique_ptr<TSqlDataSet> q;
    TDataSource source;
    QWidget form;
    TVXDBGrid* grid = nullptr;
};

TEST_P(DBGridSqlTest, ASpaceTogglesABooleanCellAndMovingOnStoresIt)
{
    q->SetRecNo(2);
    grid->SetSelectedIndex(2);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'\n').toStdString();
    EXPECT_TRUE(db().scalar(u"SELECT IsPay FROM Borrowinfo WHERE Code = ?"_s, {u"A1"_s}).toBool());
    EXPECT_FALSE(db().scalar(u"SELECT IsPay FROM Borrowinfo WHERE Code = ?"_s, {u"C3"_s}).toBool());
}

TEST_P(DBGridSqlTest, MarkedRecordsAreDeletedExactlyAfterAReSort)
{
    for (int recNo : {1, 3}) {   // C3 and B2
        q->SetRecNo(recNo);
        QTest::keyClick(grid, Qt::Key_Plus, Qt::KeypadModifier);
    }
    ASSERT_EQ(grid->Bookmarks().Count(), 2);
    q->SetSort(u"Code DESC"_s);
    seam.answers = {mbOk};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCodes(), QStringList({u"A1"_s, u"D4"_s}));
    EXPECT_EQ(q->RecordCount(), 2);
}

ZERDO_INSTANTIATE_ENGINES(DBGridSqlTest);

} // namespace
