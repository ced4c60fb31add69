// Title and name contains-search on a large library: the pickers, the reservation list and the
// book and reader lists searched through the contains index (the windows themselves, offscreen,
// until their first screen is shown; the lists' figures, which follow in the background, are
// waited for between rounds), next to the same windows searching with the plain LIKE.
//
//   bench_contains (--sqlite FILE | --host H ...) [--rounds N] [--order-indexes]
// The database should hold a library made by zerdo-gen. --order-indexes first adds, when
// missing, the indexes of the lists' orders: (Name, Code) of the item tables (the title
// searches) and the reservations by date (the reservation list).

#include "uBench.h"
#include "uBenchWindows.h"
#include "uBookData.h"
#include "uBookDest.h"
#include "uContainsIndex.h"
#include "uDMData.h"
#include "uFindBook.h"
#include "uFindBorrBook.h"
#include "uFindQuery.h"
#include "uFindReader.h"
#include "uItemKind.h"
#include "uPublic.h"
#include "uReaderData.h"
#include "uSchema.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <functional>

namespace {

// The same picker with only its name search replaced, used as the LIKE baseline beside an
// unchanged picker of that type, so the two windows differ only in how a name is searched.
template <class TPicker>
class TPlain : public TPicker {
protected:
    // The search of the windows before the contains index: the LIKE alone.
    QList<TSqlCondition> SearchConditions(const QString& text) const override
    {
        // Only a non-empty text in name mode (FindMode 1) takes the LIKE; every other search keeps
        // the picker's own conditions. With the default prefix the column searched is "a.Name".
        return text.isEmpty() || this->FindMode != 1
                   ? TPicker::SearchConditions(text)
                   : QList<TSqlCondition>{NameCondition(Db().dialect(), m_prefix, m_prefix + QStringLiteral("Name"), text)};
    }

