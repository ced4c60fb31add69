#pragma once

// Reads the cells of a workbook for the import: .xls through freexl, .xlsx through our own
// reader of the zip package. Each cell reports its kind, its value, its number format and its
// text as the formula bar shows it (numbers in full, dates as yyyy-mm-dd, Booleans TRUE/FALSE).
// A damaged or foreign file gives an error text, never a crash; the parts of an .xlsx are
// checked for size and compression ratio before they are inflated.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>

class TVXCustomMemTable;

enum class TSheetCellKind { Empty, Text, Number, Boolean, Date, DateTime, Error };

struct TSheetCell {
    TSheetCellKind kind = TSheetCellKind::Empty;
    QVariant value;         // QString, double, bool, QDate or QDateTime
    QString numberFormat;   // the cell's number format code; empty for General
    QString text;           // as the formula bar shows it
};

struct TSheetRange {
    int top = 0, left = 0, bottom = 0, right = 0;   // from 1
    bool operator==(const TSheetRange&) const = default;
};

struct TSheetData {
    QString name;
    int rows = 0;      // the last row holding a cell
    int columns = 0;   // the last column holding a cell
    std::map<std::pair<int, int>, TSheetCell> cells;   // (row, column), from 1
    QList<TSheetRange> merges;                         // .xlsx only
    QMap<int, double> columnWidths;                    // .xlsx only, by column

    // The cell at a 1-based row and column; an empty cell when none is there.
    const TSheetCell& Cell(int row, int column) const;
    QString Text(int row, int column) const { return Cell(row, column).text; }
};

struct TWorkbookData {
    QList<TSheetData> sheets;
    // The sheet the workbook opens on: .xlsx records it; freexl does not report it for .xls,
    // which therefore opens on its first sheet.
    int activeSheet = 0;
};

// Reads every sheet of an .xls or .xlsx file (told apart by content, not by name). False with
// *error set when the file cannot be read.
bool ReadWorkbook(const QString& fileName, TWorkbookData* book, QString* error);

// The workbook's active sheet into the memory table: the titles of row firstRow, columns
// firstCol .. firstCol + colCount, become String fields (a repeated title gets "1" appended
// until it is new), long enough for the longest value; then rows firstRow + 1 .. firstRow +
// rowCount, up to the sheet's last row with data, each cell as the formula bar shows its value.
// A row firstRow without titles leaves the table closed without fields. A file that cannot be
// read leaves the table as it was and gives "没有发现Excel,或是设置有误!", the file's name and
// the reason, for the window to show; otherwise the result is empty.
QString ImportExcelSheet(const QString& fileName, int firstRow, int firstCol, int colCount, int rowCount,
                         TVXCustomMemTable* table);
