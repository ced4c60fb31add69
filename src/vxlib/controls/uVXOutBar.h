#pragma once

// A side bar in the manner of a shortcut bar: a stack of panel tabs, one of them open with a
// column of icon buttons and scroll arrows when the buttons do not fit. Clicking a tab opens its
// panel and runs the panel's onClick; clicking a button runs the button's onClick. Holding a
// scroll arrow scrolls one row every 200 ms.

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;

struct TSWOutButton {
    QString Text;
    int ImageIndex = -1;
    std::function<void()> onClick;
    int versionIndex = 0;
    QRect ItemRect;      // set by the layout
    QRect ImageRect;

    // Copies Text, ImageIndex and onClick.
    void Assign(const TSWOutButton& other);
};

struct TSWOutPanel {
    QString Text;
    QList<TSWOutButton> Buttons;
    std::function<void()> onClick;
    bool SmallImages = false;    // small icons with captions beside them
    int VersionIndex = 0;
    int IsService = 0;
    QRect TabRect;               // set by the layout

    // Copies Text only.
    void Assign(const TSWOutPanel& other);
};

class TVXOutBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPanels = 128;
    static constexpr int kRepeatInterval = 200;

    explicit TVXOutBar(QWidget* parent = nullptr);

    // The panels; after changing them call PanelsChanged().
    QList<TSWOutPanel>& Panels() { return m_panels; }
    const QList<TSWOutPanel>& Panels() const { return m_panels; }
    void PanelsChanged();

    QList<QPixmap> Images;        // large icons; empty: none
    QList<QPixmap> SmallImages;   // small icons; empty: none
    void ImagesChanged() { PanelsChanged(); }

    int PanelIndex() const { return m_panelIndex; }
    void SetPanelIndex(int index);
    int TabHeight() const { return m_tabHeight; }
    void SetTabHeight(int height);

    std::function<void()> OnResize;

    // After loading: removes the panels and buttons of other editions.
    void Loaded();

    // The layout, for those who look at it.
    QRect PanelArea() const { return m_area; }
    int FirstVisible() const { return m_first; }
    int LastVisible() const { return m_last; }
    QRect UpArrowRect() const { return m_up; }
    QRect DownArrowRect() const { return m_down; }
    bool UpArrowVisible() const { return m_upVisible; }
    bool DownArrowVisible() const { return m_downVisible; }
    int HotTab() const { return m_hotTab; }
    int HotButton() const { return m_hotButton; }
    QTimer* RepeatTimer() const { return m_repeat; }
    // The panels that take part in the layout (at most 128).
    int LaidOutPanels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void layoutBar();
    void layoutButtons(bool resetFirst);
    void repeatStep();
    const QList<QPixmap>& listOf(const TSWOutPanel& panel) const;
    int tabAt(const QPoint& pos) const;
    int buttonAt(const QPoint& pos, bool imageOnly) const;

    QList<TSWOutPanel> m_panels;
    int m_panelIndex = 0;
    int m_tabHeight = 23;
    QRect m_area;
    int m_freeHeight = 0;
    int m_first = 0;
    int m_last = -1;
    QRect m_up, m_down;
    bool m_upVisible = false, m_downVisible = false, m_upPressed = false, m_downPressed = false;
    int m_pressedTab = -1, m_pressedButton = -1, m_hotTab = -1, m_hotButton = -1;
    QTimer* m_repeat;
};
