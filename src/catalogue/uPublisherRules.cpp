/*
 * Checks that back the publisher table BookPub against the books in Bookinfo. A delete is refused
 * while any book names the publisher, and a book's save holds a listed publisher through
 * TRowGuard. An ISBN prefix is looked up on the trimmed text.
 */
#include "uPublisherRules.h"

bool TPublisherRules::HasBooks(TDbConnection& db, const QString& publisher)
{
    // Any row found makes the scalar valid; no row gives an invalid QVariant, so the result is
    // false.
    return db.scalar(QStringLiteral("SELECT 1 FROM Bookinfo WHERE Publisher = ?"), {publisher}).isValid();
}

TDeleteGuard TPublisherRules::DeleteGuard()
{
    return {
        [](TDbConnection& db, const QVariant& key) { return HasBooks(db, key.toString()) ? InUseMessage : QString(); },
        {}};
}

TListDelete TPublisherRules::ListDelete()
{
    return {QStringLiteral("BookPub"), QStringLiteral("Code"), DeleteGuard(), {}};
}

TRowGuard::THold TPublisherRules::Hold(TDbConnection& db, const QString& publisher)
{
    // A blank name is not locked and counts as unlisted, so the save goes on.
    if (publisher.trimmed().isEmpty())
        return TRowGuard::THold::Unlisted;
    return TRowGuard::Hold(db, QStringLiteral("BookPub"), QStringLiteral("Code"), publisher);
}

QString TPublisherRules::GoneMessage(const QString& publisher)
{
    return QStringLiteral("出版社%1已被删除,存盘失败！").arg(publisher);
}

bool TPublisherRules::IsbnTaken(TDbConnection& db, const QString& isbn)
{
    if (isbn.trimmed().isEmpty())
        return false;
    return db.scalar(QStringLiteral("SELECT Isbn FROM BookPub WHERE Isbn = ?"), {isbn.trimmed()}).isValid();
}
