#pragma once

// A synthetic library for benchmarks and trials: reader types, readers, publishers, books,
// periodicals, loans (open, overdue, returned with fines) and reservations, consistent with
// each other (item state, borrower names and the readers' counters match the loans).

#include "uDbEngine.h"

#include <QCommandLineParser>
#include <QDate>

#include <cstdint>
#include <functional>

struct TGenOptions {
    int books = 1000000;          // book copies
    int magazines = 100000;       // periodical copies
    int readers = 100000;
    int publishers = 600;
    int loans = 3000000;          // book loans, open and returned
    int magazineLoans = 100000;
    double openShare = 0.02;      // share of the loans that are still open
    int reservations = 20000;
    QDate businessDate = QDate::currentDate();
    std::uint64_t seed = 20261212;
    // The rows through the program's bound statements instead of the engine's bulk interface:
    // slower, the reference the bulk load is checked against.
    bool boundStatements = false;
};

// The generator's command-line options: the counts, --date and --seed.
class TGenArgs {
public:
    explicit TGenArgs(QCommandLineParser& cli);
    // False (with the reason) when --date is not a date; without it the date is today.
    bool options(const QCommandLineParser& cli, TGenOptions* out, QString* error) const;

private:
    struct Count {
        QCommandLineOption option;
        int TGenOptions::*value;
    };
    QList<Count> m_counts;
    QCommandLineOption m_date, m_seed;
};

class TLibraryGenerator {
public:
    TLibraryGenerator(TDbConnection& conn, const TGenOptions& options);
    // Fills the (new, seeded) database; `progress` gets a line per step.
    void Run(const std::function<void(const QString&)>& progress = {});

    // The engine settings of a bulk load into a database nobody else uses yet, and back to
    // those of everyday use with the planner's statistics of what was loaded.
    static void BeginBulkLoad(TDbConnection& conn);
    static void EndBulkLoad(TDbConnection& conn);

    // ISBN helpers of the generator (check digits computed here, independently of the catalogue).
    static QString Isbn13(std::uint64_t nineDigitsAfter978);
    static QString Isbn10Of(const QString& isbn13);

private:
    TDbConnection& m_conn;
    TGenOptions m_opt;
};
