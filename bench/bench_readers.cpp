// The reader list on a large library: the window opened to its first screen and total, the
// quick search (a common surname, two pinyin initials, the empty box) and a condition search,
// each beside the same statements run through a plain QSqlQuery (the first screen's SELECT and
// its count(*)); medians and ratios; the resident memory after the empty search.
//
//   bench_readers (--sqlite FILE | --host H ...) [--rounds N] [--photos N] [--photo-kb N]
// The database should hold a library made by zerdo-gen. --photos gives that many readers a
// picture of --photo-kb kilobytes first (the list never reads it).

#include "uAppSession.h"
#include "uBench.h"
#include "uBenchWindows.h"
#include "uDMData.h"
#include "uListGrid.h"
#include "uPublic.h"
#include "uReaderData.h"
#include "uReaderRules.h"
#include "uSchema.h"
#include "uSqlDataSet.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdio>
#include <functional>

namespace {

void row(const char* what, double ms, double baseline)
{
    PrintRatioRow(44, what, ms, baseline);
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds of each step."), QStringLiteral("9"));
    QCommandLineParser& cli = args.cli;
    const QCommandLineOption photos(QStringLiteral("photos"), QStringLiteral("Readers given a picture first."),
                                    QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption photoKb(QStringLiteral("photo-kb"), QStringLiteral("Size of a picture."), QStringLiteral("kb"),
                                     QStringLiteral("50"));
    cli.addOptions({photos, photoKb});
    cli.process(app);

    TBenchLibrary library;
    if (!library.open("bench_readers", args))
        return 1;
    TDbConnection& db = library.db();
    AppSession().businessDate = QDate::currentDate();
    const int n = args.rounds();

    // The pictures, once: readers that have one already keep it.
    const int wantPhotos = std::max(0, cli.value(photos).toInt());
    const int havePhotos = db.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE PhotoBmp IS NOT NULL")).toInt();
    if (havePhotos < wantPhotos) {
        const QByteArray picture(std::max(1, cli.value(photoKb).toInt()) * 1024, 'p');
        TTransaction t(db);
        db.exec(QStringLiteral("UPDATE Readerinfo SET PhotoBmp = ? WHERE Id IN (SELECT Id FROM Readerinfo WHERE PhotoBmp IS NULL "
                               "ORDER BY Id LIMIT ?)"),
                {picture, wantPhotos - havePhotos});
        t.commit();
    }
    std::printf("library: %d readers (%d with a picture), %d book loans, engine %s; median of %d rounds\n",
                db.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo")).toInt(),
                db.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE PhotoBmp IS NOT NULL")).toInt(),
                db.scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), qPrintable(DbEngineName(db.engine())), n);

    const auto timed = [&](const std::function<void()>& f) { return MedianMs(n, f); };
    // The baseline: the list's first screen and its count through QSqlQuery.
    const int screen = 200;
    const auto direct = [&](const TSqlCondition& c, int maxRows) {
        return timed([&] {
            QString sql = TFrmReaderData::ListSelect + c.whereClause() + QStringLiteral(" ORDER BY Code, Id");
            auto q = db.exec(db.dialect().limit(sql, std::min(screen, maxRows > 0 ? maxRows : screen)), c.values());
            ReadEveryValue(q);
            (void)db.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo") + c.whereClause(), c.values()).toInt();
        });
    };

    PrintRatioHeading(44, "QSqlQuery");
    TFrmReaderData* kept = nullptr;
    const double open = timed([&] {
        delete kept;
        kept = new TFrmReaderData;
        kept->resize(900, 600);
        kept->show();
        QCoreApplication::processEvents();
        (void)kept->EditQty->text();
    });
    row("open 读者管理: first screen and total", open, direct({}, TFrmReaderData::FirstRows));

    const auto quick = [&](const char* what, const QString& text) {
        const double ms = timed([&] {
            kept->Editcode->setText(text);
            kept->SbtFindClick();
            QCoreApplication::processEvents();
        });
        row(what, ms, direct(TReaderRules::QuickSearch(db, text), 0));
    };
    quick("quick search: common surname 张", QStringLiteral("张"));
    quick("quick search: two pinyin initials zs", QStringLiteral("zs"));
    quick("quick search: empty (every reader)", QString());
    std::printf("  resident memory after the empty search: %.1f MB\n", residentMb());
    // The list's own statements without the window: its paged read and its total.
    const double dataOnly = timed([&] {
        TSqlDataSet q(&db);
        q.SetSelect(TFrmReaderData::ListSelect, {}, QStringLiteral("Code"));
        q.SetPaging(QStringLiteral("Id"), kept->PageSize);
        q.Open();
        (void)q.TotalCount();
    });
    row("  of which the dataset: first page and count", dataOnly, direct({}, 0));

    TReaderTerms terms;
    terms.name = QStringLiteral("王");
    terms.address = QStringLiteral("路");
    const TSqlCondition cond = TReaderRules::TermsCondition(db, terms);
    const double condMs = timed([&] {
        kept->ShowCondition(TReaderRules::TermsCondition(db, terms));
        QCoreApplication::processEvents();
    });
    row("condition search: name 王 and address 路", condMs, direct(cond, 0));

    // The title click on 读者姓名 over every reader (by pinyin, along the order's index), then the
    // page after it; the baseline is the same first screen through QSqlQuery.
    quick("quick search: empty again (every reader)", QString());
    if (const int column = kept->DBGrid1->ColumnOfField(QStringLiteral("Name")); column >= 0) {
        TSqlDataSet* rows = kept->ADOqData;
        const QString key = db.engine() == TDbEngine::SQLite ? ReadingKeyColumn(QStringLiteral("Name")) : db.dialect().readingKey(QStringLiteral("Name"));
        const double firstPlain = timed([&] {
            auto q = db.exec(db.dialect().limit(TFrmReaderData::ListSelect + QStringLiteral(" ORDER BY %1, Id").arg(key), kept->PageSize));
            ReadEveryValue(q);
        });
        row("title click 读者姓名: first screen", MedianMs(n, [&] { kept->DBGrid1TitleClick(column); }), firstPlain);
        row("  the next page in that order",
            MedianMs(n, [&] { rows->MoveBy(kept->PageSize); }, [&] { rows->MoveBy(rows->RecordCount() - rows->RecNo()); }), firstPlain);
        QStringList first;
        rows->First();
        for (int i = 0; i < 6 && !rows->Eof(); ++i, rows->Next())
            first << rows->FieldByName(QStringLiteral("Name"))->AsString();
        std::printf("    the first rows: %s\n", qPrintable(first.join(QStringLiteral(" | "))));
        std::printf("  resident memory after the title click and its pages: %.1f MB\n", residentMb());
    }

    delete kept;
    return 0;
}
