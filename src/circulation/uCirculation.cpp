/*
 * Implements the circulation desk's rules apart from its window. TDeskScanSql supplies the item
 * and loan statements of an item kind, TWorkLine is one line of the desk's list, and TDeskRules
 * holds the mode, the loaded reader, the reader type's limits and the lines. A reader is loaded
 * first, then each scanned code goes through scan and processCode. That path may ask questions
 * through a callback and retry with the consent granted. save locks the reader and the items in
 * one transaction, rechecks for changes made elsewhere, writes the mode's bill, keeps the returned
 * codes and clears the desk.
 */
#include "uCirculation.h"

#include "uPubRoutines.h"
#include "uPublic.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// What a scan refused: the result for the desk's boxes and the refusal.
TScanStep refused(TScanResult result, const QString& text)
{
    // A refusal carries no code, so scan never processes it again.
    return {result, TDecision::refusal(text), {}};
}

TScanStep added()
{
    return {TScanResult::Added, {}, {}};
}

TScanStep ignored()
{
    return {TScanResult::Ignored, {}, {}};
}

// A save that found the database changed by another workstation since the scan.
class EDeskConflict : public std::runtime_error {
public:
    // what() gives a fixed text; the message for the user is kept in text.
    explicit EDeskConflict(const QString& message) : std::runtime_error("desk conflict"), text(message) {}
    QString text;
};

// Money as the desk prints it: no trailing zeros ("0.3", "12").
QString moneyText(TMoney m)
{
    // Four decimals, then trailing zeros and a bare point are chopped. "0.3000" becomes "0.3" and
    // "12.0000" becomes "12". Testing for the point stops the loop before "120" could lose its
    // zero.
    QString s = m.toString(4);
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s;
}

// New lines first (reservations, renewals, loans, returns), the reader's loaded loans last,
// as the text of the state sorts descending.
int stateRank(const QString& state)
{
    if (state == LoanState::Reserved) return 0;
    if (state == LoanState::Renewed) return 1;
    if (state == LoanState::NewLoan) return 2;
    if (state == LoanState::NewReturn) return 3;
    return 4;
}

