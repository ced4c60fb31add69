// The book catalogue list on a large library: 图书编目 opened to its first screen and footer, a
// title search for a word in a few percent of the titles (first screen, then the footer's count
// and price total) and the empty quick search (every copy), each beside the same statements run
// through a plain QSqlQuery; medians and ratios; the resident memory after the empty search.
//
//   bench_catalogue (--sqlite FILE | --host H ...) [--rounds N] [--word W]
// The database should hold a library made by zerdo-gen; it is written to (the list's layout
// rows when missing), so give it a copy.

#include "uBench.h"
#include "uBenchWindows.h"
#include "uBookData.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uPublic.h"
#include "uSeedData.h"
#include "uSqlDataSet.h"
#include "uToolArgs.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlRecord>

#include <cstdio>
#include <functional>

namespace {

void row(const char* what, double ms, double baseline)
{
    std::printf("  %-52s %10.2f %10.2f %8.2fx\n", what, ms, baseline, baseline > 0 ? ms / baseline : 0.0);
}

// A library made before the list had its layout gets the layout a new database starts with.
void ensureLayout(TDbConnection& db)
{
    const QString form = QStringLiteral("FrmBookData");
    if (db.scalar(QStringLiteral("SELECT 1 FROM ModuleTable WHERE ModuleCode = ?"), {form}).isValid())
        return;
    TTransaction t(db);
    QString table;
    for (const TSeedData::TModuleRow& m : TSeedData::ModuleRows())
        if (m.moduleCode == form) {
            table = m.tableCode;
            db.exec(QStringLiteral("INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES (?, ?)"), {m.moduleCode, m.tableCode});
        }
    db.exec(QStringLiteral("DELETE FROM TableStructure WHERE TableCode = ?"), {table});
    for (const TSeedData::TLayoutRow& r : TSeedData::LayoutRows())
        if (r.tableCode == table)
            db.exec(QStringLiteral("INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, ColumnsLength, IsKey, "
                                   "IsVisible) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {r.tableCode, r.columnsCode, r.columnsName, r.tableOrder, r.columnsLength, r.isKey, r.isVisible});
    t.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const TToolDbArgs dbArgs(cli);
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds of each step."), QStringLiteral("n"),
                                    QStringLiteral("9"));
    const QCommandLineOption word(QStringLiteral("word"), QStringLiteral("The title word searched."), QStringLiteral("w"),
                                  QStringLiteral("数据库"));
    cli.addOptions({rounds, word});
    cli.process(app);

    TDMData dm;
    if (!OpenBenchLibrary("bench_catalogue", dbArgs, cli, dm))
        return 1;
    TDbConnection& db = dm.ADOConnection1;
    TSilentSeam seam;
    SetMsgSeam(&seam);
    BusinessDate = QDate::currentDate();
    ensureLayout(db);
    const int n = std::max(1, cli.value(rounds).toInt());
    const QString w = cli.value(word);

    const int copies = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    const TSqlCondition titleLike(db.dialect().like(QStringLiteral("Name")), {LikePattern(w)});
    const int withWord = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo") + titleLike.whereClause(), titleLike.values()).toInt();
    std::printf("library: %d copies, %d (%.1f%%) with \"%s\" in the title, engine %s; median of %d rounds\n", copies, withWord,
                copies > 0 ? 100.0 * withWord / copies : 0.0, qPrintable(w), qPrintable(DbEngineName(db.engine())), n);

    const auto timed = [&](const std::function<void()>& f) {
        std::vector<double> v;
        TTimer t;
        for (int i = 0; i < n; ++i) {
            t.start();
            f();
            v.push_back(t.ms());
        }
        return median(v);
    };
    // The baselines: the list's statements through QSqlQuery, every value of every row read.
    const auto select = [&](const TSqlCondition& c, int rows) {
        return timed([&] {
            const QString sql = QStringLiteral("SELECT * FROM Bookinfo") + c.whereClause() + QStringLiteral(" ORDER BY Id");
            auto q = db.exec(db.dialect().limit(sql, rows), c.values());
            const int columns = q.record().count();
            while (q.next())
                for (int i = 0; i < columns; ++i)
                    (void)q.value(i);
        });
    };
    const auto totals = [&](const TSqlCondition& c) {
        return timed([&] {
            auto q = db.exec(QStringLiteral("SELECT count(*), sum(BookPrice) FROM Bookinfo") + c.whereClause(), c.values());
            if (q.next())
                (void)q.value(1);
        });
    };

    std::printf("  %-52s %10s %10s %9s\n", "", "ms", "QSqlQuery", "ratio");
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

    delete kept;
    SetMsgSeam(nullptr);
    DMData = nullptr;
    return 0;
}
