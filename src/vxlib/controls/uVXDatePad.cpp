/*
 * Paints and handles input for a month calendar, with its colour set, one shared month menu, a
 * year spinner, a calendar placed on forms and a popup date pad. CalcMetrics derives the row
 * height m_r, the unit m_u (a cell is 3 units wide), the side margin m_m, the week-column width
 * m_k and the inset m_b. Every geometry and hit-test method reads these values, so ApplyMetrics or
 * resizeEvent must run after any size, font or option change. Mouse presses record m_pressed,
 * m_pressedInside and m_trackCell; moves update them; the release acts on the date model, whose
 * OnChange calls DateChanged to refresh the title and repaint. Accept and Cancel run the OnAccept
 * and OnCancel callbacks; the pad also closes itself and returns focus to its caller.
 */
#include "uVXDatePad.h"

#include "uVXColors.h"
#include "uVXGraphics.h"
#include "uVxMsgDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace {
const QColor kMaroon(128, 0, 0);
constexpr Qt::WindowFlags kPadFlags = Qt::Popup | Qt::FramelessWindowHint;

// Halves go to the even number.
int RoundEven(double v)
{
    // The result follows the current floating-point rounding mode; in the default mode 12.5 gives
    // 12 and 13.5 gives 14.
    return int(std::nearbyint(v));
}

// Takes the font by value, so the caller's font stays unchanged. Used for the title, the header
// and the selected day.
QFont Bold(QFont font)
{
    font.setBold(true);
    return font;
}
} // namespace

// ---- colours ---------------------------------------------------------------------------------

TVXCalendarColors::TVXCalendarColors(TVXCustomCalendar* owner)
    : m_owner(owner)
    , m_colors{clWindowText, kMaroon, cl3DLight, clInfoBk, clHighlight}
{
}

void TVXCalendarColors::SetColor(int index, const QColor& color)
{
    // Indexes outside Titles..Select are ignored, so the five-entry array is never written out of
    // range.
    if (index < Titles || index > Select)
        return;
    m_colors[index] = color;
    if (m_owner)
        m_owner->update();
}

void TVXCalendarColors::Assign(const QObject* source)
{
    // qobject_cast yields null for a null source or any object that is not a colour set, and that
    // case throws.
    const auto* other = qobject_cast<const TVXCalendarColors*>(source);
    if (!other)
        throw std::invalid_argument(QStringLiteral("错误提示").toStdString());
    // The loop stops before Select, so only the four colours Titles..InactiveWeekEnd are copied
    // and this set keeps its own Select colour.
    for (int i = Titles; i < Select; ++i)
        m_colors[i] = other->m_colors[i];
    if (m_owner)
        m_owner->update();
}

// ---- month menu and year spinner -------------------------------------------------------------

TVxMonthPopup::TVxMonthPopup(QWidget* parent)
    : QMenu(parent)
{
    for (int m = 1; m <= 12; ++m) {
        // Each action stores its month number 1..12 as data; the triggered handler reads it back
        // to set the linked calendar's month.
        QAction* item = addAction(MonthName(m));
        item->setData(m);
    }
    connect(this, &QMenu::triggered, this, [this](QAction* item) {
        // m_calendar is a QPointer, so if the linked calendar has been destroyed it reads as null
        // and the choice is dropped.
        if (m_calendar)
            m_calendar->Date().SetMonth(item->data().toInt());
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        // Repaints the linked calendar every time the menu closes, whether or not a month was
        // chosen.
        if (m_calendar)
            m_calendar->update();
    });
}

void TVxMonthPopup::Popup(int x, int y)
{
    if (!m_calendar)
        return;
    const QPoint at = m_calendar->mapToGlobal(QPoint(x, y));
    // Subtracting the menu's width puts its right edge at the given point. For example, a point at
    // global x 300 with a 90-pixel menu opens the menu at x 210.
    popup(QPoint(at.x() - sizeHint().width(), at.y()));
}

TVxMonthPopup& MonthPopup()
{
    // Created with no parent on first use and never deleted. All calendars share this one menu,
    // and Link decides which calendar it drives.
    static TVxMonthPopup* menu = new TVxMonthPopup;
    return *menu;
}

TVxYearSpin::TVxYearSpin(TVXCustomCalendar* calendar)
    : QSpinBox(calendar)
{
    // OpenYearSpin clamps the start value to at least 1, so it stays within this range.
    setRange(1, 3000);
    setGroupSeparatorShown(false);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    // The read-only line edit means the year can only be stepped, never typed.
    lineEdit()->setReadOnly(true);
    hide();
}

