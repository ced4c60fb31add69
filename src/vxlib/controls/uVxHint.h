#pragma once

// The program's hint window: TVxHint, a component of the main window, takes every tool-tip of
// the application and shows it in a TFlatHintWindow, a flat box with a coloured arrow strip on
// the side facing the pointer, placed in the screen quarter opposite the pointer's so that a
// hint never runs off the nearest screen edges.
//
// The component filters the application's events: Qt's own tool-tip events are swallowed, and
// its own timers give the pauses (500 ms before a hint, 25 ms from one hint to the next, 5000 ms
// that a hint stays), which Qt's style hints cannot express.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QTimer;

// What a hint is about, handed to OnShowHint, which may change the position.
struct THintInfo {
    QPointer<QWidget> HintControl;   // the widget whose hint shows
    QPoint CursorPos;                // the pointer, in screen coordinates
    QPoint HintPos;                  // where the hint goes, in screen coordinates
    int HintMaxWidth = 200;
};
// (HintStr, CanShow, HintInfo): may change the text, refuse the hint, or move it.
using TShowHintEvent = std::function<void(QString& hintStr, bool& canShow, THintInfo& hintInfo)>;

// The look of the hint box.
struct THintSettings {
    QColor ColorBackground{255, 255, 255};
    QColor ColorBorder{0, 0, 0};
    QColor ColorArrowBackground{255, 210, 83};
    QColor ColorArrow{0, 0, 0};
    int MaxHintWidth = 200;   // wrapping width, arrow strip included
    QFont Font;               // the application's default font unless set

    // 0 background, 1 border, 2 arrow background, 3 arrow.
    QColor GetColor(int index) const;
    void SetColor(int index, const QColor& colour);
};

class TFlatHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFlatHintWindow(QWidget* parent = nullptr);

    // Measures the hint, places it in the quarter opposite the pointer and shows it without
    // activating it. `rect`'s top-left is where the platform would put the hint; the box is
    // placed from the pointer.
    void ActivateHint(const QRect& rect, const QString& hint, const QPoint& cursorPos, const THintSettings& settings);

    // 0 top-right, 1 top-left, 2 bottom-right, 3 bottom-left: where the pointer was.
    int Quadrant() const { return m_quadrant; }
    QString Text() const { return m_text; }
    // The quadrant of `pos` on `screen`: the middle lines count to the right and lower halves.
    static int QuadrantOf(const QPoint& pos, const QRect& screen);
    // The box for a measured size w × h, the pointer and the quadrant.
    static QRect Placement(const QPoint& pointer, const QSize& size, int quadrant);
    // The size of a hint: the word-wrapped text within MaxHintWidth - 22, plus 22 and 6.
    static QSize Measure(const QString& hint, const THintSettings& settings);
    // The arrow strip and the arrow's 18 points (client coordinates) for a client size.
    static QRect ArrowStrip(const QSize& client, int quadrant);
    static QList<QPoint> ArrowPoints(const QSize& client, int quadrant);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_quadrant = 1;
    QString m_text;
    THintSettings m_settings;
};

class TVxHint : public QObject, public THintSettings {
    Q_OBJECT
public:
    static constexpr int kHintPause = 500;
    static constexpr int kHintShortPause = 25;
    static constexpr int kHintHidePause = 5000;

    // A component of `mainForm`; from now on it shows the application's hints.
    explicit TVxHint(QWidget* mainForm);
    ~TVxHint() override;

    TShowHintEvent OnShowHint;

    TFlatHintWindow* HintWindow() const { return m_window; }
    QTimer* PauseTimer() const { return m_pauseTimer; }
    QTimer* HideTimer() const { return m_hideTimer; }
    // The widget whose hint is pending or showing.
    QWidget* Target() const { return m_target; }

    // Shows the hint of `widget` for the pointer at `globalPos` (what the pause timer runs):
    // OnShowHint first, then the hint window with this component's settings.
    void ShowHintFor(QWidget* widget, const QPoint& globalPos);
    void CancelHint();

    // The hint text of a widget: its own tool tip or the nearest ancestor's in its window.
    static QString HintTextOf(const QWidget* widget);
    // The settings the hint window uses: those of the component on `mainForm`, the defaults
    // when it has none.
    static THintSettings SettingsOf(const QWidget* mainForm);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerOver(QWidget* widget);

    TFlatHintWindow* m_window;
    QTimer* m_pauseTimer;
    QTimer* m_hideTimer;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_done;   // the widget whose hint ended while the pointer stays
};
