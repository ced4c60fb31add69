#pragma once

// The rules of the publisher table BookPub: a publisher that a book names stays, and an ISBN
// publisher prefix belongs to one publisher.

#include "uDbEngine.h"
#include "uRowGuard.h"

#include <QString>

class TPublisherRules {
public:
    static inline const QString InUseMessage = QStringLiteral("该出版社还有图书数据,不能删除!");
    static inline const QString IsbnTakenMessage = QStringLiteral("该出版社Isbn已有重复！请重新录入");

    // Some book names the publisher.
    static bool HasBooks(TDbConnection& db, const QString& publisher);
    // The delete of publishers: refused (InUseMessage) while a book names one.
    static TDeleteGuard DeleteGuard();
    // The publisher list's delete: BookPub by Code with DeleteGuard.
    static TListDelete ListDelete();
    // Inside the save of a book naming `publisher`: a listed publisher stays until the save ends
    // (a delete of it waits, then finds the book); Gone when another workstation deleted it while
    // the save waited for it, and the save is refused (GoneMessage). A publisher that is not in
    // the list is no refusal: a book may name any.
    static TRowGuard::THold Hold(TDbConnection& db, const QString& publisher);
    static QString GoneMessage(const QString& publisher);
    // Another publisher has this ISBN prefix, exactly as typed (hyphens included). An empty
    // prefix is never taken.
    static bool IsbnTaken(TDbConnection& db, const QString& isbn);
};
