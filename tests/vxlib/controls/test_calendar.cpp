/*
 * Drives the calendar and date-pad widgets with Qt Test key and mouse input, then checks the dates
 * they select, the accept and cancel callbacks, their geometry, their colours and where the pad
 * pops up. Each fixture pins "today" to 10 Feb 2021 through TvxDate::TodayClock and selects 14 Feb
 * 2021, so Home and the Today button visibly move the date. It then shows the form active and
 * gives the widget focus. Counters wired to OnAccept and OnCancel record how each action ended.
 * Several tests also save screenshots through SaveLook.
 */
#include "GuiScript.h"
#include "uVXColors.h"
#include "uVXDatePad.h"
#include "LookShots.h"

#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// Swaps the shared today clock for a lambda returning a fixed day for the object's lifetime. The
// destructor puts back QDate::currentDate, not whatever clock was set before.
struct TFixedToday {
    explicit TFixedToday(QDate day) { TvxDate::TodayClock() = [day] { return day; }; }
    ~TFixedToday() { TvxDate::TodayClock() = [] { return QDate::currentDate(); }; }
};

// A calendar on a form, counting its accepts and cancels.
struct TCalendarFixture {
    // Declared first, so it is built before the calendar exists and destroyed last, after the form
    // and its children are gone.
    TFixedToday today{QDate(2021, 2, 10)};
    QWidget form;
    // Parented to form, which deletes it, so the fixture never deletes it itself.
    TVXCalendar* cal = new TVXCalendar(&form);
    int accepted = 0;
    int cancelled = 0;

    explicit TCalendarFixture(TCalendarOptions options = coShowPopups)
    {
        form.resize(300, 300);
        cal->move(10, 10);
        cal->SetOptions(options);
        // 14 Feb differs from the fixed today (10 Feb), so a jump to today is distinguishable from
        // no change.
        cal->Date().SetDate(QDate(2021, 2, 14));
        // Capturing this ties the callbacks to this fixture; the calendar must not outlive it,
        // which holds because form owns the calendar.
        cal->OnAccept = [this] { ++accepted; };
        cal->OnCancel = [this] { ++cancelled; };
        ShowActive(form);
        cal->setFocus();
    }
    // The point is in the calendar's own coordinates, as returned by CellRect and the button rect
    // getters.
    void Click(const QPoint& at, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(cal, Qt::LeftButton, mods, at); }
};
} // namespace

// Worked layout: Unit is 7, and a cell is 21 px wide (three Units) and one 16 px row high. The
// last cell is cell 42 of the 6x7 grid, so its top-left is (4+21*6, 38+16*5) and one pixel in is
// (131, 119). Point (2, 40) lies left of the grid, which gives -1.
TEST(Calendar, SizesFollowTheLayoutRules)
{
    TCalendarFixture f;
    EXPECT_EQ(f.cal->size(), QSize(155, 141));
    EXPECT_EQ(f.cal->RowHeight(), 16);
    EXPECT_EQ(f.cal->Unit(), 7);
    EXPECT_EQ(f.cal->CellRect(1), QRect(4, 38, 21, 16));
    EXPECT_EQ(f.cal->CellAt(QPoint(4 + 21 * 6 + 1, 38 + 16 * 5 + 1)), 42);
    EXPECT_EQ(f.cal->CellAt(QPoint(2, 40)), -1);

    TVXDatePad plain;
    TVXDatePad weeks;
    weeks.SetOptions(coShowWeeks);
    // The week-number column adds four Units, 28 px at Unit 7; the Today button adds exactly one
    // row of height.
    EXPECT_EQ(weeks.width() - plain.width(), 4 * plain.Unit());
    TVXDatePad withToday;
    withToday.SetOptions(coShowTodayBtn);
    EXPECT_EQ(withToday.height() - plain.height(), plain.RowHeight());
}

