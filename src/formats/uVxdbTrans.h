#pragma once

// The dataset exporters behind the grid's export dialog: delimited text, an HTML table and a
// dBase table. Without widgets: the dialog hands them the grid's columns (GridColumnSource).
//
// Text and HTML write the grid's visible columns left to right under their title captions; the
// dBase table takes every field of the dataset. Each writes its files as it reads the records,
// walking the dataset without keeping more of them than its window (TDataSetWalk), so neither
// the export nor the dataset grows with the number of records; the files take the place of the
// old ones only once they are whole. Files the program exchanges with the outside
// world are GB18030, so text, HTML and the dBase table and its memos (code page 936, LDID 77)
// are written in it. A file that cannot be written leaves nothing behind: an existing file keeps its contents
// and the error says "生成文件:<name>出错！" with the cause on the next line ("磁盘空间不足").
// Exports hold library data (readers, loans), so by default their files are readable by their
// owner only from the first byte; Access = Usual gives the user's usual file mode.

#include "uListColumn.h"
#include "uSaveFile.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

class TDataSet;
class TField;

// An export that cannot run (no grid, a closed dataset, a file that cannot be written); the
// text is what the operator is shown.
class TVXDBToTextError : public std::runtime_error {
public:
    explicit TVXDBToTextError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

class TVXDatasetToText {
public:
    TDataSet* Dataset = nullptr;
    QChar Delimiter = u'\t';
    TFileAccess Access = TFileAccess::OwnerOnly;

    // One line per record, CR LF ended: each cell in double quotes with quotes doubled, cells
    // separated by Delimiter; no header line. Blob and memo cells hold the byte count of their
    // contents, which go back to back into a side file of the same name with ".mem" for its
    // extension (only when there is any). ".txt" is added to a name without extension. The
    // dataset ends after its last record (one that keeps every row it reads, a page at a time,
    // holds its first page again: see TDataSetWalk). Throws TVXDBToTextError.
    void SaveToFile(const TExcelColumnSource& source, const QString& fileName);
};

class TVXDataSetToHTML {
public:
    // CustomAttrs go into the cell's tag; CellData is the cell's HTML (already escaped text).
    using THTMLFormatCellEvent = std::function<void(TVXDataSetToHTML* sender, int cellRow, int cellColumn,
                                                    const QString& fieldName, QString& customAttrs,
                                                    QString& cellData)>;

    TDataSet* DataSet = nullptr;
    QString Title;        // the title of the default page head (the list's caption); empty: "DataSet"
    QStringList Header;   // empty: the default page head
    QStringList Footer;   // empty: the default page end
    THTMLFormatCellEvent OnFormatCell;
    TFileAccess Access = TFileAccess::OwnerOnly;

    // One table: a caption row (cell row 1) and one row per record (from cell row 2); money in
    // the locale's currency format with 2 decimals, an empty cell as "&nbsp". The file name is
    // used as it is. Throws TVXDBToTextError.
    void SaveToFile(const TExcelColumnSource& source, const QString& fileName);
};

class TVXDataSetToDBF {
public:
    TDataSet* DataSet = nullptr;
    TFileAccess Access = TFileAccess::OwnerOnly;

    // A dBase III table of every field but the binary ones: text as C sized to the longest
    // value, or as a memo (M) when that is longer than a C column holds (254 bytes), memo fields
    // as M; integers N(11,0) or N(20,0), float N(20,6), money N(20,4), dates D, Booleans L. An
    // empty value is written blank, as dBase does (L: "?"). Memos go to the memo file beside the
    // table (".dbt", in the letter case of the table's extension): 512-byte blocks, each memo
    // ended by two 0x1A. Names are cut to 10 bytes and kept unique. ".dbf" is added to a name
    // without extension. The records are read twice, for the widths of the text columns and
    // then to be written. The table and its memo file are replaced together or not at all. The
    // dataset's controls are off while it runs; it ends on its first record. Throws
    // TVXDBToTextError.
    void SaveToFile(const QString& fileName);
    // Cells of the last save that the table does not hold whole: a number wider than its column
    // (left blank), a memo holding the end mark 0x1A (readers stop there).
    int CutCells() const { return m_cutCells; }

private:
    int m_cutCells = 0;
};
