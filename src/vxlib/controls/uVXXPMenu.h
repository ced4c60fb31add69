#pragma once

// XP-style menus and flat painting of a form's standard controls.
//
// TVXXPMenu is a component of one form. While active it gives the form's menu bar, its menus
// (also those added later), the tool bars that hold plain tool buttons and the selected kinds of
// controls one proxy style, TXPStyle, which draws them flat: icon strip, selection box, dimmed
// and grayed icons, drawn check marks, shortcut column, flat buttons, boxes and frames. Each
// control taken over gets a TControlSubClass that remembers what it had before, so deactivating
// gives every widget its old style back. The walk takes the form's own widgets only: the MDI
// children and the dialogs the form hosts keep their look.

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProxyStyle>

class QImage;
class QMenu;
class QPaintDevice;
class QPainter;
class TVXXPMenu;

// ---- Colour functions ---------------------------------------------------------------------------
// RGB(R - n, G - n + 2, B - n), each clamped to 0..255 (a negative n lightens).
QColor GetShadeColor(const QColor& colour, int n);
// Each component c becomes c + round((255 - c) * p / 100), p at most 100, halves to even.
QColor NewColor(const QColor& colour, int p);
// g = (R + G + B) div 3 + n, at most 240: RGB(g, g, g).
QColor GrayColor(const QColor& colour, int n);
// Every pixel through GrayColor / NewColor (p at most 100); the alpha channel is kept.
void GrayBitmap(QImage& image, int n);
void DimBitmap(QImage& image, int p);
// The picture of a disabled entry or button: grayed by `n` (GrayBitmap), then dimmed by 40.
void DisableBitmap(QImage& image, int n);
// Every pixel of `image` that differs from its bottom-left pixel is set at (x + column, y + row)
// in `colour`.
void DrawBitmapShadow(const QImage& image, QPainter& painter, int x, int y, const QColor& colour);

// The colours (and font) one drawing uses, worked out for the device it draws on.
struct TXPDrawColors {
    bool trueColour = true;     // the device has more than 16 bits per pixel
    QColor menuBack, iconBack, selectFill, selectBorder, selectFont, menuBar, disabled, checkedFrame,
        separator, checkLight, checkLighter, flatShadow1, flatShadow2;
    QFont font;
    QColor fontColour;
};

// Parents whose children are painted flat, and the kinds of menus and controls taken over.
enum TXPContainer : unsigned {
    xccForm = 1u << 0, xccFrame = 1u << 1, xccToolbar = 1u << 2, xccCoolbar = 1u << 3, xccControlbar = 1u << 4,
    xccPanel = 1u << 5, xccScrollBox = 1u << 6, xccGroupBox = 1u << 7, xccTabSheet = 1u << 8,
    xccPageScroller = 1u << 9,
};
enum TXPControl : unsigned {
    xcMainMenu = 1u << 0, xcPopupMenu = 1u << 1, xcToolbar = 1u << 2, xcControlbar = 1u << 3, xcCombo = 1u << 4,
    xcEdit = 1u << 5, xcMaskEdit = 1u << 6, xcMemo = 1u << 7, xcRichEdit = 1u << 8, xcCheckBox = 1u << 9,
    xcRadioButton = 1u << 10, xcButton = 1u << 11, xcBitBtn = 1u << 12, xcSpeedButton = 1u << 13,
    xcPanel = 1u << 14, xcGroupBox = 1u << 15,
};
inline constexpr unsigned kAllXPContainers = (1u << 10) - 1;
inline constexpr unsigned kAllXPControls = (1u << 16) - 1;

// The style the component gives the widgets it takes over. Widgets whose Tag is 999 (or whose
// menu's Tag is), and controls with a negative Tag, keep the base drawing.
class TXPStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit TXPStyle(TVXXPMenu* owner);

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override;
    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size, const QWidget* w) const override;
    int pixelMetric(PixelMetric pm, const QStyleOption* opt, const QWidget* w) const override;

