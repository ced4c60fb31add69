#pragma once

// "选择应还日期": a month calendar for the due date of a new loan.

#include "uBaseD.h"

class QCalendarWidget;

class TFrmFindHuanDate : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmFindHuanDate(QWidget* parent = nullptr);

    void InitForm() override;

    // In: the line's due date as text (yyyy-MM-dd; empty: the computer's date is shown).
    // Out: the chosen date as text; unchanged when the dialog was closed without a choice.
    QString DueDateText;

    QCalendarWidget* MonthCalendar;

private:
    void choose();
    bool FormEventFilter(QObject* watched, QEvent* event) override;
};

// Shows the calendar on `due`; the chosen date, or an invalid date when none was chosen.
QDate PickDueDate(const QDate& due, QWidget* parent = nullptr);
