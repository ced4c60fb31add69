/*
 * Holds the order rules the lists and dialogs share: the two kind descriptors, the
 * duplicate-number test, the amount, the two search conditions with their length refusals, and the
 * removal of arrived lines. Every query names the descriptor's table, and every text match goes
 * through the connection's dialect and LikePattern.
 */
#include "uOrderRules.h"

#include "uPubRoutines.h"
#include "uSearchText.h"

const TOrderDesc& TOrderDesc::Books()
{
    // A function-local static lives until the program ends, so the references the windows keep
    // stay valid.
    static const TOrderDesc d{QStringLiteral("BookShort"), false};
    return d;
}

const TOrderDesc& TOrderDesc::Magz()
{
    static const TOrderDesc d{QStringLiteral("MagzOrder"), true};
    return d;
}

bool TOrderRules::CodeTaken(TDbConnection& db, const TOrderDesc& desc, const QString& code)
{
    const QString c = code.trimmed();
    // The number is trimmed first, so " A1 " is tested as "A1"; any row found makes the scalar
    // valid.
    return !c.isEmpty() &&
           db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(desc.table, db.dialect().like(QStringLiteral("Code"))),
                     {LikePattern(c, TLikeMode::Exact)})
               .isValid();
}

bool TOrderRules::Amount(const QString& qty, const QString& price, TMoney* out)
{
    const QString q = qty.trimmed();
    TMoney p;
    // A quantity that is not all digits fails here; toLongLong still fails on one too large for 64
    // bits.
    if (q.isEmpty() || !IsAllDigits(q) || !TMoney::parse(price.trimmed(), &p))
        return false;
    bool ok = false;
    const qint64 n = q.toLongLong(&ok);
    if (!ok)
        return false;
    *out = p * n;
    return true;
}

TSqlCondition TOrderRules::QuickSearch(TDbConnection& db, const TOrderDesc& desc, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const TDbDialect& d = db.dialect();
    auto contains = [&](const char* column) {
        return TSqlCondition(d.like(QString::fromLatin1(column)), {LikePattern(t, TLikeMode::Contains)});
    };
    // Number or title containing the text; for books a match on the original title counts too.
    TSqlCondition c = contains("Code") || contains("Name");
    if (!desc.periodical)
        c = c || contains("YName");
    return c;
}

TSqlCondition TOrderRules::TermsCondition(TDbConnection& db, const TOrderDesc& desc, const TOrderTerms& terms)
{
    const TDbDialect& d = db.dialect();
    TSqlCondition out;
    auto like = [&](const char* column, const QString& text) {
        if (const QString t = text.trimmed(); !t.isEmpty())
            out = out && TSqlCondition(d.like(QString::fromLatin1(column)), {LikePattern(t, TLikeMode::Contains)});
    };
    like("Code", terms.code);
    like("Name", terms.name);
    if (!desc.periodical)
        like("YName", terms.yname);
    like("Publisher", terms.publisher);
    out = out && IsbnMatch(d, QStringLiteral("BookIsbn"), terms.isbn);
    if (const QString t = terms.sortCode.trimmed(); !t.isEmpty()) {
        // Alone the class number may be a part of one; after another term it is exact.
        if (out.isEmpty())
            out = TSqlCondition(d.like(QStringLiteral("Sortcode")), {LikePattern(t, TLikeMode::Contains)});
        else
            out = out && TSqlCondition(QStringLiteral("Sortcode = ?"), {t});
    }
    if (desc.periodical) {
        like("PostNo", terms.postNo);
        like("PubNo", terms.pubNo);
        like("Pubfreq", terms.pubfreq);
        like("Tel", terms.tel);
        like("LinkMan", terms.linkMan);
    } else {
        like("Translator", terms.translator);
    }
    like("Writer", terms.writer);
    return out;
}

TSearchText::TRefusal TOrderRules::QuickSearchRefusal(const TOrderDesc& desc, const QString& text)
{
    QStringList columns{QStringLiteral("Code"), QStringLiteral("Name")};
    if (!desc.periodical)
        columns << QStringLiteral("YName");
    return TSearchText::Refusal(text, desc.table, columns);
}

TSearchText::TRefusal TOrderRules::TermsRefusal(const TOrderDesc& desc, const TOrderTerms& terms)
{
    const QString& t = desc.table;
    auto in = [&t](const QString& text, const char* column) { return TSearchText::TBox{text, t, {QString::fromLatin1(column)}}; };
    // (The ISBN is looked up by its number, however it is written around it.)
    return TSearchText::Refusal({in(terms.code, "Code"), in(terms.name, "Name"), in(terms.yname, "YName"),
                                 in(terms.publisher, "Publisher"), {terms.isbn, t, {}}, in(terms.sortCode, "Sortcode"),
                                 in(terms.postNo, "PostNo"), in(terms.pubNo, "PubNo"), in(terms.pubfreq, "Pubfreq"),
                                 in(terms.tel, "Tel"), in(terms.linkMan, "LinkMan"), in(terms.translator, "Translator"),
                                 in(terms.writer, "Writer")});
}

int TOrderRules::ClearArrived(TDbConnection& db, const TOrderDesc& desc)
{
    // Equality only: a line with more arrived than ordered stays, and in SQL a null in either
    // column never matches.
    return db.execAffected(QStringLiteral("DELETE FROM %1 WHERE BeBuy = RegQty").arg(desc.table));
}
