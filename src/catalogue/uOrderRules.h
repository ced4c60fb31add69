#pragma once

// The rules of book orders and periodical subscriptions: one order line per title with the
// copies ordered (RegQty) and arrived (BeBuy; the catalogue counts arrivals). The order number
// is unique by test only (no index backs it); the amount is quantity times price in exact money;
// the searches; the removal of the lines that have fully arrived.

#include "uDbEngine.h"
#include "uMoney.h"
#include "uSearchText.h"

#include <QString>

struct TOrderDesc {
    QString table;        // BookShort, MagzOrder
    bool periodical;

    static const TOrderDesc& Books();
    static const TOrderDesc& Magz();
};

// The condition dialog's boxes; an empty one adds nothing.
struct TOrderTerms {
    QString code, name, yname, publisher, isbn, sortCode, postNo, pubNo, pubfreq, tel, linkMan, translator, writer;
};

class TOrderRules {
public:
    static inline const QString CodeTakenMessage = QStringLiteral("该编号已有重码！请重新录入");
    static inline const QString RequiredMessage = QStringLiteral("编号和中文名称必须填写！");

    // Another line has the order number (any letter case). An empty number is never taken.
    static bool CodeTaken(TDbConnection& db, const TOrderDesc& desc, const QString& code);
    // RegQty × BookPrice when both texts are numbers (the quantity a whole one); false otherwise.
    static bool Amount(const QString& qty, const QString& price, TMoney* out);
    // The quick search: the number or the title (books: also the original title) containing the
    // text; empty: every line.
    static TSqlCondition QuickSearch(TDbConnection& db, const TOrderDesc& desc, const QString& text);
    // The condition dialog's terms in their order. The class contains the text when it is the
    // first term and equals it after another one.
    static TSqlCondition TermsCondition(TDbConnection& db, const TOrderDesc& desc, const TOrderTerms& terms);
    // The refusal of a search text longer than every column its box looks in (TSearchText), for
    // the window to say before it searches, naming the box; nothing refused when the search may
    // run. The terms' boxes are counted in the order of TOrderTerms.
    static TSearchText::TRefusal QuickSearchRefusal(const TOrderDesc& desc, const QString& text);
    static TSearchText::TRefusal TermsRefusal(const TOrderDesc& desc, const TOrderTerms& terms);
    // Deletes the lines whose arrived copies equal those ordered; how many went.
    static int ClearArrived(TDbConnection& db, const TOrderDesc& desc);
};
