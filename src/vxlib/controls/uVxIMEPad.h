#pragma once

// The candidate pad: a small borderless list shown under an edit or a grid's cell editor with a
// caption and up to eight numbered candidates. It never takes the focus from the control it
// belongs to, so the user keeps typing while it shows.
//
// How an owner drives it:
//   1. fill Items() (and set Caption()) for the text typed so far;
//   2. Popup(x, y) with a point in the client coordinates of the pad's parent (an edit passes
//      (0, its height)); the pad shows only when it holds candidates, and an empty list hides it;
//   3. the user points at a row (it becomes the hot entry, HotIndex() counted from 1) and
//      clicks: the pad emits MouseDown() and hides; the owner reads HotIndex() and Items(),
//      turns the pick into its value and clears the list (and resets the hot entry if it likes:
//      the hot entry survives between pop-ups).
// The pad only shows strings; what a pick means is the owner's business.

#include <QStringList>
#include <QWidget>

class TVxIMEPad : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kMaxRows = 8;
    static constexpr int kDefaultWidth = 200;
    static constexpr int kHeight = 190;

    // Created hidden; parent is the control the pad belongs to (it stays a window of its own).
    explicit TVxIMEPad(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // The control the pad sits under: a pad that would pass the bottom of the screen opens
    // above it. Defaults to none (then it moves up by its own height only).
    QWidget* EditControl() const { return m_editControl; }
    void SetEditControl(QWidget* control) { m_editControl = control; }

    // The candidates, filled by the owner before Popup.
    QStringList& Items() { return m_items; }
    const QStringList& Items() const { return m_items; }

    // The hot entry, from 1; 0 = none. Never beyond the rows shown.
    int HotIndex() const { return m_hotIndex; }
    void SetHotIndex(int index);
    // Index (from 0) of the last row drawn: 7 with more than eight candidates.
    int LastRow() const;

    // Places and shows the pad at (x, y) in its parent's client coordinates when it holds
    // candidates; hides it when it holds none. A pad already shown only refits its width.
    void Popup(int x, int y);

    // Re-parents the pad to control (keeping it a tool window) as its owner.
    void AttachTo(QWidget* control);

signals:
    // A click on the pad: the owner's pick. The pad hides right after.
    void MouseDown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void FitWidth();

    QString m_caption;
    QWidget* m_editControl = nullptr;
    QStringList m_items;
    int m_margin = 3;
    int m_hotIndex = 1;
};