void TVxYearSpin::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    // Enter and Escape end the spinner through Done and are not passed on to QSpinBox.
    case Qt::Key_Enter: emit Done(true); return;
    case Qt::Key_Escape: emit Done(false); return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    // Only these navigation keys reach QSpinBox's own stepping.
    case Qt::Key_Insert: QSpinBox::keyPressEvent(event); return;
    // Every other key is accepted and dropped, so it neither types into the spinner nor propagates
    // to the calendar.
    default: event->accept(); return; // nothing is typed
    }
}

void TVxYearSpin::focusOutEvent(QFocusEvent* event)
{
    QSpinBox::focusOutEvent(event);
    // Focus moving to anything other than the owning calendar cancels. Focus returning to the
    // calendar leaves the outcome to the calendar. Nothing is emitted once the spinner is hidden.
    if (isVisible() && QApplication::focusWidget() != parentWidget())
        emit Done(false);
}

// ---- the calendar ----------------------------------------------------------------------------

TVXCustomCalendar::TVXCustomCalendar(QWidget* parent, Qt::WindowFlags flags)
    : TVxTransControl(parent, flags)
    , m_colors(this)
{
    // StrongFocus lets a click or Tab give the calendar its navigation keys. Mouse tracking makes
    // mouseMoveEvent run with no button held, which the hover frames need.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Every change in the date model goes through DateChanged. The destructor clears this callback
    // before the members are destroyed.
    m_date.OnChange = [this] { DateChanged(); };
    // SetOptions later sets this to the opposite of coMonthSwitch.
    m_date.SetKeepPage(true);
}

TVXCustomCalendar::~TVXCustomCalendar()
{
    m_date.OnChange = nullptr;
}

QImage TVXCustomCalendar::TodayPicture()
{
    // Built once: a 16 x 16 white square with a red 2-pixel ring. The painters treat white as
    // transparent, so only the ring shows.
    static const QImage picture = [] {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(clWhite);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(clRed, 2));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        return img;
    }();
    return picture;
}

void TVXCustomCalendar::CalcMetrics(int& height, int& width)
{
    // A single border adds an inset of 2 and takes 2 pixels from the usable height and width.
    m_b = m_singleBorder ? 2 : 0;
    const int h = m_singleBorder ? height - 2 : height;
    const int w = m_singleBorder ? width - 2 : width;
    // Seven cells of 3 units need 21 units; the week-number column adds 4 more, giving 25.
    const int divisor = (m_options & coShowWeeks) ? 25 : 21;
    // Eight rows of m_r hold the title, the header and six weeks. The today button reserves 30
    // pixels, otherwise 8 are reserved. Example: height 141, no border, no today button gives (141
    // - 8) / 8 = 16.
    m_r = (h - 2 * m_b - ((m_options & coShowTodayBtn) ? 30 : 8)) / 8;
    m_u = (w - 8) / divisor;
    // Centres the grid in the leftover width. Example: width 155 without weeks gives m_u = (155 -
    // 8) / 21 = 7 and m_m = (155 - 147 - 8) / 2 = 0.
    m_m = (w - m_u * divisor - (m_singleBorder ? 1 : 0) - 8) / 2;
    // The week column shifts the day grid right by 4 units.
    m_k = (m_options & coShowWeeks) ? 4 * m_u : 0;
}

void TVXCustomCalendar::ApplyMetrics()
{
    int h = height(), w = width();
    CalcMetrics(h, w);
    // The base CalcMetrics leaves the size alone, so a resize happens only when an override such
    // as the pad's sets a new size.
    if (QSize(w, h) != size())
        resize(w, h);
    UpdateTitle();
    update();
}

void TVXCustomCalendar::resizeEvent(QResizeEvent* event)
{
    // Recomputes the layout without resizing, because the size has just changed.
    TVxTransControl::resizeEvent(event);
    int h = height(), w = width();
    CalcMetrics(h, w);
    UpdateTitle();
}

void TVXCustomCalendar::UpdateTitle()
{
    const int s = m_singleBorder ? 2 : 0;
    const QString month = MonthName(m_date.Month());
    const QString year = QString::number(m_date.Year());
    m_title = QStringLiteral(" %1, %2 ").arg(month, year);
    // If the padded title is too wide for the space between the two arrow buttons, the spaces are
    // dropped to gain a little room.
    if (QFontMetrics(Bold(font())).horizontalAdvance(m_title) >= width() - 2 * s - 2 * m_r - 8)
        m_title = QStringLiteral("%1, %2").arg(month, year);
}