TEST(Calendar, HeaderShowsTheLastCharacterOfEachWeekday)
{
    TCalendarFixture f;
    QStringList monday;
    for (int i = 0; i < 7; ++i)
        monday << f.cal->HeaderText(i);
    // HeaderText is indexed by column, so with the default Monday-first order the seven columns
    // read from Monday to Sunday.
    EXPECT_EQ(monday.join(u' '), u"一 二 三 四 五 六 日"_s);
    f.cal->SetBeginingOfWeek(wdSun);
    // After switching to Sunday first, column 0 holds Sunday's character and column 6 Saturday's.
    EXPECT_EQ(f.cal->HeaderText(0), u"日"_s);
    EXPECT_EQ(f.cal->HeaderText(6), u"六"_s);
    EXPECT_EQ(f.cal->TitleText(), u" 二月, 2021 "_s);
    f.cal->SetSelectStyle(ssOval);
    const QImage shot = f.cal->grab().toImage();
    SaveLook(shot, u"calendar-default.png"_s);
    // With RowHeight 16 this samples y = 34, just under the two header rows, at x = 60.
    EXPECT_EQ(shot.pixelColor(60, 2 * f.cal->RowHeight() + 2), clBtnShadow) << "the etched line under the header";
}

// Ctrl+PageUp/PageDown step a year and PageUp/PageDown a month, each clamping an overflowing day:
// 29 Feb to 28 Feb 2023, 31 Jan to 29 Feb 2024. Left/Right step a day and Up/Down a week, and Home
// goes to the pinned today.
TEST(Calendar, KeysStepTheDate)
{
    struct Case {
        QDate from;
        int key;
        Qt::KeyboardModifiers mods;
        QDate to;
    };
    const Case cases[] = {
        {{2024, 2, 29}, Qt::Key_PageUp, Qt::ControlModifier, {2023, 2, 28}},
        {{2024, 2, 29}, Qt::Key_PageDown, Qt::ControlModifier, {2025, 2, 28}},
        {{2024, 1, 31}, Qt::Key_PageDown, {}, {2024, 2, 29}},
        {{2024, 3, 31}, Qt::Key_PageUp, {}, {2024, 2, 29}},
        {{2024, 3, 1}, Qt::Key_Left, {}, {2024, 2, 29}},
        {{2024, 2, 29}, Qt::Key_Right, {}, {2024, 3, 1}},
        {{2024, 3, 7}, Qt::Key_Up, {}, {2024, 2, 29}},
        {{2024, 2, 29}, Qt::Key_Down, {}, {2024, 3, 7}},
        {{2024, 2, 29}, Qt::Key_Home, {}, {2021, 2, 10}},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps the counters at zero and the clock pinned.
        TCalendarFixture f;
        f.cal->Date().SetDate(c.from);
        QTest::keyClick(f.cal, Qt::Key(c.key), c.mods);
        EXPECT_EQ(f.cal->Date().AsDate(), c.to) << c.from.toString(Qt::ISODate).toStdString() << " key " << c.key;
    }
    TCalendarFixture f;
    // Return fires OnAccept and Escape fires OnCancel, each exactly once.
    QTest::keyClick(f.cal, Qt::Key_Return);
    QTest::keyClick(f.cal, Qt::Key_Escape);
    EXPECT_EQ(f.accepted, 1);
    EXPECT_EQ(f.cancelled, 1);
}

