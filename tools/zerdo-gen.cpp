// Fills a library database with a synthetic large library for benchmarks and trials.
//
//   zerdo-gen (--sqlite FILE | --ini FOLDER | --host H ... [--password-stdin]) [--books N] [--magazines N] [--readers N]
//             [--loans N] [--magazine-loans N] [--reservations N] [--publishers N] [--date yyyy-MM-dd] [--seed N]
// A SQLite file that does not exist is created first; the database must hold no library data.

#include "uLibraryGen.h"
#include "uToolArgs.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Fills a library database with synthetic data."));
    cli.addHelpOption();
    const TToolDbArgs dbArgs(cli);
    const TGenArgs genArgs(cli);
    cli.process(app);

    TGenOptions o;
    QString error;
    if (!genArgs.options(cli, &o, &error)) {
        std::fprintf(stderr, "zerdo-gen: %s\n", qPrintable(error));
        return 2;
    }

    TDbParams p;
    TDbConnection conn;
    if (!dbArgs.params(cli, &p, &error) || !OpenOrCreateLibrary(conn, p, false, &error)) {
        std::fprintf(stderr, "zerdo-gen: %s\n", qPrintable(error));
        return 1;
    }
    if (conn.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt() > 0) {
        std::fprintf(stderr, "zerdo-gen: the database already holds books\n");
        return 1;
    }
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    step.start();
    try {
        TLibraryGenerator(conn, o).Run([&](const QString& s) {
            std::printf("[%7.1f s, %7.1f s CPU] %s\n", double(total.elapsed()) / 1000.0, ProcessCpuSeconds(), qPrintable(s));
            std::fflush(stdout);
        });
    } catch (const EDbError& e) {
        std::fprintf(stderr, "zerdo-gen: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
