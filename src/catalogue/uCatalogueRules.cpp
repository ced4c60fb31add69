/*
 * Applies the cataloguing rules for books, the book pre-catalogue and periodicals over whichever
 * tables a TCatalogueDesc names. The three descriptors are built once as function statics, and
 * every rule takes one of them, so the same SQL runs against the twin tables. Numbering reads a
 * class's existing numbers and adds one. Copy cataloguing reads description columns out of the
 * pre-catalogue or catalogue. Transfer inserts a pre-catalogue row into the catalogue inside one
 * transaction. The search methods build TSqlCondition values that the list windows combine, and
 * the refusal methods check the same boxes before a search runs.
 */
#include "uCatalogueRules.h"

#include "uClassCounts.h"
#include "uContainsIndex.h"
#include "uPubRoutines.h"
#include "uPublisherRules.h"
#include "uSearchText.h"
#include "uVXADODB.h"

#include <algorithm>
#include <limits>

namespace {
// The description of a book, as cataloguing carries it from one row to another.
const QStringList kBookCopyColumns{
    QStringLiteral("Name"),      QStringLiteral("YName"),      QStringLiteral("CodeSet"),   QStringLiteral("Scode"),
    QStringLiteral("SortCode"),  QStringLiteral("Publisher"),  QStringLiteral("Writer"),    QStringLiteral("PubDate"),
    QStringLiteral("BookPrice"), QStringLiteral("AvePrice"),   QStringLiteral("BookPage"),  QStringLiteral("BookIsbn"),
    QStringLiteral("Translator"), QStringLiteral("Attach"),    QStringLiteral("language"),  QStringLiteral("Print"),
    QStringLiteral("Size"),      QStringLiteral("Grade"),      QStringLiteral("Supplier"),  QStringLiteral("RegDate"),
    QStringLiteral("Remarks"),   QStringLiteral("BookPosi"),   QStringLiteral("IsLimit"),   QStringLiteral("SortNum"),
    QStringLiteral("PubNum"),    QStringLiteral("Remarks1")};
// The description of a periodical issue, as cataloguing carries it from one copy to the next.
const QStringList kMagzCopyColumns{
    QStringLiteral("Name"),      QStringLiteral("Scode"),     QStringLiteral("SortCode"),  QStringLiteral("Publisher"),
    QStringLiteral("Writer"),    QStringLiteral("PubDate"),   QStringLiteral("BookPrice"), QStringLiteral("AvePrice"),
    QStringLiteral("BookPage"),  QStringLiteral("BookIsbn"),  QStringLiteral("Attach"),    QStringLiteral("language"),
    QStringLiteral("Print"),     QStringLiteral("Size"),      QStringLiteral("Grade"),     QStringLiteral("Supplier"),
    QStringLiteral("RegDate"),   QStringLiteral("Remarks"),   QStringLiteral("BookPosi"),  QStringLiteral("IsLimit"),
    QStringLiteral("Pubfreq"),   QStringLiteral("PubNo"),     QStringLiteral("PeriodNo"),  QStringLiteral("ZPeriodNo"),
    QStringLiteral("Orderyear"), QStringLiteral("PeriodSt"),  QStringLiteral("SortNum")};
// Money columns are the same for both kinds, so every descriptor shares this list as its
// numberColumns.
const QStringList kMoneyColumns{QStringLiteral("BookPrice"), QStringLiteral("AvePrice")};

// Builds a LIKE test of `expr` against the dialect's pattern for "contains `text`", with the text
// bound as a parameter rather than spliced into the SQL.
TSqlCondition contains(const TDbDialect& d, const QString& expr, const QString& text)
{
    return TSqlCondition(d.like(expr), {LikePattern(text, TLikeMode::Contains)});
}

// A whole number written in decimal digits (blanks around it allowed); false for anything else.
bool wholeNumber(const QString& text, qint64* out)
{
    // The text is trimmed before checking, so " 12 " reads as 12.
    const QString t = text.trimmed();
    // An empty text is rejected here before IsAllDigits sees it.
    if (t.isEmpty() || !IsAllDigits(t))
        return false;
    bool ok = false;
    *out = t.toLongLong(&ok);
    return ok;
}
} // namespace