bool sameCode(const QString& a, const QString& b)
{
    // Codes compare case-insensitively throughout the desk, so a code scanned in other case finds
    // its line.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString TDeskScanSql::ItemByCode(const TItemKind& kind)
{
    // The kind's item columns come after the three fixed ones. readItem reads them from index 3,
    // so the two orders must match.
    return QStringLiteral("SELECT Code, IsLimit, IsOut, %1 FROM %2 WHERE Code = ?")
        .arg(kind.itemColumns.join(QStringLiteral(", ")), kind.itemTable);
}

QString TDeskScanSql::ItemsByIsbn(const TItemKind& kind, const TDbDialect& d)
{
    // Without a row limit, which could make an engine walk every code in order to stop at the
    // second copy instead of looking the number up; the caller reads two rows at most.
    return QStringLiteral("SELECT Code FROM %1 WHERE %2 ORDER BY Code").arg(kind.itemTable, IsbnMatchSql(d, QStringLiteral("BookIsbn")));
}

QString TDeskScanSql::OpenLoanByCode(const TItemKind& kind)
{
    // Binds the code and then the state; callers read only the first row.
    return QStringLiteral("SELECT Code, Rcode FROM %1 WHERE Code = ? AND State = ?").arg(kind.loanTable);
}

QString TDeskScanSql::OpenLoansByIsbn(const TItemKind& kind, const TDbDialect& d)
{
    // From the copies of the ISBN to their loans, never the other way round: the loans are
    // millions, the copies of one ISBN a few.
    return d.limit(QStringLiteral("SELECT b.Code, b.Rcode FROM %1 k JOIN %2 b ON b.Code = k.Code "
                                  "WHERE %3 AND b.State = ? ORDER BY b.Code")
                       .arg(kind.itemTable, kind.loanTable, IsbnMatchSql(d, QStringLiteral("k.BookIsbn"))),
                   2);
}

QString TDeskScanSql::EarliestReservation(const TItemKind& kind, const TDbDialect& d)
{
    // Orders by reservation date, then by Id for reservations of the same date, and keeps one row:
    // the reader at the head of the queue for that copy.
    return d.limit(QStringLiteral("SELECT Rcode FROM %1 WHERE Code = ? AND State = ? ORDER BY BorrowDate, Id").arg(kind.loanTable), 1);
}

QString TDeskScanSql::ReaderLoanCount(const TItemKind& kind)
{
    return QStringLiteral("SELECT count(*) FROM %1 WHERE Code = ? AND Rcode = ? AND State = ?").arg(kind.loanTable);
}

QString TDeskScanSql::DropReservation(const TItemKind& kind)
{
    // The reserved state is written into the text. Only the reader and the code are bound, in that
    // order.
    return QStringLiteral("DELETE FROM %1 WHERE Rcode = ? AND Code = ? AND State = '%2'")
        .arg(kind.loanTable, LoanState::Reserved);
}

QString TDeskScanSql::ReturnLoan(const TItemKind& kind, const TDbDialect& d)
{
    // Only an open loan matches. A loan returned elsewhere since the scan updates 0 rows, which
    // saveReturn turns into a conflict. The fine's placeholder comes from the dialect.
    return QStringLiteral(
               "UPDATE %1 SET State = ?, ReturnDate = ?, ExceedDay = ?, ExceedFund = %2 WHERE Code = ? AND Rcode = ? AND State = '%3'")
        .arg(kind.loanTable, d.moneyParam(), LoanState::Open);
}

// ---------------------------------------------------------------------------------------------

QVariant TWorkLine::value(const QString& field) const
{
    // The fixed fields match case-insensitively, by their lower-case names. Any other name is
    // looked up, also case-insensitively, among the item values, and an unknown name gives an
    // invalid QVariant.
    const QString f = field.toLower();
    if (f == u"code") return code;
    if (f == u"rcode") return rcode;
    if (f == u"state") return state;
    if (f == u"borrowdate") return DateValue(borrowDate);
    if (f == u"returndate") return DateValue(returnDate);
    if (f == u"renewdate") return DateValue(renewDate);
    if (f == u"renewtimes") return renewTimes;
    if (f == u"exceedday") return exceedDay;
    if (f == u"exceedfund") return exceedFund.toDouble();
    for (auto it = item.constBegin(); it != item.constEnd(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// ---------------------------------------------------------------------------------------------

TDeskRules::TDeskRules(TDbConnection& db, const TItemKind& kind, const TSession& session)
    : m_db(db), m_kind(kind), m_session(session)
{
}

QString TDeskRules::tableCode() const
{
    // Return mode, and any other value, falls through to returnCode.
    switch (m_mode) {
    case TDeskMode::Borrow: return m_kind.borrowCode;
    case TDeskMode::Renew: return m_kind.renewCode;
    case TDeskMode::Return: break;
    }
    return m_kind.returnCode;
}

void TDeskRules::setMode(TDeskMode mode)
{
    // Asking for renewal on a kind that cannot renew keeps the current mode. The desk is cleared
    // either way.
    m_mode = (mode == TDeskMode::Renew && !m_kind.canRenew) ? m_mode : mode;
    clear();
}

void TDeskRules::clear()
{
    clearReader();
    // clearReader keeps m_total, the count that save reports; clear drops it as well.
    m_total = 0;
}

void TDeskRules::clearReader()
{
    m_reader = TDeskReader();
    m_lines.clear();
    m_loanCount = 0;
}

// The limits are zeroed before every load. A reader whose type row is missing therefore keeps a
// ceiling of 0, and addBorrowLine refuses every loan.
void TDeskRules::resetLimits()
{
    m_ceQty = 0;
    m_limitDay = 0;
    m_renewTime = 0;
    m_isLimit = false;
}

// A refused reader is dropped together with its lines, so the desk never holds a reader it
// refused.
TOutcome TDeskRules::refuseReader(const QString& message)
{
    clearReader();
    return TOutcome::refused(message);
}

TOutcome TDeskRules::loadReader(const QString& code)
{
    // Every load starts from nothing: the previous reader, lines, limits and counts are gone
    // before the query. A blank or unknown code returns a default TOutcome with no reader loaded.
    clearReader();
    resetLimits();
    m_total = 0;
    const QString rc = code.trimmed();
    if (rc.isEmpty())
        return {};
    // The kind's on-loan counter is the eighth column, read at index 7. Isstop, at index 6, is
    // read after the reader's fields are filled.
    auto r = m_db.exec(QStringLiteral("SELECT Code, Name, SortCode, Department, Photo, DepoSum, Isstop, %1 "
                                           "FROM Readerinfo WHERE Code = ?")
                                .arg(m_kind.onLoanColumn),
                            {rc});
    if (!r.next())
        return {};
    m_reader.code = r.value(0).toString();
    m_reader.name = r.value(1).toString();
    m_reader.sortCode = r.value(2).toString();
    m_reader.department = r.value(3).toString();
    m_reader.photo = r.value(4).toString();
    m_reader.deposit = r.value(5).toDouble();
    m_reader.onLoan = r.value(7).toInt();
    m_reader.loaded = true;
    const bool stopped = TDbConnection::toBool(r.value(6));

    // A stopped reader can still return items; only borrowing and renewing refuse one.
    if (m_mode != TDeskMode::Return && stopped)
        return refuseReader(QStringLiteral("此读者已经被停用!"));

    auto t = m_db.exec(QStringLiteral("SELECT RenewTime, %1, %2, %3 FROM ReaderType WHERE Code = ?")
                                .arg(m_kind.ceQtyColumn, m_kind.limitDayColumn, m_kind.isLimitColumn),
                            {m_reader.sortCode});
    // Without a type row, the limits stay as resetLimits left them.
    if (t.next()) {
        m_renewTime = t.value(0).toInt();
        m_ceQty = t.value(1).toInt();
        m_limitDay = t.value(2).toInt();
        m_isLimit = TDbConnection::toBool(t.value(3));
    }

    // Only borrowing checks for overdue loans and unpaid fines. Each overdue loan is shown as its
    // code followed directly by its name, and the loans are joined with commas.
    if (m_mode == TDeskMode::Borrow) {
        auto o = m_db.exec(QStringLiteral("SELECT Code, BName FROM %1 WHERE Rcode = ? AND State = ? AND ReturnDate < %2 "
                                               "ORDER BY Id")
                                    .arg(m_kind.loanView, m_db.dialect().dateParam()),
                                {m_reader.code, LoanState::Open, m_session.businessDate});
        QStringList overdue;
        while (o.next())
            overdue << o.value(0).toString() + o.value(1).toString();
        if (!overdue.isEmpty())
            return refuseReader(m_kind.word + overdue.join(u',') + QStringLiteral("逾期未还，不能再借!"));
        // Unpaid fines are the positive fines of returned loans whose IsPay is false or null.
        const TMoney unpaid = TMoney::fromVariant(
            m_db.scalar(QStringLiteral("SELECT sum(ExceedFund) FROM %1 WHERE Rcode = ? AND State = ? "
                                       "AND (IsPay = ? OR IsPay IS NULL) AND ExceedFund > 0")
                            .arg(m_kind.loanTable),
                        {m_reader.code, LoanState::Returned, false}));
        if (unpaid > TMoney())
            return refuseReader(m_kind.fineWord + moneyText(unpaid) + QStringLiteral("未缴清，请先缴纳罚款!"));
    }
    // Only an accepted reader gets a work list.
    loadWorkList();
    return TOutcome::ok();
}

void TDeskRules::loadWorkList()
{
    // Lists the reader's open loans in Id order with their item columns. The LEFT JOIN keeps a
    // loan whose item row is gone, with null item values.
    m_lines.clear();
    QStringList itemCols;
    for (const QString& c : m_kind.itemColumns)
        itemCols << QStringLiteral("b.") + c;
    auto q = m_db.exec(QStringLiteral("SELECT a.Code, a.Rcode, a.State, a.BorrowDate, a.ReturnDate, a.RenewDate, "
                                           "a.RenewTimes, a.ExceedDay, a.ExceedFund, %1 FROM %2 a LEFT JOIN %3 b ON a.Code = b.Code "
                                           "WHERE a.Rcode = ? AND a.State = ? ORDER BY a.Id")
                                .arg(itemCols.join(QStringLiteral(", ")), m_kind.loanTable, m_kind.itemTable),
                            {m_reader.code, LoanState::Open});
    while (q.next()) {
        TWorkLine l;
        l.code = q.value(0).toString();
        l.rcode = q.value(1).toString();
        l.state = q.value(2).toString();
        l.borrowDate = TDbConnection::toDate(q.value(3));
        l.returnDate = TDbConnection::toDate(q.value(4));
        l.renewDate = TDbConnection::toDate(q.value(5));
        l.renewTimes = q.value(6).toInt();
        l.exceedDay = q.value(7).toDouble();
        l.exceedFund = TMoney::fromVariant(q.value(8));
        // Item values start at column 9, after the nine loan fields.
        for (qsizetype i = 0; i < m_kind.itemColumns.size(); ++i)
            l.item.insert(m_kind.itemColumns[i], q.value(int(9 + i)));
        m_lines.append(l);
    }
    // The ceiling counts loans only in borrow mode, where the open loans already loaded start the
    // count. Renew and return set it to 0.
    m_loanCount = m_mode == TDeskMode::Borrow ? int(m_lines.size()) : 0;
}

// A question goes to say, and 0 means the user declined: its result is returned and nothing is
// added. Otherwise the granted bits accumulate and the code carried by the question is processed
// again, so one scan can pass several questions. For example, granting dcLendAgain reruns the code
// with that bit set. The final decision, whether refusal, warning or empty, goes to say once.
TScanResult TDeskRules::scan(const QString& text, const std::function<unsigned(const TDecision&)>& say)
{
    TScanStep step = processCode(text);
    unsigned consent = 0;
    while (step.decision.is(TDecision::Question)) {
        const unsigned allowed = say(step.decision);
        if (!allowed)
            return step.result;
        consent |= allowed;
        step = processCode(step.code, consent);
    }
    say(step.decision);
    return step.result;
}

TDeskRules::TItemRow TDeskRules::readItem(const QString& code)
{
    TItemRow row;
    auto q = m_db.exec(TDeskScanSql::ItemByCode(m_kind), {code});
    if (!q.next())
        return row;
    row.found = true;
    row.code = q.value(0).toString();
    // IsLimit and IsOut are trimmed, so padded values still match the states they are compared
    // with.
    row.isLimit = q.value(1).toString().trimmed();
    row.isOut = q.value(2).toString().trimmed();
    for (qsizetype i = 0; i < m_kind.itemColumns.size(); ++i)
        row.values.insert(m_kind.itemColumns[i], q.value(int(3 + i)));
    return row;
}

// Linear search, case-insensitive; -1 when no line has the code.
int TDeskRules::indexOf(const QString& code) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (sameCode(m_lines[i].code, code))
            return int(i);
    return -1;
}

void TDeskRules::sortLines()
{
    // The sort is stable, so lines of the same rank keep the order in which they were added.
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [](const TWorkLine& a, const TWorkLine& b) { return stateRank(a.state) < stateRank(b.state); });
}

QString TDeskRules::earliestReservationReader(const QString& code)
{
    return m_db.scalar(TDeskScanSql::EarliestReservation(m_kind, m_db.dialect()), {code, LoanState::Reserved}).toString();
}

TScanStep TDeskRules::processCode(const QString& text, unsigned consent)
{
    // Blank scans are ignored in every mode.
    const QString x = text.trimmed();
    if (x.isEmpty())
        return ignored();
    switch (m_mode) {
    case TDeskMode::Borrow:
        // Borrowing needs a loaded reader. Renew and return can find the reader through the loan
        // itself.
        if (!m_reader.loaded)
            return refused(TScanResult::Refused, QStringLiteral("请先输入读者编号!"));
        return addBorrowLine(x, consent);
    case TDeskMode::Renew: return m_kind.canRenew ? addRenewLine(x) : ignored();
    case TDeskMode::Return: break;
    }
    return addReturnLine(x);
}

TScanStep TDeskRules::addBorrowLine(QString x, unsigned consent)
{
    // The ceiling is checked first, against the loaded loans plus the new ones; reservations do
    // not count. With m_ceQty 5 and 3 open loans, two new loans fit and the third is refused.
    if (m_loanCount >= m_ceQty)
        return refused(TScanResult::Refused, QStringLiteral("借书数量超出%1本,不能再借!").arg(m_ceQty));
    // A code already on the list is ignored without a message.
    if (indexOf(x) >= 0)
        return ignored();

    TItemRow item = readItem(x);
    if (!item.found) {
        // No copy of that code: the copies of that ISBN, when the text holds a number.
        QStringList codes;
        // At most two copies are read. One copy is taken directly; two send the choice to
        // pickItem. With no pickItem, or an empty pick, the scan is ignored.
        if (const QVariantList keys = IsbnMatchValues(x); !keys.isEmpty())
            for (auto q = m_db.exec(TDeskScanSql::ItemsByIsbn(m_kind, m_db.dialect()), keys); q.next() && codes.size() < 2;)
                codes << q.value(0).toString();
        if (codes.isEmpty())
            return refused(TScanResult::Refused, QStringLiteral("无此编号图书,请重新输入!"));
        QString chosen = codes.first();
        if (codes.size() > 1)
            chosen = pickItem ? pickItem(x) : QString();
        if (chosen.trimmed().isEmpty())
            return ignored();
        item = readItem(chosen.trimmed());
        if (!item.found)
            return refused(TScanResult::Refused, QStringLiteral("无此编号图书,请重新输入!"));
        x = item.code;
        // The copy behind an ISBN may be one the list already holds.
        if (indexOf(x) >= 0)
            return ignored();
    }
    // The code from the item row replaces the typed text, so the line carries the code as stored.
    x = item.code;

    // A restricted item is refused only to reader types flagged as limited.
    if (item.isLimit == u"限制" && m_isLimit)
        return refused(TScanResult::Refused, QStringLiteral("此读者被限制借出此书!"));
    if (item.isOut == ItemState::WrittenOff)
        return refused(TScanResult::Refused, QStringLiteral("此书已经报废,不能借出!"));

    TWorkLine line;
    line.code = x;
    line.rcode = m_reader.code;
    line.borrowDate = m_session.businessDate;
    line.item = item.values;

    // An open loan of the copy turns the scan into a reservation offer. Only once dcReserve is
    // granted is a reserved line added. It has no due date and counts toward neither the ceiling
    // nor m_total.
    auto open = m_db.exec(QStringLiteral("SELECT ReturnDate FROM %1 WHERE Code = ? AND State = ?").arg(m_kind.loanTable),
                               {x, LoanState::Open});
    if (open.next()) {
        if (!(consent & dcReserve)) {
            const QString due = TDbConnection::toDate(open.value(0)).toString(kDateFormat);
            return {TScanResult::Ignored,
                    TDecision::question(QStringLiteral("这本书被借出了,应还日为%1,是否预约？").arg(due), QStringLiteral("确认"),
                                        dcReserve),
                    x};
        }
        line.state = LoanState::Reserved;
        m_lines.append(line);
        return added();
    }

    // A copy reserved first by another reader is refused. This reader's own reservation does not
    // block, and saveBorrow drops it.
    const QString first = earliestReservationReader(x);
    if (!first.isEmpty() && !sameCode(first, m_reader.code))
        return refused(TScanResult::Refused, QStringLiteral("此书已经被他人预约,不能借出!"));
    // Any earlier loan of this copy to this reader, open or returned, prompts once; a granted
    // dcLendAgain skips the count on the retry.
    if (!(consent & dcLendAgain)) {
        const int before = m_db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Code = ? AND Rcode = ?").arg(m_kind.loanTable),
                                       {x, m_reader.code})
                               .toInt();
        if (before > 0)
            return {TScanResult::Ignored,
                    TDecision::question(QStringLiteral("这本书已经借过了,是否再借一次？"), QStringLiteral("提示！"), dcLendAgain,
                                        true),
                    x};
    }

    line.state = LoanState::NewLoan;
    // The due date is the business date plus the type's loan days: with 30 days, a loan on the 1st
    // is due on the 31st. activateLine can change it later.
    line.returnDate = m_session.businessDate.addDays(m_limitDay);
    m_lines.append(line);
    ++m_loanCount;
    ++m_total;
    sortLines();
    return added();
}

bool TDeskRules::findOpenLoan(const QString& x, const QString& notFoundMessage, QString* code, QString* reader,
                              TScanStep* step)
{
    // Tries the text as a code first, then the open loans of that ISBN's copies, reading at most
    // two. One loan is taken directly; two go to pickOnLoanItem, whose choice is tried as a code.
    // An empty choice makes step ignored. No match, or a chosen code with no open loan, makes step
    // a RefusedFocus refusal with notFoundMessage. On true, code and reader are set.
    const QString byCode = TDeskScanSql::OpenLoanByCode(m_kind);
    auto take = [&](const QString& itemCode) {
        auto q = m_db.exec(byCode, {itemCode, LoanState::Open});
        if (!q.next())
            return false;
        *code = q.value(0).toString();
        *reader = q.value(1).toString();
        return true;
    };
    if (take(x))
        return true;
    // No open loan of that code: the open loans of the copies of that ISBN, when the text holds
    // a number.
    QList<QPair<QString, QString>> found;
    if (const QVariantList keys = IsbnMatchValues(x); !keys.isEmpty())
        for (auto v = m_db.exec(TDeskScanSql::OpenLoansByIsbn(m_kind, m_db.dialect()), keys + QVariantList{LoanState::Open});
             v.next() && found.size() < 2;)
            found.append({v.value(0).toString(), v.value(1).toString()});
    if (found.size() == 1) {
        *code = found.first().first;
        *reader = found.first().second;
        return true;
    }
    if (found.size() > 1) {
        const QString chosen = pickOnLoanItem ? pickOnLoanItem(x).trimmed() : QString();
        if (chosen.isEmpty()) {
            *step = ignored();
            return false;
        }
        if (take(chosen))
            return true;
    }
    *step = refused(TScanResult::RefusedFocus, notFoundMessage);
    return false;
}

int TDeskRules::loanedLine(const QString& x, const QString& notLentMessage, TScanStep* step)
{
    *step = ignored();
    // With a reader loaded, the code must be one of that reader's open loans, counted as typed
    // with no ISBN lookup. Otherwise the loan is found by code or ISBN and its borrower is loaded,
    // which replaces the lines with all of that reader's open loans. The code's index among the
    // lines is returned.
    QString code = x;
    if (m_reader.loaded) {
        const int n = m_db.scalar(TDeskScanSql::ReaderLoanCount(m_kind), {x, m_reader.code, LoanState::Open})
                          .toInt();
        if (n == 0) {
            *step = refused(TScanResult::RefusedFocus, QStringLiteral("此读者还未借出此书,请重新输入!"));
            return -1;
        }
    } else {
        QString reader;
        if (!findOpenLoan(x, notLentMessage, &code, &reader, step))
            return -1;
        // Return mode refuses nobody: a reader it cannot load has no row any more.
        if (const TOutcome load = loadReader(reader); !load) {
            // The load's refusal stays in step unless return mode can go on with a missing reader.
            step->decision = load.decision;
            if (m_mode != TDeskMode::Return || !loadMissingReader(reader, step))
                return -1;
        }
    }
    return indexOf(code);
}

// Applies only in return mode, and only when the borrower's code has no Readerinfo row at all. The
// reader is then marked loaded and missing, with no name and zero limits, and the work list is
// loaded by the code. step becomes a warning with the result Ignored, and addReturnLine then sets
// Added.
bool TDeskRules::loadMissingReader(const QString& code, TScanStep* step)
{
    // A copy must never be stuck at the desk for want of its borrower's row.
    if (m_mode != TDeskMode::Return || code.trimmed().isEmpty()
        || m_db.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE Code = ?"), {code}).toInt() > 0)
        return false;
    clearReader();
    m_total = 0;
    m_reader.code = code;
    m_reader.loaded = true;
    m_reader.missing = true;
    loadWorkList();
    *step = {TScanResult::Ignored, TDecision::warning(QStringLiteral("借书读者%1已被删除或更改,此书照常归还!").arg(code)), {}};
    return true;
}

TScanStep TDeskRules::addRenewLine(const QString& x)
{
    TScanStep step;
    const int index = loanedLine(x, QStringLiteral("此书未被借出,请重新输入!"), &step);
    // Renewal uses the same loan lookup as return; renewLine then checks the loan in the database.
    return index < 0 ? step : renewLine(index, true);
}

TScanStep TDeskRules::renewLine(int index, bool fromScan)
{
    TWorkLine& line = m_lines[index];
    // A line already renewed in this bill is ignored, so scanning it again never renews twice.
    if (line.state == LoanState::Renewed)
        return ignored();
    // A refusal from a scan uses RefusedFocus; one from activating a line uses a plain Refused.
    const TScanResult refusal = fromScan ? TScanResult::RefusedFocus : TScanResult::Refused;
    const QString first = earliestReservationReader(line.code);
    if (!first.isEmpty() && !sameCode(first, m_reader.code))
        return refused(refusal, fromScan ? QStringLiteral("此书已经被他人预约,不能续借!") : QStringLiteral("此书已经被预约,不能续借!"));
    // The due date and the renewal count are read again from the open loan, not taken from the
    // line.
    auto q = m_db.exec(QStringLiteral("SELECT ReturnDate, RenewTimes FROM %1 WHERE Code = ? AND Rcode = ? AND State = ?")
                                .arg(m_kind.loanTable),
                            {line.code, m_reader.code, LoanState::Open});
    if (!q.next())
        return refused(refusal, QStringLiteral("此读者还未借出此书,请重新输入!"));
    const QDate due = TDbConnection::toDate(q.value(0));
    const int times = q.value(1).toInt();
    // An invalid due date does not block. One before the business date does, and one on that date
    // does not.
    if (due.isValid() && due < m_session.businessDate)
        return refused(refusal, QStringLiteral("此书已经超期,不能续借!"));
    // m_renewTime is the number of renewals allowed. With 2 allowed, counts 0 and 1 pass and a
    // count of 2 is refused.
    if (m_renewTime < times + 1)
        return refused(refusal, QStringLiteral("此书已经续借%1次,不能续借了!").arg(times));
    line.state = LoanState::Renewed;
    line.renewTimes = times;   // the count the save expects to find unchanged
    line.renewDate = m_session.businessDate;
    // The new due date counts from the renewal day, not from the old due date.
    line.returnDate = m_session.businessDate.addDays(m_limitDay);
    ++m_total;
    sortLines();
    return added();
}

TScanStep TDeskRules::addReturnLine(const QString& x)
{
    TScanStep step;
    const int index = loanedLine(x, QStringLiteral("此书还未借出,请重新输入!"), &step);
    if (index < 0 || m_lines[index].state == LoanState::NewReturn)
        return step;   // with the warning of a reader gone, if any
    returnLine(index);
    step.result = TScanResult::Added;
    return step;
}

double TDeskRules::OverdueDays(const QDate& due, const QDate& returned)
{
    // Whole days from due to returned. Due on the 10th and returned on the 13th gives 3. A due
    // date on or after the return date, or an invalid date, gives 0.
    if (!due.isValid() || !returned.isValid() || due >= returned)
        return 0;
    return double(due.daysTo(returned));
}

TMoney TDeskRules::fineFor(double days) const
{
    if (!m_session.params.fineEnabled || days <= 0)
        return {};
    // The kind's per-day fine times the whole days, the fraction cut off. With 0.1 a day, 3 days
    // give 0.3. There is no fine when fines are off or days are 0 or fewer.
    return m_session.params.finePerDay(m_kind) * static_cast<std::int64_t>(days);
}

void TDeskRules::returnLine(int index)
{
    TWorkLine& line = m_lines[index];
    line.state = LoanState::NewReturn;
    // The overdue days are measured from the old due date before returnDate is overwritten with
    // the business date, so the two lines must stay in this order.
    line.exceedDay = OverdueDays(line.returnDate, m_session.businessDate);
    line.exceedFund = fineFor(line.exceedDay);
    line.returnDate = m_session.businessDate;
    ++m_total;
    sortLines();
}

TScanStep TDeskRules::activateLine(int index)
{
    // Out-of-range indexes and reservation lines are never activated.
    if (index < 0 || index >= m_lines.size() || m_lines[index].state == LoanState::Reserved)
        return ignored();
    switch (m_mode) {
    case TDeskMode::Borrow: {
        // Only a new loan carries its due date into the database.
        if (m_lines[index].state != LoanState::NewLoan || !pickDueDate)
            return ignored();
        const QDate d = pickDueDate(m_lines[index].returnDate);
        if (!d.isValid())
            return ignored();
        if (!setDueDate(index, d))
            return refused(TScanResult::Refused, DueBeforeLoanMessage(d, m_lines[index].borrowDate));
        return added();
    }
    case TDeskMode::Renew:
        return m_kind.canRenew ? renewLine(index, false) : ignored();
    case TDeskMode::Return:
        break;
    }
    // In return mode, a line already returned is left alone and any other line is returned with
    // its fine.
    if (m_lines[index].state == LoanState::NewReturn)
        return ignored();
    returnLine(index);
    return added();
}

void TDeskRules::deleteLine(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    const QString state = m_lines[index].state;
    // Deleting a line undoes its counts. A new loan frees a place under the ceiling, and a new
    // loan, renewal or return leaves m_total. A reservation or a loaded loan changes neither
    // count.
    if (state == LoanState::NewLoan)
        --m_loanCount;
    if (state == LoanState::NewLoan || state == LoanState::Renewed || state == LoanState::NewReturn)
        --m_total;
    m_lines.removeAt(index);
}

bool TDeskRules::setDueDate(int index, const QDate& due)
{
    // Only new loans take a due date, and it must be valid. A date equal to the loan date is
    // accepted.
    if (index < 0 || index >= m_lines.size() || m_lines[index].state != LoanState::NewLoan || !due.isValid())
        return false;
    // A loan due before it was lent would be overdue, and fined, from the day it goes out.
    if (due < m_lines[index].borrowDate)
        return false;
    m_lines[index].returnDate = due;
    return true;
}

QString TDeskRules::DueBeforeLoanMessage(const QDate& due, const QDate& borrowed)
{
    return QStringLiteral("应还日%1早于借书日期%2,请重新选择!").arg(DateText(due), DateText(borrowed));
}

TOutcome TDeskRules::checkSave() const
{
    if (!m_reader.loaded)
        return TOutcome::refused(QStringLiteral("请输入读者编号,否则不能存盘!"));
    if (m_lines.isEmpty())
        return TOutcome::refused(QStringLiteral("请输入借书明细资料,否则不能存盘!"));
    return TOutcome::ok();
}

void TDeskRules::require(int affected, const QString& message)
{
    // Any count other than exactly one row, whether 0 or several, throws a conflict, which save
    // reports as a refusal.
    if (affected != 1)
        throw EDeskConflict(message);
}

QString TDeskRules::readerGoneMessage() const
{
    return QStringLiteral("读者%1%2已被删除或更改,不能存盘!").arg(m_reader.code, m_reader.name);
}

void TDeskRules::lockReader()
{
    // The reader row is read in the dialect's row-locking form inside save's transaction.
    auto q = m_db.exec(m_db.dialect().lockRows(QStringLiteral("SELECT Isstop FROM Readerinfo WHERE Code = ?")),
                            {m_reader.code});
    const bool exists = q.next();
    if (m_reader.missing) {
        // The one bill written without the reader's counters: the returns of a reader whose
        // row was already gone at the scan, and only while it still is.
        if (m_mode != TDeskMode::Return || exists)
            throw EDeskConflict(readerGoneMessage());
        return;
    }
    // A reader deleted since the scan fails the save in every mode; a stopped reader fails only
    // borrowing and renewing.
    if (!exists)
        throw EDeskConflict(readerGoneMessage());
    // Returns serve stopped readers, as the desk does.
    if (m_mode != TDeskMode::Return && TDbConnection::toBool(q.value(0)))
        throw EDeskConflict(QStringLiteral("读者%1%2已经被停用,%3")
                                .arg(m_reader.code, m_reader.name,
                                     m_mode == TDeskMode::Borrow ? QStringLiteral("不能借出!") : QStringLiteral("不能续借!")));
}

void TDeskRules::lockItems()
{
    // Only the lines this mode writes are locked: new loans and reservations in borrow, renewals
    // in renew, and new returns otherwise.
    QString state = LoanState::NewReturn;
    if (m_mode == TDeskMode::Borrow)
        state = LoanState::NewLoan;
    else if (m_mode == TDeskMode::Renew)
        state = LoanState::Renewed;
    QStringList marks;
    QVariantList codes;
    for (const TWorkLine& l : std::as_const(m_lines)) {
        // A bill's reservations hold their copies as its loans do (the reservations' index reads
        // them), all in the one statement, in the order of their codes: held later, by the
        // reservation's own writing, they would be taken out of that order.
        if (l.state == state || (m_mode == TDeskMode::Borrow && l.state == LoanState::Reserved)) {
            marks << QStringLiteral("?");
            codes << l.code;
        }
    }
    // When no line qualifies, nothing is locked.
    if (codes.isEmpty())
        return;
    m_db.exec(m_db.dialect().lockRows(QStringLiteral("SELECT Code FROM %1 WHERE Code IN (%2) ORDER BY Code")
                                          .arg(m_kind.itemTable, marks.join(u','))),
              codes);
}

void TDeskRules::updateReader(const QString& sql, const QVariantList& values)
{
    require(m_db.execAffected(sql, values), readerGoneMessage());
}

TOutcome TDeskRules::save()
{
    // A failed check returns before any transaction is opened.
    if (TOutcome check = checkSave(); !check)
        return check;
    QString done;
    try {
        // Locks and writes share one transaction. A thrown conflict or database error leaves this
        // block before commit. The lines stay on the desk, because clear runs only after success.
        TTransaction tx(m_db);
        lockReader();
        lockItems();
        switch (m_mode) {
        case TDeskMode::Borrow:
            saveBorrow();
            done = QStringLiteral("借书成功,本次借出");
            break;
        case TDeskMode::Renew:
            saveRenew();
            done = QStringLiteral("续借成功,本次续借");
            break;
        case TDeskMode::Return:
            saveReturn();
            done = QStringLiteral("还书成功,本次还书");
            break;
        }
        tx.commit();
    } catch (const EDeskConflict& c) {
        return TOutcome::refused(c.text);
    } catch (const EDbError& e) {
        return TOutcome::refused(SaveFailedMessage(e));
    }
    // m_lastReturned is replaced only after a commit. It holds this bill's returned codes, and
    // stays empty after other modes.
    m_lastReturned.clear();
    if (m_mode == TDeskMode::Return)
        for (const TWorkLine& l : std::as_const(m_lines))
            if (l.state == LoanState::NewReturn)
                m_lastReturned << l.code;
    // The notice is built before clear empties the reader and m_total. Three new loans give the
    // reader's name followed by "借书成功,本次借出3本！".
    const TDecision notice = TDecision::notice(m_reader.name + done + QString::number(m_total) + QStringLiteral("本！"));
    clear();
    return TOutcome::ok(notice);
}

void TDeskRules::saveBorrow()
{
    const QString loans = m_kind.loanTable;
    const QString rc = m_reader.code;
    bool lent = false;
    for (const TWorkLine& l : std::as_const(m_lines)) {
        // For each new loan, in order: recheck the due date and the reservation queue, then drop
        // this reader's reservation of the copy. Next, mark the item on loan, which requires
        // exactly one row that is neither on loan nor written off. Finally, count the loan on the
        // reader and insert the open loan.
        if (l.state == LoanState::NewLoan) {
            if (l.returnDate.isValid() && l.returnDate < l.borrowDate)
                throw EDeskConflict(QStringLiteral("%1%2的应还日早于借书日期,存盘失败！").arg(m_kind.word, l.code));
            const QString first = earliestReservationReader(l.code);
            if (!first.isEmpty() && !sameCode(first, rc))
                throw EDeskConflict(QStringLiteral("%1%2已经被他人预约,存盘失败！").arg(m_kind.word, l.code));
            // Ends the reservation this loan fulfils; deleting 0 rows here is not checked.
            m_db.exec(TDeskScanSql::DropReservation(m_kind), {rc, l.code});
            require(m_db.execAffected(QStringLiteral("UPDATE %1 SET IsOut = ?, Times = COALESCE(Times, 0) + 1, Borrowman = ?, "
                                                     "BorrowDate = ? WHERE Code = ? AND (IsOut IS NULL OR IsOut NOT IN (?, ?))")
                                          .arg(m_kind.itemTable),
                                      {ItemState::OnLoan, m_reader.name, l.borrowDate, l.code, ItemState::OnLoan,
                                       ItemState::WrittenOff}),
                    QStringLiteral("%1%2已不在馆,存盘失败！").arg(m_kind.word, l.code));
            updateReader(QStringLiteral("UPDATE Readerinfo SET %1 = COALESCE(%1, 0) + 1 WHERE Code = ?").arg(m_kind.onLoanColumn), {rc});
            m_db.exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ReturnDate, Operator) VALUES (?, ?, ?, ?, ?, ?)")
                          .arg(loans),
                      {l.code, rc, LoanState::Open, l.borrowDate, l.returnDate, m_session.operatorName});
            lent = true;
        } else if (l.state == LoanState::Reserved) {
            m_db.exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, Operator) VALUES (?, ?, ?, ?, ?)").arg(loans),
                      {l.code, rc, LoanState::Reserved, l.borrowDate, m_session.operatorName});
        }
    }
    // The count is taken after the inserts, so it includes this bill's loans. With a ceiling of 5,
    // 3 open loans and 3 new ones give 6 and fail the save.
    if (lent) {
        // Another workstation may have lent to this reader since the scan.
        const int open = m_db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Rcode = ? AND State = ?").arg(loans),
                                     {rc, LoanState::Open})
                             .toInt();
        if (open > m_ceQty)
            throw EDeskConflict(QStringLiteral("借书数量超出%1本,存盘失败！").arg(m_ceQty));
    }
    // The visit counter and last borrow date change once per bill, even for a bill that holds only
    // reservations.
    updateReader(QStringLiteral("UPDATE Readerinfo SET %1 = COALESCE(%1, 0) + 1, BorrowDate = ? WHERE Code = ?").arg(m_kind.visitsColumn),
                 {m_session.businessDate, rc});
}

