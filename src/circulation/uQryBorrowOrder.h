#pragma once

// The rankings of a loan period, each row numbered by its place (OrderId, which stays with the
// row when the operator sorts by another column):
//   TFrmQryBorrowOrder / TFrmQryBorrowOrderq   "读者排行榜": readers by their loans of the period
//                                              (books / periodicals), then by the items they hold now;
//   TFrmQryBorrowOrder1 / TFrmQryBorrowOrderq1 "借书排行榜": books / periodicals by their loans.
// The period is a condition of its own; the minimums are the window's Condition. The search
// button asks both again; a cancelled dialog keeps the ranking.

#include "uBaseQuery.h"

class TFrmQryRanking : public TMDIBaseQuery {
    Q_OBJECT
public:
    TFrmQryRanking(bool readers, bool periodical, QWidget* parent);

    // Inherited; the help topic; the rows, unless the launcher ran them already.
    void InitForm() override;
    // Inherited (empties Condition); the condition dialog again, then the rows.
    void BtFindClick() override;
    void RunQuery();

    TSqlCondition Period;
    QLabel* LbCaption1;   // the minimums

    // The dialog (modal); false when cancelled. On OK it sets Period, Condition and both
    // captions.
    bool AskCondition();

private:
    bool m_readers;
    bool m_periodical;
};

class TFrmQryBorrowOrder : public TFrmQryRanking {
    Q_OBJECT
public:
    explicit TFrmQryBorrowOrder(QWidget* parent = nullptr);
};

class TFrmQryBorrowOrderq : public TFrmQryRanking {
    Q_OBJECT
public:
    explicit TFrmQryBorrowOrderq(QWidget* parent = nullptr);
};

class TFrmQryBorrowOrder1 : public TFrmQryRanking {
    Q_OBJECT
public:
    explicit TFrmQryBorrowOrder1(QWidget* parent = nullptr);
};

class TFrmQryBorrowOrderq1 : public TFrmQryRanking {
    Q_OBJECT
public:
    explicit TFrmQryBorrowOrderq1(QWidget* parent = nullptr);
};

// The launcher: the dialog; on OK the ranking, its rows read before it shows, modally.
void RunRanking(bool readers, bool periodical, QWidget* parent);
