#pragma once

// The message boxes of the windows, over the message seam (uMsgSeam.h), and the one routine that
// says what a rule decided. Rules never call these: they return a decision (uDecision.h).

#include "uDecision.h"

#include <QString>

#include <exception>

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
// The box of a save that was rolled back (see SaveFailedMessage); the engine's text goes to
// the database log.
void ShowSaveFailed(const std::exception& error);

// Says what a rule decided: a notice, a warning or a refusal in the information box (ShowInfo),
// a question with its own caption and buttons. Returns the consent of the answer to call the
// rule again with: 0 for anything but a question, and for an answer that ends the act.
unsigned SayDecision(const TDecision& decision);
