/*
 * Implements the grid chart dialog: a stacked widget with a setting page and a result page holding
 * a chart view. A program-driven show fills the lists from the grid's visible columns; BtnOK1Click
 * and BtnOK2Click build TVXChartSeries, switch to the result page and pass them to DrawChart on
 * the shared QChart. compareValue reads one field's value for way two, moving the dataset only
 * while its controls are disabled and returning to a bookmark. Printing wraps the chart view in a
 * one-page TChartDocument handed to the print seam.
 */
#include "uVXdbgridChart.h"

#include "uDataSet.h"
#include "uMsgSeam.h"
#include "uPrintSeam.h"
#include "uVXChart.h"
#include "uVXDBGrid.h"
#include "uVXGuard.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

void showMessage(const QString& text)
{
    MsgBox(text, QStringLiteral("信息"), TMsgIcon::Information, mbOk, mbOk, mbOk);
}

QComboBox* kindBox(QWidget* parent, const char* name, const QString& initial)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The box is editable, so its text may match none of the items; ChartKindOfText decides
    // whether it names a kind.
    box->setEditable(true);
    box->addItems({QStringLiteral("柱形"), QStringLiteral("线形"), QStringLiteral("饼形")});
    box->setCurrentText(initial);
    return box;
}

QListWidget* listBox(QWidget* parent, const char* name, QAbstractItemView::SelectionMode mode)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(mode);
    return list;
}

// Only the check boxes count, not the selection, so a row selected but unchecked is left out.
QStringList checkedTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text();
    return texts;
}

void addCheckItem(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    // The checkable flag plus an explicit Unchecked state gives each item its check box, starting
    // cleared.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

// The chart as it stands on the result page, scaled onto one page.
class TChartDocument : public TPrintDocument {
public:
    explicit TChartDocument(QChartView* view) : m_view(view) {}
    QString DocumentName() const override { return QStringLiteral("图形分析"); }
    QMarginsF PageMargins() const override { return {15, 15, 15, 15}; }
    int Render(QPaintDevice* device, const std::function<void()>&) const override
    {
        QPainter p;
        if (!p.begin(device))
            return 0;
        // The view's size is scaled into the whole device area with its aspect kept and drawn from
        // the top left; a 600x400 view on a 3000x4000 page becomes 3000x2000.
        const QRect page(0, 0, device->width(), device->height());
        QSize size = m_view->size();
        size.scale(page.size(), Qt::KeepAspectRatio);
        m_view->render(&p, QRectF(QPointF(0, 0), size));
        // Always a single page; the new-page callback is never called.
        return 1;
    }

private:
    QChartView* m_view;
};

// Money precision: four decimals.
double toCurrency(double v)
{
    // Rounds to the nearest ten-thousandth: 1.23456 becomes 1.2346.
    return std::round(v * 10000.0) / 10000.0;
}

} // namespace