const TCatalogueDesc& TCatalogueDesc::Books()
{
    // preTable differs from itemTable here, so HasCodes() is true and book rows carry codes and a
    // loan state.
    static const TCatalogueDesc d{QStringLiteral("Bookinfo"),  QStringLiteral("BookinfoPre"), QStringLiteral("Borrowinfo"),
                                  QStringLiteral("BookReject"), QStringLiteral("BookShort"),  kBookCopyColumns,
                                  kMoneyColumns, TCatalogueRules::RequiredMessage, TCatalogueRules::NoClassMessage};
    return d;
}

const TCatalogueDesc& TCatalogueDesc::BooksPre()
{
    // itemTable and preTable are the same table, which is what makes HasCodes() false for the
    // pre-catalogue. The empty loan, reject and order tables make MoveCode, CountArrival and the
    // delete guard do nothing for it.
    static const TCatalogueDesc d{QStringLiteral("BookinfoPre"), QStringLiteral("BookinfoPre"), QString(), QString(), QString(),
                                  kBookCopyColumns, kMoneyColumns, TCatalogueRules::RequiredMessage,
                                  TCatalogueRules::NoClassMessage};
    return d;
}

const TCatalogueDesc& TCatalogueDesc::Magz()
{
    // preTable is empty, so CopySources falls back to the catalogue itself. HasCodes() is still
    // true, since an empty name differs from "Magzinfo". The final true makes NextNumber number
    // issues over call numbers.
    static const TCatalogueDesc d{QStringLiteral("Magzinfo"),  QString(),  QStringLiteral("Borrowinfo1"),
                                  QStringLiteral("MagzReject"), QStringLiteral("MagzOrder"), kMagzCopyColumns,
                                  kMoneyColumns, TCatalogueRules::MagzRequiredMessage, TCatalogueRules::MagzNoClassMessage,
                                  true};
    return d;
}

bool TCatalogueRules::CodeTaken(TDbConnection& db, const TCatalogueDesc& desc, const QString& code, const QString& ownCode)
{
    const QString c = code.trimmed();
    // An empty code returns before any query, so a blank box never reports a duplicate.
    if (c.isEmpty())
        return false;
    // Codes compare ignoring case in the schema itself, so the code's unique index answers.
    if (ownCode.isEmpty())
        return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Code = ?").arg(desc.itemTable), {c}).isValid();
    // Excluding `ownCode` lets a row being edited keep its own code without reporting a duplicate
    // of itself.
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Code = ? AND Code <> ?").arg(desc.itemTable), {c, ownCode}).isValid();
}

bool TCatalogueRules::ClassExists(TDbConnection& db, const QString& sortCode)
{
    const QString c = sortCode.trimmed();
    // An empty class number is reported as missing without asking the database.
    return !c.isEmpty() && db.scalar(QStringLiteral("SELECT 1 FROM Type WHERE SortCode = ?"), {c}).isValid();
}

int TCatalogueRules::NextClassNumber(TDbConnection& db, const TCatalogueDesc& desc, const QString& sortCode)
{
    // Starting at 0 makes the first number of an empty class 1.
    qint64 most = 0;
    // Every number of the class is read: SortNum is text, and "12" > "3" only as numbers.
    auto q = db.exec(QStringLiteral("SELECT SortNum FROM %1 WHERE SortCode = ?").arg(desc.itemTable), {sortCode.trimmed()});
    while (q.next()) {
        qint64 n = 0;
        // NULL and non-numeric SortNum values are skipped. For example, the values "3", "12" and
        // "x" give most = 12 and a result of 13.
        if (!q.isNull(0) && wholeNumber(q.value(0).toString(), &n))
            most = std::max(most, n);
    }
    // Capping at INT_MAX - 1 before adding one keeps the result within int. A stored number at or
    // above INT_MAX yields INT_MAX rather than overflowing.
    return int(std::min<qint64>(most, std::numeric_limits<int>::max() - 1) + 1);
}

QString TCatalogueRules::CallNumber(const QString& sortCode, int number)
{
    // For example, sortCode " A " and number 3 give "A/3". NextCallNumber reads the number back
    // from after this slash.
    return sortCode.trimmed() + u'/' + QString::number(number);
}

