#pragma once

// Copying the rows of an old library database (the earlier program's Jet file) into this one.
// The copy reads the old file through TOldDatabase; the Jet reader behind OpenJetDatabase is
// the only piece that knows the file format, so the rest runs on any source of typed texts.

#include "uDbEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The column types of the old database.
enum class TOldColumnType { Boolean, Byte, Integer, LongInteger, Currency, Single, Double, DateTime, Binary, Text, OLE,
                            Memo, Numeric, Other };

struct TOldColumn {
    QString name;
    TOldColumnType type = TOldColumnType::Text;
};

// One cell as the old database gives it: text in UTF-8 (dates "yyyy-MM-dd HH:mm:ss", amounts
// in plain decimals, Yes/No as numbers) or, for pictures and binary columns, the bytes.
struct TOldCell {
    bool isNull = true;
    QByteArray data;
};

class TOldTable {
public:
    virtual ~TOldTable() = default;
    virtual QList<TOldColumn> Columns() const = 0;
    // The next row, one cell per column; false after the last.
    virtual bool Next(QList<TOldCell>* row) = 0;
};

class TOldDatabase {
public:
    virtual ~TOldDatabase() = default;
    // The user tables, in the file's order.
    virtual QStringList TableNames() const = 0;
    // The rows of a table; null when it cannot be read.
    virtual std::unique_ptr<TOldTable> OpenTable(const QString& name) = 0;
};

// Opens an old Jet file (Jet 3 text read as GB18030); null, with the reason in *error, when it
// cannot be read.
std::unique_ptr<TOldDatabase> OpenJetDatabase(const QString& path, QString* error = nullptr);

// The value to bind for an old cell of type `type` going into a column of kind `kind`: Yes/No
// (any non-zero number, "true") to a Boolean, a date and time to its date, amounts exact, a
// picture as its bytes. No value (a null QVariant of the column's type) for a null cell; nullopt
// for a text the kind cannot hold (the row is then refused).
std::optional<QVariant> ConvertOldValue(TOldColumnType type, const TOldCell& cell, TColumnKind kind);

// Which tables an upgrade leaves as they are: the data-upgrade window also keeps the
// publishers, the parameters dialog copies them.
enum class TUpgradeSkips { DataUpgrade, Parameters };
bool IsSkippedOldTable(const QString& name, TUpgradeSkips skips);

struct TUpgradeReport {
    int tables = 0;            // tables replaced
    int rows = 0;              // rows copied
    QStringList refused;       // rows the schema refused, one line each
};

// Replaces the rows of every table of this schema that the old database also has (names in any
// case), except the skipped ones, with the old rows, in one transaction: a failure changes
// nothing and throws EDbError. Columns are matched by name in any case; Id is not copied; old
// plain passwords are stored hashed; an operator missing a rights row gets it granted. A row
// the schema refuses (a key repeated, a second open loan of an item, a text over its width) is
// left out and listed in the report. `progress` gets the tables done and the tables to do.
TUpgradeReport UpgradeDatabase(TDbConnection& conn, TOldDatabase& old, TUpgradeSkips skips,
                               const std::function<void(int done, int total)>& progress = {});

// What opens an old database by its path: the Jet reader unless a test installs another
// opener; an empty function restores the Jet reader.
using TOldDatabaseOpener = std::function<std::unique_ptr<TOldDatabase>(const QString& path, QString* error)>;
void SetOldDatabaseOpener(TOldDatabaseOpener opener);
std::unique_ptr<TOldDatabase> OpenOldDatabase(const QString& path, QString* error = nullptr);
