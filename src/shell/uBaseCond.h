#pragma once

// The base of the query-condition dialogs. A descendant puts its condition controls on Panel1,
// attaches the key handler to them (Enter moves to the next field, Esc cancels) and builds its
// Condition in BuildCondition when the operator confirms; a box holding text the database cannot
// store is refused naming the box before BuildCondition runs. The caller shows the dialog modally
// and reads Condition after the Accepted result; any other result means cancelled.

#include "uBaseD.h"
#include "uDbEngine.h"

class QFrame;
class QLabel;
class QPushButton;

class TFrmBaseCond : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmBaseCond(QWidget* parent = nullptr);

    void InitForm() override;
    // Esc closes the dialog (Cancel result); Enter moves the focus to the next field.
    bool FormKeyDown(QKeyEvent* event) override;

    // The condition the operator confirmed: an SQL fragment with '?' placeholders and its
    // values. Empty means every row.
    TSqlCondition Condition;

    QLabel* Label1;
    QFrame* Panel1;          // holds the descendant's condition controls
    QPushButton* BtConfirm;  // 确定
    QPushButton* BtCancel;   // 取消

protected:
    // Builds Condition from the controls. False keeps the dialog open (the descendant has told
    // the operator why). The base leaves Condition empty.
    virtual bool BuildCondition();

    void BtConfirmClick();
    void BtCancelClick();
};
