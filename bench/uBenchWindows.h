#pragma once

// What the benchmarks that drive the program's windows share: the offscreen platform without
// its notes, and the large library opened as the program opens it.

#include "uDMData.h"
#include "uSchema.h"
#include "uToolArgs.h"

#include <QCommandLineParser>
#include <QtGlobal>

#include <cstdio>

// The offscreen platform's notes about window sizes are no figures.
inline void QuietBenchMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(message));
}

// Before the application object: the windows are drawn offscreen unless told otherwise.
inline void UseOffscreenWindows()
{
    qInstallMessageHandler(QuietBenchMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Opens the database the command line names into the data module and makes it the program's;
// false, after a line on stderr, when it cannot.
inline bool OpenBenchLibrary(const char* program, const TToolDbArgs& args, const QCommandLineParser& cli, TDMData& dm)
{
    TDbParams p;
    QString error;
    if (!args.params(cli, &p, &error) || !dm.ADOConnection1.open(p, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
        return false;
    }
    dm.ADOConnection1.setColumnKinds(&TSchema::ColumnKind);
    DMData = &dm;
    return true;
}
