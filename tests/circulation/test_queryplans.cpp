// The searches of the pickers, desks and lists each find their rows through an index: on a small
// generated library with planner statistics, no statement below reads the items, loans or
// readers whole. The statements come from the code that runs them. The texts searched for match
// a few rows each, as typed text mostly does on a large library.

#include "AppDbTest.h"
#include "uAppSession.h"
#include "uBookDest.h"
#include "uBookExccedlist.h"
#include "uCatalogueRules.h"
#include "uCirculation.h"
#include "uClassStats.h"
#include "uClassTable.h"
#include "uFindBook.h"
#include "uFindBorrBook.h"
#include "uFindBorrMagz.h"
#include "uFindReader.h"
#include "uLibraryGen.h"
#include "uLoanQueries.h"
#include "uPubRoutines.h"
#include "uReaderRules.h"
#include "uSqlDataSet.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <vector>

namespace {

// The loans' counts by day hold a row per class and day: a statistic reads the days of its
// period, never them all.
const QStringList kLargeTables{QStringLiteral("bookinfo"),    QStringLiteral("magzinfo"),   QStringLiteral("borrowinfo"),
                               QStringLiteral("borrowinfo1"), QStringLiteral("readerinfo"), QStringLiteral("borrowinfoclassdaycount"),
                               QStringLiteral("borrowinfo1classdaycount")};

struct TPlanCase {
    QString what;
    QString sql;
    QVariantList values;
};

class QueryPlanTest : public AppDbTest {
protected:
    void FillLibrary() override
    {
        TGenOptions o;
        o.books = 3000;
        o.magazines = 600;
        o.readers = 400;
        o.publishers = 20;
        o.loans = 9000;
        o.magazineLoans = 1500;
        o.reservations = 150;
        o.businessDate = QDate(2026, 6, 15);   // the session's date (AppDbTest)
        TLibraryGenerator(db(), o).Run();
        db().execDirect(QStringLiteral("ANALYZE"));
    }

    // The first page and the count of a paged statement.
    void addPaged(std::vector<TPlanCase>& out, const QString& what, const TPagedStatement& st)
    {
        TSqlDataSet data(&db());
        data.SetPagedStatement(st);
        for (const QString& sql : data.FirstPageSQL())
            out.push_back({what + QStringLiteral(": first page"), sql, st.values});
        out.push_back({what + QStringLiteral(": count"), data.CountSQL(), st.values});
    }

    void addPicker(std::vector<TPlanCase>& out, const QString& what, TFrmFindQuery& picker, const QString& text, int mode = 0)
    {
        picker.FindMode = mode;
        TPagedStatement st = picker.SearchStatement(text);
        TSqlDataSet data(&db());
        data.SetPagedStatement(st, picker.PageSize);
        for (const QString& sql : data.FirstPageSQL())
            out.push_back({QStringLiteral("%1 \"%2\"").arg(what, text), sql, st.values});
    }