// Cell 30 is 2 March (30 - 28). Plain options ignore a click on it, coMonthSwitch selects it
// without accepting, and coFullDisplay selects and accepts it like a day of the month.
TEST(Calendar, ClicksOnDaysAndNeighbouringDays)
{
    struct Case {
        const char* what;
        TCalendarOptions options;
        int cell;
        QDate date;
        int accepted;
    };
    // February 2021, Monday first: cells 1..28 are the month, 29.. March.
    const Case cases[] = {
        {"a day of the month", coShowPopups, 3, {2021, 2, 3}, 1},
        {"a grey day does nothing", coShowPopups, 30, {2021, 2, 14}, 0},
        {"with month switch it turns the page", coShowPopups | coMonthSwitch, 30, {2021, 3, 2}, 0},
        {"with full display it is a day like any", coShowPopups | coFullDisplay, 30, {2021, 3, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCalendarFixture f(c.options);
        f.Click(f.cal->CellRect(c.cell).center());
        EXPECT_EQ(f.cal->Date().AsDate(), c.date);
        EXPECT_EQ(f.accepted, c.accepted);
    }
    // After the click on 2 March the page is rebuilt; March 2021 starts on a Monday, so the grid
    // starts on 1 March itself.
    TCalendarFixture f(coShowPopups | coMonthSwitch);
    f.Click(f.cal->CellRect(30).center());
    EXPECT_EQ(f.cal->Date().GridStart(), QDate(2021, 3, 1)) << "the page follows";

    // With coCancelIfOut a press on a day followed by a release at (2, 2), outside the grid,
    // leaves the date at 14 Feb and fires no accept.
    TCalendarFixture out(coShowPopups | coCancelIfOut);
    QTest::mousePress(out.cal, Qt::LeftButton, {}, out.cal->CellRect(3).center());
    QTest::mouseRelease(out.cal, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(out.cal->Date().AsDate(), QDate(2021, 2, 14)) << "released outside: nothing chosen";
    EXPECT_EQ(out.accepted, 0);
}

TEST(Calendar, TitleButtonsAndTheTodayButton)
{
    // The Next title button steps one month (14 Feb to 14 Mar); with Ctrl, Prev steps a whole year
    // back (14 Mar 2021 to 14 Mar 2020).
    TCalendarFixture f(coShowPopups | coShowTodayBtn | coShowToday | coShowWeeks);
    f.Click(f.cal->NextButtonRect().center());
    EXPECT_EQ(f.cal->Date().AsDate(), QDate(2021, 3, 14));
    f.Click(f.cal->PrevButtonRect().center(), Qt::ControlModifier);
    EXPECT_EQ(f.cal->Date().AsDate(), QDate(2020, 3, 14));
    SaveLook(f.form, u"calendar.png"_s);
    // The Today button selects the pinned 10 Feb 2021 and accepts once, even from a page a year
    // away.
    f.Click(f.cal->TodayButtonRect().center());
    EXPECT_EQ(f.cal->Date().AsDate(), QDate(2021, 2, 10));
    EXPECT_EQ(f.accepted, 1);
}

// Assign copies the WeekEnd colour but leaves Select at its clHighlight default. Given an object
// that is not a colour set, it throws std::invalid_argument.
TEST(Calendar, ColoursCopyFromAnotherSetOnly)
{
    TCalendarFixture f;
    TVXCalendarColors other;
    other.SetColor(TVXCalendarColors::WeekEnd, clNavy);
    other.SetColor(TVXCalendarColors::Select, clRed);
    f.cal->Colors().Assign(&other);
    EXPECT_EQ(f.cal->Colors().Color(TVXCalendarColors::WeekEnd), clNavy);
    EXPECT_EQ(f.cal->Colors().Color(TVXCalendarColors::Select), clHighlight) << "Select is not copied";
    QObject foreign;
    try {
        f.cal->Colors().Assign(&foreign);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"错误提示"_s);
    }
    // Cell 6 is Saturday 6 Feb, coloured with the copied WeekEnd colour. Cell 35 is Sunday 7
    // March, a neighbouring-month day, which takes clInfoBk instead.
    EXPECT_EQ(f.cal->DayColor(6), clNavy) << "Saturday of the month";
    EXPECT_EQ(f.cal->DayColor(35), clInfoBk) << "a neighbouring Sunday";
}

namespace {
// Pops a date pad up under a line edit and counts its accepts and cancels. The form is shown and
// the edit focused before the pad opens, so the tests can check that focus returns to the edit.
struct TPadFixture {
    TFixedToday today{QDate(2021, 2, 10)};
    QWidget form;
    QLineEdit* edit = new QLineEdit(&form);
    // Constructed with the edit as its argument; SetCaller below names the same edit as the pad's
    // caller.
    TVXDatePad* pad = new TVXDatePad(edit);
    int accepted = 0;
    int cancelled = 0;
    TPadFixture()
    {
        form.resize(300, 80);
        edit->setGeometry(10, 10, 120, 22);
        ShowActive(form);
        edit->setFocus();
        pad->SetCaller(edit);
        pad->SetOptions(coShowPopups | coShowTodayBtn | coShowToday);
        pad->Date().SetDate(QDate(2021, 2, 14));
        pad->OnAccept = [this] { ++accepted; };
        pad->OnCancel = [this] { ++cancelled; };
        // The offset is in the edit's coordinates: just under the edit and 3 px to its left.
        // StaysOnTheScreen shows the pad lands one pixel further right and down.
        pad->PopupAt(-3, edit->height());
    }
};
} // namespace

TEST(DatePad, TodayButtonClosesThePadWithToday)
{
    TPadFixture f;
    ASSERT_TRUE(f.pad->isVisible());
    SaveLook(*f.pad, u"datepad.png"_s);
    // The Today button selects the pinned 10 Feb, accepts once, hides the pad and gives focus back
    // to the edit.
    QTest::mouseClick(f.pad, Qt::LeftButton, {}, f.pad->TodayButtonRect().center());
    EXPECT_EQ(f.pad->Date().AsDate(), QDate(2021, 2, 10));
    EXPECT_EQ(f.accepted, 1);
    EXPECT_FALSE(f.pad->isVisible());
    EXPECT_TRUE(f.edit->hasFocus());
}

// Clicking the year opens a spinner holding 2021, limited to 1..3000. Up makes it 2022, and typed
// digits change nothing. Return writes 2022 into the date (14 Feb 2022) and closes only the
// spinner, with no callbacks fired.
TEST(DatePad, YearSpinnerTakesTheYearOnEnterAndCancelsOnEsc)
{
    TPadFixture f;
    QTest::mouseClick(f.pad, Qt::LeftButton, {}, f.pad->YearRect().center());
    TVxYearSpin* spin = f.pad->YearSpin();
    ASSERT_NE(spin, nullptr);
    ASSERT_TRUE(spin->isVisible());
    EXPECT_EQ(spin->value(), 2021);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 3000);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClicks(spin, u"19"_s); // characters type nothing
    SaveLook(*f.pad, u"yearspin.png"_s);
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(f.pad->Date().AsDate(), QDate(2022, 2, 14));
    EXPECT_FALSE(spin->isVisible());
    EXPECT_TRUE(f.pad->isVisible()) << "Enter keeps the pad open";
    EXPECT_EQ(f.accepted + f.cancelled, 0);

    QTest::mouseClick(f.pad, Qt::LeftButton, {}, f.pad->YearRect().center());
    // Down would make 2021, but Escape discards it, so the year stays 2022; the Escape also
    // cancels and hides the whole pad.
    QTest::keyClick(spin, Qt::Key_Down);
    QTest::keyClick(spin, Qt::Key_Escape);
    EXPECT_EQ(f.pad->Date().Year(), 2022);
    EXPECT_EQ(f.cancelled, 1);
    EXPECT_FALSE(f.pad->isVisible());
}

TEST(DatePad, StaysOnTheScreen)
{
    TPadFixture f;
    const QRect screen = f.form.screen()->geometry();
    const QPoint under = f.edit->mapToGlobal(QPoint(-3, f.edit->height()));
    // Placed at the requested global point plus (1, 1).
    EXPECT_EQ(f.pad->pos(), under + QPoint(1, 1));
    // Hidden first, so the second PopupAt opens a closed pad.
    f.pad->HidePad();
    const QPoint origin = f.edit->mapToGlobal(QPoint());
    // Asks for the pad at the screen's bottom-right corner, where it would overflow. The check
    // shows it is pulled back so its bottom-right matches the screen's.
    f.pad->PopupAt(screen.right() - origin.x(), screen.bottom() - origin.y());
    EXPECT_EQ(f.pad->geometry().bottomRight(), screen.bottomRight());
    f.pad->HidePad();
}
