/*
 * Descriptors of the two kinds and the SQL rules behind the write-off list and its editor. They
 * cover copy and reader lookups, marking a copy written off, restoring its state, the list delete,
 * and the filter with its length check. Every table name comes from the descriptor's catalogue
 * entry, so one set of rules serves both books and periodicals.
 */
#include "uRejectRules.h"

#include "uItemKind.h"
#include "uSearchText.h"

const TRejectDesc& TRejectDesc::Books()
{
    // Function-local statics give one descriptor per kind, which the windows and the delete hold
    // by reference or pointer.
    static const TRejectDesc d{&TCatalogueDesc::Books(), QStringLiteral("QryReject"), false};
    return d;
}

const TRejectDesc& TRejectDesc::Magz()
{
    static const TRejectDesc d{&TCatalogueDesc::Magz(), QStringLiteral("QryReject1"), true};
    return d;
}

TRejectCopy TRejectRules::Copy(TDbConnection& db, const TRejectDesc& desc, const QString& code)
{
    TRejectCopy copy;
    const QString c = code.trimmed();
    if (c.isEmpty())
        return copy;
    // Periodicals read Writer into the publisher slot, plus the order year and issue; books read
    // Publisher and the price only.
    const QString columns = desc.periodical ? QStringLiteral("Name, Writer, BookPrice, Orderyear, PeriodNo")
                                            : QStringLiteral("Name, Publisher, BookPrice");
    auto q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE Code = ?").arg(columns, desc.items->itemTable), {c});
    if (!q.next())
        return copy;
    copy.found = true;
    copy.name = q.value(0).toString();
    copy.publisher = q.value(1).toString();
    // A NULL price becomes an invalid QVariant, which the editor shows as an empty amount.
    copy.price = q.isNull(2) ? QVariant() : q.value(2);
    if (desc.periodical) {
        copy.year = q.value(3).toString();
        copy.periodNo = q.value(4).toString();
    }
    return copy;
}

QString TRejectRules::ReaderName(TDbConnection& db, const QString& readerCode)
{
    const QString c = readerCode.trimmed();
    if (c.isEmpty())
        return {};
    return db.scalar(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = ?"), {c}).toString();
}

void TRejectRules::MarkWrittenOff(TDbConnection& db, const TRejectDesc& desc, const QString& code)
{
    db.exec(QStringLiteral("UPDATE %1 SET IsOut = ? WHERE Code = ?").arg(desc.items->itemTable), {ItemState::WrittenOff, code});
}

void TRejectRules::Restore(TDbConnection& db, const TRejectDesc& desc, const QString& code)
{
    // An open loan row for the code decides between the on-loan state and an empty state.
    const bool lent = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Code = ? AND State = ?").arg(desc.items->loanTable),
                                {code, LoanState::Open})
                          .isValid();
    db.exec(QStringLiteral("UPDATE %1 SET IsOut = ? WHERE Code = ?").arg(desc.items->itemTable),
            {lent ? ItemState::OnLoan : QStringLiteral(""), code});
}

TListDelete TRejectRules::ListDelete(const TRejectDesc& desc)
{
    return {desc.items->rejectTable, QStringLiteral("Code"),
            {{}, [d = &desc](TDbConnection& db, const QVariant& key) { Restore(db, *d, key.toString()); }}, {}};
}

void TRejectRules::CodeChanged(TDbConnection& db, const TRejectDesc& desc, const QVariant& ownId, const QString& oldCode)
{
    // A row read with no code has no previous copy to restore.
    if (oldCode.isEmpty())
        return;
    // Another write-off row with the old code, other than this row, keeps that copy written off.
    if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Code = ? AND Id <> ?").arg(desc.items->rejectTable), {oldCode, ownId})
            .isValid())
        return;
    Restore(db, desc, oldCode);
}

TSqlCondition TRejectRules::Filter(TDbConnection& db, const QString& code, const QString& reader)
{
    const TDbDialect& d = db.dialect();
    // The copy code comes first, and a non-empty one means the reader code is ignored.
    if (const QString t = code.trimmed(); !t.isEmpty())
        return TSqlCondition(d.like(QStringLiteral("Code")), {LikePattern(t, TLikeMode::Contains)});
    if (const QString r = reader.trimmed(); !r.isEmpty())
        return TSqlCondition(d.like(QStringLiteral("RCode")), {LikePattern(r, TLikeMode::Contains)});
    return {};
}

TSearchText::TRefusal TRejectRules::FilterRefusal(const TRejectDesc& desc, const QString& code, const QString& reader)
{
    // The one box searched: the first that has text.
    if (!code.trimmed().isEmpty())
        return TSearchText::Refusal(code, desc.items->rejectTable, {QStringLiteral("Code")});
    // The reader text is checked even when blank. A refusal is tagged box 1, the second of the
    // boxes the caller passes, which in the list is EditReader.
    TSearchText::TRefusal refusal = TSearchText::Refusal(reader, desc.items->rejectTable, {QStringLiteral("RCode")});
    if (refusal)
        refusal.box = 1;
    return refusal;
}
