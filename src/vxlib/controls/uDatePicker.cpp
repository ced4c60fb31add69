#include "uDatePicker.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
bool isSeparator(const QKeyEvent* event)
{
    const QString text = event->text();
    return text.size() == 1 && QStringLiteral("-/. ").contains(text.front());
}

bool isDigit(const QKeyEvent* event)
{
    const QString text = event->text();
    return text.size() == 1 && text.front() >= u'0' && text.front() <= u'9';
}

// The year nearest to `around` whose last digits are the `digits` typed.
int wholeYear(const QString& digits, int around)
{
    int span = 1;
    for (qsizetype i = 0; i < digits.size(); ++i)
        span *= 10;
    const int typed = digits.toInt();
    const int base = around - around % span + typed;
    int best = base;
    for (const int candidate : {base - span, base + span})
        if (candidate > 0 && std::abs(candidate - around) < std::abs(best - around))
            best = candidate;
    return best;
}
} // namespace

TDatePicker::TDatePicker(QWidget* parent)
    : QDateEdit(parent)
{
    // Clicks land on the box's text, not on the box.
    lineEdit()->installEventFilter(this);
}

bool TDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        endEntry();
        m_handedOver = false;
        // Once the text has taken the click: the field under it, whole, unless text was dragged over.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus() && !lineEdit()->hasSelectedText())
                    selectField(currentSectionIndex());
            },
            Qt::QueuedConnection);
    }
    return QDateEdit::eventFilter(watched, event);
}

void TDatePicker::selectField(int index)
{
    setCurrentSectionIndex(index);
    setSelectedSection(currentSection());
}

bool TDatePicker::stepField(int by)
{
    const int index = currentSectionIndex() + by;
    if (index < 0 || index >= sectionCount())
        return false;
    selectField(index);
    return true;
}

void TDatePicker::endEntry()
{
    const bool shortYear = m_entryField >= 0 && sectionAt(m_entryField) == YearSection && !m_entryDigits.isEmpty()
                           && m_entryDigits.size() < 4;
    const QString digits = m_entryDigits;
    const int field = m_entryField;
    m_entryField = -1;
    m_entryDigits.clear();
    if (!shortYear)
        return;
    // The text shows the digits typed; the date still holds the year shown before them.
    const QDate before = date();
    const int year = wholeYear(digits, before.year());
    const int day = std::min(before.day(), QDate(year, before.month(), 1).daysInMonth());
    setDate(QDate(year, before.month(), day));
    if (hasFocus())
        selectField(field);
}

void TDatePicker::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool handedOver = std::exchange(m_handedOver, false);
    if (mods == Qt::NoModifier && isDigit(event)) {
        const int field = currentSectionIndex();
        if (m_entryField != field) {
            // A new entry: the digit replaces the field's value.
            endEntry();
            selectField(field);
            m_entryField = field;
        }
        m_entryDigits += event->text();
        QDateEdit::keyPressEvent(event);
        if (currentSectionIndex() != field) {
            // The field was full and handed over to the next one.
            m_entryField = -1;
            m_entryDigits.clear();
            m_handedOver = true;
            selectField(currentSectionIndex());
        }
        return;
    }
    const bool next = mods == Qt::NoModifier && (event->key() == Qt::Key_Right || isSeparator(event));
    const bool previous = mods == Qt::NoModifier && event->key() == Qt::Key_Left;
    if (next || previous) {
        endEntry();
        if (!(next && handedOver))
            stepField(next ? 1 : -1);
        else
            selectField(currentSectionIndex());
        event->accept();
        return;
    }
    if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt)
        endEntry();
    QDateEdit::keyPressEvent(event);
}

bool TDatePicker::focusNextPrevChild(bool next)
{
    // Tab moves between the fields as Right does (after a handed-over field it only confirms
    // the move), and leaves the box from its last field; Shift+Tab likewise backwards.
    const bool handedOver = std::exchange(m_handedOver, false);
    endEntry();
    if (next && handedOver) {
        selectField(currentSectionIndex());
        return true;
    }
    if (stepField(next ? 1 : -1))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void TDatePicker::focusInEvent(QFocusEvent* event)
{
    m_entryField = -1;
    m_entryDigits.clear();
    m_handedOver = false;
    QDateEdit::focusInEvent(event);
}

void TDatePicker::focusOutEvent(QFocusEvent* event)
{
    endEntry();
    m_handedOver = false;
    QDateEdit::focusOutEvent(event);
}
