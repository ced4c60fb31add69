// Creates a new library database: a new SQLite file, or the schema in an empty PostgreSQL
// database, with the rows a new library starts with.
//
//   zerdo-db create (--sqlite FILE | --ini FOLDER | --host H [--port P] [--database D] [--user U] [--password-stdin])
//   zerdo-db version (same options)
//   zerdo-db upgrade (same options): brings a library of an earlier version up to this program's
//            schema, as the program does when it opens one (a local SQLite file is copied beside
//            itself first)
//   zerdo-db recount (same options): compares the counts by class the statistics read with what
//            the rows give, makes every one that differs right and prints what differed
// The PostgreSQL password: standard input with --password-stdin, else PGPASSWORD, else PostgreSQL's
// password file; without one a server that asks for it is refused, naming these.

#include "uClassCounts.h"
#include "uSchema.h"
#include "uToolArgs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Creates, or upgrades, a library database."));
    cli.addHelpOption();
    cli.addPositionalArgument(QStringLiteral("command"), QStringLiteral("create, version, upgrade or recount"));
    const TToolDbArgs dbArgs(cli);
    cli.process(app);

    const QString command = cli.positionalArguments().value(0);
    if (command != u"create" && command != u"version" && command != u"upgrade" && command != u"recount")
        cli.showHelp(2);
    TDbParams p;
    QString error;
    TDbConnection conn;
    bool ok = dbArgs.params(cli, &p, &error);
    if (ok && command == u"version") {
        ok = conn.open(p, &error);
        if (ok)
            std::printf("%d\n", TSchema::InstalledVersion(conn));
    } else if (ok && command == u"recount") {
        ok = conn.open(p, &error);
        const int version = ok ? TSchema::InstalledVersion(conn) : -1;
        if (ok && version != TSchema::Version) {
            error = version < 0
                        ? QStringLiteral("no library database")
                        : QStringLiteral("the database has schema version %1, this program's is %2: upgrade it first")
                              .arg(version)
                              .arg(TSchema::Version);
            ok = false;
        } else if (ok) {
            try {
                const QList<TClassCountDifference> differed = TClassCounts::Recount(conn);
                for (const TClassCountDifference& d : differed)
                    std::printf("%s\n", qPrintable(TClassCounts::Describe(d)));
                std::printf(differed.isEmpty() ? "the counts by class equal the rows\n"
                                               : "%lld counts by class differed from the rows and were made again\n",
                            static_cast<long long>(differed.size()));
            } catch (const EDbError& e) {
                error = e.message();
                ok = false;
            }
        }
    } else if (ok && command == u"upgrade") {
        ok = conn.open(p, &error);
        const int before = ok ? TSchema::InstalledVersion(conn) : -1;
        if (ok && before < 0) {
            error = QStringLiteral("no library database");
            ok = false;
        } else if (ok && before > TSchema::Version) {
            error = QStringLiteral("the database has schema version %1, newer than this program's %2").arg(before).arg(TSchema::Version);
            ok = false;
        } else if (ok) {
            QString copy;
            ok = UpgradeLibrary(conn, &copy, &error);
            if (ok && before == TSchema::Version)
                std::printf("schema version %d already\n", before);
            else if (ok)
                std::printf("upgraded from schema version %d to %d%s\n", before, TSchema::Version,
                            copy.isEmpty() ? "" : qPrintable(QStringLiteral("; the previous file is kept as %1").arg(copy)));
        }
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
