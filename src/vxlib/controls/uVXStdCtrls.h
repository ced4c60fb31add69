#pragma once

// The VX library's restyled standard controls: popup menu, check box, check-list box, label,
// flat owner-painted button with an optional drop part, bitmap button, group box and panel
// (tiled picture background continued from its ancestors, bevels, a draggable splitter edge).
// They follow the library's key conventions: Enter and the arrows move the focus, the keypad's
// '+' (or Ctrl) acts.
//
// Every control here that has a caption takes part in the caption conversion: it remembers the
// display-language value it last saw, and when it meets the value 2 it shows its caption
// through ConvertText.

#include "uVXDatePad.h"
#include "uVXEdits.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <functional>

class QStyledItemDelegate;

class TVXPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TVXPopupMenu(QWidget* parent = nullptr);
};

class TVXCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TVXCheckBox(QWidget* parent = nullptr);
    explicit TVXCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int m_language = 0;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TListBoxStyleFlag : unsigned { lbsCheckBox = 1, lbsBitmap = 2 };

// A check-list box: a check box (15 pixels) and an image before every item; a click within 14
// pixels of the item's leading edge, Space, the keypad's '+', Ctrl and a double click toggle.
class TVXListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TVXListBox(QWidget* parent = nullptr);

    unsigned ListBoxStyle = lbsCheckBox;
    QList<QPixmap> ImageList;       // empty: no images
    bool Flat = true;
    bool AllowGrayed = false;
    std::function<void(TVXListBox*)> OnClickCheck;

    bool GetChecked(int index) const;
    void SetChecked(int index, bool checked);
    TCheckBoxState GetState(int index) const;
    void SetState(int index, TCheckBoxState state);
    bool ItemEnabled(int index) const;
    void SetItemEnabled(int index, bool enabled);
    // An index beyond the stored list extends it with "0" entries.
    int GetImageIndex(int index);
    void SetImageIndex(int index, int imageIndex);
    // The leading strip: the check box (15 pixels) and the image.
    int LeadingWidth() const;

    void ToggleClickCheck(int index);
    virtual void ClickCheck();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TVXListBoxDelegate;
    QStringList m_imageIndexes;
};

enum TTextStyle { tsNone, tsRaised, tsRecessed, tsShadow, tsFrame };

class TVXLabel : public QLabel {
    Q_OBJECT
public:
    explicit TVXLabel(QWidget* parent = nullptr);
    explicit TVXLabel(const QString& text, QWidget* parent = nullptr);

    TTextStyle TextStyle() const { return m_textStyle; }
    void SetTextStyle(TTextStyle style);
    int ShadowDepth = 1;
    QColor ShadowColor;
    bool LinkControl = false;
    TFrameStyle FrameStyle = 0;
    bool Transparent = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TTextStyle m_textStyle = tsNone;
    int m_language = 0;
};

enum TVxButtonStyle { sbsRightButton, sbsNormal, sbsButtonMenu };
enum TSWLayOut { GlyphTop, GlyphBottom, GlyphLeft, GlyphRight };

// A flat owner-painted button: raised under the pointer, sunken while pressed; its drop part
// (9 pixels at the right for sbsRightButton and sbsButtonMenu) pops the popup menu.
class TVXCustomButton : public QWidget {
    Q_OBJECT
public:
    explicit TVXCustomButton(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    TVxButtonStyle ButtonStyle() const { return m_style; }
    void SetButtonStyle(TVxButtonStyle style);
    TSWLayOut Layout() const { return m_layout; }
    void SetLayout(TSWLayOut layout);
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap& glyph);
    QMenu* PopupMenu() const { return m_popup; }
    void SetPopupMenu(QMenu* menu) { m_popup = menu; }
    std::function<void()> OnClick;

    int DropWidth() const { return m_style == sbsNormal ? 0 : 9; }
    bool Hot() const { return m_hot; }
    bool Pressed() const { return m_pressed; }
    // Raises OnClick when the button is visible, enabled and the press was on the main part.
    virtual void Click();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_caption;
    TVxButtonStyle m_style = sbsNormal;
    TSWLayOut m_layout = GlyphTop;
    QPixmap m_glyph;
    QPointer<QMenu> m_popup;
    bool m_hot = false;
    bool m_pressed = false;
    bool m_mainPart = true;
    int m_language = 0;
};

class TVxButton : public TVXCustomButton {
    Q_OBJECT
public:
    using TVXCustomButton::TVXCustomButton;
};

class TVXBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TVXBitBtn(QWidget* parent = nullptr);
    explicit TVXBitBtn(const QString& text, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_converted = false;
};

class TVXGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TVXGroupBox(QWidget* parent = nullptr);
    explicit TVXGroupBox(const QString& title, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A bevel: none, lowered or raised.
using TBevelCut = TCalendarBevelStyle;
// Which edge of its parent a panel is placed against (its splitter edge faces the other way).
enum TPanelAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TVXPanel : public QFrame {
    Q_OBJECT
public:
    explicit TVXPanel(QWidget* parent = nullptr);

    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap& picture);
    bool Splitter() const { return m_splitter; }
    void SetSplitter(bool on);
    QString ParentName;          // stored only
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment = Qt::AlignCenter;
    TPanelAlign Align() const { return m_align; }
    void SetAlign(TPanelAlign align);
    TBevelCut BevelOuter() const { return m_outer; }
    void SetBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return m_inner; }
    void SetBevelInner(TBevelCut cut);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    QColor Color;                // the border's colour

    // The picture this panel tiles and the offset of its tiling: its own picture, or the
    // nearest ancestor panel's, continued seamlessly.
    QPixmap TiledPicture(QPoint* offset) const;
    // Whether `pos` lies on the splitter edge band (not at design time).
    bool OnSplitterEdge(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateMargins();
    int inset() const;

    QPixmap m_picture;
    bool m_splitter = false;
    QString m_caption;
    TPanelAlign m_align = alNone;
    TBevelCut m_outer = bvRaised;
    TBevelCut m_inner = bvNone;
    int m_borderWidth = 0;
    bool m_dragging = false;
    QPoint m_dragStart;
    QSize m_dragSize;
    int m_language = 0;
};
