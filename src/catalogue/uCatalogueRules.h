#pragma once

// The cataloguing rules of the item tables: numbering within a class, the publisher found from
// an ISBN prefix, the description columns that copy cataloguing carries over, the searches of
// the catalogue lists, a changed code carried into the loans and write-offs, and the arrival of
// an ordered copy counted against the orders.
//
// Books, periodicals and the pre-catalogue keep the same rules over other tables; a descriptor
// (TCatalogueDesc) names the tables and columns of one of them, so the twins reuse every rule.
// Table and column names come only from the descriptors below.

#include "uDbEngine.h"
#include "uRowGuard.h"
#include "uSearchText.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct TCatalogueDesc {
    QString itemTable;      // the catalogued rows ("Bookinfo")
    QString preTable;       // the pre-catalogue rows copy cataloguing may read; empty: none
    QString loanTable;      // the loans of the items; empty: the rows are never lent
    QString rejectTable;    // the write-offs of the items; empty: none
    QString orderTable;     // the orders an arrived copy counts against; empty: none
    // The description columns copy cataloguing and copy-previous carry over, in their order.
    // The code, the loan state and the search codes are never among them.
    QStringList copyColumns;
    // Of the copy columns, those carried as numbers.
    QStringList numberColumns;
    // The editor's messages: a required box left empty, a class that is not in the class table.
    QString requiredMessage;
    QString noClassMessage;
    // A new row is numbered over the call numbers ("class/n") rather than the SortNum column.
    bool numberByCallNumber = false;

    // The book catalogue.
    static const TCatalogueDesc& Books();
    // The book pre-catalogue: the same description without codes, loans or orders.
    static const TCatalogueDesc& BooksPre();

    // The rows carry a code (and with it a loan state). The pre-catalogue's rows, which are
    // their own source of copies, have none.
    bool HasCodes() const { return itemTable != preTable; }
    // The periodical catalogue: one row per issue copy, lent through Borrowinfo1.
    static const TCatalogueDesc& Magz();
};

// The terms of the catalogue's condition dialog; an empty term is not used.
struct TCatalogueTerms {
    QString code;         // contained in the code
    QString name;         // contained in the title, or a search code beginning with it
    QString yname;        // contained in the original title
    QString scode;        // contained in the call number
    QString publisher;    // contained in the publisher
    QString isbn;         // contained in the ISBN
    QString sortCode;     // contained in the class number
    QString writer;       // contained in the author
    QString translator;   // contained in the translator
    QString posi;         // the shelf, exactly
    QString state;        // "在馆", "外借" or "报废"; any other text adds nothing
    QString remarks;      // contained in the summary
    QString remarks1;     // contained in the abstract
    bool newOnly = false; // registered at most the new-book days before the business date
    bool codeRange = false;
    QString codeFrom;     // the code range, both ends included
    QString codeTo;
    // Periodicals: the subscription year and the issue number, exactly; the issue kind (current
    // or back issue) when set.
    QString orderYear;
    QString periodNo;
    std::optional<bool> isNew;
};

class TCatalogueRules {
public:
    static inline const QString CodeTakenMessage = QStringLiteral("该图书已有重码！请重新录入");
    static inline const QString NoClassMessage = QStringLiteral("无此分类号!");
    static inline const QString RequiredMessage = QStringLiteral("图书编号、中文名称和类别必须填写！");
    static inline const QString OnLoanMessage = QStringLiteral("该书籍正在外借,不能删除!");
    static inline const QString StateIn = QStringLiteral("在馆");
    static inline const QString StateOut = QStringLiteral("外借");
    static inline const QString StateRejected = QStringLiteral("报废");

    // Another row than the one whose code is `ownCode` (empty: any row) has the code `code` in
    // any letter case. An empty code is never taken.
    static bool CodeTaken(TDbConnection& db, const TCatalogueDesc& desc, const QString& code, const QString& ownCode = {});
    // The class number is one of table Type.
    static bool ClassExists(TDbConnection& db, const QString& sortCode);

    // The next book number within the class: one more than the greatest whole-number SortNum
    // among the class's rows (0 when there is none); a SortNum that is no whole number is
    // passed over.
    static int NextClassNumber(TDbConnection& db, const TCatalogueDesc& desc, const QString& sortCode);
    // The number of a new row within the class: over the call numbers or the SortNum column, as
    // the descriptor says (NextCallNumber, NextClassNumber).
    static int NextNumber(TDbConnection& db, const TCatalogueDesc& desc, const QString& sortCode);
    // The call number of the n-th copy of a class: "A/3".
    static QString CallNumber(const QString& sortCode, int number);

    // The publisher whose ISBN prefix is the first n characters of the typed ISBN, for the
    // smallest n of 4..10 that exactly one publisher answers; empty when none does. The ISBN is
    // compared as typed (hyphens included), as the prefixes are stored.
    static QString PublisherForIsbn(TDbConnection& db, const QString& isbn);