QString TCatalogueRules::PublisherForIsbn(TDbConnection& db, const QString& isbn)
{
    const QString typed = isbn.trimmed();
    // Prefixes run from 4 to 10 characters, but never past the typed length. A 3-character entry
    // therefore asks nothing and returns empty.
    for (int n = 4; n <= 10 && n <= typed.size(); ++n) {
        auto q = db.exec(QStringLiteral("SELECT Code FROM BookPub WHERE Isbn = ?"), {typed.left(n)});
        // No publisher has this prefix, so a longer prefix is tried.
        if (!q.next())
            continue;
        const QString code = q.value(0).toString();
        // A second row means the prefix is ambiguous. The loop then goes on to the next longer
        // prefix, so if two publishers share the 5-character prefix, the 6-character one decides.
        if (!q.next())
            return code;
    }
    return {};
}

QList<QVariantMap> TCatalogueRules::CopySources(TDbConnection& db, const TCatalogueDesc& desc, bool fromPre, const QString& isbn)
{
    // Falls back to the item table when the descriptor has no pre-catalogue, as for periodicals.
    const QString table = fromPre && !desc.preTable.isEmpty() ? desc.preTable : desc.itemTable;
    QList<QVariantMap> out;
    const TSqlCondition byIsbn = IsbnMatch(db.dialect(), QStringLiteral("BookIsbn"), isbn);
    // Without an ISBN condition, no query is run and the list is empty; searching the whole table
    // is avoided.
    if (byIsbn.isEmpty())
        return out;
    auto q = db.exec(QStringLiteral("SELECT Id, %1 FROM %2%3 ORDER BY Id").arg(desc.copyColumns.join(u','), table, byIsbn.whereClause()),
                     byIsbn.values());
    while (q.next()) {
        QVariantMap row;
        // Id is selected as column 0, which is why the copy columns below are read from index i +
        // 1.
        row.insert(QStringLiteral("Id"), q.value(0));
        for (int i = 0; i < desc.copyColumns.size(); ++i)
            row.insert(desc.copyColumns[i], q.value(i + 1));
        out << row;
    }
    return out;
}

QVariantMap TCatalogueRules::CopyRow(TDbConnection& db, const TCatalogueDesc& desc, const QVariant& id)
{
    QVariantMap row;
    // Unlike CopySources, Id is not selected, so the map holds only copy columns and can be
    // written straight into an editor.
    auto q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(desc.copyColumns.join(u','), desc.itemTable), {id});
    // A missing row leaves the map empty, which callers can test with isEmpty().
    if (q.next())
        for (int i = 0; i < desc.copyColumns.size(); ++i)
            row.insert(desc.copyColumns[i], q.value(i));
    return row;
}

void TCatalogueRules::MoveCode(TDbConnection& db, const TCatalogueDesc& desc, const QString& oldCode, const QString& newCode)
{
    // A new row has no old code, and an unchanged code has nothing to move, so neither touches the
    // database.
    if (oldCode.isEmpty() || oldCode == newCode)
        return;
    // Locks the item row under its old code before anything else, in the order the header
    // explains.
    db.exec(db.dialect().lockRows(QStringLiteral("SELECT Code FROM %1 WHERE Code = ?").arg(desc.itemTable)), {oldCode});
    TClassCounts::GuardGivenCodes(db, desc.itemTable, {newCode});
    // Tables with empty names are skipped, so a descriptor without loans or write-offs moves
    // nothing.
    for (const QString& table : {desc.loanTable, desc.rejectTable})
        if (!table.isEmpty())
            db.exec(QStringLiteral("UPDATE %1 SET Code = ? WHERE Code = ?").arg(table), {newCode, oldCode});
}

int TCatalogueRules::CountArrival(TDbConnection& db, const TCatalogueDesc& desc, const QString& name, const QString& isbn)
{
    // A descriptor without orders counts nothing and runs no query.
    if (desc.orderTable.isEmpty())
        return 0;
    TSqlCondition match;
    if (const QString n = name.trimmed(); !n.isEmpty())
        match = TSqlCondition(QStringLiteral("Name = ?"), {n});
    if (const TSqlCondition byIsbn = IsbnMatch(db.dialect(), QStringLiteral("BookIsbn"), isbn); !byIsbn.isEmpty())
        match = match.isEmpty() ? byIsbn : (match || byIsbn);
    // With neither a title nor an ISBN condition, nothing is updated; an UPDATE without WHERE
    // would raise every order.
    if (match.isEmpty())
        return 0;
    // COALESCE treats a NULL BeBuy as 0, so a first arrival sets it to 1. The return is the number
    // of order rows changed.
    return db.execAffected(QStringLiteral("UPDATE %1 SET BeBuy = COALESCE(BeBuy, 0) + 1").arg(desc.orderTable) + match.whereClause(),
                           match.values());
}