    // Answers false whatever it is passed, so the baseline window never takes the text-listing
    // path.
    bool TextListing(TTextListing*) const override { return false; }

public:
    // Qualifier put before Name in the baseline's condition; the reader picker clears it and
    // searches the bare column.
    QString m_prefix = QStringLiteral("a.");
};

// Waits until a list's figures are there (they are read in the background).
void waitForFigures(const QLineEdit* qty)
{
    // The quantity box shows "…" until the background reading ends; WaitForMoreEvents sleeps until
    // an event comes instead of spinning.
    while (qty->text() == QStringLiteral("…"))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The picker searching `text` by name until its grid holds the first screen; the rows shown.
int pickerSearch(TFrmFindQuery& picker, const QString& text)
{
    picker.Edit1->setText(text);
    // Name mode is set after the text, and the events processed next let the grid take the first
    // screen before its rows are counted; a picker with no model counts 0.
    picker.SetFindMode(1);
    QCoreApplication::processEvents();
    return picker.Rows() ? picker.Rows()->rowCount() : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds of each search."), QStringLiteral("9"));
    const QCommandLineOption orderIndexes(QStringLiteral("order-indexes"),
                                          QStringLiteral("Add the indexes of the lists' orders when missing."));
    args.cli.addOption(orderIndexes);
    args.cli.process(app);

    TBenchLibrary library;
    if (!library.open("bench_contains", args))
        return 1;
    TDbConnection& db = library.db();
    const int n = args.rounds();

    if (args.cli.isSet(orderIndexes)) {
        // A (Name, Code) index on both item tables, for the title searches' order; IF NOT EXISTS
        // makes a second run with the flag add nothing.
        for (const char* t : {"Bookinfo", "Magzinfo"})
            db.execDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_name_code ON %2 (Name, Code)")
                              .arg(QString::fromLatin1(t).toLower(), QString::fromLatin1(t)));
        // Partial indexes over reserved loans only, ordered by date and Id, for the reservation
        // list; the state's value is written into the statement text.
        for (const char* t : {"Borrowinfo", "Borrowinfo1"})
            db.execDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_reserved ON %2 (BorrowDate, Id) WHERE State = '%3'")
                              .arg(QString::fromLatin1(t).toLower(), QString::fromLatin1(t), LoanState::Reserved));
        // Refreshes the planner's statistics so the new indexes are weighed in the runs that
        // follow.
        db.execDirect(QStringLiteral("ANALYZE"));
    }
    const int books = db.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt();
    const int readers = db.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo")).toInt();
    // Distinct titles are counted from the contains index's text table, not from Bookinfo.
    const int titles = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(TContainsIndex::TextTable(QStringLiteral("Bookinfo")))).toInt();
    std::printf("library: %d book copies (%d distinct titles), %d readers, engine %s; median of %d rounds, ms\n", books, titles,
                readers, qPrintable(DbEngineName(db.engine())), n);

    // Median of n rounds of f, with `before` run ahead of each round and untimed; `rows` keeps the
    // count of the last round.
    const auto timed = [&](const std::function<int()>& f, int* rows, const std::function<void()>& before) {
        return MedianMs(n, [&] { *rows = f(); }, before);
    };
    std::printf("  %-44s %10s %10s %8s %6s\n", "", "index", "LIKE", "ratio", "rows");
    const auto line = [&](const char* what, const std::function<int()>& indexed, const std::function<int()>& plain,
                          const std::function<void()>& before = {}) {
        int rowsA = 0, rowsB = 0;
        const double a = timed(indexed, &rowsA, before);
        const double b = timed(plain, &rowsB, before);
        // Ratio is index over LIKE, 0 when LIKE took no time: 2 ms against 8 ms prints 0.25. The
        // rows shown are the indexed run's, flagged when the LIKE run found a different count.
        std::printf("  %-44s %10.2f %10.2f %8.2f %6d%s\n", what, a, b, b > 0 ? a / b : 0.0, rowsA,
                    rowsA == rowsB ? "" : "  ROWS DIFFER");
    };

    {
        TFrmFindBook picker;
        TPlain<TFrmFindBook> plain;
        picker.InitForm();
        plain.InitForm();
        picker.show();
        plain.show();
        // Words of several lengths, down to one character, and ones ending in full-width brackets.
        for (const QString& w : {QStringLiteral("数学"), QStringLiteral("天文学原理"), QStringLiteral("城市天文学十讲（第5"),
                                 QStringLiteral("量子"), QStringLiteral("数"), QStringLiteral("（第3版）")}) {
            // The label is kept in a QByteArray so its constData stays valid through the call to
            // line.
            const QByteArray what = QStringLiteral("book picker, title \"%1\"").arg(w).toUtf8();
            line(what.constData(), [&] { return pickerSearch(picker, w); }, [&] { return pickerSearch(plain, w); });
        }
    }
    {
        TFrmFindReader picker;
        TPlain<TFrmFindReader> plain;
        // The reader picker's baseline names the column with no qualifier.
        plain.m_prefix.clear();
        picker.InitForm();
        plain.InitForm();
        picker.show();
        plain.show();
        for (const QString& w : {QStringLiteral("王伟"), QStringLiteral("欧阳")})
            line(QStringLiteral("reader picker, name \"%1\"").arg(w).toUtf8().constData(),
                 [&] { return pickerSearch(picker, w); }, [&] { return pickerSearch(plain, w); });
    }
    {
        TFrmFindBorrBook picker;
        TPlain<TFrmFindBorrBook> plain;
        picker.InitForm();
        plain.InitForm();
        picker.show();
        plain.show();
        for (const QString& w : {QStringLiteral("数学"), QStringLiteral("天文学原理"), QStringLiteral("量子")})
            line(QStringLiteral("on-loan picker, title \"%1\"").arg(w).toUtf8().constData(),
                 [&] { return pickerSearch(picker, w); }, [&] { return pickerSearch(plain, w); });
    }
    {
        TFrmBookDest list;
        list.resize(800, 600);
        list.show();
        for (const QString& w : {QStringLiteral("数学"), QStringLiteral("天文学原理"), QStringLiteral("量子")}) {
            // The events processed before counting let the list show what it read.
            const auto rows = [&] {
                QCoreApplication::processEvents();
                return list.RowCount();
            };
            line(QStringLiteral("reservation list, search \"%1\"").arg(w).toUtf8().constData(),
                 [&] {
                     // The indexed side goes through the list's own search box and key-press
                     // handler.
                     list.EditCode->setText(w);
                     list.EditCodeKeyPress();
                     return rows();
                 },
                 [&] {
                     // The baseline opens the reservations on an equal code or a LIKE on the
                     // title, with "a." for the loan and "b." for the book as the list's statement
                     // joins them.
                     list.OpenReservations(TSqlCondition(QStringLiteral("a.Code = ?"), {w}) ||
                                           TSqlCondition(db.dialect().like(QStringLiteral("b.Name")), {LikePattern(w)}));
                     return rows();
                 });
        }
        list.hide();
    }
    {
        TFrmBookData list;
        list.resize(900, 600);
        list.show();
        QCoreApplication::processEvents();
        const auto rows = [&] {
            QCoreApplication::processEvents();
            return list.ADOqData->RecordCount();
        };
        for (const QString& w : {QStringLiteral("数学"), QStringLiteral("天文学原理"), QStringLiteral("量子"), QStringLiteral("B00012")}) {
            // The baseline ORs a LIKE on the code, the name condition with no qualifier and an
            // equal Scode, so a code such as "B00012" can match as well as a title.
            const TSqlCondition plain = TSqlCondition(db.dialect().like(QStringLiteral("Code")), {LikePattern(w)}) ||
                                        NameCondition(db.dialect(), QString(), QStringLiteral("Name"), w) ||
                                        TSqlCondition(QStringLiteral("Scode = ?"), {w});
            line(QStringLiteral("book list, search \"%1\"").arg(w).toUtf8().constData(),
                 [&] {
                     list.Editcode->setText(w);
                     list.SbtFindClick();
                     return rows();
                 },
                 [&] {
                     list.ShowCondition(plain);
                     return rows();
                 },
                 [&] { waitForFigures(list.EditQty); });
        }
        // The last round's figures are waited for before the list is destroyed at the end of the
        // block.
        waitForFigures(list.EditQty);
    }
    {
        TFrmReaderData list;
        list.resize(900, 600);
        list.show();
        QCoreApplication::processEvents();
        const auto rows = [&] {
            QCoreApplication::processEvents();
            return list.ADOqData->RecordCount();
        };
        for (const QString& w : {QStringLiteral("王伟"), QStringLiteral("欧阳"), QStringLiteral("R00012")}) {
            // The reader list's baseline has no Scode part: a LIKE on the code or the name
            // condition.
            const TSqlCondition plain = TSqlCondition(db.dialect().like(QStringLiteral("Code")), {LikePattern(w)}) ||
                                        NameCondition(db.dialect(), QString(), QStringLiteral("Name"), w);
            line(QStringLiteral("reader list, search \"%1\"").arg(w).toUtf8().constData(),
                 [&] {
                     list.Editcode->setText(w);
                     list.SbtFindClick();
                     return rows();
                 },
                 [&] {
                     list.ShowCondition(plain);
                     return rows();
                 },
                 [&] { waitForFigures(list.EditQty); });
        }
        // As with the book list, the last figures come in before the window goes.
        waitForFigures(list.EditQty);
    }
    return 0;
}
