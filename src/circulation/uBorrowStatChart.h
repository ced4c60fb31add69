#pragma once

// The chart of the borrowing statistics: the classes' loans, returns or loans still out, as
// CmbItem chooses, in the kind shown.

#include "uBaseChart.h"

class QComboBox;
class QLabel;

class TFrmBorrowStatChart : public TFrmBaseChart {
    Q_OBJECT
public:
    explicit TFrmBorrowStatChart(QWidget* parent = nullptr);

    // The value field of the chosen item; the chart keeps its kind.
    void CmbItemChange();

    QLabel* Label1;   // 统计项目：
    QComboBox* CmbItem;
};
