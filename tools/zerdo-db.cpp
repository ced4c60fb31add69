// Creates a new library database: a new SQLite file, or the schema in an empty PostgreSQL
// database, with the rows a new library starts with.
//
//   zerdo-db create (--sqlite FILE | --ini FOLDER | --host H [--port P] [--database D] [--user U] [--password-stdin])
//   zerdo-db version (same options)
// The PostgreSQL password: standard input with --password-stdin, else PGPASSWORD, else the built-in one.

#include "uSchema.h"
#include "uToolArgs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Creates a library database."));
    cli.addHelpOption();
    cli.addPositionalArgument(QStringLiteral("command"), QStringLiteral("create or version"));
    const TToolDbArgs dbArgs(cli);
    cli.process(app);

    const QString command = cli.positionalArguments().value(0);
    if (command != u"create" && command != u"version")
        cli.showHelp(2);
    TDbParams p;
    QString error;
    TDbConnection conn;
    bool ok = dbArgs.params(cli, &p, &error);
    if (ok && command == u"version") {
        ok = conn.open(p, &error);
        if (ok)
            std::printf("%d\n", TSchema::InstalledVersion(conn));
    } else if (ok) {
        ok = OpenOrCreateLibrary(conn, p, true, &error);
        if (ok)
            std::printf("created %s library database (schema version %d)\n", qPrintable(DbEngineName(p.engine)),
                        TSchema::Version);
    }
    if (!ok)
        std::fprintf(stderr, "zerdo-db: %s\n", qPrintable(error));
    return ok ? 0 : 1;
}
