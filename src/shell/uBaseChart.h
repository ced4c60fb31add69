#pragma once

// The chart window of a result: the rows of a dataset drawn as a pie, bar or line chart, the
// labels from one field and the values from another, each point marked with its label and its
// share. It opens on a pie; the three kind buttons draw the chart again in their kind.

#include "uBaseD.h"

class QChart;
class QChartView;
class QHBoxLayout;
class QToolButton;
class TDataSet;

class TFrmBaseChart : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmBaseChart(QWidget* parent = nullptr);

    TDataSet* DsChart = nullptr;   // the rows drawn
    QString LabelField;
    QString ValueField;
    int ChartKind = 1;             // 1 pie, 2 bar, 3 line

    // Draws a pie.
    void FormShow() override;
    // Removes the chart's series and draws the rows as `kind` (1 pie, 2 bar, 3 line).
    void DrawChart(int kind);

    QHBoxLayout* ToolRow;    // the kind buttons, room for a descendant's controls, BtExit
    QToolButton* SbtType1;   // 饼形
    QToolButton* SbtType2;   // 柱形
    QToolButton* SbtType3;   // 线形
    QToolButton* BtExit;
    QChartView* DBChart1;
    QChart* Chart;
};
