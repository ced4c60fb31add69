/*
 * Reads, creates and saves the single library parameter row in AcctInfo, and fills in missing
 * search codes. Every read selects Id followed by kParamColumns and takes the row with the lowest
 * Id; paramValues maps those columns by position, so the select and the mapping must change
 * together. SaveSystemParameters validates the values, locks the row and compares it with what the
 * dialog read, then updates only if nothing differs. GenerateSearchCodes writes Py, Wbh and Wb
 * from GetPyWbCodes into the rows that lack them, one batch at a time.
 */
#include "uSysParams.h"

#include "uDbEngine.h"
#include "uPubRoutines.h"
#include "uPublic.h"

#include <QPair>

namespace {
// The order matters: paramValues reads these columns by position, 1 to 11, with Id at 0.
const QString kParamColumns = QStringLiteral("CorpName, Tel, Fax, Addr, Remarks, IfFine, IfExcced, Ifrepeat, PerFine, "
                                             "PerFine1, InDay");

// The dialog's values from a row read with kParamColumns after its key.
TSysParamValues paramValues(const TDbQuery& q)
{
    // Example: position 9 is PerFine, the book fine, and position 10 is PerFine1, the periodical
    // fine; both are read as TMoney.
    TSysParamValues v;
    v.corpName = q.value(1).toString();
    v.tel = q.value(2).toString();
    v.fax = q.value(3).toString();
    v.addr = q.value(4).toString();
    v.remarks = q.value(5).toString();
    v.ifFine = TDbConnection::toBool(q.value(6));
    v.ifExcced = TDbConnection::toBool(q.value(7));
    v.ifRepeat = TDbConnection::toBool(q.value(8));
    v.perFine = TMoney::fromVariant(q.value(9));
    v.perFine1 = TMoney::fromVariant(q.value(10));
    v.inDay = q.value(11).toInt();
    return v;
}
} // namespace

bool ReadSystemParameters(TDbConnection& conn, TLibraryParams* params)
{
    // Unlike ReadSystemParameterRow, this returns false on an empty table and creates nothing.
    auto q = conn.exec(QStringLiteral("SELECT Id, %1 FROM AcctInfo ORDER BY Id").arg(kParamColumns));
    if (!q.next())
        return false;
    *params = paramValues(q).libraryParams();
    return true;
}

void CreateSystemParameters(TDbConnection& conn)
{
    // An upsert keyed on Id, for the row with Id 1: fines off, overdue and repeat warnings on, the
    // program title as the name, and a default TMoney as the book fine.
    const QString sql = conn.dialect().upsert(
        QStringLiteral("AcctInfo"),
        {QStringLiteral("Id"), QStringLiteral("CorpName"), QStringLiteral("IfFine"), QStringLiteral("IfExcced"),
         QStringLiteral("Ifrepeat"), QStringLiteral("PerFine")},
        {QStringLiteral("Id")}, {});
    conn.exec(sql, {1, kAppTitle, false, true, true, QVariant::fromValue(TMoney())});
}

TLibraryParams LoadSystemParameters(TDbConnection& conn)
{
    // Goes through ReadSystemParameterRow, so a missing row is created, and EDbError is thrown if
    // it still cannot be read.
    return ReadSystemParameterRow(conn).libraryParams();
}

// ---- The parameters dialog ---------------------------------------------------------------------

TLibraryParams TSysParamValues::libraryParams() const
{
    TLibraryParams p;
    p.corpName = corpName;
    p.bookFinePerDay = perFine;
    p.magzFinePerDay = perFine1;
    p.fineEnabled = ifFine;
    p.overdueWarning = ifExcced;
    p.repeatBorrowWarning = ifRepeat;
    p.newBookDays = inDay;
    return p;
}

TSysParamValues ReadSystemParameterRow(TDbConnection& conn)
{
    const QString select = QStringLiteral("SELECT Id, %1 FROM AcctInfo ORDER BY Id").arg(kParamColumns);
    auto q = conn.exec(select);
    // An empty table gets its row created and is read again. A second empty result throws, so this
    // never loops.
    if (!q.next()) {
        CreateSystemParameters(conn);
        q = conn.exec(select);
        if (!q.next())
            throw EDbError(QStringLiteral("AcctInfo has no row after it was created"));
    }
    return paramValues(q);
}

