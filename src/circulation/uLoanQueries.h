#pragma once

// The statements of the circulation queries: loans, returns and fines, loans by operator, the
// overdue and due lists, the rankings of readers and items, and the day lists. Each condition
// dialog hands its terms over as a TLoanTerms; the windows run the statements a page at a time.

#include "uDbEngine.h"
#include "uSearchText.h"
#include "uSqlDataSet.h"

#include <QDate>
#include <QString>

// The terms of a condition dialog; empty texts are left out.
struct TLoanTerms {
    enum TState { AllStates, OpenOnly, ReturnedOnly };
    QDate from;
    QDate to;
    QString reader;       // part of the reader's code
    QString item;         // part of the item's code
    QString isbn;         // any written form of the ISBN
    QString department;   // the reader's department, whole
    QString oper;         // part of the operator's name
    TState state = AllStates;
};

// The query windows of the loan views.
enum class TLoanQueryKind {
    Loans,      // loans by loan date, reader, item, ISBN, department and state
    Returns,    // returned loans by return date, reader, department and item
    Operator    // loans by loan date, operator and item
};

// The day lists.
enum class TDayList { In, Borrow, Lent, Reject };

class TLoanQueries {
public:
    // The condition of a query window's dialog, its terms in the dialog's order: dates always,
    // then each filled box.
    static TSqlCondition Condition(const TDbDialect& d, TLoanQueryKind kind, bool periodical, const TLoanTerms& terms);
    // The first filled box longer than every column it is looked up in (the reader's and the
    // item's code, the department, the operator), which no loan can match; nothing refused when
    // the terms may be searched (TSearchText). The boxes are counted in this order: reader,
    // item, ISBN, department, operator.
    static TSearchText::TRefusal TermsRefusal(bool periodical, const TLoanTerms& terms);
    // Loans made from `from` to `to` (both days included), in `column` (BorrowDate).
    static TSqlCondition PeriodCondition(const TDbDialect& d, const QDate& from, const QDate& to,
                                         const QString& column = QStringLiteral("BorrowDate"));
    // "借书日期: 从2026-06-01 到 2026-06-15" (prefix "借书日期: 从").
    static QString PeriodCaption(const QString& prefix, const QDate& from, const QDate& to);
    static QString CaptionPrefix(TLoanQueryKind kind);

    // The rows of a query window for its condition. `ticked` is the window's check box: loans
    // of items with a reservation (Loans), returns whose fine is unpaid (Returns).
    static TPagedStatement LoanStatement(bool periodical, TLoanQueryKind kind, const TSqlCondition& condition,
                                         bool ticked = false);
    // Open loans due before `date` (overdue) or on it (`dueOn`), by due date.
    static TPagedStatement DueStatement(const TDbDialect& d, bool periodical, const QDate& date, bool dueOn);
    // One day's list.
    static TPagedStatement DayStatement(const TDbDialect& d, bool periodical, TDayList list, const QDate& date);

    // The ranking minimums, bound, the loans minimum first (a reader's periodical ranking tests
    // the periodical overdue counter).
    static TSqlCondition ReaderMinimums(bool periodical, int minLoans, int minOverdue);
    static TSqlCondition ItemMinimum(int minLoans);
    // The rankings: every reader (item) meeting the minimums with its loans of the period,
    // OrderId its place by those loans, most first. Readers of as many loans rank by the items
    // they hold now, most first; a missing count is 0 and the last ties go by code, alike on
    // both engines.
    static TPagedStatement ReaderRanking(bool periodical, const TSqlCondition& period, const TSqlCondition& minimums);
    static TPagedStatement ItemRanking(bool periodical, const TSqlCondition& period, const TSqlCondition& minimum);
};
