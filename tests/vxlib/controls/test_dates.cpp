/*
 * Tests TvxDate's day, week, month and year steps, its text forms, serial day numbers and zero
 * date, and TVXCalendarDate's month page. The page is 42 cells, six rows of seven; the tests check
 * where the month begins, which day each cell shows, week numbers and the cells of today and the
 * selection. TFixedToday pins today for the page's today cell.
 */
#include "uVxDate.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Puts today on a fixed day for one test.
struct TFixedToday {
    explicit TFixedToday(QDate day) { TvxDate::TodayClock() = [day] { return day; }; }
    ~TFixedToday() { TvxDate::TodayClock() = [] { return QDate::currentDate(); }; }
};
} // namespace

// Months and years clamp an overflowing day: 31 Jan becomes 29 Feb 2024, and 29 Feb becomes 28 Feb
// in 2023 and 2025. Days and weeks carry across month and year ends: 28 Dec 2024 plus a week is 4
// Jan 2025.
TEST(VxDate, StepsCarryAndClampAsTheCalendarDoes)
{
    struct Case {
        QDate from;
        // A member-function pointer lets each case name the step it applies.
        void (TvxDate::*step)();
        QDate to;
    };
    const Case cases[] = {
        {{2024, 1, 31}, &TvxDate::NextMonth, {2024, 2, 29}},
        {{2024, 2, 29}, &TvxDate::NextYear, {2025, 2, 28}},
        {{2024, 2, 29}, &TvxDate::PrevYear, {2023, 2, 28}},
        {{2024, 3, 1}, &TvxDate::PrevDay, {2024, 2, 29}},
        {{2024, 1, 31}, &TvxDate::NextDay, {2024, 2, 1}},
        {{2024, 12, 31}, &TvxDate::NextDay, {2025, 1, 1}},
        {{2024, 1, 1}, &TvxDate::PrevDay, {2023, 12, 31}},
        {{2024, 3, 3}, &TvxDate::PrevWeek, {2024, 2, 25}},
        {{2024, 12, 28}, &TvxDate::NextWeek, {2025, 1, 4}},
        {{2024, 1, 15}, &TvxDate::PrevMonth, {2023, 12, 15}},
        {{2024, 12, 15}, &TvxDate::NextMonth, {2025, 1, 15}},
        {{2024, 3, 31}, &TvxDate::PrevMonth, {2024, 2, 29}},
    };
    for (const Case& c : cases) {
        TvxDate d;
        d.SetDate(c.from);
        (d.*c.step)();
        EXPECT_EQ(d.AsDate(), c.to) << c.from.toString(Qt::ISODate).toStdString();
    }
}

