/*
 * Creates the vertical grid's cell editor and handles its keys. Down or keypad plus in an ellipsis
 * row runs the grid's button action. Space toggles a Boolean row, and the row's other keys go to
 * the grid instead of the text. In an input-method row, Enter first stores the candidate pad's hot
 * candidate and then hands the key to the grid. On the grid's side, a picked candidate goes
 * through PickCandidate.
 */
#include "uVXDBVGrid.h"
#include "uVXDBGrid_p.h"

#include "uVXColors.h"
#include "uVXGraphics.h"
#include "uVXGuard.h"
#include "uVxIMEPad.h"

#include <QPainter>

using namespace Qt::StringLiterals;

// The vertical grid's cell editor and the grid's side of the candidate pad.

TDBVGridInplaceEdit::TDBVGridInplaceEdit(TVXCustomDBVGrid* grid)
    : TDataCellEdit(grid, grid)
{
}

TVXCustomDBVGrid* TDBVGridInplaceEdit::vGrid() const
{
    return static_cast<TVXCustomDBVGrid*>(Grid());
}

void TDBVGridInplaceEdit::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const bool numpadPlus = key == Qt::Key_Plus && (shift & Qt::KeypadModifier);
    // The button action runs before any other handling, and the key is zeroed so the base editor
    // does not also treat Down as a move.
    if (EditStyle() == TEditStyle::Ellipsis && (key == Qt::Key_Down || numpadPlus)) {
        vGrid()->EditButtonClick();
        key = 0;
        return;
    }
    if (key == Qt::Key_Space && booleanField(true)) {
        toggleBoolean();
        key = 0;
        return;
    }
    if (booleanField(false)) {
        // A Boolean row takes no typing; moves still reach the grid.
        vGrid()->KeyDown(key, shift);
        key = 0;
        return;
    }
    TDataCellEdit::KeyDown(key, shift);
}

void TDBVGridInplaceEdit::KeyPress(QChar& key)
{
    if (booleanField(false)) {
        // The text is cleared with the editor's signals blocked, so the emptying raises no change
        // notifications, and the typed character is dropped.
        const QSignalBlocker block(this);
        clear();
        key = QChar();
        return;
    }
    TDataCellEdit::KeyPress(key);
}

void TDBVGridInplaceEdit::EnterKey(int key, Qt::KeyboardModifiers shift)
{
    TVXCustomDBVGrid* g = vGrid();
    TVColumn* c = g->CurrentColumn();
    if (c && c->IMEControl()) {
        QString code;
        TGridCandidatePad* pad = g->CandidatePad();
        // With no pad or a hot index of 0, code stays empty and nothing is stored, but Enter still
        // reaches the grid.
        const int hot = pad && pad->Pad() ? pad->Pad()->HotIndex() : 0;
        if (hot > 0)
            g->CellImeCode(hot, code);
        if (!code.isEmpty())
            vxdbgrid::StoreCandidate(g, this, code);
    }
    g->KeyDown(key, shift);
}

void TDBVGridInplaceEdit::PaintEllipsis(QPainter& p, const QRect& b, bool pressed)
{
    DrawButtonCell(p, b, pressed);
    // Three black squares in the middle, two sides apart.
    const int side = height() <= 7 ? 1 : height() / 8;
    const int shift = pressed ? 1 : 0;
    // Worked example: a height of 24 gives side 3 and total 3*3 + 3*2*2 = 21, so the squares start
    // at x0, x0+9 and x0+18, with 6-pixel gaps. Pressed shifts all of them one pixel right and
    // down.
    const int total = side * 3 + side * 2 * 2;
    const int x0 = b.left() + (b.width() - total) / 2 + shift;
    const int y0 = b.top() + (b.height() - side) / 2 + shift;
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRect(x0 + i * side * 3, y0, side, side), clBlack);
}

// ---- The grid's side ------------------------------------------------------------------------

TVXInplaceEdit* TVXCustomDBVGrid::CreateEditor()
{
    return new TDBVGridInplaceEdit(this);
}

void TVXCustomDBVGrid::CandidatePicked(int hotIndex)
{
    PickCandidate(hotIndex, true);
}
