#pragma once

// The counts by class the rows give, worked out here from the rows themselves (read plainly and
// counted in C++, apart from the SQL the database keeps its counts by), beside the counts the
// database keeps: both as sorted lines of text, one per count that is not zero, class numbers in
// lower case, so that a test compares them whole and a difference reads plainly.

#include "uClassCounts.h"
#include "uDbEngine.h"
#include "uItemKind.h"

#include <QMap>
#include <QStringList>

#include <array>
#include <cmath>
#include <tuple>
#include <utility>

struct TCountedTables {
    const char* items;
    const char* loans;
};
inline constexpr TCountedTables kCountedTables[] = {{"Bookinfo", "Borrowinfo"}, {"Magzinfo", "Borrowinfo1"}};

namespace classcountcheck {

// Copies and prices (ten-thousandths) by state: in the library, on loan, written off.
using TCopies = std::array<qint64, 6>;
using TLoans = std::pair<qint64, qint64>;   // loans, returned

inline QString copiesLine(const QString& items, const QString& sortCode, const TCopies& c)
{
    return QStringLiteral("%1 %2 copies %3 %4 %5 price %6 %7 %8")
        .arg(items, sortCode)
        .arg(c[0])
        .arg(c[1])
        .arg(c[2])
        .arg(c[3])
        .arg(c[4])
        .arg(c[5]);
}

inline QString loansLine(const QString& loans, const char* by, const QDate& date, const QString& sortCode,
                         const TLoans& l)
{
    return QStringLiteral("%1 %2 %3 %4 loans %5 returned %6")
        .arg(loans, QLatin1String(by), date.toString(Qt::ISODate), sortCode)
        .arg(l.first)
        .arg(l.second);
}

inline bool zero(const TCopies& c)
{
    for (const qint64 v : c)
        if (v != 0)
            return false;
    return true;
}

}   // namespace classcountcheck

// What the rows give: each item with a class number is a copy of its state and price (none, or
// one beyond a billion either way, counts 0; ten-thousandths rounded half away from zero); each
// loan (open or returned, with a date) of an item with a class number counts under it, by its
// month and its day.
inline QStringList CountsFromRows(TDbConnection& db)
{
    using namespace classcountcheck;
    QStringList out;
    for (const TCountedTables& k : kCountedTables) {
        const QString items = QLatin1String(k.items), loans = QLatin1String(k.loans);
        QMap<QString, QString> classOf;   // item code in lower case -> its class number
        QMap<QString, TCopies> copies;
        for (auto q = db.exec(QStringLiteral("SELECT Code, SortCode, IsOut, BookPrice FROM %1").arg(items));
             q.next();) {
            if (q.isNull(1))
                continue;
            const QString sortCode = q.value(1).toString().toLower();
            if (!q.isNull(0))
                classOf.insert(q.value(0).toString().toLower(), sortCode);
            const QString isOut = q.value(2).toString();
            const int state = isOut == ItemState::OnLoan ? 1 : isOut == ItemState::WrittenOff ? 2 : 0;
            const double price = q.value(3).toDouble();
            TCopies& c = copies[sortCode];
            c[state] += 1;
            c[3 + state] += !q.isNull(3) && price > -1e9 && price < 1e9 ? std::llround(price * 10000) : 0;
        }
        QMap<std::pair<QDate, QString>, TLoans> months, days;
        for (auto q = db.exec(QStringLiteral("SELECT Code, State, BorrowDate FROM %1").arg(loans)); q.next();) {
            const QString state = q.value(1).toString();
            const QDate date = TDbConnection::toDate(q.value(2));
            const auto item = classOf.constFind(q.value(0).toString().toLower());
            if ((state != LoanState::Open && state != LoanState::Returned) || !date.isValid()
                || item == classOf.constEnd())
                continue;
            const int returned = state == LoanState::Returned ? 1 : 0;
            for (auto* counts : {&months, &days}) {
                TLoans& l = (*counts)[{counts == &months ? QDate(date.year(), date.month(), 1) : date, *item}];
                l.first += 1;
                l.second += returned;
            }
        }
        for (auto c = copies.cbegin(); c != copies.cend(); ++c)
            if (!zero(c.value()))
                out << copiesLine(items, c.key(), c.value());
        for (const auto& [counts, by] : {std::pair{&months, "month"}, std::pair{&days, "day"}})
            for (auto l = counts->cbegin(); l != counts->cend(); ++l)
                out << loansLine(loans, by, l.key().first, l.key().second, l.value());
    }
    out.sort();
    return out;
}

// What the database keeps, in the same lines.
inline QStringList CountsKept(TDbConnection& db)
{
    using namespace classcountcheck;
    QStringList out;
    for (const TCountedTables& k : kCountedTables) {
        const QString items = QLatin1String(k.items), loans = QLatin1String(k.loans);
        QStringList columns;
        for (const TCountedState s : {TCountedState::InLibrary, TCountedState::OnLoan, TCountedState::WrittenOff})
            columns << TClassCounts::CopiesColumn(s);
        for (const TCountedState s : {TCountedState::InLibrary, TCountedState::OnLoan, TCountedState::WrittenOff})
            columns << TClassCounts::PriceColumn(s);
        QMap<QString, TCopies> copies;
        for (auto q = db.exec(QStringLiteral("SELECT SortCode, %1 FROM %2")
                                  .arg(columns.join(QStringLiteral(", ")), TClassCounts::HoldingsTable(items)));
             q.next();) {
            TCopies& c = copies[q.value(0).toString().toLower()];
            for (int i = 0; i < 6; ++i)
                c[size_t(i)] += q.value(1 + i).toLongLong();
        }
        for (auto c = copies.cbegin(); c != copies.cend(); ++c)
            if (!zero(c.value()))
                out << copiesLine(items, c.key(), c.value());
        for (const auto& [table, by, key] : {std::tuple{TClassCounts::LoansTable(loans), "month", "Month"},
                                             std::tuple{TClassCounts::DayLoansTable(loans), "day", "Day"}}) {
            QMap<std::pair<QDate, QString>, TLoans> counts;
            for (auto q = db.exec(
                     QStringLiteral("SELECT %1, SortCode, Loans, Returned FROM %2").arg(QLatin1String(key), table));
                 q.next();) {
                TLoans& l = counts[{TDbConnection::toDate(q.value(0)), q.value(1).toString().toLower()}];
                l.first += q.value(2).toLongLong();
                l.second += q.value(3).toLongLong();
            }
            for (auto l = counts.cbegin(); l != counts.cend(); ++l)
                if (l.value() != TLoans{0, 0})
                    out << loansLine(loans, by, l.key().first, l.key().second, l.value());
        }
    }
    out.sort();
    return out;
}
