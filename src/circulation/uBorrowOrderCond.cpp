/*
 * Builds the ranking condition dialogs. Each adds whole-number minimum boxes under the loan
 * period. BuildCondition never refuses: it stores the period and the minimums from TLoanQueries as
 * two separate conditions, Period and Condition.
 */
#include "uBorrowOrderCond.h"

#include "uDMData.h"

#include <QIntValidator>
#include <QLineEdit>

namespace {
// toInt gives 0 for empty or unparsable text, so a cleared box counts as 0. The validators keep
// typed text within 0 to 999999.
int quantity(const QLineEdit* box)
{
    return box->text().trimmed().toInt();
}
} // namespace

TFrmBorrowOrderCond::TFrmBorrowOrderCond(bool periodical, QWidget* parent)
    : TFrmPeriodCond(QStringLiteral("借书日期："), parent)
    , m_periodical(periodical)
{
    setObjectName(QStringLiteral("FrmBorrowOrderCond"));
    EditQty1 = NewEdit("EditQty1");
    EditQty2 = NewEdit("EditQty2");
    for (QLineEdit* e : {EditQty1, EditQty2}) {
        // Each validator is parented to its box and is deleted with it. Both boxes start at 0.
        e->setValidator(new QIntValidator(0, 999999, e));
        e->setText(QStringLiteral("0"));
    }
    AddRow(QStringLiteral("借阅本数 大于等于："), EditQty1);
    AddRow(QStringLiteral("逾期本数 大于等于："), EditQty2);
    resize(400, 200);
}

int TFrmBorrowOrderCond::Qty1() const
{
    return quantity(EditQty1);
}

int TFrmBorrowOrderCond::Qty2() const
{
    return quantity(EditQty2);
}

QString TFrmBorrowOrderCond::QtyCaption() const
{
    // Minimums of 3 and 1 give "借阅本数>=3 逾期本数>=1".
    return QStringLiteral("借阅本数>=%1 逾期本数>=%2").arg(Qty1()).arg(Qty2());
}

bool TFrmBorrowOrderCond::BuildCondition()
{
    Period = TLoanQueries::PeriodCondition(Db().dialect(), From(), To());
    // m_periodical affects only the minimums; the period condition is the same for both kinds.
    Condition = TLoanQueries::ReaderMinimums(m_periodical, Qty1(), Qty2());
    return true;
}

TFrmBorrowOrderCond1::TFrmBorrowOrderCond1(QWidget* parent) : TFrmPeriodCond(QStringLiteral("借书日期："), parent)
{
    setObjectName(QStringLiteral("FrmBorrowOrderCond1"));
    EditQty = NewEdit("EditQty");
    EditQty->setValidator(new QIntValidator(0, 999999, EditQty));
    EditQty->setText(QStringLiteral("0"));
    AddRow(QStringLiteral("借阅次数  大于等于："), EditQty);
    resize(400, 170);
}

int TFrmBorrowOrderCond1::Qty() const
{
    return quantity(EditQty);
}

QString TFrmBorrowOrderCond1::QtyCaption() const
{
    return QStringLiteral("借阅次数>=%1").arg(Qty());
}

bool TFrmBorrowOrderCond1::BuildCondition()
{
    Period = TLoanQueries::PeriodCondition(Db().dialect(), From(), To());
    Condition = TLoanQueries::ItemMinimum(Qty());
    return true;
}