void TDeskRules::saveRenew()
{
    for (const TWorkLine& l : std::as_const(m_lines)) {
        if (l.state != LoanState::Renewed)
            continue;
        const QString first = earliestReservationReader(l.code);
        if (!first.isEmpty() && !sameCode(first, m_reader.code))
            throw EDeskConflict(QStringLiteral("%1%2已经被他人预约,存盘失败！").arg(m_kind.word, l.code));
        // The RenewTimes match guards against changes made elsewhere: a renewal saved since the
        // scan has raised the count, so 0 rows match and the save fails.
        require(m_db.execAffected(QStringLiteral("UPDATE %1 SET RenewDate = ?, ReturnDate = ?, RenewTimes = COALESCE(RenewTimes, 0) + 1 "
                                                 "WHERE Code = ? AND Rcode = ? AND State = ? AND COALESCE(RenewTimes, 0) = ?")
                                      .arg(m_kind.loanTable),
                                  {l.renewDate, l.returnDate, l.code, m_reader.code, LoanState::Open, l.renewTimes}),
                QStringLiteral("%1%2的借阅记录已被修改,存盘失败！").arg(m_kind.word, l.code));
        // The item's Times counter goes up for each renewal, as it does for each loan in
        // saveBorrow.
        m_db.exec(QStringLiteral("UPDATE %1 SET Times = COALESCE(Times, 0) + 1 WHERE Code = ?").arg(m_kind.itemTable), {l.code});
    }
}