bool TCatalogueRules::OnLoan(TDbConnection& db, const TCatalogueDesc& desc, const QString& code)
{
    // Only the exact state StateOut counts as lent. A NULL IsOut or the write-off state is not.
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Code = ? AND IsOut = ?").arg(desc.itemTable), {code, StateOut}).isValid();
}

TDeleteGuard TCatalogueRules::DeleteGuard(const TCatalogueDesc& desc)
{
    // The pre-catalogue's rows are never lent, so its deletes get an empty guard.
    if (!desc.HasCodes())
        return {};
    // The lambda keeps the descriptor's address, so the descriptor must outlive the guard. The
    // static ones from Books() and Magz() do.
    return {[d = &desc](TDbConnection& db, const QVariant& key) {
                return OnLoan(db, *d, key.toString()) ? OnLoanMessage : QString();
            },
            {}};
}

TListDelete TCatalogueRules::ListDelete(const TCatalogueDesc& desc)
{
    const bool codes = desc.HasCodes();
    // Rows without codes are keyed by Id and named by title alone, since their Code column carries
    // nothing.
    return {desc.itemTable,
            codes ? QStringLiteral("Code") : QStringLiteral("Id"),
            DeleteGuard(desc),
            {},
            codes ? QStringList{QStringLiteral("Code"), QStringLiteral("Name")} : QStringList{QStringLiteral("Name")}};
}

TSqlCondition TCatalogueRules::QuickSearch(TDbConnection& db, const TCatalogueDesc& desc, const QString& code,
                                           const QString& isbn, const QString& sortCode)
{
    const TDbDialect& d = db.dialect();
    // The boxes are tried in order, and the first non-empty one wins. Text in the code box means
    // the ISBN and class boxes are ignored.
    if (const QString t = code.trimmed(); !t.isEmpty()) {
        // The code or title anywhere, a search code by its beginning or the call number whole:
        // the few copies of each found through its index, or the list's walk for a common text.
        QList<TContainsIndex::TPart> parts;
        // The code part is added only when rows have codes.
        if (desc.HasCodes())
            parts << TContainsIndex::TPart{QStringLiteral("Code"), t, {}, {}};
        parts << TContainsIndex::NameParts(d, desc.itemTable, QString(), t, TNameSearch::NameOrCodes);
        const TSqlCondition byCallNumber(QStringLiteral("Scode = ?"), {t});
        parts << TContainsIndex::TPart{{}, {}, byCallNumber,
                                       TSqlCondition(QStringLiteral("SELECT Id FROM %1 WHERE Scode = ?").arg(desc.itemTable), {t})};
        return TContainsIndex::AnyOf(db, desc.itemTable, QString(), parts);
    }
    if (const QString s = isbn.trimmed(); !s.isEmpty())
        return IsbnMatch(d, QStringLiteral("BookIsbn"), s);
    if (const QString c = sortCode.trimmed(); !c.isEmpty())
        return contains(d, QStringLiteral("SortCode"), c);
    // All boxes empty yields an empty condition, which filters nothing.
    return {};
}

TSearchText::TRefusal TCatalogueRules::QuickSearchRefusal(const TCatalogueDesc& desc, const QString& code,
                                                          const QString& isbn, const QString& sortCode)
{
    // The one box searched: the first that has text.
    if (!code.trimmed().isEmpty()) {
        // These columns mirror the ones QuickSearch looks in for the code box, so the refusal
        // measures the text against the same columns.
        QStringList columns{QStringLiteral("Name"), QStringLiteral("Scode")};
        if (desc.HasCodes())
            columns << QStringLiteral("Code");
        return TSearchText::Refusal(code, desc.itemTable, columns + TContainsIndex::CodeColumns());
    }
    // The ISBN box is never refused, since its text is matched in any written form.
    if (!isbn.trimmed().isEmpty())
        return {};
    TSearchText::TRefusal refusal = TSearchText::Refusal(sortCode, desc.itemTable, {QStringLiteral("SortCode")});
    // Marks the refusal as coming from the class box, counted 2. Refusals from the code box keep
    // the default box.
    if (refusal)
        refusal.box = 2;
    return refusal;
}

