#include "uSysParams.h"

#include "uDbEngine.h"
#include "uPubRoutines.h"
#include "uPublic.h"

#include <QPair>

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

// ---- The parameters dialog ---------------------------------------------------------------------

TSysParamValues ReadSystemParameterRow(TDbConnection& conn)
{
    const QString select = QStringLiteral("SELECT CorpName, Tel, Fax, Addr, Remarks, IfFine, IfExcced, Ifrepeat, "
                                          "PerFine, PerFine1, InDay FROM AcctInfo ORDER BY Id");
    auto q = conn.exec(select);
    if (!q.next()) {
        CreateSystemParameters(conn);
        q = conn.exec(select);
        if (!q.next())
            throw EDbError(QStringLiteral("AcctInfo has no row after it was created"));
    }
    TSysParamValues v;
    v.corpName = q.value(0).toString();
    v.tel = q.value(1).toString();
    v.fax = q.value(2).toString();
    v.addr = q.value(3).toString();
    v.remarks = q.value(4).toString();
    v.ifFine = TDbConnection::toBool(q.value(5));
    v.ifExcced = TDbConnection::toBool(q.value(6));
    v.ifRepeat = TDbConnection::toBool(q.value(7));
    v.perFine = TMoney::fromVariant(q.value(8));
    v.perFine1 = TMoney::fromVariant(q.value(9));
    v.inDay = q.value(10).toInt();
    return v;
}

QString CheckSystemParameters(const TSysParamValues& values)
{
    if (values.perFine < TMoney())
        return QStringLiteral("图书罚款标准不能为负数，请重新输入！");
    if (values.perFine1 < TMoney())
        return QStringLiteral("期刊罚款标准不能为负数，请重新输入！");
    if (values.inDay < 0)
        return QStringLiteral("新书天数不能为负数，请重新输入！");
    return {};
}

QString SaveSystemParameters(TDbConnection& conn, const TSysParamValues& v)
{
    if (QString refusal = CheckSystemParameters(v); !refusal.isEmpty())
        return refusal;
    // The one row is the first; a new library has it from its first start.
    const QVariant id = conn.scalar(QStringLiteral("SELECT MIN(Id) FROM AcctInfo"));
    if (id.isNull())
        CreateSystemParameters(conn);
    conn.exec(QStringLiteral("UPDATE AcctInfo SET CorpName = ?, Tel = ?, Fax = ?, Addr = ?, Remarks = ?, IfFine = ?, "
                             "IfExcced = ?, Ifrepeat = ?, PerFine = %1, PerFine1 = ?, InDay = ? "
                             "WHERE Id = (SELECT MIN(Id) FROM AcctInfo)")
                  .arg(conn.dialect().moneyParam()),
              {v.corpName, v.tel, v.fax, v.addr, v.remarks, v.ifFine, v.ifExcced, v.ifRepeat, v.perFine.toSqlValue(),
               v.perFine1.toDouble(), v.inDay});
    CorpName = v.corpName;
    BookFinePerDay = v.perFine;
    MagzFinePerDay = v.perFine1;
    FineEnabled = v.ifFine;
    OverdueWarning = v.ifExcced;
    RepeatBorrowWarning = v.ifRepeat;
    NewBookDays = v.inDay;
    return {};
}

int GenerateSearchCodes(TDbConnection& conn, TSearchCodeSet set, const std::function<void(int, int)>& progress)
{
    static const char* const tables[] = {"Bookinfo", "Magzinfo", "Readerinfo"};
    const QString table = QString::fromLatin1(tables[static_cast<int>(set)]);
    const QString missing = QStringLiteral("(Py IS NULL OR Py = '') AND Name IS NOT NULL AND Name <> ''");
    const int total = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, missing)).toInt();
    if (progress)
        progress(0, total);
    // Batches by key: a row written leaves the condition, and each batch is its own
    // transaction, so a failure keeps what was written before it.
    constexpr int kBatch = 2000;
    const QString select = conn.dialect().limit(
        QStringLiteral("SELECT Id, Name FROM %1 WHERE Id > ? AND %2 ORDER BY Id").arg(table, missing), kBatch);
    QSqlQuery update = conn.prepare(QStringLiteral("UPDATE %1 SET Py = ?, Wbh = ?, Wb = ? WHERE Id = ?").arg(table));
    int done = 0;
    qint64 lastId = -1;
    for (;;) {
        QList<QPair<qint64, QString>> rows;
        auto q = conn.exec(select, {lastId});
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1).toString()});
        q.finish();
        if (rows.isEmpty())
            break;
        TTransaction tx(conn);
        for (const auto& [id, name] : rows) {
            QString py, wbh, wb;
            GetPyWbCodes(name, py, wbh, wb);
            conn.execPrepared(update, {py, wbh, wb, id});
        }
        tx.commit();
        lastId = rows.last().first;
        done += int(rows.size());
        if (progress)
            progress(done, total);
    }
    return done;
}
