/*
 * Builds the SQL text and bound values for the circulation queries. Condition turns a dialog's
 * TLoanTerms into a TSqlCondition. LoanStatement wraps that condition, plus the window's check-box
 * test, into a paged statement. DueStatement and DayStatement need no dialog. For the rankings,
 * PeriodCondition and ReaderMinimums or ItemMinimum are built first and handed to ReaderRanking or
 * ItemRanking, which bind the period's values before the minimums' because their placeholders
 * appear in that order. The periodical flag selects the periodical or book view and table for
 * every statement.
 */
#include "uLoanQueries.h"

#include "uItemKind.h"
#include "uPubRoutines.h"
#include "uSearchText.h"

namespace {
// Listings read this view. The rankings, the reservation test and the length checks use the raw
// loan table from loanTable instead.
QString loanView(bool periodical)
{
    return periodical ? QStringLiteral("QryBorrow1") : QStringLiteral("QryBorrow");
}

QString loanTable(bool periodical)
{
    return periodical ? QStringLiteral("Borrowinfo1") : QStringLiteral("Borrowinfo");
}

// A term whose box is filled: a part of the column's text, typed characters taken literally.
TSqlCondition contains(const TDbDialect& d, const QString& column, const QString& text)
{
    // A box holding only spaces counts as empty and yields an empty condition, so it adds no term.
    // The text is also trimmed before it is matched.
    if (text.trimmed().isEmpty())
        return {};
    return TSqlCondition(d.like(column), {LikePattern(text.trimmed())});
}

// The whole trimmed text must match. It is bound as a value, never written into the SQL.
TSqlCondition equals(const QString& column, const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    return TSqlCondition(column + QStringLiteral(" = ?"), {text.trimmed()});
}

// The loans of the copies of a number, found from the copies: a term on the item's column of the
// view would read every loan of the period to look its item up.
TSqlCondition isbnCondition(const TDbDialect& d, bool periodical, const QString& typed)
{
    // IsbnMatch checks the typed number against the copies' BookIsbn. When it gives no condition,
    // the ISBN box adds no term.
    const TSqlCondition copies = IsbnMatch(d, QStringLiteral("BookIsbn"), typed);
    if (copies.isEmpty())
        return {};
    // The copies' condition and its values are nested unchanged inside the subquery, so its
    // placeholders keep their order within the outer condition.
    return TSqlCondition(QStringLiteral("Code IN (SELECT Code FROM %1 WHERE %2)")
                             .arg((periodical ? TItemKind::Magazine() : TItemKind::Book()).itemTable, copies.sql()),
                         copies.values());
}

// A minimum of one loan or more is met only by rows with loans in the period: the statement then
// starts from those loans instead of reading every reader or item. The loans minimum is the
// first value of the minimums (see ReaderMinimums, ItemMinimum).
QString rankJoin(const TSqlCondition& minimums)
{
    // Example: minimums bound as {0, 2} give LEFT JOIN, because a reader with no loans has
    // BorrowQty 0 after COALESCE and can still qualify. Minimums {1, 0} give JOIN. A missing first
    // value reads as 0, so it also gives LEFT JOIN.
    return minimums.values().value(0).toInt() > 0 ? QStringLiteral("JOIN") : QStringLiteral("LEFT JOIN");
}

// The rank of each row by its loans of the period, most first, then by `tie` (most first) when
// given, then by code: the first row is 1.
QString rankColumn(const QString& count, const QString& tie = QString())
{
    // With tie a.BookQty the order is COALESCE(b.BorrowQty, 0) DESC, COALESCE(a.BookQty, 0) DESC,
    // a.Code. Without a tie the clause goes straight to a.Code, which keeps equal counts in a
    // fixed order.
    const QString then = tie.isEmpty() ? QString() : QStringLiteral("COALESCE(%1, 0) DESC, ").arg(tie);
    return QStringLiteral("ROW_NUMBER() OVER (ORDER BY COALESCE(%1, 0) DESC, %2a.Code) AS OrderId").arg(count, then);
}
} // namespace

TSqlCondition TLoanQueries::PeriodCondition(const TDbDialect& d, const QDate& from, const QDate& to, const QString& column)
{
    // The column appears twice and the dialect's date placeholder twice, bound to from and then
    // to. A row dated on either end day is therefore included.
    return TSqlCondition(QStringLiteral("%1 >= %2 AND %1 <= %2").arg(column, d.dateParam()), {DateValue(from), DateValue(to)});
}

