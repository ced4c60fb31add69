/*
 * A popup calculator keypad that opens beside its edit and hands back a number. PopupAt places it
 * at a point, keeps it on the screen and takes the focus. Clicks and typed keys both become
 * characters for CalcKey, which keeps a pending operator and operand, a state (first, typing or
 * error) and the display text, and reports text changes through OnDisplayChange. Enter with a
 * finished result closes the pad through Accept and OnAccept. Escape in the first state, or a
 * click elsewhere that hides the popup, cancels through OnCancel, and the pad then leaves its
 * edit. Each key has a flat, raised (hover) or pressed look, repainted one key at a time.
 */
#include "uVxNumPad.h"

#include "uVXColors.h"
#include "uVXGraphics.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
constexpr Qt::WindowFlags kPadFlags = Qt::Popup | Qt::FramelessWindowHint;
constexpr int kWidth = 84;
constexpr int kHeight = 104;
constexpr int kOffset = 2;

// What each key sends to the calculator.
constexpr char16_t kSends[TVXNumPad::kKeyCount] = {
    u'7', u'8', u'9', u'/', u'4', u'5', u'6', u'*', u'1', u'2', u'3', u'-', u'0', u'.', u'_', u'+', u'C', 8, 13,
};
// Key 14 shows ± but sends '_', which CalcKey treats as negation.
constexpr const char16_t* kCaptions[TVXNumPad::kKeyCount] = {
    u"7", u"8", u"9", u"/", u"4", u"5", u"6", u"*", u"1", u"2", u"3", u"-", u"0", u".", u"±", u"+", u"C", u"<-", u"=",
};

// The key a typed character shows pressed.
int KeyOfChar(QChar c)
{
    // ',' and '.' both light the decimal key, and 'c' lights C. '=' and '%' light none;
    // keyPressEvent maps Enter and Backspace itself.
    switch (c.unicode()) {
    case u'*': return 7;
    case u'+': return 15;
    case u',':
    case u'.': return 13;
    case u'-': return 11;
    case u'/': return 3;
    case u'C':
    case u'c': return 16;
    case u'_': return 14;
    case 8: return 17;
    default: break;
    }
    // A digit is found by its place in kSends; a digit character of another script matches
    // nothing.
    for (int i = 0; i < TVXNumPad::kKeyCount; ++i)
        if (c.isDigit() && kSends[i] == c.unicode())
            return i;
    return TVXNumPad::kNoKey;
}

bool IsOperator(QChar c)
{
    // '=' and kEnter both complete a pending operation; kEnter can also accept the pad.
    return c == u'*' || c == u'+' || c == u'-' || c == u'/' || c == u'=' || c == u'%' || c == TVXNumPad::kEnter;
}
} // namespace

TVXNumPad::TVXNumPad(QWidget* parent)
    : QWidget(parent, kPadFlags)
    , m_color(clBtnFace)
{
    // The click that closes the pad must not also press the edit's button again.
    setAttribute(Qt::WA_NoMouseReplay);
    // Strong focus lets the pad take typed keys once PopupAt focuses it. Qt::Popup hides it on a
    // click outside, which hideEvent treats as a cancel.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    resize(kWidth, kHeight);
    hide();
}

void TVXNumPad::AttachTo(QWidget* control)
{
    // setParent leaves the pad hidden until PopupAt shows it again.
    if (parentWidget() != control)
        setParent(control, kPadFlags);
}

void TVXNumPad::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TVXNumPad::SetDisplayText(const QString& text)
{
    // New text drops the exact value kept by ShowNumber, so GetValue parses the text.
    // OnDisplayChange fires only when the text really changes.
    m_shownValue.reset();
    if (text == m_display)
        return;
    m_display = text;
    if (OnDisplayChange)
        OnDisplayChange();
}

double TVXNumPad::GetValue() const
{
    if (m_status == csError)
        return 0;
    // After ShowNumber the exact double is returned instead of the 15-digit text, so chained
    // operations keep their precision.
    if (m_shownValue)
        return *m_shownValue;
    bool ok = false;
    const double v = m_display.trimmed().toDouble(&ok);
    // Text that does not parse counts as 0.
    return ok ? v : 0;
}

