#pragma once

// What the program knows of its two kinds of items, books and periodicals: their tables,
// the reader and reader-type columns that count their loans, and the words of the loan and
// item states. Desks, pickers, lists and the catalogue share it.

#include <QString>
#include <QStringList>

// What differs between the book desk and the periodical desk.
struct TItemKind {
    QString itemTable;        // Bookinfo, Magzinfo
    QString loanTable;        // Borrowinfo, Borrowinfo1
    QString loanView;         // QryBorrow, QryBorrow1
    QString onLoanColumn;     // Readerinfo.BookQty, BookQty1
    QString visitsColumn;     // Readerinfo.Times, Times1
    QString overdueColumn;    // Readerinfo.Overdue, Overdue1
    QString ceQtyColumn;      // ReaderType.CeQty, CeQty1
    QString limitDayColumn;   // ReaderType.LimitDay, LimitDay1
    QString isLimitColumn;    // ReaderType.IsLimit, IsLimit1
    QString word;             // 图书, 期刊: in the reader refusals
    QString fineWord;         // 图书罚款金额, 期刊罚款金额
    QStringList itemColumns;  // item columns carried by a work-list line
    bool canRenew = true;
    QString borrowCode, renewCode, returnCode;   // grid layout codes of the modes
    bool periodical = false;

    static const TItemKind& Book();
    static const TItemKind& Magazine();
};

// The State of a loan row (Borrowinfo, Borrowinfo1). Open, Returned and Reserved are stored;
// the other three mark the new lines of a desk's work list until it is saved.
namespace LoanState {
inline const QString Open = QStringLiteral("未还");
inline const QString Returned = QStringLiteral("已还");
inline const QString Reserved = QStringLiteral("预约");
inline const QString NewLoan = QStringLiteral("新借");
inline const QString Renewed = QStringLiteral("续借");
inline const QString NewReturn = QStringLiteral("新还");
} // namespace LoanState

// The IsOut of an item (Bookinfo, Magzinfo): empty on the shelf.
namespace ItemState {
inline const QString OnLoan = QStringLiteral("外借");
inline const QString WrittenOff = QStringLiteral("报废");
} // namespace ItemState
