// The lookup-table editor on both engines: columns from the table's layout rows (none without
// them), the Enter walk that posts and appends, F4 without a question and Delete with one, the
// table buttons, and the refusal of a value too long for its column.

#include "AppDbTest.h"
#include "uDataSetModel.h"
#include "uFirstData.h"
#include "uSqlDataSet.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
class LookupTest : public AppDbTest {
protected:
    QStringList values(const QString& table)
    {
        QStringList out;
        auto q = db().exec(u"SELECT Code FROM %1 ORDER BY Id"_s.arg(table));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    static QStringList titles(const TFrmFirstData& w)
    {
        QStringList out;
        const QHeaderView* h = w.DBGrid1->horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (const int s = h->logicalIndex(v); !h->isSectionHidden(s))
                out << w.DBGrid1->model()->headerData(s, Qt::Horizontal).toString();
        return out;
    }
    // Types a value into the current cell and presses Enter in its editor.
    static void typeCell(TFrmFirstData& w, const QString& text)
    {
        w.DBGrid1->setFocus();
        w.DBGrid1->edit(w.DBGrid1->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};
} // namespace

TEST_P(LookupTest, EnterPostsTheRowAndAppendsTheNextWhileAnEmptyCodeStays)
{
    db().exec(u"INSERT INTO Booksupplier (Code) VALUES ('新华书店')"_s);
    TFrmFirstData w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), u"图书词库"_s);
    EXPECT_EQ(w.CurrentTable, u"Booksupplier"_s);
    EXPECT_EQ(w.LbTitle->text(), u"代理商"_s);
    EXPECT_EQ(titles(w), QStringList{u"代理商"_s});
    EXPECT_EQ(w.AdoqData->RecordCount(), 1);

    w.BtAdd->click();
    EXPECT_EQ(w.AdoqData->State(), dsInsert);
    typeCell(w, u"外文书店"_s);
    // Posted, and a new empty row waits at the end.
    EXPECT_EQ(values(u"Booksupplier"_s), (QStringList{u"新华书店"_s, u"外文书店"_s}));
    EXPECT_EQ(w.AdoqData->State(), dsInsert);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 2);
    // Enter on the empty row posts nothing.
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(w.AdoqData->State(), dsInsert);
    EXPECT_EQ(values(u"Booksupplier"_s).size(), 2);
    // F3 posts nothing while the Code is empty either.
    QTest::keyClick(w.DBGrid1, Qt::Key_F3);
    EXPECT_EQ(values(u"Booksupplier"_s).size(), 2);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(LookupTest, EnterMovesThroughTheColumnsOfTheLayoutInTheirOrder)
{
    // A second layout row before the value: Enter walks through both, then posts.
    db().exec(u"INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, ColumnsLength, IsKey, IsVisible) "
              "VALUES ('BookSize', 'Id', '序号', 0, 40, ?, ?)"_s,
              {false, false});
    TFrmFirstData w;
    ShowActive(w);
    w.TableButton(u"BookSize"_s)->click();
    EXPECT_EQ(titles(w), (QStringList{u"序号"_s, u"尺寸"_s}));
    // F2 at the window appends, as in the grid.
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.AdoqData->State(), dsInsert);
    const int idColumn = w.DBGrid1Model->columnOfField(u"Id"_s);
    const int codeColumn = w.DBGrid1Model->columnOfField(u"Code"_s);
    EXPECT_EQ(w.DBGrid1->currentIndex().column(), idColumn);
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(w.DBGrid1->currentIndex().column(), codeColumn);
    typeCell(w, u"16开"_s);
    EXPECT_EQ(values(u"BookSize"_s), QStringList{u"16开"_s});
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(w.DBGrid1->currentIndex().column(), idColumn);
}

TEST_P(LookupTest, F4DeletesWithoutAQuestionAndDeleteAsksFirst)
{
    for (const char* v : {"一楼", "二楼", "三楼"})
        db().exec(u"INSERT INTO Bookposi (Code) VALUES (?)"_s, {QString::fromUtf8(v)});
    TFrmFirstData w;
    ShowActive(w);
    w.TableButton(u"Bookposi"_s)->click();
    EXPECT_EQ(w.LbTitle->text(), u"架位"_s);
    EXPECT_EQ(titles(w), QStringList{u"架位"_s});
    ASSERT_TRUE(w.AdoqData->Locate(u"Code"_s, u"二楼"_s));
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_F4);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(values(u"Bookposi"_s), (QStringList{u"一楼"_s, u"三楼"_s}));

    seam.answers = {mbCancel};
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(seam.texts(), QStringList{u"是否删除此记录？"_s});
    EXPECT_EQ(seam.shown.first().caption, u"询问"_s);
    EXPECT_EQ(values(u"Bookposi"_s).size(), 2);
    seam.answers = {mbOk};
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(values(u"Bookposi"_s).size(), 1);
}

TEST_P(LookupTest, ATableWithoutLayoutRowsShowsNoColumns)
{
    db().exec(u"DELETE FROM TableStructure WHERE TableCode = 'Bookattch'"_s);
    db().exec(u"INSERT INTO Bookattch (Code) VALUES ('光盘')"_s);
    TFrmFirstData w;
    ShowActive(w);
    w.TableButton(u"Bookattch"_s)->click();
    EXPECT_EQ(w.CurrentTable, u"Bookattch"_s);
    EXPECT_TRUE(titles(w).isEmpty());
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(LookupTest, AValueTooLongForItsColumnIsRefusedNamingTheColumnAndStaysForCorrection)
{
    TFrmFirstData w;
    ShowActive(w);
    w.TableButton(u"BookLang"_s)->click();
    w.BtAdd->click();
    typeCell(w, QString(51, u'语'));
    EXPECT_EQ(seam.texts(), QStringList{u"输入的语系超过50个字符！"_s});
    EXPECT_EQ(w.AdoqData->State(), dsInsert);
    EXPECT_TRUE(values(u"BookLang"_s).isEmpty());
    // F3 refuses it alike.
    seam.clear();
    w.BtSave->click();
    EXPECT_EQ(seam.texts(), QStringList{u"输入的语系超过50个字符！"_s});
    EXPECT_EQ(w.AdoqData->State(), dsInsert);
    EXPECT_TRUE(values(u"BookLang"_s).isEmpty());
    // Corrected, Enter posts it.
    seam.clear();
    typeCell(w, u"中文"_s);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(values(u"BookLang"_s), QStringList{u"中文"_s});
}

ZERDO_INSTANTIATE_ENGINES(LookupTest);