    // The rows copy cataloguing may take for the ISBN (exactly as typed), from the pre-catalogue
    // or from the catalogue: the copy columns and the columns the chooser shows, in Id order.
    static QList<QVariantMap> CopySources(TDbConnection& db, const TCatalogueDesc& desc, bool fromPre, const QString& isbn);
    // The copy columns of the row with Id `id` of the item table; empty when it is gone.
    static QVariantMap CopyRow(TDbConnection& db, const TCatalogueDesc& desc, const QVariant& id);

    // Carries a changed code into the item's loans and write-offs; nothing when the old code is
    // empty or the code did not change. Inside the save's transaction, before the row is saved:
    // the copy is held first (as the desks hold the copies they lend or take back before their
    // loans), so that a desk's loan of it is either committed before and follows the code, or
    // waits for the save and then finds no copy under the old code. Then the new code's guard is
    // taken alone, before the loans move to it: two copies renumbered to one code at once wait
    // for each other there, and the second is refused as a code taken, not by a deadlock.
    static void MoveCode(TDbConnection& db, const TCatalogueDesc& desc, const QString& oldCode, const QString& newCode);
    // Counts one arrived copy against every order whose title or ISBN equals the copy's; an
    // empty title or ISBN matches nothing. Inside the save's transaction. The orders raised.
    static int CountArrival(TDbConnection& db, const TCatalogueDesc& desc, const QString& name, const QString& isbn);

    // The item is lent out now.
    static bool OnLoan(TDbConnection& db, const TCatalogueDesc& desc, const QString& code);
    // The delete of items: refused (OnLoanMessage) while one is lent out. Rows without codes
    // are never lent.
    static TDeleteGuard DeleteGuard(const TCatalogueDesc& desc);
    // The item list's delete: the item table by Code (by Id for rows without codes) with
    // DeleteGuard; an item is named by its code and title (a row without a code by its title).
    static TListDelete ListDelete(const TCatalogueDesc& desc);

    // The quick search of the list, from the first non-empty box in the order code, ISBN, class:
    // the code or the title containing the text, the call number equal to it, or a search code
    // beginning with it; the ISBN in any of its written forms; the class number containing the
    // text. All empty: every row.
    static TSqlCondition QuickSearch(TDbConnection& db, const TCatalogueDesc& desc, const QString& code,
                                     const QString& isbn, const QString& sortCode);
    // The condition dialog's terms joined with AND in their order; the code, state and code-range
    // terms only for rows that have codes.
    static TSqlCondition TermsCondition(TDbConnection& db, const TCatalogueDesc& desc, const TCatalogueTerms& terms,
                                        const QDate& businessDate, int newBookDays);
    // The refusal of a search text longer than every column its box looks in (TSearchText), for
    // the window to say before it searches, naming the box: the box QuickSearch takes (the ISBN
    // box, whose number is looked up however it is written around it, takes any text), counted
    // as code 0, ISBN 1, class 2; or a term of the condition dialog that looks for its text
    // inside a column, counted as code, name, yname, scode, publisher, isbn, sortCode, writer,
    // translator, remarks, remarks1. Nothing refused when the search may run.
    static TSearchText::TRefusal QuickSearchRefusal(const TCatalogueDesc& desc, const QString& code,
                                                    const QString& isbn, const QString& sortCode);
    static TSearchText::TRefusal TermsRefusal(const TCatalogueDesc& desc, const TCatalogueTerms& terms);

    // Transfer of a pre-catalogue record into the catalogue as a new copy.
    static inline const QString TransferCaption = QStringLiteral("请输入图书编号(条码号)");
    static inline const QString TransferNoCodeMessage = QStringLiteral("图书编号(条码号)不能为空!");
    static inline const QString TransferCodeTakenMessage = QStringLiteral("图书编号有重复,请重新录入!");
    enum class TTransfer { Done, NoCode, CodeTaken, RowGone, PublisherGone };
    // In one transaction: the code checked again (another workstation may have taken it since
    // it was typed), a book's publisher held as a book's save holds it (PublisherGone: deleted
    // while the transfer waited for it; TPublisherRules), the copy added to `desc`'s items with
    // the description of the pre-catalogue row `preId` and the code (not lent, no search codes
    // yet) and, unless `keepRecord`, the pre-catalogue row deleted. Nothing is written unless
    // Done. An engine error rolls back and is thrown, naming the code before the engine's cause.
    static TTransfer Transfer(TDbConnection& db, const TCatalogueDesc& desc, const QVariant& preId, const QString& code,
                              bool keepRecord);
    // Deletes the rows of `desc`'s items meeting `condition` (empty: every row). The rows deleted.
    static int DeleteRows(TDbConnection& db, const TCatalogueDesc& desc, const TSqlCondition& condition);
    // Periodicals.
    static inline const QString MagzNoClassMessage = QStringLiteral("无此类别!");
    static inline const QString MagzRequiredMessage = QStringLiteral("期刊编号、名称和分类号必须填写！");
    // The words of the publication frequency list.
    static const QStringList& Frequencies();
    // The next issue number within the class, read from the call numbers "class/n": one more
    // than the greatest whole number after the first "/" (0 when none); a call number whose
    // rest is no whole number is passed over.
    static int NextCallNumber(TDbConnection& db, const TCatalogueDesc& desc, const QString& sortCode);
};
