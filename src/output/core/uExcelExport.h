#pragma once

// The grids' Excel exports: the visible columns of a grid, with their title captions, and
// every record of its dataset, into a new workbook under a name the caller gives. Without
// widgets: the export says nothing and opens nothing; it returns what it wrote or why it wrote
// nothing, and the windows' part (uVXExcelExport in the output library) asks for the name, says
// the result and opens the file.
//
// The three exports differ only in their finishing steps: Framed writes a title row and a
// footer row and frames the table (the grid's export dialog, ExportGridToExcel); Plain writes
// neither and draws no frame (the list windows, TVXExcelExport); Titled writes the title and
// footer but draws no frame (the query windows, TVXExcelExportEh). Captions are bold and
// centred on a silver ground, and a column is one sixth of the grid column's pixel width wide.
// Values keep their type: numbers, dates (shown yyyy-mm-dd), and text kept as text; Booleans
// are written in words as the list shows them ("是", "否", BooleanShownText), as the text, web
// page, Word and dBase exports write them.
// A dataset with a field KorvaneID marks its rows: 3 or more bold, exactly 3 also blue on peach.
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

// What an export wrote, or why it wrote nothing.
struct TExcelExportResult {
    int rows = 0;           // records written
    int cutCells = 0;       // texts cut to the sheet's longest (TSheet::MaxTextLength)
    // Why nothing was written, as the operator is told: a refusal (no file touched) or a failed
    // write ("生成文件:<name>出错！" and the cause on the next line; the old file kept). Empty
    // when written.
    QString error;

    // The workbook took the file's place.
    bool written() const { return error.isEmpty(); }

    // The warning the operator is given about the cut texts; empty when none was cut.
    QString CutCellsWarning() const;
};

// Why the export of `source` cannot run, checked before any file is chosen: no grid, a closed
// dataset, more records than a sheet holds. Empty when it can run.
QString ExcelExportRefusal(const TExcelColumnSource& source);

// The whole export into fileName: the checks, then the workbook written through the save
// routine (readable by its owner only, since it holds the library's rows). Database errors are
// thrown, the old file then kept too.
TExcelExportResult WriteExcelExport(const QString& title, const QString& footer, const TExcelColumnSource& source,
                                    TExcelFinish finish, const QString& fileName);
