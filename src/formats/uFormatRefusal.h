#pragma once

// What a reader of an outside file gives when it will not read it: the text the program shows
// (what was refused and why, the file named where the reader knows it), and where in the file it
// stopped, as far as the format has places: a record and the byte it starts at (MARC files,
// dBase tables), a sheet and a cell (workbooks).

#include <QString>

struct TFormatRefusal {
    QString text;          // as the window shows it; empty: nothing was refused
    qint64 record = 0;     // the record refused, from 1; 0 when the fault lies outside the records
    qint64 offset = -1;    // the byte of the file that record (or the part refused) starts at; -1 unknown
    QString sheet;         // the sheet being read; empty outside the sheets
    int row = 0;           // the cell being read, from 1; 0 unknown
    int column = 0;

    bool IsNull() const { return text.isEmpty(); }
};