QString TVXNumPad::NumberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");   // also for -0
    // Example: 1e-7 prints as "1e-07" under 'g'. Exponent -7 asks for 21 decimals, and trimming
    // the zeros leaves "0.0000001". 1e-11 (below -10) and 1e+20 keep the exponent form.
    const QString general = QString::number(value, 'g', 15);
    const qsizetype e = general.indexOf(u'e');
    if (e < 0)
        return general;
    // A small number written out, to the same 15 significant digits.
    const int exponent = general.mid(e + 1).toInt();
    if (exponent >= 0 || exponent < -10)
        return general;
    QString plain = QString::number(value, 'f', 14 - exponent);
    while (plain.endsWith(u'0'))
        plain.chop(1);
    if (plain.endsWith(u'.'))
        plain.chop(1);
    return plain;
}

// 0.1 + 0.2 gives 0.30000000000000004. The larger operand 0.2 has floor(log10) -1, so 15 decimals
// are kept and the result becomes 0.3.
double TVXNumPad::RoundedSum(double sum, double a, double b)
{
    const double larger = std::max(std::fabs(a), std::fabs(b));
    if (larger == 0 || !std::isfinite(sum) || !std::isfinite(larger))
        return sum;
    // The place of the 15th significant digit of the larger operand.
    const int decimals = 14 - int(std::floor(std::log10(larger)));
    // Operands from 1e15 upward give negative decimals, and extremely small ones more than 330;
    // either way the raw sum is returned.
    if (decimals < 0 || decimals > 330)
        return sum;
    const double rounded = QString::number(sum, 'f', decimals).toDouble();
    // A result that rounds to -0 is returned as 0.
    return rounded == 0 ? 0.0 : rounded;
}

void TVXNumPad::ShowNumber(double value)
{
    SetDisplayText(NumberText(value));
    // This is set after SetDisplayText, because that call clears it.
    m_shownValue = value;
}

void TVXNumPad::LeaveFirst()
{
    if (m_status != csFirst)
        return;
    m_status = csTyping;
    // Assigned directly, so resetting to "0" raises no OnDisplayChange; the key that follows sets
    // the text.
    m_display = QStringLiteral("0");
    m_shownValue.reset();
}

void TVXNumPad::CalcKey(QChar key)
{
    // Upper-casing makes 'c' the same as 'C'. In the error state only C is taken.
    key = key.toUpper();
    if (m_status == csError && key != u'C')
        return;
    if (key == kDecimalSeparator) {
        LeaveFirst();
        if (!m_display.contains(kDecimalSeparator))
            SetDisplayText(m_display + kDecimalSeparator);
    } else if (key == kBackspace) {
        LeaveFirst();
        if (m_display.size() == 1 || (m_display.size() == 2 && m_display.startsWith(u'-')))
            SetDisplayText(QStringLiteral("0"));
        else
            SetDisplayText(m_display.chopped(1));
    } else if (IsOperator(key)) {
        // Only a typed number completes the pending operation, so a second operator in a row just
        // replaces the pending one.
        if (m_status == csTyping) {
            m_status = csFirst;
            double r = GetValue();
            // Example: 200 + 10 % makes r = 200 * 10 / 100 = 20 and the result 220. With * or /, r
            // becomes r / 100.
            if (key == u'%') {
                if (m_operator == u'*' || m_operator == u'/')
                    r = r / 100;
                else if (m_operator == u'+' || m_operator == u'-')
                    r = m_operand * r / 100;
            }
            std::optional<double> result;
            if (m_operator == u'*')
                result = m_operand * r;
            else if (m_operator == u'+')
                result = RoundedSum(m_operand + r, m_operand, r);
            else if (m_operator == u'-')
                result = RoundedSum(m_operand - r, m_operand, r);
            else if (m_operator == u'/' && r != 0)
                result = m_operand / r;
            // Division by zero, or a result that is infinite or NaN, shows Error. The operand then
            // reads 0, and only C leaves that state.
            if ((m_operator == u'/' && r == 0) || (result && !std::isfinite(*result))) {
                m_status = csError;
                SetDisplayText(QStringLiteral("Error"));
            } else if (result) {
                ShowNumber(*result);
            }
        }
        // Example: 12 + 3 Enter. The + keeps 12 as operand; Enter computes 15, shows it and, since
        // the state is first, accepts.
        m_operator = key;
        m_operand = GetValue();
        // Enter after an error does not accept, because the state is then error, not first.
        if (key == kEnter && m_status == csFirst)
            Accept();
    } else if (key >= u'0' && key <= u'9') {
        LeaveFirst();
        // A lone 0 is replaced rather than extended, so no leading zero appears.
        if (m_display == u"0")
            SetDisplayText(QString());
        // No digit is put after a number shown with its exponent ("1e+20").
        if (!m_display.contains(u'E', Qt::CaseInsensitive))
            SetDisplayText(m_display + key);
    } else if (key == u'C') {
        m_status = csFirst;
        SetDisplayText(QStringLiteral("0"));
        // A pending '=' makes the next operator compute nothing and take only the shown value.
        m_operator = u'=';
    } else if (key == u'_') {
        ShowNumber(-GetValue());
    }
}

