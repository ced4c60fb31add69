#pragma once

// The columns a list shows, as its exports and copies see them, and a value as they write it.
// The grids give them (their visible columns, left to right); the exports above the grids take
// them, so the type lives below both.

#include <QList>
#include <QString>
#include <Qt>

class TDataSet;
class TField;

// One shown column as an export sees it.
struct TListColumn {
    QString field;
    QString caption;
    int width = 0;
    Qt::Alignment alignment;   // of the values
};

// What an export reads: a dataset and the grid's visible columns, left to right.
struct TExcelColumnSource {
    TDataSet* dataSet = nullptr;
    QList<TListColumn> columns;
};

// A value as the text, HTML and printed exports show it: empty for null, dates yyyy-MM-dd,
// date-times with their time (HH:mm:ss) unless it is midnight, Booleans in words as the lists
// show them ("是", "否"), anything else as its text.
QString ExportCellText(const TField* field);
// A Boolean as the lists show it in words (their exports and Word copies): the field's own shown
// text when it has an OnGetText ("限制", "不限制"), else "是" for true and "否" for false or null.
QString BooleanShownText(const TField* field);
