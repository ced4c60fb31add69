#pragma once

// Internal to the data-aware grid's sources (not an interface).

#include "uDataSet.h"
#include "uVXEventTypes.h"

#include <QtGlobal>

#include <functional>

class QFocusEvent;
class QFont;
class QLineEdit;
class QString;
class QWidget;
class TBookmarkList;
class TDataCellEditHost;
class TVXColumn;
class TGridFieldLink;

namespace vxdbgrid {

inline bool IsDateTimeField(const TField* f)
{
    return f
           && (f->DataType() == ftDate || f->DataType() == ftTime || f->DataType() == ftDateTime
               || f->DataType() == ftTimeStamp);
}

// Whether the cell of a column may be edited; when it may, the link puts the data set into
// edit state and counts the editor's text as pending. False when editing did not start.
bool CanModifyCell(TVXColumn* column, bool gridReadOnly, TGridFieldLink* link);

// A candidate's code becomes the current cell's text (an empty code clears the field) and the
// editor's text.
void StoreCandidate(TDataCellEditHost* host, QLineEdit* editor, const QString& code);

// Both grids, the horizontal one and the vertical one whose rows are fields, share what follows.

// A new grid font reaches the editor, and the titles too until they are given their own.
void FollowFont(const QFont& font, QWidget* editor, QFont& titleFont, bool titleFontAssigned);

// Whether the grid may change its data set at all (cells aside).
bool CanModifyDataSet(const TGridFieldLink* link, bool gridReadOnly);

// Whether the current cell's field takes a typed character.
bool CellAcceptsKey(const TGridFieldLink* link, const TField* f, QChar key);

// The editor's length limit: a text field's size; other fields have none (0).
int CellEditLimit(const TField* f);

// Whether the grid takes composed text: editing is on and the column's input method mode
// (the grid's where the column sets none) is neither off nor closed.
bool ImeEnabled(const TVXColumn* column, TImeMode gridMode, bool editing);

// A click on a record of a multi-select grid: with Ctrl it toggles the record's mark, else the
// record becomes the only one marked.
void MarkClickedRecord(TBookmarkList& marks, Qt::KeyboardModifiers shift);

// Whether the focus leaves the grid for good: not into the grid's own editor (or `alsoInside`),
// not to a popup, not to another window for a while.
bool FocusLeavesGrid(const QFocusEvent* event, const QWidget* grid, const QWidget* alsoInside = nullptr);

// Leaving the grid, while the link is active and inside the guard: an inserted record nothing
// was typed into is dropped when the grid cancels on exit; otherwise `post` writes the pending
// edit, and when that fails the grid takes the focus back (the operator corrects the cell) and
// the error goes to the error box.
void SettleOnLeave(const TGridFieldLink* link, bool cancelOnExit, const std::function<void()>& post, QWidget* grid);

// The editor button's own action: the date picker for a date cell (`asDate`), else the field
// picker, each where the program installed one.
void ShowCellPicker(TField* f, bool asDate, QWidget* grid);

} // namespace vxdbgrid