void TVXNumPad::PopupAt(int x, int y)
{
    // A pad reopened with a non-zero value starts in the first state: the first digit replaces the
    // value, while an operator can still use it.
    if (GetValue() != 0) {
        m_status = csFirst;
        m_operator = u'=';
    }
    const QPoint at = parentWidget() ? parentWidget()->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    // The pad's right edge sits on the point and its top one pixel below it. A point at (500, 300)
    // gives x 417..500 and y 301..404 before clamping.
    QRect r(at.x() + 1 - kWidth, at.y() + 1, kWidth, kHeight);
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.right() > area.right())
        r.moveRight(area.right());
    setGeometry(r);
    // Resets the hide flag, hover, press and looks so nothing carries over from the last showing.
    m_closing = false;
    m_hotKey = m_pressedKey = kNoKey;
    std::fill(std::begin(m_looks), std::end(m_looks), klFlat);
    show();
    // Activating and focusing the pad sends the typed keys to keyPressEvent.
    activateWindow();
    setFocus();
}

void TVXNumPad::HidePad()
{
    // Marking the hide as intended keeps hideEvent from reporting a cancel.
    m_closing = true;
    hide();
}

void TVXNumPad::Close()
{
    m_closing = true;
    hide();
    if (parentWidget())
        parentWidget()->setFocus();
}

void TVXNumPad::Accept()
{
    Close();
    if (OnAccept)
        OnAccept();
}

void TVXNumPad::Cancel()
{
    Close();
    // After a cancel the pad no longer belongs to its edit.
    setParent(nullptr, kPadFlags);
    if (OnCancel)
        OnCancel();
}

void TVXNumPad::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // HidePad, Close, Accept and Cancel all set m_closing before hiding, so their hides stop here.
    if (m_closing)
        return;
    // Closed by a click elsewhere: a cancel. The pad leaves its edit once the hide is over.
    m_closing = true;
    if (parentWidget())
        parentWidget()->setFocus();
    // The QPointer covers the pad being deleted before the timer fires, and the visibility test
    // covers a pad shown again meanwhile.
    QPointer<TVXNumPad> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->isVisible())
            self->setParent(nullptr, kPadFlags);
    });
    if (OnCancel)
        OnCancel();
}

QRect TVXNumPad::KeyRect(int index)
{
    // Index 6, for example, is column 2 of row 1. Key 18 spans two cells.
    const QRect r(kOffset + (index % 4) * kKeySize, kOffset + (index / 4) * kKeySize, kKeySize, kKeySize);
    return index == 18 ? r.adjusted(0, 0, kKeySize, 0) : r;
}

QString TVXNumPad::KeyCaption(int index)
{
    return index >= 0 && index < kKeyCount ? QString::fromUtf16(kCaptions[index]) : QString();
}

int TVXNumPad::KeyAt(const QPoint& p)
{
    if (p.x() < kOffset || p.y() < kOffset || p.x() > 80 || p.y() > 100)
        return kNoKey;
    // This is the inverse of KeyRect. Cell 19, the right half of key 18, maps to 18, and cells
    // past it map to none.
    int index = ((p.y() - kOffset) / kKeySize) * 4 + (p.x() - kOffset) / kKeySize;
    if (index >= 20)
        return kNoKey;
    return index == 19 ? 18 : index;
}

