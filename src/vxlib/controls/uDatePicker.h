#pragma once

// A date box that takes typed digits as a platform's date picker does: one field (year, month
// or day) is always the one typed into, shown selected; digits typed replace its value, and a
// field that can take no further digit hands over to the next one. A separator ('-', '/', '.',
// a blank) or Right (Tab) moves to the next field, Left (Shift+Tab) to the one before; right
// after a full field has handed over, the first of these only confirms the move, so "2026-03-15",
// "20260315" and "2026", Right, "03", Right, "15" all give the same date. A click chooses the
// field under it. A year left with fewer than four digits is the year nearest to the one shown
// that ends in them ("26" in 2024 is 2026), so the date shown is the date the box holds. Up and
// Down step the field; the calendar drops down as before.

#include <QDateEdit>
#include <QString>

class TDatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TDatePicker(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Makes field `index` the one typed into, its text selected.
    void selectField(int index);
    // Moves to the field before or after; false at the first or last one.
    bool stepField(int by);
    // Ends the digits typed into the current field: a short year becomes a whole one.
    void endEntry();

    int m_entryField = -1;   // the field digits are being typed into, -1 when none
    QString m_entryDigits;   // the digits typed into it so far
    bool m_handedOver = false;   // a full field just handed over to the next one
};
