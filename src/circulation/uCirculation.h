#pragma once

// The circulation rules of the two desks, without widgets: loading a reader and refusing one
// who may not be served, the scans of the three modes with their checks, the work list, fines
// on the business date and the saves. Books and periodicals differ only by their descriptor.
//
// The rules show nothing: a refusal, a warning, a question or the notice of a save comes back
// as a decision (uDecision.h) that the desk window says, calling a scan again with the answer of
// a question; the window reads the result to clear or focus its boxes.

#include "uDbEngine.h"
#include "uDecision.h"
#include "uItemKind.h"
#include "uMoney.h"
#include "uSession.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

enum class TDeskMode { Borrow, Renew, Return };

// One line of a desk's work list.
struct TWorkLine {
    QString code;
    QString rcode;
    QString state;            // 未还 loaded; 新借, 预约, 续借, 新还 new
    QDate borrowDate;
    QDate returnDate;         // due date; the return date once returned
    QDate renewDate;
    int renewTimes = 0;
    double exceedDay = 0;
    TMoney exceedFund;
    QVariantMap item;         // item columns (Name, BookPrice, Publisher, ...), keys as in TItemKind::itemColumns

    // A value by work-list field name, in any letter case (for the grid).
    QVariant value(const QString& field) const;
};

// The reader shown at the desk.
struct TDeskReader {
    QString code;
    QString name;
    QString sortCode;
    QString department;
    QString photo;            // picture file
    int onLoan = 0;
    double deposit = 0;
    bool loaded = false;
    // Only the code is known: the row of the reader of a loan scanned for return is gone
    // (deleted, or its code changed). Such a bill returns that code's loans and nothing else.
    bool missing = false;
};

// What a scan or a double-click did, for the desk's boxes.
enum class TScanResult {
    Added,        // a line was added or changed
    Ignored,      // nothing to do (already in the list, picker closed); the item box is emptied
    Refused,      // refused (the decision says why); the item box is emptied
    RefusedFocus, // refused (the decision says why); the item box is emptied and takes the focus
};

// What a borrow scan is allowed when it is called again with the answer of its question.
enum TDeskConsent : unsigned {
    dcReserve = 1u << 0,     // "……是否预约？" answered Yes: the copy on loan is reserved
    dcLendAgain = 1u << 1,   // "这本书已经借过了,是否再借一次？" answered OK: it is lent again
};

// What a scan or a double-click did and what the desk says about it: nothing, a refusal, a
// warning (the scan went on), or a question. After a question the result is what the act
// comes to when the answer ends it (Ignored); an answer that consents calls processCode again
// with `code` and the consents given so far.
struct TScanStep {
    TScanResult result = TScanResult::Ignored;
    TDecision decision;
    QString code;   // a question: the item the scan is asked again for
};

// The lookups of a desk's scans, one index each. The values they take are given in order.
namespace TDeskScanSql {
// The item of a code with the columns of a work line: code.
QString ItemByCode(const TItemKind& kind);
// The copies of an ISBN, by code (the desk reads the first two): ISBN.
QString ItemsByIsbn(const TItemKind& kind, const TDbDialect& d);
// The open loan of an item: code, LoanState::Open.
QString OpenLoanByCode(const TItemKind& kind);
// The first two open loans of the copies of an ISBN, by item code: ISBN, LoanState::Open.
QString OpenLoansByIsbn(const TItemKind& kind, const TDbDialect& d);
// The reader of the first reservation of an item: code, LoanState::Reserved.
QString EarliestReservation(const TItemKind& kind, const TDbDialect& d);
// The reader's open loans of an item: code, reader, LoanState::Open.
QString ReaderLoanCount(const TItemKind& kind);

// The writes of a save whose loan state is written into the statement rather than bound: with
// a state bound, SQLite compiles the statement again at every run (to see whether a partial
// index of the loans in that state serves it), and with it every trigger the write fires. The
// states are the program's own words.
// The reader's reservation of an item dropped: reader, code.
QString DropReservation(const TItemKind& kind);
// An open loan of the reader returned: state, return date, days over, fine, code, reader.
QString ReturnLoan(const TItemKind& kind, const TDbDialect& d);
} // namespace TDeskScanSql

class TDeskRules {
public:
    // The desk works on `session` (not owned, read at each call): the business date dates the
    // loans and counts the overdue days, the operator signs the rows a save writes, the
    // library's parameters give the fines.
    TDeskRules(TDbConnection& db, const TItemKind& kind, const TSession& session);
    TDeskRules(TDbConnection& db, const TItemKind& kind, TSession&& session) = delete;

    const TItemKind& kind() const { return m_kind; }
    TDeskMode mode() const { return m_mode; }
    QString tableCode() const;
    // Switches the mode and clears the desk.
    void setMode(TDeskMode mode);

    // Empties the reader, the limits' display and the work list.
    void clear();

    // Loads the reader and the work list of the mode. Not done when the reader is unknown (the
    // reader is cleared, nothing to say) or refused (the refusal; the reader is cleared).
    TOutcome loadReader(const QString& code);

