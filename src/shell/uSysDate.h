#pragma once

// Confirmation of the business date at start-up: TFrmSysDate and ConfirmBusinessDate.

#include "uBaseD.h"
#include "uDatePicker.h"

#include <QDate>

class QFrame;
class QLabel;
class QPushButton;

class TFrmSysDate : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmSysDate(QWidget* parent = nullptr);

    void InitForm() override;
    // However the dialog closes, the date shown becomes the business date.
    void done(int result) override;
    // The date confirmed; invalid until the dialog closed.
    QDate ConfirmedDate;

    QFrame* Panel1;
    QLabel* Label1;
    TDatePicker* DTPDate;   // digits typed into its year, month and day set them
    QPushButton* BitBtn1;   // 确认

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;
};

// Shows the dialog modally and returns the confirmed business date.
QDate ConfirmBusinessDate();
