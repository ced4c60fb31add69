#pragma once

// The columns and datasets the exports' tests hand them.

#include "uListColumn.h"
#include "uVxMemTable.h"

// A shown column: its field, its caption and its width in pixels.
inline TListColumn ListColumn(const QString& field, const QString& caption, int width = 60)
{
    TListColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}

// A dataset that says it holds more rows than it has read, as a paged query does.
class TClaimedRowsTable : public TVxMemTable {
public:
    int claimed = 0;
    int TotalCount() override { return claimed; }
};