void TDeskRules::saveReturn()
{
    for (const TWorkLine& l : std::as_const(m_lines)) {
        if (l.state != LoanState::NewReturn)
            continue;
        // Binds state, return date, days and fine, then code and reader, in the placeholder order
        // of ReturnLoan.
        require(m_db.execAffected(TDeskScanSql::ReturnLoan(m_kind, m_db.dialect()),
                                  {LoanState::Returned, l.returnDate, l.exceedDay, QVariant::fromValue(l.exceedFund),
                                   l.code, m_reader.code}),
                QStringLiteral("%1%2已经归还,存盘失败！").arg(m_kind.word, l.code));
        // A copy written off meanwhile stays written off.
        m_db.exec(QStringLiteral("UPDATE %1 SET IsOut = '', Borrowman = '' WHERE Code = ? AND (IsOut IS NULL OR IsOut <> ?)")
                      .arg(m_kind.itemTable),
                  {l.code, ItemState::WrittenOff});
        if (m_reader.missing)
            continue;   // no row to count against (checked by lockReader)
        // The on-loan counter is lowered but never below 0.
        updateReader(QStringLiteral("UPDATE Readerinfo SET %1 = CASE WHEN COALESCE(%1, 0) > 0 THEN %1 - 1 ELSE 0 END WHERE Code = ?")
                         .arg(m_kind.onLoanColumn),
                     {m_reader.code});
        // Each overdue return raises the reader's overdue counter by one.
        if (l.exceedDay > 0)
            updateReader(QStringLiteral("UPDATE Readerinfo SET %1 = COALESCE(%1, 0) + 1 WHERE Code = ?").arg(m_kind.overdueColumn),
                         {m_reader.code});
    }
}

// Counts the reservations of the codes returned by the last save. The reserved state is bound
// first, then one placeholder per code. With no returned codes, no query runs and the answer is
// false.
bool TDeskRules::returnedItemsHaveReservations()
{
    if (m_lastReturned.isEmpty())
        return false;
    QStringList marks;
    QVariantList values{LoanState::Reserved};
    for (const QString& c : std::as_const(m_lastReturned)) {
        marks << QStringLiteral("?");
        values << c;
    }
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE State = ? AND Code IN (%2)")
                           .arg(m_kind.loanTable, marks.join(u',')),
                       values)
               .toInt() > 0;
}
