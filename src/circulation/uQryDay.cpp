/*
 * Builds the four day lists, for books or periodicals, on one class, TFrmQryDay, keyed by a
 * TDayList and a periodical flag. The title and object name come from the two lookup helpers, and
 * the periodical twin's name gets a trailing 1. Only the return list gets a footer that totals
 * fines. InitForm sets the business date and clicks the search button, and the search handler
 * builds TLoanQueries::DayStatement for the picker's date and reruns ADOQueryBill. Unlike the due
 * list, a date change alone does not list again.
 */
#include "uQryDay.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uPublic.h"
#include "uQryBorrow.h"
#include "uQryBorrowList.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"

#include <QDateEdit>
#include <QToolButton>

namespace {
QString titleOf(TDayList list)
{
    switch (list) {
    case TDayList::In: return QStringLiteral("每日进书");
    case TDayList::Borrow: return QStringLiteral("每日借阅");
    case TDayList::Lent: return QStringLiteral("每日还书");
    case TDayList::Reject: return QStringLiteral("每日报损");
    }
    // Reached only for a value outside the enum, which gets an empty title.
    return {};
}

QString nameOf(TDayList list)
{
    switch (list) {
    case TDayList::In: return QStringLiteral("FrmQryDayIn");
    case TDayList::Borrow: return QStringLiteral("FrmQryDayBorrow");
    case TDayList::Lent: return QStringLiteral("FrmQryDayLent");
    case TDayList::Reject: return QStringLiteral("FrmQryDayReject");
    }
    return {};
}
} // namespace

TFrmQryDay::TFrmQryDay(TDayList list, bool periodical, QWidget* parent)
    : TMDIBaseQuery(parent)
    , m_list(list)
    , m_periodical(periodical)
{
    // For example, TDayList::In with periodical set gets the name FrmQryDayIn1.
    setObjectName(nameOf(list) + (periodical ? QStringLiteral("1") : QString()));
    setWindowTitle(titleOf(list));
    DTPDate = NewQueryDatePicker(*this);
    AddToCaptionRow(*this, DTPDate);
    if (list == TDayList::Lent) {
        DBGridEh1Footer->SetFooterText(QStringLiteral("Code"), QStringLiteral("合计"));
        DBGridEh1Footer->SetFooterSum(QStringLiteral("ExceedFund"));
    }
}

void TFrmQryDay::InitForm()
{
    TMDIBaseQuery::InitForm();
    // This picker has no dateChanged connection, so setting the date lists nothing.
    DTPDate->setDate(AppSession().businessDate);
    HelpTopic = THelpTopic::Queries;
    SetConditionCaption(DayCaption(DTPDate->date()));
    // The first list comes from clicking the search button rather than from a direct RunQuery
    // call.
    BtFind->click();
}

void TFrmQryDay::BtFindClick()
{
    TMDIBaseQuery::BtFindClick();
    RunQuery();
}

void TFrmQryDay::RunQuery()
{
    // The caption is set again on each run, so it follows any date picked after opening.
    SetConditionCaption(DayCaption(DTPDate->date()));
    ADOQueryBill->Close();
    ADOQueryBill->SetPagedStatement(TLoanQueries::DayStatement(Db().dialect(), m_periodical, m_list, DTPDate->date()));
    ADOQueryBill->Open();
}

TFrmQryDayIn::TFrmQryDayIn(QWidget* parent) : TFrmQryDay(TDayList::In, false, parent) {}
TFrmQryDayIn1::TFrmQryDayIn1(QWidget* parent) : TFrmQryDay(TDayList::In, true, parent) {}
TFrmQryDayBorrow::TFrmQryDayBorrow(QWidget* parent) : TFrmQryDay(TDayList::Borrow, false, parent) {}
TFrmQryDayBorrow1::TFrmQryDayBorrow1(QWidget* parent) : TFrmQryDay(TDayList::Borrow, true, parent) {}
TFrmQryDayLent::TFrmQryDayLent(QWidget* parent) : TFrmQryDay(TDayList::Lent, false, parent) {}
TFrmQryDayLent1::TFrmQryDayLent1(QWidget* parent) : TFrmQryDay(TDayList::Lent, true, parent) {}
TFrmQryDayReject::TFrmQryDayReject(QWidget* parent) : TFrmQryDay(TDayList::Reject, false, parent) {}
TFrmQryDayReject1::TFrmQryDayReject1(QWidget* parent) : TFrmQryDay(TDayList::Reject, true, parent) {}

// Reject and any value outside the enum fall through to the tail.
std::unique_ptr<TFrmQryDay> NewDayList(TDayList list, bool periodical, QWidget* parent)
{
    switch (list) {
    case TDayList::In:
        if (periodical)
            return std::make_unique<TFrmQryDayIn1>(parent);
        return std::make_unique<TFrmQryDayIn>(parent);
    case TDayList::Borrow:
        if (periodical)
            return std::make_unique<TFrmQryDayBorrow1>(parent);
        return std::make_unique<TFrmQryDayBorrow>(parent);
    case TDayList::Lent:
        if (periodical)
            return std::make_unique<TFrmQryDayLent1>(parent);
        return std::make_unique<TFrmQryDayLent>(parent);
    case TDayList::Reject:
        break;
    }
    if (periodical)
        return std::make_unique<TFrmQryDayReject1>(parent);
    return std::make_unique<TFrmQryDayReject>(parent);
}

void ShowDayList(TDayList list, bool periodical, QWidget* parent)
{
    // The window lists its day as it shows: once.
    NewDayList(list, periodical, parent)->exec();
}