TFrmdbGridChart::TFrmdbGridChart(TVXCustomDBGrid* grid, QWidget* parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("FrmdbGridChart"));
    setWindowTitle(QStringLiteral("图形分析表"));
    resize(640, 460);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));

    // Page "Setting".
    auto* setting = new QWidget(Notebook);
    setting->setObjectName(QStringLiteral("Setting"));
    GroupBox1 = new QGroupBox(QStringLiteral("方式一 "), setting);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    lbx1X = listBox(GroupBox1, "lbx1X", QAbstractItemView::SingleSelection);
    lbx1Y = listBox(GroupBox1, "lbx1Y", QAbstractItemView::SingleSelection);
    cbxGType1 = kindBox(GroupBox1, "cbxGType1", QStringLiteral("柱形"));
    BtnOK1 = new QPushButton(QStringLiteral("确定"), GroupBox1);
    BtnOK1->setObjectName(QStringLiteral("BtnOK1"));
    auto* g1 = new QGridLayout(GroupBox1);
    g1->addWidget(new QLabel(QStringLiteral("X坐标"), GroupBox1), 0, 0);
    g1->addWidget(new QLabel(QStringLiteral("Y坐标"), GroupBox1), 0, 1);
    g1->addWidget(lbx1X, 1, 0);
    g1->addWidget(lbx1Y, 1, 1);
    g1->addWidget(cbxGType1, 2, 0);
    g1->addWidget(BtnOK1, 2, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("方式二"), setting);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    lbxCurr = listBox(GroupBox2, "lbxCurr", QAbstractItemView::ExtendedSelection);
    cbxGType = kindBox(GroupBox2, "cbxGType", QStringLiteral("饼形"));
    cbxData = new QComboBox(GroupBox2);
    cbxData->setObjectName(QStringLiteral("cbxData"));
    cbxData->setEditable(true);
    cbxData->addItems({QStringLiteral("最后一行"), QStringLiteral("当前行"), QStringLiteral("合计")});
    cbxData->setCurrentText(QStringLiteral("最后一行"));
    BtnOK2 = new QPushButton(QStringLiteral("确定"), GroupBox2);
    BtnOK2->setObjectName(QStringLiteral("BtnOK2"));
    auto* g2 = new QGridLayout(GroupBox2);
    g2->addWidget(new QLabel(QStringLiteral("当前比较字段"), GroupBox2), 0, 0, 1, 2);
    g2->addWidget(lbxCurr, 1, 0, 1, 2);
    g2->addWidget(cbxGType, 2, 0);
    g2->addWidget(cbxData, 2, 1);
    g2->addWidget(BtnOK2, 3, 1);

    auto* settingRow = new QHBoxLayout(setting);
    settingRow->addWidget(GroupBox1, 2);
    settingRow->addWidget(GroupBox2, 1);
    Notebook->addWidget(setting);

    // Page "Result".
    auto* result = new QWidget(Notebook);
    result->setObjectName(QStringLiteral("Result"));
    BtnClose = new QPushButton(QStringLiteral("取消退出"), result);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnPrint = new QPushButton(QStringLiteral("打印"), result);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    SpeedButton1 = new QToolButton(result);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("上一页"));
    // QChartView takes ownership of the chart passed to it, so Chart needs no parent here.
    Chart = new QChart;
    Chart->setTitle(QStringLiteral("图形分析"));
    Chart->legend()->setAlignment(Qt::AlignRight);
    dbchart = new QChartView(Chart, result);
    dbchart->setObjectName(QStringLiteral("dbchart"));
    dbchart->setRenderHint(QPainter::Antialiasing);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch();
    buttons->addWidget(BtnPrint);
    buttons->addWidget(BtnClose);
    auto* resultColumn = new QVBoxLayout(result);
    resultColumn->addLayout(buttons);
    resultColumn->addWidget(dbchart, 1);
    Notebook->addWidget(result);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Notebook);

    connect(BtnOK1, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOK1Click(); }); });
    connect(BtnOK2, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOK2Click(); }); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnPrintClick(); }); });
    // Returns to the setting page without clearing the chart.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Notebook->setCurrentIndex(0); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFrmdbGridChart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring from minimised, so
    // checks made earlier survive those and the lists are refilled only when the program shows the
    // dialog.
    if (!event->spontaneous())
        FormShow();
}

void TFrmdbGridChart::FormShow()
{
    lbx1X->clear();
    lbx1Y->clear();
    lbxCurr->clear();
    // Every visible column can serve as X, but only those bound to a numeric field enter the Y and
    // comparison lists, unchecked.
    for (TVXColumn* column : m_grid->Columns()) {
        if (!column->Visible())
            continue;
        const QString caption = column->Title()->Caption();
        lbx1X->addItem(caption);
        if (const TField* f = column->Field(); f && IsNumericType(f->DataType())) {
            addCheckItem(lbx1Y, caption);
            addCheckItem(lbxCurr, caption);
        }
    }
    // The setting page comes first after each fill, even when a result was shown before.
    Notebook->setCurrentIndex(0);
}

