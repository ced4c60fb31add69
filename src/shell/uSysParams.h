#pragma once

// Loading the library's parameters (the one AcctInfo row) into the globals of the run.
// Engine errors are thrown as EDbError.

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
