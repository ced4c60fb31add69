#pragma once

// The edit family of the library and the conventions every VX input control follows:
// - Enter and Down move to the next control, Up to the previous one;
// - the numeric keypad's '+' is the action key: it clicks the edit's button (and '+' is never
//   typed while the button shows);
// - a focused edit is painted in clInfoBk, its own colour comes back on exit;
// - without a border (BorderStyle bsNone) one-pixel lines are drawn on the FrameStyle sides;
// - the calculator, date and candidate pads are shared, re-parented to the edit that opens
//   them, and report accept or cancel back to it.
// Characters are filtered when typed and when committed by an input method alike.

#include "uVXEventTypes.h"

#include <QCursor>
#include <QKeyEvent>
#include <QImage>
#include <QLineEdit>
#include <QPointer>

#include <functional>

class TVxIMEPad;
class TVXNumPad;
class TVXDatePad;
class TVXCustomLinkEdit;

enum TFrameSide { fsTop = 1, fsBottom = 2, fsLeft = 4, fsRight = 8 };
using TFrameStyle = int; // a set of TFrameSide
constexpr TFrameStyle kAllFrameSides = fsTop | fsBottom | fsLeft | fsRight;
enum TBorderStyle { bsNone, bsSingle };
enum TEditDataType { edtText, edtNumber, edtDate, edtPickList, edtFind };

// The candidate pad's owner fills the pad for the typed text; it may create the pad itself.
using TIMETextChangeEvent = std::function<void(QObject* sender, const QString& text, TVxIMEPad*& imePad)>;
// Enter in an edit with the candidate pad: a non-empty code replaces the text.
using TImeCodeEvent = std::function<void(QObject* sender, const QString& imeCode, QString& code)>;

// The texts of the action key.
extern const QString kActionKeyHint; // " [+键]: 弹出对话框选择 "

// The pads shared by all VX edits (none until first use).
QPointer<TVXNumPad>& SharedNumPad();
QPointer<TVXDatePad>& SharedDatePad();
QPointer<TVxIMEPad>& SharedImePad();

// Enter, Esc and the arrows: while a composition is open they belong to the input method.
bool IsCompositionKey(const QKeyEvent* event);

// The glyphs of the edit's button: "VXCALBMP", "VXDATEBMP", "VXFINDBMP".
QImage EditButtonGlyph(const QString& name);

// The button painted inside a link edit at its right end.
class TVXEditButton {
public:
    explicit TVXEditButton(TVXCustomLinkEdit* owner) : m_owner(owner) {}

    QImage Glyph() const { return m_glyph; }
    void SetGlyph(const QImage& glyph);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    Qt::CursorShape Cursor = Qt::PointingHandCursor;
    bool ShowHint = true;
    QString Hint = kActionKeyHint;
    // The numeric keypad's '+'.
    static constexpr int HotKey = Qt::Key_Plus;

    bool Down() const { return m_down; }
    void SetDown(bool down);
    // Empty while invisible or without a glyph.
    QRect GetButtonRect() const;
    void Paint(class QPainter& painter) const;

private:
    void Changed();
    TVXCustomLinkEdit* m_owner;
    QImage m_glyph;
    bool m_visible = true;
    bool m_down = false;
};

class TVXCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TVXCustomEdit(QWidget* parent = nullptr);

    // Empty: every character is accepted. Otherwise exactly these characters (Backspace and
    // Ctrl+V included: with "1234567890" neither does anything; the Delete key still edits).
    QString ValidChars() const { return m_validChars; }
    void SetValidChars(const QString& chars) { m_validChars = chars; }
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a); }
    bool ImePadVisible() const { return m_imePadVisible; }
    void SetImePadVisible(bool visible) { m_imePadVisible = visible; }
    QString ImeText;
    TFrameStyle FrameStyle() const { return m_frameStyle; }
    void SetFrameStyle(TFrameStyle style);
    QColor LineColor() const { return m_lineColor; }
    void SetLineColor(const QColor& color);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    // Off: a flat look; the button then keeps a pixel clear at top and bottom.
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);
    // The background colour; while focused the edit shows clInfoBk and keeps this for later.
    QColor Color() const;
    void SetColor(const QColor& color);
    // imDisable and imClose turn the input method off for this edit.
    TImeMode ImeMode() const { return m_imeMode; }
    void SetImeMode(TImeMode mode);
    QString InPutType;
    QString InPutField;

    TIMETextChangeEvent OnImeTextChange;
    TImeCodeEvent OnImeCode;

    virtual bool CanModify() const { return !isReadOnly(); }
    virtual bool IsValidChar(QChar key) const;
    bool IsHighlighted() const;
    // Re-applies the text rectangle (the button's room and the frame's insets).
    virtual void SetEditRect();
    virtual QRect GetEditRect() const { return rect(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The link edit's own key test, run first: true when it consumed the key.
    virtual bool LinkKey(QKeyEvent*) { return false; }
    // A character the link edit refuses ('+' while its button shows).
    virtual bool LinkRefuses(QChar) const { return false; }
    // A character has been refused (the data-aware edit beeps).
    virtual void CharRefused(QChar) {}
    virtual void RedrawFrame(QPainter& painter);
    // The candidate-pad step after a key release or an input-method commit.
    void ImePadStep();
    bool Accepts(QChar c) const { return !LinkRefuses(c) && IsValidChar(c); }
    void ApplyColour(const QColor& color);

private:
    QString m_validChars;
    bool m_imePadVisible = false;
    TFrameStyle m_frameStyle = kAllFrameSides;
    QColor m_lineColor;
    TBorderStyle m_borderStyle = bsSingle;
    bool m_ctl3D = true;
    QColor m_savedColor;
    TImeMode m_imeMode = imDontCare;
    bool m_composing = false;
    bool m_consumed = false;
    bool m_mouseInside = false;
};

class TVXCustomLinkEdit : public TVXCustomEdit {
    Q_OBJECT
public:
    explicit TVXCustomLinkEdit(QWidget* parent = nullptr);

    TVXEditButton& Button() { return m_button; }
    const TVXEditButton& Button() const { return m_button; }
    bool PopupOpen() const { return m_popupOpen; }

    // Replaces the built-in button action when set.
    std::function<void(QObject* sender)> OnButtonClick;
    THotKeyHintEvent OnHotKeyHint;

    virtual void PopupAccept() { m_popupOpen = false; }
    virtual void PopupCancel() { m_popupOpen = false; }
    virtual void ButtonClick() = 0;
    virtual void SetPopupVisible(bool visible) = 0;

    QRect GetEditRect() const override;

protected:
    bool LinkKey(QKeyEvent* event) override;
    bool LinkRefuses(QChar c) const override { return c == u'+' && m_button.Visible() && !m_button.Glyph().isNull(); }
    void RedrawFrame(QPainter& painter) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    bool m_popupOpen = false;

private:
    TVXEditButton m_button;
    bool m_overButton = false;
};

class TVXEdit : public TVXCustomLinkEdit {
    Q_OBJECT
public:
    explicit TVXEdit(QWidget* parent = nullptr);

    TEditDataType DataType() const { return m_dataType; }
    void SetDataType(TEditDataType type);

    void ButtonClick() override;
    void SetPopupVisible(bool visible) override;
    void PopupAccept() override;
    void PopupCancel() override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A pad's value changed while the user works in it.
    void PadValueChanged();

private:
    TEditDataType m_dataType = edtText;
    QString m_savedText;
};
