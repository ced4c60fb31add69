/*
 * Declares the dialog with its widgets public under their form names, BtOkClick making the change
 * and FormEventFilter handling Enter in the boxes.
 */
#pragma once

// The password change of the operator logged in, TFrmChangePassword ("更改口令").

#include "uBaseD.h"

class QFrame;
class QLineEdit;
class QPushButton;

class TFrmChangePassword : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmChangePassword(QWidget* parent = nullptr);

    void InitForm() override;

    QFrame* Panel1;
    QLineEdit* EditOld;
    QLineEdit* EditNew;
    QLineEdit* EditNew1;
    QPushButton* BtOk;
    QPushButton* BtCancel;

    void BtOkClick();

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;
};
