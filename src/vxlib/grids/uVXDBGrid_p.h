#pragma once

// Internal to the data-aware grid's sources (not an interface).

#include "uDataSet.h"

class QLineEdit;
class QString;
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

} // namespace vxdbgrid
