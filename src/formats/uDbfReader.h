#pragma once

// dBase tables read into a memory table: a table from outside (another library system's export,
// a reader list) taken as it is, every length and count it states checked against the file.

#include "uFormatRefusal.h"
#include "uVxMemTable.h"

#include <QString>

// A dBase table (.dbf, memos from its .dbt) into the memory table, whose definitions it
// replaces: C String(width); N and F Integer, LargeInt or Float by width and decimals; D Date;
// L Boolean; M Memo. Deleted records are skipped; text is GB18030 unless the table says UTF-8.
// A damaged or missing file is refused: false with *refusal (when given) naming the file and
// the fault, and the record and its byte for a fault in a record. A header whose length or
// record count the file's size cannot hold is refused before any row is read (the table is then
// left as it was).
[[nodiscard]] bool LoadTableToMemTable(const QString& fileName, TVXCustomMemTable* table, TFormatRefusal* refusal = nullptr);
