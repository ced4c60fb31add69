#pragma once

// "逾期查询" (TFrmQryBorrowList; TFrmQryBorrowList1 of periodicals): the open loans overdue on
// a date ("今日超期", due before it) or due on it ("今日到期"). The date starts at the business
// date; a change of date or mode lists again.

#include "uBaseQuery.h"

class QDateEdit;
class QRadioButton;

class TFrmQryBorrowList : public TMDIBaseQuery {
    Q_OBJECT
public:
    explicit TFrmQryBorrowList(QWidget* parent = nullptr);

    // Inherited; the help topic; the business date; the list.
    void InitForm() override;
    // Inherited; the list again.
    void BtFindClick() override;
    // The list for the date and mode, captioned "日期: " + date.
    void RunQuery();

    QDateEdit* DTPDate;
    QRadioButton* Rbt1;   // 今日超期
    QRadioButton* Rbt2;   // 今日到期

protected:
    TFrmQryBorrowList(bool periodical, QWidget* parent);

private:
    bool m_periodical;
};

class TFrmQryBorrowList1 : public TFrmQryBorrowList {
    Q_OBJECT
public:
    explicit TFrmQryBorrowList1(QWidget* parent = nullptr);
};

// A date picker of a query window's caption row: yyyy-MM-dd, with its calendar.
QDateEdit* NewQueryDatePicker(TMDIBaseQuery& window);
// "日期: 2026-06-15".
QString DayCaption(const QDate& date);
