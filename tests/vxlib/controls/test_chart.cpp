// Charts of labelled values: each kind marks every point with its label and share, a series
// of zeros shows 0% (never "nan%"), several series name themselves, and the dataset a chart
// reads stays on its record.

#include "uVXChart.h"
#include "uVxMemTable.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QPieSeries>
#include <QPieSlice>

#include <gtest/gtest.h>

namespace {

// Converts UTF-8 literals, since the case tables hold const char* texts.
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Builds the series in the order title, labels, values.
TVXChartSeries series(const QString& title, std::initializer_list<const char*> labels, QList<double> values)
{
    return {title, strings(labels), std::move(values)};
}

// Worked shares: 1/8 gives 12.5, shown with no trailing zero; 1/3 is cut to "33.33%". A zero total
// always gives "0%", even for a value of 3.
TEST(ChartMark, LabelAndShareWithAtMostTwoDecimals)
{
    struct Case {
        double value, total;
        const char* mark;
    };
    const Case cases[] = {
        {1, 4, "A 25%"}, {1, 8, "A 12.5%"}, {1, 3, "A 33.33%"}, {0, 5, "A 0%"}, {0, 0, "A 0%"}, {3, 0, "A 0%"}, {4, 4, "A 100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartMark(QStringLiteral("A"), c.value, c.total), QString::fromUtf8(c.mark)) << c.value << '/' << c.total;
}

TEST(ChartKind, NamedByTheBoxTexts)
{
    struct Case {
        const char* text;
        bool known;
        TVXChartKind kind;
    };
    const Case cases[] = {{"饼形", true, TVXChartKind::Pie}, {"柱形", true, TVXChartKind::Bar},
                          {"线形", true, TVXChartKind::Line}, {"饼", false, TVXChartKind::Pie}, {"", false, TVXChartKind::Pie}};
    for (const Case& c : cases) {
        // Preset so kind holds a defined value; it is compared only when the text is known.
        TVXChartKind kind = TVXChartKind::Pie;
        // Only the exact kind texts count; a single-character prefix and the empty text both
        // return false.
        EXPECT_EQ(ChartKindOfText(QString::fromUtf8(c.text), kind), c.known) << c.text;
        if (c.known) {
            EXPECT_EQ(kind, c.kind) << c.text;
        }
    }
}

// Values 3, 1 and 0 of a total of 4 give 75%, 25% and 0% for pie, bar and line alike. A series of
// zeros has total 0 and must still give 0%.
TEST(DrawChart, EveryKindMarksEachPointWithLabelAndShare)
{
    const auto one = series(QStringLiteral("借书数"), {"A", "B", "C"}, {3, 1, 0});
    const QStringList marks = strings({"A 75%", "B 25%", "C 0%"});
    const auto zeros = series(QString(), {"A", "B"}, {0, 0});
    for (TVXChartKind kind : {TVXChartKind::Pie, TVXChartKind::Bar, TVXChartKind::Line}) {
        QChart chart;
        DrawChart(&chart, kind, {one});
        EXPECT_EQ(ChartLegendTexts(&chart), marks) << int(kind);
        // Drawn again: the old series and axes are gone.
        DrawChart(&chart, kind, {zeros}, false);
        EXPECT_EQ(ChartLegendTexts(&chart), strings({"A 0%", "B 0%"})) << int(kind);
        for (const QString& t : ChartLegendTexts(&chart))
            EXPECT_FALSE(t.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        // Bar and line charts carry two axes, a pie none, and with a single series every axis is
        // hidden.
        EXPECT_EQ(chart.axes().size(), kind == TVXChartKind::Pie ? 0 : 2) << int(kind);
        for (const QAbstractAxis* a : chart.axes())
            EXPECT_FALSE(a->isVisible());
    }
}

TEST(DrawChart, APieLabelsItsSlicesWithTheMarks)
{
    QChart chart;
    // Slices 1 and 3 of 4 give 25% and 75%, and each slice shows its label.
    DrawChart(&chart, TVXChartKind::Pie, {series(QString(), {"甲", "乙"}, {1, 3})});
    ASSERT_EQ(chart.series().size(), 1);
    // Safe to downcast here because a pie chart holds exactly the one QPieSeries just drawn.
    const auto* pie = static_cast<QPieSeries*>(chart.series().first());
    QStringList labels;
    for (const QPieSlice* s : pie->slices()) {
        labels << s->label();
        EXPECT_TRUE(s->isLabelVisible());
    }
    EXPECT_EQ(labels, strings({"甲 25%", "乙 75%"}));
}

// With two series the legend lists the series titles instead of point marks. The horizontal axis
// becomes a visible category axis carrying the labels.
TEST(DrawChart, SeveralSeriesNameThemselvesAndLabelTheCategories)
{
    for (TVXChartKind kind : {TVXChartKind::Bar, TVXChartKind::Line}) {
        QChart chart;
        DrawChart(&chart, kind, {series(QStringLiteral("册数"), {"A", "B"}, {1, 2}), series(QStringLiteral("金额"), {"A", "B"}, {10, 20})});
        EXPECT_EQ(ChartLegendTexts(&chart), strings({"册数", "金额"})) << int(kind);
        auto* x = qobject_cast<QBarCategoryAxis*>(chart.axes(Qt::Horizontal).value(0));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->categories(), strings({"A", "B"}));
        EXPECT_TRUE(x->isVisible());
    }
}

// A null BookQty reads as 0. The cursor is moved to record B first, and after reading all three
// rows it is back on B.
TEST(ChartSeriesOfDataSet, ReadsEveryRowAndKeepsTheRecord)
{
    TVxMemTable table;
    table.FieldDefs().Add(QStringLiteral("Sortcode"), ftString, 10);
    table.FieldDefs().Add(QStringLiteral("BookQty"), ftInteger);
    table.Open();
    table.AppendRecord({QStringLiteral("A"), 3});
    table.AppendRecord({QStringLiteral("B"), QVariant()});
    table.AppendRecord({QStringLiteral("C"), 5});
    table.First();
    table.Next();
    const TVXChartSeries s = ChartSeriesOfDataSet(&table, QStringLiteral("Sortcode"), QStringLiteral("BookQty"));
    EXPECT_EQ(s.labels, strings({"A", "B", "C"}));
    EXPECT_EQ(s.values, (QList<double>{3, 0, 5}));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Sortcode"))->AsString(), QStringLiteral("B"));
}

} // namespace
