/*
 * Holds the state of the fine desk for one item kind: the loaded reader, his returned loans with
 * an unpaid assessed fine, the chosen loan with the rate fixed when chosen, the days waived, and
 * the running total. loadReader fills reader and loans, and chooseLoan copies one loan and reads
 * the rate. waiveDays may lower the amount, and collect writes the payment. due, waived and
 * collected are computed on demand from the chosen loan's whole overdue days and that rate.
 * collect updates the row only if it is still as read, so a change made elsewhere shows up as a
 * conflict.
 */
#include "uFineRules.h"

#include "uPublic.h"

#include <QSqlQuery>

#include <cmath>

TFineRules::TFineRules(TDbConnection& db, const TItemKind& kind, const TSession& session)
    : m_db(db), m_kind(kind), m_session(session)
{
}

QList<TFineLoan> TFineRules::readLoans(const QString& readerCode)
{
    // Unpaid means what the desk refuses a loan on: not paid (false or never set) and a fine
    // assessed.
    const QString issue = m_kind.periodical ? QStringLiteral("b.Orderyear, b.PeriodNo") : QStringLiteral("NULL, NULL");
    // Binds the reader, the returned state and false for IsPay; loans whose ExceedFund is 0 are
    // left out, and the order by Id keeps list rows stable for chooseLoan.
    auto q = m_db.exec(QStringLiteral("SELECT a.Id, a.Code, b.Name, %1, a.BorrowDate, a.ReturnDate, a.ExceedDay, a.ExceedFund "
                                           "FROM %2 a LEFT JOIN %3 b ON a.Code = b.Code "
                                           "WHERE a.Rcode = ? AND a.State = ? AND (a.IsPay = ? OR a.IsPay IS NULL) "
                                           "AND a.ExceedFund <> 0 ORDER BY a.Id")
                                .arg(issue, m_kind.loanTable, m_kind.itemTable),
                            {readerCode, LoanState::Returned, false});
    QList<TFineLoan> loans;
    while (q.next()) {
        TFineLoan l;
        l.id = q.value(0).toLongLong();
        l.code = q.value(1).toString();
        l.name = q.value(2).toString();
        l.orderYear = q.value(3).toString();
        l.periodNo = q.value(4).toString();
        l.borrowDate = TDbConnection::toDate(q.value(5));
        l.returnDate = TDbConnection::toDate(q.value(6));
        // The raw value is kept for the guard in collect. exceedDay rounds half away from zero,
        // e.g. 2.5 becomes 3 and 2.4 becomes 2.
        l.exceedDayValue = q.value(7);
        l.hasDays = !l.exceedDayValue.isNull();
        l.exceedDay = l.hasDays ? std::llround(l.exceedDayValue.toDouble()) : 0;
        l.exceedFund = TMoney::fromVariant(q.value(8));
        loans.append(l);
    }
    return loans;
}

bool TFineRules::loadReader(const QString& code)
{
    // A blank code skips the query and ends with nothing loaded.
    const QString rc = code.trimmed();
    TFineReader r;
    QList<TFineLoan> loans;
    if (!rc.isEmpty()) {
        auto q = m_db.exec(QStringLiteral("SELECT Code, Name, Sax, SortCode, TelDay, Department FROM Readerinfo WHERE Code = ?"),
                                {rc});
        if (q.next()) {
            r.code = q.value(0).toString();
            r.name = q.value(1).toString();
            r.sax = q.value(2).toString();
            r.sortCode = q.value(3).toString();
            r.tel = q.value(4).toString();
            r.department = q.value(5).toString();
            r.loaded = true;
            loans = readLoans(r.code);
        }
    }
    // Nothing changes before every read has succeeded.
    unloadReader();
    // By now the previous reader, choice and total are gone, even when the new code is unknown.
    if (!r.loaded)
        return false;
    m_reader = r;
    m_loans = loans;
    return true;
}

void TFineRules::unloadReader()
{
    m_reader = TFineReader();
    m_loans.clear();
    resetChoice();
    // The total is emptied with the reader, so it always sums one reader's collections.
    m_hasTotal = false;
    m_total = TMoney();
}

void TFineRules::reloadLoans()
{
    if (!m_reader.loaded)
        return;
    // A current choice survives a reload; it is a copy, so it holds even if rows shift.
    m_loans = readLoans(m_reader.code);
}

