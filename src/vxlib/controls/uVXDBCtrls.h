#pragma once

// The data-aware edit: a TVXEdit that shows and edits one field through a field data link.
// It is read-only until the dataset is in edit mode; a key that edits (a character, Backspace,
// Delete, Ctrl+V, Ctrl+X, Shift+Insert) or an input-method commit puts it there. With the
// lookup pair enabled it edits the code field while focused and shows the name field
// otherwise. Leaving it writes the edit's text into the record; a value the field cannot take
// shows the error and keeps the focus.

#include "uDataSet.h"
#include "uVXEdits.h"

class TVXLookupField {
public:
    QString CodeField;
    QString NameField;
    bool Enabled = false;
};

class TVXDBEDIT : public TVXEdit {
    Q_OBJECT
public:
    explicit TVXDBEDIT(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString& name);
    TField* Field() const { return m_link.Field(); }
    // The link's read-only flag (the edit itself is read-only whenever the dataset browses).
    bool LinkReadOnly() const { return m_link.ReadOnly(); }
    void SetLinkReadOnly(bool readOnly) { m_link.SetReadOnly(readOnly); }
    TVXLookupField& LookupField() { return m_lookup; }
    // Call once the edit is set up: with the lookup pair enabled it shows the name field.
    void Loaded();

    bool CanModify() const override;
    bool IsValidChar(QChar key) const override;
    void ButtonClick() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void CharRefused(QChar c) override;

private:
    void DataChange();
    void ResetMaxLength();

    mutable TFieldDataLink m_link;
    TVXLookupField m_lookup;
    Qt::Alignment m_fieldAlignment = {};
    bool m_fieldAlignmentKnown = false;
    bool m_leaving = false;
};
