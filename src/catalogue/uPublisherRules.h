#pragma once

// The rules of the publisher table BookPub: a publisher that a book names stays, and an ISBN
// publisher prefix belongs to one publisher.

#include "uDbEngine.h"

#include <QString>

class TPublisherRules {
public:
    static inline const QString InUseMessage = QStringLiteral("该出版社还有图书数据,不能删除!");
    static inline const QString IsbnTakenMessage = QStringLiteral("该出版社Isbn已有重复！请重新录入");

    // Some book names the publisher.
    static bool HasBooks(TDbConnection& db, const QString& publisher);
    // The condition a delete of the publisher's row keeps to: still no book names it.
    static TSqlCondition NoBooks(const QString& publisher);
    // Another publisher has this ISBN prefix, exactly as typed (hyphens included). An empty
    // prefix is never taken.
    static bool IsbnTaken(TDbConnection& db, const QString& isbn);
};
