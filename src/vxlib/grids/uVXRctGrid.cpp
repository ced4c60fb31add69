#include "uVXRctGrid.h"

#include "uVXDBGrid.h"
#include "uVXRctStr.h"

void BuildGridColumns(TVXCustomDBGrid* grid, TVXRctStr* structure)
{
    (void)grid;
    (void)structure;
}

bool SaveGridLayout(TVXCustomDBGrid* grid, TVXRctStr* structure, const QString& code, bool ask)
{
    (void)grid;
    (void)structure;
    (void)code;
    (void)ask;
    return false;
}
