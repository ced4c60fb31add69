#pragma once

// The calculator pad: a 19-key four-function calculator that pops up under an edit and works
// on the edit's number. The pad has no display of its own: the edit shows the calculator's
// text through OnDisplayChange. It takes the focus while shown; Enter or its "=" key accepts,
// Esc (on a fresh number) or a click elsewhere cancels.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TVXNumPad : public QWidget {
    Q_OBJECT
public:
    enum TStatus { csFirst, csTyping, csError };
    static constexpr int kKeyCount = 19;
    static constexpr int kNoKey = 19;
    static constexpr int kKeySize = 20;
    static constexpr QChar kEnter = QChar(13);
    static constexpr QChar kBackspace = QChar(8);
    static constexpr QChar kDecimalSeparator = QChar(u'.');

    explicit TVXNumPad(QWidget* parent = nullptr);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

    QString DisplayText() const { return m_display; }
    // Stores text and raises OnDisplayChange when it differs from the display.
    void SetDisplayText(const QString& text);
    // The number shown: the value the pad computed while it shows a result (not its shown
    // digits), else the display's text as a number; 0 when empty, in the error status or not a
    // number.
    double GetValue() const;
    TStatus Status() const { return m_status; }
    QChar PendingOperator() const { return m_operator; }

    // Feeds one key of the calculator: a digit, the decimal separator, an operator ('*', '+',
    // '-', '/', '=', '%', Enter), Backspace, 'C' (clear) or '_' (change sign).
    void CalcKey(QChar key);

    // Shows the pad with its top-right corner just past (x, y) of the parent's client area,
    // kept on the screen, and gives it the focus.
    void PopupAt(int x, int y);
    // Hides the pad without accepting or cancelling (the opening edit has done its part).
    void HidePad();
    // Re-parents the pad to the edit that opens it.
    void AttachTo(QWidget* control);

    // A number as the calculator shows it and hands it to the edit that opened it: up to 15
    // significant digits ("99.99" for 100 - 0.01, not the double's 99.989999999999995), written
    // out ("0.00001", not "1e-05") from 1e-10 up to 1e15 and with an exponent beyond, so what the
    // pad shows is what the edit takes.
    static QString NumberText(double value);
    // A sum or difference of a and b to the digits they hold: a double holds 15 significant
    // digits for sure, and what lies below the 15th digit of the larger of them is the error of
    // their binary fractions (12.5 - 12.4 gives 0.1, not 0.0999999999999996).
    static double RoundedSum(double sum, double a, double b);

    // The key under a point of the pad (0..18), or kNoKey.
    static int KeyAt(const QPoint& point);
    static QRect KeyRect(int index);
    static QString KeyCaption(int index);

    // Set by the opening edit.
    std::function<void()> OnAccept;
    std::function<void()> OnCancel;
    std::function<void()> OnDisplayChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum TKeyLook { klFlat, klRaised, klPressed };
    void ShowNumber(double value);
    void LeaveFirst();
    void Accept();
    void Cancel();
    void Close();
    void SetLook(int key, TKeyLook look);

    QColor m_color;
    QString m_display;
    // The value behind a result shown (the display holds its 15 digits); none while the
    // display holds typed digits or text set from outside.
    std::optional<double> m_shownValue;
    TStatus m_status = csFirst;
    QChar m_operator = QChar(0);
    double m_operand = 0;
    int m_hotKey = kNoKey;
    int m_pressedKey = kNoKey;
    bool m_pressedInside = false;
    bool m_closing = false;
    TKeyLook m_looks[kKeyCount] = {};
};
