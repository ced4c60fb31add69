// The model adapter in a QTableView: it follows inserts, deletes, edits, moves, scrolls and
// resets of the dataset, and keeps the current row in step both ways. QAbstractItemModelTester
// checks the model's signals against its counts.

#include "uDataSetModel.h"
#include "uVxMemTable.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
struct Fixture {
    // The table is declared before source, so it is already built when source is constructed
    // pointing at it.
    TVxMemTable table;
    TDataSource source{&table};
    TDataSetModel model;
    QTableView view;
    std::unique_ptr<QAbstractItemModelTester> tester;

    Fixture()
    {
        table.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Paid"), ftBoolean);
        table.FieldDefs().Add(QStringLiteral("Fee"), ftCurrency);
        table.IndexDefs().Add(QStringLiteral("ixName"), QStringLiteral("Name"));
        table.Open();
        for (int i = 1; i <= 5; ++i)
            table.AppendRecord({i, QStringLiteral("n%1").arg(i), i % 2 == 0, QStringLiteral("%1.5").arg(i)});
        table.First();
        model.setDataSource(&source);
        // The tester is created after the source is set and before the view, so it checks every
        // model signal from then on and aborts on the first mismatch.
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        view.setModel(&model);
        // Binding the selection model keeps the view's current row and the dataset cursor in step
        // in both directions.
        model.bindSelectionModel(view.selectionModel());
        view.resize(400, 300);
        view.show();
    }
    QString cell(int row, int col) { return model.data(model.index(row, col)).toString(); }
    QStringList names()
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << cell(r, 1);
        return out;
    }
};
} // namespace

