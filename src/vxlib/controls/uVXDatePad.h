#pragma once

// The month calendar, painted by itself: a title with the previous and next month buttons,
// the month name (opens the month menu) and the year (opens the year spinner), a header of
// weekday names, 6 x 7 day cells, optionally a week-number column and a today button.
// TVXCalendar is placed on forms; TVXDatePad pops up under an edit for date input.
//
// Names come from fixed Chinese tables (日 一 … 六, 一月 … 十二月), never the machine's locale.

#include "uVxDate.h"
#include "uVxTransControl.h"

#include <QMenu>
#include <QPointer>
#include <QSpinBox>

#include <functional>

class TVXCustomCalendar;

enum TCalendarOption {
    coFullDisplay = 1, coShowPopups = 2, coMonthSwitch = 4, coCancelIfOut = 8, coShowWeeks = 16, coShowToday = 32,
    coShowTodayBtn = 64
};
using TCalendarOptions = int;
enum TCalendarBevelStyle { bvNone, bvLowered, bvRaised };
enum THilightStyle { hsNone, hsMoving, hsRaising, hsFlushing, hsUnderline, hsColor, hsFrame };
enum TSelectStyle { ssNone, ssFrame, ssOval };
enum TWeekDay { wdMon, wdTue, wdWed, wdThu, wdFri, wdSat, wdSun };
using TWeekEnds = int; // bits 1 << TWeekDay

// The calendar's colours. Assign copies another set's colours except Select; assigning any
// other object throws std::invalid_argument("错误提示").
class TVXCalendarColors : public QObject {
    Q_OBJECT
public:
    enum TIndex { Titles, WeekEnd, Inactive, InactiveWeekEnd, Select };
    explicit TVXCalendarColors(TVXCustomCalendar* owner = nullptr);
    QColor Color(int index) const { return m_colors[index]; }
    void SetColor(int index, const QColor& color);
    void Assign(const QObject* source);

private:
    TVXCustomCalendar* m_owner;
    QColor m_colors[5];
};

// The month menu: 一月 … 十二月, tags 1..12, right-aligned at the point it opens.
class TVxMonthPopup : public QMenu {
    Q_OBJECT
public:
    explicit TVxMonthPopup(QWidget* parent = nullptr);
    void Link(TVXCustomCalendar* calendar) { m_calendar = calendar; }
    // x, y in the linked calendar's client coordinates.
    void Popup(int x, int y);

private:
    QPointer<TVXCustomCalendar> m_calendar;
};

// The year spinner over the calendar's year: navigation keys step it, Enter takes the year,
// Esc or a click elsewhere cancels.
class TVxYearSpin : public QSpinBox {
    Q_OBJECT
public:
    explicit TVxYearSpin(TVXCustomCalendar* calendar);
signals:
    // true: take the year; false: cancel.
    void Done(bool take);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class TVXCustomCalendar : public TVxTransControl {
    Q_OBJECT
public:
    // Title elements.
    enum TElement { elNone, elPrev, elNext, elToday, elMonth, elYear, elGrid = 4 };

    explicit TVXCustomCalendar(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TVXCustomCalendar() override;

    TVXCalendarDate& Date() { return m_date; }
    const TVXCalendarDate& Date() const { return m_date; }
    TVXCalendarColors& Colors() { return m_colors; }

    TCalendarOptions Options() const { return m_options; }
    void SetOptions(TCalendarOptions options);
    TWeekDay BeginingOfWeek() const { return TWeekDay(m_date.FirstWeekDay()); }
    void SetBeginingOfWeek(TWeekDay day);
    TCalendarBevelStyle Bevel() const { return m_bevel; }
    void SetBevel(TCalendarBevelStyle bevel);
    TWeekEnds WeekEnds() const { return m_weekEnds; }
    void SetWeekEnds(TWeekEnds days);
    THilightStyle HilightStyle = hsFrame;
    TSelectStyle SelectStyle() const { return m_selectStyle; }
    void SetSelectStyle(TSelectStyle style);

    // Layout: row height, unit (a cell is 3 units wide), side margin, week column, inset.
    int RowHeight() const { return m_r; }
    int Unit() const { return m_u; }
    QString TitleText() const { return m_title; }

    // Geometry of the parts.
    QRect PrevButtonRect() const;
    QRect NextButtonRect() const;
    QRect TodayButtonRect() const;
    QRect MonthRect() const;
    QRect YearRect() const;
    QRect CellRect(int cell) const;
    // The cell (1..42) at a point, -1 outside the grid.
    int CellAt(const QPoint& point) const;
    // The header's text of column i.
    QString HeaderText(int column) const;
    // The colour of a cell's day number.
    QColor DayColor(int cell) const;
    TVxYearSpin* YearSpin() const { return m_yearSpin; }

    virtual void Accept();
    virtual void Cancel();

    std::function<void()> OnAccept;
    std::function<void()> OnCancel;
    std::function<void()> OnValueChange;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

    // The picture of today.
    static QImage TodayPicture();

signals:
    // The pointer entered or left an enabled calendar; the calendar was enabled or disabled.
    void PointerEntered();
    void PointerLeft();
    void EnabledChanged(bool enabled);

public slots:
    void OpenYearSpin();
    void OpenMonthMenu();
    // The year spinner has ended.
    void YearSpinDone(bool take);

protected:
    virtual void CalcMetrics(int& height, int& width);
    void ApplyMetrics();
    void UpdateTitle();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The element (elPrev .. elYear) at a point.
    int ElementAt(const QPoint& point) const;
    bool CellShown(int cell) const;
    void DateChanged();

    TVXCalendarDate m_date;
    TVXCalendarColors m_colors;
    TCalendarOptions m_options = coShowPopups;
    TCalendarBevelStyle m_bevel = bvRaised;
    TWeekEnds m_weekEnds = (1 << wdSat) | (1 << wdSun);
    TSelectStyle m_selectStyle = ssFrame;
    bool m_singleBorder = false;
    int m_r = 0, m_u = 0, m_m = 0, m_k = 0, m_b = 0;
    QString m_title;
    int m_hot = elNone;
    int m_pressed = elNone;
    bool m_pressedInside = false;
    int m_rememberedCell = -1;
    int m_trackCell = -1;
    int m_hotCell = -1;
    TVxYearSpin* m_yearSpin = nullptr;
};

class TVXCalendar : public TVXCustomCalendar {
    Q_OBJECT
public:
    explicit TVXCalendar(QWidget* parent = nullptr);
    bool SingleBorder() const { return m_singleBorder; }
    void SetSingleBorder(bool single);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class TVXDatePad : public TVXCustomCalendar {
    Q_OBJECT
public:
    explicit TVXDatePad(QWidget* owner = nullptr);

    QWidget* Caller() const { return m_caller; }
    void SetCaller(QWidget* caller) { m_caller = caller; }
    // Shows the pad one pixel right of and below (x, y) of Caller (or the parent), on the
    // screen, and gives it the focus.
    void PopupAt(int x, int y);
    // Hides without accepting or cancelling.
    void HidePad();
    void AttachTo(QWidget* control);

    void Accept() override;
    void Cancel() override;

protected:
    void CalcMetrics(int& height, int& width) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The pad handles its own keys: Tab does not move about in it.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void Close();
    QPointer<QWidget> m_caller;
    bool m_closing = false;
};

// The one month menu of the program.
TVxMonthPopup& MonthPopup();
