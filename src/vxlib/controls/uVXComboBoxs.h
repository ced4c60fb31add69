#pragma once

// The library's combo boxes: a QComboBox with the VX conventions (clInfoBk while focused,
// Enter to the next control without dropping the list, the keypad '+' opening and closing the
// list, '+' never typed, frame lines instead of a 3-D border when Ctl3D is off), and an
// owner-drawn variant that shows an image before each item.

#include "uVXEdits.h"

#include <QComboBox>
#include <QList>
#include <QPixmap>
#include <QStyledItemDelegate>

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// Fills the two-pixel band along the inside of the widget's edge with the button face (face)
// or the window colour.
void PaintFlatBorder(QWidget* widget, QPainter& painter, bool face);

class TVXCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TVXCustomComboBox(QWidget* parent = nullptr);

    TComboBoxStyle Style() const { return m_style; }
    virtual void SetStyle(TComboBoxStyle style);
    TFrameStyle FrameStyle() const { return m_frameStyle; }
    void SetFrameStyle(TFrameStyle style);
    QColor LineColor() const { return m_lineColor; }
    void SetLineColor(const QColor& color);
    // With Ctl3D on the platform's border shows and no frame lines are drawn.
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);
    QColor Color() const;
    void SetColor(const QColor& color);
    bool DroppedDown() const { return m_droppedDown; }
    // imDisable and imClose turn the input method off for the box and its edit part.
    TImeMode ImeMode() const { return m_imeMode; }
    void SetImeMode(TImeMode mode);

    void showPopup() override;
    void hidePopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The flat border and the FrameStyle lines (only with Ctl3D off).
    void PaintFrameLines(QPainter& painter);
    // A character of the edit part or a typed key; false drops it.
    virtual bool AcceptChar(QChar c) { return c != u'+'; }
    // A key press before the combo's own handling; true when it was consumed.
    virtual bool BeforeKey(QKeyEvent*) { return false; }
    virtual void Entered();
    virtual void Left(QFocusEvent* event);
    void ApplyColour(const QColor& color);
    void WatchEditPart();

private:
    bool HandleKey(QKeyEvent* event);
    TComboBoxStyle m_style = csDropDown;
    TFrameStyle m_frameStyle = 0;
    QColor m_lineColor;
    bool m_ctl3D = true;
    QColor m_savedColor;
    bool m_droppedDown = false;
    bool m_focused = false;
    bool m_composing = false;
    TImeMode m_imeMode = imDontCare;
};

class TVXComboBox;

// Draws an item of a TVXComboBox: its image, then its text 6 pixels on.
class TVXComboItemDelegate : public QStyledItemDelegate {
public:
    explicit TVXComboItemDelegate(TVXComboBox* combo);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TVXComboBox* m_combo;
};

class TVXComboBox : public TVXCustomComboBox {
    Q_OBJECT
public:
    explicit TVXComboBox(QWidget* parent = nullptr);

    // The images shown before the items (none: text only).
    QList<QPixmap>& ImageList() { return m_images; }
    void SetImageList(const QList<QPixmap>& images);
    // The image index of item i; the list grows with "0" entries up to i.
    int ImageIndex(int item);
    void SetImageIndex(int item, int image);
    // Draws item index in rect (the owner-draw step; the popup's delegate calls it).
    void DrawItem(QPainter& painter, int index, const QRect& rect, bool selected);

    void SetStyle(TComboBoxStyle style) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPixmap> m_images;
    QStringList m_imageIndexes;
};