QString TLoanQueries::PeriodCaption(const QString& prefix, const QDate& from, const QDate& to)
{
    // Both dates are written as yyyy-MM-dd whatever the locale.
    return prefix + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 到 ") + to.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TLoanQueries::CaptionPrefix(TLoanQueryKind kind)
{
    // Only the Returns window is captioned by return date. The Loans and Operator windows both
    // filter by loan date.
    return kind == TLoanQueryKind::Returns ? QStringLiteral("还书日期: 从") : QStringLiteral("借书日期: 从");
}

TSqlCondition TLoanQueries::Condition(const TDbDialect& d, TLoanQueryKind kind, bool periodical, const TLoanTerms& t)
{
    // Every kind starts from the period, on BorrowDate except for Returns. The && chain binds
    // values in the order the terms are written here.
    switch (kind) {
    case TLoanQueryKind::Loans: {
        TSqlCondition c = PeriodCondition(d, t.from, t.to) && contains(d, QStringLiteral("Rcode"), t.reader) &&
                          contains(d, QStringLiteral("Code"), t.item) && isbnCondition(d, periodical, t.isbn) &&
                          equals(QStringLiteral("Department"), t.department);
        // The state term comes after the boxes. AllStates adds none.
        if (t.state == TLoanTerms::OpenOnly)
            c = c && TSqlCondition(QStringLiteral("State = ?"), {LoanState::Open});
        else if (t.state == TLoanTerms::ReturnedOnly)
            c = c && TSqlCondition(QStringLiteral("State = ?"), {LoanState::Returned});
        return c;
    }
    case TLoanQueryKind::Returns:
        // Returns filters on ReturnDate and puts department before item. LoanStatement adds State
        // = Returned for this kind.
        return PeriodCondition(d, t.from, t.to, QStringLiteral("ReturnDate")) && contains(d, QStringLiteral("Rcode"), t.reader) &&
               equals(QStringLiteral("Department"), t.department) && contains(d, QStringLiteral("Code"), t.item);
    case TLoanQueryKind::Operator:
        // The Operator window reads only the operator and item boxes, so other filled terms are
        // ignored.
        return PeriodCondition(d, t.from, t.to) && contains(d, QStringLiteral("Operator"), t.oper) &&
               contains(d, QStringLiteral("Code"), t.item);
    }
    return {};
}

TSearchText::TRefusal TLoanQueries::TermsRefusal(bool periodical, const TLoanTerms& t)
{
    const QString loans = loanTable(periodical);
    // The entries follow the header's box order, so the refusal names the first box in that order.
    // The ISBN entry names no table or column. The department is measured against Readerinfo
    // rather than the loan table.
    return TSearchText::Refusal({{t.reader, loans, {QStringLiteral("Rcode")}},
                                 {t.item, loans, {QStringLiteral("Code")}},
                                 {t.isbn, QString(), {}},
                                 {t.department, QStringLiteral("Readerinfo"), {QStringLiteral("Department")}},
                                 {t.oper, loans, {QStringLiteral("Operator")}}});
}

TPagedStatement TLoanQueries::LoanStatement(bool periodical, TLoanQueryKind kind, const TSqlCondition& condition, bool ticked)
{
    TSqlCondition where;
    QString order = QStringLiteral("BorrowDate");
    // Tested per loan of the period (read along its date), not by listing every loan of every
    // reserved item first.
    if (kind == TLoanQueryKind::Loans && ticked)
        where = TSqlCondition(QStringLiteral("EXISTS (SELECT 1 FROM %1 d WHERE d.Code = %2.Code AND d.State = ?)")
                                  .arg(loanTable(periodical), loanView(periodical)),
                              {LoanState::Reserved});
    // For Returns, the unpaid-fine test (when ticked) is bound before State, so the values read
    // {false, Returned, ...}. The rows are then sorted by ReturnDate instead of BorrowDate.
    if (kind == TLoanQueryKind::Returns) {
        // An unpaid fine: IsPay never set counts as unpaid, as at the fine desk.
        if (ticked)
            where = TSqlCondition(QStringLiteral("(IsPay = ? OR IsPay IS NULL) AND ExceedFund <> 0"), {false});
        where = where && TSqlCondition(QStringLiteral("State = ?"), {LoanState::Returned});
        order = QStringLiteral("ReturnDate");
    }
    where = where && condition;
    // whereClause() supplies the WHERE text appended to the view name. Id is passed as the
    // statement's last field, as in the other listings.
    return {QStringLiteral("SELECT * FROM %1%2").arg(loanView(periodical), where.whereClause()), where.values(), order,
            QStringLiteral("Id")};
}

// ReturnDate of an open loan is read as its due date. Example: for 2026-06-15 the overdue list
// holds open loans due on the 14th or earlier, and the due list holds those due on the 15th.
TPagedStatement TLoanQueries::DueStatement(const TDbDialect& d, bool periodical, const QDate& date, bool dueOn)
{
    // A loan due on the day is not overdue yet.
    return {QStringLiteral("SELECT * FROM %1 WHERE State = ? AND ReturnDate %2 %3")
                .arg(loanView(periodical), dueOn ? QStringLiteral("=") : QStringLiteral("<"), d.dateParam()),
            {LoanState::Open, DateValue(date)}, QStringLiteral("ReturnDate"), QStringLiteral("Id")};
}

TPagedStatement TLoanQueries::DayStatement(const TDbDialect& d, bool periodical, TDayList list, const QDate& date)
{
    // The date is converted once and bound as the single value of whichever list is chosen.
    const QVariant day = DateValue(date);
    switch (list) {
    case TDayList::In:
        // In lists the copies registered on the day, read from the item table rather than the
        // loans.
        return {QStringLiteral("SELECT * FROM %1 WHERE RegDate = %2")
                    .arg(periodical ? QStringLiteral("Magzinfo") : QStringLiteral("Bookinfo"), d.dateParam()),
                {day}, QString(), QStringLiteral("Id")};
    case TDayList::Borrow:
        // Every loan row of the day whatever its state: reservations and loans returned since too.
        return {QStringLiteral("SELECT * FROM %1 WHERE BorrowDate = %2").arg(loanView(periodical), d.dateParam()), {day}, QString(),
                QStringLiteral("Id")};
    case TDayList::Lent:
        // Lent lists loans whose State is Returned and whose ReturnDate is the day.
        return {QStringLiteral("SELECT * FROM %1 WHERE State = ? AND ReturnDate = %2").arg(loanView(periodical), d.dateParam()),
                {LoanState::Returned, day}, QString(), QStringLiteral("Id")};
    case TDayList::Reject:
        // Reject reads the reject view by its own RejectDate column.
        return {QStringLiteral("SELECT * FROM %1 WHERE RejectDate = %2")
                    .arg(periodical ? QStringLiteral("QryReject1") : QStringLiteral("QryReject"), d.dateParam()),
                {day}, QString(), QStringLiteral("Id")};
    }
    return {};
}

TSqlCondition TLoanQueries::ReaderMinimums(bool periodical, int minLoans, int minOverdue)
{
    // minLoans is bound first because rankJoin reads the first value. The overdue counter comes
    // from the reader row a, and the loans count from the grouped loans b.
    return TSqlCondition(QStringLiteral("COALESCE(b.BorrowQty, 0) >= ? AND COALESCE(a.%1, 0) >= ?")
                             .arg(periodical ? QStringLiteral("Overdue1") : QStringLiteral("Overdue")),
                         {minLoans, minOverdue});
}

TSqlCondition TLoanQueries::ItemMinimum(int minLoans)
{
    // Its single value is the loans minimum, so rankJoin sees it first here as well.
    return TSqlCondition(QStringLiteral("COALESCE(b.BorrowQty, 0) >= ?"), {minLoans});
}

TPagedStatement TLoanQueries::ReaderRanking(bool periodical, const TSqlCondition& period, const TSqlCondition& minimums)
{
    const QString held = periodical ? QStringLiteral("BookQty1") : QStringLiteral("BookQty");
    const QString overdue = periodical ? QStringLiteral("Overdue1") : QStringLiteral("Overdue");
    // Values go period first, then minimums. The period's placeholders sit in the subquery, which
    // comes before the minimums' WHERE at the end of the text.
    QVariantList values = period.values();
    values += minimums.values();
    // QString::arg fills %1 to %7 by number, so %7 may appear before %4 in the text. The held
    // count a.BookQty (or BookQty1) breaks ties in loan counts.
    return {QStringLiteral("SELECT %1, a.Code, a.Name, a.SortCode, a.BorrowDate, COALESCE(b.BorrowQty, 0) AS BorrowQty, a.%2, a.%3 "
                           "FROM Readerinfo a %7 (SELECT Rcode, count(*) AS BorrowQty FROM %4%5 GROUP BY Rcode) b "
                           "ON a.Code = b.Rcode%6")
                .arg(rankColumn(QStringLiteral("b.BorrowQty"), QStringLiteral("a.") + held), held, overdue, loanTable(periodical), period.whereClause(),
                     minimums.whereClause(), rankJoin(minimums)),
            values, QString(), QStringLiteral("OrderId")};
}

TPagedStatement TLoanQueries::ItemRanking(bool periodical, const TSqlCondition& period, const TSqlCondition& minimum)
{
    // The selected columns differ for periodicals and books. The item ranking passes no tie
    // column, so equal loan counts go by a.Code.
    const QString columns = periodical
                                ? QStringLiteral("a.Code, a.Name, a.Orderyear, a.BookIsbn, a.PeriodNo, a.ZPeriodNo, a.PeriodSt, "
                                                 "a.BorrowDate, a.Times")
                                : QStringLiteral("a.Code, a.Name, a.CodeSet, a.BookIsbn, a.YName, a.SortCode, a.BorrowDate, a.Times");
    QVariantList values = period.values();
    values += minimum.values();
    return {QStringLiteral("SELECT %1, %2, COALESCE(b.BorrowQty, 0) AS BorrowQty "
                           "FROM %3 a %7 (SELECT Code, count(*) AS BorrowQty FROM %4%5 GROUP BY Code) b "
                           "ON a.Code = b.Code%6")
                .arg(rankColumn(QStringLiteral("b.BorrowQty")), columns,
                     periodical ? QStringLiteral("Magzinfo") : QStringLiteral("Bookinfo"), loanTable(periodical),
                     period.whereClause(), minimum.whereClause(), rankJoin(minimum)),
            values, QString(), QStringLiteral("OrderId")};
}
