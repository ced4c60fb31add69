#pragma once

// The day lists: what happened on one day. Book windows and their periodical twins:
//   TFrmQryDayIn / 1 "每日进书", TFrmQryDayBorrow / 1 "每日借阅", TFrmQryDayLent / 1 "每日还书",
//   TFrmQryDayReject / 1 "每日报损".
// The date starts at the business date and the list shows at once; after a change of date the
// search button lists that day.

#include "uBaseQuery.h"
#include "uLoanQueries.h"

#include <memory>

class QDateEdit;

class TFrmQryDay : public TMDIBaseQuery {
    Q_OBJECT
public:
    TFrmQryDay(TDayList list, bool periodical, QWidget* parent);

    // Inherited; the business date, the help topic; the list.
    void InitForm() override;
    // Inherited; the list of the picker's day, captioned "日期: " + date.
    void BtFindClick() override;

    QDateEdit* DTPDate;

private:
    void RunQuery();
    TDayList m_list;
    bool m_periodical;
};

class TFrmQryDayIn : public TFrmQryDay {
    Q_OBJECT
public:
    explicit TFrmQryDayIn(QWidget* parent = nullptr);
};

class TFrmQryDayIn1 : public TFrmQryDay {
    Q_OBJECT
public:
    explicit TFrmQryDayIn1(QWidget* parent = nullptr);
};

class TFrmQryDayBorrow : public TFrmQryDay {
    Q_OBJECT
public:
    explicit TFrmQryDayBorrow(QWidget* parent = nullptr);
};

class TFrmQryDayBorrow1 : public TFrmQryDay {
    Q_OBJECT
public:
    explicit TFrmQryDayBorrow1(QWidget* parent = nullptr);
};

class TFrmQryDayLent : public TFrmQryDay {
    Q_OBJECT
public:
    explicit TFrmQryDayLent(QWidget* parent = nullptr);
};

class TFrmQryDayLent1 : public TFrmQryDay {
    Q_OBJECT
public:
    explicit TFrmQryDayLent1(QWidget* parent = nullptr);
};

class TFrmQryDayReject : public TFrmQryDay {
    Q_OBJECT
public:
    explicit TFrmQryDayReject(QWidget* parent = nullptr);
};

class TFrmQryDayReject1 : public TFrmQryDay {
    Q_OBJECT
public:
    explicit TFrmQryDayReject1(QWidget* parent = nullptr);
};

std::unique_ptr<TFrmQryDay> NewDayList(TDayList list, bool periodical, QWidget* parent);
// Shows a day list modally.
void ShowDayList(TDayList list, bool periodical, QWidget* parent);
