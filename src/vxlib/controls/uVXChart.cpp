/*
 * Turns dataset columns into chart series and draws them into a QChart as pies, bars or lines,
 * each draw first emptying the chart of series and axes. Pie slices, single-series bars and
 * single-series line points are named by ChartMark, a label with its share of the series total.
 * Bars and lines share one value axis ranged by attachAxes. A single line series gets a flagged,
 * legend-hidden line under per-point markers, and ChartLegendTexts skips series carrying that
 * flag.
 */
#include "uVXChart.h"

#include "uDataSet.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

bool ChartKindOfText(const QString& text, TVXChartKind& kind)
{
    // Only these three exact texts match; any other text leaves kind as it was and returns false.
    if (text == u"饼形")
        kind = TVXChartKind::Pie;
    else if (text == u"柱形")
        kind = TVXChartKind::Bar;
    else if (text == u"线形")
        kind = TVXChartKind::Line;
    else
        return false;
    return true;
}

TVXChartSeries ChartSeriesOfDataSet(TDataSet* data, const QString& labelField, const QString& valueField,
                                    const QString& title)
{
    TVXChartSeries series;
    series.title = title;
    if (!data || !data->Active())
        return series;
    const TField* label = data->FieldByName(labelField);
    const TField* value = data->FieldByName(valueField);
    // Controls are disabled and the current record bookmarked, so the walk neither repaints bound
    // controls nor moves the operator's position; both are restored on the exception path too.
    data->DisableControls();
    const TBookmark here = data->GetBookmark();
    try {
        for (data->First(); !data->Eof(); data->Next()) {
            series.labels << label->AsString();
            // Null values count as 0, keeping labels and values the same length.
            series.values << (value->IsNull() ? 0.0 : value->AsFloat());
        }
    } catch (...) {
        if (data->BookmarkValid(here))
            data->GotoBookmark(here);
        data->EnableControls();
        throw;
    }
    if (data->BookmarkValid(here))
        data->GotoBookmark(here);
    data->EnableControls();
    return series;
}

QString ChartMark(const QString& label, double value, double total)
{
    // A zero total, or a ratio that is not finite, gives 0%; e.g. 1 of 4 gives 25.00, which the
    // trimming below turns into 25.
    const double share = (total == 0 || !std::isfinite(value / total)) ? 0.0 : value / total * 100.0;
    QString number = QString::number(share, 'f', 2);
    // 25.00 -> 25, 12.50 -> 12.5
    while (number.endsWith(u'0'))
        number.chop(1);
    if (number.endsWith(u'.'))
        number.chop(1);
    // Rounding a small negative share, e.g. -0.001, gives -0.00, which the trimming leaves as -0.
    if (number == u"-0")
        number = QStringLiteral("0");
    return label + u' ' + number + u'%';
}