TSearchText::TRefusal TCatalogueRules::TermsRefusal(const TCatalogueDesc& desc, const TCatalogueTerms& terms)
{
    const QString& t = desc.itemTable;
    // Wraps a term as a box that looks in one column of the item table.
    auto in = [&t](const QString& text, const char* column) { return TSearchText::TBox{text, t, {QString::fromLatin1(column)}}; };
    // The box order must match the numbering the header gives (code 0 through remarks1 10), as the
    // window names the box by its position.
    return TSearchText::Refusal({in(terms.code, "Code"),
                                 {terms.name, t, QStringList{QStringLiteral("Name")} + TContainsIndex::CodeColumns()},
                                 in(terms.yname, "YName"),
                                 in(terms.scode, "Scode"),
                                 in(terms.publisher, "Publisher"),
                                 {terms.isbn, t, {}},
                                 in(terms.sortCode, "SortCode"),
                                 in(terms.writer, "Writer"),
                                 in(terms.translator, "Translator"),
                                 in(terms.remarks, "Remarks"),
                                 in(terms.remarks1, "Remarks1")});
}

TSqlCondition TCatalogueRules::TermsCondition(TDbConnection& db, const TCatalogueDesc& desc, const TCatalogueTerms& terms,
                                              const QDate& businessDate, int newBookDays)
{
    const TDbDialect& d = db.dialect();
    TSqlCondition out;
    // Every term is ANDed onto `out`, which starts empty. The terms apply in the order they are
    // added below.
    auto add = [&out](const TSqlCondition& c) { out = out && c; };
    auto like = [&](const QString& column, const QString& text) {
        if (const QString t = text.trimmed(); !t.isEmpty())
            add(TContainsIndex::Indexed(desc.itemTable, column) ? TContainsIndex::Contains(db, desc.itemTable, column, QString(), t)
                                                                : contains(d, column, t));
    };
    const bool codes = desc.HasCodes();
    if (codes)
        like(QStringLiteral("Code"), terms.code);
    if (const QString t = terms.name.trimmed(); !t.isEmpty())
        add(TContainsIndex::NameSearch(db, desc.itemTable, QString(), t, TNameSearch::NameOrCodes));
    like(QStringLiteral("YName"), terms.yname);
    like(QStringLiteral("Scode"), terms.scode);
    like(QStringLiteral("Publisher"), terms.publisher);
    like(QStringLiteral("BookIsbn"), terms.isbn);
    like(QStringLiteral("SortCode"), terms.sortCode);
    like(QStringLiteral("Writer"), terms.writer);
    like(QStringLiteral("Translator"), terms.translator);
    if (const QString t = terms.posi.trimmed(); !t.isEmpty())
        add(TSqlCondition(QStringLiteral("BookPosi = ?"), {t}));
    // Rows without codes have no loan state, so the state term is dropped for them.
    const QString state = codes ? terms.state.trimmed() : QString();
    if (state == StateIn)
        add(TSqlCondition(QStringLiteral("IsOut IS NULL OR (IsOut <> ? AND IsOut <> ?)"), {StateOut, StateRejected}));
    else if (state == StateOut || state == StateRejected)
        add(TSqlCondition(QStringLiteral("IsOut = ?"), {state}));
    like(QStringLiteral("Remarks"), terms.remarks);
    like(QStringLiteral("Remarks1"), terms.remarks1);
    if (terms.newOnly)
        add(TSqlCondition(d.daysBetween(QStringLiteral("RegDate"), d.dateParam()) + QStringLiteral(" <= ?"),
                          {DateValue(businessDate), newBookDays}));
    if (codes && terms.codeRange)
        add(TSqlCondition(QStringLiteral("Code >= ? AND Code <= ?"), {terms.codeFrom.trimmed(), terms.codeTo.trimmed()}));
    if (const QString t = terms.orderYear.trimmed(); !t.isEmpty())
        add(TSqlCondition(QStringLiteral("Orderyear = ?"), {t}));
    if (const QString t = terms.periodNo.trimmed(); !t.isEmpty())
        add(TSqlCondition(QStringLiteral("PeriodNo = ?"), {t}));
    if (terms.isNew)
        add(TSqlCondition(QStringLiteral("IsNew = ?"), {*terms.isNew}));
    return out;
}

