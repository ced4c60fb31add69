#include "uClearRules.h"

#include "uClassCounts.h"
#include "uDbEngine.h"
#include "uItemKind.h"
#include "uSchema.h"

QDate DefaultClearTo(const QDate& businessDate)
{
    return QDate(businessDate.year(), businessDate.month(), 1).addDays(-1);
}

QDate DefaultClearFrom(const QDate& businessDate)
{
    return DefaultClearTo(businessDate).addDays(-30);
}

namespace {
// The tables the full clearing empties, in order, with the progress reached after each one
// (0: unchanged). Word lists the schema does not hold are passed over.
struct TClearStep {
    const char* table;
    int progressAfter;
};
const TClearStep kAllSteps[] = {
    {"Bookinfo", 0},    {"Bookattch", 0},   {"Bookgrade", 0},  {"Booklang", 0},     {"Bookposi", 0},
    {"BookPrint", 40},  {"BookReject", 0},  {"BookRemark", 0}, {"BookShort", 0},    {"Booksize", 0},
    {"Booksupplier", 0}, {"Borrowinfo", 0}, {"Readerinfo", 0}, {"ReaderAddr", 60},  {"Readerdept", 0},
    {"ReaderRemark", 0}, {"ReaderType", 0}, {"Magzinfo", 0},   {"MagzOrder", 0},    {"MagzReject", 0},
    {"Borrowinfo1", 0},
};
} // namespace

void ClearData(TDbConnection& conn, TClearScope scope, const QDate& from, const QDate& to,
               const std::function<void(int)>& progress)
{
    auto step = [&progress](int p) {
        if (progress)
            progress(p);
    };
    TTransaction tx(conn);
    switch (scope) {
    case TClearScope::All:
        step(20);
        for (const TClearStep& s : kAllSteps) {
            const QString name = QString::fromLatin1(s.table);
            if (TSchema::Table(name))
                conn.execDirect(QStringLiteral("DELETE FROM %1").arg(name));
            if (s.progressAfter)
                step(s.progressAfter);
        }
        break;
    case TClearScope::Loans:
        step(40);
        // The copies of the loans first, as every writer of loans holds them (uClassCounts.h).
        for (const char* loans : {"Borrowinfo", "Borrowinfo1"})
            TClassCounts::HoldItemsOfLoans(conn, QString::fromLatin1(loans), QStringLiteral("1 = 1"), {});
        conn.execDirect(QStringLiteral("DELETE FROM Borrowinfo"));
        conn.execDirect(QStringLiteral("DELETE FROM Borrowinfo1"));
        // With no loan left, no item is out and no reader holds one: the item is in the library
        // as a return leaves it, with empty texts (a null QString would be bound as NULL).
        for (const char* items : {"Bookinfo", "Magzinfo"})
            conn.exec(QStringLiteral("UPDATE %1 SET IsOut = '', Borrowman = '' WHERE IsOut = ?")
                          .arg(QString::fromLatin1(items)),
                      {ItemState::OnLoan});
        conn.exec(QStringLiteral("UPDATE Readerinfo SET BookQty = 0, BookQty1 = 0 WHERE BookQty <> 0 OR BookQty1 <> 0"));
        break;
    case TClearScope::Period:
        step(40);
        // A fine still owed keeps its loan: it is the only record of the debt. The copies of the
        // loans are held first, as every writer of loans holds them (uClassCounts.h).
        for (const char* loans : {"Borrowinfo", "Borrowinfo1"}) {
            const QString cleared = QStringLiteral("b.State = ? AND b.ReturnDate >= %1 AND b.ReturnDate <= %1 "
                                                   "AND NOT (b.ExceedFund > 0 AND (b.IsPay IS NULL OR b.IsPay = ?))")
                                        .arg(conn.dialect().dateParam());
            const QVariantList values{LoanState::Returned, DateValue(from), DateValue(to), false};
            TClassCounts::HoldItemsOfLoans(conn, QString::fromLatin1(loans), cleared, values);
            conn.exec(QStringLiteral("DELETE FROM %1 AS b WHERE %2").arg(QString::fromLatin1(loans), cleared), values);
        }
        step(70);
        break;
    }
    tx.commit();
    step(100);
}
