/*
 * TVXControlLabel is a child object of its control that owns a caption QLabel placed in the
 * control's parent. Through an event filter on the control it moves, reparents, shows, enables and
 * restyles the label to match. Each of the two data-aware controls holds one as a member built
 * with itself as the control.
 */
#include "uVXLabelEdit.h"

#include <QEvent>

TVXControlLabel::TVXControlLabel(QWidget* control)
    : QObject(control)
    , m_control(control)
    , m_label(new QLabel(control->parentWidget()))
{
    m_label->setBuddy(control);
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setAutoFillBackground(false);
    m_label->setFont(control->font());
    SetColor(clGreen);
    // A control without a parent leaves the label top-level, so it is kept hidden then.
    m_label->setVisible(control->parentWidget() && !control->isHidden());
    control->installEventFilter(this);
}

TVXControlLabel::~TVXControlLabel()
{
    // The label is the control's: it goes with it.
    delete m_label.data();
}

void TVXControlLabel::SetCaption(const QString& caption)
{
    // m_label is a QPointer and reads null once the label has been deleted by other means, so each
    // member checks it first.
    if (!m_label)
        return;
    m_label->setText(caption);
    // adjustSize fits the label's width to its text before Place uses that width.
    m_label->adjustSize();
    Place();
}

QColor TVXControlLabel::Color() const
{
    return m_label ? m_label->palette().color(QPalette::WindowText) : clGreen;
}

void TVXControlLabel::SetColor(const QColor& color)
{
    if (!m_label)
        return;
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, color);
    m_label->setPalette(p);
}

void TVXControlLabel::Place()
{
    if (!m_label)
        return;
    const QRect c = m_control->geometry();
    // A control at x 100 with a 40-pixel label puts the label at x 60, 2 pixels below the
    // control's top and as tall as the control.
    m_label->setGeometry(c.left() - m_label->width(), c.top() + 2, m_label->width(), c.height());
}

bool TVXControlLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control && m_label) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: Place(); break;
        case QEvent::ParentChange:
            // The label follows to the new parent so that it stays a sibling.
            m_label->setParent(m_control->parentWidget());
            Place();
            m_label->setVisible(m_control->parentWidget() && !m_control->isHidden());
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent: m_label->setVisible(!m_control->isHidden()); break;
        case QEvent::EnabledChange: m_label->setEnabled(m_control->isEnabled()); break;
        case QEvent::LayoutDirectionChange: m_label->setLayoutDirection(m_control->layoutDirection()); break;
        case QEvent::FontChange: m_label->setFont(m_control->font()); break;
        default: break;
        }
    }
    // The filter only watches; each event still goes on to the control.
    return QObject::eventFilter(watched, event);
}

tVXDBLabelEdit::tVXDBLabelEdit(QWidget* parent)
    : TVXDBEDIT(parent)
    , m_label(this)
{
}

TVXDBLabelComboBox::TVXDBLabelComboBox(QWidget* parent)
    : TVXDBComboBox(parent)
    , m_label(this)
{
}
