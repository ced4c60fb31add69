#pragma once

// The guard around the operator's actions. A handler that raises ends in the error box with the
// engine's (or dataset's) text, a silent abort ends it without one, and the window stays as it
// was: no exception crosses Qt's event loop. The root form runs its events, filters and
// connected handlers through RunGuarded; TApplication catches what a handler elsewhere let
// through.

#include <QApplication>

#include <functional>

// Runs a handler of the operator's action. EAbort ends it silently; an engine or dataset error,
// or any other exception, ends it with the error box. True when it ran to its end.
bool RunGuarded(const std::function<void()>& handler);

// Shows the error of the exception being handled (inside a catch block); nothing for a silent
// abort. While its box is open a further error (a view repainted under the box reading the same
// broken table) is only logged.
void ReportHandlerError();

// What shows the error box; by default a message box captioned with the application's name.
// The program's shell routes it to its own error box.
void SetHandlerErrorBox(void (*show)(const QString& text));

// The program's application object. An exception that a handler let through ends in the error
// box instead of ending the program; the work on screen stays. It speaks Chinese whatever the
// machine's language (UseChineseLocale, before Qt reads the system's locale).
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