    std::vector<TPlanCase> cases()
    {
        std::vector<TPlanCase> out;
        const QString isbn = db().scalar(QStringLiteral("SELECT BookIsbn FROM Bookinfo WHERE BookIsbn NOT LIKE '%-%' ORDER BY Id")).toString();
        const QString issn = db().scalar(QStringLiteral("SELECT BookIsbn FROM Magzinfo ORDER BY Id")).toString();
        {
            TFrmFindBook p;
            addPicker(out, QStringLiteral("book picker, code"), p, QStringLiteral("B0000100"));
            addPicker(out, QStringLiteral("book picker, code or ISBN"), p, isbn);
            TFrmFindMagz m;
            addPicker(out, QStringLiteral("periodical picker, code"), m, QStringLiteral("Q0000010"));
            addPicker(out, QStringLiteral("periodical picker, code or ISSN"), m, issn);
            TFrmFindBorrBook b;
            addPicker(out, QStringLiteral("on-loan picker, code"), b, QStringLiteral("B0000100"));
            addPicker(out, QStringLiteral("on-loan picker, code or ISBN"), b, isbn);
            TFrmFindBorrMagz bm;
            addPicker(out, QStringLiteral("on-loan periodical picker, code"), bm, QStringLiteral("Q0000010"));
            TFrmFindReader r;
            addPicker(out, QStringLiteral("reader picker, code"), r, QStringLiteral("R000010"));
            // By name: the texts holding the word in name order, common or rare.
            for (const QString& w : {QStringLiteral("数学"), QStringLiteral("天文学原理"), QStringLiteral("量子")}) {
                addPicker(out, QStringLiteral("book picker, title"), p, w, 1);
                addPicker(out, QStringLiteral("on-loan picker, title"), b, w, 1);
            }
            addPicker(out, QStringLiteral("periodical picker, title"), m, QStringLiteral("文摘"), 1);
            addPicker(out, QStringLiteral("on-loan periodical picker, title"), bm, QStringLiteral("文摘"), 1);
            addPicker(out, QStringLiteral("reader picker, name"), r, QStringLiteral("王伟"), 1);
        }
        // The lists' quick searches of a text few rows hold read those rows by key.
        const QString rare = QStringLiteral("天文学原理");
        for (const TCatalogueDesc* desc : {&TCatalogueDesc::Books(), &TCatalogueDesc::Magz()}) {
            const TSqlCondition c = TCatalogueRules::QuickSearch(db(), *desc, rare, {}, {});
            addPaged(out, desc->itemTable + QStringLiteral(" list, quick search"),
                     {QStringLiteral("SELECT * FROM %1").arg(desc->itemTable) + c.whereClause(), c.values(), QStringLiteral("Id"), QStringLiteral("Id")});
        }
        for (const QString& w : {QStringLiteral("王伟"), QStringLiteral("R00001")}) {
            const TSqlCondition c = TReaderRules::QuickSearch(db(), w);
            addPaged(out, QStringLiteral("reader list, quick search"),
                     {QStringLiteral("SELECT * FROM Readerinfo") + c.whereClause(), c.values(), QStringLiteral("Code"), QStringLiteral("Id")});
        }
        for (const bool periodical : {false, true}) {
            const QString kind = periodical ? QStringLiteral("periodical") : QStringLiteral("book");
            addPaged(out, kind + QStringLiteral(" overdue list"),
                     TFrmBookExceedList::OverdueStatement(periodical, db().dialect(), AppSession().businessDate));
            addPaged(out, kind + QStringLiteral(" reservation list"), TFrmBookDest::ReservationStatement(periodical, {}));
            for (const QString& w : {QStringLiteral("数学"), QStringLiteral("天文学原理"), QStringLiteral("B00000001")})
                addPaged(out, kind + QStringLiteral(" reservation list, search ") + w, TFrmBookDest::SearchStatement(db(), periodical, w));
            addPaged(out, kind + QStringLiteral(" reservations of the desk's items"),
                     TFrmBookDest::ReservationStatement(periodical, TSqlCondition(QStringLiteral("a.Code IN (?, ?)"),
                                                                                  {QStringLiteral("B00000001"), QStringLiteral("B00000002")})));

            const TItemKind& k = periodical ? TItemKind::Magazine() : TItemKind::Book();
            const TDbDialect& d = db().dialect();
            const QString code = periodical ? QStringLiteral("Q00000001") : QStringLiteral("B00000001");
            const QString number = periodical ? issn : isbn;
            const QString desk = kind + QStringLiteral(" desk: ");
            out.push_back({desk + QStringLiteral("item by code"), TDeskScanSql::ItemByCode(k), {code}});
            out.push_back({desk + QStringLiteral("items by ISBN"), TDeskScanSql::ItemsByIsbn(k, d), IsbnMatchValues(number)});
            out.push_back({desk + QStringLiteral("open loan by code"), TDeskScanSql::OpenLoanByCode(k), {code, LoanState::Open}});
            out.push_back({desk + QStringLiteral("open loans by ISBN"), TDeskScanSql::OpenLoansByIsbn(k, d),
                              IsbnMatchValues(number) << LoanState::Open});
            out.push_back({desk + QStringLiteral("first reservation"), TDeskScanSql::EarliestReservation(k, d),
                           {code, LoanState::Reserved}});
            out.push_back({desk + QStringLiteral("reader's loans of an item"), TDeskScanSql::ReaderLoanCount(k),
                           {code, QStringLiteral("R0000001"), LoanState::Open}});

            // The statistics by class read the counts by class: of whole months by month, of the
            // days outside them by day, along the day.
            const QDate today = AppSession().businessDate;
            const QString top = db().scalar(QStringLiteral("SELECT MIN(sKey) FROM Type WHERE ParentKey = ?"), {TClassTable::RootKey}).toString();
            for (const QString& parent : {TClassTable::RootKey, top}) {
                const QString below = kind + QStringLiteral(" statistics below ") + parent + QStringLiteral(": ");
                for (const THoldingState state : {THoldingState::Any, THoldingState::OnShelf}) {
                    const TClassStatement st = TClassStats::Holdings(d, k, parent, state);
                    out.push_back({below + QStringLiteral("holdings"), st.sql, st.values});
                }
                const std::pair<const char*, QDate> periods[] = {{"the month", QDate(today.year(), today.month(), 1)},
                                                                 {"30 days", today.addDays(-29)},
                                                                 {"a year", today.addYears(-1).addDays(1)},
                                                                 {"five years", today.addYears(-5).addDays(1)}};
                for (const auto& [what, from] : periods) {
                    const TClassStatement st = TClassStats::Borrowing(d, k, parent, from, today);
                    out.push_back({below + QStringLiteral("loans of ") + QLatin1String(what), st.sql, st.values});
                }
                // No whole month: the 2nd of a month to the last day but one of the next.
                const QDate month(today.year(), today.month(), 1);
                const TClassStatement edges = TClassStats::Borrowing(d, k, parent, month.addMonths(-2).addDays(1), month.addDays(-2));
                out.push_back({below + QStringLiteral("loans of two months' days"), edges.sql, edges.values});
            }
        }
        return out;
    }

