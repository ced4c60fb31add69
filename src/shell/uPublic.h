#pragma once

// The shared routines of the program, its message boxes and the global state of a run.
// Everything here lives on the one GUI thread.

#include "uMoney.h"

#include <QDate>
#include <QString>

// ---- Global state of a run ------------------------------------------------------------------
extern QString AppTitle;            // "鸿川图书馆管理系统"
extern QString OperatorCode;        // SystemUser.UseCode of the operator; empty before login
extern QString OperatorName;        // SystemUser.UseName of the operator
extern QString LoginPassword;       // the stored password hash accepted at login (empty: none)
extern QDate BusinessDate;          // the working date confirmed at start-up
extern QString CorpName;            // library name
extern TMoney BookFinePerDay;       // fine per overdue day, books
extern TMoney MagzFinePerDay;       // fine per overdue day, periodicals
extern bool FineEnabled;            // overdue fines are charged
extern bool OverdueWarning;         // overdue lists at start-up
extern bool RepeatBorrowWarning;    // kept for the parameters dialog
extern int NewBookDays;             // days a book counts as new

inline const QString kAppTitle = QStringLiteral("鸿川图书馆管理系统");

// ---- Message boxes --------------------------------------------------------------------------
// The information and refusal box: caption "信息", information icon, OK.
void ShowInfo(const QString& message);
// "数据未存盘，是否退出？" (caption "提示！", Yes/No, No the default); true for Yes.
bool ConfirmExitUnsaved();
// An error box with the application title as caption.
void ShowError(const QString& message);
// A plain box with the application title as caption and OK.
void ShowPlain(const QString& message);
// A question with Yes and No; `defaultYes` chooses what Enter answers. True for Yes.
bool QueryYesNo(const QString& message, const QString& caption, bool defaultYes = true);
// A question with OK and Cancel (OK the default); true for OK.
bool QueryOkCancel(const QString& message, const QString& caption);
