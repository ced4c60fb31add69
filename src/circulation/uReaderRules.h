#pragma once

// The rules of the readers: codes are unique in any letter case, a reader with an open loan
// stays, a changed code takes the reader's loans and write-offs along, and the searches of the
// reader list (the quick search and the condition dialog's terms).

#include "uDbEngine.h"
#include "uRowGuard.h"
#include "uSearchText.h"

#include <QString>
#include <QStringList>

// The terms of the reader condition dialog; an empty term is not used.
struct TReaderTerms {
    QString code;        // contained in the code
    QString name;        // contained in the name, or a search code beginning with it
    QString type;        // the reader type, exactly
    QString department;  // the department, exactly
    QString phone;       // contained in one of the three phone numbers
    QString address;     // contained in the address
};

class TReaderRules {
public:
    static inline const QString CodeTakenMessage = QStringLiteral("该读者已有重码！请重新录入");
    static inline const QString RequiredMessage = QStringLiteral("读者编号、姓名和类别必须填写！");
    static inline const QString NoTypeMessage = QStringLiteral("无此类别!");
    static inline const QString OpenBookLoansMessage = QStringLiteral("该读者还有未还图书,不能删除!");
    static inline const QString OpenMagzLoansMessage = QStringLiteral("该读者还有未还期刊,不能删除!");
    static inline const QString DeleteQuestion = QStringLiteral("是否删除此记录,连同读者借书数据一起删除？");
    // The question before the marked readers go: DeleteQuestion for one; for several, their
    // number, and that their loan history goes with them.
    static QString MarkedDeleteQuestion(int rows);

    // Another reader than the one whose code is `ownCode` (empty: any reader) has the code `code`
    // in any letter case.
    static bool CodeTaken(TDbConnection& db, const QString& code, const QString& ownCode = {});
    // The reader type exists.
    static bool TypeExists(TDbConnection& db, const QString& type);
    // Inside a save's transaction: the reader type exists and stays until the save ends (a
    // delete of it waits, then finds the reader).
    static bool HoldType(TDbConnection& db, const QString& type);

    // The reader has a book (periodical) that is not back.
    static bool HasOpenBookLoans(TDbConnection& db, const QString& code);
    static bool HasOpenMagzLoans(TDbConnection& db, const QString& code);
    // The refusal of a delete, empty when the reader may go.
    static QString DeleteRefusal(TDbConnection& db, const QString& code);
    // The reader's loan rows of both kinds but the open ones (history and reservations); inside
    // the delete's transaction.
    static void DeleteLoans(TDbConnection& db, const QString& code);
    // The delete of readers: refused (DeleteRefusal) while one has a book or periodical out; his
    // history and reservations go with him.
    static TDeleteGuard DeleteGuard();
    // The reader list's delete: Readerinfo by Code with DeleteGuard; a reader is named by his
    // code and name.
    static TListDelete ListDelete();

    // Inside a save's transaction: the reader's row (by its code as read) locked until the save
    // ends, before his loans are touched: the order the desks and the delete take them in.
    static void LockReader(TDbConnection& db, const QString& code);

    // Moves the reader's loans of both kinds and the write-offs he paid for from `oldCode` to
    // `newCode`; nothing when the codes are equal or the old one is empty. Inside the save's
    // transaction.
    static void MoveLoans(TDbConnection& db, const QString& oldCode, const QString& newCode);

    // The quick search of the list: the code containing the text, or the name containing it,
    // or a search code beginning with it. Empty text: every reader.
    static TSqlCondition QuickSearch(TDbConnection& db, const QString& text);
    // The condition dialog's terms joined with AND in their order.
    static TSqlCondition TermsCondition(TDbConnection& db, const TReaderTerms& terms);
    // The refusal of a search text longer than every column its box looks in (TSearchText), for
    // the window to say before it searches, naming the box; nothing refused when the search may
    // run. The terms' boxes are counted in the order of TReaderTerms: code, name, type,
    // department, phone, address.
    static TSearchText::TRefusal QuickSearchRefusal(const QString& text);
    static TSearchText::TRefusal TermsRefusal(const TReaderTerms& terms);
};
