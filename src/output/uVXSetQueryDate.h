#pragma once

// The date picker ("选择日期") of the date buttons: a month calendar opened on today (the
// calendar's clock, TvxDate::TodayClock); a double click on a day, or Enter, writes that day into
// the field (putting its dataset in edit mode) and closes. Without a field it only closes.

#include <QDialog>

class QCalendarWidget;
class TField;

class TFrmSetQueryDate : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetQueryDate(TField* field, QWidget* parent = nullptr);

    QCalendarWidget* MonthCalendar;
    TField* Field() const { return m_field; }
    // The chosen day into the field, then closes.
    void Choose();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TField* m_field;
};

// Opens the picker for the field, modal; returns the control it was given.
QWidget* ShowDatePicker(TField* field, QWidget* control);
