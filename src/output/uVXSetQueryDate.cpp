/*
 * Builds the date picker dialog around a single calendar and sends each way of choosing a day into
 * Choose, which writes the day into the field as text and accepts. The calendar's activated signal
 * and Enter in keyPressEvent both call Choose through RunGuarded. ShowDatePicker creates the
 * dialog on the stack, runs it modally and returns the control it was given.
 */
#include "uVXSetQueryDate.h"

#include "uDataSet.h"
#include "uVXGuard.h"
#include "uVxDate.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFrmSetQueryDate::TFrmSetQueryDate(TField* field, QWidget* parent)
    : QDialog(parent)
    , m_field(field)
{
    setObjectName(u"FrmSetQueryDate"_s);
    setWindowTitle(u"选择日期"_s);
    MonthCalendar = new QCalendarWidget(this);
    MonthCalendar->setObjectName(u"MonthCalendar"_s);
    MonthCalendar->setGridVisible(true);
    MonthCalendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MonthCalendar);
    // The calendar's own Enter and double click both come as `activated`; Enter on any other
    // part of the window reaches keyPressEvent.
    connect(MonthCalendar, &QCalendarWidget::activated, this, [this] { RunGuarded([this] { Choose(); }); });
    MonthCalendar->installEventFilter(this);
}

void TFrmSetQueryDate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Today is selected again on every show, not only at construction, so the dialog always opens
    // on today.
    MonthCalendar->setSelectedDate(TvxDate::Today());
}

void TFrmSetQueryDate::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RunGuarded([this] { Choose(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmSetQueryDate::eventFilter(QObject* watched, QEvent* event)
{
    // The month and year buttons of the calendar take Enter for themselves; the window's Enter
    // chooses wherever the focus is.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched != MonthCalendar) {
            RunGuarded([this] { Choose(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSetQueryDate::Choose()
{
    if (!m_field) {
        reject();
        return;
    }
    TDataSet* ds = m_field->DataSet();
    // Edit is called only when the dataset is in neither edit nor insert state, so a record being
    // inserted stays in insert; a field with no dataset gets the text directly.
    if (ds && ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    // The text is always a four-digit year, two-digit month and two-digit day joined by dashes,
    // whatever the calendar's Chinese locale displays.
    m_field->SetText(MonthCalendar->selectedDate().toString(u"yyyy-MM-dd"_s));
    accept();
}

QWidget* ShowDatePicker(TField* field, QWidget* control)
{
    // With a null control the picker has no parent; otherwise it is parented to the control's
    // top-level window.
    TFrmSetQueryDate picker(field, control ? control->window() : nullptr);
    picker.exec();
    // The control comes back unchanged whether the picker was accepted or cancelled.
    return control;
}
