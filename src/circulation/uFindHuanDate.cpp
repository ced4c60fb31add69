/*
 * Shows only a month calendar for picking a loan's due date. InitForm selects the date held in
 * DueDateText, falling back to the computer's date. Activating a day or pressing Enter writes the
 * selection back to DueDateText as text and accepts. PickDueDate wraps that round trip, from a
 * QDate to text and back.
 */
#include "uFindHuanDate.h"

#include "uPublic.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QVBoxLayout>

TFrmFindHuanDate::TFrmFindHuanDate(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmFindHuanDate"));
    MonthCalendar = new QCalendarWidget(this);
    MonthCalendar->setObjectName(QStringLiteral("MonthCalendar"));
    MonthCalendar->setGridVisible(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MonthCalendar);
    connect(MonthCalendar, &QCalendarWidget::activated, this, &TFrmFindHuanDate::choose);
    // Enter on the calendar chooses (the calendar's own view receives the keys).
    for (QWidget* w : MonthCalendar->findChildren<QWidget*>())
        w->installEventFilter(this);
    // The filter goes on the calendar and on each child existing at this point; children created
    // later would not receive it.
    MonthCalendar->installEventFilter(this);
    AttachKeyHandler(MonthCalendar);
}

void TFrmFindHuanDate::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("选择应还日期"));
    const QDate d = QDate::fromString(DueDateText.trimmed(), kDateFormat);
    // An empty or unparsable text yields an invalid date, so the computer's date is shown instead.
    MonthCalendar->setSelectedDate(d.isValid() ? d : ComputerDate());
    MonthCalendar->setFocus();
}

void TFrmFindHuanDate::choose()
{
    DueDateText = DateText(MonthCalendar->selectedDate());
    accept();
}

bool TFrmFindHuanDate::FormEventFilter(QObject* watched, QEvent* event)
{
    // Enter is consumed here and never reaches the calendar; other events pass to the base filter.
    if (IsEnterPress(event)) {
        choose();
        return true;
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}

QDate PickDueDate(const QDate& due, QWidget* parent)
{
    TFrmFindHuanDate dlg(parent);
    dlg.DueDateText = DateText(due);
    // A dialog closed without a choice returns an invalid QDate, which callers can tell apart with
    // isValid().
    if (dlg.exec() != QDialog::Accepted)
        return {};
    // Parsed with kDateFormat, the same format InitForm reads the text with.
    return QDate::fromString(dlg.DueDateText, kDateFormat);
}
