#pragma once

// The clearing window TFrmClearData ("清理数据"): the three scopes of TClearScope.

#include "uBaseD.h"

class QDateEdit;
class QFrame;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TFrmClearData : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmClearData(QWidget* parent = nullptr);

    void InitForm() override;

    QFrame* Panel1;
    QRadioButton* RbAll;      // 清理全部数据资料
    QRadioButton* RbLoans;    // 清理全部业务数据
    QRadioButton* RbPeriod;   // 清理指定日期段的还书数据
    QDateEdit* DateFrom;
    QDateEdit* DateTo;
    QProgressBar* ProgressBar1;
    QPushButton* BtOk;
    QPushButton* BtCancel;

    void BtOkClick();
};
