#pragma once

// Importing a MARC file into the pre-catalogue. Every record that reads whole goes in; a record
// that does not (see TMarcReader::ParseRecord), or holds a value longer than its column or a
// character the database cannot store, is left out and reported with its place in the file. The
// good records are written in one transaction through the engine's bulk interface (TBulkLoad):
// an engine error rolls the whole file back.

#include "uBulkLoad.h"
#include "uMarcReader.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class TDbConnection;

struct TMarcSkipped {
    int line = 0;
    int indexInLine = 1;   // more than 1 only on a line holding several records
    QString reason;
};

// A line of a file of one record per line that held several records, each read on its own.
struct TMarcSharedLine {
    int line = 0;
    int records = 0;
};

struct TMarcImportResult {
    int imported = 0;
    QList<TMarcSkipped> skipped;
    // Only in a file of one record per line (records on more than one line).
    QList<TMarcSharedLine> sharedLines;
    // Set when the file could not be read; nothing was written then.
    QString readError;
};

class TMarcImport {
public:
    // How many skipped records the summary names.
    static constexpr int ShownSkipped = 20;

    // Imports the file into BookinfoPre with RegDate `regDate`. `progress` (optional) hears the
    // count of records read so far, now and then. Throws EDbError after rolling back: its text
    // says the import was undone, names the record the database refused when the engine tells
    // which, and gives the engine's cause.
    static TMarcImportResult ImportFile(TDbConnection& db, const QString& path, const QDate& regDate,
                                        const std::function<void(int)>& progress = {});
    // The same over bytes already read. `path` chooses how the rows reach the database: the
    // engine's bulk interface, or an INSERT a row (the reference the bulk path is checked and
    // timed against).
    static TMarcImportResult ImportBytes(TDbConnection& db, QByteArrayView bytes, const QDate& regDate,
                                         const std::function<void(int)>& progress = {},
                                         TBulkLoad::TPath path = TBulkLoad::TPath::Bulk);

    // The summary box's text: records imported, then the skipped ones and the lines that held
    // several records (the first ShownSkipped of each).
    static QString Summary(const TMarcImportResult& result);
};
