#pragma once

// The grids' Excel exports: the visible columns of a grid, with their title captions, and
// every record of its dataset, into a new workbook that is saved under a name the operator
// gives and then opened with the system's handler for .xlsx files.
//
// The three exports differ only in their finishing steps: ExportGridToExcel writes a title row
// and a footer row and frames the table; TVXExcelExport::ExportGrid (the list windows) writes
// neither and draws no frame; TVXExcelExportEh::ExportGrid (the query windows) writes the title
// and footer but draws no frame. Captions are bold and centred on a silver ground, and a column
// is one sixth of the grid column's pixel width wide. Values keep their type: numbers,
// dates (shown yyyy-mm-dd), Booleans, and text kept as text. A dataset with a field KorvaneID
// marks its rows: 3 or more bold, exactly 3 also blue on peach.
//
// The workbook is written as the records are read (TSheetStream), and the dataset is walked
// without keeping more of its records than its window (TDataSetWalk): however many records it
// has, the export holds one row of the sheet and a window of the records. While the export runs
// the dataset's controls are off; afterwards the dataset is on its first record with its
// controls on again, also when the export fails.

#include "uListColumn.h"

#include <QList>
#include <QString>

class TSheet;
class TSheetCells;

// The letters of a 1-based column number ("A", "Z", "AA", "EZ", "FA" ...); empty outside a
// worksheet.
QString ExcelColumnName(int n);
// Thin borders around and inside firstCell:lastCell of a sheet held whole, then the range's
// first cell in fontSize points. A range with empty letters frames nothing. (The exports give
// their cells the same frame as they write them, FillGridSheet.)
void ExcelFrameRange(TSheet& excel, const QString& firstCell, const QString& lastCell, int fontSize);

enum class TExcelFinish {
    Framed,    // title, footer and frame
    Plain,     // none of them
    Titled,    // title and footer, no frame
};

// Fills the sheet of an export, every cell once in its final format, row after row, so that a
// sheet written as it is filled (TSheetStream) takes the rows as they are read; the number of
// records written in *records. Database errors are thrown; the dataset is left where the export
// ended.
void FillGridSheet(TSheetCells& sheet, const QString& title, const QString& footer, const TExcelColumnSource& source,
                   TExcelFinish finish, int* records = nullptr);

// The whole export: checks, asks for the file name, writes, opens the file. False when it was
// cancelled or failed (the reason was shown).
bool ExportColumnsToExcel(const QString& title, const QString& footer, const TExcelColumnSource& source,
                          TExcelFinish finish);
// The same into a file already chosen (an empty name is the operator's cancel).
bool ExportColumnsToExcelFile(const QString& title, const QString& footer, const TExcelColumnSource& source,
                              TExcelFinish finish, const QString& fileName);
// The save dialog of the Excel exports; empty when cancelled.
QString AskExcelFileName();

inline bool ExportGridToExcel(const QString& title, const QString& footer, const TExcelColumnSource& source)
{
    return ExportColumnsToExcel(title, footer, source, TExcelFinish::Framed);
}

class TVXExcelExport {
public:
    static bool ExportGrid(const TExcelColumnSource& source)
    {
        return ExportColumnsToExcel(QString(), QString(), source, TExcelFinish::Plain);
    }
};

class TVXExcelExportEh {
public:
    static bool ExportGrid(const QString& title, const QString& footer, const TExcelColumnSource& source)
    {
        return ExportColumnsToExcel(title, footer, source, TExcelFinish::Titled);
    }
};
