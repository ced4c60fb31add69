// Grid layouts: applying a layout code to a grid, saving a grid back, and the layout dialog.

#include "AppDbTest.h"
#include "uGridLayout.h"
#include "uSetInterface.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>

namespace {
// Fixture run once per database engine. It holds a four-column model with one data row, a view,
// and a layout over both. It seeds five TableStructure rows under table code T1 that cover a shown
// column, a hidden column, a key column and a column that has no model field.
class GridLayoutTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // If the base setup skipped this engine or failed fatally, the database cannot be used, so
        // none of the rows below are seeded.
        if (IsSkipped() || HasFatalFailure())
            return;
        model.setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("CodeSet"), QStringLiteral("Name"),
                                         QStringLiteral("Price")});
        model.appendRow({new QStandardItem(QStringLiteral("B1")), new QStandardItem(QStringLiteral("上册")),
                         new QStandardItem(QStringLiteral("数据库")), new QStandardItem(QStringLiteral("20"))});
        // Every test applies layout code T1 to this layout, or saves it back from it.
        layout = std::make_unique<TTableViewLayout>(&view, &model);
        // "CodeSet" stands before "Code": each column must still get its own row.
        row(QStringLiteral("CodeSet"), QStringLiteral("卷册号"), 1, 60, true);
        // The field is stored as "code" while the model header is "Code". The tests expect the
        // grid to show the model's spelling and LayoutKeyField to return the stored one. This is
        // the only row with IsKey set.
        row(QStringLiteral("code"), QStringLiteral("图书编号"), 2, 90, true, true);
        row(QStringLiteral("Name"), QStringLiteral("中文名称"), 3, 150, true);
        // Price is not visible, so it gets no grid column, though the model keeps it.
        row(QStringLiteral("Price"), QStringLiteral("价格"), 4, 50, false);
        // This row is visible but matches no model column, so it adds no grid column and the
        // expected list stays at three.
        row(QStringLiteral("Missing"), QStringLiteral("无此字段"), 5, 50, true);
    }
    // Inserts one TableStructure row for T1. The bound list follows the SQL column order, so key
    // goes before visible even though the signature puts them the other way round.
    void row(const QString& field, const QString& caption, int order, int width, bool visible, bool key = false)
    {
        db().exec(QStringLiteral("INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, ColumnsLength, IsKey, IsVisible) "
                                 "VALUES ('T1', ?, ?, ?, ?, ?, ?)"),
                  {field, caption, order, width, key, visible});
    }
    // "field|title|width" of the shown columns, left to right.
    QStringList columns() const
    {
        QStringList out;
        // Walks the shown columns by position. The title is read through logicalIndex so that it
        // follows the header's visual order after sections are moved.
        for (int i = 0; i < layout->ColumnCount(); ++i) {
            const int section = view.horizontalHeader()->logicalIndex(i);
            out << layout->ColumnField(i) + u'|' + view.model()->headerData(section, Qt::Horizontal).toString() + u'|' +
                       QString::number(layout->ColumnWidth(i));
        }
        return out;
    }
    int width(const QString& field) { return db().scalar(QStringLiteral("SELECT ColumnsLength FROM TableStructure WHERE TableCode = 'T1' AND ColumnsCode = ?"), {field}).toInt(); }
    int order(const QString& field) { return db().scalar(QStringLiteral("SELECT TableOrder FROM TableStructure WHERE TableCode = 'T1' AND ColumnsCode = ?"), {field}).toInt(); }

    // Members are destroyed in reverse order, so the layout goes before the view and the model it
    // points at.
    QStandardItemModel model;
    QTableView view;
    std::unique_ptr<TTableViewLayout> layout;
};
} // namespace

TEST_P(GridLayoutTest, AppliesVisibleRowsByExactFieldName)
{
    // Shown columns follow TableOrder: CodeSet (1), Code (2), Name (3).
    ApplyGridLayout(Db(), QStringLiteral("T1"), *layout);
    EXPECT_EQ(columns(), (QStringList{QStringLiteral("CodeSet|卷册号|60"), QStringLiteral("Code|图书编号|90"),
                                      QStringLiteral("Name|中文名称|150")}));
    EXPECT_EQ(LayoutKeyField(Db(), QStringLiteral("T1")), QStringLiteral("code"));
    // Headers are centred.
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // A code without rows gives a grid without columns.
    ApplyGridLayout(Db(), QStringLiteral("NONE"), *layout);
    // Applying an unknown code removes the columns T1 had put in place.
    EXPECT_EQ(layout->ColumnCount(), 0);
    EXPECT_TRUE(LayoutKeyField(Db(), QStringLiteral("NONE")).isEmpty());
}

