#pragma once

// Small pieces the windows share: the key tests of their handlers, the flat tool button, and
// the background and column-title colours they set on show (the colours are in uVXColors.h).

#include <QColor>
#include <QString>

class QEvent;
class QKeyEvent;
class QTableView;
class QToolButton;
class QWidget;

// `key` pressed without modifiers (a key of the keypad counts as plain).
bool IsPlainKey(const QKeyEvent* event, int key);
// Enter or Return without modifiers (the keypad's Enter included).
bool IsPlainEnter(const QKeyEvent* event);
// A key press of `key` without modifiers (see IsPlainKey).
bool IsPlainKeyPress(const QEvent* event, int key);
// A focus change the operator made by key or mouse: a message box or popup opening over the
// window takes the focus too, and must not run a box's leave check a second time.
bool IsOperatorFocusOut(const QEvent* event);
// A key press of Enter or Return, whatever the modifiers: the boxes that move on or act on
// Enter in their event filters.
bool IsEnterPress(const QEvent* event);

// A flat tool button showing its text that never takes the focus, so the keys stay in the
// boxes while the mouse presses it.
QToolButton* NewToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {});

// A read-only table view that selects one whole row at a time, with rows of 20 pixels: the
// grids of the lists, pickers, desks and query windows. Over a list read a page at a time,
// Ctrl+End reads the rows not read yet and goes to the last (FetchAllRows).
QTableView* NewReadOnlyTable(QWidget* parent, const char* name);

// The caption the operator reads for a box: the label whose buddy it is, else the label just
// before it in its layout (a form's row label, the grid cell to its left, the widget before it
// in a row, looked for outwards while the box leads its row), without its accelerator mark and
// colon; else its accessible name, which may be empty. The box of a combo box or spin box is
// named as the whole.
QString BoxCaption(const QWidget* box);
// The text of a box: a line edit, the text shown by a combo box, a text or plain-text edit;
// empty for any other widget.
QString BoxText(const QWidget* box);
// The first input box under `area` (or `area` itself), in creation order, whose text the
// database cannot store (IsStorableText): line edits and text edits that can be typed into;
// null when every box can be stored.
QWidget* FirstUnstorableBox(QWidget* area);

// The wait cursor while it lives (a long read or import).
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Fills the background of a window or panel with `colour`.
void SetWindowColour(QWidget* widget, const QColor& colour);
// The background of the column titles of a grid or table view.
void SetTitleColour(QWidget* view, const QColor& colour);