QString CheckSystemParameters(const TSysParamValues& values)
{
    // Zero is allowed; only negative values are refused. The checks run in this order, so the
    // first failing check's message is the one returned.
    if (values.perFine < TMoney())
        return QStringLiteral("图书罚款标准不能为负数，请重新输入！");
    if (values.perFine1 < TMoney())
        return QStringLiteral("期刊罚款标准不能为负数，请重新输入！");
    if (values.inDay < 0)
        return QStringLiteral("新书天数不能为负数，请重新输入！");
    return {};
}

TSysParamSave SaveSystemParameters(TDbConnection& conn, const TSysParamValues& read, const TSysParamValues& v)
{
    if (QString refusal = CheckSystemParameters(v); !refusal.isEmpty())
        return {TSysParamSave::Refused, refusal, {}};
    // The early returns below leave the transaction uncommitted, so nothing has been written by
    // then.
    TTransaction tx(conn);
    // The one row is the first. It is locked until the save ends (SQLite's write lock already
    // holds the whole file), so another workstation's save waits and then finds it changed.
    qint64 id = 0;
    {
        // limit 1 keeps only the row with the lowest Id, the same row the reads take first.
        auto q = conn.exec(conn.dialect().lockRows(conn.dialect().limit(
            QStringLiteral("SELECT Id, %1 FROM AcctInfo ORDER BY Id").arg(kParamColumns), 1)));
        // A row gone since it was read (the data cleared) is a change like any other.
        if (!q.next() || paramValues(q) != read)
            return {TSysParamSave::Changed, kSysParamsChangedMessage, {}};
        id = q.value(0).toLongLong();
    }
    // PerFine is bound through the dialect's money placeholder and toSqlValue, while PerFine1 is
    // bound as a double. Any count other than 1 is reported as Changed, and nothing is committed.
    const int changed = conn.execAffected(
        QStringLiteral("UPDATE AcctInfo SET CorpName = ?, Tel = ?, Fax = ?, Addr = ?, Remarks = ?, IfFine = ?, "
                       "IfExcced = ?, Ifrepeat = ?, PerFine = %1, PerFine1 = ?, InDay = ? WHERE Id = ?")
            .arg(conn.dialect().moneyParam()),
        {v.corpName, v.tel, v.fax, v.addr, v.remarks, v.ifFine, v.ifExcced, v.ifRepeat, v.perFine.toSqlValue(),
         v.perFine1.toDouble(), v.inDay, id});
    if (changed != 1)
        return {TSysParamSave::Changed, kSysParamsChangedMessage, {}};
    tx.commit();
    // saved carries the parameters as written, for the caller to use.
    TSysParamSave save;
    save.saved = v.libraryParams();
    return save;
}

int GenerateSearchCodes(TDbConnection& conn, TSearchCodeSet set, const std::function<void(int, int)>& progress)
{
    // The value of set picks the table from this array by position.
    static const char* const tables[] = {"Bookinfo", "Magzinfo", "Readerinfo"};
    const QString table = QString::fromLatin1(tables[static_cast<int>(set)]);
    // A row counts as missing when Py is null or empty and Name has text; rows without a name are
    // never touched.
    const QString missing = QStringLiteral("(Py IS NULL OR Py = '') AND Name IS NOT NULL AND Name <> ''");
    // total is counted once, before anything is written. progress gets (0, total) first, then the
    // running count after each batch.
    const int total = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, missing)).toInt();
    if (progress)
        progress(0, total);
    // Batches by key: a row written leaves the condition, and each batch is its own
    // transaction, so a failure keeps what was written before it.
    constexpr int kBatch = 2000;
    // Keyset paging: each batch takes up to 2000 rows with an Id above the last one handled. A row
    // whose name still yields an empty Py is therefore not met again.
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
        // The batch is read in full and the query finished before the transaction starts writing,
        // so no read cursor stays open during the updates.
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
        // Example: 4500 rows give batches of 2000, 2000 and 500, with progress calls (2000,4500),
        // (4000,4500) and (4500,4500). An empty select then ends the loop.
        done += int(rows.size());
        if (progress)
            progress(done, total);
    }
    // The number of rows written, which can differ from total if rows changed between the count
    // and the loop.
    return done;
}
