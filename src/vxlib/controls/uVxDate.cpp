/*
 * Keeps a date as separate year, month and day parts, converts them to and from day numbers
 * counted from 1899-12-30, and steps them by days, months and years. Every setter ends in SetDate,
 * which stores the parts and calls the virtual Change only when they differ. TVXCalendarDate
 * overrides Change to decide whether its 42-cell month page must be rebuilt, then records the
 * cells of the date and of today. The calendar's month steps first run beforeMonthStep, which may
 * shift the stored parts silently and sets the force flag that the next Change consumes.
 */
#include "uVxDate.h"

#include <QStringList>

#include <cmath>

namespace {
const QDate kDayZero(1899, 12, 30);
}

// One function object is shared by every instance, so assigning through the returned reference
// changes Today for all later calls, the constructors' included.
std::function<QDate()>& TvxDate::TodayClock()
{
    static std::function<QDate()> clock = [] { return QDate::currentDate(); };
    return clock;
}

int TvxDate::DayNumber(const QDate& date)
{
    // Days before day zero come out negative; for example 1900-01-01 gives 2.
    return int(kDayZero.daysTo(date));
}

QDate TvxDate::FromDayNumber(int value)
{
    return kDayZero.addDays(value);
}

int TvxDate::DaysInMonth(int y, int m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    // A month outside 1..12 gives 0.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

TvxDate::TvxDate(const QString& shortDateFormat)
{
    // The first D, M or Y, in either case, picks the order, so "MM/dd/yyyy" gives month-day-year;
    // a format with none of them keeps day-month-year.
    m_order = doDMY;
    for (QChar c : shortDateFormat) {
        const QChar u = c.toUpper();
        if (u == u'D' || u == u'M' || u == u'Y') {
            m_order = u == u'D' ? doDMY : u == u'M' ? doMDY : doYMD;
            break;
        }
    }
    // The separator is the first non-letter, so "dd.MM.yyyy" gives '.'; a format of letters only
    // keeps '-'.
    for (QChar c : shortDateFormat)
        if (!c.isLetter()) {
            m_separator = c;
            break;
        }
    // Today is stored without Change, so constructing notifies nothing.
    const QDate today = Today();
    StoreParts(today.year(), today.month(), today.day());
}

int TvxDate::GetDate() const
{
    // Day 31 in a 30-day month passes this range check but fails isValid, so it also returns 0.
    if (m_year == 0 || m_month < 1 || m_month > 12 || m_day < 1 || m_day > 31)
        return 0;
    const QDate d(m_year, m_month, m_day);
    return d.isValid() ? DayNumber(d) : 0;
}

void TvxDate::SetDate(int value)
{
    int y = 0, m = 0, d = 0;
    // Values of 0 or less, and dates outside years 1..9999, become the zero date 0-0-0.
    if (value > 0) {
        const QDate date = FromDayNumber(value);
        if (date.isValid() && date.year() > 0 && date.year() < 10000) {
            y = date.year();
            m = date.month();
            d = date.day();
        }
    }
    // Setting the same date again, the zero date included, fires no second Change.
    if (y == m_year && m == m_month && d == m_day)
        return;
    StoreParts(y, m, d);
    Change();
}

void TvxDate::SetYMD(int y, int m, int d)
{
    // Only one month of overflow is folded, which lets SetMonth step across a year. The day is
    // clamped, so 2023-1-31 with month 2 gives 2023-2-28.
    if (m == 0) {
        m = 12;
        --y;
    } else if (m == 13) {
        m = 1;
        ++y;
    }
    d = std::min(d, DaysInMonth(y, m));
    const QDate date(y, m, d);
    SetDate(date.isValid() ? DayNumber(date) : 0);
}

void TvxDate::SetYear(int y)
{
    if (y != m_year)
        SetYMD(y, m_month, m_day);
}

void TvxDate::SetMonth(int m)
{
    if (m != m_month)
        SetYMD(m_year, m, m_day);
}

void TvxDate::Change()
{
    if (OnChange)
        OnChange();
}

void TvxDate::IncDate(int days, int months, int years, bool carry)
{
    int y = m_year;
    // Months split into a remainder and whole years before folding into 1..12: November plus 3
    // gives m = 14, so February of the next year; February minus 5 gives m = -3, so September of
    // the year before.
    int m = m_month + months % 12;
    y += years + months / 12;
    if (m <= 0) {
        m += 12;
        --y;
    } else if (m > 12) {
        m -= 12;
        ++y;
    }
    // A day count at or below zero borrows whole previous months: March 1 minus 1 gives c = 0, so
    // February with c = 28, or 29 in a leap year.
    int c = m_day + days;
    while (c <= 0) {
        if (--m < 1) {
            m = 12;
            --y;
        }
        c = DaysInMonth(y, m) - std::abs(c);
    }
    // With carry a day past the month's end runs into the next months (Jan 31 plus 1 day is Feb
    // 1); without carry it is clamped, so Jan 31 plus one month is Feb 28 or 29.
    if (carry) {
        while (c > DaysInMonth(y, m)) {
            c -= DaysInMonth(y, m);
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    } else {
        c = std::min(c, DaysInMonth(y, m));
    }
    const QDate date(y, m, c);
    SetDate(date.isValid() ? DayNumber(date) : 0);
}

QString TvxDate::AsString() const
{
    // The zero date reads 0, 0 and 0 joined by the separator.
    const QString d = QString::number(m_day), m = QString::number(m_month), y = QString::number(m_year);
    switch (m_order) {
    case doDMY: return d + m_separator + m + m_separator + y;
    case doMDY: return m + m_separator + d + m_separator + y;
    case doYMD: return y + m_separator + m + m_separator + d;
    }
    return {};
}

TVXCalendarDate::TVXCalendarDate(const QString& shortDateFormat)
    : TvxDate(shortDateFormat)
{
    // The base constructor stored today silently and m_forceRebuild starts true, so this Change
    // builds the first page; OnChange is still empty, so no handler runs.
    Change();
}

void TVXCalendarDate::SetFirstWeekDay(int weekDay)
{
    if (weekDay == m_firstWeekDay)
        return;
    // A new first column moves every cell, so the page is rebuilt at once and the selection
    // recomputed, with no change notice.
    m_firstWeekDay = weekDay;
    BuildGrid();
    m_selectedCell = CellOf(AsDate());
}

void TVXCalendarDate::SetMonth(int m)
{
    m_forceRebuild = true;
    TvxDate::SetMonth(m);
}

// Before a month step: with the page kept, a date selected in a neighbouring month's cell steps
// from the month the page shows.
void TVXCalendarDate::beforeMonthStep()
{
    // Example: a March page with the selection in a leading February cell holds February, so m
    // becomes March with the day clamped, and PrevMonth then lands in February rather than
    // January. A selected cell of -1 (date off the page) skips the shift.
    if (m_keepPage && m_selectedCell > 0) {
        int y = Year(), m = Month();
        if (m_selectedCell < m_firstCell)
            ++m;
        else if (m_selectedCell > m_lastCell)
            --m;
        if (m == 0) { m = 12; --y; }
        if (m == 13) { m = 1; ++y; }
        // StoreParts sends no notice; only the month step that follows does.
        StoreParts(y, m, std::min(Day(), DaysInMonth(y, m)));
    }
    m_forceRebuild = true;
}

void TVXCalendarDate::PrevMonth()
{
    beforeMonthStep();
    TvxDate::PrevMonth();
}

void TVXCalendarDate::NextMonth()
{
    beforeMonthStep();
    TvxDate::NextMonth();
}

void TVXCalendarDate::SelectCell(int cell)
{
    // The date moves by the distance between cells, so a neighbouring month's cell moves the date
    // into that month.
    if (cell < 43 && cell != m_selectedCell)
        AddDays(cell - m_selectedCell);
}

int TVXCalendarDate::CellSide(int cell) const
{
    return cell < m_firstCell ? -1 : cell > m_lastCell ? 1 : 0;
}

int TVXCalendarDate::CellWeekDay(int cell) const
{
    // With Monday first (0), cell 1 gives 1 + 0 + 6 = 7, folded to 0, and cell 7 gives 6, Sunday.
    int w = cell % 7 + m_firstWeekDay + 6;
    while (w > 6)
        w -= 7;
    return w;
}

int TVXCalendarDate::CellOf(const QDate& date) const
{
    if (!date.isValid() || !m_gridStart.isValid())
        return -1;
    // Cell 1 is m_gridStart; dates outside the 42 days, or before any page was built, give -1.
    const qint64 cell = m_gridStart.daysTo(date) + 1;
    return cell >= 1 && cell <= kCells ? int(cell) : -1;
}

void TVXCalendarDate::BuildGrid()
{
    const QDate first(Year(), Month(), 1);
    if (!first.isValid())
        return;
    const int sundayFirst = first.dayOfWeek() % 7 + 1; // 1 = Sunday .. 7 = Saturday
    // March 2024 starts on a Friday, sundayFirst 6; with Monday first its 1st sits in cell 5,
    // after four February cells. A result below 1 adds a week, so a Sunday 1st with Monday first
    // lands in cell 7.
    m_firstCell = sundayFirst - m_firstWeekDay - 1;
    if (m_firstCell < 1)
        m_firstCell += 7;
    m_lastCell = m_firstCell + DaysInMonth(Year(), Month()) - 1;
    int py = Year(), pm = Month() - 1;
    if (pm == 0) {
        pm = 12;
        --py;
    }
    const int prevLength = DaysInMonth(py, pm);
    // For March 2024 with m_firstCell 5, cell 1 is February 29 - 5 + 2 = 26.
    m_gridStart = m_firstCell == 1 ? first : QDate(py, pm, prevLength - m_firstCell + 2);
    for (int cell = 1; cell <= kCells; ++cell) {
        int day;
        if (cell < m_firstCell)
            day = prevLength + cell - m_firstCell + 1;
        else if (cell > m_lastCell)
            day = cell - m_lastCell;
        else
            day = cell - m_firstCell + 1;
        m_days[size_t(cell - 1)] = day;
    }
    // d counts days from January 1 of the previous month's year to cell 1; for March 2024 with
    // Monday first it is 56, so row 0 is week 9 and the rows below 10 to 14. f runs ahead by rows,
    // and past 365 the next row restarts at week 1 with f back at 0.
    const qint64 d = QDate(py, 1, 1).daysTo(m_gridStart);
    m_weeks[0] = int(std::lround(double(d) / 7)) + 1;
    qint64 f = d + 7;
    if (f > 365) {
        m_weeks[0] = 1;
        f = 0;
    }
    for (size_t row = 1; row < 6; ++row) {
        if (f < 366) {
            m_weeks[row] = m_weeks[row - 1] + 1;
        } else {
            m_weeks[row] = 1;
            f = 0;
        }
        f += 7;
    }
    const int today = CellOf(Today());
    // A today outside the page is stored as kNoTodayCell rather than -1.
    m_todayCell = today > 0 ? today : kNoTodayCell;
}

void TVXCalendarDate::Change()
{
    // Without force, keep-page mode rebuilds only when the date leaves the 42 cells, the normal
    // mode whenever it leaves the month's own cells. The zero date never rebuilds: the old page
    // stays and the selected cell becomes -1.
    m_rebuilt = false;
    bool rebuild = m_forceRebuild;
    m_forceRebuild = false;
    if (!rebuild) {
        const int cell = CellOf(AsDate());
        rebuild = m_keepPage ? cell == -1 : (cell < m_firstCell || cell > m_lastCell);
    }
    if (rebuild && !IsZero()) {
        BuildGrid();
        m_rebuilt = true;
    }
    m_selectedCell = CellOf(AsDate());
    TvxDate::Change();
}

QString WeekDayName(int sundayFirstIndex)
{
    static const QStringList names = {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"),
                                      QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                                      QStringLiteral("星期六")};
    // The double modulo maps negative indexes into 0..6, so -1 gives the last name.
    return names.value(((sundayFirstIndex % 7) + 7) % 7);
}

QString MonthName(int month)
{
    static const QStringList names = {QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
                                      QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
                                      QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
                                      QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")};
    // A month outside 1..12 gives an empty string through value.
    return names.value(month - 1);
}
