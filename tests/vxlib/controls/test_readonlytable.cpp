// The lists' table view over a list read a page at a time, on both engines: Ctrl+End goes to the
// last row, reading the rows not read yet.

#include "FixtureDb.h"
#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uDataSetModel.h"
#include "uLayoutGrid.h"
#include "uSqlDataSet.h"
#include "uVXForms.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// 2500 rows read 100 at a time, so the first read holds far fewer rows than the table.
constexpr int kRows = 2500;
constexpr int kPage = 100;

QString LoanCode(int i)
{
    // Zero-padded to five digits: LoanCode(7) is L00007 and LoanCode(2500) is L02500.
    return u"L%1"_s.arg(i, 5, 10, QLatin1Char('0'));
}

class ReadOnlyTableTest : public FixtureDbTest {
protected:
    void SetUp() override
    {
        FixtureDbTest::SetUp();
        // Stops when the base class skipped this engine or failed to make the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // All 2500 inserts run in one transaction and are committed together.
        TTransaction tx(db());
        QSqlQuery ins = db().prepare(u"INSERT INTO Borrowinfo (Code, State) VALUES (?, ?)"_s);
        for (int i = 1; i <= kRows; ++i)
            db().execPrepared(ins, {LoanCode(i), u"未还"_s});
        tx.commit();
    }
    // Records any box shown during the test; the test expects none.
    TScriptedSeam seam;
};

// The overdue lists and the query windows show their rows on this view, directly or through
// the proxy that lays the layout's titles over the columns.
TEST_P(ReadOnlyTableTest, CtrlEndGoesToTheLastRowReadingWhatItNeeds)
{
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "through the titles' proxy" : "on the dataset's model");
        TSqlDataSet loans(&db());
        loans.SetSQL(u"SELECT Id, Code FROM Borrowinfo"_s);
        // Rows are read 100 at a time, paging on Id.
        loans.SetPaging(u"Id"_s, kPage);
        loans.Open();
        TDataSource source(&loans);
        TDataSetModel model(&source);
        TTitleProxyModel titles;
        titles.setSourceModel(&model);
        QWidget form;
        form.resize(400, 300);
        QTableView* view = NewReadOnlyTable(&form, "DBGrid1");
        view->setGeometry(0, 0, 400, 300);
        view->setModel(titled ? static_cast<QAbstractItemModel*>(&titles) : &model);
        // Binds the selection so that moving the view's current row moves the dataset's record,
        // which the RecNo checks rely on.
        model.bindSelectionModel(view->selectionModel());
        ShowActive(form);
        view->setFocus();
        ASSERT_LT(model.rowCount(), kRows) << "the list starts with its first page";

        bool waited = false;
        // Records whether the wait cursor is set when rows arrive; the last insertion decides the
        // value.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&waited] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            waited = cursor && cursor->shape() == Qt::WaitCursor;
        });
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(model.rowCount(), kRows);
        EXPECT_EQ(view->currentIndex().row(), kRows - 1);
        // RecNo counts from 1, so the last of 2500 rows is 2500 while the view's row is 2499.
        EXPECT_EQ(loans.RecNo(), kRows);
        EXPECT_EQ(loans.FieldByName(u"Code"_s)->AsString(), LoanCode(kRows));
        EXPECT_TRUE(waited) << "the rows are read under the wait cursor";
        // The override cursor is removed once the read is done.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(loans.RecNo(), 1);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(loans.RecNo(), kRows) << "a second Ctrl+End, with every row read";
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'\n').toStdString();
        // Takes the model off the view before this iteration's locals are destroyed.
        view->setModel(nullptr);
    }
}

} // namespace

// Runs the fixture's tests once for each database engine.
ZERDO_INSTANTIATE_ENGINES(ReadOnlyTableTest);
