/*
 * Counts loans by class over a period, for books here and for periodicals through the protected
 * constructor. TFrmQryBorrowS extends TQryClassStats with two date boxes on its condition row and
 * a chart button. OpenStatistics fills the boxes with the business month, copies them into
 * PeriodFrom and PeriodTo and runs TClassStats::Borrowing from the root class. BtFindClick reruns
 * the count from ParentKey() with the dates in the boxes. PrintTitle is reset from m_printTitle on
 * every activation.
 */
#include "uQryBorrowS.h"

#include "uAppSession.h"
#include "uBorrowStatChart.h"
#include "uClassStats.h"
#include "uClassTable.h"
#include "uDMData.h"
#include "uItemKind.h"
#include "uPublic.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"
#include "uVXForms.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

namespace {
QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
} // namespace

TFrmQryBorrowS::TFrmQryBorrowS(QWidget* parent)
    : TFrmQryBorrowS(TItemKind::Book(), QStringLiteral("图书借阅分类统计"), parent)
{
}

TFrmQryBorrowS::TFrmQryBorrowS(const TItemKind& kind, const QString& printTitle, QWidget* parent)
    : TQryClassStats(kind, parent), m_printTitle(printTitle)
{
    setObjectName(QStringLiteral("FrmQryBorrowS"));
    setWindowTitle(QStringLiteral("图书借还分类统计"));
    LbCaption->setText(QStringLiteral("类别:"));

    Label1 = new QLabel(QStringLiteral("借书日期：从"), PanelCond);
    Label1->setObjectName(QStringLiteral("Label1"));
    DateFrom = dateBox(PanelCond, "DateFrom");
    Label2 = new QLabel(QStringLiteral("到"), PanelCond);
    Label2->setObjectName(QStringLiteral("Label2"));
    DateTo = dateBox(PanelCond, "DateTo");
    LabelSort->setText(QStringLiteral("类别："));
    // The period before the class.
    CondRow->insertWidget(0, Label1);
    CondRow->insertWidget(1, DateFrom);
    CondRow->insertWidget(2, Label2);
    CondRow->insertWidget(3, DateTo);
    CondRow->insertSpacing(4, 12);
    CondRow->addStretch();

    // 统计图 stands after the search button.
    BtChart = NewToolButton(ToolBar1, "BtChart", QStringLiteral(" 统计图 "), QStringLiteral("按统计结果画统计图"));
    // Inserting before action 1 makes the button the toolbar's second item; at(1) requires the
    // toolbar to hold at least two actions.
    ToolBar1->insertWidget(ToolBar1->actions().at(1), BtChart);
    DBGridEh1Footer->SetFooterSum(QStringLiteral("BookQty"));
    ConnectGuarded(BtChart, &QToolButton::clicked, [this] { BtChartClick(); });
}

void TFrmQryBorrowS::OpenStatistics()
{
    m_opened = true;
    const QDate business = AppSession().businessDate;
    // The period starts on day 1 of the business month: for a business date on the 15th, it runs
    // from the 1st to the 15th of that month.
    DateFrom->setDate(QDate(business.year(), business.month(), 1));
    DateTo->setDate(business);
    PeriodFrom = DateFrom->date();
    PeriodTo = DateTo->date();
    SetConditionCaption(TClassStats::PeriodCaption(PeriodFrom, PeriodTo));
    PrintTitle = m_printTitle;
    RunStatement(TClassStats::Borrowing(Db().dialect(), m_kind, TClassTable::RootKey, PeriodFrom, PeriodTo));
}

void TFrmQryBorrowS::FormActivate()
{
    TQryClassStats::FormActivate();
    PrintTitle = m_printTitle;
}

void TFrmQryBorrowS::BtFindClick()
{
    // A refused class stops here, before the inherited handler runs, so the period, caption and
    // rows stay as they were.
    if (ClassRefused())
        return;
    TQryClassStats::BtFindClick();
    PeriodFrom = DateFrom->date();
    PeriodTo = DateTo->date();
    SetConditionCaption(TClassStats::PeriodCaption(PeriodFrom, PeriodTo));
    // ParentKey() replaces the root key used on opening, so the counts are those of the chosen
    // class's children.
    RunStatement(TClassStats::Borrowing(Db().dialect(), m_kind, ParentKey(), PeriodFrom, PeriodTo));
}

void TFrmQryBorrowS::BtChartClick()
{
    TFrmBorrowStatChart chart(this);
    // The chart reads the rows currently shown, with Sortcode as labels and BookQty as values.
    chart.DsChart = ADOQueryBill;
    chart.LabelField = QStringLiteral("Sortcode");
    chart.ValueField = QStringLiteral("BookQty");
    chart.exec();
}