void TVXCustomCalendar::SetOptions(TCalendarOptions options)
{
    m_options = options;
    m_date.SetKeepPage(!(options & coMonthSwitch));
    ApplyMetrics();
}

void TVXCustomCalendar::SetBeginingOfWeek(TWeekDay day)
{
    m_date.SetFirstWeekDay(day);
    update();
}

void TVXCustomCalendar::SetBevel(TCalendarBevelStyle bevel)
{
    m_bevel = bevel;
    update();
}

void TVXCustomCalendar::SetWeekEnds(TWeekEnds days)
{
    m_weekEnds = days;
    update();
}

void TVXCustomCalendar::SetSelectStyle(TSelectStyle style)
{
    m_selectStyle = style;
    update();
}

QRect TVXCustomCalendar::PrevButtonRect() const
{
    // A square of m_r at the top left with a 4-pixel margin, one pixel taller than it is wide.
    return QRect(4, 2, m_r, m_r + 1);
}

QRect TVXCustomCalendar::NextButtonRect() const
{
    const int s = m_singleBorder ? 2 : 0;
    // Mirrors the previous button from the right edge, inside the single border when there is one.
    return QRect(width() - s - 4 - m_r, 2, m_r, m_r + 1);
}

QRect TVXCustomCalendar::TodayButtonRect() const
{
    // An empty rectangle when the today button is off, so contains() is false for every point.
    if (!(m_options & coShowTodayBtn))
        return {};
    const int s = m_singleBorder ? 2 : 0;
    // A 20-pixel-high strip along the bottom, above the inset m_b.
    return QRect(QPoint(4, height() - m_b - 22), QPoint(width() - s - 4 - 1, height() - m_b - 2 - 1));
}

namespace {
// Left and right ends of the month and year parts of the centred title.
struct TTitleParts {
    int monthEnd;
    int yearStart;
};
TTitleParts TitleParts(const QString& title, const QFont& font, const QRect& box)
{
    const QFontMetrics m(Bold(font));
    // Centres the title the way drawText with AlignCenter does. monthEnd is the x after the month
    // text; yearStart is the x after the comma. Example: left 40, month text 30 wide and comma 4
    // wide give 70 and 74.
    const int left = box.left() + (box.width() - m.horizontalAdvance(title)) / 2;
    const qsizetype comma = title.indexOf(u',');
    return {left + m.horizontalAdvance(title.left(comma)), left + m.horizontalAdvance(title.left(comma + 1))};
}
} // namespace

QRect TVXCustomCalendar::MonthRect() const
{
    // The same box paintEvent draws the title in, so the hit areas line up with the text.
    const QRect box(m_u + 14, 2, width() - 2 * m_u - 28, m_r);
    const TTitleParts parts = TitleParts(m_title, font(), box);
    // Runs from the previous button to the end of the month text, so the leading padding also
    // counts as the month.
    return QRect(QPoint(PrevButtonRect().right() + 1, 2), QPoint(parts.monthEnd, m_r + 2));
}

QRect TVXCustomCalendar::YearRect() const
{
    const QRect box(m_u + 14, 2, width() - 2 * m_u - 28, m_r);
    const TTitleParts parts = TitleParts(m_title, font(), box);
    // Runs from just after the comma up to the next button.
    return QRect(QPoint(parts.yearStart, 2), QPoint(NextButtonRect().left() - 1, m_r + 2));
}

QRect TVXCustomCalendar::CellRect(int cell) const
{
    // Cells are numbered row by row from 1; for example, cell 9 is column 1, row 1. The grid
    // starts below the title and header at 2 * m_r + m_b + 6.
    const int col = (cell - 1) % 7, row = (cell - 1) / 7;
    return QRect(m_k + m_m + 4 + col * 3 * m_u, 2 * m_r + m_b + 6 + row * m_r, 3 * m_u, m_r);
}

