#pragma once

// The write-off rules of books and periodicals: a written-off copy keeps its catalogue row with
// the state "报废" beside a write-off row that says when, for how much and by which reader. The
// state changes in the same transaction as the write-off rows; an undone write-off gives the
// copy back its state: "外借" while a loan of it is still open, else empty.

#include "uCatalogueRules.h"

#include <QVariant>

// One kind of write-offs: the catalogue it takes copies from and the query that shows its rows
// with the copy's title (BName) and the reader's name (RName).
struct TRejectDesc {
    const TCatalogueDesc* items;
    QString query;        // QryReject, QryReject1
    bool periodical;

    static const TRejectDesc& Books();
    static const TRejectDesc& Magz();
};

// What the write-off editor shows of a copy.
struct TRejectCopy {
    bool found = false;
    QString name;
    QString publisher;    // books: the publisher; periodicals: the editorial office
    QString year;         // periodicals: the subscription year and the issue number
    QString periodNo;
    QVariant price;       // null when the copy has none
};

class TRejectRules {
public:
    static inline const QString RequiredMessage = QStringLiteral("图书编号必须填写！");

    static TRejectCopy Copy(TDbConnection& db, const TRejectDesc& desc, const QString& code);
    // The reader's name; empty for an unknown or empty code.
    static QString ReaderName(TDbConnection& db, const QString& readerCode);

    // Marks the copy written off. Inside the save's transaction.
    static void MarkWrittenOff(TDbConnection& db, const TRejectDesc& desc, const QString& code);
    // Gives the copy its state back: "外借" with an open loan, else empty.
    static void Restore(TDbConnection& db, const TRejectDesc& desc, const QString& code);
    // The write-off list's delete: every write-off row of each code goes, its copy given its
    // state back first (Restore).
    static TListDelete ListDelete(const TRejectDesc& desc);
    // A saved write-off (Id `ownId`) now names another copy than `oldCode`: the copy named before
    // gets its state back, unless another write-off row still names it. Inside the save's
    // transaction.
    static void CodeChanged(TDbConnection& db, const TRejectDesc& desc, const QVariant& ownId, const QString& oldCode);

    // The list's filter: the copy code containing `code`, else the reader code containing
    // `reader`; both empty: every row. Typed text matches literally.
    static TSqlCondition Filter(TDbConnection& db, const QString& code, const QString& reader);
    // The refusal of the box Filter takes when its text is longer than its column (TSearchText),
    // for the window to say before it searches, naming the box (code 0, reader 1); nothing
    // refused when the search may run.
    static TSearchText::TRefusal FilterRefusal(const TRejectDesc& desc, const QString& code, const QString& reader);
};