    // The names that stand for a large table in a statement: the tables themselves and their
    // aliases there and in the views it reads.
    static QStringList largeNames(const QString& sql)
    {
        QStringList out = kLargeTables;
        QString text = sql;
        for (const TViewDef& v : TSchema::Views())
            text += u' ' + v.select;
        static const QRegularExpression alias(
            QStringLiteral("\\b(Bookinfo|Magzinfo|Borrowinfo1?|Readerinfo)\\s+(?:AS\\s+)?([A-Za-z_]\\w*)"),
            QRegularExpression::CaseInsensitiveOption);
        static const QStringList keywords{QStringLiteral("where"), QStringLiteral("left"), QStringLiteral("join"),
                                          QStringLiteral("on"), QStringLiteral("order"), QStringLiteral("group")};
        for (auto it = alias.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(2).toLower();
            if (!keywords.contains(name) && !out.contains(name))
                out << name;
        }
        return out;
    }

    static QStringList partialIndexes()
    {
        QStringList out;
        for (const TSchemaIndexDef& ix : TSchema::Indexes())
            if (!ix.where.isEmpty())
                out << ix.name;
        return out;
    }

    // The plan's steps that read a large table whole; empty when there are none.
    QStringList fullScans(const TPlanCase& c)
    {
        QStringList out;
        if (engine() == TDbEngine::SQLite) {
            const QStringList large = largeNames(c.sql);
            // A walk along a partial index reads just the rows it holds (the open loans, the
            // reservations), not the table.
            const QStringList partial = partialIndexes();
            static const QRegularExpression scan(QStringLiteral("^SCAN (\\w+)(?: USING (?:COVERING )?INDEX (\\w+))?"));
            for (const QString& detail : plan(c.sql, c.values)) {
                const auto m = scan.match(detail);
                if (m.hasMatch() && large.contains(m.captured(1).toLower()) && !partial.contains(m.captured(2)))
                    out << detail;
            }
            return out;
        }
        // Told not to read whole tables, it walks a whole index instead: an index scan without an
        // index condition reads the table whole all the same, unless the index is a partial one.
        const QStringList lines = largePlan(c.sql, c.values);
        static const QRegularExpression seq(QStringLiteral("Seq Scan on (\\w+)"));
        static const QRegularExpression walk(QStringLiteral("Index (?:Only )?Scan (?:Backward )?using (\\w+) on (\\w+)"));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (const auto m = seq.match(line); m.hasMatch() && kLargeTables.contains(m.captured(1).toLower()))
                out << line.trimmed();
            const auto m = walk.match(line);
            if (!m.hasMatch() || !kLargeTables.contains(m.captured(2).toLower()) || partialIndexes().contains(m.captured(1)))
                continue;
            bool bounded = false;
            for (qsizetype j = i + 1; j < lines.size() && !lines[j].contains(QStringLiteral("->")); ++j)
                bounded = bounded || lines[j].contains(QStringLiteral("Index Cond:"));
            if (!bounded)
                out << line.trimmed();
        }
        return out;
    }

