#pragma once

// The data unit of the component library: the query class TVXADOQuery, the settings module
// TdmDatabase (its instance dmDatabase is never assigned in this program, so every step that
// needs it does nothing), and data helpers: a single-value lookup, transaction helpers, the
// copy of a dataset into a new table, and three text helpers. (A dBase table is read into a
// memory table by uDbfReader, a workbook sheet by uSheetReader, both among the readers of
// outside files.)

#include "uSqlDataSet.h"
#include "uVxMemTable.h"

#include <QStringList>

#include <functional>
#include <memory>

using TVXGetTextEvent = std::function<void(TField* sender, QString& text, bool displayText)>;

// The SQL dataset with money shown as "0.00" and field captions from the dictionary table.
class TVXADOQuery : public TSqlDataSet {
public:
    using TSqlDataSet::TSqlDataSet;

    // A table whose field captions the dictionary table tDictDlt keeps.
    QString DictTableName() const { return m_dictTableName; }
    void SetDictTableName(const QString& v) { m_dictTableName = v; }
    // Assigning either value reads the captions again (with a table name); reading gives false.
    bool RefreshField() const { return false; }
    void SetRefreshField(bool);
    // While open, with a table name and a settings module: every field named in the dictionary
    // takes its caption and whether it may be empty.
    void RefreshFieldLabels();
    // Kept for the forms that assign it; the query never raises it.
    TVXGetTextEvent OnVXGetText;

protected:
    void DoAfterOpen() override;

private:
    QString m_dictTableName;
};

// The library's settings module: the system and business connections, their scratch queries
// and the settings the bill framework reads.
class TdmDatabase {
public:
    TdmDatabase();
    ~TdmDatabase();
    TdmDatabase(const TdmDatabase&) = delete;
    TdmDatabase& operator=(const TdmDatabase&) = delete;

    // Not owned.
    TDbConnection* SysDBConnection = nullptr;
    TDbConnection* BusinessConnection = nullptr;
    // On the connections above (set the connections first, then call AttachQueries).
    std::unique_ptr<TVXADOQuery> QryBusinessTemp;
    std::unique_ptr<TVXADOQuery> QrySystemTemp;
    void AttachQueries();
    struct TSysControl {
        int InputCodeMode = 0;
        QStringList LimitedBillCodes;   // bills whose selection lists show at most LimitRows rows
        int LimitRows = 0;
        bool NameFilterByModel = false;
        quint32 LineColor = 0xFFC0C0C0;    // ARGB
        quint32 LabelColor = 0xFF000000;
    } SysControl;
    struct TRight {
        QStringList HiddenFields;       // fields the operator may not see
    } Right;
    // Simplified to traditional characters.
    std::function<QString(const QString&)> GB2BIG;
};

// Null for the whole run of this program.
extern TdmDatabase* dmDatabase;

// The first row of a statement on the system (useSystem) or business connection of dmDatabase:
// one column gives its value, several a QVariantList of the row; returns the number of columns,
// 0 for no row (value left alone). A failure gives 0 and, in *error, its message, a space and the
// statement, for the window to show; *error is left alone otherwise. Without a settings module: 0.
int GetSQLValue(const QString& sql, QVariant& value, bool useSystem = false, const QVariantList& values = {},
                QString* error = nullptr);

// On the business connection of dmDatabase; without one they do nothing. Begin commits a
// transaction still open (rolling it back should the commit fail) before it begins a new one.
void BeginBusinessTransaction();
void CommitBusinessTransaction();
void RollbackBusinessTransaction();

// The dataset into a new table of that name on the business connection of dmDatabase (dropped
// first when it exists), in one transaction with one prepared insert. The name and the field
// names must be plain identifiers. Without a settings module it does nothing. Returns false.
bool CopyTableToSQLServer(TDataSet* source, const QString& tableName);

// Every occurrence of oldText, letters a to z matched in either case, replaced by newText; the
// search restarts at the beginning after each replacement when newText is shorter (so "aaaa"
// with "aa" -> "a" gives "a"), else one pass is made. An empty oldText changes nothing.
QString ReplaceTextCI(const QString& source, const QString& oldText, const QString& newText);
// A database error text in Chinese: the known English texts (and the engines' own texts for a
// key clash and a missing value) translated, "Field" made "字段".
QString TranslateDBError(const QString& message);
// The cause of a database failure as the librarian reads it, on one line: the engine's own words
// (EDbError::cause), after their meaning in Chinese where TranslateDBError knows them
// ("主键字段不得重复!（UNIQUE constraint failed: Bookinfo.Code）").
QString DbErrorCause(const EDbError& error);
// A database failure told in the program's words first: `what` (the sentence of what failed:
// which row, which step), then on the next line "原因：" and the cause.
QString DbFailureMessage(const QString& what, const EDbError& error);
// `error` told so (DbFailureMessage), its kind, code and statement kept: what a rule throws when
// an engine error stopped it.
EDbError DbFailure(const QString& what, const EDbError& error);
// The item, ignoring case, is one of the comma-separated entries (spaces kept).
bool InCommaList(const QString& list, const QString& item);
