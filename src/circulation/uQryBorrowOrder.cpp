/*
 * Builds the reader and item ranking windows on TFrmQryRanking, which keeps two flags. The readers
 * flag chooses between ReaderRanking and ItemRanking and picks the dialog class; the periodical
 * flag chooses between books and periodicals. AskCondition runs the dialog and, on OK, stores
 * Period and Condition and sets both captions. RunQuery then reruns ADOQueryBill with those
 * values. RunRanking builds the window, asks before showing it, reads the rows and shows it
 * modally, so InitForm finds the query already active.
 */
#include "uQryBorrowOrder.h"

#include "uBorrowOrderCond.h"
#include "uLoanQueries.h"
#include "uQryBorrow.h"
#include "uSqlDataSet.h"

#include <QHBoxLayout>
#include <QLabel>

#include <memory>

TFrmQryRanking::TFrmQryRanking(bool readers, bool periodical, QWidget* parent)
    : TMDIBaseQuery(parent)
    , m_readers(readers)
    , m_periodical(periodical)
{
    setWindowTitle(readers ? QStringLiteral("读者排行榜") : QStringLiteral("借书排行榜"));
    LbCaption1 = new QLabel(Panel1);
    LbCaption1->setObjectName(QStringLiteral("LbCaption1"));
    AddToCaptionRow(*this, LbCaption1);
}

void TFrmQryRanking::InitForm()
{
    TMDIBaseQuery::InitForm();
    HelpTopic = THelpTopic::Queries;
    if (!ADOQueryBill->Active())
        RunQuery();
}

void TFrmQryRanking::RunQuery()
{
    ADOQueryBill->Close();
    ADOQueryBill->SetPagedStatement(m_readers ? TLoanQueries::ReaderRanking(m_periodical, Period, Condition)
                                              : TLoanQueries::ItemRanking(m_periodical, Period, Condition));
    ADOQueryBill->Open();
}

bool TFrmQryRanking::AskCondition()
{
    // The launcher asks before the window shows: the dialog then belongs to the window's owner.
    QWidget* owner = isVisible() ? this : parentWidget();
    // take is a generic lambda, so one body serves both dialog classes; each must offer exec,
    // Period, Condition, PeriodCaption and QtyCaption.
    const auto take = [this](auto& dlg) {
        if (dlg.exec() != QDialog::Accepted)
            return false;
        Period = dlg.Period;
        Condition = dlg.Condition;
        // The period caption uses the loans prefix for both reader and item rankings.
        SetConditionCaption(dlg.PeriodCaption(TLoanQueries::CaptionPrefix(TLoanQueryKind::Loans)));
        LbCaption1->setText(dlg.QtyCaption());
        return true;
    };
    if (m_readers) {
        TFrmBorrowOrderCond dlg(m_periodical, owner);
        return take(dlg);
    }
    // The item ranking's dialog gets only the owner; m_periodical is not passed to it.
    TFrmBorrowOrderCond1 dlg(owner);
    return take(dlg);
}

void TFrmQryRanking::BtFindClick()
{
    // Saved before the inherited call empties Condition, so a cancelled dialog restores it and
    // keeps the rows shown.
    const TSqlCondition kept = Condition;
    TMDIBaseQuery::BtFindClick();
    if (!AskCondition()) {
        Condition = kept;
        return;
    }
    RunQuery();
}

TFrmQryBorrowOrder::TFrmQryBorrowOrder(QWidget* parent) : TFrmQryRanking(true, false, parent)
{
    setObjectName(QStringLiteral("FrmQryBorrowOrder"));
}

TFrmQryBorrowOrderq::TFrmQryBorrowOrderq(QWidget* parent) : TFrmQryRanking(true, true, parent)
{
    setObjectName(QStringLiteral("FrmQryBorrowOrderq"));
}

TFrmQryBorrowOrder1::TFrmQryBorrowOrder1(QWidget* parent) : TFrmQryRanking(false, false, parent)
{
    setObjectName(QStringLiteral("FrmQryBorrowOrder1"));
}

TFrmQryBorrowOrderq1::TFrmQryBorrowOrderq1(QWidget* parent) : TFrmQryRanking(false, true, parent)
{
    setObjectName(QStringLiteral("FrmQryBorrowOrderq1"));
}

void RunRanking(bool readers, bool periodical, QWidget* parent)
{
    std::unique_ptr<TFrmQryRanking> window;
    // The periodical arms wrap their pointer in unique_ptr<TFrmQryRanking> so both arms of each
    // conditional share one type.
    if (readers)
        window = periodical ? std::unique_ptr<TFrmQryRanking>(std::make_unique<TFrmQryBorrowOrderq>(parent))
                            : std::make_unique<TFrmQryBorrowOrder>(parent);
    else
        window = periodical ? std::unique_ptr<TFrmQryRanking>(std::make_unique<TFrmQryBorrowOrderq1>(parent))
                            : std::make_unique<TFrmQryBorrowOrder1>(parent);
    // A cancel here destroys the window before it was ever shown.
    if (!window->AskCondition())
        return;
    window->RunQuery();
    window->exec();
}
