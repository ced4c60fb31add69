#pragma once

// "图书逾期未还" (TFrmMagzExceedList: the periodical list): the loans overdue on the business
// date, with the borrowers' contacts.

#include "uLoanList.h"

class QPushButton;

class TFrmBookExceedList : public TFrmLoanList {
    Q_OBJECT
public:
    explicit TFrmBookExceedList(QWidget* parent = nullptr);

    void InitForm() override;
    void BtLookClick();

    // The loans overdue on `date`: open and due before it, by due date.
    static TPagedStatement OverdueStatement(bool periodical, const TDbDialect& d, const QDate& date);

    QPushButton* BtLook;
    QPushButton* BtClose;

protected:
    TFrmBookExceedList(bool periodical, QWidget* parent);

private:
    bool m_periodical;
};
