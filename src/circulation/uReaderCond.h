#pragma once

// The conditions of the reader list: code, name (or its search codes), type, department,
// phone and address, each used when filled, all of them holding.

#include "uBaseCond.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TFrmReaderCond : public TFrmBaseCond {
    Q_OBJECT
public:
    explicit TFrmReaderCond(QWidget* parent = nullptr);

    // Inherited; the type and department lists from their tables; the focus to the code box.
    void InitForm() override;

    QLineEdit* EditCode;
    QLineEdit* EditName;
    QComboBox* CmbSort;
    QComboBox* CmbDepartment;
    QLineEdit* EditTel;
    QLineEdit* EditAddr;
    QLabel* LabelNote;

protected:
    bool BuildCondition() override;
};
