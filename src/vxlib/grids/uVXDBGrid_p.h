#pragma once

// Internal to the data-aware grid's sources (not an interface).

#include "uDataSet.h"

namespace vxdbgrid {

inline bool IsDateTimeField(const TField* f)
{
    return f
           && (f->DataType() == ftDate || f->DataType() == ftTime || f->DataType() == ftDateTime
               || f->DataType() == ftTimeStamp);
}

} // namespace vxdbgrid
