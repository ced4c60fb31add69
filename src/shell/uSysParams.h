#pragma once

// Loading the library's parameters (the one AcctInfo row) for the session of the run, and
// storing them from the parameters dialog. Engine errors are thrown as EDbError.

#include "uMoney.h"
#include "uSession.h"

#include <QString>

#include <functional>

class TDbConnection;

// The library's parameters from AcctInfo, creating the row of a new library on the first run.
TLibraryParams LoadSystemParameters(TDbConnection& conn);

// ReadSystemParameters reads the first row into *params and is false when there is none (the
// load creates it then, through ReadSystemParameterRow). CreateSystemParameters adds the row of a new library: the name
// "鸿川图书馆管理系统", fines off at 0 a day, overdue and repeat warnings on, the column defaults
// for the rest. The row always takes the first key, so when another workstation has just
// created it, nothing is added.
bool ReadSystemParameters(TDbConnection& conn, TLibraryParams* params);
void CreateSystemParameters(TDbConnection& conn);

// ---- The parameters dialog ---------------------------------------------------------------------

// The AcctInfo row as the parameters dialog edits it.
struct TSysParamValues {
    QString corpName, tel, fax, addr, remarks;
    bool ifFine = false;
    bool ifExcced = false;
    bool ifRepeat = false;
    TMoney perFine;     // books, a day
    TMoney perFine1;    // periodicals, a day
    int inDay = 0;      // days a book counts as new

    bool operator==(const TSysParamValues&) const = default;

    // What the session takes of them.
    TLibraryParams libraryParams() const;
};

// The row (creating the row of a new library first when there is none).
TSysParamValues ReadSystemParameterRow(TDbConnection& conn);
// Why the values cannot be stored: a negative rate or day count, naming its box; empty when
// they can.
QString CheckSystemParameters(const TSysParamValues& values);
// What became of a save of the parameters dialog.
struct TSysParamSave {
    enum Outcome {
        Saved,
        Refused,   // a value that cannot be stored; nothing written
        Changed,   // another workstation changed the row since it was read; nothing written
    };
    Outcome outcome = Saved;
    QString message;       // the refusal, for Refused and Changed
    TLibraryParams saved;  // Saved: the parameters now in force, for the session
};

// Why a save was refused because the row is no longer as the dialog read it.
inline const QString kSysParamsChangedMessage =
    QStringLiteral("系统参数已被其他工作站修改，本次修改没有保存！");

// Stores `values` over the row the dialog read as `read` and, only once it is stored, returns
// the parameters now in force (TSysParamSave::saved). Inside its transaction the row must still
// hold what was read: otherwise nothing is written and the outcome is Changed, so that two
// workstations' dialogs cannot undo each other's changes. A value CheckSystemParameters refuses
// gives Refused. An engine error (a text longer than its column) throws EDbError.
TSysParamSave SaveSystemParameters(TDbConnection& conn, const TSysParamValues& read, const TSysParamValues& values);

// The sets whose missing search codes "生成拼音五笔" fills, in the order it fills them.
enum class TSearchCodeSet { Books, Periodicals, Readers };
// Fills Py, Wbh and Wb from the name of every row of the set that has a name and no Py yet, a
// batch at a time, each batch committed; rows that have a Py keep all three codes. `progress`
// gets the rows done and the rows to do. Returns the number of rows written.
int GenerateSearchCodes(TDbConnection& conn, TSearchCodeSet set,
                        const std::function<void(int done, int total)>& progress = {});