int TVXCustomCalendar::CellAt(const QPoint& p) const
{
    const int left = m_k + m_m + 4, top = 2 * m_r + m_b + 6;
    // With zero metrics, before any layout, the divisions below would divide by zero, so the point
    // counts as outside.
    if (m_u <= 0 || m_r <= 0 || p.x() < left || p.y() < top)
        return -1;
    // Example: with m_u 7 and a grid left edge of 4, x 30 gives column 26 / 21 = 1. Points past
    // column 6 or row 5 give -1.
    const int col = (p.x() - left) / (3 * m_u), row = (p.y() - top) / m_r;
    if (col > 6 || row > 5)
        return -1;
    return col + 7 * row + 1;
}

int TVXCustomCalendar::ElementAt(const QPoint& p) const
{
    if (PrevButtonRect().contains(p))
        return elPrev;
    if (NextButtonRect().contains(p))
        return elNext;
    // The today button counts only while it is shown; the month and year areas count only with
    // coShowPopups.
    if ((m_options & coShowTodayBtn) && TodayButtonRect().contains(p))
        return elToday;
    if (m_options & coShowPopups) {
        if (MonthRect().contains(p))
            return elMonth;
        if (YearRect().contains(p))
            return elYear;
    }
    return elNone;
}

QString TVXCustomCalendar::HeaderText(int column) const
{
    // The short name's last character: 星期一 shows 一.
    const QString name = WeekDayName((m_date.FirstWeekDay() + column + 1) % 7);
    // Names of two characters or fewer leave the header column empty.
    return name.size() > 2 ? name.mid(2, 1) : QString();
}

QColor TVXCustomCalendar::DayColor(int cell) const
{
    if (!isEnabled())
        return clGrayText;
    // Tests the cell's weekday bit in m_weekEnds, which is Saturday and Sunday by default. A
    // nonzero CellSide marks a day of a neighbouring month.
    const bool weekend = m_weekEnds & (1 << m_date.CellWeekDay(cell));
    if (m_date.CellSide(cell) != 0)
        return weekend ? m_colors.Color(TVXCalendarColors::InactiveWeekEnd)
                       : m_colors.Color(TVXCalendarColors::Inactive);
    return weekend ? m_colors.Color(TVXCalendarColors::WeekEnd) : palette().color(QPalette::WindowText);
}

bool TVXCustomCalendar::CellShown(int cell) const
{
    // Cells outside 1..kCells are never shown; neighbouring-month cells are shown only with
    // coFullDisplay.
    return cell >= 1 && cell <= TVXCalendarDate::kCells && ((m_options & coFullDisplay) || m_date.CellSide(cell) == 0);
}

void TVXCustomCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int s = m_singleBorder ? 2 : 0;
    const int w = width(), h = height();
    // The background is filled before the border and the bevel are drawn over it.
    FillClient(p);
    if (m_singleBorder) {
        p.setPen(clBlack);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (m_bevel == bvLowered)
        DrawEdge(p, rect(), edgeSunken);
    else if (m_bevel == bvRaised)
        DrawEdge(p, rect(), edgeRaised);

    // Header.
    const QFont bold = Bold(font());
    p.setFont(bold);
    p.setPen(m_colors.Color(TVXCalendarColors::Titles));
    for (int i = 0; i < 7; ++i) {
        // The header row sits between the title row and the etched line under it.
        const QRect col(m_k + m_m + 4 + i * 3 * m_u, m_b + m_r + 2, 3 * m_u, m_r);
        p.drawText(col, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, HeaderText(i));
    }
    DrawEdge(p, QRect(4, m_b + 2 * m_r + 2, w - s - 8, 2), edgeEtched, sideTop | sideBottom);
    p.drawText(QRect(m_u + 14, 2, w - 2 * m_u - 28, m_r), Qt::AlignCenter | Qt::TextSingleLine, m_title);

    // Month buttons.
    for (int which : {elPrev, elNext}) {
        QRect r = which == elPrev ? PrevButtonRect() : NextButtonRect();
        const bool down = m_pressed == which && m_pressedInside;
        // A pressed button whose pointer is still inside draws its arrow one pixel down and right.
        if (down)
            r.translate(1, 1);
        // Caps the arrow's area at 20 pixels wide, centred in wide buttons.
        if (r.width() > 20)
            r = QRect(r.center().x() - 9, r.top(), 20, r.height());
        const int mid = r.top() + r.height() / 2;
        QPolygon arrow;
        if (which == elPrev)
            arrow << QPoint(r.right() - 4, r.top() + 3) << QPoint(r.right() - 4, r.bottom() - 3)
                  << QPoint(r.left() + 3, mid);
        else
            arrow << QPoint(r.left() + 4, r.top() + 3) << QPoint(r.left() + 4, r.bottom() - 4)
                  << QPoint(r.right() - 3, mid);
        const QColor ink = isEnabled() ? clWindowText : clGrayText;
        p.setPen(ink);
        p.setBrush(ink);
        p.drawPolygon(arrow);
        p.setBrush(Qt::NoBrush);
    }

    // Today button.
    if (m_options & coShowTodayBtn) {
        DrawEdge(p, QRect(4, h - m_b - 24, w - s - 8, 2), edgeEtched, sideTop | sideBottom);
        const QRect r = TodayButtonRect();
        int x = r.left() + 2;
        if (m_options & coShowToday) {
            const QImage pic = TodayPicture();
            const int ph = r.height() - 4;
            // Scales the picture's width to keep its aspect ratio; a zero-height picture gives
            // zero width.
            const int pw = pic.height() > 0 ? pic.width() * ph / pic.height() : 0;
            PaintGraphicTransparent(p, pic, TTransparentColor(clWhite), QRect(), QRect(x, r.top() + 2, pw, ph));
            x += pw + 10;
        }
        p.setFont(font());
        p.setPen(m_colors.Color(TVXCalendarColors::Titles));
        p.drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QStringLiteral(" ") + TvxDate::Today().toString(QStringLiteral("yyyy-MM-dd")));
    }

    // Days.
    p.setFont(font());
    for (int cell = 1; cell <= TVXCalendarDate::kCells; ++cell) {
        if (!CellShown(cell))
            continue;
        p.setPen(DayColor(cell));
        p.drawText(CellRect(cell), Qt::AlignCenter | Qt::TextSingleLine, QString::number(m_date.DayOfCell(cell)));
    }
    if (m_options & coShowWeeks) {
        for (int row = 0; row < 6; ++row) {
            // When the month's last cell is below 36, it ends in the fifth row and the sixth row
            // belongs entirely to the next month.
            const bool outside = row == 5 && m_date.LastCell() < 36;
            if (outside && !(m_options & coFullDisplay))
                continue;
            QColor ink = outside ? m_colors.Color(TVXCalendarColors::Inactive) : palette().color(QPalette::WindowText);
            if (!isEnabled())
                ink = clGrayText;
            p.setPen(ink);
            p.drawText(QRect(m_m + 4, 2 * m_r + m_b + 6 + row * m_r, 3 * m_u, m_r), Qt::AlignCenter,
                       QString::number(m_date.WeekOfRow(row)));
        }
        DrawEdge(p, QRect(m_m + 3 * m_u + 4, 2 * m_r + m_b + 6, 2, 6 * m_r), edgeEtched, sideLeft | sideRight);
    }

    // Hover frame, title elements.
    if (HilightStyle == hsFrame && m_hotCell != -1 && m_hotCell != m_date.SelectedCell() && CellShown(m_hotCell))
        DrawButtonFrame(p, CellRect(m_hotCell), false);
    // Title hover frames are suppressed while anything is pressed. A pressed button gets a sunken
    // frame only while the pointer stays inside it.
    const int hot = m_pressed == elNone ? m_hot : elNone;
    if (hot == elMonth)
        DrawButtonFrame(p, MonthRect(), false);
    else if (hot == elYear)
        DrawButtonFrame(p, YearRect(), false);
    else if (hot == elPrev || hot == elNext || hot == elToday)
        DrawButtonFrame(p, hot == elPrev ? PrevButtonRect() : hot == elNext ? NextButtonRect() : TodayButtonRect(), false);
    if (m_pressed == elPrev || m_pressed == elNext || m_pressed == elToday) {
        const QRect r = m_pressed == elPrev ? PrevButtonRect() : m_pressed == elNext ? NextButtonRect() : TodayButtonRect();
        DrawButtonFrame(p, r, m_pressedInside);
    }

    // Selection mark: the date's cell, or the cell under a pointer dragging over the grid.
    const int mark = m_pressed == elGrid && m_trackCell != -1 ? m_trackCell : m_date.SelectedCell();
    if (m_selectStyle != ssNone && CellShown(mark)) {
        const QRect r = CellRect(mark);
        p.setFont(bold);
        if (m_selectStyle == ssFrame) {
            p.setPen(DayColor(mark));
            p.drawText(r, Qt::AlignCenter, QString::number(m_date.DayOfCell(mark)));
            DrawButtonFrame(p, r, true);
        } else {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(m_colors.Color(TVXCalendarColors::Select));
            p.drawEllipse(r.adjusted(0, 1, 0, -1));
            // Antialiasing is used only for the oval and is turned off again before the remaining
            // drawing.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setBrush(Qt::NoBrush);
            p.setPen(clWhite);
            p.drawText(r, Qt::AlignCenter, QString::number(m_date.DayOfCell(mark)));
        }
    }
    // Today mark.
    const int today = m_date.TodayCell();
    if ((m_options & coShowToday) && CellShown(today)) {
        const QRect r = CellRect(today);
        const QImage pic = TodayPicture();
        const int ph = r.height();
        // std::max guards against a zero-height picture.
        const int pw = pic.width() * ph / std::max(1, pic.height());
        PaintGraphicTransparent(p, pic, TTransparentColor(clWhite), QRect(),
                                QRect(r.left() + (r.width() - pw) / 2, r.top(), pw, ph));
    }
}

