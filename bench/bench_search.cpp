// The searches of a large library: start-up with the overdue lists, the overdue and reservation
// lists, the item, reader and on-loan pickers and the desk's scans. Each is timed through the
// program's own windows (offscreen) or desk rules, next to the same statements run directly: the
// statements of the first screen, through SQLite's C API on a SQLite file and through QSqlQuery
// on PostgreSQL, every row and column read.
//
//   bench_search (--sqlite FILE | --host H ...) [--date yyyy-MM-dd] [--rounds N]
// The database should hold a library made by zerdo-gen (--date: its business date). Nothing is
// written to it.

#include "uAppSession.h"
#include "uBench.h"
#include "uBenchWindows.h"
#include "uBookDest.h"
#include "uBookExccedlist.h"
#include "uCirculation.h"
#include "uDMData.h"
#include "uFindBook.h"
#include "uFindBorrBook.h"
#include "uFindReader.h"
#include "uLogin.h"
#include "uMagzExccedlist.h"
#include "uMain.h"
#include "uPubRoutines.h"
#include "uPublic.h"
#include "uSchema.h"
#include "uSqlDataSet.h"
#include "uSysParams.h"
#include "uWindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// One statement and its bound values, in the order of the statement's placeholders.
struct TStatementRun {
    QString sql;
    QVariantList values;
};

// The statements read directly, outside the program's engine services.
class TRawRunner {
public:
    // On SQLite a second, read-only handle is opened on the same file, so the baseline bypasses
    // the program's engine services. If the open fails, the handle is closed and left null, and
    // run() falls back to QSqlQuery.
    explicit TRawRunner(TDbConnection& db) : m_db(db)
    {
        if (db.engine() == TDbEngine::SQLite &&
            sqlite3_open_v2(db.params().path.toUtf8().constData(), &m_lite, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_lite);
            m_lite = nullptr;
        }
    }
    // sqlite3_close on a null handle does nothing, so this also holds on PostgreSQL and after a
    // failed open.
    ~TRawRunner() { sqlite3_close(m_lite); }

