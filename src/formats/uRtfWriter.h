#pragma once

// Rich Text (RTF) output, the program's Word format: Word, WPS and LibreOffice open it.
//
// Every RTF file the program writes declares code page 936 (\ansicpg936) and the font "宋体"
// (\fcharset134) as its font 0, and every text reaches the file through RtfText: that is the one
// place that knows how RTF text is escaped.

#include <QByteArray>
#include <QString>

class TVXDocument;

// Text as it stands in an RTF body: "\", "{" and "}" escaped; a character of code page 936
// outside ASCII as its bytes "\'hh"; any other character as "\uN?" (N the signed 16-bit unit,
// two for a character beyond the BMP); TAB as \tab and a line break as \line; other control
// characters are dropped. The result is plain ASCII.
QByteArray RtfText(const QString& text);

// The opening of an RTF file: the header with code page 936 and the font table ("宋体" as font
// 0) and the header's further tables (a colour table, say) when given, up to and including the
// default paragraph font size. Close the file with "}".
QByteArray RtfHeader(int fontHalfPoints = 21, const QByteArray& moreTables = {});

// The document as one RTF file: each paragraph a paragraph, each table a table with a thin
// border around every cell and columns sharing the text width. Rewrites fileName whole (an
// existing file stays as it was when the writing fails); false on failure, with the cause in
// *cause when given.
bool WriteRtfDocument(const TVXDocument& document, const QString& fileName, QString* cause = nullptr);
