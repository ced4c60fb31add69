#pragma once

// A synthetic library for benchmarks and trials: reader types, readers, publishers, books,
// periodicals, loans (open, overdue, returned with fines) and reservations, consistent with
// each other (item state, borrower names and the readers' counters match the loans).

#include "uDbEngine.h"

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
};

class TLibraryGenerator {
public:
    TLibraryGenerator(TDbConnection& conn, const TGenOptions& options);
    // Fills the (new, seeded) database; `progress` gets a line per step.
    void Run(const std::function<void(const QString&)>& progress = {});

    // ISBN helpers of the generator (check digits computed here, independently of the catalogue).
    static QString Isbn13(std::uint64_t nineDigitsAfter978);
    static QString Isbn10Of(const QString& isbn13);

private:
    TDbConnection& m_conn;
    TGenOptions m_opt;
};
