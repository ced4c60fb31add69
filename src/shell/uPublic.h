#pragma once

// The shared routines of the program: its title, dates, the end of a run and silent aborts, and
// the text of a save that failed. The business date, the operator and the library's parameters
// are the session's (uSession.h); the message boxes are the windows' (uMessages.h).

#include "uAbort.h"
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

// ---- Saves that failed -----------------------------------------------------------------------
// What the librarian is told of a save that was rolled back: "存盘失败！", and on a second line
// the cause when the operator can do something about it (another workstation holds the
// database, the database is read-only, the disk is full, the connection is gone, a text it
// cannot store); an EDbError carries that cause. Leaves one line with the engine's text in the
// database log.
QString SaveFailedMessage(const std::exception& error);
