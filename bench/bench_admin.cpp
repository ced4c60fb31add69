// Maintenance on a large library (SQLite): backup and restore next to a plain copy of the file;
// "生成拼音五笔" over every book next to a raw loop of the same updates through one prepared
// statement; the compaction on exit of a file without free pages; the biggest statements the
// program runs, each once with the peak memory it took: the clearing of a year's returned loans,
// the repair of the counts by class (which must find them right) and the upgrade of the library
// from schema version 10, whose counts by class the upgrade makes again from the rows.
//
//   bench_admin --sqlite FILE [--ime Ime.DCT] [--rounds N]
// FILE should hold a library made by zerdo-gen; the run works on a copy of it beside the file
// and leaves FILE as it was.

#include "uBench.h"
#include "uClassCounts.h"
#include "uClearRules.h"
#include "uItemKind.h"
#include "uDbMaintenance.h"
#include "uPubRoutines.h"
#include "uSchema.h"
#include "uSysParams.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>
#include <functional>

namespace {
// `setup` runs ahead of each round, untimed.
double medianOf(int rounds, const std::function<void()>& setup, const std::function<void()>& run)
{
    return MedianMs(rounds, run, setup);
}

void fail(const QString& what)
{
    std::fprintf(stderr, "bench_admin: %s\n", qPrintable(what));
    std::exit(1);
}

// The process's peak resident memory starts again from what it holds now.
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Runs `f` once: its time in seconds and the process's peak memory over it in megabytes.
void bigStatement(const char* what, const std::function<QString()>& f)
{
    resetPeakMemory();
    TTimer t;
    t.start();
    const QString said = f();
    std::printf("%-44s %8.1f s  peak %6.0f MB  %s\n", what, t.ms() / 1000.0, processStatusMb(QByteArrayLiteral("VmHWM:")),
                qPrintable(said));
    std::fflush(stdout);
}

void clearBookCodes(TDbConnection& db)
{
    db.exec(QStringLiteral("UPDATE Bookinfo SET Py = NULL, Wbh = NULL, Wb = NULL"));
    db.execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// What the regeneration does at its least: every book's name read, its codes computed and
// written through one prepared statement in one transaction.
void rawCodeLoop(TDbConnection& db)
{
    QList<QPair<qint64, QString>> rows;
    auto q = db.exec(QStringLiteral("SELECT Id, Name FROM Bookinfo WHERE (Py IS NULL OR Py = '') AND Name <> ''"));
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString()});
    q.finish();
    TTransaction tx(db);
    QSqlQuery u = db.prepare(QStringLiteral("UPDATE Bookinfo SET Py = ?, Wbh = ?, Wb = ? WHERE Id = ?"));
    for (const auto& [id, name] : rows) {
        QString py, wbh, wb;
        GetPyWbCodes(name, py, wbh, wb);
        db.execPrepared(u, {py, wbh, wb, id});
    }
    tx.commit();
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("Library file (left as it is)."), QStringLiteral("file"));
    const QCommandLineOption ime(QStringLiteral("ime"), QStringLiteral("Character code table."), QStringLiteral("file"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds of each timing."), QStringLiteral("n"),
                                    QStringLiteral("3"));
    cli.addOptions({sqlite, ime, rounds});
    cli.process(app);
    const QString source = cli.value(sqlite);
    if (source.isEmpty() || !QFileInfo::exists(source))
        fail(QStringLiteral("--sqlite names no library file"));
    if (cli.isSet(ime))
        SetImeTablePath(cli.value(ime));
    const int n = std::max(1, cli.value(rounds).toInt());
    TSilentSeam seam;
    SetMsgSeam(&seam);

    QTemporaryDir work(QFileInfo(source).absolutePath() + QStringLiteral("/bench_admin.XXXXXX"));
    if (!work.isValid())
        fail(QStringLiteral("no working folder beside the library"));
    const QString database = work.filePath(QStringLiteral("zerdo.dat"));
    const QString plain = work.filePath(QStringLiteral("plain.HCB"));
    const QString backup = work.filePath(QStringLiteral("backup.HCB"));
    const QString kept = work.filePath(QStringLiteral("kept"));
    if (!QFile::copy(source, database))
        fail(QStringLiteral("the library cannot be copied"));
    // Start from a compact file, as a library in use after its exit compaction is.
    if (!CompactOnExit(database))
        fail(QStringLiteral("the copy cannot be compacted"));
    const double mb = double(QFileInfo(database).size()) / (1024.0 * 1024.0);

    TDbConnection db;
    TDbParams p;
    p.path = database;
    QString error;
    if (!db.open(p, &error))
        fail(error);
    const int books = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Bookinfo")).toInt();
    std::printf("library: %d book copies, file %.0f MB, %d round(s) each\n", books, mb, n);
    std::printf("statement journals kept in memory up to 128 KiB: %s\n", SqliteProcessConfigured() ? "yes" : "NO (SQLite's default)");

    // ---- Backup and restore next to a plain copy ----
    // The plain copy is made durable, as a backup is: a copy still in the page cache protects
    // nothing.
    const double copyMs = medianOf(n, [&] { QFile::remove(plain); }, [&] {
        if (!QFile::copy(database, plain))
            fail(QStringLiteral("plain copy failed"));
        QFile f(plain);
        if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
            fail(QStringLiteral("plain copy cannot be synchronised"));
    });
    const double backupMs = medianOf(n, {}, [&] {
        if (const QString why = BackupDatabase(database, backup); !why.isEmpty())
            fail(QStringLiteral("backup: ") + why);
    });
    const double restoreMs = medianOf(n, [&] { QDir(kept).removeRecursively(); }, [&] {
        if (const QString why = RestoreDatabase(database, backup, kept); !why.isEmpty())
            fail(QStringLiteral("restore: ") + why);
    });
    QDir(kept).removeRecursively();
    QFile::remove(plain);
    std::printf("plain copy %8.0f ms\nbackup     %8.0f ms  ratio %.2f (aim <= 5)\nrestore    %8.0f ms  ratio %.2f (aim <= 5)\n",
                copyMs, backupMs, backupMs / copyMs, restoreMs, restoreMs / copyMs);

    // ---- Search codes of every book ----
    int written = 0;
    const double generateMs = medianOf(n, [&] { clearBookCodes(db); }, [&] {
        written = GenerateSearchCodes(db, TSearchCodeSet::Books);
    });
    const double rawMs = medianOf(n, [&] { clearBookCodes(db); }, [&] { rawCodeLoop(db); });
    std::printf("search codes of %d books %8.0f ms, raw loop %8.0f ms, ratio %.2f (aim <= 1.5)\n", written, generateMs, rawMs,
                generateMs / rawMs);
    db.close();

    // ---- The biggest statements, each run once ----
    // The year of returned loans before the month of the last return, as a librarian clears it.
    if (!db.open(p, &error))
        fail(error);
    const QDate last = TDbConnection::toDate(
        db.scalar(QStringLiteral("SELECT MAX(ReturnDate) FROM Borrowinfo WHERE State = ?"), {LoanState::Returned}));
    const QDate to = DefaultClearTo(last.isValid() ? last : QDate::currentDate()), from = to.addDays(1).addYears(-1);
    bigStatement("clearing of a year's returned loans", [&] {
        const int before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo")).toInt();
        try {
            ClearData(db, TClearScope::Period, from, to);
        } catch (const EDbError& e) {
            fail(QStringLiteral("clearing: ") + e.message());
        }
        return QStringLiteral("%1 loans of %2 to %3")
            .arg(before - db.scalar(QStringLiteral("SELECT COUNT(*) FROM Borrowinfo")).toInt())
            .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    });
    bigStatement("repair of the counts by class", [&] {
        QList<TClassCountDifference> differed;
        try {
            differed = TClassCounts::Recount(db);
        } catch (const EDbError& e) {
            fail(QStringLiteral("repair: ") + e.message());
        }
        if (!differed.isEmpty())
            fail(QStringLiteral("the counts differed from the rows: ") + TClassCounts::RecountNote(differed));
        return TClassCounts::RecountNote(differed);
    });
    // The library as version 10 kept it: its counts of copies had a row for each state, and the
    // upgrade makes them again from the rows (its biggest statements).
    db.execDirect(QStringLiteral("ALTER TABLE %1 ADD COLUMN State TEXT").arg(TClassCounts::HoldingsTable(QStringLiteral("Bookinfo"))));
    db.exec(QStringLiteral("UPDATE SchemaInfo SET Version = 10"));
    bigStatement("upgrade from schema version 10", [&] {
        QString copy, why;
        if (!UpgradeLibrary(db, &copy, &why))
            fail(QStringLiteral("upgrade: ") + why);
        QFile::remove(copy);
        return QStringLiteral("version %1").arg(TSchema::InstalledVersion(db));
    });
    db.close();

    // ---- The exit compaction of a file without free pages ----
    CompactOnExit(database);
    const double exitMs = medianOf(std::max(n, 5), {}, [&] { CompactOnExit(database); });
    std::printf("exit compaction without free pages %.1f ms (aim < 100)\n", exitMs);
    return 0;
}
