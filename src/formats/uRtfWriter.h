#pragma once

// Rich Text (RTF) output, the program's Word format: Word, WPS and LibreOffice open it.
//
// Every RTF file the program writes declares code page 936 (\ansicpg936) and the font "宋体"
// (\fcharset134) as its font 0, and every text reaches the file through RtfText: that is the one
// place that knows how RTF text is escaped.

#include "uSaveFile.h"
#include "uVXDocument.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Text as it stands in an RTF body: "\", "{" and "}" escaped; a character of code page 936
// outside ASCII as its bytes "\'hh"; any other character as "\uN?" (N the signed 16-bit unit,
// two for a character beyond the BMP); TAB as \tab and a line break as \line; other control
// characters are dropped. The result is plain ASCII.
QByteArray RtfText(const QString& text);

// The opening of an RTF file: the header with code page 936 and the font table ("宋体" as font
// 0) and the header's further tables (a colour table, say) when given, up to and including the
// default paragraph font size. Close the file with "}".
QByteArray RtfHeader(int fontHalfPoints = 21, const QByteArray& moreTables = {});

// The Word document the grids keep (see TVXDocumentWriter), as RTF: each paragraph a paragraph,
// each table a table with a thin border around every cell and columns sharing the text width.
// Each writing makes the whole file anew through the save routine, readable by its owner only
// (it holds the library's rows): the document written before, what this writing adds, the end.
// The document so far waits on disk, in a file of its own in the temporary folder that has no
// name there (readable by its owner only; gone with the object, or with the program however it
// ends), not in memory, so neither a writing nor the document kept grows with the rows it holds.
class TRtfDocument : public TVXDocumentWriter {
public:
    TRtfDocument();
    ~TRtfDocument() override;
    TRtfDocument(const TRtfDocument&) = delete;
    TRtfDocument& operator=(const TRtfDocument&) = delete;

    bool Open(const QString& fileName, QString* cause) override;
    bool AddParagraph(const QString& text) override;
    bool AddTableRow(const QStringList& cells) override;
    bool Commit(QString* cause) override;
    void Cancel() override;

private:
    class TKeptText;
    void endTable();
    void write(const QByteArray& bytes);
    bool fail(const QString& cause);

    std::unique_ptr<TKeptText> m_kept;   // the document so far, without its end
    std::unique_ptr<TSaveFile> m_file;   // the writing under way
    int m_columns = -1;        // the cells of the rows of the table that ends the document; -1: none
    int m_keptColumns = -1;    // the same of the document kept
    QByteArray m_rowHead;      // the head of every row of that table
    QString m_cause;           // why the writing under way failed
};
