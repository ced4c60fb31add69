/*
 * Replaces the application's tool tips with a frameless, non-activating window drawn by
 * TFlatHintWindow and driven by TVxHint, an application-wide event filter. Entering or moving over
 * a widget with hint text starts the pause timer; its timeout calls ShowHintFor, which lets
 * OnShowHint edit or veto the text, then measures, places and shows the window and starts the hide
 * timer. Clicks, keys, wheel turns and deactivation cancel the hint, and m_done keeps an ended
 * hint from returning until the pointer leaves its widget. Colours and font come from the TVxHint
 * that is a direct child of the form last given to a TVxHint constructor.
 */
#include "uVxHint.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
} // namespace

// Any index other than 0..3 gives an invalid QColor.
QColor THintSettings::GetColor(int index) const
{
    switch (index) {
    case 0: return ColorBackground;
    case 1: return ColorBorder;
    case 2: return ColorArrowBackground;
    case 3: return ColorArrow;
    default: return {};
    }
}

// Any index other than 0..3 is ignored.
void THintSettings::SetColor(int index, const QColor& colour)
{
    switch (index) {
    case 0: ColorBackground = colour; break;
    case 1: ColorBorder = colour; break;
    case 2: ColorArrowBackground = colour; break;
    case 3: ColorArrow = colour; break;
    default: break;
    }
}

// ---- The window ---------------------------------------------------------------------------------

TFlatHintWindow::TFlatHintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(u"FlatHintWindow"_s);
    // The window takes no activation and lets mouse events through, so the widget under the
    // pointer keeps getting Enter, Leave and moves while a hint shows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_settings.Font = QApplication::font();
}

// On a 1920 x 1080 screen at the origin, (100, 100) is quadrant 1 and (960, 540) quadrant 2.
int TFlatHintWindow::QuadrantOf(const QPoint& pos, const QRect& screen)
{
    const int midX = screen.left() + screen.width() / 2;
    const int midY = screen.top() + screen.height() / 2;
    const bool left = pos.x() < midX;
    const bool top = pos.y() < midY;
    if (top)
        return left ? 1 : 0;
    return left ? 3 : 2;
}

QRect TFlatHintWindow::Placement(const QPoint& pointer, const QSize& size, int quadrant)
{
    // The box goes to the side of the pointer away from the nearer screen edges. Example: pointer
    // (100, 100), size 150 x 40, quadrant 1 gives a box at (112, 112).
    const int g = quadrant == 1 ? 12 : 5;
    const int x = pointer.x(), y = pointer.y(), w = size.width(), h = size.height();
    switch (quadrant) {
    case 0: return QRect(x - w - g, y + g, w, h);
    case 1: return QRect(x + g, y + g, w, h);
    case 2: return QRect(x - w - g, y - h - g, w, h);
    default: return QRect(x + g, y - h - g, w, h);
    }
}

QSize TFlatHintWindow::Measure(const QString& hint, const THintSettings& settings)
{
    const QFontMetrics fm(settings.Font);
    // The 22 matches what paintEvent takes from the width: 16 for strip and border, 6 for the text
    // margins. The 100000 height leaves wrapping unbounded, and the width never drops below 1.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(settings.MaxHintWidth - 22, 1), 100000), kTextFlags, hint);
    return QSize(r.width() + 22, r.height() + 6);
}

QRect TFlatHintWindow::ArrowStrip(const QSize& client, int quadrant)
{
    // With the pointer on the left (quadrants 1 and 3) the strip sits on the left edge, toward the
    // pointer, inside the 1-pixel border.
    if (quadrant == 1 || quadrant == 3)
        return QRect(1, 1, 14, client.height() - 2);
    return QRect(client.width() - 15, 1, 14, client.height() - 2);
}

