#pragma once

// The calendar's date model: a date held as year, month and day, stepped by days, weeks,
// months and years with the calendar's own carry and clamp rules, and the month page built
// around it (6 x 7 day cells, week numbers, the cells of today and of the date).
//
// Dates travel as day numbers counted from 1899-12-30 (day 0); 0 or less is the zero date
// (0-0-0), which stands for "no date".

#include <QDate>
#include <QString>

#include <array>
#include <functional>

class TvxDate {
public:
    // Text order of the parts: day-month-year, month-day-year, year-month-day.
    enum TDateOrder { doDMY = 0, doMDY = 1, doYMD = 2 };

    // Today, with the text order and separator of shortDateFormat.
    explicit TvxDate(const QString& shortDateFormat = QStringLiteral("yyyy-MM-dd"));
    virtual ~TvxDate() = default;

    // The clock the calendar asks for today; tests replace it.
    static std::function<QDate()>& TodayClock();
    static QDate Today() { return TodayClock()(); }
    // Day numbers of the program's dates.
    static int DayNumber(const QDate& date);
    static QDate FromDayNumber(int value);

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }
    bool IsZero() const { return m_year == 0 && m_month == 0 && m_day == 0; }
    QDate AsDate() const { return QDate(m_year, m_month, m_day); }

    // The date's day number; 0 when the parts do not form a date.
    int GetDate() const;
    // Splits value into the parts (the zero date for 0 or less, or a value that is no date);
    // Change runs only when a part differs.
    void SetDate(int value);
    void SetDate(const QDate& date) { SetDate(date.isValid() ? DayNumber(date) : 0); }
    void AddDays(int n) { SetDate(GetDate() + n); }
    // Month 0 is December of the year before, 13 January of the next; a day past the month's
    // end is its last day.
    void SetYMD(int y, int m, int d);
    void SetYear(int y);
    virtual void SetMonth(int m);

    void PrevDay() { IncDate(-1, 0, 0, false); }
    void NextDay() { IncDate(1, 0, 0, true); }
    void PrevWeek() { IncDate(-7, 0, 0, false); }
    void NextWeek() { IncDate(7, 0, 0, true); }
    virtual void PrevMonth() { IncDate(0, -1, 0, false); }
    virtual void NextMonth() { IncDate(0, 1, 0, false); }
    void PrevYear() { IncDate(0, 0, -1, false); }
    void NextYear() { IncDate(0, 0, 1, false); }

    // The parts as plain numbers in the date order, joined by the date separator: 2024-3-5.
    QString AsString() const;
    TDateOrder DateOrder() const { return m_order; }

    static bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
    static int DaysInMonth(int y, int m);

    std::function<void()> OnChange;

protected:
    virtual void Change();
    void IncDate(int days, int months, int years, bool carry);
    // Stores the parts without a change notice.
    void StoreParts(int y, int m, int d)
    {
        m_year = y;
        m_month = m;
        m_day = d;
    }

private:
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    TDateOrder m_order = doYMD;
    QChar m_separator = u'-';
};

class TVXCalendarDate : public TvxDate {
public:
    static constexpr int kCells = 42;
    static constexpr int kNoTodayCell = 255;

    explicit TVXCalendarDate(const QString& shortDateFormat = QStringLiteral("yyyy-MM-dd"));

    // 0 = Monday .. 6 = Sunday: the weekday of the page's first column.
    int FirstWeekDay() const { return m_firstWeekDay; }
    void SetFirstWeekDay(int weekDay);
    // With keep page the page stays while the date is among its 42 cells; otherwise while
    // the date stays in the page's month.
    bool KeepPage() const { return m_keepPage; }
    void SetKeepPage(bool keep) { m_keepPage = keep; }
    void ForceRebuild() { m_forceRebuild = true; }

    void SetMonth(int m) override;
    void PrevMonth() override;
    void NextMonth() override;

    // Moves the date to a cell (1..42) of the page.
    void SelectCell(int cell);
    // -1 for a cell of the month before, 1 of the month after, 0 of the page's month.
    int CellSide(int cell) const;
    // Weekday (0 = Monday) of a cell's column.
    int CellWeekDay(int cell) const;
    int DayOfCell(int cell) const { return cell >= 1 && cell <= kCells ? m_days[size_t(cell - 1)] : 0; }
    // Week number of a row (0..5).
    int WeekOfRow(int row) const { return row >= 0 && row < 6 ? m_weeks[size_t(row)] : 0; }
    QDate GridStart() const { return m_gridStart; }
    int FirstCell() const { return m_firstCell; }
    int LastCell() const { return m_lastCell; }
    int SelectedCell() const { return m_selectedCell; }
    int TodayCell() const { return m_todayCell; }
    // The last change built a new page.
    bool Rebuilt() const { return m_rebuilt; }

protected:
    void Change() override;

private:
    void BuildGrid();
    void beforeMonthStep();
    int CellOf(const QDate& date) const;

    int m_firstWeekDay = 0;
    QDate m_gridStart;
    int m_firstCell = 1;
    int m_lastCell = 0;
    std::array<int, kCells> m_days{};
    std::array<int, 6> m_weeks{};
    bool m_rebuilt = false;
    bool m_keepPage = false;
    bool m_forceRebuild = true;
    int m_selectedCell = -1;
    int m_todayCell = kNoTodayCell;
};

// The calendar's fixed Chinese names: weekdays from Sunday, months from January.
QString WeekDayName(int sundayFirstIndex);
QString MonthName(int month);
