/*
 * Builds the loan, return and operator query windows on one shared class, and launches them
 * modally. TFrmQryLoans keeps the kind and the periodical flag, and picks its title and check box
 * by kind. Each time it reruns ADOQueryBill, it hands the kind and flag, Condition and the check
 * box state to TLoanQueries::LoanStatement. RunLoanQuery asks for the condition first, builds the
 * window through NewLoanQuery, fills Condition and the caption, reads the rows and only then shows
 * the window, so InitForm finds the query active and does not read again.
 */
#include "uQryBorrow.h"

#include "uBorrowCond.h"
#include "uDMData.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

// Inserting at index 0 puts each new control before the ones already added, so callers add
// controls from right to left. The cast requires Panel1's layout to be a QHBoxLayout.
void AddToCaptionRow(TMDIBaseQuery& window, QWidget* control)
{
    control->setParent(window.Panel1);
    static_cast<QHBoxLayout*>(window.Panel1->layout())->insertWidget(0, control);
}

TFrmQryLoans::TFrmQryLoans(TLoanQueryKind kind, bool periodical, QWidget* parent)
    : TMDIBaseQuery(parent)
    , m_kind(kind)
    , m_periodical(periodical)
{
    // The operator kind leaves ChkDest null; the check below and RunQuery rely on that.
    switch (kind) {
    case TLoanQueryKind::Loans:
        setWindowTitle(QStringLiteral("借书查询"));
        ChkDest = new QCheckBox(QStringLiteral("有预约"));
        break;
    case TLoanQueryKind::Returns:
        setWindowTitle(QStringLiteral("还书查询"));
        ChkDest = new QCheckBox(QStringLiteral("未交罚款"));
        // Return rows carry a fine column, so the footer totals ExceedFund under a 合计 label in the
        // Code column.
        DBGridEh1Footer->SetFooterText(QStringLiteral("Code"), QStringLiteral("合计"));
        DBGridEh1Footer->SetFooterSum(QStringLiteral("ExceedFund"));
        break;
    case TLoanQueryKind::Operator:
        setWindowTitle(QStringLiteral("操作员查询"));
        break;
    }
    if (ChkDest) {
        ChkDest->setObjectName(QStringLiteral("ChkDest"));
        AddToCaptionRow(*this, ChkDest);
        ConnectGuarded(ChkDest, &QCheckBox::clicked, &TFrmQryLoans::ChkDestClick);
    }
}

void TFrmQryLoans::InitForm()
{
    TMDIBaseQuery::InitForm();
    HelpTopic = THelpTopic::Queries;
    if (!ADOQueryBill->Active())
        RunQuery();
}

void TFrmQryLoans::RunQuery()
{
    ADOQueryBill->Close();
    // A null ChkDest counts as unchecked, so the operator query always passes false here.
    ADOQueryBill->SetPagedStatement(TLoanQueries::LoanStatement(m_periodical, m_kind, Condition, ChkDest && ChkDest->isChecked()));
    ADOQueryBill->Open();
}

void TFrmQryLoans::ChkDestClick()
{
    RunQuery();
}

void TFrmQryLoans::BtFindClick()
{
    // Saved before the inherited call empties Condition, so a cancelled dialog can restore it.
    const TSqlCondition kept = Condition;
    TMDIBaseQuery::BtFindClick();
    const std::unique_ptr<TFrmLoanCond> dlg = NewLoanCond(m_kind, m_periodical, this);
    if (dlg->exec() != QDialog::Accepted) {
        Condition = kept;
        return;
    }
    Condition = dlg->Condition;
    SetConditionCaption(dlg->PeriodCaption(TLoanQueries::CaptionPrefix(m_kind)));
    RunQuery();
}

TFrmQryBorrow::TFrmQryBorrow(QWidget* parent) : TFrmQryLoans(TLoanQueryKind::Loans, false, parent)
{
    setObjectName(QStringLiteral("FrmQryBorrow"));
}

TFrmQryBorrow1::TFrmQryBorrow1(QWidget* parent) : TFrmQryLoans(TLoanQueryKind::Loans, true, parent)
{
    setObjectName(QStringLiteral("FrmQryBorrow1"));
}

TFrmQryLent::TFrmQryLent(QWidget* parent) : TFrmQryLoans(TLoanQueryKind::Returns, false, parent)
{
    setObjectName(QStringLiteral("FrmQryLent"));
}

TFrmQryLent1::TFrmQryLent1(QWidget* parent) : TFrmQryLoans(TLoanQueryKind::Returns, true, parent)
{
    setObjectName(QStringLiteral("FrmQryLent1"));
}

TFrmQryOperator::TFrmQryOperator(QWidget* parent) : TFrmQryLoans(TLoanQueryKind::Operator, false, parent)
{
    setObjectName(QStringLiteral("FrmQryOperator"));
}

TFrmQryOperator1::TFrmQryOperator1(QWidget* parent) : TFrmQryLoans(TLoanQueryKind::Operator, true, parent)
{
    setObjectName(QStringLiteral("FrmQryOperator1"));
}

// Periodical picks the twin whose name ends in 1. The Operator case leaves the switch for the
// shared tail, which also serves any value outside the enum.
std::unique_ptr<TFrmQryLoans> NewLoanQuery(TLoanQueryKind kind, bool periodical, QWidget* parent)
{
    switch (kind) {
    case TLoanQueryKind::Loans:
        if (periodical)
            return std::make_unique<TFrmQryBorrow1>(parent);
        return std::make_unique<TFrmQryBorrow>(parent);
    case TLoanQueryKind::Returns:
        if (periodical)
            return std::make_unique<TFrmQryLent1>(parent);
        return std::make_unique<TFrmQryLent>(parent);
    case TLoanQueryKind::Operator:
        break;
    }
    if (periodical)
        return std::make_unique<TFrmQryOperator1>(parent);
    return std::make_unique<TFrmQryOperator>(parent);
}

void RunLoanQuery(TLoanQueryKind kind, bool periodical, QWidget* parent)
{
    TSqlCondition condition;
    QString caption;
    {
        const std::unique_ptr<TFrmLoanCond> dlg = NewLoanCond(kind, periodical, parent);
        if (dlg->exec() != QDialog::Accepted)
            return;
        condition = dlg->Condition;
        caption = dlg->PeriodCaption(TLoanQueries::CaptionPrefix(kind));
    }
    const std::unique_ptr<TFrmQryLoans> window = NewLoanQuery(kind, periodical, parent);
    window->Condition = condition;
    window->SetConditionCaption(caption);
    window->RunQuery();
    window->exec();
}
