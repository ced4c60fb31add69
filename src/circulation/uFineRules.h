#pragma once

// Collecting overdue fines at the fine desk, without widgets: the reader and his returned loans
// whose fine is unpaid (exactly what the circulation desk refuses a loan on), the fine of the
// chosen loan at the current daily rate, the days waived, and the collection of one loan.
// Books and periodicals differ only by their item kind.
//
// Refusals and the outcome of a collection come back as decisions (uDecision.h) that the window
// says. Reads throw EDbError and then leave the state as it was; the window shows the engine's
// text.

#include "uCirculation.h"
#include "uDbEngine.h"
#include "uDecision.h"
#include "uMoney.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

// The reader shown at the fine desk.
struct TFineReader {
    QString code;
    QString name;
    QString sax;
    QString sortCode;
    QString tel;
    QString department;
    bool loaded = false;
};

// A returned loan with an unpaid fine.
struct TFineLoan {
    qint64 id = 0;
    QString code;
    QString name;
    QString orderYear;        // periodicals only
    QString periodNo;         // periodicals only
    QDate borrowDate;
    QDate returnDate;
    bool hasDays = false;     // ExceedDay is not null
    qint64 exceedDay = 0;     // whole overdue days
    QVariant exceedDayValue;  // ExceedDay as read: the collection expects it unchanged
    TMoney exceedFund;        // the fine assessed at the return
};

enum class TFineResult {
    Collected,   // the loan is paid; the list is to be read again (reloadLoans)
    Refused,     // nothing to collect yet
    Conflict,    // another workstation paid or changed the loan first (the list is to be read again)
    Failed,      // the engine failed; nothing was written, the choice is kept
};

// What a collection did, and what the desk says: "罚款成功!" or why not.
struct TFineCollect {
    TFineResult result = TFineResult::Refused;
    TDecision decision;
};

class TFineRules {
public:
    // The desk works on `session` (not owned, read at each call): a choice takes the daily rate
    // of the library's parameters in force.
    TFineRules(TDbConnection& db, const TItemKind& kind, const TSession& session);
    TFineRules(TDbConnection& db, const TItemKind& kind, TSession&& session) = delete;

    const TItemKind& kind() const { return m_kind; }

    // Loads the reader and his unpaid fines; the choice and the total are emptied. False for an
    // unknown code: nothing is loaded then (no message).
    bool loadReader(const QString& code);
    // The reader box was edited: neither the reader nor the loan stays loaded.
    void unloadReader();
    // Reads the reader's unpaid fines again.
    void reloadLoans();

    const TFineReader& reader() const { return m_reader; }
    const QList<TFineLoan>& loans() const { return m_loans; }

    // Chooses the loan of a list row at the current rate; the days waived are emptied.
    bool chooseLoan(int index);
    void clearChoice();
    bool hasChoice() const { return m_hasChoice; }
    const TFineLoan& chosen() const { return m_chosen; }

    // The daily rate of the choice (the current rate of the item kind, whether fines are
    // switched on or not).
    TMoney rate() const { return m_rate; }
    // A fine is due when a loan is chosen and its overdue days are known.
    bool hasDue() const { return m_hasChoice && m_chosen.hasDays; }
    TMoney due() const;

    // The days waived as typed: empty for none, else whole days from 0 to the overdue days.
    // Anything else is refused and leaves the days waived as they were.
    TOutcome waiveDays(const QString& text);
    bool hasWaived() const { return m_hasWaived; }
    qint64 waivedDays() const { return m_waivedDays; }
    TMoney waived() const;
    // What the reader pays for the chosen loan: due less waived.
    TMoney collected() const;

    // The sum collected from the loaded reader; empty until the first collection.
    bool hasTotal() const { return m_hasTotal; }
    TMoney total() const { return m_total; }

    // Collects the fine of the chosen loan for the loaded reader in one transaction.
    TFineCollect collect();

    // Fine of `days` overdue days at `rate` per day.
    static TMoney Fine(qint64 days, TMoney rate) { return rate * days; }

private:
    QList<TFineLoan> readLoans(const QString& readerCode);
    void resetChoice();

    TDbConnection& m_db;
    const TItemKind& m_kind;
    const TSession& m_session;
    TFineReader m_reader;
    QList<TFineLoan> m_loans;
    bool m_hasChoice = false;
    TFineLoan m_chosen;
    TMoney m_rate;
    bool m_hasWaived = false;
    qint64 m_waivedDays = 0;
    bool m_hasTotal = false;
    TMoney m_total;
};
