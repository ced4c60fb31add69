#include "uSysParams.h"

#include "uDbEngine.h"
#include "uPublic.h"

bool ReadSystemParameters(TDbConnection& conn)
{
    auto q = conn.exec(QStringLiteral(
        "SELECT CorpName, PerFine, PerFine1, IfFine, IfExcced, Ifrepeat, InDay FROM AcctInfo ORDER BY Id"));
    if (!q.next())
        return false;
    CorpName = q.value(0).toString();
    BookFinePerDay = TMoney::fromVariant(q.value(1));
    MagzFinePerDay = TMoney::fromVariant(q.value(2));
    FineEnabled = TDbConnection::toBool(q.value(3));
    OverdueWarning = TDbConnection::toBool(q.value(4));
    RepeatBorrowWarning = TDbConnection::toBool(q.value(5));
    NewBookDays = q.value(6).toInt();
    return true;
}

void CreateSystemParameters(TDbConnection& conn)
{
    const QString sql = conn.dialect().upsert(
        QStringLiteral("AcctInfo"),
        {QStringLiteral("Id"), QStringLiteral("CorpName"), QStringLiteral("IfFine"), QStringLiteral("IfExcced"),
         QStringLiteral("Ifrepeat"), QStringLiteral("PerFine")},
        {QStringLiteral("Id")}, {});
    conn.exec(sql, {1, kAppTitle, false, true, true, QVariant::fromValue(TMoney())});
}

void LoadSystemParameters(TDbConnection& conn)
{
    if (ReadSystemParameters(conn))
        return;
    CreateSystemParameters(conn);
    if (!ReadSystemParameters(conn))
        throw EDbError(QStringLiteral("AcctInfo has no row after it was created"));
}
