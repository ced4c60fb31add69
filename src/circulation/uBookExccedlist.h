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

    QPushButton* BtLook;
    QPushButton* BtClose;

protected:
    TFrmBookExceedList(bool periodical, QWidget* parent);

private:
    bool m_periodical;
};