    // Processes a scanned or typed item code (or ISBN) in the current mode; `consent` holds the
    // consents (TDeskConsent) the librarian's answers gave to the questions of this scan.
    TScanStep processCode(const QString& text, unsigned consent = 0);
    // A whole scan: `say` is handed each decision; for a question it returns the consents its
    // answer gives (0 ends the scan as the rule said), and the scan is processed again with all
    // the consents given so far.
    TScanResult scan(const QString& text, const std::function<unsigned(const TDecision&)>& say);
    // The double-click on a line: due date of a new loan (borrow, through pickDueDate; a date
    // before the loan date is refused and the line keeps its date), renew or return of that line.
    TScanStep activateLine(int index);

    // Removes a line; a new loan gives its place back to the limit and the total.
    void deleteLine(int index);
    // Changes the due date of a new loan line. False, and the line keeps its date, for a date
    // before the line's loan date (see DueBeforeLoanMessage), an invalid one or another line.
    bool setDueDate(int index, const QDate& due);
    // The refusal of a due date before the loan date.
    static QString DueBeforeLoanMessage(const QDate& due, const QDate& borrowed);

    // May the work list be saved (else the refusal).
    TOutcome checkSave() const;
    // Saves the work list of the mode in one transaction and clears the desk; the notice says
    // what was saved. Not done: the refusal says why, nothing was written and the desk is as it
    // was.
    TOutcome save();

    // State for the window.
    const TDeskReader& reader() const { return m_reader; }
    const QList<TWorkLine>& lines() const { return m_lines; }
    bool hasUnsavedLines() const { return !m_lines.isEmpty(); }
    int total() const { return m_total; }
    int ceQty() const { return m_ceQty; }
    int loanCount() const { return m_loanCount; }
    int limitDay() const { return m_limitDay; }
    int renewTime() const { return m_renewTime; }
    bool isLimit() const { return m_isLimit; }
    // Codes of the items the last successful return saved (to show their reservations).
    const QStringList& lastReturnedCodes() const { return m_lastReturned; }
    // Whether a reader waits for one of the items the last return saved.
    bool returnedItemsHaveReservations();

    // Pickers the window supplies: given the typed text, the chosen item code or empty.
    std::function<QString(const QString& preset)> pickItem;        // several copies matched
    std::function<QString(const QString& preset)> pickOnLoanItem;  // several loans matched
    // The due-date calendar of a borrow line: the proposed date in, the chosen date out
    // (invalid when closed without a choice).
    std::function<QDate(const QDate& current)> pickDueDate;

    // Fine of a loan returned on the business date.
    static double OverdueDays(const QDate& due, const QDate& returned);
    TMoney fineFor(double days) const;

private:
    struct TItemRow {
        bool found = false;
        QString code;
        QString isLimit;
        QString isOut;
        QVariantMap values;
    };
    void clearReader();
    TOutcome refuseReader(const QString& message);
    void resetLimits();
    void loadWorkList();
    TItemRow readItem(const QString& code);
    int indexOf(const QString& code) const;
    void sortLines();
    QString earliestReservationReader(const QString& code);
    // The borrower of a loan scanned for return whose reader row is gone: loaded by its code
    // alone, with the warning in *step.
    bool loadMissingReader(const QString& code, TScanStep* step);
    // The open loan of a scanned code or ISBN (several copies: the on-loan picker chooses).
    // False with *step set when there is none or nothing was chosen.
    bool findOpenLoan(const QString& text, const QString& notFoundMessage, QString* code, QString* reader,
                      TScanStep* step);
    // The work line of a scanned item on loan: to the loaded reader, or, with none loaded, to
    // whoever has it (whose card is loaded then). -1 with *step set when the scan goes no
    // further; else *step may hold a warning to say with what the scan does.
    int loanedLine(const QString& text, const QString& notLentMessage, TScanStep* step);

    TScanStep addBorrowLine(QString x, unsigned consent);
    TScanStep addRenewLine(const QString& x);
    TScanStep addReturnLine(const QString& x);
    TScanStep renewLine(int index, bool fromScan);
    void returnLine(int index);

    // Inside the save's transaction, before anything is written: the reader's row, locked,
    // is still as the bill needs it.
    void lockReader();
    // Inside the save's transaction: the rows of the bill's items, locked in the order of their
    // codes, so that two bills over the same items wait for each other instead of deadlocking.
    void lockItems();
    // A counter update of the reader's row, which must change exactly that row.
    void updateReader(const QString& sql, const QVariantList& values);
    QString readerGoneMessage() const;
    void saveBorrow();
    void saveRenew();
    void saveReturn();
    static void require(int affected, const QString& message);

    TDbConnection& m_db;
    const TItemKind& m_kind;
    const TSession& m_session;
    TDeskMode m_mode = TDeskMode::Borrow;
    TDeskReader m_reader;
    QList<TWorkLine> m_lines;
    int m_total = 0;
    int m_loanCount = 0;
    int m_ceQty = 0;
    int m_limitDay = 0;
    int m_renewTime = 0;
    bool m_isLimit = false;
    QStringList m_lastReturned;
};
