/*
 * Implements the reader rules as static functions over a TDbConnection. Each function is one query
 * or a short run of statements, so the caller owns the transaction around them. Deleting works in
 * two steps packed into a TDeleteGuard: DeleteRefusal looks for open book loans, then open
 * periodical loans, and DeleteLoans holds the copies of the closed loans before it removes those
 * rows. The searches build TSqlCondition values: QuickSearch ORs the code with the name and
 * search-code parts, and TermsCondition ANDs each term that is not empty. The Refusal functions
 * measure the same columns the searches look in.
 */
#include "uReaderRules.h"

#include "uClassCounts.h"

#include "uContainsIndex.h"
#include "uSearchText.h"

namespace {
// The loan state that marks an item as still out. Both loan tables use the same value.
const QString kOpen = QStringLiteral("未还");

// The dialect writes the LIKE form of the column. The text, turned into a contains pattern, is
// passed as the condition's parameter rather than written into the SQL.
TSqlCondition contains(const TDbDialect& d, const QString& expr, const QString& text)
{
    return TSqlCondition(d.like(expr), {LikePattern(text, TLikeMode::Contains)});
}

const QString kReaders = QStringLiteral("Readerinfo");

// The readers whose name contains the text or one of whose search codes begins with it.
TSqlCondition nameTerm(TDbConnection& db, const QString& text)
{
    return TContainsIndex::NameSearch(db, kReaders, QString(), text, TNameSearch::NameOrCodes);
}
} // namespace

// Both sides are lowered, so the codes "R01" and "r01" clash. With ownCode set, the reader's own
// row is left out by an exact, case-sensitive compare with the stored code, so a reader being
// edited does not clash with himself. An empty or all-space code is never taken.
bool TReaderRules::CodeTaken(TDbConnection& db, const QString& code, const QString& ownCode)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return false;
    if (ownCode.isEmpty())
        return db.scalar(QStringLiteral("SELECT 1 FROM Readerinfo WHERE lower(Code) = lower(?)"), {c}).isValid();
    return db.scalar(QStringLiteral("SELECT 1 FROM Readerinfo WHERE lower(Code) = lower(?) AND Code <> ?"), {c, ownCode}).isValid();
}

// An exact match on the trimmed type.
bool TReaderRules::TypeExists(TDbConnection& db, const QString& type)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM ReaderType WHERE Code = ?"), {type.trimmed()}).isValid();
}

// True only when TRowGuard reports the row Held. Every other outcome counts as no such type.
bool TReaderRules::HoldType(TDbConnection& db, const QString& type)
{
    return TRowGuard::Hold(db, QStringLiteral("ReaderType"), QStringLiteral("Code"), type.trimmed())
           == TRowGuard::THold::Held;
}

// Any row of the reader whose state equals kOpen counts, whatever its age.
bool TReaderRules::HasOpenBookLoans(TDbConnection& db, const QString& code)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM Borrowinfo WHERE Rcode = ? AND State = ?"), {code, kOpen}).isValid();
}

bool TReaderRules::HasOpenMagzLoans(TDbConnection& db, const QString& code)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM Borrowinfo1 WHERE Rcode = ? AND State = ?"), {code, kOpen}).isValid();
}

// Books are checked first, so a reader with both kinds out gets the book message.
QString TReaderRules::DeleteRefusal(TDbConnection& db, const QString& code)
{
    if (HasOpenBookLoans(db, code))
        return OpenBookLoansMessage;
    if (HasOpenMagzLoans(db, code))
        return OpenMagzLoansMessage;
    return {};
}

void TReaderRules::DeleteLoans(TDbConnection& db, const QString& code)
{
    // The copies of the loans first, as every writer of loans holds them (uClassCounts.h).
    for (const char* table : {"Borrowinfo", "Borrowinfo1"})
        TClassCounts::HoldItemsOfLoans(db, QLatin1StringView(table),
                                       QStringLiteral("b.Rcode = ? AND (b.State IS NULL OR b.State <> ?)"),
                                       {code, kOpen});
    // The condition is the one just given to HoldItemsOfLoans, so the deleted rows are exactly
    // those whose copies were held. Rows whose state is NULL count as closed and go too. Open
    // loans are never deleted here.
    for (const char* table : {"Borrowinfo", "Borrowinfo1"})
        db.exec(QStringLiteral("DELETE FROM %1 WHERE Rcode = ? AND (State IS NULL OR State <> ?)").arg(QLatin1StringView(table)),
                {code, kOpen});
}

// The key arrives as a QVariant and is read as the reader code. A non-empty text from the first
// function refuses the delete; the second function does the loan cleanup.
TDeleteGuard TReaderRules::DeleteGuard()
{
    return {[](TDbConnection& db, const QVariant& key) { return DeleteRefusal(db, key.toString()); },
            [](TDbConnection& db, const QVariant& key) { DeleteLoans(db, key.toString()); }};
}