private:
    bool keepsBase(const QWidget* w) const;
    bool trueStyle(const QWidget* w) const;
    void drawMenuItem(const QStyleOption* opt, QPainter* p, const QWidget* w) const;
    void drawMenuBarItem(const QStyleOption* opt, QPainter* p, const QWidget* w) const;
    void drawToolButtonPanel(const QStyleOption* opt, QPainter* p, const QWidget* w) const;
    void drawButtonPanel(const QStyleOption* opt, QPainter* p, const QWidget* w) const;
    void drawCheckIndicator(const QStyleOption* opt, QPainter* p, const QWidget* w, bool radio) const;
    void drawEditFrame(const QStyleOption* opt, QPainter* p, const QWidget* w) const;
    void drawCombo(const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const;
    void drawGroupBox(const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const;
    void drawPanelFrame(const QStyleOption* opt, QPainter* p, const QWidget* w) const;

    QPointer<TVXXPMenu> m_owner;
};

// One widget taken over: its old style and hover attribute, given back when released.
class TControlSubClass : public QObject {
    Q_OBJECT
public:
    TControlSubClass(TVXXPMenu* owner, QWidget* control, TXPStyle* style);
    ~TControlSubClass() override;
    QWidget* Control() const { return m_control; }
    TVXXPMenu* XPMenu() const { return m_owner; }
    // Gives the control its old look back.
    void Release();

private:
    QPointer<TVXXPMenu> m_owner;
    QPointer<QWidget> m_control;
    QPointer<QStyle> m_oldStyle;
    bool m_hadOwnStyle = false;
    bool m_hadHover = false;
    bool m_released = false;
};

class TVXXPMenu : public QObject {
    Q_OBJECT
public:
    explicit TVXXPMenu(QWidget* form);
    ~TVXXPMenu() override;

    QWidget* Form() const { return m_form; }

    // Stored settings (read at every drawing).
    int DimLevel = 30;
    int GrayLevel = 10;
    QColor Color;
    QColor IconBackColor;
    QColor SelectColor;
    QColor SelectBorderColor;
    QColor SelectFontColor;
    QColor DisabledColor;
    QColor SeparatorColor;
    QColor CheckedColor;
    int IconWidth = 24;
    bool DrawSelect = true;
    bool OverrideOwnerDraw = false;   // applies at the next activation
    bool Gradient = false;
    bool FlatMenu = false;
    bool AutoDetect = false;          // stored only
    int BtnRoundArc = 5;
    QColor BtnOutLineBorderColor, BtnInnerBorderMoveColor, BtnInnerBorderFocusColor, BtnSurfaceNormalColor,
        BtnSurfaceDownColor, BtnSurfaceBottomLineColor, BtnSurfaceDownBottomLineColor, RdoChkControlChkColor,
        ComboBoxChkColor, ComboboxSurfaceMoveColor, ControlDisabledBorderColor, CheckHoverBorderColor;

    // Settings that redraw or rehook.
    const QFont& Font() const { return m_font; }
    const QColor& FontColor() const { return m_fontColour; }
    void SetFont(const QFont& font, const QColor& colour);
    const QColor& MenuBarColor() const { return m_menuBarColour; }
    void SetMenuBarColor(const QColor& colour);
    bool UseSystemColors() const { return m_useSystemColors; }
    void SetUseSystemColors(bool on);
    unsigned XPContainers() const { return m_containers; }
    void SetXPContainers(unsigned set);
    unsigned XPControls() const { return m_controls; }
    void SetXPControls(unsigned set);
    bool ControlUseTrueXPStyle() const { return m_controlTrueStyle; }
    void SetControlUseTrueXPStyle(bool on);

    bool Active() const { return m_active; }
    void SetActive(bool on);

    // The colours of one drawing on `device` (true colour when its depth exceeds 16 bits).
    TXPDrawColors SetGlobalColor(const QPaintDevice* device) const;

    // Hooks (enable) or unhooks the container's menus, tool bars and selected controls.
    void InitComponent(QWidget* container, bool enable, bool update);

    TXPStyle* Style() const { return m_style; }
    // The widgets the component has taken over (menus, tool bars, controls).
    QList<QWidget*> TakenOver() const;
    // Whether the component has taken `widget` over.
    bool IsTakenOver(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hook(QWidget* w);
    void unhookAll();
    void walk(QWidget* container, bool enable);
    bool wantsControl(QWidget* w) const;
    void redrawMenuBar();
    void resetButtonColours();
    void changeSet(unsigned& which, unsigned set);

    QPointer<QWidget> m_form;
    TXPStyle* m_style;
    QList<QPointer<TControlSubClass>> m_hooks;
    QFont m_font;
    QColor m_fontColour;
    QColor m_menuBarColour;
    bool m_useSystemColors = true;
    unsigned m_containers = kAllXPContainers;
    unsigned m_controls = kAllXPControls;
    bool m_controlTrueStyle = true;
    bool m_active = false;
};

// The component of the form, or null.
TVXXPMenu* FindXPMenu(const QWidget* form);
