// The DB grid's chart window: the columns it offers, both ways with their messages, the values
// way two compares, and the grid left on its record.

#include "../vxlib/grids/DBGridFixture.h"
#include "uVXChart.h"
#include "uVXdbgridChart.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Converts UTF-8 literals to a QStringList so the Chinese texts compare as QStrings.
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Checks every item whose text matches exactly; a text that is absent changes nothing.
void check(QListWidget* list, const QString& text)
{
    for (QListWidgetItem* i : list->findItems(text, Qt::MatchExactly))
        i->setCheckState(Qt::Checked);
}

class GridChartTest : public DBGridFixture {
protected:
    void SetUp() override
    {
        DBGridFixture::SetUp();
        fill(strings({"甲", "乙", "丙"}));   // Price 1.5, 3, 4.5
        show();
        // Leaves the second record current, so later tests can see that charting moves the grid
        // off it or not.
        table.First();
        table.Next();   // the grid stands on 乙
        // The chart is built only after the table is positioned and the grid shown, so its lists
        // are filled from the shown columns.
        chart = std::make_unique<TFrmdbGridChart>(grid, &form);
        ShowActive(*chart);
    }
    void TearDown() override
    {
        // The chart is destroyed before the fixture's teardown, so it never outlives the grid it
        // was built over.
        chart.reset();
        DBGridFixture::TearDown();
    }
    QList<double> pieValues() const
    {
        QList<double> out;
        // Gives values only for a single pie series; any other chart yields an empty list.
        if (chart->Chart->series().size() == 1)
            if (auto* pie = qobject_cast<QPieSeries*>(chart->Chart->series().first()))
                for (const QPieSlice* s : pie->slices())
                    out << s->value();
        return out;
    }
    std::unique_ptr<TFrmdbGridChart> chart;
};

TEST_F(GridChartTest, OffersTheShownColumnsAndTheNumericOnesToChart)
{
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("图形分析表"));
    // X offers every shown column, while both value lists offer only the numeric ones, Id and
    // Price.
    EXPECT_EQ(items(chart->lbx1X), strings({"Id", "Name", "Price", "Flag"}));
    EXPECT_EQ(items(chart->lbx1Y), strings({"Id", "Price"}));
    EXPECT_EQ(items(chart->lbxCurr), strings({"Id", "Price"}));
    EXPECT_EQ(chart->cbxGType1->currentText(), QStringLiteral("柱形"));
    EXPECT_EQ(chart->cbxGType->currentText(), QStringLiteral("饼形"));
    EXPECT_EQ(chart->cbxData->currentText(), QStringLiteral("最后一行"));
    EXPECT_EQ(chart->Notebook->currentIndex(), 0);
    EXPECT_EQ(chart->Chart->title(), QStringLiteral("图形分析"));
}

