#pragma once

// A printout as a web page: each recorded page a sheet of the paper's size on which its texts,
// lines, frames, fills and pictures stand where the printer puts them, so a browser shows the
// pages as the preview does and the texts stay text (searchable, copyable). The file is GB18030,
// as the program's other web pages, readable by its owner only (it holds the library's rows),
// and written whole or not at all.

#include "uPrintSeam.h"

#include <QByteArray>
#include <QString>

// The page as HTML; the pages' sheet and printable area are the document's.
QByteArray HtmlOfPages(const TPrintDocument& doc, const TPrintedPages& pages);
// False, with the cause in *cause when given, when the file cannot be written.
bool WriteHtmlPages(const TPrintDocument& doc, const TPrintedPages& pages, const QString& fileName,
                    QString* cause = nullptr);
