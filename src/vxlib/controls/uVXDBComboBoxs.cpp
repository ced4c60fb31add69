/*
 * Binds the combo to one field through TFieldDataLink. The link's callbacks show the field's value
 * through DataChange and ShowValue, and write CurrentValue back through OnUpdateData. Picks and
 * typing put the link in edit mode and mark it modified through Changed. m_showing marks changes
 * made by the code itself so the signal handlers ignore them, and m_lastIndex holds the last
 * accepted pick so a refused one can be undone.
 */
#include "uVXDBComboBoxs.h"

#include "uVXGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

TVXDBComboBox::TVXDBComboBox(QWidget* parent)
    : TVXComboBox(parent)
{
    m_link.VisualControl = true;
    m_link.OnDataChange = [this] { DataChange(); };
    m_link.OnEditingChange = [this] { UpdateEditReadOnly(); };
    m_link.OnActiveChange = [this] { UpdateEditReadOnly(); };
    m_link.OnUpdateData = [this] {
        if (TField* f = m_link.Field())
            f->SetText(CurrentValue());
    };
    m_link.OnFocus = [this] { setFocus(); };
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing)
            return;
        if (!m_link.Edit()) {
            // The field cannot change: the pick does not happen.
            m_showing = true;
            setCurrentIndex(m_lastIndex);
            m_showing = false;
            if (Style() != csSimple)
                hidePopup();
            return;
        }
        m_lastIndex = index;
        Changed();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_showing && isEditable())
            Changed();
    });
    UpdateEditReadOnly();
}

void TVXDBComboBox::Changed()
{
    m_link.Edit();
    m_link.Modified();
}

void TVXDBComboBox::SetDataSource(TDataSource* source)
{
    m_link.SetDataSource(source);
}

void TVXDBComboBox::SetDataField(const QString& name)
{
    m_link.SetFieldName(name);
}

void TVXDBComboBox::SetStyle(TComboBoxStyle style)
{
    if (style == csSimple && DataSourceFixed)
        DatabaseError(QStringLiteral("不能替换！！"));
    TVXComboBox::SetStyle(style);
    UpdateEditReadOnly();
}

// The items change under m_showing so the index signals of clear and addItems are not taken as
// picks; DataChange then selects the field's value among the new items.
void TVXDBComboBox::SetItems(const QStringList& items)
{
    m_showing = true;
    clear();
    addItems(items);
    m_showing = false;
    DataChange();
}

void TVXDBComboBox::UpdateEditReadOnly()
{
    if (QLineEdit* edit = lineEdit())
        edit->setReadOnly(!m_link.Editing());
}

QString TVXDBComboBox::CurrentValue() const
{
    if (isEditable())
        return currentText();
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

void TVXDBComboBox::ShowValue(const QString& value)
{
    if (value == CurrentValue())
        return;
    m_showing = true;
    bool found = false;
    // Only csDropDown skips the item search. An empty value clears the selection. An unmatched
    // value leaves csDropDownList with nothing selected and, in csSimple, goes into the edit text.
    if (Style() != csDropDown) {
        const int index = value.isEmpty() ? -1 : findText(value, Qt::MatchExactly);
        setCurrentIndex(index);
        m_lastIndex = index;
        found = index >= 0;
    }
    if (!found && isEditable())
        setEditText(value);
    m_showing = false;
}

void TVXDBComboBox::DataChange()
{
    // While the list is open, the field's value does not overwrite the pick in progress; hidePopup
    // shows it once the list closes, if the link is not editing.
    if (DroppedDown() && Style() != csSimple)
        return;
    TField* f = m_link.Field();
    ShowValue(f ? f->Text() : QString());
}

void TVXDBComboBox::showPopup()
{
    // The link enters edit mode before the list opens, so a pick can be taken.
    m_link.Edit();
    TVXComboBox::showPopup();
}

void TVXDBComboBox::hidePopup()
{
    TVXComboBox::hidePopup();
    if (!m_link.Editing())
        DataChange();
}

bool TVXDBComboBox::AcceptChar(QChar c)
{
    if (!TVXComboBox::AcceptChar(c))
        return false;
    TField* f = m_link.Field();
    // Control characters, and any character in a box without a field, are accepted whenever the
    // base accepts them.
    return !f || c.unicode() < 32 || f->IsValidChar(c);
}

bool TVXDBComboBox::BeforeKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        m_link.Reset();
        if (QLineEdit* edit = lineEdit())
            edit->selectAll();
        return false;
    }
    const QString text = event->text();
    const bool edits = key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Up || key == Qt::Key_Down
                       || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_PageUp
                       || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End
                       || (text.size() == 1 && text.at(0).unicode() >= 32);
    // Because of the && order, every editing key calls Edit(). Only Up and Down, which would
    // change the item, are consumed when the field cannot change.
    if (edits && !m_link.Edit() && (key == Qt::Key_Up || key == Qt::Key_Down))
        return true; // a field that cannot change keeps its value
    return false;
}

void TVXDBComboBox::Entered()
{
    TVXComboBox::Entered();
    if (QLineEdit* edit = lineEdit(); edit && m_link.Field() && m_link.Field()->CanModify() && m_link.Editing())
        edit->setReadOnly(false);
}

void TVXDBComboBox::Left(QFocusEvent* event)
{
    // m_leaving stops the focus events of the error report and of setFocus from writing again. On
    // a failed write the base Left is skipped, so the box keeps clInfoBk and its focus.
    if (!m_leaving) {
        m_leaving = true;
        const bool written = RunGuarded([this] { m_link.UpdateRecord(); });
        m_leaving = false;
        if (!written) {
            if (QLineEdit* edit = lineEdit())
                edit->selectAll();
            setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    TVXComboBox::Left(event);
}

void TVXDBComboBox::PaintAsCopy(QPainter& painter, const QRect& rect)
{
    const QString text = m_link.Field() ? m_link.Field()->Text() : QString();
    painter.save();
    painter.fillRect(rect, Color());
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    // The text inset is 2 pixels for the editable styles and 6 otherwise, the same inset DrawItem
    // uses.
    painter.drawText(rect.adjusted(isEditable() ? 2 : 6, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text);
    painter.restore();
}