TEST(VxDate, DayNumbersTextAndTheZeroDate)
{
    TvxDate d;
    d.SetYMD(2024, 3, 5);
    // Text is year-month-day without zero padding.
    EXPECT_EQ(d.AsString(), u"2024-3-5"_s);
    // Day numbers count from 30 Dec 1899 as 0, so 1 Jan 1900 is 2.
    EXPECT_EQ(TvxDate::DayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(TvxDate::DayNumber(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(d.GetDate(), TvxDate::DayNumber(QDate(2024, 3, 5)));

    struct Order {
        QString format;
        QString text;
    };
    // The format sets only the order of the fields; the text stays unpadded with a four-digit
    // year, even for "yy".
    for (const Order& o : {Order{u"dd/MM/yyyy"_s, u"5/3/2024"_s}, Order{u"M.d.yy"_s, u"3.5.2024"_s},
                           Order{u"yyyy-MM-dd"_s, u"2024-3-5"_s}}) {
        TvxDate f(o.format);
        f.SetYMD(2024, 3, 5);
        EXPECT_EQ(f.AsString(), o.text) << o.format.toStdString();
    }

    d.SetYMD(2024, 0, 31);
    EXPECT_EQ(d.AsDate(), QDate(2023, 12, 31)) << "month 0 is December of the year before";
    // Month 13 rolls into January of the next year, and day 31 of February 2023 clamps to 28.
    d.SetYMD(2024, 13, 5);
    EXPECT_EQ(d.AsDate(), QDate(2025, 1, 5));
    d.SetYMD(2023, 2, 31);
    EXPECT_EQ(d.AsDate(), QDate(2023, 2, 28));

    int changes = 0;
    d.OnChange = [&] { ++changes; };
    for (int value : {0, -5, 0}) // one notice: only the first leaves a date
        d.SetDate(value);
    // The -5 and the second 0 bring no further notice, and the date reads as zero with text
    // "0-0-0".
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(d.IsZero());
    EXPECT_EQ(d.GetDate(), 0);
    EXPECT_EQ(d.AsString(), u"0-0-0"_s);
}

TEST(CalendarDate, BuildsTheMonthPage)
{
    TFixedToday today(QDate(2021, 2, 10));
    TVXCalendarDate d; // Monday first
    d.SetDate(QDate(2021, 2, 14));
    EXPECT_EQ(d.FirstCell(), 1) << "February 2021 starts on a Monday";
    EXPECT_EQ(d.LastCell(), 28);
    EXPECT_EQ(d.GridStart(), QDate(2021, 2, 1));
    for (int cell = 29; cell <= 42; ++cell)
        EXPECT_EQ(d.DayOfCell(cell), cell - 28) << cell;
    const int weeks[6] = {5, 6, 7, 8, 9, 10};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(d.WeekOfRow(row), weeks[row]) << row;
    EXPECT_EQ(d.TodayCell(), 10);
    EXPECT_EQ(d.SelectedCell(), 14);
    EXPECT_EQ(d.CellSide(29), 1);
    EXPECT_EQ(d.CellWeekDay(7), 6) << "the seventh column is Sunday";

    struct Case {
        QDate day;
        int firstCell;
        int cell1;
        int week1;
        int todayCell;
    };
    // A TodayCell of 255 means the pinned today is not on the page. September 2020 begins on a
    // Tuesday, so cell 1 is 31 Aug; January 2021 begins on a Friday, so cells 1..4 run 28..31 Dec.
    const Case cases[] = {
        {{2020, 9, 8}, 2, 31, 36, 255},   // starts the day after the first weekday: one leading day
        {{2021, 1, 20}, 5, 28, 1, 255},   // a first row starting late in December counts as week 1
        {{2021, 3, 1}, 1, 1, 9, 255},
    };
    for (const Case& c : cases) {
        d.SetDate(c.day);
        EXPECT_EQ(d.FirstCell(), c.firstCell) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(d.DayOfCell(1), c.cell1);
        EXPECT_EQ(d.WeekOfRow(0), c.week1);
        EXPECT_EQ(d.TodayCell(), c.todayCell);
    }

    // With Sunday first, Monday 1 Feb moves to cell 2, and cell 1 becomes 31 Jan.
    d.SetFirstWeekDay(6); // Sunday first
    d.SetDate(QDate(2021, 2, 14));
    EXPECT_EQ(d.FirstCell(), 2);
    EXPECT_EQ(d.DayOfCell(1), 31);
}

// With keep page on, 26 Feb plus seven days is 5 March, but the page stays February, so the
// selection lands in cell 33 (28 + 5). NextMonth then leaves the date on 5 March and rebuilds the
// page.
TEST(CalendarDate, KeepPageDecidesWhenThePageFollows)
{
    TVXCalendarDate d;
    d.SetDate(QDate(2021, 2, 26));
    d.SetKeepPage(true);
    d.AddDays(7); // 5 March, still on the February page
    EXPECT_FALSE(d.Rebuilt());
    EXPECT_EQ(d.FirstCell(), 1);
    EXPECT_EQ(d.SelectedCell(), 33);
    d.NextMonth(); // the page's month moves on
    EXPECT_EQ(d.AsDate(), QDate(2021, 3, 5));
    EXPECT_TRUE(d.Rebuilt());

    // Without keep page, the same step rebuilds at once, and the grid starts on 1 March.
    TVXCalendarDate f;
    f.SetDate(QDate(2021, 2, 26));
    f.AddDays(7);
    EXPECT_TRUE(f.Rebuilt()) << "without keep page the page follows the month";
    EXPECT_EQ(f.GridStart(), QDate(2021, 3, 1));
}