TEST_P(GridLayoutTest, SavesWidthsAndTheOrderTheOperatorDragged)
{
    ApplyGridLayout(Db(), QStringLiteral("T1"), *layout);
    // Drag "Name" to the front and widen "Code".
    QHeaderView* h = view.horizontalHeader();
    // After the apply, Name sits at visual 2 (CodeSet, Code, Name), so moving it to 0 gives Name,
    // CodeSet, Code.
    h->moveSection(h->visualIndex(2), 0);
    // setColumnWidth takes a logical column, and logical 0 of the model is Code. This widens Code,
    // not Name, which is shown first.
    view.setColumnWidth(0, 120);
    SaveGridLayout(Db(), QStringLiteral("T1"), *layout);
    // Saved orders 1 to 3 follow the visual order left to right.
    EXPECT_EQ(order(QStringLiteral("Name")), 1);
    EXPECT_EQ(order(QStringLiteral("CodeSet")), 2);
    EXPECT_EQ(order(QStringLiteral("Code")), 3);
    EXPECT_EQ(order(QStringLiteral("Price")), 4);   // not shown: keeps its order
    EXPECT_EQ(width(QStringLiteral("Code")), 120);
    // A column that was not resized keeps its stored width.
    EXPECT_EQ(width(QStringLiteral("CodeSet")), 60);
    ApplyGridLayout(Db(), QStringLiteral("T1"), *layout);
    // Reapplying restores the dragged order from the saved rows.
    EXPECT_EQ(layout->ColumnField(0), QStringLiteral("Name"));
}

TEST_P(GridLayoutTest, DialogHidesAColumnAndCancelChangesNothing)
{
    ApplyGridLayout(Db(), QStringLiteral("T1"), *layout);
    // Starts as true so that the false result below must come from EditGridLayout.
    bool result = true;
    {
        // The queued step runs against the TFrmSetInterface dialog that EditGridLayout opens
        // modally.
        TModalScript script;
        script.then<TFrmSetInterface>([](TFrmSetInterface* dlg) {
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("界面设置"));
            // Row 2 is Name, at TableOrder 3. Clicking BitBtn2 then dismisses the dialog, so the
            // new width must not reach the table.
            dlg->DBGridEh1->item(2, 2)->setData(Qt::EditRole, 300);   // Name wider
            QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
        });
        result = EditGridLayout(QStringLiteral("T1"));
        // Checked while the script is still alive, so a step that never ran fails here.
        EXPECT_TRUE(script.finished());
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(width(QStringLiteral("Name")), 150);

    {
        TModalScript script;
        // Esc in the grid also ends the dialog with false.
        script.then<TFrmSetInterface>([](TFrmSetInterface* dlg) { QTest::keyClick(dlg->DBGridEh1, Qt::Key_Escape); });
        EXPECT_FALSE(EditGridLayout(QStringLiteral("T1")));
    }
    {
        TModalScript script;
        script.then<TFrmSetInterface>([](TFrmSetInterface* dlg) {
            // Row 0 is CodeSet. Unchecking column 1 marks it hidden, and BitBtn1 stores the change
            // and returns true.
            dlg->DBGridEh1->item(0, 1)->setCheckState(Qt::Unchecked);   // hide CodeSet
            QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        });
        EXPECT_TRUE(EditGridLayout(QStringLiteral("T1")));
    }
    ApplyGridLayout(Db(), QStringLiteral("T1"), *layout);
    // With CodeSet hidden, the layout shows only Code and Name.
    EXPECT_EQ(layout->ColumnField(0), QStringLiteral("Code"));
    EXPECT_EQ(layout->ColumnCount(), 2);
    EXPECT_EQ(model.columnCount(), 4);   // the field stays in the data
}

ZERDO_INSTANTIATE_ENGINES(GridLayoutTest);
