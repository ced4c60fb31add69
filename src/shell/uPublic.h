#pragma once

// The shared routines of the program: its title, dates, the end of a run and silent aborts, and
// its message boxes. The business date, the operator and the library's parameters are not here:
// they are the session's (uSession.h).

#include "uAbort.h"
#include "uHelpTopics.h"
#include "uMoney.h"

#include <QDate>
#include <QString>

#include <exception>
#include <functional>

inline const QString kAppTitle = QStringLiteral("鸿川图书馆管理系统");

// ---- Dates ----------------------------------------------------------------------------------
// Every date the program writes as text (captions, file names, lists) has this form.
inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// The date as yyyy-MM-dd; empty for a null date.
QString DateText(const QDate& date);
// Makes the process's locale Chinese (China); called at start-up. Dates the program writes as
// text go through DateText, never through the locale's short format.
void SetupDateFormat();
// The computer's date (the proposal of the business date). Tests may fix it; an invalid date
// returns to the clock.
QDate ComputerDate();
void SetComputerDate(const QDate& date);

// ---- Ending the run and silent aborts ---------------------------------------------------------
// Ends the program at once: every event loop returns, no close question is asked; the program
// exits with exitCode (not 0 after a fatal error). Tests replace the action; an empty function
// restores it.
void TerminateApplication(int exitCode = 0);
void SetTerminateAction(std::function<void()> action);

// Raises the silent abort EAbort: ends the current handler without a message (see
// TFrmBaseD::FormShow).
[[noreturn]] void Abort();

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
// A question with OK and Cancel; `defaultOk` chooses what Enter answers. True for OK.
bool QueryOkCancel(const QString& message, const QString& caption, bool defaultOk = true);
// The box of a save that was rolled back: "存盘失败！", and on a second line the cause when the
// operator can do something about it (another workstation holds the database, the database is
// read-only, the disk is full, the connection is gone, a text it cannot store); an EDbError
// carries that cause. Leaves one line with the engine's text in the database log.
void ShowSaveFailed(const std::exception& error);
