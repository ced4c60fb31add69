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
    TGenOptions o;
    struct Count {
        QCommandLineOption option;
        int* value;
    };
    QList<Count> counts{
        {{QStringLiteral("books"), QStringLiteral("Book copies."), QStringLiteral("n")}, &o.books},
        {{QStringLiteral("magazines"), QStringLiteral("Periodical copies."), QStringLiteral("n")}, &o.magazines},
        {{QStringLiteral("readers"), QStringLiteral("Readers."), QStringLiteral("n")}, &o.readers},
        {{QStringLiteral("loans"), QStringLiteral("Book loans."), QStringLiteral("n")}, &o.loans},
        {{QStringLiteral("magazine-loans"), QStringLiteral("Periodical loans."), QStringLiteral("n")}, &o.magazineLoans},
        {{QStringLiteral("reservations"), QStringLiteral("Reservations."), QStringLiteral("n")}, &o.reservations},
        {{QStringLiteral("publishers"), QStringLiteral("Publishers."), QStringLiteral("n")}, &o.publishers},
    };
    for (const Count& c : counts)
        cli.addOption(c.option);
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Business date the data leads up to."), QStringLiteral("date"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("n"));
    cli.addOptions({date, seed});
    cli.process(app);

    for (const Count& c : counts)
        if (cli.isSet(c.option))
            *c.value = std::max(0, cli.value(c.option).toInt());
    if (cli.isSet(date))
        o.businessDate = QDate::fromString(cli.value(date), Qt::ISODate);
    if (cli.isSet(seed))
        o.seed = cli.value(seed).toULongLong();
    if (!o.businessDate.isValid()) {
        std::fprintf(stderr, "zerdo-gen: --date must be yyyy-MM-dd\n");
        return 2;
    }

    TDbParams p;
    QString error;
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
            std::printf("[%7.1f s] %s\n", double(total.elapsed()) / 1000.0, qPrintable(s));
            std::fflush(stdout);
        });
    } catch (const EDbError& e) {
        std::fprintf(stderr, "zerdo-gen: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
