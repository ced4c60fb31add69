/*
 * The overdue-loans window for books or periodicals. The protected constructor picks the object
 * name, title, columns and window width for the kind, and lays out the grid above the contact and
 * close buttons. InitForm then opens the list through OverdueStatement on the session's business
 * date, which hands the work to TLoanQueries::DueStatement. BtLookClick passes the Rcode column to
 * ShowContacts, so the current row's borrower is the one looked up.
 */
#include "uBookExccedlist.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uItemKind.h"
#include "uLoanQueries.h"
#include "uPublic.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The public constructor always builds the book list; the periodical list is reached only through
// the protected constructor.
TFrmBookExceedList::TFrmBookExceedList(QWidget* parent) : TFrmBookExceedList(false, parent)
{
}

TFrmBookExceedList::TFrmBookExceedList(bool periodical, QWidget* parent) : TFrmLoanList(parent), m_periodical(periodical)
{
    setObjectName(periodical ? QStringLiteral("FrmMagzExceedList") : QStringLiteral("FrmBookExceedList"));
    setWindowTitle(periodical ? QStringLiteral("期刊逾期未还") : QStringLiteral("图书逾期未还"));
    HelpTopic = THelpTopic::Overdue;
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The periodical list adds the year and issue columns and narrows the shared ones. Its widths
    // sum to 495 against the book list's 458, under the window widths of 560 and 500 set below.
    if (periodical)
        SetColumns({{QStringLiteral("RName"), QStringLiteral("读者姓名"), 68},
                    {QStringLiteral("ReturnDate"), QStringLiteral("应还日"), 80},
                    {QStringLiteral("Code"), QStringLiteral("期刊编号"), 75},
                    {QStringLiteral("BName"), QStringLiteral("期刊名称"), 137},
                    {QStringLiteral("Orderyear"), QStringLiteral("年度"), 55},
                    {QStringLiteral("PeriodNo"), QStringLiteral("期号"), 80}});
    else
        SetColumns({{QStringLiteral("RName"), QStringLiteral("读者姓名"), 88},
                    {QStringLiteral("ReturnDate"), QStringLiteral("应还日"), 97},
                    {QStringLiteral("Code"), QStringLiteral("图书编号"), 93},
                    {QStringLiteral("BName"), QStringLiteral("图书名称"), 180}});
    BtLook = new QPushButton(QStringLiteral("联系"), this);
    BtLook->setObjectName(QStringLiteral("BtLook"));
    BtClose = new QPushButton(QStringLiteral("关闭"), this);
    BtClose->setObjectName(QStringLiteral("BtClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtLook);
    buttons->addWidget(BtClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(periodical ? 560 : 500, 360);
    // With WA_DeleteOnClose set above, closing through BtClose also deletes the window.
    ConnectGuarded(BtLook, &QPushButton::clicked, &TFrmBookExceedList::BtLookClick);
    connect(BtClose, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmBookExceedList::InitForm()
{
    TFrmLoanList::InitForm();
    // The list opens here, after the base InitForm, and not in the constructor. Its date is the
    // session's business date.
    OpenList(OverdueStatement(m_periodical, Db().dialect(), AppSession().businessDate));
}

TPagedStatement TFrmBookExceedList::OverdueStatement(bool periodical, const TDbDialect& d, const QDate& date)
{
    // The false flag goes unchanged to DueStatement, which builds the rows.
    return TLoanQueries::DueStatement(d, periodical, date, false);
}

void TFrmBookExceedList::BtLookClick()
{
    ShowContacts(QStringLiteral("Rcode"));
}
