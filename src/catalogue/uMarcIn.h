#pragma once

// TFrmMarcIn ("从Marc数据导入"): picks a MARC file and imports its records into the
// pre-catalogue (see uMarcImport.h); one summary box tells what went in and what was left out.

#include "uBaseD.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TFrmMarcIn : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmMarcIn(QWidget* parent = nullptr);

    QLineEdit* EditFile;
    QToolButton* SbtFile;
    QLabel* Label1;
    QPushButton* BtConfirm;
    QPushButton* BtCancel;

    void SbtFileClick();
    // Imports the file named in EditFile and closes the dialog; a file that cannot be read or an
    // engine error leaves the dialog open and nothing written.
    void BtConfirmClick();
};
