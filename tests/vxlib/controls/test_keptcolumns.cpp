// A table view's kept columns: built while the data is closed, shown when it opens, and kept
// with the operator's widths and order while the model is reset.

#include "uDataSetModel.h"
#include "uLayoutGrid.h"
#include "uVxMemTable.h"

#include "QtPrinters.h"

#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace {
// The members are built in declaration order, with each one taking a pointer to an earlier one,
// and destroyed in reverse, so their order must stay as it is.
struct Fixture {
    TVxMemTable table;
    TDataSource source{&table};
    TDataSetModel model{&source};
    QTableView view;
    TKeptColumnsLayout layout{&view, &model};

    Fixture()
    {
        table.FieldDefs().Add(QStringLiteral("Code"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        // The fields are defined but the table is not opened here, so the view has no columns
        // until open() is called.
        table.FieldDefs().Add(QStringLiteral("Price"), ftCurrency);
        view.resize(500, 300);
    }
    void open()
    {
        table.Open();
        table.AppendRecord({QStringLiteral("B1"), QStringLiteral("数据库"), QStringLiteral("20")});
    }
    // "field|title|width" of the columns the view shows, left to right.
    QStringList shown() const
    {
        QStringList out;
        const QHeaderView* h = view.horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            // Visual positions are mapped to logical sections, so the list follows any column
            // moves the operator has made; hidden sections are skipped.
            const int s = h->logicalIndex(v);
            if (h->isSectionHidden(s))
                continue;
            // The field name is read from the dataset model's FieldNameRole, and the title through
            // the model the view shows.
            out << model.headerData(s, Qt::Horizontal, TDataSetModel::FieldNameRole).toString() + u'|' +
                       view.model()->headerData(s, Qt::Horizontal).toString() + u'|' + QString::number(view.columnWidth(s));
        }
        return out;
    }
    void add(const QString& field, const QString& title, int width)
    {
        ASSERT_TRUE(layout.AddColumn(field)) << field.toStdString();
        // Title and width go to the newest column, at index ColumnCount() - 1.
        layout.SetColumnTitle(layout.ColumnCount() - 1, title, Qt::AlignCenter);
        layout.SetColumnWidth(layout.ColumnCount() - 1, width);
    }
};
} // namespace

TEST(KeptColumns, ColumnsBuiltWhileTheDataIsClosedShowWhenItOpens)
{
    Fixture f;
    f.add(QStringLiteral("Price"), QStringLiteral("价格"), 50);
    f.add(QStringLiteral("Code"), QStringLiteral("编号"), 90);
    // While the table is closed, an unknown field is still accepted and counted, but after opening
    // only the two real fields show.
    f.add(QStringLiteral("Missing"), QStringLiteral("无此字段"), 40);
    EXPECT_EQ(f.layout.ColumnCount(), 3);
    EXPECT_TRUE(f.shown().isEmpty());

    f.open();
    EXPECT_EQ(f.shown(), (QStringList{QStringLiteral("Price|价格|50"), QStringLiteral("Code|编号|90")}));
    // With the fields known, a field the data lacks is refused, and a field shows once.
    EXPECT_FALSE(f.layout.AddColumn(QStringLiteral("Other")));
    // "code" is refused because Code is already a column, so field names are matched in any case.
    EXPECT_FALSE(f.layout.AddColumn(QStringLiteral("code")));
    EXPECT_EQ(f.layout.ColumnCount(), 3);
}

TEST(KeptColumns, TheOperatorsWidthsAndOrderOutliveClosingAndReopening)
{
    Fixture f;
    f.open();
    f.add(QStringLiteral("Code"), QStringLiteral("编号"), 90);
    f.add(QStringLiteral("Name"), QStringLiteral("书名"), 150);
    f.add(QStringLiteral("Price"), QStringLiteral("价格"), 50);
    QHeaderView* h = f.view.horizontalHeader();
    // Price is logical column 2 and is moved to visual position 0.
    h->moveSection(h->visualIndex(2), 0);   // Price first
    // Logical column 1 is Name, the second column added.
    f.view.setColumnWidth(1, 200);          // Name wider

    const QStringList expected{QStringLiteral("Price|价格|50"), QStringLiteral("Code|编号|90"), QStringLiteral("Name|书名|200")};
    EXPECT_EQ(f.shown(), expected);
    // Closing the table empties the view; reopening brings back the operator's order and widths
    // from the kept layout.
    f.table.Close();
    EXPECT_TRUE(f.shown().isEmpty());
    f.open();
    EXPECT_EQ(f.shown(), expected);
    // The layout's own column order follows the operator's move, so column 0 is Price and column 2
    // is Name at 200.
    EXPECT_EQ(f.layout.ColumnField(0), QStringLiteral("Price"));
    EXPECT_EQ(f.layout.ColumnWidth(2), 200);

    // Clearing the columns while the data is open leaves the view showing nothing.
    f.layout.ClearColumns();
    EXPECT_EQ(f.layout.ColumnCount(), 0);
    EXPECT_TRUE(f.shown().isEmpty());
}
