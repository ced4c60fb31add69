// The book catalogue list on a large library: 图书编目 opened to its first screen and footer, a
// title search for a word in a few percent of the titles (first screen, then the footer's count
// and price total) and the empty quick search (every copy), each beside the same statements run
// through a plain QSqlQuery; medians and ratios; the resident memory after the empty search.
//
//   bench_catalogue (--sqlite FILE | --host H ...) [--rounds N] [--word W]
// The database should hold a library made by zerdo-gen; it is written to (the list's layout
// rows when missing), so give it a copy.

#include "uAppSession.h"
#include "uBench.h"
#include "uBenchWindows.h"
#include "uBookData.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uPublic.h"
#include "uSqlDataSet.h"
#include "uListGrid.h"
#include "uVXDBGrid.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <functional>

namespace {

void row(const char* what, double ms, double baseline)
{
    PrintRatioRow(52, what, ms, baseline);
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds of each step."), QStringLiteral("9"));
    const QCommandLineOption word(QStringLiteral("word"), QStringLiteral("The title word searched."), QStringLiteral("w"),
                                  QStringLiteral("数据库"));
    args.cli.addOption(word);
    args.cli.process(app);

    TBenchLibrary library;
    if (!library.open("bench_catalogue", args))
        return 1;
    TDbConnection& db = library.db();
    AppSession().businessDate = QDate::currentDate();
    // A library made before the list had its layout gets the layout a new database starts with.
    AddSeedLayouts(db, {QStringLiteral("FrmBookData")});
    const int n = args.rounds();
    const QString w = args.cli.value(word);

    const int copies = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    const TSqlCondition titleLike(db.dialect().like(QStringLiteral("Name")), {LikePattern(w)});
    const int withWord = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo") + titleLike.whereClause(), titleLike.values()).toInt();
    std::printf("library: %d copies, %d (%.1f%%) with \"%s\" in the title, engine %s; median of %d rounds\n", copies, withWord,
                copies > 0 ? 100.0 * withWord / copies : 0.0, qPrintable(w), qPrintable(DbEngineName(db.engine())), n);

    const auto timed = [&](const std::function<void()>& f) { return MedianMs(n, f); };
    // The baselines: the list's statements through QSqlQuery, every value of every row read.
    const auto select = [&](const TSqlCondition& c, int rows) {
        return timed([&] {
            const QString sql = QStringLiteral("SELECT * FROM Bookinfo") + c.whereClause() + QStringLiteral(" ORDER BY Id");
            auto q = db.exec(db.dialect().limit(sql, rows), c.values());
            ReadEveryValue(q);
        });
    };
    const auto totals = [&](const TSqlCondition& c) {
        return timed([&] {
            auto q = db.exec(QStringLiteral("SELECT count(*), sum(BookPrice) FROM Bookinfo") + c.whereClause(), c.values());
            if (q.next())
                (void)q.value(1);
        });
    };

    PrintRatioHeading(52, "QSqlQuery");
    TFrmBookData* kept = nullptr;
    const double open = timed([&] {
        delete kept;
        kept = new TFrmBookData;
        kept->resize(1000, 650);
        kept->show();
        QCoreApplication::processEvents();
        (void)kept->EditQty->text();
    });
    // The window reads its first thousand rows whole: the footer covers them.
    row("open 图书编目: first screen and footer", open, select({}, TFrmBookData::FirstRows));
    std::printf("    footer: %s copies, %s yuan\n", qPrintable(kept->EditQty->text()), qPrintable(kept->EditPrice->text()));
    std::printf("  resident memory with 图书编目 open: %.1f MB\n", residentMb());

    const int screen = kept->PageSize;
    // Each round opens the list again, so the footer's totals are read anew every time.
    const auto search = [&](const char* first, const char* footer, const QString& text) {
        kept->Editcode->setText(text);
        const TSqlCondition c = TCatalogueRules::QuickSearch(db, TCatalogueDesc::Books(), text, {}, {});
        std::vector<double> firstMs, footMs, dataMs;
        TTimer t;
        for (int i = 0; i < n; ++i) {
            t.start();
            kept->OpenList(TCatalogueRules::QuickSearch(db, TCatalogueDesc::Books(), text, {}, {}), 0);
            dataMs.push_back(t.ms());
            QCoreApplication::processEvents();
            firstMs.push_back(t.ms());
            kept->ShowTotals();
            footMs.push_back(t.ms());
        }
        row(first, median(firstMs), select(c, screen));
        row("  of which the search and the list's statement", median(dataMs), select(c, screen));
        row(footer, median(footMs), select(c, screen) + totals(c));
        std::printf("  %-52s %10.2f\n", "  of which building the condition (contains index)", timed([&] {
                        (void)TCatalogueRules::QuickSearch(db, TCatalogueDesc::Books(), text, {}, {});
                    }));
        std::printf("    footer: %s copies, %s yuan\n", qPrintable(kept->EditQty->text()), qPrintable(kept->EditPrice->text()));
    };
    search("title search: first screen", "title search: first screen and footer", w);
    search("empty quick search (every copy): first screen", "empty quick search: first screen and footer", QString());
    std::printf("  resident memory after the empty search: %.1f MB\n", residentMb());

    // The grid's own tools on the list of every copy, which holds a window of its rows.
    TVXDBGrid* grid = kept->DBGrid1Grid;
    TSqlDataSet* rows = kept->ADOqData;
    const auto columnOf = [&](const char* field) {
        for (int i = 0; i < grid->DataColCount(); ++i)
            if (grid->DataColumn(i)->FieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const auto plain = [&](const QString& sql, const QVariantList& values) {
        return timed([&] {
            auto q = db.exec(sql, values);
            ReadEveryValue(q);
        });
    };
    const int far = copies * 3 / 4;
    const QString farCode = db.scalar(db.dialect().limit(QStringLiteral("SELECT Code FROM Bookinfo ORDER BY Id"), 1) +
                                          QStringLiteral(" OFFSET %1").arg(far)).toString();
    const QString farTitle = db.scalar(db.dialect().limit(QStringLiteral("SELECT Name FROM Bookinfo ORDER BY Id"), 1) +
                                           QStringLiteral(" OFFSET %1").arg(far)).toString().left(4);
    std::printf("grid tools on every copy (the copy three quarters down: %s, \"%s...\")\n", qPrintable(farCode), qPrintable(farTitle));
    const double selectAll = MedianMs(n, [&] { grid->TitleMenuAction(tmSelectAll); }, [&] { grid->Bookmarks().Clear(); });
    std::printf("  %-52s %10.2f   (%d marked, %d rows held)\n", "全部选定", selectAll, grid->Bookmarks().Count(), rows->RecordCount());
    grid->Bookmarks().Clear();
    const auto findStep = [&](const char* what, const char* field, const QString& text) {
        const double ms = MedianMs(n, [&] { (void)grid->LocateText(text); }, [&] {
            rows->First();
            grid->SetSelectedIndex(columnOf(field));
        });
        const QString like = db.dialect().like(QString::fromLatin1(field));
        row(what, ms, plain(db.dialect().limit(QStringLiteral("SELECT * FROM Bookinfo WHERE ") + like + QStringLiteral(" ORDER BY Id"), 1),
                            {LikePattern(text, TLikeMode::StartsWith)}));
        std::printf("    at copy %d of %d, %d rows held\n", rows->RowOffset() + rows->RecNo(), rows->TotalCount(), rows->RecordCount());
    };
    findStep("find box: the code three quarters down", "Code", farCode);
    findStep("find box: the title's first characters", "Name", farTitle);
    row("Ctrl+End: the last copy", MedianMs(n, [&] {
            int key = Qt::Key_End;
            grid->KeyDown(key, Qt::ControlModifier);
        }, [&] { rows->First(); }),
        plain(db.dialect().limit(QStringLiteral("SELECT * FROM Bookinfo ORDER BY Id DESC"), kept->PageSize), {}));
    // The title click alternates ascending and descending; each is a first screen by pinyin, the
    // statement's rows read along the order's index (SQLite: the stored key; PostgreSQL: the
    // collated text), then the page after it.
    for (const auto& [title, field] : {std::pair{"中文名称", "Name"}, std::pair{"作者", "Writer"}, std::pair{"出版社", "Publisher"}}) {
        const int column = kept->DBGrid1->ColumnOfField(QString::fromLatin1(field));
        if (column < 0) {
            std::printf("  (no column %s in the layout)\n", field);
            continue;
        }
        const QString key = db.engine() == TDbEngine::SQLite ? ReadingKeyColumn(QString::fromLatin1(field))
                                                             : db.dialect().readingKey(QString::fromLatin1(field));
        const double firstPlain = plain(db.dialect().limit(QStringLiteral("SELECT * FROM Bookinfo ORDER BY %1, Id").arg(key), kept->PageSize), {});
        row(qPrintable(QStringLiteral("title click %1: every copy by pinyin, first screen").arg(QString::fromUtf8(title))),
            MedianMs(n, [&] { kept->DBGrid1TitleClick(column); }), firstPlain);
        row("  the next page in that order",
            MedianMs(n, [&] { rows->MoveBy(kept->PageSize); }, [&] { rows->MoveBy(rows->RecordCount() - rows->RecNo()); }), firstPlain);
        QStringList first;
        rows->First();
        for (int i = 0; i < 4 && !rows->Eof(); ++i, rows->Next())
            first << rows->FieldByName(QString::fromLatin1(field))->AsString();
        std::printf("    the first rows: %s\n", qPrintable(first.join(QStringLiteral(" | "))));
    }
    std::printf("  resident memory after the title clicks and their pages: %.1f MB\n", residentMb());

    delete kept;
    return 0;
}
