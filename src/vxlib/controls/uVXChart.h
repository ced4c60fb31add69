#pragma once

// Charts of labelled values on Qt Charts, in the three kinds the program offers: pie, bar and
// line. Every point is marked with its label and its share of the series' total, written by us
// (Qt's own label formats show only the value): a series alone lists its points' marks in the
// legend (and, for a pie, beside the slices); several series list their titles, the labels
// standing under the points.

#include <QList>
#include <QString>
#include <QStringList>

class QChart;
class TDataSet;

enum class TVXChartKind { Pie = 1, Bar = 2, Line = 3 };

// The kind a chart-type box names: "饼形", "柱形", "线形"; false for any other text.
bool ChartKindOfText(const QString& text, TVXChartKind& kind);

struct TVXChartSeries {
    QString title;
    QStringList labels;
    QList<double> values;
};

// The rows of `data` from its first: labels from `labelField`, values from `valueField` (null
// as 0). The dataset stays on its record and its controls see nothing of the walk.
TVXChartSeries ChartSeriesOfDataSet(TDataSet* data, const QString& labelField, const QString& valueField,
                                    const QString& title = {});

// "label 25%": the value's share of the total, at most two decimals. A zero total gives
// every point a share of 0%, never a division by zero.
QString ChartMark(const QString& label, double value, double total);

// Removes every series and axis of `chart` and draws `series` as `kind`. Without axes the
// points stand on their own (the legend says what they are).
void DrawChart(QChart* chart, TVXChartKind kind, const QList<TVXChartSeries>& series, bool axes = true);

// The texts of the legend's shown entries, in order.
QStringList ChartLegendTexts(const QChart* chart);