TCatalogueRules::TTransfer TCatalogueRules::Transfer(TDbConnection& db, const TCatalogueDesc& desc, const QVariant& preId,
                                                     const QString& code, bool keepRecord)
{
    const QString c = code.trimmed();
    // A blank code is refused before the transaction opens.
    if (c.isEmpty())
        return TTransfer::NoCode;
    TTransaction transaction(db);
    // The code is checked again inside the transaction. This and every early return below leave
    // before commit.
    if (CodeTaken(db, desc, c))
        return TTransfer::CodeTaken;
    // The descriptor is compared by address, so only the static Books() descriptor checks the
    // publisher. Periodicals skip the check.
    if (&desc == &TCatalogueDesc::Books()) {
        const QString publisher =
            db.scalar(QStringLiteral("SELECT Publisher FROM %1 WHERE Id = ?").arg(desc.preTable), {preId}).toString();
        if (TPublisherRules::Hold(db, publisher) == TRowGuard::THold::Gone)
            return TTransfer::PublisherGone;
    }
    const QString columns = desc.copyColumns.join(u',');
    // An engine error is told with the code typed, before the engine's cause; nothing is written.
    int added = 0;
    try {
        // INSERT … SELECT copies the copy columns of the pre-catalogue row with the typed code in
        // front. Columns outside the copy list, such as the loan state, take the item table's
        // defaults.
        added = db.execAffected(QStringLiteral("INSERT INTO %1 (Code,%2) SELECT ?,%2 FROM %3 WHERE Id = ?")
                                    .arg(desc.itemTable, columns, desc.preTable),
                                {c, preId});
    } catch (const EDbError& e) {
        throw DbFailure(QStringLiteral("转库出错：图书编号“%1”未能写入书库，预编记录保持原样。").arg(c), e);
    }
    // A pre-catalogue row deleted in the meantime makes the SELECT empty, so no row is added.
    if (added != 1)
        return TTransfer::RowGone;
    try {
        if (!keepRecord)
            db.exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(desc.preTable), {preId});
        transaction.commit();
    } catch (const EDbError& e) {
        throw DbFailure(QStringLiteral("转库出错：图书编号“%1”没有转入书库，预编记录保持原样。").arg(c), e);
    }
    return TTransfer::Done;
}

int TCatalogueRules::DeleteRows(TDbConnection& db, const TCatalogueDesc& desc, const TSqlCondition& condition)
{
    // An empty condition adds no WHERE clause, so every row of the item table is deleted.
    return db.execAffected(QStringLiteral("DELETE FROM %1").arg(desc.itemTable) + condition.whereClause(), condition.values());
}

const QStringList& TCatalogueRules::Frequencies()
{
    // Built on first use and shared by every caller.
    static const QStringList words{QStringLiteral("周刊"), QStringLiteral("半月刊"), QStringLiteral("月刊"),
                                   QStringLiteral("双月刊"), QStringLiteral("季刊"), QStringLiteral("日报"),
                                   QStringLiteral("周报"), QStringLiteral("旬报"), QStringLiteral("半月报"),
                                   QStringLiteral("月报")};
    return words;
}

int TCatalogueRules::NextNumber(TDbConnection& db, const TCatalogueDesc& desc, const QString& sortCode)
{
    // Periodicals number over their call numbers; books and the pre-catalogue use SortNum.
    return desc.numberByCallNumber ? NextCallNumber(db, desc, sortCode) : NextClassNumber(db, desc, sortCode);
}

int TCatalogueRules::NextCallNumber(TDbConnection& db, const TCatalogueDesc& desc, const QString& sortCode)
{
    // The trailing slash keeps class "A" from reading "AB/3" as one of its own.
    const QString prefix = sortCode.trimmed() + u'/';
    qint64 most = 0;
    auto q = db.exec(QStringLiteral("SELECT Scode FROM %1 WHERE ").arg(desc.itemTable) + db.dialect().like(QStringLiteral("Scode")),
                     {LikePattern(prefix, TLikeMode::StartsWith)});
    while (q.next()) {
        const QString scode = q.value(0).toString();
        qint64 n = 0;
        // The number is taken from after the first slash. For example, "A/3" and "A/12" give 13,
        // and "A/1/2" leaves "1/2", which is passed over.
        if (wholeNumber(scode.mid(scode.indexOf(u'/') + 1), &n))
            most = std::max(most, n);
    }
    // Capped the same way as NextClassNumber, so the result stays within int.
    return int(std::min<qint64>(most, std::numeric_limits<int>::max() - 1) + 1);
}
