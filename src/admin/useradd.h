#pragma once

// The operator dialog TFrmUseradd: adds an operator (UserEditMode 0) or changes one (1). The
// password boxes start empty; an edit that leaves both empty keeps the stored password.

#include "uBaseD.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmUseradd : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmUseradd(QWidget* parent = nullptr);

    void InitForm() override;
    // The code, the name and the duty.
    QList<TColumnBox> ColumnBoxes() const override;

    int UserEditMode = 0;     // 0 add, 1 edit
    QString EditedCode;       // the operator an edit changes
    QString UserCode;         // the code saved; empty when nothing was

    QLineEdit* EditCode;
    QLineEdit* Editname;
    QComboBox* ComboBox1;
    QLineEdit* Editpassword;
    QLineEdit* EditPassword1;
    QPushButton* BtOk;
    QPushButton* BtCancel;

    void BtOkClick();

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;
};