void TFrmdbGridChart::BtnOK1Click()
{
    // The X list allows a single selection, so last() is that one item.
    const QList<QListWidgetItem*> chosen = lbx1X->selectedItems();
    if (chosen.isEmpty()) {
        showMessage(QStringLiteral("请设置X坐标字段"));
        return;
    }
    Notebook->setCurrentIndex(1);
    // The page switches and DrawChart gets an empty list before any series is built, so a return
    // below leaves that drawing showing.
    DrawChart(Chart, TVXChartKind::Bar, {});
    // When no column has the chosen caption, each series falls back to its own Y field for its
    // labels.
    const TVXColumn* xColumn = m_grid->ColumnByTitle(chosen.last()->text());
    TDataSet* data = m_grid->DataSource() ? m_grid->DataSource()->DataSet() : nullptr;
    QList<TVXChartSeries> series;
    TVXChartKind kind = TVXChartKind::Bar;
    for (const QString& caption : checkedTexts(lbx1Y)) {
        TVXColumn* y = m_grid->ColumnByTitle(caption);
        if (!y)
            continue;
        // The kind is checked inside the loop, so an unknown kind returns only after a checked
        // column matched, leaving the result page with the empty drawing.
        if (!ChartKindOfText(cbxGType1->currentText(), kind))
            return;
        // Each checked Y column gives its own series, named by its caption, from the same dataset.
        series << ChartSeriesOfDataSet(data, xColumn ? xColumn->FieldName() : y->FieldName(), y->FieldName(), caption);
    }
    // With no matching checked column the message comes after the page has already switched to the
    // result.
    if (series.isEmpty()) {
        showMessage(QStringLiteral("请设置Y坐标字段"));
        return;
    }
    DrawChart(Chart, kind, series, false);
}

double TFrmdbGridChart::compareValue(const QString& fieldName) const
{
    TDataSet* data = m_grid->DataSource() ? m_grid->DataSource()->DataSet() : nullptr;
    // A missing or closed dataset counts as 0 for every field.
    if (!data || !data->Active())
        return 0;
    const TField* field = data->FieldByName(fieldName);
    const QString how = cbxData->currentText();
    if (how == u"当前行")
        return toCurrency(field->AsFloat());
    // Any other text typed into the editable box gives 0 without moving the dataset.
    if (how != u"最后一行" && how != u"合计")
        return 0;
    // The grid stays on its record.
    data->DisableControls();
    const TBookmark here = data->GetBookmark();
    double value = 0;
    if (how == u"最后一行") {
        data->Last();
        value = toCurrency(field->AsFloat());
    } else {
        // Each row is rounded before it is added: two values of 0.00004 sum to 0, not to the
        // 0.0001 that rounding their total would give.
        for (data->First(); !data->Eof(); data->Next())
            value += toCurrency(field->AsFloat());
    }
    // The bookmark is returned to only if it is still valid; otherwise the cursor stays where the
    // move left it.
    if (data->BookmarkValid(here))
        data->GotoBookmark(here);
    data->EnableControls();
    return value;
}

void TFrmdbGridChart::BtnOK2Click()
{
    TVXChartKind kind;
    if (!ChartKindOfText(cbxGType->currentText(), kind))
        return;
    // The guard needs a selected item, while the charted columns come from the check boxes.
    if (lbxCurr->selectedItems().isEmpty()) {
        showMessage(QStringLiteral("请选择比较字段"));
        return;
    }
    TVXChartSeries compared;
    for (const QString& caption : checkedTexts(lbxCurr)) {
        TVXColumn* column = m_grid->ColumnByTitle(caption);
        if (!column)
            continue;
        // Labels and values are appended together, so label i belongs to value i; a caption with
        // no column adds neither.
        compared.labels << caption;
        compared.values << compareValue(column->FieldName());
    }
    Notebook->setCurrentIndex(1);
    // All compared columns go into one series.
    DrawChart(Chart, kind, {compared}, false);
}

void TFrmdbGridChart::BtnPrintClick()
{
    // The document holds only a pointer to dbchart and exists as a temporary for the duration of
    // the call.
    PrintSeam().print(TChartDocument(dbchart), this);
}

void ShowGridChart(QWidget* grid)
{
    // qobject_cast gives null for any widget that is not a TVXCustomDBGrid, and then nothing
    // opens.
    auto* dbGrid = qobject_cast<TVXCustomDBGrid*>(grid);
    if (!dbGrid)
        return;
    // The dialog is parented to the grid's top-level window and lives until exec returns.
    TFrmdbGridChart dlg(dbGrid, dbGrid->window());
    dlg.exec();
}
