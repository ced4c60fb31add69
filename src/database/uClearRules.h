#pragma once

// The clearing of data in three scopes, in one transaction: every statement of a scope commits
// together or not at all.

#include <QDate>

#include <functional>

class TDbConnection;

enum class TClearScope {
    All,      // the catalogue, the readers and every loan; operators, rights, parameters stay
    Loans,    // every loan; the items come back to the shelf and the readers hold nothing
    Period,   // returned loans of a period, except those with a fine still unpaid
};

// The period proposed on show: to the last day of the month before the business date's, from
// 30 days before that.
QDate DefaultClearTo(const QDate& businessDate);
QDate DefaultClearFrom(const QDate& businessDate);

// Runs the statements of `scope` in one transaction; `progress` gets 0..100 at the steps (a
// period's clearing: 40 before its deletes, 70 after them, before they commit; 100 once
// committed). An engine error rolls everything back and throws EDbError.
void ClearData(TDbConnection& conn, TClearScope scope, const QDate& from, const QDate& to,
               const std::function<void(int)>& progress = {});
