#pragma once

// Loading the library's parameters (the one AcctInfo row) into the globals of the run.
// Engine errors are thrown as EDbError.

#include "uMoney.h"

#include <QString>

#include <functional>

class TDbConnection;

// Fills CorpName, BookFinePerDay, MagzFinePerDay, FineEnabled, OverdueWarning,
// RepeatBorrowWarning and NewBookDays from AcctInfo, creating the row of a new library on the
// first run.
void LoadSystemParameters(TDbConnection& conn);

// The two steps of the load. ReadSystemParameters fills the globals from the first row and is
// false when there is none. CreateSystemParameters adds the row of a new library: the name
// "鸿川图书馆管理系统", fines off at 0 a day, overdue and repeat warnings on, the column defaults
// for the rest. The row always takes the first key, so when another workstation has just
// created it, nothing is added.
bool ReadSystemParameters(TDbConnection& conn);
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
};

// The row (creating the row of a new library first when there is none).
TSysParamValues ReadSystemParameterRow(TDbConnection& conn);
// Why the values cannot be stored: a negative rate or day count, naming its box; empty when
// they can.
QString CheckSystemParameters(const TSysParamValues& values);
// Stores the row and, only once it is stored, puts the values into the globals. Returns the
// refusal of CheckSystemParameters, storing nothing; an engine error (a text longer than its
// column) throws EDbError with the globals unchanged.
QString SaveSystemParameters(TDbConnection& conn, const TSysParamValues& values);

// The sets whose missing search codes "生成拼音五笔" fills, in the order it fills them.
enum class TSearchCodeSet { Books, Periodicals, Readers };
// Fills Py, Wbh and Wb from the name of every row of the set that has a name and no Py yet, a
// batch at a time, each batch committed; rows that have a Py keep all three codes. `progress`
// gets the rows done and the rows to do. Returns the number of rows written.
int GenerateSearchCodes(TDbConnection& conn, TSearchCodeSet set,
                        const std::function<void(int done, int total)>& progress = {});