QList<QPoint> TFlatHintWindow::ArrowPoints(const QSize& client, int quadrant)
{
    static const QPoint shape[18] = {{0, 0}, {0, 6}, {1, 6}, {1, 0}, {6, 0}, {6, 1}, {2, 1}, {2, 4}, {5, 7},
                                     {6, 7}, {3, 4}, {3, 3}, {6, 6}, {7, 6}, {3, 2}, {4, 2}, {7, 5}, {7, 6}};
    const QRect strip = ArrowStrip(client, quadrant);
    // Exclusive right and bottom edges, as the strip is measured.
    const int right = strip.left() + strip.width(), bottom = strip.top() + strip.height();
    QPoint anchor;
    switch (quadrant) {
    // The anchor is the strip corner nearest the pointer; sx and sy mirror the shape so it grows
    // away from that corner.
    case 0: anchor = QPoint(right - 3, strip.top() + 2); break;
    case 1: anchor = QPoint(strip.left() + 2, strip.top() + 2); break;
    case 2: anchor = QPoint(right - 3, bottom - 3); break;
    default: anchor = QPoint(strip.left() + 2, bottom - 3); break;
    }
    const int sx = (quadrant == 0 || quadrant == 2) ? -1 : 1;
    const int sy = (quadrant == 2 || quadrant == 3) ? -1 : 1;
    QList<QPoint> points;
    for (const QPoint& p : shape)
        points << anchor + QPoint(sx * p.x(), sy * p.y());
    return points;
}

void TFlatHintWindow::ActivateHint(const QRect& /*rect*/, const QString& hint, const QPoint& cursorPos,
                                   const THintSettings& settings)
{
    // The window keeps its own copy of the settings, so later changes show from the next hint on.
    m_text = hint;
    m_settings = settings;
    setFont(settings.Font);
    const QSize size = Measure(hint, settings);
    // A missing screen falls back to the primary one, then to an 800 x 600 area.
    const QScreen* screen = QGuiApplication::screenAt(cursorPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    m_quadrant = QuadrantOf(cursorPos, area);
    setGeometry(Placement(cursorPos, size, m_quadrant));
    show();
    raise();
    update();
}

void TFlatHintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QSize c = size();
    const QRect strip = ArrowStrip(c, m_quadrant);
    // A 172-pixel-wide box leaves a 156-pixel text area, 150 after the 3-pixel margins.
    const QRect text = (m_quadrant == 1 || m_quadrant == 3) ? QRect(15, 1, c.width() - 16, c.height() - 2)
                                                            : QRect(1, 1, c.width() - 16, c.height() - 2);
    p.fillRect(strip, m_settings.ColorArrowBackground);
    p.fillRect(text, m_settings.ColorBackground);
    p.setPen(m_settings.ColorBorder);
    p.drawRect(QRect(0, 0, c.width() - 1, c.height() - 1));
    const QList<QPoint> arrow = ArrowPoints(c, m_quadrant);
    p.setPen(m_settings.ColorArrow);
    p.drawPolyline(arrow.constData(), int(arrow.size()));
    p.setFont(m_settings.Font);
    // The text colour comes from the palette's tool-tip role, not from the settings.
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawText(text.adjusted(3, 1, -3, -1), kTextFlags, m_text);
}

// ---- The component ------------------------------------------------------------------------------

namespace {
// Each TVxHint constructor overwrites it; QPointer clears it once that form is destroyed.
QPointer<QWidget> g_hintForm;   // the form whose component gives the settings
} // namespace

// The hint window has no parent, so the destructor deletes it, while the timers are children of
// this object. Being mainForm's child is what lets SettingsOf find this component.
TVxHint::TVxHint(QWidget* mainForm)
    : QObject(mainForm)
    , m_window(new TFlatHintWindow)
    , m_pauseTimer(new QTimer(this))
    , m_hideTimer(new QTimer(this))
{
    setObjectName(u"VxHint"_s);
    Font = QApplication::font();
    g_hintForm = mainForm;
    m_pauseTimer->setSingleShot(true);
    m_pauseTimer->setInterval(kHintPause);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(kHintHidePause);
    // The hint shows at the pointer's position when the pause ends, not when it began.
    connect(m_pauseTimer, &QTimer::timeout, this, [this] {
        if (m_target)
            ShowHintFor(m_target, QCursor::pos());
    });
    // Marking the widget done makes pointerOver ignore it until its Leave clears m_done.
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        m_window->hide();
        m_done = m_target;
    });
    qApp->installEventFilter(this);
}