void TVXCustomCalendar::DateChanged()
{
    // The title is rebuilt only when the model reports a rebuilt page. A visible year spinner is
    // kept in step with the date.
    if (m_date.Rebuilt())
        UpdateTitle();
    update();
    if (m_yearSpin && m_yearSpin->isVisible())
        m_yearSpin->setValue(m_date.Year());
    if (OnValueChange)
        OnValueChange();
}

void TVXCustomCalendar::Accept()
{
    if (OnAccept)
        OnAccept();
}

void TVXCustomCalendar::Cancel()
{
    if (OnCancel)
        OnCancel();
}

void TVXCustomCalendar::OpenMonthMenu()
{
    // Linking before opening makes the chosen month go to this calendar.
    MonthPopup().Link(this);
    const QRect r = MonthRect();
    // The menu's right edge is placed at the bottom-right corner of the month area.
    MonthPopup().Popup(r.right() + 1, r.bottom() + 1);
}

void TVXCustomCalendar::OpenYearSpin()
{
    // Clears the hover state so no frame is drawn over the year area under the spinner.
    m_hot = elNone;
    if (!m_yearSpin) {
        m_yearSpin = new TVxYearSpin(this);
        connect(m_yearSpin, &TVxYearSpin::Done, this, &TVXCustomCalendar::YearSpinDone);
    }
    QPalette pal = m_yearSpin->palette();
    // The spinner takes the calendar's Color() and title colour, so it blends into the title row.
    pal.setColor(QPalette::Base, Color());
    pal.setColor(QPalette::Text, m_colors.Color(TVXCalendarColors::Titles));
    m_yearSpin->setPalette(pal);
    m_yearSpin->setFont(font());
    const QRect year = YearRect();
    const int lineHeight = FontLineHeight(font());
    const int h = std::max(year.height(), lineHeight);
    // Room for five average characters plus h + 9 pixels.
    const int w = FontAveCharWidth(font()) * 5 + 6 + h + 3;
    // When the font's line is taller than the year area, the spinner is centred on it vertically.
    m_yearSpin->setGeometry(year.left() + 2, year.top() - (h - year.height()) / 2, w, h);
    m_yearSpin->setValue(std::max(1, m_date.Year()));
    m_yearSpin->show();
    m_yearSpin->setFocus();
    update();
}

void TVXCustomCalendar::YearSpinDone(bool take)
{
    // Ignores a Done that arrives after the spinner is already hidden.
    if (!m_yearSpin || !m_yearSpin->isVisible())
        return;
    const int year = m_yearSpin->value();
    // Hiding before SetYear keeps DateChanged from writing the value back into the spinner.
    m_yearSpin->hide();
    if (take) {
        m_date.SetYear(year);
        setFocus();
    } else {
        // For the pad, cancelling the year also cancels and closes the whole pad.
        Cancel();
    }
}

void TVXCustomCalendar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int cell = CellAt(pos);
    if (cell != -1) {
        m_pressed = elGrid;
        // Remembers the selected cell so a release outside the grid can restore it.
        m_rememberedCell = m_date.SelectedCell();
        // Pressing a hidden neighbouring-month cell keeps the mark on the current selection.
        m_trackCell = CellShown(cell) ? cell : m_rememberedCell;
        m_pressedInside = true;
    } else {
        const int element = ElementAt(pos);
        if (element == elPrev || element == elNext || element == elToday) {
            m_pressed = element;
            m_pressedInside = true;
        } else if (element == elMonth) {
            OpenMonthMenu();
        } else if (element == elYear) {
            OpenYearSpin();
        }
    }
    update();
}

