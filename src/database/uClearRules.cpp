#include "uClearRules.h"

#include "uClassCounts.h"
#include "uDbEngine.h"
#include "uItemKind.h"
#include "uSchema.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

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

namespace {
// A period's clearing: its returned loans, a transaction at a time (see the header).
void clearPeriod(TDbConnection& conn, const QDate& from, const QDate& to, const std::function<void(int)>& step,
                 TClearOutcome* done, int atOnce)
{
    const QString date = conn.dialect().dateParam();
    // A fine still owed keeps its loan: it is the only record of the debt.
    const QString returned = QStringLiteral("b.State = ?");
    const QString unpaid = QStringLiteral("b.ExceedFund > 0 AND (b.IsPay IS NULL OR b.IsPay = ?)");
    const QString period = QStringLiteral("b.ReturnDate >= %1 AND b.ReturnDate <= %1").arg(date);
    const QString cleared = QStringLiteral("%1 AND NOT (%2) AND %3").arg(returned, unpaid, period);
    const QVariantList values{LoanState::Returned, false, DateValue(from), DateValue(to)};
    const bool lite = conn.engine() == TDbEngine::SQLite;
    // A transaction's loans by their keys, given as one value: the statement stays the same
    // whatever their number (a JSON array on SQLite, an array on PostgreSQL).
    const QString theirs = lite ? QStringLiteral("b.Id IN (SELECT value FROM json_each(?))")
                                : QStringLiteral("b.Id = ANY (CAST(? AS BIGINT[]))");
    const QStringList tables{QStringLiteral("Borrowinfo"), QStringLiteral("Borrowinfo1")};
    // The period's loans, read once, in the order of their keys (that of the file's pages): each
    // transaction then finds its own by key alone, however many loans the period has or the
    // transactions before it left for their unpaid fines.
    QList<QList<qint64>> keys;
    qint64 total = 0;
    for (const QString& loans : tables) {
        QList<qint64> k;
        auto rows = conn.exec(QStringLiteral("SELECT b.Id FROM %1 b WHERE %2 ORDER BY b.Id").arg(loans, cleared), values);
        while (rows.next())
            k << rows.value(0).toLongLong();
        total += k.size();
        keys << k;
    }
    step(40);
    qint64 gone = 0;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const QString& loans = tables[t];
        const QList<qint64>& k = keys[t];
        // As many loans a transaction as it clears in about kClearingHoldsMs (tried from a few).
        int now = std::min(atOnce, 100);
        for (qsizetype i = 0; i < k.size();) {
            const qsizetype n = std::min<qsizetype>(now, k.size() - i);
            QStringList ids;
            ids.reserve(n);
            for (qsizetype j = i; j < i + n; ++j)
                ids << QString::number(k[j]);
            i += n;
            const QString list = lite ? u'[' + ids.join(u',') + u']' : u'{' + ids.join(u',') + u'}';
            TTransaction tx(conn);
            // (From the moment it holds what the desks wait for: SQLite's file, once it has it.)
            QElapsedTimer held;
            held.start();
            // What was read above is read again: a loan changed since (its fine owed after all)
            // is left.
            const QString chunk = QStringLiteral("%1 AND %2").arg(theirs, cleared);
            const QVariantList bound = QVariantList{list} + values;
            // The copies of the loans first, as every writer of loans holds them (uClassCounts.h).
            TClassCounts::HoldItemsOfLoans(conn, loans, chunk, bound);
            const int went = conn.execAffected(QStringLiteral("DELETE FROM %1 AS b WHERE %2").arg(loans, chunk), bound);
            gone += went;
            if (went > 0)
                step(int(std::min<qint64>(99, 40 + 60 * gone / std::max<qint64>(total, 1))));
            tx.commit();
            if (done)
                done->cleared += went;
            const qint64 took = std::max<qint64>(held.elapsed(), 1);
            now = int(std::clamp<qint64>(qint64(now) * kClearingHoldsMs / took, std::max(1, now / 2),
                                         std::min<qint64>(atOnce, qint64(now) * 2)));
            // SQLite has one writer at a time: the clearing leaves the file to the others for as
            // long as it held it, so that those waiting come in between, and makes its log empty
            // when no reader needs it (it writes far more than the desks).
            if (lite && i < k.size()) {
                conn.emptyLog();
                QThread::msleep(ulong(std::min<qint64>(took, 2 * kClearingHoldsMs)));
            }
        }
    }
    if (done)
        for (const QString& loans : tables)
            done->keptUnpaid +=
                conn.scalar(QStringLiteral("SELECT count(*) FROM %1 b WHERE %2 AND %3 AND %4").arg(loans, returned, unpaid, period),
                            values)
                    .toLongLong();
}
} // namespace

void ClearData(TDbConnection& conn, TClearScope scope, const QDate& from, const QDate& to,
               const std::function<void(int)>& progress, TClearOutcome* done, int atOnce)
{
    auto step = [&progress](int p) {
        if (progress)
            progress(p);
    };
    if (scope == TClearScope::Period) {
        clearPeriod(conn, from, to, step, done, std::max(1, atOnce));
        step(100);
        return;
    }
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
        break;
    }
    tx.commit();
    step(100);
}

QString ClearedMessage(TClearScope scope, const TClearOutcome& done, bool failed)
{
    if (failed)
        return scope == TClearScope::Period && done.cleared > 0
                   ? QStringLiteral("清理不成功!\n已清理还书记录%1条，其余的没有清理，可以再次清理。").arg(done.cleared)
                   : QStringLiteral("清理不成功!");
    if (scope != TClearScope::Period)
        return QStringLiteral("清理成功!");
    return QStringLiteral("清理成功!\n共清理还书记录%1条；罚款未交的还书记录%2条保留未清理。")
        .arg(done.cleared)
        .arg(done.keptUnpaid);
}
