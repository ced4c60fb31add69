#pragma once

// The reader of .xls workbooks: those of Excel 5.0 and 95 (BIFF5 and BIFF7, text in the file's
// code page) and of Excel 97 to 2003 (BIFF8), each a stream in a compound file. The file comes
// from outside, so every read, of the container and of the records, is checked against the bytes
// it reads from: a damaged file gives an error text, never a read outside them, and a chain of
// sectors or of directory entries that loops or leaves the file is refused.
//
// Read are the sheets with their names, the sheet the workbook opens on, and of each worksheet
// its texts, numbers, Booleans, error values and the last results of its formulas. A number
// whose format shows a date is a date (only the day when the format shows no time, the day and
// the time of day when it shows both), one whose format shows only a time is the text hh:mm:ss,
// in the workbook's date system (days from 1900 or from 1904).

#include "uSheetReader.h"

#include <QByteArray>

// The workbook held in file (the bytes of an .xls file). False with *refusal (when given) set
// when it cannot be read: the reason, and the sheet and cell being read when the fault lies in
// one; *book is then left empty.
bool ReadXlsWorkbook(const QByteArray& file, TWorkbookData* book, TFormatRefusal* refusal);