void TVXCustomCalendar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_pressed == elGrid) {
        const int cell = CellAt(pos);
        // Outside the grid the press counts as outside, but the track cell stays at the last cell
        // that was shown.
        m_pressedInside = cell != -1;
        if (CellShown(cell))
            m_trackCell = cell;
        update();
        return;
    }
    if (m_pressed != elNone) {
        // A pressed button appears down only while the pointer is over it.
        m_pressedInside = ElementAt(pos) == m_pressed;
        update();
        return;
    }
    int element = ElementAt(pos);
    // Without coShowPopups, only the arrow buttons get a hover frame.
    if (!(m_options & coShowPopups) && element != elPrev && element != elNext)
        element = elNone;
    const int cell = CellAt(pos);
    if (element != m_hot || cell != m_hotCell) {
        m_hot = element;
        m_hotCell = cell;
        update();
    }
}

void TVXCustomCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed == elNone)
        return;
    const QPoint pos = event->position().toPoint();
    const int pressed = m_pressed;
    // The press is cleared before the date calls, so repaints triggered by DateChanged see nothing
    // pressed.
    m_pressed = elNone;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (pressed == elGrid) {
        const int cell = CellAt(pos);
        m_trackCell = -1;
        if (cell != -1) {
            // A shown cell is selected and accepted. A neighbouring-month cell is only selected,
            // without accepting, and only with coMonthSwitch.
            if ((m_options & coFullDisplay) || m_date.CellSide(cell) == 0) {
                m_date.SelectCell(cell);
                Accept();
            } else if (m_options & coMonthSwitch) {
                m_date.SelectCell(cell);
            }
        } else if (!(m_options & coCancelIfOut)) {
            m_date.SelectCell(m_rememberedCell);
            Accept();
        }
    } else if (ElementAt(pos) == pressed) {
        if (pressed == elPrev)
            ctrl ? m_date.PrevYear() : m_date.PrevMonth();
        else if (pressed == elNext)
            ctrl ? m_date.NextYear() : m_date.NextMonth();
        else if (pressed == elToday) {
            if (!(m_options & coFullDisplay))
                m_date.ForceRebuild();
            m_date.SetDate(TvxDate::Today());
            Accept();
        }
    }
    m_hot = ElementAt(pos);
    update();
}

void TVXCustomCalendar::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    // Ctrl with PageUp or PageDown steps a year instead of a month.
    case Qt::Key_PageUp: ctrl ? m_date.PrevYear() : m_date.PrevMonth(); break;
    case Qt::Key_PageDown: ctrl ? m_date.NextYear() : m_date.NextMonth(); break;
    case Qt::Key_Home: m_date.SetDate(TvxDate::Today()); break;
    case Qt::Key_Left: m_date.PrevDay(); break;
    case Qt::Key_Right: m_date.NextDay(); break;
    case Qt::Key_Up: m_date.PrevWeek(); break;
    case Qt::Key_Down: m_date.NextWeek(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Accept(); break;
    case Qt::Key_Escape: Cancel(); break;
    // Other keys go to the base class and are not accepted here.
    default: TVxTransControl::keyPressEvent(event); return;
    }
    event->accept();
}

void TVXCustomCalendar::enterEvent(QEnterEvent* event)
{
    TVxTransControl::enterEvent(event);
    // The callback always runs; the signal is emitted only while the calendar is enabled.
    if (OnMouseEnter)
        OnMouseEnter();
    if (isEnabled())
        emit PointerEntered();
}

void TVXCustomCalendar::leaveEvent(QEvent* event)
{
    TVxTransControl::leaveEvent(event);
    // The hover state is kept while a press is in progress.
    if (m_pressed == elNone)
        m_hot = elNone;
    m_hotCell = -1;
    update();
    if (OnMouseLeave)
        OnMouseLeave();
    if (isEnabled())
        emit PointerLeft();
}

void TVXCustomCalendar::changeEvent(QEvent* event)
{
    TVxTransControl::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        update();
        emit EnabledChanged(isEnabled());
    } else if (event->type() == QEvent::FontChange) {
        // A font change re-lays out the calendar, which resizes a pad.
        ApplyMetrics();
        if (m_yearSpin)
            m_yearSpin->setFont(font());
    }
}

