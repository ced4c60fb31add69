#pragma once

// The data-aware edit and combo box with their own caption label: a QLabel in clGreen that
// sits immediately to the control's left (its right edge on the control's left edge, 2 pixels
// lower) and follows the control's geometry, parent, visibility, enabled state and reading
// direction. The label's buddy is the control, so its accelerator focuses the control.

#include "uVXColors.h"
#include "uVXDBComboBoxs.h"
#include "uVXDBCtrls.h"

#include <QLabel>
#include <QPointer>

// Keeps a caption label beside its control.
class TVXControlLabel : public QObject {
    Q_OBJECT
public:
    explicit TVXControlLabel(QWidget* control);
    ~TVXControlLabel() override;

    QLabel* Label() const { return m_label; }
    QString Caption() const { return m_label ? m_label->text() : QString(); }
    void SetCaption(const QString& caption);
    // clGreen when the label is gone.
    QColor Color() const;
    void SetColor(const QColor& color);
    // Puts the label beside the control again.
    void Place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_control;
    QPointer<QLabel> m_label;
};

class tVXDBLabelEdit : public TVXDBEDIT {
    Q_OBJECT
public:
    explicit tVXDBLabelEdit(QWidget* parent = nullptr);
    QLabel* EditLabel() const { return m_label.Label(); }
    QString LabelCaption() const { return m_label.Caption(); }
    void SetLabelCaption(const QString& caption) { m_label.SetCaption(caption); }
    QColor LabelColor() const { return m_label.Color(); }
    void SetLabelColor(const QColor& color) { m_label.SetColor(color); }

private:
    TVXControlLabel m_label;
};

class TVXDBLabelComboBox : public TVXDBComboBox {
    Q_OBJECT
public:
    explicit TVXDBLabelComboBox(QWidget* parent = nullptr);
    QLabel* EditLabel() const { return m_label.Label(); }
    QString LabelCaption() const { return m_label.Caption(); }
    void SetLabelCaption(const QString& caption) { m_label.SetCaption(caption); }
    QColor LabelColor() const { return m_label.Color(); }
    void SetLabelColor(const QColor& color) { m_label.SetColor(color); }

private:
    TVXControlLabel m_label;
};
