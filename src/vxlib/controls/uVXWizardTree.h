#pragma once

// The steps of a wizard as small coloured boxes with captions: the first and the last step on
// the left, the steps between them indented, joined by lines. A click on a step selects it
// unless OnChanging refuses.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class TVXWizardTree : public QWidget {
    Q_OBJECT
public:
    explicit TVXWizardTree(QWidget* parent = nullptr);

    QStringList Items() const { return m_items; }
    void SetItems(const QStringList& items);
    // -1 = none; values outside -1 .. count - 1 are ignored.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& c) { SetValue(m_color, c); }
    QColor BoxColor() const { return m_boxColor; }
    void SetBoxColor(const QColor& c) { SetValue(m_boxColor, c); }
    QColor SelectedBoxColor() const { return m_selectedBoxColor; }
    void SetSelectedBoxColor(const QColor& c) { SetValue(m_selectedBoxColor, c); }
    QColor LineColor() const { return m_lineColor; }
    void SetLineColor(const QColor& c) { SetValue(m_lineColor, c); }
    int BoxWidth() const { return m_boxWidth; }
    void SetBoxWidth(int v) { SetValue(m_boxWidth, v); }
    int BoxHeight() const { return m_boxHeight; }
    void SetBoxHeight(int v) { SetValue(m_boxHeight, v); }
    int HorizontalSpace() const { return m_hSpace; }
    void SetHorizontalSpace(int v) { SetValue(m_hSpace, v); }
    int VerticalSpace() const { return m_vSpace; }
    void SetVerticalSpace(int v) { SetValue(m_vSpace, v); }
    int LeftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int v) { SetValue(m_leftMargin, v); }
    int TopMargin() const { return m_topMargin; }
    void SetTopMargin(int v) { SetValue(m_topMargin, v); }

    // The area of a step (its box and caption) as last drawn.
    QRect StepRect(int index) const;

    std::function<void(QObject* sender, int newItemIndex, bool& allowChange)> OnChanging;
    std::function<void(QObject* sender)> OnChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Draws step i at y and records its area.
    void DrawStep(QPainter& painter, int index, bool selected, int y);

private:
    template <class T>
    void SetValue(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        update();
    }
    int StepX(int index) const;

    QStringList m_items;
    int m_itemIndex = 0;
    QColor m_color;
    QColor m_boxColor;
    QColor m_selectedBoxColor;
    QColor m_lineColor;
    int m_boxWidth = 16;
    int m_boxHeight = 17;
    int m_hSpace = 4;
    int m_vSpace = 8;
    int m_leftMargin = 4;
    int m_topMargin = 4;
    std::vector<QRect> m_rects;
};
