#pragma once

// The data-aware combo box: a TVXComboBox that shows and edits one field. The editable styles
// keep their edit part read-only until the dataset edits; a key, a pick or opening the list
// puts it in edit mode. Leaving it writes the value into the record; a failure shows the error
// and keeps the focus.

#include "uDataSet.h"
#include "uVXComboBoxs.h"

class TVXDBComboBox : public TVXComboBox {
    Q_OBJECT
public:
    explicit TVXDBComboBox(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString& name);
    bool ReadOnly() const { return m_link.ReadOnly(); }
    void SetReadOnly(bool readOnly) { m_link.SetReadOnly(readOnly); }
    TField* Field() const { return m_link.Field(); }
    // A control replicated in a control grid has a fixed data source: csSimple is refused
    // there with "不能替换！！".
    bool DataSourceFixed = false;

    void SetStyle(TComboBoxStyle style) override;
    void SetItems(const QStringList& items);
    // The value the control holds: the edit text, or the selected item's text.
    QString CurrentValue() const;
    // Draws the field's text as the control would show it (a copy of the control in rect).
    void PaintAsCopy(QPainter& painter, const QRect& rect);

    void showPopup() override;
    void hidePopup() override;

protected:
    bool BeforeKey(QKeyEvent* event) override;
    bool AcceptChar(QChar c) override;
    void Entered() override;
    void Left(QFocusEvent* event) override;

private:
    void DataChange();
    void ShowValue(const QString& value);
    void UpdateEditReadOnly();
    void Changed();

    TFieldDataLink m_link;
    bool m_showing = false;
    bool m_leaving = false;
    int m_lastIndex = -1;
};
