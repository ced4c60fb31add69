#pragma once

// The grids' Excel exports as the windows run them: the checks, the save dialog, the workbook
// written (uExcelExport, without widgets), then what went wrong said through the message seam
// or the file opened with the system's handler for .xlsx files. A refusal (no grid, a closed
// dataset, too many records) is said before any name is asked and writes nothing; a failed
// write says its cause and keeps the old file; texts cut to fit a cell are counted and said,
// and the file is opened all the same (where nothing opens it, where it was written is said).

#include "uExcelExport.h"

// The save dialog of the Excel exports; empty when cancelled.
QString AskExcelFileName();

// Says what an export into fileName gave: why it wrote nothing, or the cut texts and then the
// file opened (OpenWrittenFile). True when it was written.
bool SayExcelExport(const TExcelExportResult& result, const QString& fileName);

// The whole export: checks, asks for the file name, writes, says, opens the file. False when
// it was cancelled or failed (the reason was shown).
bool ExportColumnsToExcel(const QString& title, const QString& footer, const TExcelColumnSource& source,
                          TExcelFinish finish);
// The same into a file already chosen (an empty name is the operator's cancel).
bool ExportColumnsToExcelFile(const QString& title, const QString& footer, const TExcelColumnSource& source,
                              TExcelFinish finish, const QString& fileName);

// The grid's export dialog: title, footer and frame.
inline bool ExportGridToExcel(const QString& title, const QString& footer, const TExcelColumnSource& source)
{
    return ExportColumnsToExcel(title, footer, source, TExcelFinish::Framed);
}

// The list windows: the captions and records alone.
class TVXExcelExport {
public:
    static bool ExportGrid(const TExcelColumnSource& source)
    {
        return ExportColumnsToExcel(QString(), QString(), source, TExcelFinish::Plain);
    }
};

// The query windows: title and footer, no frame.
class TVXExcelExportEh {
public:
    static bool ExportGrid(const QString& title, const QString& footer, const TExcelColumnSource& source)
    {
        return ExportColumnsToExcel(title, footer, source, TExcelFinish::Titled);
    }
};
