#include "uPublisherRules.h"

bool TPublisherRules::HasBooks(TDbConnection& db, const QString& publisher)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM Bookinfo WHERE Publisher = ?"), {publisher}).isValid();
}

TSqlCondition TPublisherRules::NoBooks(const QString& publisher)
{
    return TSqlCondition(QStringLiteral("NOT EXISTS (SELECT 1 FROM Bookinfo WHERE Publisher = ?)"), {publisher});
}

bool TPublisherRules::IsbnTaken(TDbConnection& db, const QString& isbn)
{
    if (isbn.trimmed().isEmpty())
        return false;
    return db.scalar(QStringLiteral("SELECT Isbn FROM BookPub WHERE Isbn = ?"), {isbn.trimmed()}).isValid();
}
