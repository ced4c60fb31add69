#pragma once

// The condition dialogs of the rankings: the loan period, held apart as its own condition
// (Period), and the minimums (Condition), each a bound whole number, an empty box counting 0.
//   TFrmBorrowOrderCond:  readers, by loans in the period and overdue items;
//   TFrmBorrowOrderCond1: items, by loans in the period.

#include "uBorrowCond.h"

class TFrmBorrowOrderCond : public TFrmPeriodCond {
    Q_OBJECT
public:
    // `periodical`: the overdue minimum tests the reader's periodical counter.
    explicit TFrmBorrowOrderCond(bool periodical = false, QWidget* parent = nullptr);

    TSqlCondition Period;
    int Qty1() const;
    int Qty2() const;
    // "借阅本数>=" min1 " 逾期本数>=" min2.
    QString QtyCaption() const;

    QLineEdit* EditQty1;
    QLineEdit* EditQty2;

protected:
    bool BuildCondition() override;

private:
    bool m_periodical;
};

class TFrmBorrowOrderCond1 : public TFrmPeriodCond {
    Q_OBJECT
public:
    explicit TFrmBorrowOrderCond1(QWidget* parent = nullptr);

    TSqlCondition Period;
    int Qty() const;
    // "借阅次数>=" min.
    QString QtyCaption() const;

    QLineEdit* EditQty;

protected:
    bool BuildCondition() override;
};
