#pragma once

// Grid layouts: the TableStructure rows of a layout code name the columns a grid shows, with
// their titles, widths and order; a grid's current widths and order are saved back into them.
// A layout row belongs to the column whose field has exactly its name, in any letter case.

#include "uLayoutGrid.h"

#include <QList>
#include <QString>

class TDbConnection;

struct TLayoutRow {
    int id = 0;
    QString columnsCode;   // field name
    QString columnsName;   // title
    int tableOrder = 0;
    int columnsLength = 0;
    bool isKey = false;
    bool isVisible = false;
};

// Every row of a layout code, in column order.
QList<TLayoutRow> ReadLayoutRows(TDbConnection& db, const QString& tableCode);

// Rebuilds the grid's columns from the visible rows of the layout code: one column per row in
// order, titled with the row's caption (centred) and sized to its width. A field the grid does
// not have is skipped. A code without visible rows leaves the grid without columns.
void ApplyGridLayout(TDbConnection& db, const QString& tableCode, TLayoutGrid& grid);

// The key field of a layout code (empty when none is marked).
QString LayoutKeyField(TDbConnection& db, const QString& tableCode);

// Saves the grid's column widths and order (1 for the leftmost) into the layout code's rows, in
// one transaction. Rows of fields the grid does not show keep their order. Throws EDbError.
void SaveGridLayout(TDbConnection& db, const QString& tableCode, const TLayoutGrid& grid);
