/*
 * Shows up to eight numbered candidate strings under a bold caption in a frameless, always-on-top
 * tool window that never takes the focus. The owner fills Items; Popup then fits the width to the
 * widest candidate, keeps the hot entry within the rows shown, maps the parent-client point to the
 * screen and keeps the pad on it. Moving the mouse sets the 1-based hot entry, which paintEvent
 * draws red. A press emits MouseDown and hides the pad, leaving Items and HotIndex for the owner
 * to read.
 */
#include "uVxIMEPad.h"

#include "uVXColors.h"
#include "uVXGraphics.h"
#include "uVxMsgDlg.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {
// AttachTo uses these flags too, so re-parenting keeps the pad a separate tool window and does not
// make it a child widget.
constexpr Qt::WindowFlags kPadFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint;
}

TVxIMEPad::TVxIMEPad(QWidget* parent)
    : QWidget(parent, kPadFlags)
{
    // A click on the pad must leave the focus in the edit (whose exit frees the pad).
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFont(QFont(QStringLiteral("宋体"), 9));
    resize(kDefaultWidth, kHeight);
    hide();
}

void TVxIMEPad::AttachTo(QWidget* control)
{
    if (parentWidget() != control) {
        const bool shown = isVisible();
        // setParent hides the widget, so the visibility read before it is restored after it.
        setParent(control, kPadFlags);
        setVisible(shown);
    }
}

void TVxIMEPad::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

int TVxIMEPad::LastRow() const
{
    // For example, 12 candidates give 7 and 3 give 2; an empty list gives -1, so paintEvent draws
    // no rows.
    return m_items.size() > kMaxRows ? kMaxRows - 1 : int(m_items.size()) - 1;
}

void TVxIMEPad::SetHotIndex(int index)
{
    // The range runs from 0 (none) to the number of rows shown: with 3 candidates, 9 becomes 3;
    // with none, anything becomes 0.
    index = std::clamp(index, 0, std::max(0, LastRow() + 1));
    if (index == m_hotIndex)
        return;
    m_hotIndex = index;
    update();
}

void TVxIMEPad::FitWidth()
{
    if (m_items.isEmpty())
        return;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& item : m_items)
        widest = std::max(widest, TextWidthDBCS(metrics, item));
    resize(widest + 50, kHeight);
}

void TVxIMEPad::Popup(int x, int y)
{
    // This runs before the visibility check, so a pad already shown still refits when the owner
    // changes Items.
    FitWidth();
    if (isVisible())
        return;
    if (m_items.isEmpty()) {
        hide();
        return;
    }
    // A pick must never name a row the pad does not show.
    m_hotIndex = std::min(m_hotIndex, LastRow() + 1);
    QPoint at = parentWidget() ? parentWidget()->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    // Moving up by the pad's and the edit's heights puts the pad just above the edit. Edit top
    // 1000, height 20, screen 1080 high: 1020 + 190 > 1080, so the pad goes to 810 and ends at
    // 1000.
    if (at.y() + height() > area.bottom() + 1)
        at.ry() -= height() + (m_editControl ? m_editControl->height() : 0);
    if (at.x() + width() > area.right() + 1)
        at.rx() = area.right() + 1 - width();
    move(at);
    show();
}

void TVxIMEPad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), clBtnFace);
    DrawEdge(p, rect(), edgeRaised);
    DrawEdge(p, rect().adjusted(2, 2, -2, -2), edgeEtched);

    const int m = m_margin;
    const QRect captionBox(QPoint(m + 2, m + 2), QPoint(width() - m - 2 - 1, m + 2 + kRowHeight - 1));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(clBlack);
    p.drawText(captionBox, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    DrawEdge(p, captionBox, edgeEtched, sideBottom);

    p.setFont(font());
    const QFontMetrics metrics(font());
    const int last = LastRow();
    for (int i = 0; i <= last; ++i) {
        const QRect row(m + 2, captionBox.bottom() + 1 + i * kRowHeight, captionBox.width(), kRowHeight);
        const QString text = QStringLiteral("·") + QString::number(i + 1) + QStringLiteral(": ") + m_items.at(i);
        p.setPen(i + 1 == m_hotIndex ? clRed : clBlack);
        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(text, Qt::ElideRight, row.width()));
        DrawEdge(p, row, edgeEtched, sideBottom);
    }
}

void TVxIMEPad::mouseMoveEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y();
    // y / kRowHeight gives 0 over the caption band and about the 1-based row below it. A value one
    // past the last row, which the +40 bound allows, is clamped by SetHotIndex.
    if (y <= LastRow() * kRowHeight + 40 && y / kRowHeight != m_hotIndex)
        SetHotIndex(y / kRowHeight);
}

void TVxIMEPad::mousePressEvent(QMouseEvent*)
{
    emit MouseDown();
    hide();
}