// ---- placeable calendar ----------------------------------------------------------------------

TVXCalendar::TVXCalendar(QWidget* parent)
    : TVXCustomCalendar(parent)
{
    // With the default options, this size gives m_r 16 and m_u 7.
    resize(155, 141);
    ApplyMetrics();
}

void TVXCalendar::SetSingleBorder(bool single)
{
    m_singleBorder = single;
    ApplyMetrics();
}

void TVXCalendar::mousePressEvent(QMouseEvent* event)
{
    // Takes the focus first, so keys work after a click.
    setFocus(Qt::MouseFocusReason);
    TVXCustomCalendar::mousePressEvent(event);
}

// ---- date pad --------------------------------------------------------------------------------

TVXDatePad::TVXDatePad(QWidget* owner)
    : TVXCustomCalendar(owner, kPadFlags)
{
    // Qt does not replay the mouse press that closed the popup, so that click does not also act on
    // the widget under it.
    setAttribute(Qt::WA_NoMouseReplay);
    ApplyMetrics();
    // Stays hidden until PopupAt.
    hide();
}

void TVXDatePad::CalcMetrics(int& height, int& width)
{
    const QFontMetrics metrics(font());
    const double a = metrics.averageCharWidth();
    const double t = metrics.height();
    // The size follows the font. Example: average width 7 and height 16 give m_u 10 and m_r
    // round(21.6) = 22, so the pad is 188 x 222 without weeks or the today button.
    m_u = RoundEven(a * 1.4);
    m_r = RoundEven((t + t / 8) * 1.2);
    // The today button adds a ninth row.
    height = m_r * ((m_options & coShowTodayBtn) ? 9 : 8) + 12;
    width = m_u * ((m_options & coShowWeeks) ? 25 : 21) + 12;
    // No margin or inset; the pad is sized exactly to its content.
    m_m = 0;
    m_b = 0;
    m_k = (m_options & coShowWeeks) ? 4 * m_u : 0;
}

void TVXDatePad::AttachTo(QWidget* control)
{
    // Reparenting passes kPadFlags again so the pad stays a frameless popup.
    if (parentWidget() != control)
        setParent(control, kPadFlags);
}

void TVXDatePad::PopupAt(int x, int y)
{
    // Positions are taken relative to the caller, then the parent; with neither, x and y are
    // treated as global.
    QWidget* from = m_caller ? m_caller.data() : parentWidget();
    const QPoint at = from ? from->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    int h = height(), w = width();
    CalcMetrics(h, w);
    QRect r(at.x() + 1, at.y() + 1, w, h);
    QScreen* screen = QGuiApplication::screenAt(at);
    // Falls back to the caller's screen or the primary screen when the point is on no screen.
    if (!screen)
        screen = from ? from->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    // Moves the pad up or left so its bottom and right edges stay on the screen.
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.right() > area.right())
        r.moveRight(area.right());
    setGeometry(r);
    UpdateTitle();
    // Clearing the flag makes any hide not started by the pad count as a cancel.
    m_closing = false;
    show();
    activateWindow();
    setFocus();
}

void TVXDatePad::HidePad()
{
    // Setting the flag first stops hideEvent from cancelling.
    m_closing = true;
    hide();
}

void TVXDatePad::Close()
{
    m_closing = true;
    if (m_yearSpin)
        m_yearSpin->hide();
    hide();
    if (m_caller)
        m_caller->setFocus();
}

void TVXDatePad::Accept()
{
    // The callback runs while the pad is still shown; the pad is closed afterwards.
    TVXCustomCalendar::Accept();
    Close();
}

void TVXDatePad::Cancel()
{
    TVXCustomCalendar::Cancel();
    Close();
}

void TVXDatePad::mousePressEvent(QMouseEvent* event)
{
    // Clicking the pad while the year spinner is open takes the year first.
    if (m_yearSpin && m_yearSpin->isVisible())
        YearSpinDone(true);
    TVXCustomCalendar::mousePressEvent(event);
}

void TVXDatePad::hideEvent(QHideEvent* event)
{
    TVXCustomCalendar::hideEvent(event);
    // Hides started by Close or HidePad stop here.
    if (m_closing)
        return;
    // Closed by a click elsewhere.
    m_closing = true;
    // Calls the base Cancel, so Close is not entered again and the callback runs only once.
    TVXCustomCalendar::Cancel();
    if (m_caller)
        m_caller->setFocus();
}