TVxHint::~TVxHint()
{
    qApp->removeEventFilter(this);
    delete m_window;
}

QString TVxHint::HintTextOf(const QWidget* widget)
{
    // The search stops at the widget's own window, so a dialog never borrows a hint from the
    // window that owns it.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->toolTip().isEmpty())
            return w->toolTip();
        if (w->isWindow())
            break;
    }
    return {};
}

THintSettings TVxHint::SettingsOf(const QWidget* mainForm)
{
    // Only a direct child counts, copied as its THintSettings part.
    if (const auto* hint = mainForm ? mainForm->findChild<TVxHint*>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
        return *hint;
    THintSettings defaults;
    defaults.Font = QApplication::font();
    return defaults;
}

void TVxHint::ShowHintFor(QWidget* widget, const QPoint& globalPos)
{
    // The target is set before the text check, so even a widget without text becomes the target.
    m_target = widget;
    QString text = HintTextOf(widget);
    if (text.isEmpty())
        return;
    THintInfo info;
    info.HintControl = widget;
    info.CursorPos = globalPos;
    // HintPos, 16 pixels below the pointer, reaches ActivateHint only as the rect's top-left; the
    // box itself is placed from globalPos.
    info.HintPos = globalPos + QPoint(0, 16);
    info.HintMaxWidth = MaxHintWidth;
    bool canShow = true;
    if (OnShowHint)
        OnShowHint(text, canShow, info);
    // A veto, or a handler that empties the text, also hides any hint already showing.
    if (!canShow || text.isEmpty()) {
        m_window->hide();
        return;
    }
    m_window->ActivateHint(QRect(info.HintPos, QSize()), text, globalPos, SettingsOf(g_hintForm));
    m_hideTimer->start();
}

void TVxHint::CancelHint()
{
    // Marking the target done before clearing it stops the same hint restarting while the pointer
    // stays on that widget.
    m_done = m_target;
    m_pauseTimer->stop();
    m_hideTimer->stop();
    m_window->hide();
    m_target = nullptr;
}

void TVxHint::pointerOver(QWidget* widget)
{
    // Moves over the widget whose hint is pending or showing return here, so each move does not
    // restart the pause.
    if (widget == m_target && (m_pauseTimer->isActive() || m_window->isVisible()))
        return;
    // A hint that ended (its time ran out, a click or a key) comes again only after the pointer
    // has left the widget.
    if (widget == m_done)
        return;
    const bool showing = m_window->isVisible();
    if (HintTextOf(widget).isEmpty()) {
        // A widget without text closes a showing hint unless it belongs to the hint window.
        if (showing && widget->window() != m_window)
            CancelHint();
        return;
    }
    m_target = widget;
    // While a hint shows, the next follows after 25 ms instead of 500, so hints swap quickly along
    // a row of widgets.
    m_pauseTimer->setInterval(showing ? kHintShortPause : kHintPause);
    m_pauseTimer->start();
}

bool TVxHint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // A widget's own hint shows through the pause timer, never as the platform's tool tip.
        // Widgets that make up their hint as the event comes (an edit's button, a view's
        // cells) have no hint text of their own and still get the event.
        if (auto* w = qobject_cast<QWidget*>(watched); w && !HintTextOf(w).isEmpty())
            return true;
        break;
    case QEvent::Enter:
    case QEvent::MouseMove:
        // A move counts only while the widget is under the mouse.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w != m_window)
            if (event->type() == QEvent::Enter || w->underMouse())
                pointerOver(w);
        break;
    case QEvent::Leave:
        // Leaving the done widget lets its hint come again on the next entry.
        if (watched == m_done)
            m_done = nullptr;
        if (watched == m_target) {
            m_pauseTimer->stop();
            // The hint stays a moment, so that the next widget's follows after the short pause.
            if (!m_window->isVisible())
                m_target = nullptr;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
        // Any of these ends a pending or showing hint and marks its widget done.
        if (m_window->isVisible() || m_pauseTimer->isActive())
            CancelHint();
        break;
    default:
        break;
    }
    // Apart from the tool-tip case, events pass on to their widgets untouched.
    return false;
}