namespace {

// A series the legend leaves out: the line under a single line series' point markers.
constexpr char kNoLegend[] = "vxNoLegend";

double total(const TVXChartSeries& s)
{
    double sum = 0;
    for (double v : s.values)
        sum += v;
    return sum;
}

QString labelAt(const TVXChartSeries& s, qsizetype i)
{
    // Labels shorter than values leave the extra points unnamed.
    return i < s.labels.size() ? s.labels.at(i) : QString();
}

void clearChart(QChart* chart)
{
    chart->removeAllSeries();
    const QList<QAbstractAxis*> axes = chart->axes();
    for (QAbstractAxis* a : axes) {
        // removeAllSeries deletes the series, but removeAxis hands each axis back to the caller,
        // so each axis is deleted here.
        chart->removeAxis(a);
        delete a;
    }
}

void drawPies(QChart* chart, const QList<TVXChartSeries>& series)
{
    const auto n = series.size();
    for (qsizetype i = 0; i < n; ++i) {
        const TVXChartSeries& s = series.at(i);
        auto* pie = new QPieSeries;
        pie->setName(s.title);
        const double sum = total(s);
        for (qsizetype p = 0; p < s.values.size(); ++p) {
            QPieSlice* slice = pie->append(ChartMark(labelAt(s, p), s.values.at(p), sum), s.values.at(p));
            // A slice of nothing has no place for its label; the legend still names it.
            slice->setLabelVisible(s.values.at(p) != 0);
        }
        // Several pies stand side by side.
        pie->setHorizontalPosition((double(i) + 0.5) / double(n));
        // With n pies, each centre sits at (i + 0.5) / n of the width and each pie takes 0.7 / n;
        // two pies centre at 0.25 and 0.75 with size 0.35.
        pie->setPieSize(0.7 / double(n));
        chart->addSeries(pie);
    }
}

// The category axis under the points and the value axis beside them, shown or not. Hidden
// axes of several series keep the labels under the points: the legend names only the series.
void attachAxes(QChart* chart, const QStringList& categories, double lo, double hi, bool shown, bool severalSeries)
{
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    auto* y = new QValueAxis;
    // Equal ends (all values 0 give lo = hi = 0) widen to a span of 1 so the axis has a range.
    if (hi <= lo)
        hi = lo + 1;
    // Adds 10% headroom above the top value; e.g. 0..50 becomes 0..55 before nice numbers round
    // it.
    y->setRange(lo, hi + (hi - lo) * 0.1);
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Every series on the chart, scatter markers included, shares these two axes.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    y->setVisible(shown);
    if (shown || !severalSeries) {
        x->setVisible(shown);
    } else {
        x->setLineVisible(false);
        x->setGridLineVisible(false);
    }
}

void valueRange(const QList<TVXChartSeries>& series, double& lo, double& hi)
{
    // Both ends start at 0, so the value axis always includes zero.
    lo = 0;
    hi = 0;
    for (const TVXChartSeries& s : series)
        for (double v : s.values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
}

qsizetype pointCount(const QList<TVXChartSeries>& series)
{
    qsizetype n = 0;
    for (const TVXChartSeries& s : series)
        n = std::max(n, s.values.size());
    return n;
}

QStringList labelsOf(const QList<TVXChartSeries>& series)
{
    QStringList labels;
    const qsizetype n = pointCount(series);
    for (qsizetype i = 0; i < n; ++i) {
        QString label;
        // Each category takes the label of the first series that has one at that position; e.g.
        // with label lists of length 2 and 3, the third category comes from the second series.
        for (const TVXChartSeries& s : series)
            if (i < s.labels.size()) {
                label = s.labels.at(i);
                break;
            }
        labels << label;
    }
    return labels;
}

void drawBars(QChart* chart, const QList<TVXChartSeries>& series, bool axes)
{
    auto* bars = new QBarSeries;
    QStringList categories;
    if (series.size() == 1) {
        // One bar per point, each its own colour, named by its mark.
        const TVXChartSeries& s = series.first();
        const double sum = total(s);
        for (qsizetype p = 0; p < s.values.size(); ++p) {
            auto* set = new QBarSet(ChartMark(labelAt(s, p), s.values.at(p), sum));
            *set << s.values.at(p);
            bars->append(set);
        }
        // One group of bars, named by the series (an empty name would show the group's number).
        categories << (s.title.isEmpty() ? QStringLiteral(" ") : s.title);
    } else {
        for (const TVXChartSeries& s : series) {
            // With several series there is one set per series, so the legend names the series and
            // the categories name the points.
            auto* set = new QBarSet(s.title);
            for (double v : s.values)
                *set << v;
            bars->append(set);
        }
        categories = labelsOf(series);
    }
    bars->setLabelsVisible(true);
    chart->addSeries(bars);
    double lo, hi;
    valueRange(series, lo, hi);
    attachAxes(chart, categories, lo, hi, axes, series.size() > 1);
}

void drawLines(QChart* chart, const QList<TVXChartSeries>& series, bool axes)
{
    if (series.size() == 1) {
        const TVXChartSeries& s = series.first();
        auto* line = new QLineSeries;
        line->setName(s.title);
        for (qsizetype p = 0; p < s.values.size(); ++p)
            line->append(double(p), s.values.at(p));
        chart->addSeries(line);
        // Each point a marker of its own, named by its mark, on the line.
        const double sum = total(s);
        for (qsizetype p = 0; p < s.values.size(); ++p) {
            auto* point = new QScatterSeries;
            point->setName(ChartMark(labelAt(s, p), s.values.at(p), sum));
            point->setMarkerSize(9);
            point->append(double(p), s.values.at(p));
            chart->addSeries(point);
        }
        // ChartLegendTexts reads this flag. Legend markers exist only once the series is on the
        // chart, so the hiding follows addSeries.
        line->setProperty(kNoLegend, true);
        for (QLegendMarker* m : chart->legend()->markers(line))
            m->setVisible(false);
    } else {
        for (const TVXChartSeries& s : series) {
            auto* line = new QLineSeries;
            line->setName(s.title);
            // Points are drawn on the lines because no separate markers are added when there are
            // several series.
            line->setPointsVisible(true);
            for (qsizetype p = 0; p < s.values.size(); ++p)
                line->append(double(p), s.values.at(p));
            chart->addSeries(line);
        }
    }
    double lo, hi;
    valueRange(series, lo, hi);
    attachAxes(chart, labelsOf(series), lo, hi, axes, series.size() > 1);
}

} // namespace

void DrawChart(QChart* chart, TVXChartKind kind, const QList<TVXChartSeries>& series, bool axes)
{
    clearChart(chart);
    // An empty list leaves the chart cleared.
    if (series.isEmpty())
        return;
    switch (kind) {
    case TVXChartKind::Pie: drawPies(chart, series); break;
    case TVXChartKind::Bar: drawBars(chart, series, axes); break;
    case TVXChartKind::Line: drawLines(chart, series, axes); break;
    }
    chart->legend()->setVisible(true);
}

QStringList ChartLegendTexts(const QChart* chart)
{
    QStringList texts;
    // Reads the flag, not marker visibility, to leave out the helper line.
    for (QLegendMarker* m : chart->legend()->markers())
        if (!m->series()->property(kNoLegend).toBool())
            texts << m->label();
    return texts;
}