QString TReaderRules::MarkedDeleteQuestion(int rows)
{
    // For example, 1 gives DeleteQuestion and 3 gives the several-readers question with 3 in it.
    // Any other count, 0 included, takes the plural form.
    return rows == 1 ? DeleteQuestion : QStringLiteral("是否删除所选的 %1 条记录,连同读者借书数据一起删除？").arg(rows);
}

// The fields in order are the table, the key column, the guard, an empty whole-delete check (the
// slot TReaderTypeRules fills with its right check), and the columns that name a reader in
// messages.
TListDelete TReaderRules::ListDelete()
{
    return {QStringLiteral("Readerinfo"),
            QStringLiteral("Code"),
            DeleteGuard(),
            {},
            {QStringLiteral("Code"), QStringLiteral("Name")}};
}

void TReaderRules::LockReader(TDbConnection& db, const QString& code)
{
    // The dialect wraps the select in its row-locking form. No rows are read from the result; only
    // the lock matters.
    db.exec(db.dialect().lockRows(QStringLiteral("SELECT Code FROM Readerinfo WHERE Code = ?")), {code});
}

void TReaderRules::MoveLoans(TDbConnection& db, const QString& oldCode, const QString& newCode)
{
    // An empty old code would match, and rewrite, every row whose RCode is empty, so it is
    // skipped. Equal codes would change nothing.
    if (oldCode.isEmpty() || oldCode == newCode)
        return;
    // The two loan tables and the two write-off tables all follow the reader to the new code.
    for (const char* table : {"Borrowinfo", "Borrowinfo1", "BookReject", "MagzReject"})
        db.exec(QStringLiteral("UPDATE %1 SET RCode = ? WHERE RCode = ?").arg(QLatin1StringView(table)), {newCode, oldCode});
}

TSqlCondition TReaderRules::QuickSearch(TDbConnection& db, const QString& text)
{
    const QString t = text.trimmed();
    // An empty condition is returned, which the list takes as every reader.
    if (t.isEmpty())
        return {};
    // The code or the name anywhere, or a search code by its beginning: the few readers of each
    // found through its index, or the list's walk for a common text.
    return TContainsIndex::AnyOf(db, kReaders, QString(),
                                 QList<TContainsIndex::TPart>{{QStringLiteral("Code"), t, {}, {}}} +
                                     TContainsIndex::NameParts(db.dialect(), kReaders, QString(), t, TNameSearch::NameOrCodes));
}

TSqlCondition TReaderRules::TermsCondition(TDbConnection& db, const TReaderTerms& terms)
{
    const TDbDialect& d = db.dialect();
    TSqlCondition out;
    // Each non-empty term is ANDed onto out in the order of TReaderTerms.
    auto add = [&out](const TSqlCondition& c) { out = out && c; };
    if (const QString t = terms.code.trimmed(); !t.isEmpty())
        add(TContainsIndex::Contains(db, kReaders, QStringLiteral("Code"), QString(), t));
    if (const QString t = terms.name.trimmed(); !t.isEmpty())
        add(nameTerm(db, t));
    // The type and the department must match exactly. The code, name, phone and address match by
    // containment.
    if (const QString t = terms.type.trimmed(); !t.isEmpty())
        add(TSqlCondition(QStringLiteral("SortCode = ?"), {t}));
    if (const QString t = terms.department.trimmed(); !t.isEmpty())
        add(TSqlCondition(QStringLiteral("Department = ?"), {t}));
    // For example, the text "1390" finds a reader whose day, night or mobile number contains it.
    if (const QString t = terms.phone.trimmed(); !t.isEmpty())
        add(contains(d, QStringLiteral("TelDay"), t) || contains(d, QStringLiteral("TelNight"), t) ||
            contains(d, QStringLiteral("HandTel"), t));
    if (const QString t = terms.address.trimmed(); !t.isEmpty())
        add(contains(d, QStringLiteral("Addr"), t));
    return out;
}

TSearchText::TRefusal TReaderRules::QuickSearchRefusal(const QString& text)
{
    // The quick-search text is measured against the code, the name and the search-code columns,
    // which are the columns QuickSearch looks in.
    return TSearchText::Refusal(text, kReaders, QStringList{QStringLiteral("Code"), QStringLiteral("Name")} + TContainsIndex::CodeColumns());
}

TSearchText::TRefusal TReaderRules::TermsRefusal(const TReaderTerms& terms)
{
    // There is one entry per box, in TReaderTerms order, each with the columns its term searches,
    // so a refusal can name its box.
    return TSearchText::Refusal({{terms.code, kReaders, {QStringLiteral("Code")}},
                                 {terms.name, kReaders, QStringList{QStringLiteral("Name")} + TContainsIndex::CodeColumns()},
                                 {terms.type, kReaders, {QStringLiteral("SortCode")}},
                                 {terms.department, kReaders, {QStringLiteral("Department")}},
                                 {terms.phone, kReaders, {QStringLiteral("TelDay"), QStringLiteral("TelNight"), QStringLiteral("HandTel")}},
                                 {terms.address, kReaders, {QStringLiteral("Addr")}}});
}