void TVXNumPad::SetLook(int key, TKeyLook look)
{
    // An index outside the keys, or an unchanged look, does nothing; otherwise only that key's
    // rectangle is repainted.
    if (key < 0 || key >= kKeyCount || m_looks[key] == look)
        return;
    m_looks[key] = look;
    update(KeyRect(key));
}

void TVXNumPad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
    DrawEdge(p, rect(), edgeRaised);
    p.setFont(font());
    for (int i = 0; i < kKeyCount; ++i) {
        const QRect r = KeyRect(i);
        p.fillRect(r, m_color);
        QRect text = r;
        if (m_looks[i] == klRaised) {
            DrawEdge(p, r, edgeRaised);
        } else if (m_looks[i] == klPressed) {
            DrawEdge(p, r, edgeSunken);
            // A pressed caption moves one pixel down and right.
            text.translate(1, 1);
        }
        p.setPen(clBtnText);
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, KeyCaption(i));
    }
}

void TVXNumPad::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A left press only marks the key pressed; the action waits for the release.
    m_pressedKey = KeyAt(event->position().toPoint());
    m_pressedInside = m_pressedKey != kNoKey;
    SetLook(m_pressedKey, klPressed);
}

void TVXNumPad::mouseMoveEvent(QMouseEvent* event)
{
    const int key = KeyAt(event->position().toPoint());
    // With no press this tracks hover: the old hot key flattens and the new one rises.
    if (m_pressedKey == kNoKey) {
        if (key != m_hotKey) {
            SetLook(m_hotKey, klFlat);
            m_hotKey = key;
            SetLook(m_hotKey, klRaised);
        }
        return;
    }
    // During a press the key looks pressed while the pointer is over it and raised when the
    // pointer drags off.
    m_pressedInside = key == m_pressedKey;
    SetLook(m_pressedKey, m_pressedInside ? klPressed : klRaised);
}

void TVXNumPad::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressedKey == kNoKey) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int key = m_pressedKey;
    // A key acts only when released over itself.
    const bool inside = KeyAt(event->position().toPoint()) == key;
    m_pressedKey = kNoKey;
    SetLook(key, inside ? klRaised : klFlat);
    // The released key is the hot one now, so that moving off it flattens it.
    if (inside && key != m_hotKey) {
        SetLook(m_hotKey, klFlat);
        m_hotKey = key;
    }
    if (inside)
        CalcKey(QChar(kSends[key]));
}

void TVXNumPad::leaveEvent(QEvent* event)
{
    // Hover is cleared on leaving, unless a press is in progress; the release then settles that
    // key's look.
    if (m_pressedKey == kNoKey) {
        SetLook(m_hotKey, klFlat);
        m_hotKey = kNoKey;
    }
    QWidget::leaveEvent(event);
}

void TVXNumPad::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    const int k = event->key();
    int shown = kNoKey;
    if (k == Qt::Key_Backspace)
        shown = 17;
    else if (k == Qt::Key_Return || k == Qt::Key_Enter)
        shown = 18;
    else if (!c.isNull())
        shown = KeyOfChar(c);
    // A typed key shows its pad key pressed and flattens the key shown before; keyReleaseEvent
    // flattens it again.
    if (shown != kNoKey) {
        SetLook(m_pressedKey, klFlat);
        m_pressedKey = shown;
        SetLook(shown, klPressed);
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        CalcKey(kEnter);
    } else if (k == Qt::Key_Backspace) {
        CalcKey(kBackspace);
    } else if (k == Qt::Key_Escape) {
        // Escape closes the pad from the first state and otherwise clears the entry.
        if (m_status == csFirst)
            Cancel();
        else
            CalcKey(u'C');
    } else if (c == u',' || c == u'.') {
        // Both comma and period give the decimal separator.
        CalcKey(kDecimalSeparator);
    } else if (!c.isNull() && (c.isDigit() || QStringLiteral("%*+-/=Cc_").contains(c))) {
        CalcKey(c);
    }
    // The event is always accepted, so no key goes on to the edit.
    event->accept();
}

void TVXNumPad::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are skipped, so a held key stays pressed.
    if (!event->isAutoRepeat() && m_pressedKey != kNoKey) {
        SetLook(m_pressedKey, klFlat);
        m_pressedKey = kNoKey;
    }
    event->accept();
}