TEST(DataSetModel, ShowsFieldsAndValues)
{
    Fixture f;
    EXPECT_EQ(f.model.rowCount(), 5);
    EXPECT_EQ(f.model.columnCount(), 4);
    EXPECT_EQ(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    f.table.FieldByName(QStringLiteral("Name"))->SetDisplayLabel(QStringLiteral("姓名"));
    EXPECT_EQ(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    EXPECT_EQ(f.cell(2, 1), QStringLiteral("n3"));
    EXPECT_EQ(f.cell(2, 3), QStringLiteral("3.50"));
    // The boolean column answers CheckStateRole. Row 1 holds id 2, which is even, so it is
    // Checked.
    EXPECT_EQ(f.model.data(f.model.index(1, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(f.model.data(f.model.index(2, 2), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Numeric columns report right alignment.
    EXPECT_TRUE((f.model.data(f.model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight));
    // Reading other rows leaves the cursor alone.
    EXPECT_EQ(f.table.RecNo(), 1);
    // A hidden field drops its column. setFieldNames then picks columns by name without case and
    // in the order given, so Name becomes column 0.
    f.table.FieldByName(QStringLiteral("Paid"))->SetVisible(false);
    EXPECT_EQ(f.model.columnCount(), 3);
    f.model.setFieldNames({QStringLiteral("name"), QStringLiteral("Id")});
    EXPECT_EQ(f.model.columnCount(), 2);
    EXPECT_EQ(f.cell(0, 0), QStringLiteral("n1"));
}

TEST(DataSetModel, ShowsAnotherOpenDataSetPutOnItsSourceWithItsOwnColumns)
{
    Fixture f;
    TVxMemTable other;
    other.FieldDefs().Add(QStringLiteral("Code"), ftString, 10);
    other.FieldDefs().Add(QStringLiteral("Title"), ftString, 20);
    other.Open();
    other.FieldByName(QStringLiteral("Title"))->SetDisplayLabel(QStringLiteral("书名"));
    // Switching the source's dataset rebuilds the columns and headers from the new dataset's
    // fields, starting with no rows.
    f.source.SetDataSet(&other);
    EXPECT_EQ(f.model.columnCount(), 2);
    EXPECT_EQ(f.model.rowCount(), 0);
    EXPECT_EQ(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("书名"));
    // Each record shows as it is added.
    other.AppendRecord({QStringLiteral("B1"), QStringLiteral("甲")});
    other.AppendRecord({QStringLiteral("B2"), QStringLiteral("乙")});
    EXPECT_EQ(f.model.rowCount(), 2);
    EXPECT_EQ(f.cell(1, 0), QStringLiteral("B2"));
    EXPECT_EQ(f.cell(1, 1), QStringLiteral("乙"));
    // And back: the first table's columns and rows again.
    f.source.SetDataSet(&f.table);
    EXPECT_EQ(f.model.columnCount(), 4);
    EXPECT_EQ(f.names(), (QStringList{u"n1"_s, u"n2"_s, u"n3"_s, u"n4"_s, u"n5"_s}));
}

TEST(DataSetModel, FollowsInsertsDeletesAndEdits)
{
    Fixture f;
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);

    // RecNo counts from 1, so record 3 is model row 2. Insert emits rowsInserted at row 2, and the
    // vertical header marks that row with "*".
    f.table.SetRecNo(3);
    f.table.Insert();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 2);
    EXPECT_EQ(f.model.rowCount(), 6);
    EXPECT_EQ(f.model.headerData(2, Qt::Vertical).toString(), QStringLiteral("*"));
    f.table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("new"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(f.cell(2, 1), QStringLiteral("new"));
    // In an unsorted table the posted row keeps the position where it was inserted.
    f.table.Post();
    EXPECT_EQ(f.model.rowCount(), 6);
    EXPECT_EQ(f.names(), (QStringList{u"n1"_s, u"n2"_s, u"new"_s, u"n3"_s, u"n4"_s, u"n5"_s}));

    // Cancelled insert: the row goes away again.
    f.table.Append();
    EXPECT_EQ(f.model.rowCount(), 7);
    f.table.Cancel();
    EXPECT_EQ(f.model.rowCount(), 6);
    EXPECT_EQ(removed.count(), 1);

    // Delete.
    ASSERT_TRUE(f.table.Locate(QStringLiteral("Name"), QStringLiteral("n2")));
    f.table.Delete();
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(removed.last().at(1).toInt(), 1);
    EXPECT_EQ(f.names(), (QStringList{u"n1"_s, u"new"_s, u"n3"_s, u"n4"_s, u"n5"_s}));

    // Edit.
    changed.clear();
    // After the deletion, Id 4 sits at row 3. Editing it emits dataChanged and never resets the
    // model.
    ASSERT_TRUE(f.table.Locate(QStringLiteral("Id"), 4));
    f.table.Edit();
    f.table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("four"));
    f.table.Post();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(f.cell(3, 1), QStringLiteral("four"));
    EXPECT_EQ(resets.count(), 0);
}

TEST(DataSetModel, FollowsMovesInASortedIndexAndResets)
{
    Fixture f;
    // Under the Name index, renaming n1 to "z" moves it from first to last with one rowsMoved.
    f.table.SetIndexName(QStringLiteral("ixName"));
    EXPECT_EQ(f.names(), (QStringList{u"n1"_s, u"n2"_s, u"n3"_s, u"n4"_s, u"n5"_s}));
    QSignalSpy moved(&f.model, &QAbstractItemModel::rowsMoved);
    f.table.First();
    f.table.Edit();
    f.table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("z"));
    f.table.Post();
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(f.names(), (QStringList{u"n2"_s, u"n3"_s, u"n4"_s, u"n5"_s, u"z"_s}));
    // A filter resets the model.
    QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
    // The filter keeps ids above 2. "z" has id 1, so only n3, n4 and n5 remain.
    f.table.SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName(QStringLiteral("Id"))->AsInteger() > 2; });
    f.table.SetFiltered(true);
    EXPECT_GE(resets.count(), 1);
    EXPECT_EQ(f.names(), (QStringList{u"n3"_s, u"n4"_s, u"n5"_s}));
    // A closed dataset shows neither rows nor columns, and reopening restores all four columns.
    f.table.Close();
    EXPECT_EQ(f.model.rowCount(), 0);
    EXPECT_EQ(f.model.columnCount(), 0);
    f.table.Open();
    EXPECT_EQ(f.model.columnCount(), 4);
}

TEST(DataSetModel, CurrentRowFollowsBothWays)
{
    Fixture f;
    QSignalSpy current(&f.model, &TDataSetModel::currentRowChanged);
    // RecNo 4 is row 3. The model emits currentRowChanged and moves the view's current index to
    // that row.
    f.table.SetRecNo(4);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(current.last().at(0).toInt(), 3);
    EXPECT_EQ(f.view.selectionModel()->currentIndex().row(), 3);
    // Setting the view's current index to row 1 moves the dataset cursor to RecNo 2.
    f.view.selectionModel()->setCurrentIndex(f.model.index(1, 1), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(f.table.RecNo(), 2);
    f.table.Last();
    EXPECT_EQ(f.view.selectionModel()->currentIndex().row(), 4);
}

TEST(DataSetModel, EditsThroughTheModel)
{
    Fixture f;
    f.model.setEditable(true);
    EXPECT_TRUE(f.model.flags(f.model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    // setData moves the cursor to the cell's row (RecNo 3) and posts, so the dataset is back in
    // browse state.
    EXPECT_TRUE(f.model.setData(f.model.index(2, 1), QStringLiteral("edited")));
    EXPECT_EQ(f.table.RecNo(), 3);
    EXPECT_EQ(f.table.State(), dsBrowse);
    EXPECT_EQ(f.table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("edited"));
    // Text the field refuses makes setData return false, stores the field's message in lastError,
    // and leaves the dataset in browse state.
    EXPECT_FALSE(f.model.setData(f.model.index(2, 0), QStringLiteral("abc")));
    EXPECT_EQ(f.model.lastError(), QStringLiteral("字段“Id”的值“abc”不是有效的整数"));
    EXPECT_EQ(f.table.State(), dsBrowse);
    // A check state written to the boolean column sets the field to true.
    EXPECT_TRUE(f.model.setData(f.model.index(0, 2), Qt::Checked, Qt::CheckStateRole));
    f.table.First();
    EXPECT_TRUE(f.table.FieldByName(QStringLiteral("Paid"))->AsBoolean());
    // A read-only table removes the editable flag even though the model is editable.
    f.table.SetReadOnly(true);
    EXPECT_FALSE(f.model.flags(f.model.index(0, 1)).testFlag(Qt::ItemIsEditable));
}