TEST_F(GridChartTest, WayOneDrawsEachCheckedColumnOverTheRowsLabelledByX)
{
    // With no X chosen, the X message comes first; row 1 of lbx1X is Name.
    QTest::mouseClick(chart->BtnOK1, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请设置X坐标字段"));
    chart->lbx1X->setCurrentRow(1);   // Name
    QTest::mouseClick(chart->BtnOK1, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请设置Y坐标字段"));

    check(chart->lbx1Y, QStringLiteral("Price"));
    // Price totals 9, so the legend shares are 1.5/9 = 16.67%, 3/9 = 33.33% and 4.5/9 = 50% for
    // every kind.
    for (const char* kind : {"柱形", "线形", "饼形"}) {
        seam.clear();
        // Resetting to page 0 first means the check for index 1 proves this click switched pages.
        chart->Notebook->setCurrentIndex(0);
        chart->cbxGType1->setCurrentText(QString::fromUtf8(kind));
        QTest::mouseClick(chart->BtnOK1, Qt::LeftButton);
        EXPECT_TRUE(seam.shown.isEmpty()) << kind;
        EXPECT_EQ(chart->Notebook->currentIndex(), 1) << kind;
        EXPECT_EQ(ChartLegendTexts(chart->Chart), strings({"甲 16.67%", "乙 33.33%", "丙 50%"})) << kind;
        for (const QAbstractAxis* a : chart->Chart->axes())
            EXPECT_FALSE(a->isVisible()) << kind;
    }
    // Two columns: a series each, named by its caption.
    check(chart->lbx1Y, QStringLiteral("Id"));
    chart->cbxGType1->setCurrentText(QStringLiteral("柱形"));
    QTest::mouseClick(chart->BtnOK1, Qt::LeftButton);
    EXPECT_EQ(ChartLegendTexts(chart->Chart), strings({"Id", "Price"}));
    // Without axes the labels still stand under the points.
    auto* x = qobject_cast<QBarCategoryAxis*>(chart->Chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->isVisible());
    EXPECT_FALSE(x->isLineVisible());
    EXPECT_EQ(x->categories(), strings({"甲", "乙", "丙"}));
    // A kind the box does not offer draws nothing and says nothing.
    seam.clear();
    chart->cbxGType1->setCurrentText(QStringLiteral("圆环"));
    QTest::mouseClick(chart->BtnOK1, Qt::LeftButton);
    EXPECT_TRUE(chart->Chart->series().isEmpty());
    EXPECT_TRUE(seam.shown.isEmpty());
    // Drawing leaves the grid on its current record.
    EXPECT_EQ(name(), QStringLiteral("乙"));
    // 上一页 returns to the settings.
    QTest::mouseClick(chart->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(chart->Notebook->currentIndex(), 0);
}

TEST_F(GridChartTest, AYColumnNoLongerInTheGridIsSkipped)
{
    chart->lbx1X->setCurrentRow(1);
    check(chart->lbx1Y, QStringLiteral("Price"));
    // Column 2 is Price. Renaming its caption after Price was checked makes the checked item match
    // no column, so Y counts as unset.
    grid->Columns().Items(2)->Title()->SetCaption(QStringLiteral("价格"));
    QTest::mouseClick(chart->BtnOK1, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请设置Y坐标字段"));
}

TEST_F(GridChartTest, WayTwoComparesTheCheckedColumnsAndLeavesTheGridOnItsRecord)
{
    check(chart->lbxCurr, QStringLiteral("Id"));
    check(chart->lbxCurr, QStringLiteral("Price"));
    // Checked items alone are not enough: without a selected item in lbxCurr the click warns and
    // the settings page stays.
    QTest::mouseClick(chart->BtnOK2, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请选择比较字段"));
    EXPECT_EQ(chart->Notebook->currentIndex(), 0);
    chart->lbxCurr->item(0)->setSelected(true);

    struct Case {
        const char* data;
        QList<double> values;   // Id, Price
    };
    // Ids are 1, 2 and 3. The last row gives 3 and 4.5, the current row (乙) gives 2 and 3, and the
    // total gives 6 and 9; an unknown data choice gives zeros.
    const Case cases[] = {
        {"最后一行", {3, 4.5}}, {"当前行", {2, 3}}, {"合计", {6, 9}}, {"别的", {0, 0}},
    };
    for (const Case& c : cases) {
        chart->cbxData->setCurrentText(QString::fromUtf8(c.data));
        QTest::mouseClick(chart->BtnOK2, Qt::LeftButton);
        EXPECT_EQ(chart->Notebook->currentIndex(), 1) << c.data;
        EXPECT_EQ(pieValues(), c.values) << c.data;
        EXPECT_EQ(ChartLegendTexts(chart->Chart).size(), 2) << c.data;
        EXPECT_EQ(name(), QStringLiteral("乙")) << c.data;
    }
    // A kind the box does not offer ends the handler: the chart stays as it was.
    chart->cbxGType->setCurrentText(QStringLiteral("圆环"));
    chart->cbxData->setCurrentText(QStringLiteral("合计"));
    QTest::mouseClick(chart->BtnOK2, Qt::LeftButton);
    // The zeros left by the last loop case remain, showing the handler drew nothing new.
    EXPECT_EQ(pieValues(), (QList<double>{0, 0}));
}

TEST_F(GridChartTest, AGridWithoutNumericColumnsOffersNothingToChart)
{
    // Hiding columns 0 and 2 (Id and Price) leaves no numeric column shown. FormShow then refills
    // the lists.
    for (int i : {0, 2})
        grid->Columns().Items(i)->SetVisible(false);
    chart->FormShow();
    EXPECT_EQ(items(chart->lbx1X), strings({"Name", "Flag"}));
    EXPECT_TRUE(items(chart->lbx1Y).isEmpty());
    chart->lbx1X->setCurrentRow(0);
    // Even with an X chosen, the empty Y list still brings the Y message.
    QTest::mouseClick(chart->BtnOK1, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请设置Y坐标字段"));
}

} // namespace
