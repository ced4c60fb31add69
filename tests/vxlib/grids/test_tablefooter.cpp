// The footer row under a table view: texts, sums and counts by field, following the rows as
// they change and standing under their columns as the operator moves them.

#include "RecordingDevice.h"
#include "uDataSetModel.h"
#include "uTableFooter.h"
#include "uVxMemTable.h"

#include "QtPrinters.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// Members are declared in build order: the table, then the source over it, then the model over the
// source. The footer is made in the constructor, after the view has its model.
struct Fixture {
    TVxMemTable table;
    TDataSource source{&table};
    TDataSetModel model{&source};
    QWidget window;
    QTableView* view = new QTableView(&window);
    TTableFooter* footer;

    Fixture()
    {
        table.FieldDefs().Add(QStringLiteral("Code"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Fee"), ftCurrency);
        table.FieldDefs().Add(QStringLiteral("Qty"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("Days"), ftFloat);
        table.Open();
        view->setModel(&model);
        // The footer gets the view it follows and is laid out below it.
        footer = new TTableFooter(view, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addWidget(footer);
        window.resize(500, 300);
    }
    void add(const char* code, const QVariant& fee, const QVariant& qty, const QVariant& days)
    {
        table.AppendRecord({QString::fromLatin1(code), fee, qty, days});
    }
    // Reads the four footers under names in mixed case ("code", "FEE"), which tests that lookup
    // ignores case.
    QStringList texts() const
    {
        QStringList out;
        for (const char* f : {"code", "FEE", "Qty", "Days"})
            out << footer->FieldText(QString::fromLatin1(f));
        return out;
    }
};
} // namespace

TEST(TableFooter, ShowsLabelsSumsAndCountsThatFollowTheRows)
{
    Fixture f;
    f.footer->SetFooterText(QStringLiteral("Code"), QStringLiteral("合计"));
    f.footer->SetFooterSum(QStringLiteral("Fee"));
    f.footer->SetFooterCount(QStringLiteral("qty"));
    f.footer->SetFooterSum(QStringLiteral("Days"));
    // Empty table: the currency sum shows "0.00", the count "0" and the float sum "0".
    EXPECT_EQ(f.texts(), (QStringList{QStringLiteral("合计"), QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("0")}));

    // Money adds up exactly; null cells add nothing; a whole sum of real numbers shows whole.
    f.add("A", QStringLiteral("0.1"), 1, 1.5);
    f.add("B", QStringLiteral("0.2"), 2, QVariant());
    f.add("C", QVariant(), 3, 2.5);
    // Fee: 0.1 + 0.2 gives "0.30" with no rounding drift, and C's null adds nothing. Qty counts 3
    // rows. Days: 1.5 + 2.5 = 4 shows "4".
    EXPECT_EQ(f.texts(), (QStringList{QStringLiteral("合计"), QStringLiteral("0.30"), QStringLiteral("3"), QStringLiteral("4")}));

    f.table.First();
    f.table.Edit();
    f.table.FieldByName(QStringLiteral("Fee"))->SetAsString(QStringLiteral("10.005"));
    f.table.FieldByName(QStringLiteral("Days"))->SetAsFloat(1.25);
    f.table.Post();
    // Row A now has Fee 10.005. 10.005 + 0.2 = 10.205, shown as "10.21". Days: 1.25 + 2.5 = 3.75.
    EXPECT_EQ(f.texts(), (QStringList{QStringLiteral("合计"), QStringLiteral("10.21"), QStringLiteral("3"), QStringLiteral("3.75")}));

    // Deletes the current row A. Fee goes back to 0.2, the count to 2, and Days to 2.5, shown as
    // "2.50".
    f.table.Delete();
    EXPECT_EQ(f.texts(), (QStringList{QStringLiteral("合计"), QStringLiteral("0.20"), QStringLiteral("2"), QStringLiteral("2.50")}));

    // The text column aligns left and the currency column aligns right.
    EXPECT_EQ(f.footer->ColumnAlignment(0), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(f.footer->ColumnAlignment(1), Qt::AlignRight | Qt::AlignVCenter);
    f.footer->ClearFooter();
    // After clearing, every one of the four fields reads as an empty string.
    EXPECT_EQ(f.texts(), QStringList(4));
}

TEST(TableFooter, IntegerColumnsSumAsWholeNumbers)
{
    Fixture f;
    f.footer->SetFooterSum(QStringLiteral("Qty"));
    // Each value fits a 32-bit int, but their sum 4000000000 is above 2147483647, so the total
    // must be kept in a wider type.
    f.add("A", QVariant(), 2000000000, QVariant());
    f.add("B", QVariant(), 2000000000, QVariant());
    EXPECT_EQ(f.footer->FieldText(QStringLiteral("Qty")), QStringLiteral("4000000000"));
}

TEST(TableFooter, PaintsEachTextUnderItsColumnWhereverTheColumnMoved)
{
    Fixture f;
    f.footer->SetFooterText(QStringLiteral("Code"), QStringLiteral("合计"));
    f.footer->SetFooterSum(QStringLiteral("Fee"));
    f.add("A", QStringLiteral("12.5"), 1, 1.0);
    f.view->setColumnWidth(0, 70);
    f.view->setColumnWidth(1, 90);
    QHeaderView* h = f.view->horizontalHeader();
    // Fee moves to visual position 0 while keeping its 90-pixel width, so the first 90 pixels of
    // cells belong to Fee.
    h->moveSection(h->visualIndex(1), 0);   // Fee first
    f.window.show();

    TRecordingDevice device(f.footer->size());
    f.footer->render(&device);
    const auto items = device.items(0);
    ASSERT_EQ(items.size(), 2);
    // Where the view's cells start, relative to the footer.
    const int left = f.view->viewport()->mapTo(&f.window, QPoint()).x() - f.footer->mapTo(&f.window, QPoint()).x();
    // The two painted items are matched by text, since their paint order is not assumed.
    const auto& sum = items[0].text == QStringLiteral("12.50") ? items[0] : items[1];
    const auto& label = items[0].text == QStringLiteral("合计") ? items[0] : items[1];
    EXPECT_EQ(sum.text, QStringLiteral("12.50"));
    EXPECT_EQ(label.text, QStringLiteral("合计"));
    // The sum is right-aligned and ends 3 pixels before Fee's right edge, at 90. The label starts
    // 3 pixels into Code, which begins at 90.
    EXPECT_NEAR(sum.pos.x() + sum.width, left + 90 - 3, 1.0);   // right in the first column
    EXPECT_NEAR(label.pos.x(), left + 90 + 3, 1.0);             // left in the second
}
