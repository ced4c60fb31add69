#pragma once

// Internal to the data-aware grid's sources (not an interface).

#include "uDataSet.h"
#include "uVXEventTypes.h"

#include <QtGlobal>

#include <functional>

class QLineEdit;
class QString;
class QWidget;
class TBookmarkList;
class TDataCellEditHost;

namespace vxdbgrid {

inline bool IsDateTimeField(const TField* f)
{
    return f
           && (f->DataType() == ftDate || f->DataType() == ftTime || f->DataType() == ftDateTime
               || f->DataType() == ftTimeStamp);
}

// A candidate's code becomes the current cell's text (an empty code clears the field) and the
// editor's text.
void StoreCandidate(TDataCellEditHost* host, QLineEdit* editor, const QString& code);

// A click on a record of a multi-select grid: with Ctrl it toggles the record's mark, else the
// record becomes the only one marked.
void MarkClickedRecord(TBookmarkList& marks, Qt::KeyboardModifiers shift);

// The editor button's own action: the date picker for a date cell (`asDate`), else the field
// picker, each where the program installed one.
void ShowCellPicker(TField* f, bool asDate, QWidget* grid);

} // namespace vxdbgrid
