#pragma once

// The small dialog of one class of the classification tree: its class number and name.
// The caller puts the values into SortCodeText and SortNameText, shows the dialog modally and,
// when it returns Accepted, reads them back.

#include "uBaseD.h"

class QFrame;
class QLineEdit;
class QPushButton;

class TFrmSortSetEdit : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmSortSetEdit(QWidget* parent = nullptr);

    void FormShow() override;
    // The class number and the name.
    QList<TColumnBox> ColumnBoxes() const override;

    QString SortCodeText;
    QString SortNameText;

    QFrame* Panel1;
    QLineEdit* EditCode;
    QLineEdit* EditName;
    QPushButton* BtOk;       // 确定
    QPushButton* BtCancel;   // 取消

    virtual void BtOkClick();
    virtual void BtCancelClick();
};
