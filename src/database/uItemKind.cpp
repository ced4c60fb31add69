/*
 * Describes the two kinds of item, books and magazines, each as one constant record of table, view
 * and column names, Chinese labels, a list of field names and two flags.
 */
#include "uItemKind.h"

const TItemKind& TItemKind::Book()
{
    // Built once, on the first call, and shared by every caller after; the language makes that
    // first construction safe when threads call at once.
    static const TItemKind k{QStringLiteral("Bookinfo"), QStringLiteral("Borrowinfo"), QStringLiteral("QryBorrow"),
                             QStringLiteral("BookQty"), QStringLiteral("Times"), QStringLiteral("Overdue"),
                             QStringLiteral("CeQty"), QStringLiteral("LimitDay"), QStringLiteral("IsLimit"),
                             QStringLiteral("图书"), QStringLiteral("图书罚款金额"),
                             {QStringLiteral("Name"), QStringLiteral("BookPrice"), QStringLiteral("Publisher"),
                              QStringLiteral("SortCode")},
                             true, QStringLiteral("Borrowinfo"), QStringLiteral("Renewinfo"),
                             QStringLiteral("Returninfo"), false};
    return k;
}

const TItemKind& TItemKind::Magazine()
{
    // Mirrors Book with its own tables and columns, most of them suffixed 1, and four more fields;
    // both kinds use the same Renewinfo table, and the two flags are set the other way round.
    static const TItemKind k{QStringLiteral("Magzinfo"), QStringLiteral("Borrowinfo1"), QStringLiteral("QryBorrow1"),
                             QStringLiteral("BookQty1"), QStringLiteral("Times1"), QStringLiteral("Overdue1"),
                             QStringLiteral("CeQty1"), QStringLiteral("LimitDay1"), QStringLiteral("IsLimit1"),
                             QStringLiteral("期刊"), QStringLiteral("期刊罚款金额"),
                             {QStringLiteral("Name"), QStringLiteral("BookPrice"), QStringLiteral("Writer"),
                              QStringLiteral("SortCode"), QStringLiteral("Orderyear"), QStringLiteral("PeriodNo"),
                              QStringLiteral("ZPeriodNo"), QStringLiteral("PeriodSt")},
                             false, QStringLiteral("Borrowinfo1"), QStringLiteral("Renewinfo"),
                             QStringLiteral("Returninfo1"), true};
    return k;
}
