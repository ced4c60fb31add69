#pragma once

// The session a run works in: the business date, the operator logged in and the library's
// parameters. The main window owns it and hands it (or the one value they need) to the rules it
// calls; no rule reads it from anywhere else. Tests build the session they need.

#include "uMoney.h"

#include <QDate>
#include <QString>

struct TItemKind;

// The library's parameters (the AcctInfo row) as the rules and windows use them.
struct TLibraryParams {
    QString corpName;              // library name
    TMoney bookFinePerDay;         // fine per overdue day, books
    TMoney magzFinePerDay;         // fine per overdue day, periodicals
    bool fineEnabled = false;      // overdue fines are charged
    bool overdueWarning = false;   // overdue lists at start-up
    bool repeatBorrowWarning = false;
    int newBookDays = 30;          // days a book counts as new

    // The daily fine of an item kind (whether fines are switched on or not).
    TMoney finePerDay(const TItemKind& kind) const;

    bool operator==(const TLibraryParams&) const = default;
};

struct TSession {
    QDate businessDate;            // the working date confirmed at start-up
    QString operatorCode;          // SystemUser.UseCode of the operator; empty before login
    QString operatorName;          // SystemUser.UseName of the operator
    QString loginPassword;         // the stored password hash accepted at login (empty: none)
    TLibraryParams params;

    // An operator's code and name were changed: the session follows when it is the operator
    // logged in.
    void operatorChanged(const QString& originalCode, const QString& code, const QString& name);
};