    void run(const TStatementRun& s)
    {
        if (!m_lite) {
            // The fallback goes through the program's own database connection. A forward-only
            // query reads every row once, with no scrolling cache.
            QSqlQuery q(m_db.database());
            q.setForwardOnly(true);
            q.prepare(s.sql);
            for (const QVariant& v : s.values)
                q.addBindValue(v);
            // A failed statement is reported on stderr but still read, so the run goes on.
            if (!q.exec())
                std::fprintf(stderr, "raw: %s\n", qPrintable(s.sql));
            ReadEveryValue(q);
            return;
        }
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = s.sql.toUtf8();
        // A statement that does not prepare is reported and skipped, and that timing round reads
        // no rows.
        if (sqlite3_prepare_v2(m_lite, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw: %s: %s\n", sqlite3_errmsg(m_lite), sql.constData());
            return;
        }
        for (int i = 0; i < s.values.size(); ++i) {
            const QVariant& v = s.values[i];
            // SQLite parameters are numbered from 1. Dates are bound as ISO text, bools and ints
            // as integers, doubles as reals, and everything else as its string.
            if (v.isNull()) {
                sqlite3_bind_null(st, i + 1);
            } else if (v.metaType() == QMetaType::fromType<QDate>()) {
                const QByteArray d = v.toDate().toString(Qt::ISODate).toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local QByteArray is
                // gone after this block.
                sqlite3_bind_text(st, i + 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            } else if (v.metaType() == QMetaType::fromType<bool>() || v.metaType() == QMetaType::fromType<int>()) {
                sqlite3_bind_int(st, i + 1, v.toInt());
            } else if (v.metaType() == QMetaType::fromType<double>()) {
                sqlite3_bind_double(st, i + 1, v.toDouble());
            } else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c)
                (void)sqlite3_column_text(st, c);
        sqlite3_finalize(st);
    }

private:
    TDbConnection& m_db;
    sqlite3* m_lite = nullptr;
};

// The first page and count statements of a paged statement.
QList<TStatementRun> firstScreen(TDbConnection& db, const TPagedStatement& st, bool withCount, int pageSize = TSqlDataSet::DefaultPageSize)
{
    // The dataset is built only to read the statements it would run for its first page, given the
    // same page size. Each one carries the statement's values, and the count statement is added
    // only on request.
    TSqlDataSet data(&db);
    data.SetPagedStatement(st, pageSize);
    QList<TStatementRun> out;
    for (const QString& sql : data.FirstPageSQL())
        out.push_back({sql, st.values});
    if (withCount)
        out.push_back({data.CountSQL(), st.values});
    return out;
}

// One printed row. aim is the target in milliseconds, and a raw of 0 means the step has no
// baseline.
struct TRow {
    QString step;
    double ms = 0;
    double raw = 0;
    double aim = 0;
};

// Set from the command line before any step runs.
int g_rounds = 5;

// The optional before step is passed to MedianMs together with the step that is timed.
double timed(const std::function<void()>& f, const std::function<void()>& before = {})
{
    return MedianMs(g_rounds, f, before);
}

double rawTimed(TRawRunner& raw, const QList<TStatementRun>& statements)
{
    return timed([&] {
        for (const TStatementRun& s : statements)
            raw.run(s);
    });
}

// A picker shown once; each timed search types its text and lets the first screen paint.
double pickerSearch(TFrmFindQuery& p, int mode, const QString& text)
{
    // The mode is set before the timing. Each round clears the box with the box's signals blocked,
    // so clearing starts no search; setting the text then starts the timed search.
    p.SetFindMode(mode);
    return timed(
        [&] {
            p.Edit1->setText(text);
            QCoreApplication::processEvents();
        },
        [&] {
            const QSignalBlocker block(p.Edit1);
            p.Edit1->clear();
        });
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds of each step."), QStringLiteral("5"));
    QCommandLineParser& cli = args.cli;
    // The business date defaults to today in ISO form. A string that does not parse leaves the
    // session date invalid.
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Business date."), QStringLiteral("date"),
                                  QDate::currentDate().toString(Qt::ISODate));
    cli.addOption(date);
    cli.process(app);

    TDbParams p;
    QString error;
    if (!args.db.params(cli, &p, &error)) {
        std::fprintf(stderr, "bench_search: %s\n", qPrintable(error));
        return 1;
    }
    // The silent seam is installed for the whole run and removed before exit.
    TSilentSeam seam;
    SetMsgSeam(&seam);
    AppSession().businessDate = QDate::fromString(cli.value(date), Qt::ISODate);
    const QDate today = AppSession().businessDate;
    g_rounds = args.rounds();

    // A program folder whose settings name the library, for the start-up.
    QTemporaryDir folder;
    {
        // The start-up reads its library from ConSQL.ini in this temporary program folder, which
        // is removed with the QTemporaryDir.
        QFile ini(QDir(folder.path()).filePath(QStringLiteral("ConSQL.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        if (p.engine == TDbEngine::SQLite) {
            QDir(folder.path()).mkpath(QStringLiteral("Data"));
            // On SQLite the library file is linked in as Data/zerdo.dat, and Path is left empty.
            QFile::link(QFileInfo(p.path).absoluteFilePath(), QDir(folder.path()).filePath(QStringLiteral("Data/zerdo.dat")));
            ini.write("[Server]\r\nPath=\r\n");
        } else {
            ini.write(QStringLiteral("[Server]\r\nHost=%1\r\nPort=%2\r\nDatabase=%3\r\nUser=%4\r\nPassword=%5\r\n")
                          .arg(p.host).arg(p.port).arg(p.database, p.user, p.password).toUtf8());
        }
    }

    QList<TRow> rows;
    // Start-up: the data module opens the library, the operator and parameters are read, the
    // main window shows and the first show opens both overdue lists (the splash window's fixed
    // hold, the login and the date confirmation left out).
    {
        // Each round builds its own data module and points the global DMData at it. The global is
        // cleared again before the module goes out of scope.
        const double ms = timed([&] {
            TDMData dm;
            DMData = &dm;
            if (!dm.DataModuleCreate(folder.path()))
                std::exit(1);
            // A copy of the session, so the business date set above is kept while the operator and
            // parameters are filled in.
            TSession signedIn = AppSession();   // the business date
            signedIn.operatorCode = QStringLiteral("Admin");
            signedIn.operatorName = ReadOperatorName(Db(), signedIn.operatorCode);
            signedIn.params = LoadSystemParameters(Db());
            {
                TFrmMain main;
                main.Session() = signedIn;
                // The first show does not start the day, so no date confirmation runs. The two
                // overdue lists are opened explicitly below.
                main.StartDayOnFirstShow = false;
                RegisterWindows(main);
                main.resize(1024, 700);
                main.show();
                for (const char* list : {"BookExceedList", "MagzExceedList"})
                    main.RunOpener(QString::fromLatin1(list));
                QCoreApplication::processEvents();
            }
            DMData = nullptr;
        });
        // The baseline is filled in further down, once the raw runner has the library open.
        rows.push_back({QStringLiteral("start-up to the main window with the overdue lists"), ms, 0, 1000});
    }

    // A second data module, kept for the rest of the run, and the one the raw runner reads.
    TDMData dm;
    DMData = &dm;
    if (!dm.DataModuleCreate(folder.path()))
        return 1;
    TDbConnection& db = Db();
    // The windows below work in the session the start-up began.
    AppSession().operatorCode = QStringLiteral("Admin");
    AppSession().operatorName = ReadOperatorName(db, AppSession().operatorCode);
    AppSession().params = LoadSystemParameters(db);
    TRawRunner raw(db);
    std::printf("library: %d book copies, %d loan rows, engine %s, business date %s, median of %d rounds\n",
                db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt(),
                db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), qPrintable(DbEngineName(db.engine())),
                qPrintable(today.toString(Qt::ISODate)), g_rounds);
    // The start-up's baseline is the first screen and count of both overdue statements, one per
    // value of the first argument.
    rows[0].raw = rawTimed(raw, firstScreen(db, TFrmBookExceedList::OverdueStatement(false, db.dialect(), today), true) +
                                    firstScreen(db, TFrmBookExceedList::OverdueStatement(true, db.dialect(), today), true));

    // The book overdue list opening with its first screen.
    {
        const double ms = timed([&] {
            TFrmBookExceedList w;
            // The window lives on the stack, so it must not delete itself when it closes.
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.show();
            QCoreApplication::processEvents();
        });
        // Unlike the start-up, the baseline here is the first screen without the count statement.
        rows.push_back({QStringLiteral("book overdue list open"), ms,
                        rawTimed(raw, firstScreen(db, TFrmBookExceedList::OverdueStatement(false, db.dialect(), today), false)),
                        100});
    }
    // The reservation list: opened, and searched for a word of titles.
    {
        const double open = timed([&] {
            TFrmBookDest w;
            w.OpenReservations({});
            w.show();
            QCoreApplication::processEvents();
        });
        rows.push_back({QStringLiteral("reservation list open"), open, rawTimed(raw, firstScreen(db, TFrmBookDest::ReservationStatement(false, {}), false)), 100});
        // A window opened outside the timing and reused by every search round.
        TFrmBookDest w;
        w.OpenReservations({});
        w.show();
        QCoreApplication::processEvents();
        const QString word = QStringLiteral("数学");
        const double search = timed([&] {
            w.EditCode->setText(word);
            w.EditCodeKeyPress();
            QCoreApplication::processEvents();
        });
        rows.push_back({QStringLiteral("reservation list search \"数学\""), search,
                        rawTimed(raw, firstScreen(db, TFrmBookDest::SearchStatement(db, false, word), false)),
                        100});
    }
    // The pickers.
    struct TPickerStep {
        const char* step;
        int mode;
        QString text;
        double aim;
    };
    // The picker is shown once for all its steps. FindMode is set after each timing so that
    // SearchStatement builds the statement of the mode just timed, read with the picker's own page
    // size.
    const auto pickerRows = [&](TFrmFindQuery& picker, const QList<TPickerStep>& steps) {
        picker.show();
        QCoreApplication::processEvents();
        for (const TPickerStep& s : steps) {
            const double ms = pickerSearch(picker, s.mode, s.text);
            picker.FindMode = s.mode;
            rows.push_back({QString::fromUtf8(s.step), ms, rawTimed(raw, firstScreen(db, picker.SearchStatement(s.text), false, picker.PageSize)), s.aim});
        }
        picker.hide();
    };
    // The first ISBN with no hyphen, used for the code-mode scan.
    const QString anIsbn = db.scalar(QStringLiteral("SELECT BookIsbn FROM Bookinfo WHERE BookIsbn NOT LIKE '%-%' ORDER BY Id")).toString();
    {
        TFrmFindBook picker;
        pickerRows(picker, {{"book picker, title contains \"数学\"", 1, QStringLiteral("数学"), 50},
                            {"book picker, title contains \"天文学十讲\" (rare)", 1, QStringLiteral("天文学十讲"), 50},
                            {"book picker, title contains \"无此书名\" (no match)", 1, QStringLiteral("无此书名"), 50},
                            {"book picker, code mode \"B\"", 0, QStringLiteral("B"), 20},
                            {"book picker, code mode \"B0012\"", 0, QStringLiteral("B0012"), 20},
                            {"book picker, code mode, an ISBN", 0, anIsbn, 20}});
    }
    {
        TFrmFindReader picker;
        pickerRows(picker, {{"reader picker, name \"王伟\"", 1, QStringLiteral("王伟"), 30},
                            {"reader picker, code \"R00012\"", 0, QStringLiteral("R00012"), 30}});
    }
    {
        TFrmFindBorrBook picker;
        pickerRows(picker, {{"on-loan picker, code \"B0012\"", 0, QStringLiteral("B0012"), 50},
                            {"on-loan picker, title \"数学\"", 1, QStringLiteral("数学"), 50}});
    }
    // The desk's scans in the return and renew modes, without a reader: an ISBN, and a code
    // whose copy is not on loan.
    {
        // The ISBN of a copy on loan, and the code of a copy whose IsOut is null or empty, that
        // is, on the shelf.
        const QString isbn = db.scalar(QStringLiteral("SELECT BookIsbn FROM Bookinfo WHERE IsOut = ? ORDER BY Id"), {ItemState::OnLoan}).toString();
        const QString shelf = db.scalar(QStringLiteral("SELECT Code FROM Bookinfo WHERE IsOut IS NULL OR IsOut = '' ORDER BY Id")).toString();
        const TItemKind& k = TItemKind::Book();
        for (const auto& [what, text] : {std::pair{"desk return scan of an ISBN, no reader", isbn},
                                         std::pair{"desk return scan of \"ISBN \" and an ISBN, no reader", QString(QStringLiteral("ISBN ") + isbn)},
                                         std::pair{"desk return scan of a code not on loan, no reader", shelf}}) {
            // A fresh desk for each case in return mode. The on-loan chooser is replaced by one
            // that returns an empty string, so no window opens during the timing.
            TDeskRules desk(db, k, AppSession());
            desk.setMode(TDeskMode::Return);
            desk.pickOnLoanItem = [](const QString&) { return QString(); };
            const double ms = timed([&] {
                desk.processCode(text);
                // The desk is cleared after each scan, so each round starts from the same empty
                // desk.
                desk.clear();
            });
            // The baseline runs both lookups for every text: the open loan by code, and the open
            // loans matching the text as an ISBN.
            rows.push_back({QString::fromUtf8(what), ms,
                            rawTimed(raw, {{TDeskScanSql::OpenLoanByCode(k), {text, LoanState::Open}},
                                           {TDeskScanSql::OpenLoansByIsbn(k, db.dialect()), IsbnMatchValues(text) << LoanState::Open}}),
                            5});
        }
    }

    // A ratio of 0 marks a row without a baseline. "met" is yes only when the median is below the
    // aim.
    std::printf("  %-58s %10s %10s %7s %8s %s\n", "step", "ms", "raw ms", "ratio", "aim ms", "met");
    for (const TRow& r : rows)
        std::printf("  %-58s %10.2f %10.2f %7.1f %8.0f %s\n", qPrintable(r.step), r.ms, r.raw, r.raw > 0 ? r.ms / r.raw : 0.0, r.aim,
                    r.ms < r.aim ? "yes" : "no");
    // The seam and DMData are cleared before the data module and the folder go out of scope.
    SetMsgSeam(nullptr);
    DMData = nullptr;
    return 0;
}
