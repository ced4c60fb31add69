/*
 * Lists open loans that are overdue on a chosen date or due on it, for books or periodicals. It
 * also supplies the date picker and day caption that other query windows reuse. The picker, the
 * two radio buttons and m_periodical feed TLoanQueries::DueStatement with the connection's
 * dialect. A date change or a button turned on reruns ADOQueryBill. InitForm sets the business
 * date while the picker's signals are blocked, then lists once itself.
 */
#include "uQryBorrowList.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uLoanQueries.h"
#include "uPublic.h"
#include "uQryBorrow.h"
#include "uSqlDataSet.h"

#include <QDateEdit>
#include <QFrame>
#include <QRadioButton>

QDateEdit* NewQueryDatePicker(TMDIBaseQuery& window)
{
    auto* picker = new QDateEdit(window.Panel1);
    picker->setObjectName(QStringLiteral("DTPDate"));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    return picker;
}

QString DayCaption(const QDate& date)
{
    return QStringLiteral("日期: ") + date.toString(QStringLiteral("yyyy-MM-dd"));
}

TFrmQryBorrowList::TFrmQryBorrowList(QWidget* parent) : TFrmQryBorrowList(false, parent)
{
}

TFrmQryBorrowList::TFrmQryBorrowList(bool periodical, QWidget* parent) : TMDIBaseQuery(parent), m_periodical(periodical)
{
    setObjectName(periodical ? QStringLiteral("FrmQryBorrowList1") : QStringLiteral("FrmQryBorrowList"));
    setWindowTitle(QStringLiteral("逾期查询"));
    DTPDate = NewQueryDatePicker(*this);
    Rbt1 = new QRadioButton(QStringLiteral("今日超期"));
    Rbt1->setObjectName(QStringLiteral("Rbt1"));
    Rbt2 = new QRadioButton(QStringLiteral("今日到期"));
    Rbt2->setObjectName(QStringLiteral("Rbt2"));
    // Checked before the toggled connections exist, so this does not list.
    Rbt1->setChecked(true);
    // Right to left: the picker first, then the modes.
    AddToCaptionRow(*this, Rbt2);
    AddToCaptionRow(*this, Rbt1);
    AddToCaptionRow(*this, DTPDate);
    // Any date change lists again at once, without the search button.
    ConnectGuarded(DTPDate, &QDateEdit::dateChanged, [this] { RunQuery(); });
    // Toggling one button turns the other off: the list runs once, for the button turned on.
    ConnectGuarded(Rbt1, &QRadioButton::toggled, [this](bool on) {
        if (on)
            RunQuery();
    });
    ConnectGuarded(Rbt2, &QRadioButton::toggled, [this](bool on) {
        if (on)
            RunQuery();
    });
}

void TFrmQryBorrowList::InitForm()
{
    TMDIBaseQuery::InitForm();
    HelpTopic = THelpTopic::Queries;
    {
        // Blocking the picker stops dateChanged from listing before the explicit RunQuery below,
        // so opening lists only once.
        const QSignalBlocker quiet(DTPDate);
        DTPDate->setDate(AppSession().businessDate);
    }
    RunQuery();
}

void TFrmQryBorrowList::BtFindClick()
{
    TMDIBaseQuery::BtFindClick();
    RunQuery();
}

void TFrmQryBorrowList::RunQuery()
{
    SetConditionCaption(DayCaption(DTPDate->date()));
    ADOQueryBill->Close();
    // With Rbt2 checked the statement asks for loans due on the date; otherwise it asks for Rbt1's
    // overdue mode.
    ADOQueryBill->SetPagedStatement(TLoanQueries::DueStatement(Db().dialect(), m_periodical, DTPDate->date(), Rbt2->isChecked()));
    ADOQueryBill->Open();
}

TFrmQryBorrowList1::TFrmQryBorrowList1(QWidget* parent) : TFrmQryBorrowList(true, parent)
{
}
