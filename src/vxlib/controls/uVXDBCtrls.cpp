/*
 * Binds a line edit to one field through TFieldDataLink. It stays read-only unless the link edits,
 * and a key or composition that would change the text calls Edit() first. Losing focus writes the
 * text into the record and keeps the focus on failure. With a lookup enabled, the edit shows the
 * code field while focused and the name field otherwise.
 */
#include "uVXDBCtrls.h"

#include "uVXBeep.h"
#include "uVXGuard.h"
#include "uVXTools.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {
constexpr int kNoMaxLength = 32767; // QLineEdit's "no limit"
}

TVXDBEDIT::TVXDBEDIT(QWidget* parent)
    : TVXEdit(parent)
{
    setReadOnly(true);
    m_link.VisualControl = true;
    m_link.OnDataChange = [this] { DataChange(); };
    m_link.OnEditingChange = [this] { setReadOnly(!m_link.Editing()); };
    m_link.OnActiveChange = [this] { setReadOnly(!m_link.Editing()); };
    m_link.OnUpdateData = [this] {
        if (TField* f = m_link.Field())
            f->SetText(text());
    };
    m_link.OnFocus = [this] { setFocus(); };
    // textEdited fires only for the operator's changes, so setText from DataChange marks nothing
    // modified.
    connect(this, &QLineEdit::textEdited, this, [this] { m_link.Modified(); });
}

void TVXDBEDIT::SetDataSource(TDataSource* source)
{
    m_link.SetDataSource(source);
    if (!source)
        DataChange();
}

// DataChange sets a max length equal to the current string field's size; it goes back to no limit
// before the field changes, so the next field's size can apply. A limit of any other value stays.
// Example: a size of 20 gave maxLength 20, and switching fields resets it to 32767.
void TVXDBEDIT::ResetMaxLength()
{
    const int max = maxLength();
    if (max <= 0 || max == kNoMaxLength || !m_link.DataSet())
        return;
    const TField* f = m_link.DataSet()->FindField(DataField());
    if (f && IsStringType(f->DataType()) && f->Size() == max)
        setMaxLength(kNoMaxLength);
}

void TVXDBEDIT::SetDataField(const QString& name)
{
    ResetMaxLength();
    m_link.SetFieldName(name);
}

void TVXDBEDIT::Loaded()
{
    ResetMaxLength();
    if (m_lookup.Enabled)
        SetDataField(m_lookup.NameField);
}

void TVXDBEDIT::DataChange()
{
    TField* f = m_link.Field();
    // With no field, the edit is emptied and its alignment and mask are reset.
    if (!f) {
        m_fieldAlignmentKnown = false;
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setInputMask(QString());
        setText(QString());
        return;
    }
    // The alignment is taken from the field only when it changes, and the text is cleared first.
    if (!m_fieldAlignmentKnown || f->Alignment() != m_fieldAlignment) {
        clear();
        m_fieldAlignment = f->Alignment();
        m_fieldAlignmentKnown = true;
        setAlignment((f->Alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }
    // The field's edit mask is written in Qt's input-mask syntax.
    if (inputMask() != f->EditMask())
        setInputMask(f->EditMask());
    if (IsStringType(f->DataType()) && maxLength() == kNoMaxLength && f->Size() > 0)
        setMaxLength(f->Size());
    // While the edit is focused and the link edits, the edit form of the value shows; otherwise
    // the display form does.
    const QString shown = hasFocus() && m_link.Editing() ? f->Text() : f->DisplayText();
    if (shown != text()) // entering edit mode keeps the operator's selection
        setText(shown);
    setModified(m_link.Editing());
}

// Answers through Edit(), so asking also starts edit mode.
bool TVXDBEDIT::CanModify() const
{
    return m_link.Edit();
}

bool TVXDBEDIT::IsValidChar(QChar key) const
{
    if (!TVXEdit::IsValidChar(key))
        return false;
    if (key.unicode() >= 32 && m_link.Field())
        return m_link.Field()->IsValidChar(key);
    return true;
}

void TVXDBEDIT::CharRefused(QChar)
{
    VXBeep();
}

void TVXDBEDIT::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QString typed = event->text();
    const bool edits = key == Qt::Key_Delete || (key == Qt::Key_Insert && (mods & Qt::ShiftModifier))
                       || key == Qt::Key_Backspace || event->matches(QKeySequence::Paste)
                       || event->matches(QKeySequence::Cut)
                       || (typed.size() == 1 && typed.at(0).unicode() >= 32 && !(mods & Qt::ControlModifier));
    // A single character that IsValidChar refuses does not start edit mode. Shift+Insert counts as
    // a paste, and Ctrl chords do not count as typing.
    if (edits && !(typed.size() == 1 && !IsValidChar(typed.at(0))))
        m_link.Edit();
    TVXEdit::keyPressEvent(event);
}

void TVXDBEDIT::inputMethodEvent(QInputMethodEvent* event)
{
    // A composition edits as a typed key does: the edit must leave read-only before it starts.
    if (!event->commitString().isEmpty() || !event->preeditString().isEmpty())
        m_link.Edit();
    const QString before = text();
    TVXEdit::inputMethodEvent(event);
    // The link is marked modified only when the composition actually changed the text.
    if (text() != before)
        m_link.Modified();
}

void TVXDBEDIT::focusInEvent(QFocusEvent* event)
{
    TVXEdit::focusInEvent(event);
    if (m_lookup.Enabled && event->reason() != Qt::PopupFocusReason)
        SetDataField(m_lookup.CodeField);
}

void TVXDBEDIT::focusOutEvent(QFocusEvent* event)
{
    // m_leaving keeps the focus events of the error report and of setFocus from writing again.
    // Focus moving to the popup writes nothing.
    if (event->reason() != Qt::PopupFocusReason && !m_leaving) {
        m_leaving = true;
        const bool written = RunGuarded([this] { m_link.UpdateRecord(); });
        m_leaving = false;
        if (!written) {
            // The value stays for the operator to mend.
            TVXEdit::focusOutEvent(event);
            selectAll();
            setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    TVXEdit::focusOutEvent(event);
    if (m_lookup.Enabled && event->reason() != Qt::PopupFocusReason)
        SetDataField(m_lookup.NameField);
}

void TVXDBEDIT::ButtonClick()
{
    TVXEdit::ButtonClick();
    // The field picker opens only for a writable text edit whose button is visible and only when a
    // picker is set.
    if (!LinkReadOnly() && DataType() == edtText && Button().Visible() && VXTools().ShowFieldPicker)
        VXTools().ShowFieldPicker(this);
}
