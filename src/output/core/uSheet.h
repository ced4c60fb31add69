#pragma once

// A worksheet built cell by cell the way an office program is driven: an active cell reached by
// "R<row>C<column>", a selection set by a range text such as "A1:C4", and formats put on the
// active cell or on the selection. Nothing is written until Save, which writes the whole sheet
// as one .xlsx workbook in one pass.
//
// Values keep their type: numbers stay numbers, dates are dates, Booleans are Booleans and text
// is text, so a text such as "=1+1" or "000123" reads back as it was written. What a workbook
// cannot hold is turned into something it can: dates before 1900 and whole numbers of more than
// 15 digits become text, a text longer than a cell takes is cut (CutCells counts them).
//
// Every distinct combination of format properties becomes one workbook format, however many
// cells share it.

#include "uSaveFile.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

// Colour indexes of the classic office palette that the exports use.
enum TSheetColour : int { scNone = 0, scBlue = 5, scSilver = 15, scPeach = 40 };
// Alignment constants as the office automation names them.
enum TSheetAlign : int { saGeneral = 0, saCenter = -4108, saBottom = -4107, saLeft = -4131, saRight = -4152, saTop = -4160 };

struct TSheetFormat {
    bool bold = false;
    double fontSize = 0;          // 0: the workbook's default
    int fontColour = scNone;
    int fillColour = scNone;
    int horizontal = saGeneral;
    int vertical = saGeneral;
    bool border = false;          // thin lines on every edge
    QString numberFormat;         // empty: General
    bool operator==(const TSheetFormat&) const = default;
};

class TSheet {
public:
    TSheet() = default;
    TSheet(const TSheet&) = delete;
    TSheet& operator=(const TSheet&) = delete;

    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767;

    // The column letters of a 1-based column number ("A", "Z", "AA", ... "XFD"); empty outside
    // the sheet.
    static QString ColumnLetters(int column);
    // "B3" -> row 3, column 2; false for anything else.
    static bool ParseCell(const QString& ref, int* row, int* column);

    // Goes to "R<row>C<column>" (both from 1); false (and the active cell stays) when the text
    // names no cell of the sheet.
    bool Goto(const QString& reference);
    bool Goto(int row, int column);
    int ActiveRow() const { return m_row; }
    int ActiveColumn() const { return m_column; }

    // The active cell's value: null and empty QVariant leave it blank.
    void SetValue(const QVariant& value);
    QVariant Value(int row, int column) const;
    // Changes the active cell's format.
    void SetFormat(const std::function<void(TSheetFormat&)>& change);
    // A format's number in the sheet, for SetFormatIndex: a writer that puts the same few
    // formats on many cells looks each up once.
    int FormatIndex(const TSheetFormat& format) { return format == TSheetFormat() ? 0 : intern(format); }
    // Gives the active cell the format FormatIndex numbered.
    void SetFormatIndex(int index);
    TSheetFormat CellFormat(int row, int column) const;
    // Width of the active cell's column in characters; height of its row in points.
    void SetColumnWidth(double width);
    void SetRowHeight(double height);

    // Selects "A1:C4" (or one cell "B2"); its first cell becomes the active cell. False when the
    // text names no range of the sheet (a range with empty column letters, say): the selection
    // is then empty and what acts on it does nothing.
    bool Select(const QString& range);
    // On every cell of the selection.
    void SetSelectionBorders();
    void SetSelectionFormat(const std::function<void(TSheetFormat&)>& change);
    // Merges the selection. The merged cell shows the first value found in the range, row by
    // row, and has the format of the range's first cell.
    void MergeSelection();

    int RowCount() const;      // the last row holding a cell, 0 when none
    int ColumnCount() const;   // likewise for columns
    // Cells cut to MaxTextLength by the last Save.
    int CutCells() const { return m_cutCells; }
    // Distinct formats the last Save made (the default one not counted).
    int FormatCount() const { return m_formatCount; }

    // Writes the workbook (one sheet, `sheetName` when given) to a temporary file beside
    // `fileName`, then puts it in its place once it is whole: on failure an existing file stays
    // as it was and no partial file is left. False with the cause in *error on failure.
    bool Save(const QString& fileName, QString* error, const QString& sheetName = QString(),
              TFileAccess access = TFileAccess::Usual);

private:
    struct Cell {
        QVariant value;
        int format = 0;   // in m_formats
    };
    struct Range {
        int top = 0, left = 0, bottom = 0, right = 0;
        bool valid() const { return top > 0; }
    };
    Cell& cell(int row, int column);
    // The workbook written at path; false when libxlsxwriter reports a failure.
    bool write(const QString& path, const QString& sheetName);
    // The index of a format in m_formats, added when new: cells share their formats.
    int intern(const TSheetFormat& format);
    void change(Cell& cell, const std::function<void(TSheetFormat&)>& change);

    std::map<std::pair<int, int>, Cell> m_cells;   // (row, column), from 1
    // The cell reached last: a writer sets a cell's value and format one after the other.
    std::map<std::pair<int, int>, Cell>::iterator m_lastCell = m_cells.end();
    std::vector<TSheetFormat> m_formats{TSheetFormat()};
    std::map<size_t, std::vector<int>> m_formatIndex;   // by hash
    std::map<int, double> m_widths;
    std::map<int, double> m_heights;
    std::vector<Range> m_merges;
    Range m_selection;
    int m_row = 1;
    int m_column = 1;
    int m_cutCells = 0;
    int m_formatCount = 0;
};
