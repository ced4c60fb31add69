// Generates the character code table "Ime.DCT" from the Rime dictionaries of Debian's
// rime-data-wubi, rime-data-stroke and rime-data-pinyin-simp packages.
//
//   zerdo-imedct [--rime-dir DIR] OUTPUT

#include "uImeDctGen.h"
#include "uSaveFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Generates the character code table Ime.DCT."));
    cli.addHelpOption();
    const QCommandLineOption rimeDir(QStringLiteral("rime-dir"),
                                     QStringLiteral("Folder of the Rime dictionaries (default /usr/share/rime-data)."),
                                     QStringLiteral("DIR"), QStringLiteral("/usr/share/rime-data"));
    cli.addOption(rimeDir);
    cli.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The table file to write."));
    cli.process(app);
    // Anything other than exactly one output path prints the help and exits with status 2.
    if (cli.positionalArguments().size() != 1)
        cli.showHelp(2);
    const QString output = cli.positionalArguments().constFirst();

    QByteArray table;
    int lines = 0;
    QString error;
    // All three dictionaries are read before anything is written, so a failing read leaves no
    // output file.
    bool ok = BuildImeDct(TImeDctSources::inFolder(cli.value(rimeDir)), &table, &lines, &error);
    if (ok) {
        // The output's folder and any missing parent folders are made before saving.
        QDir().mkpath(QFileInfo(output).absolutePath());
        TSaveError failure;
        ok = SaveFileData(output, table, &failure);
        if (!ok)
            error = failure.text();
    }
    if (!ok) {
        // Read and save failures share this one message line and exit status 1.
        std::fprintf(stderr, "zerdo-imedct: %s\n", qPrintable(error));
        return 1;
    }
    // lines is the number of table records, one per character.
    std::printf("wrote %d characters to %s\n", lines, qPrintable(output));
    return 0;
}
