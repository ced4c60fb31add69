/*
 * Builds a resizable chart dialog: three mutually exclusive kind buttons and an exit button above
 * a chart view that fills the rest. FormShow draws the pie after the base set-up, so the caller
 * sets DsChart, LabelField and ValueField before showing it. Each kind button redraws through
 * DrawChart, which hands the dataset's series to the shared drawing routine, then records the kind
 * and checks its button.
 */
#include "uBaseChart.h"

#include "uVXChart.h"
#include "uVXColors.h"
#include "uVXForms.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

TFrmBaseChart::TFrmBaseChart(QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                            Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmBaseChart"));
    setWindowTitle(QStringLiteral("统计图"));
    HelpTopic = THelpTopic::Statistics;
    resize(640, 480);

    auto* bar = ToolRow = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    SbtType1 = NewToolButton(this, "SbtType1", QStringLiteral("饼形"));
    SbtType2 = NewToolButton(this, "SbtType2", QStringLiteral("柱形"));
    SbtType3 = NewToolButton(this, "SbtType3", QStringLiteral("线形"));
    BtExit = NewToolButton(this, "BtExit", QStringLiteral("退出(&E)"));
    // Auto-exclusive among siblings in this dialog: checking one kind unchecks the other two.
    for (QToolButton* b : {SbtType1, SbtType2, SbtType3}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        bar->addWidget(b);
    }
    bar->addStretch();
    bar->addWidget(BtExit);

    Chart = new QChart;
    Chart->setTitle(QStringLiteral("统计图"));
    Chart->legend()->setAlignment(Qt::AlignRight);
    DBChart1 = new QChartView(Chart, this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setRenderHint(QPainter::Antialiasing);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(DBChart1, 1);

    // Guarded: an error reading the dataset ends in the error box instead of crossing the event
    // loop.
    ConnectGuarded(SbtType1, &QToolButton::clicked, [this] { DrawChart(1); });
    ConnectGuarded(SbtType2, &QToolButton::clicked, [this] { DrawChart(2); });
    ConnectGuarded(SbtType3, &QToolButton::clicked, [this] { DrawChart(3); });
    connect(BtExit, &QToolButton::clicked, this, &QWidget::close);
}

void TFrmBaseChart::FormShow()
{
    TFrmBaseD::FormShow();
    DrawChart(1);
}

void TFrmBaseChart::DrawChart(int kind)
{
    const auto chartKind = static_cast<TVXChartKind>(kind);
    ::DrawChart(Chart, chartKind, {ChartSeriesOfDataSet(DsChart, LabelField, ValueField)});
    // Set only after drawing succeeded; a throw leaves ChartKind and the checked button at the
    // earlier kind.
    ChartKind = kind;
    QToolButton* const buttons[] = {SbtType1, SbtType2, SbtType3};
    // Kind 2 checks buttons[1], SbtType2; a kind outside 1..3 leaves the checks alone.
    if (kind >= 1 && kind <= 3)
        buttons[kind - 1]->setChecked(true);
}