    // The plan as on a large library. PostgreSQL plans a statement of bound values for those
    // values; EXPLAIN takes them written into it. A tiny table is read whole whatever its
    // indexes, unless told not to. Joins of whole tables pay on tables this small only: on the
    // large library a page of rows looks each joined row up, as it must do here.
    QStringList largePlan(const QString& sql, const QVariantList& values)
    {
        if (engine() == TDbEngine::SQLite)
            return plan(sql, values);
        for (const char* off : {"enable_seqscan", "enable_mergejoin", "enable_hashjoin"})
            db().execDirect(QStringLiteral("SET %1 = off").arg(QLatin1String(off)));
        const QStringList lines = plan(sql, values);
        for (const char* off : {"enable_seqscan", "enable_mergejoin", "enable_hashjoin"})
            db().execDirect(QStringLiteral("RESET %1").arg(QLatin1String(off)));
        return lines;
    }

    // The plan of a statement as text, a step a line.
    QStringList plan(const QString& sql, const QVariantList& values)
    {
        QStringList lines;
        if (engine() == TDbEngine::SQLite) {
            for (auto q = db().exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values); q.next();)
                lines << q.value(3).toString();
            return lines;
        }
        // EXPLAIN cannot be prepared: it runs as plain text.
        QSqlQuery q(db().database());
        EXPECT_TRUE(q.exec(QStringLiteral("EXPLAIN ") + withValues(sql, values))) << sql.toStdString();
        while (q.next())
            lines << q.value(0).toString();
        return lines;
    }

    // The statement with each placeholder replaced by its value as an SQL literal.
    QString withValues(const QString& sql, const QVariantList& values)
    {
        QString out;
        int next = 0;
        bool quoted = false;
        for (const QChar ch : sql) {
            if (ch == u'\'')
                quoted = !quoted;
            if (ch == u'?' && !quoted) {
                const QVariant& v = values.value(next++);
                QSqlField f(QString(), v.metaType());
                f.setValue(v);
                out += db().database().driver()->formatValue(f);
            } else {
                out += ch;
            }
        }
        EXPECT_EQ(next, values.size()) << sql.toStdString();
        return out;
    }
};

} // namespace

TEST_P(QueryPlanTest, NoSearchOfAPickerDeskOrListReadsALargeTableWhole)
{
    const std::vector<TPlanCase> all = cases();
    ASSERT_GE(all.size(), 32u);
    for (const TPlanCase& c : all) {
        const QStringList scans = fullScans(c);
        EXPECT_TRUE(scans.isEmpty()) << c.what.toStdString() << "\n  " << c.sql.toStdString() << "\n  "
                                     << scans.join(QStringLiteral("\n  ")).toStdString();
    }
}

TEST_P(QueryPlanTest, CountingAListOfLoansOrWriteOffsLooksNoItemUp)
{
    // The item's and the reader's columns cannot change how many rows a list has: its count
    // reads the loans or write-offs alone, else counting a year's loans of a large library
    // looks up every item lent.
    const TDbDialect& d = db().dialect();
    TLoanTerms terms;
    terms.from = AppSession().businessDate.addYears(-10);
    terms.to = AppSession().businessDate;
    for (const bool periodical : {false, true}) {
        const std::pair<const char*, TPagedStatement> lists[] = {
            {"loans of a period",
             TLoanQueries::LoanStatement(periodical, TLoanQueryKind::Loans, TLoanQueries::Condition(d, TLoanQueryKind::Loans, periodical, terms), false)},
            {"returns of a period", TLoanQueries::LoanStatement(periodical, TLoanQueryKind::Returns,
                                                                TLoanQueries::Condition(d, TLoanQueryKind::Returns, periodical, terms), false)},
            {"overdue loans", TLoanQueries::DueStatement(d, periodical, AppSession().businessDate, false)},
            {"write-offs of a day", TLoanQueries::DayStatement(d, periodical, TDayList::Reject, AppSession().businessDate)},
        };
        for (const auto& [what, st] : lists) {
            TSqlDataSet data(&db());
            data.SetPagedStatement(st);
            const QStringList steps = plan(data.CountSQL(), st.values);
            const QString items = periodical ? QStringLiteral("magzinfo") : QStringLiteral("bookinfo");
            EXPECT_FALSE(steps.join(u'\n').toLower().contains(items))
                << what << (periodical ? " (periodicals)" : " (books)") << "\n  " << steps.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

ZERDO_INSTANTIATE_ENGINES(QueryPlanTest);
