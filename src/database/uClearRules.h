#pragma once

// The clearing of data in three scopes. The whole library and every loan are cleared in one
// transaction: every statement of such a scope commits together or not at all. A period's
// returned loans, a year's of a busy library among them, are cleared a short transaction at a
// time, so that the desks lend and return meanwhile and none waits long for it: what was
// cleared stays cleared when the clearing is cut short, and clearing the period again finishes
// it.

#include <QDate>

#include <functional>

class TDbConnection;

enum class TClearScope {
    All,      // the catalogue, the readers and every loan; operators, rights, parameters stay
    Loans,    // every loan; the items come back to the shelf and the readers hold nothing
    Period,   // returned loans of a period, except those with a fine still unpaid
};

// What a clearing did: the loans it deleted (a period's: those committed, also when it was cut
// short) and, of a period, the returned loans it kept because their fine is still unpaid.
struct TClearOutcome {
    qint64 cleared = 0;
    qint64 keptUnpaid = 0;
};

// The period proposed on show: to the last day of the month before the business date's, from
// 30 days before that.
QDate DefaultClearTo(const QDate& businessDate);
QDate DefaultClearFrom(const QDate& businessDate);

// The loans of a period cleared in one transaction, at most; fewer when a transaction of them
// takes longer than kClearingHoldsMs, so that the desks' saves wait for one no longer than a
// moment on the largest library.
inline constexpr int kClearedAtOnce = 2000;
inline constexpr int kClearingHoldsMs = 100;

// Runs the statements of `scope`; `progress` gets 0..100 at the steps (a period's clearing: 40
// once it has read which loans it clears, then after each transaction's deletes (of at least
// one loan) and before it commits the share of the period's loans done so far, below 100; 100
// once everything is committed). An engine error rolls back the transaction it met and throws
// EDbError; *done (may be null) tells what was done until then, and at the end. `atOnce`: the
// loans of a period a transaction clears at most.
void ClearData(TDbConnection& conn, TClearScope scope, const QDate& from, const QDate& to,
               const std::function<void(int)>& progress = {}, TClearOutcome* done = nullptr,
               int atOnce = kClearedAtOnce);

// What the clearing window says when a clearing of `scope` succeeded, or failed (`failed`) after
// what `done` tells: "清理成功!", and for a period how many loans went and how many stayed.
QString ClearedMessage(TClearScope scope, const TClearOutcome& done, bool failed);