void TFineRules::resetChoice()
{
    m_hasChoice = false;
    m_chosen = TFineLoan();
    m_rate = TMoney();
    m_hasWaived = false;
    m_waivedDays = 0;
}

bool TFineRules::chooseLoan(int index)
{
    // An out-of-range index returns false and keeps the current choice.
    if (index < 0 || index >= m_loans.size())
        return false;
    resetChoice();
    m_chosen = m_loans[index];
    m_hasChoice = true;
    // The rate in force now, not the one of the return.
    m_rate = m_session.params.finePerDay(m_kind);
    return true;
}

void TFineRules::clearChoice()
{
    resetChoice();
}

TMoney TFineRules::due() const
{
    // Example: 3 overdue days at 0.50 a day gives 1.50; with no days known, an empty amount.
    return hasDue() ? Fine(m_chosen.exceedDay, m_rate) : TMoney();
}

TOutcome TFineRules::waiveDays(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        m_hasWaived = false;
        m_waivedDays = 0;
        return TOutcome::ok();
    }
    bool ok = false;
    const qint64 days = t.toLongLong(&ok);
    // The bound is the chosen loan's overdue days, or 0 with nothing due, so then only "0" passes.
    // With 5 overdue days, "0" to "5" are accepted; "6", "-1" or "2.5" are refused and the earlier
    // waiver stays.
    const qint64 most = hasDue() ? m_chosen.exceedDay : 0;
    if (!ok || days < 0 || days > most)
        return TOutcome::refused(QStringLiteral("扣减天数不能超过逾期天数!"));
    m_hasWaived = true;
    m_waivedDays = days;
    return TOutcome::ok();
}

TMoney TFineRules::waived() const
{
    return m_hasWaived ? Fine(m_waivedDays, m_rate) : TMoney();
}

TMoney TFineRules::collected() const
{
    // Example: due 1.50 with 1 day waived at 0.50 gives 1.00. chooseLoan empties the waiver and
    // waiveDays caps it at the overdue days, so the result never drops below zero.
    return due() - waived();
}

TFineCollect TFineRules::collect()
{
    const auto refused = [](const QString& text) { return TFineCollect{TFineResult::Refused, TDecision::refusal(text)}; };
    // The checks run in order: reader, then choice, then a known number of days.
    if (!m_reader.loaded)
        return refused(QStringLiteral("会员卡号必须填写！"));
    if (!m_hasChoice)
        return refused(QStringLiteral("书籍编码必须填写！"));
    if (!hasDue())
        return refused(QStringLiteral("应罚金额不能为空或零！"));
    // Computed before the transaction; this amount replaces ExceedFund and is added to the total.
    const TMoney amount = collected();
    bool paid = false;
    try {
        TTransaction tx(m_db);
        // Only a loan still unpaid, of this reader and with the overdue days the amount was
        // computed from: another workstation may have taken the cash meanwhile.
        const int changed = m_db.execAffected(
            QStringLiteral("UPDATE %1 SET IsPay = ?, ExceedFund = %2 WHERE Id = ? AND Rcode = ? AND State = ? "
                           "AND (IsPay = ? OR IsPay IS NULL) AND %3")
                .arg(m_kind.loanTable, m_db.dialect().moneyParam(),
                     m_db.dialect().sameValue(QStringLiteral("ExceedDay"), TColumnKind::Double)),
            {true, amount.toSqlValue(), m_chosen.id, m_reader.code, LoanState::Returned, false, m_chosen.exceedDayValue});
        // One changed row means the guard held. Zero means the loan was paid or changed since it
        // was read, and the transaction is rolled back.
        paid = changed == 1;
        if (paid)
            tx.commit();
        else
            tx.rollback();
    } catch (const EDbError& e) {
        // On an engine error the choice is kept, so the operator can try again.
        return {TFineResult::Failed, TDecision::refusal(SaveFailedMessage(e))};
    }
    // The choice is emptied after both a collection and a conflict.
    resetChoice();
    if (!paid)
        return {TFineResult::Conflict, TDecision::refusal(QStringLiteral("此笔罚款已被收取或已更改,请重新选择!"))};
    // Only a successful collection adds to the total.
    m_total += amount;
    m_hasTotal = true;
    return {TFineResult::Collected, TDecision::notice(QStringLiteral("罚款成功!"))};
}
