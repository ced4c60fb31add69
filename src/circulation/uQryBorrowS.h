#pragma once

// The loans of books by class in a period: per class at the level shown, the loans made (a
// reservation is none), how many are back and how many still out. Opens on the business
// date's month and the top-level classes, once; the search button counts again with the
// period of the date boxes and the class of the class box, and 统计图 draws the rows.

#include "uQryClassStats.h"

#include <QDate>

class QDateEdit;

class TFrmQryBorrowS : public TQryClassStats {
    Q_OBJECT
public:
    explicit TFrmQryBorrowS(QWidget* parent = nullptr);

    // The period of the counts shown.
    QDate PeriodFrom;
    QDate PeriodTo;

    // The business month up to the business date, its caption and the top-level counts.
    // Once: activations (back from the tree or the chart) keep the period and class typed.
    void OpenStatistics() override;
    // The printed title.
    void FormActivate() override;
    // The period of the date boxes; the children of the box's class (the top level for an
    // empty box).
    void BtFindClick() override;
    // The chart of the rows shown, of the loans made.
    virtual void BtChartClick();

    QLabel* Label1;   // 借书日期：从
    QDateEdit* DateFrom;
    QLabel* Label2;   // 到
    QDateEdit* DateTo;
    QToolButton* BtChart;

protected:
    TFrmQryBorrowS(const TItemKind& kind, const QString& printTitle, QWidget* parent);

private:
    QString m_printTitle;
};
