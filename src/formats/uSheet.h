#pragma once

// A worksheet filled cell by cell the way an office program is driven: an active cell reached by
// "R<row>C<column>", a selection set by a range text such as "A1:C4", and formats put on the
// active cell or on the selection. Two kinds: TSheet holds every cell until Save writes the whole
// sheet as one .xlsx workbook, so any cell may be changed until then; TSheetStream writes its
// rows into the workbook as it is filled, one row held at a time, for sheets of any size.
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
#include <memory>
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

// What both kinds of worksheet do: the active cell, its value and format, widths, heights and
// merges. A writer that sets each cell once, row after row, fills either kind alike.
class TSheetCells {
public:
    TSheetCells() = default;
    virtual ~TSheetCells();
    TSheetCells(const TSheetCells&) = delete;
    TSheetCells& operator=(const TSheetCells&) = delete;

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
    virtual void SetValue(const QVariant& value) = 0;
    // The active cell's value and format (a number of FormatIndex) at once, as a writer that
    // fills row after row sets them.
    virtual void SetCell(QVariant&& value, int formatIndex) = 0;
    // A format's number in the sheet, for SetFormatIndex: a writer that puts the same few
    // formats on many cells looks each up once.
    int FormatIndex(const TSheetFormat& format) { return format == TSheetFormat() ? 0 : intern(format); }
    // Gives the active cell the format FormatIndex numbered.
    virtual void SetFormatIndex(int index) = 0;
    // Width of the active cell's column in characters; height of its row in points.
    virtual void SetColumnWidth(double width) = 0;
    virtual void SetRowHeight(double height) = 0;

    // Selects "A1:C4" (or one cell "B2"); its first cell becomes the active cell. False when the
    // text names no range of the sheet (a range with empty column letters, say): the selection
    // is then empty and what acts on it does nothing.
    bool Select(const QString& range);
    // Merges the selection. The merged cell shows the first value found in the range, row by
    // row, and has the format of the range's first cell.
    virtual void MergeSelection() = 0;

    // Cells cut to MaxTextLength by the last save.
    int CutCells() const { return m_cutCells; }
    // Distinct formats the last save made (the default one not counted).
    int FormatCount() const { return m_formatCount; }

protected:
    struct Range {
        int top = 0, left = 0, bottom = 0, right = 0;
        bool valid() const { return top > 0; }
        bool single() const { return top == bottom && left == right; }
    };
    struct Cell {
        QVariant value;
        int format = 0;   // in m_formats
    };
    // The index of a format in m_formats, added when new: cells share their formats.
    int intern(const TSheetFormat& format);

    std::vector<TSheetFormat> m_formats{TSheetFormat()};
    Range m_selection;
    int m_row = 1;
    int m_column = 1;
    int m_cutCells = 0;
    int m_formatCount = 0;

private:
    std::map<size_t, std::vector<int>> m_formatIndex;   // by hash
};

// The sheet held whole: any cell may be read or changed until Save writes them all.
class TSheet : public TSheetCells {
public:
    TSheet() = default;

    void SetValue(const QVariant& value) override;
    void SetCell(QVariant&& value, int formatIndex) override;
    QVariant Value(int row, int column) const;
    // Changes the active cell's format.
    void SetFormat(const std::function<void(TSheetFormat&)>& change);
    void SetFormatIndex(int index) override;
    TSheetFormat CellFormat(int row, int column) const;
    void SetColumnWidth(double width) override;
    void SetRowHeight(double height) override;

    // On every cell of the selection.
    void SetSelectionBorders();
    void SetSelectionFormat(const std::function<void(TSheetFormat&)>& change);
    void MergeSelection() override;

    int RowCount() const;      // the last row holding a cell, 0 when none
    int ColumnCount() const;   // likewise for columns

    // Writes the workbook (one sheet, `sheetName` when given) to a temporary file beside
    // `fileName`, then puts it in its place once it is whole: on failure an existing file stays
    // as it was and no partial file is left. False with the cause in *error on failure.
    bool Save(const QString& fileName, QString* error, const QString& sheetName = QString(),
              TFileAccess access = TFileAccess::Usual);

private:
    Cell& cell(int row, int column);
    // The workbook written at path; false when libxlsxwriter reports a failure.
    bool write(const QString& path, const QString& sheetName);
    void change(Cell& cell, const std::function<void(TSheetFormat&)>& change);

    std::map<std::pair<int, int>, Cell> m_cells;   // (row, column), from 1
    // The cell reached last: a writer sets a cell's value and format one after the other.
    std::map<std::pair<int, int>, Cell>::iterator m_lastCell = m_cells.end();
    std::map<int, double> m_widths;
    std::map<int, double> m_heights;
    std::vector<Range> m_merges;
};

struct TXlsxBook;

// The sheet written as it is filled: the workbook (one sheet) is written row by row, each row as
// soon as a cell of a later row is set, so only the row being filled is held however many rows
// the sheet has. Rows are filled in order: a value, format, height or merge put on a row already
// written, or a merge over more than one row, is a fault of the writer and fails the save.
// Column widths may be set at any time. Texts are kept in their cells rather than in the
// workbook's table of shared texts, which office programs read alike.
class TSheetStream : public TSheetCells {
public:
    ~TSheetStream() override;

    // Writes a workbook (one sheet, `sheetName` when given) through the save routine: `fill`
    // fills the sheet, which goes to a temporary file beside `fileName` as it is filled and takes
    // the file's place once it is whole. False with the cause in *error on failure, the old file
    // then as it was; an exception of `fill` leaves the old file too and passes on. *cutCells
    // (when given) counts the texts cut to MaxTextLength.
    static bool Save(const QString& fileName, const std::function<void(TSheetStream&)>& fill, QString* error,
                     int* cutCells = nullptr, const QString& sheetName = QString(),
                     TFileAccess access = TFileAccess::Usual);

    void SetValue(const QVariant& value) override;
    void SetCell(QVariant&& value, int formatIndex) override;
    void SetFormatIndex(int index) override;
    void SetColumnWidth(double width) override;
    void SetRowHeight(double height) override;
    void MergeSelection() override;

private:
    TSheetStream(const QString& path, const QString& sheetName);
    // Makes the active cell's row the row held, writing the one held before when it is a later
    // row; false (the stream failed) for a row already written.
    bool beginRow();
    // The active cell in the row held; null when beginRow failed.
    Cell* activeCell();
    // Writes the row held into the workbook.
    void writeRow();
    // Writes what is still held and the workbook; false when anything failed.
    bool close();

    std::unique_ptr<TXlsxBook> m_book;
    int m_heldRow = 0;                 // the row being filled, 0 before the first
    std::vector<Cell> m_cells;         // its cells by column - 1
    std::vector<char> m_set;           // which of them were set
    int m_lastSet = -1;                // the last column set
    double m_height = -1;              // its height, -1 when not set
    std::vector<Range> m_merges;       // merges within it
    bool m_failed = false;
};
