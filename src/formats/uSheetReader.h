#pragma once

// Reads the cells of a workbook for the import: .xls through our own reader of the compound file
// and its records (uXlsReader), .xlsx through our own reader of the zip package. Each cell
// reports its kind, its value, its number format and its text as the formula bar shows it
// (numbers in full, dates as yyyy-mm-dd, Booleans TRUE/FALSE). A damaged or foreign file gives
// an error text, never a crash nor a read outside the file's bytes; the parts of an .xlsx are
// checked for size and compression ratio before they are inflated.

#include "uFormatRefusal.h"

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
    // The sheet the workbook opens on, as the file records it; the first when it records none.
    int activeSheet = 0;
};

// Cells as both readers make them. A number's text is the number in full; a serial day number
// of the 1900 date system (days before 1 March 1900 count the phantom 29 February) gives a Date
// cell, or a DateTime cell when it has a time of day, read as written in no time zone.
TSheetCell NumberCell(double value);
TSheetCell SerialDateCell(double serial);
TSheetCell TextCell(const QString& text);
TSheetCell BooleanCell(bool value);
TSheetCell ErrorCell(const QString& text);
// Which of the letters d, m, y, h and s a number format code shows (outside quoted text, escapes
// and bracketed parts such as colours and conditions), in lower case and in that order; empty
// for a format that shows no date or time.
QString DateFormatLetters(const QString& code);
// The largest file ReadWorkbook reads, and the largest part of an .xlsx it inflates.
inline constexpr qint64 MaxWorkbookPartSize = 512ll * 1024 * 1024;

// Reads every sheet of an .xls or .xlsx file (told apart by content, not by name). False with
// *refusal (when given) set when the file cannot be read: the reason, and the sheet being read
// and the cell (row, column) where the fault lies in one; *book is then left empty.
bool ReadWorkbook(const QString& fileName, TWorkbookData* book, TFormatRefusal* refusal);
// The same with the reason alone in *error (when given).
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
