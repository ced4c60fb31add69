// The SQL dataset's paged reading on both engines, over a few thousand loans: the order of a
// paged read (ties, nulls, descending columns, letters in either case) is the order of one whole
// read; a view reads on as it scrolls; Locate and Lookup find rows not read yet; the count and
// the sums come from one aggregate query; a re-sort of a partly read result runs the statement
// again.

#include "DataTestHelpers.h"
#include "FixtureDb.h"
#include "WaitUntil.h"
#include "uDataSetModel.h"
#include "uSqlDataSet.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QCoreApplication>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRows = 3000;
constexpr int kPage = 97;   // not a divisor of anything in the data

// One loan as the test computes the expected order of the rows.
struct TLoan {
    int id = 0;
    QString code, rcode;   // rcode: null when empty
    QDate borrow;          // may be null
    QVariant fund;         // TMoney or null
};

class PagedDataSetTest : public FixtureDbTest {
protected:
    void SetUp() override
    {
        FixtureDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Readers in both letter cases (equal to the database), a null every 7th; dates with
        // ties and nulls; amounts with ties, nulls and four places.
        TTransaction tx(db());
        QSqlQuery ins = db().prepare(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ExceedFund) "
                                                    "VALUES (?, ?, ?, %1, %2)")
                                         .arg(db().dialect().dateParam(), db().dialect().moneyParam()));
        for (int i = 1; i <= kRows; ++i) {
            const int n = (i * 7919) % kRows;
            const QString code = (n % 2 ? QStringLiteral("b%1") : QStringLiteral("B%1")).arg(n, 5, 10, QLatin1Char('0'));
            const QVariant rcode = i % 7 == 0 ? QVariant(QMetaType::fromType<QString>())
                                              : QVariant((i % 3 ? QStringLiteral("r%1") : QStringLiteral("R%1")).arg(i % 23, 2, 10, QLatin1Char('0')));
            const QVariant borrow = i % 5 == 0 ? QVariant(QMetaType::fromType<QString>()) : QVariant(QDate(2026, 1, 1).addDays(i % 40));
            const QVariant fund = i % 11 == 0 ? QVariant(QMetaType::fromType<QString>())
                                              : TMoney::fromUnits((i % 17) * 2500 + (i % 4)).toSqlValue();
            db().execPrepared(ins, {code, rcode, QStringLiteral("未还"), borrow, fund});
        }
        tx.commit();
        auto q = db().exec(QStringLiteral("SELECT Id, Code, Rcode, BorrowDate, ExceedFund FROM Borrowinfo"));
        while (q.next()) {
            TLoan l;
            l.id = q.value(0).toInt();
            l.code = q.value(1).toString();
            l.rcode = q.value(2).toString();
            l.borrow = TDbConnection::toDate(q.value(3));
            if (!q.value(4).isNull())
                l.fund = QVariant::fromValue(TMoney::fromVariant(q.value(4)));
            m_loans.push_back(l);
        }
        ASSERT_EQ(int(m_loans.size()), kRows);
    }

    // The statement every test reads.
    void openPaged(TSqlDataSet& q, const QString& order, int page = kPage)
    {
        q.SetSelect(QStringLiteral("SELECT a.Id, a.Code, a.Rcode, a.State, a.BorrowDate, a.ExceedFund FROM Borrowinfo a"),
                    TSqlCondition(QStringLiteral("a.State = ?"), {QStringLiteral("未还")}), order);
        q.SetPaging(QStringLiteral("Id"), page);
        q.Open();
    }

    // The ids in the order the rules give: nulls first ascending and last descending, text
    // ignoring the case of ASCII letters, ties by Id.
    QList<int> expectedIds(const QList<QPair<QString, bool>>& order) const
    {
        std::vector<TLoan> v = m_loans;
        const auto cmp = [&](const TLoan& a, const TLoan& b) {
            for (const auto& [field, desc] : order) {
                int c = 0;
                const auto nulls = [](bool an, bool bn) { return an == bn ? 0 : an ? -1 : 1; };
                if (field == u"Rcode")
                    c = a.rcode.isEmpty() || b.rcode.isEmpty() ? nulls(a.rcode.isEmpty(), b.rcode.isEmpty())
                                                               : a.rcode.toLower().compare(b.rcode.toLower());
                else if (field == u"Code")
                    c = a.code.toLower().compare(b.code.toLower());
                else if (field == u"BorrowDate")
                    c = !a.borrow.isValid() || !b.borrow.isValid() ? nulls(!a.borrow.isValid(), !b.borrow.isValid())
                                                                   : (a.borrow < b.borrow ? -1 : b.borrow < a.borrow ? 1 : 0);
                else if (field == u"ExceedFund")
                    c = !a.fund.isValid() || !b.fund.isValid()
                            ? nulls(!a.fund.isValid(), !b.fund.isValid())
                            : (a.fund.value<TMoney>() < b.fund.value<TMoney>() ? -1 : b.fund.value<TMoney>() < a.fund.value<TMoney>() ? 1 : 0);
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return a.id < b.id;
        };
        std::sort(v.begin(), v.end(), cmp);
        QList<int> ids;
        for (const TLoan& l : v)
            ids << l.id;
        return ids;
    }

    static QList<int> idsByCursor(TDataSet& ds)
    {
        QList<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        return ids;
    }
    static QList<int> idsShown(TDataSet& ds)
    {
        QList<int> ids;
        const TField* id = ds.FieldByName(QStringLiteral("Id"));
        for (int r = 0; r < ds.RecordCount(); ++r)
            ids << ds.RowValue(r, id).toInt();
        return ids;
    }

    std::vector<TLoan> m_loans;
};
} // namespace

TEST_P(PagedDataSetTest, PagesFollowTheOrderOfOneWholeRead)
{
    struct Case {
        QString order;
        QList<QPair<QString, bool>> rule;
    };
    const QList<Case> cases{
        {QStringLiteral("Rcode"), {{u"Rcode"_s, false}}},                                       // ties, nulls, either case
        {QStringLiteral("Rcode DESC"), {{u"Rcode"_s, true}}},
        {QStringLiteral("BorrowDate, Rcode DESC"), {{u"BorrowDate"_s, false}, {u"Rcode"_s, true}}},
        {QStringLiteral("BorrowDate DESC, ExceedFund"), {{u"BorrowDate"_s, true}, {u"ExceedFund"_s, false}}},
        {QStringLiteral("ExceedFund DESC"), {{u"ExceedFund"_s, true}}},
        {QStringLiteral("a.Code"), {{u"Code"_s, false}}},                                      // a qualified name
        {QString(), {}},                                                                     // the key alone
    };
    // Ties (of 130 rows and more) and nulls lie across page ends.
    for (const Case& c : cases) {
        TSqlDataSet q(&db());
        openPaged(q, c.order);
        EXPECT_EQ(q.RecordCount(), kPage) << c.order.toStdString();
        EXPECT_TRUE(q.CanFetchMore()) << c.order.toStdString();
        const QList<int> expected = expectedIds(c.rule);
        EXPECT_EQ(idsByCursor(q), expected) << c.order.toStdString();
        EXPECT_EQ(q.RecordCount(), kRows) << c.order.toStdString();
        EXPECT_FALSE(q.CanFetchMore()) << c.order.toStdString();
        // The unpaged read of the same statement holds the same rows.
        TSqlDataSet whole(&db());
        whole.SetSQL(q.SQL(), q.Params());
        whole.Open();
        EXPECT_EQ(whole.RecordCount(), kRows);
    }
}

TEST_P(PagedDataSetTest, AViewReadsOnAsItScrolls)
{
    TSqlDataSet q(&db());
    openPaged(q, QStringLiteral("BorrowDate, Rcode"));
    TDataSource source(&q);
    TDataSetModel model(&source);
    QTableView view;
    view.setModel(&model);
    model.bindSelectionModel(view.selectionModel());
    view.resize(400, 300);
    view.show();
    QCoreApplication::processEvents();
    // The first page fills the screen; the row count is the rows read.
    EXPECT_EQ(model.rowCount(), kPage);
    EXPECT_EQ(q.RecordCount(), kPage);
    EXPECT_TRUE(model.canFetchMore({}));
    // (The tester reads on itself to try the protocol.)
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Scrolling to the end reads on, a page at a time, until every row is there.
    int steps = 0;
    while (model.canFetchMore({}) && steps++ < 100) {
        const int before = model.rowCount();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        ASSERT_GT(model.rowCount(), before);
        EXPECT_EQ(model.rowCount(), q.RecordCount());
    }
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_GT(steps, 10);
    // The rows are those of the order.
    const QList<int> expected = expectedIds({{u"BorrowDate"_s, false}, {u"Rcode"_s, false}});
    const int idColumn = model.columnOfField(QStringLiteral("Id"));
    for (int r : {0, kPage - 1, kPage, kRows / 2, kRows - 1})
        EXPECT_EQ(model.index(r, idColumn).data(TDataSetModel::FieldValueRole).toInt(), expected[r]) << r;
    // The cursor stayed on the first row; moving the current row moves it.
    EXPECT_EQ(q.RecNo(), 1);
    view.setCurrentIndex(model.index(kRows - 1, 0));
    EXPECT_EQ(q.RecNo(), kRows);
}

TEST_P(PagedDataSetTest, LocateAndLookupFindRowsNotReadYet)
{
    TSqlDataSet q(&db());
    openPaged(q, QStringLiteral("Rcode DESC, BorrowDate"));
    const QList<int> expected = expectedIds({{u"Rcode"_s, true}, {u"BorrowDate"_s, false}});
    const TBookmark second = q.RowBookmark(1);
    // A code no row has: the database says so, nothing more is read.
    EXPECT_FALSE(q.Locate(QStringLiteral("Code"), QStringLiteral("X1")));
    EXPECT_EQ(q.RecordCount(), kPage);
    // A row far down, by its code in the other letter case.
    const int farRow = kRows / 2 + 10;
    const int farId = expected[farRow];
    const auto loan = std::find_if(m_loans.begin(), m_loans.end(), [&](const TLoan& l) { return l.id == farId; });
    ASSERT_NE(loan, m_loans.end());
    const QString otherCase = loan->code.toLower() == loan->code ? loan->code.toUpper() : loan->code.toLower();
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), otherCase, loCaseInsensitive));
    EXPECT_EQ(q.RecNo(), farRow + 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Id"))->AsInteger(), farId);
    EXPECT_LT(q.RecordCount(), kRows);   // read up to the row, not to the end
    EXPECT_EQ(idsShown(q), expected.mid(0, q.RecordCount()));
    // Bookmarks taken before stay good.
    ASSERT_TRUE(q.BookmarkValid(second));
    q.GotoBookmark(second);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Id"))->AsInteger(), expected[1]);
    // The database matches the code ignoring case; the search with case passes that row over.
    EXPECT_FALSE(q.Locate(QStringLiteral("Code"), otherCase));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Id"))->AsInteger(), expected[1]);

    // By prefix, and by several fields, each the first in the order.
    TSqlDataSet p(&db());
    openPaged(p, QStringLiteral("Rcode DESC, BorrowDate"));
    const int lastNonNull = int(std::count_if(m_loans.begin(), m_loans.end(), [](const TLoan& l) { return !l.rcode.isEmpty(); })) - 1;
    const auto firstOf = [&](const std::function<bool(const TLoan&)>& pred) {
        for (int r = 0; r < kRows; ++r)
            if (pred(*std::find_if(m_loans.begin(), m_loans.end(), [&](const TLoan& l) { return l.id == expected[r]; })))
                return r;
        return -1;
    };
    const int r00 = firstOf([](const TLoan& l) { return l.rcode.startsWith(QStringLiteral("r00"), Qt::CaseInsensitive); });
    ASSERT_TRUE(p.Locate(QStringLiteral("Rcode"), QStringLiteral("R00"), TLocateOptions(loCaseInsensitive) | loPartialKey));
    EXPECT_EQ(p.RecNo(), r00 + 1);
    EXPECT_GT(r00, kPage);
    const QDate day(2026, 1, 3);
    const int dayAndNull = firstOf([&](const TLoan& l) { return l.rcode.isEmpty() && l.borrow == day; });
    ASSERT_GT(dayAndNull, lastNonNull);
    ASSERT_TRUE(p.Locate(QStringLiteral("Rcode;BorrowDate"), QVariantList{QVariant(), day}));
    EXPECT_EQ(p.RecNo(), dayAndNull + 1);
    // Lookup leaves the cursor where it is.
    TSqlDataSet l(&db());
    openPaged(l, QStringLiteral("Rcode DESC, BorrowDate"));
    EXPECT_EQ(l.Lookup(QStringLiteral("Id"), expected[kRows - 1], QStringLiteral("Code")).toString(),
              std::find_if(m_loans.begin(), m_loans.end(), [&](const TLoan& x) { return x.id == expected[kRows - 1]; })->code);
    EXPECT_EQ(l.RecNo(), 1);
    EXPECT_FALSE(l.Lookup(QStringLiteral("Id"), -5, QStringLiteral("Code")).isValid());
}

TEST_P(PagedDataSetTest, CountAndSumsComeFromOneAggregateQuery)
{
    TSqlDataSet q(&db());
    q.SetSumFields({QStringLiteral("ExceedFund")});
    q.SetSelect(QStringLiteral("SELECT Id, Code, Rcode, BorrowDate, ExceedFund FROM Borrowinfo"),
                TSqlCondition(QStringLiteral("BorrowDate IS NOT NULL")), QStringLiteral("Code"));
    q.SetPaging(QStringLiteral("Id"), kPage);
    q.Open();
    TMoney sum;
    int count = 0;
    qlonglong ids = 0;
    for (const TLoan& l : m_loans)
        if (l.borrow.isValid()) {
            ++count;
            ids += l.id;
            if (l.fund.isValid())
                sum += l.fund.value<TMoney>();
        }
    EXPECT_EQ(q.TotalCount(), count);
    EXPECT_EQ(q.TotalSum(q.FieldByName(QStringLiteral("ExceedFund"))).value<TMoney>(), sum);
    EXPECT_EQ(q.TotalSum(q.FieldByName(QStringLiteral("Id"))).toLongLong(), ids);   // not asked for before: asked again
    EXPECT_EQ(q.RecordCount(), kPage);                                              // nothing more was read
    // Read to the end, the rows themselves give the same figures.
    q.FetchAll();
    EXPECT_FALSE(q.CanFetchMore());
    EXPECT_EQ(q.TotalCount(), count);
    EXPECT_EQ(q.TotalSum(q.FieldByName(QStringLiteral("ExceedFund"))).value<TMoney>(), sum);
    // The model hands them to a footer only while rows remain unread.
    TDataSource source(&q);
    TDataSetModel model(&source);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, TDataSetModel::TotalCountRole).isValid());
    q.Requery();
    EXPECT_EQ(q.RecordCount(), count);   // a requery reads as many rows as before
    q.Close();
    q.Open();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, TDataSetModel::TotalCountRole).toInt(), count);
    EXPECT_EQ(model.headerData(model.columnOfField(QStringLiteral("ExceedFund")), Qt::Horizontal, TDataSetModel::TotalSumRole)
                  .value<TMoney>(),
              sum);
}

// The same figures read in the background: asked for without waiting, they come once the event
// loop runs, one read for every ask; the answer for rows read before a requery is dropped; a
// dataset gone before its answer is left alone. A model set to it does not wait for them.
TEST_P(PagedDataSetTest, CountAndSumsReadInTheBackgroundFollow)
{
    const auto open = [&](TSqlDataSet& q) {
        q.SetSumFields({QStringLiteral("ExceedFund")});
        q.SetSelect(QStringLiteral("SELECT Id, Code, Rcode, BorrowDate, ExceedFund FROM Borrowinfo"),
                    TSqlCondition(QStringLiteral("BorrowDate IS NOT NULL")), QStringLiteral("Code"));
        q.SetPaging(QStringLiteral("Id"), kPage);
        q.Open();
    };
    TMoney sum;
    int count = 0;
    for (const TLoan& l : m_loans)
        if (l.borrow.isValid()) {
            ++count;
            if (l.fund.isValid())
                sum += l.fund.value<TMoney>();
        }
    {
        TSqlDataSet gone(&db());
        open(gone);
        gone.ReadTotalsLater([] { ADD_FAILURE() << "an answer for a dataset gone"; });
    }
    TSqlDataSet q(&db());
    open(q);
    TDataSource source(&q);
    TDataSetModel model(&source);
    model.setTotalsInBackground(true);
    int headerChanges = 0;
    QObject::connect(&model, &QAbstractItemModel::headerDataChanged, [&] { ++headerChanges; });
    EXPECT_FALSE(q.TotalsKnown());
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal, TDataSetModel::TotalsPendingRole).toBool());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, TDataSetModel::TotalCountRole).isValid());
    int calls = 0;
    q.ReadTotalsLater([&] { ++calls; });
    q.ReadTotalsLater([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(WaitUntil([&] { return calls == 2 && headerChanges > 0; }));
    EXPECT_TRUE(q.TotalsKnown());
    EXPECT_EQ(q.TotalCount(), count);
    EXPECT_EQ(q.TotalSum(q.FieldByName(QStringLiteral("ExceedFund"))).value<TMoney>(), sum);
    EXPECT_EQ(q.RecordCount(), kPage);   // nothing more was read
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, TDataSetModel::TotalsPendingRole).toBool());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, TDataSetModel::TotalCountRole).toInt(), count);

    // Asked for, then the rows read anew with another condition: the figures are those of the
    // new rows.
    int before = 0, after = 0;
    q.ReadTotalsLater([&] { ++before; });   // known: at once
    EXPECT_EQ(before, 1);
    q.Close();
    q.SetSelect(QStringLiteral("SELECT Id, Code, Rcode, BorrowDate, ExceedFund FROM Borrowinfo"), TSqlCondition(QStringLiteral("Id > 100")),
                QStringLiteral("Code"));
    q.Open();
    q.ReadTotalsLater([&] { ++before; });
    q.Requery();
    q.ReadTotalsLater([&] { ++after; });
    ASSERT_TRUE(WaitUntil([&] { return after == 1; }));
    EXPECT_EQ(before, 2);
    EXPECT_EQ(q.TotalCount(), kRows - 100);
}

TEST_P(PagedDataSetTest, ASortOfAPartlyReadResultRunsTheStatementAgain)
{
    TSqlDataSet q(&db());
    openPaged(q, QStringLiteral("Code"));
    const QList<int> byReader = expectedIds({{u"Rcode"_s, false}});
    // The cursor's record stays current when the new first page holds it.
    const TField* id = q.FieldByName(QStringLiteral("Id"));
    const QList<int> firstByCode = expectedIds({{u"Code"_s, false}}).mid(0, kPage);
    const auto both = std::find_if(byReader.begin() + 1, byReader.begin() + kPage, [&](int i) { return firstByCode.contains(i); });
    ASSERT_NE(both, byReader.begin() + kPage);
    ASSERT_TRUE(q.Locate(QStringLiteral("Id"), *both));
    q.SetSort(QStringLiteral("Rcode"));
    EXPECT_EQ(q.RecordCount(), kPage);
    EXPECT_EQ(idsShown(q), byReader.mid(0, kPage));
    EXPECT_EQ(id->AsInteger(), *both);
    // Again, descending; then read to the end and sorted in the client: the same order.
    q.SetSort(QStringLiteral("Rcode DESC"));
    EXPECT_EQ(q.RecNo(), 1);
    q.FetchAll();
    const QList<int> byReaderDesc = expectedIds({{u"Rcode"_s, true}});
    EXPECT_EQ(idsShown(q), byReaderDesc);
    q.SetSort(QStringLiteral("Rcode"));
    EXPECT_EQ(idsShown(q), byReader);
    q.SetSort(QStringLiteral("BorrowDate DESC"));
    EXPECT_EQ(idsShown(q), expectedIds({{u"BorrowDate"_s, true}}));
    EXPECT_THROW(q.SetSort(QStringLiteral("Nope")), EDatabaseError);
}

TEST_P(PagedDataSetTest, APagedDataSetIsReadOnlyAndKeepsItsRowLimit)
{
    TSqlDataSet q(&db());
    q.SetUpdateTable(QStringLiteral("Borrowinfo"), QStringLiteral("Id"));
    openPaged(q, QStringLiteral("Code"));
    EXPECT_FALSE(q.CanModify());
    EXPECT_EQ(ErrorText([&] { q.Edit(); }), QStringLiteral("Cannot modify a read-only dataset"));
    EXPECT_THROW(q.Append(), EDatabaseError);

    TSqlDataSet limited(&db());
    limited.SetMaxRows(250);
    openPaged(limited, QStringLiteral("Code"), 100);
    EXPECT_EQ(limited.RecordCount(), 100);
    EXPECT_EQ(limited.TotalCount(), 250);
    EXPECT_EQ(limited.RecordCount(), 250);
    EXPECT_FALSE(limited.CanFetchMore());
    EXPECT_EQ(idsShown(limited), expectedIds({{u"Code"_s, false}}).mid(0, 250));
    // A key that is no column of the result is refused.
    TSqlDataSet bad(&db());
    bad.SetSQL(QStringLiteral("SELECT Code FROM Borrowinfo"));
    bad.SetPaging(QStringLiteral("Id"));
    EXPECT_THROW(bad.Open(), EDatabaseError);
    EXPECT_FALSE(bad.Active());
}

TEST_P(PagedDataSetTest, ARequeryThatFailsLeavesTheRowsReadBefore)
{
    // A lost server fails the statement of a requery: the list keeps what it showed, its current
    // row is still that row (a window reads its key from it), and it reads on once the
    // statement runs again.
    TSqlDataSet q(&db());
    openPaged(q, QStringLiteral("Code"));
    q.MoveBy(kPage + 5);   // into the second page
    const QList<int> shown = idsShown(q);
    const int recNo = q.RecNo();
    const int id = q.FieldByName(QStringLiteral("Id"))->AsInteger();
    const TBookmark mark = q.GetBookmark();
    db().execDirect(QStringLiteral("ALTER TABLE Borrowinfo RENAME TO BorrowinfoAway"));
    EXPECT_ANY_THROW(q.Requery());
    db().execDirect(QStringLiteral("ALTER TABLE BorrowinfoAway RENAME TO Borrowinfo"));
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(idsShown(q), shown);
    EXPECT_EQ(q.RecNo(), recNo);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Id"))->AsInteger(), id);
    EXPECT_TRUE(q.BookmarkValid(mark));
    EXPECT_EQ(idsByCursor(q), expectedIds({{u"Code"_s, false}}));
    q.Requery();
    EXPECT_EQ(q.RecordCount(), kRows);
}

// A window of 300 rows over the 3000: walking the whole result forward and back reads every
// row once in order and never holds much more than the window; the position among all rows
// (RowOffset + RecNo) is right wherever the cursor stands.
TEST_P(PagedDataSetTest, AWindowWalksEveryRowInOrderHoldingOnlyItsRows)
{
    constexpr int kWindow = 300;
    const QList<QPair<QString, QList<QPair<QString, bool>>>> orders{
        {u"Rcode"_s, {{u"Rcode"_s, false}}},
        {u"Rcode DESC, BorrowDate"_s, {{u"Rcode"_s, true}, {u"BorrowDate"_s, false}}},
        {u"BorrowDate DESC, ExceedFund"_s, {{u"BorrowDate"_s, true}, {u"ExceedFund"_s, false}}},
        {QString(), {}},
    };
    for (const auto& [order, rule] : orders) {
        SCOPED_TRACE(order.toStdString());
        TSqlDataSet q(&db());
        q.SetWindowRows(kWindow);
        openPaged(q, order);
        const QList<int> expected = expectedIds(rule);
        QList<int> forward;
        int most = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            forward << q.FieldByName(u"Id"_s)->AsInteger();
            most = std::max(most, q.RecordCount());
            if (forward.size() % 487 == 0) {
                EXPECT_EQ(q.RowOffset() + q.RecNo(), forward.size());
            }
        }
        EXPECT_EQ(forward, expected);
        EXPECT_LE(most, kWindow + kPage);
        EXPECT_TRUE(q.CanFetchBack());
        QList<int> backward;
        for (q.Last(); !q.Bof(); q.Prior()) {
            backward.prepend(q.FieldByName(u"Id"_s)->AsInteger());
            most = std::max(most, q.RecordCount());
        }
        EXPECT_EQ(backward, expected);
        EXPECT_LE(most, kWindow + kPage);
        EXPECT_EQ(q.RowOffset(), 0);
        EXPECT_FALSE(q.CanFetchBack());
    }
}

// A walk over every record (an export) holds a window of the rows however they are read: a
// paged result that keeps every row read (a query window's) keeps two pages while it lasts and
// holds its first page again afterwards; a window that a grid shows from its first row (a list
// window's) lets go of the rows behind the cursor, the grid's rows not kept. A result read whole
// is walked as it is.
TEST_P(PagedDataSetTest, AWalkHoldsAWindowOfThePagedRowsHoweverTheyAreShown)
{
    // A grid's link showing 20 rows from the first.
    class TShownRows : public TDataLink {};
    const QList<int> expected = expectedIds({{u"Rcode"_s, false}});
    const struct {
        const char* what;
        int window;
        bool readWhole;
        int most;   // rows held at most during the walk
    } cases[] = {
        {"every row read kept", 0, false, 3 * kPage},
        {"a window shown from its first row", 300, false, 300 + kPage},
        {"read whole before", 0, true, kRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSqlDataSet q(&db());
        q.SetWindowRows(c.window);
        openPaged(q, u"Rcode"_s);
        TDataSource source(&q);
        TShownRows shown;
        shown.SetBufferCount(20);
        shown.SetDataSource(&source);
        ASSERT_TRUE(shown.Active());
        if (c.readWhole)
            q.FetchAll();
        QList<int> walked;
        int most = 0;
        {
            TDataSetWalk walk(&q);
            EXPECT_TRUE(q.ControlsDisabled());
            for (q.First(); !q.Eof(); q.Next()) {
                walked << q.FieldByName(u"Id"_s)->AsInteger();
                most = std::max(most, q.RecordCount());
            }
        }
        EXPECT_EQ(walked, expected);
        EXPECT_LE(most, c.most);
        EXPECT_FALSE(q.ControlsDisabled());
        if (c.window == 0 && !c.readWhole) {
            // The first page again, as before the walk, and reading on from there.
            EXPECT_EQ(q.RecordCount(), kPage);
            EXPECT_EQ(q.RecNo(), 1);
            EXPECT_EQ(idsByCursor(q), expected);
        } else if (c.readWhole) {
            EXPECT_EQ(q.RecordCount(), kRows);
            EXPECT_TRUE(q.Eof());
        }
    }
}

// Last, First, a Locate far away, a position and a bookmark of a row let go each read the page
// there, not the rows in between; Lookup reads its row without moving.
TEST_P(PagedDataSetTest, AWindowGoesFarWithoutReadingTheRowsBetween)
{
    TSqlDataSet q(&db());
    q.SetWindowRows(300);
    openPaged(q, u"Rcode DESC, BorrowDate"_s);
    const QList<int> expected = expectedIds({{u"Rcode"_s, true}, {u"BorrowDate"_s, false}});
    const auto id = [&] { return q.FieldByName(u"Id"_s)->AsInteger(); };
    const auto at = [&] { return q.RowOffset() + q.RecNo(); };
    const TBookmark second = q.RowBookmark(1);

    q.Last();
    EXPECT_EQ(id(), expected.last());
    EXPECT_EQ(at(), kRows);
    EXPECT_LE(q.RecordCount(), kPage);
    EXPECT_TRUE(q.Eof());

    // Back over the start of the window: the rows before are read back.
    q.MoveBy(-(q.RecNo() + 5));
    EXPECT_EQ(id(), expected[kRows - q.RecordCount() + q.RecNo() - 1]);
    EXPECT_EQ(id(), expected[at() - 1]);

    // The first row's bookmark, let go meanwhile, leads back to it.
    ASSERT_TRUE(q.BookmarkValid(second));
    EXPECT_LT(q.BookmarkRow(second), 0);
    q.GotoBookmark(second);
    EXPECT_EQ(id(), expected[1]);
    EXPECT_GE(q.BookmarkRow(second), 0);

    const struct {
        int position;
    } positions[] = {{1500}, {kRows - 3}, {2}, {kRows / 3}};
    for (const auto& p : positions) {
        q.MoveToPosition(p.position);
        EXPECT_EQ(id(), expected[p.position - 1]) << p.position;
        EXPECT_EQ(at(), p.position);
        EXPECT_LE(q.RecordCount(), 2 * kPage + 1);
    }

    // A far code: the first row in the order that has it, in the other letter case.
    const int farRow = kRows / 2 + 10;
    const auto loan = std::find_if(m_loans.begin(), m_loans.end(), [&](const TLoan& l) { return l.id == expected[farRow]; });
    const QString otherCase = loan->code.toLower() == loan->code ? loan->code.toUpper() : loan->code.toLower();
    q.First();
    EXPECT_EQ(id(), expected[0]);
    EXPECT_EQ(q.RowOffset(), 0);
    ASSERT_TRUE(q.Locate(u"Code"_s, otherCase, loCaseInsensitive));
    EXPECT_EQ(id(), expected[farRow]);
    EXPECT_EQ(at(), farRow + 1);
    EXPECT_LE(q.RecordCount(), 2 * kPage + 1);
    EXPECT_FALSE(q.Locate(u"Code"_s, u"X1"_s));
    EXPECT_EQ(id(), expected[farRow]);
    // The first match in the order, also when rows before the window hold it.
    const int r00 = int(std::find_if(expected.begin(), expected.end(), [&](int i) {
                            return std::find_if(m_loans.begin(), m_loans.end(), [&](const TLoan& l) { return l.id == i; })
                                ->rcode.startsWith(u"r00"_s, Qt::CaseInsensitive);
                        }) - expected.begin());
    ASSERT_TRUE(q.Locate(u"Rcode"_s, u"R00"_s, TLocateOptions(loCaseInsensitive) | loPartialKey));
    EXPECT_EQ(at(), r00 + 1);

    // Lookup of a row not held: its value, the window as it was.
    const QList<int> held = idsShown(q);
    const int recNo = q.RecNo();
    const auto last = std::find_if(m_loans.begin(), m_loans.end(), [&](const TLoan& l) { return l.id == expected.last(); });
    EXPECT_EQ(q.Lookup(u"Id"_s, expected.last(), u"Code"_s).toString(), last->code);
    EXPECT_EQ(idsShown(q), held);
    EXPECT_EQ(q.RecNo(), recNo);
    // A requery keeps the window where it is.
    q.Requery();
    EXPECT_EQ(idsShown(q).first(), held.first());
    EXPECT_EQ(id(), expected[r00]);

    // A full window with the cursor near its end: a requery reads every row it held again (more
    // than one read of a window takes), and the cursor stays on its row.
    q.First();
    q.MoveBy(280);
    const QList<int> full = idsShown(q);
    const int current = id();
    ASSERT_GT(full.size(), 280);
    q.Requery();
    EXPECT_EQ(idsShown(q), full);
    EXPECT_EQ(id(), current);
}

// Names and titles in the reading order: ICU's collation for Chinese, computed here by Qt's
// collator for the locale "zh" (uncommon characters among common ones by their pinyin, digits,
// Latin letters in either case, mixed text), nulls first, a name twice in the order of its rows.
// The database reads it a page at a time (pages of two, so the two equal names stand on either
// side of a page's end), forward and back, computing the order as it reads or along an index of
// it (SQLite: the stored key beside the name; PostgreSQL: the collated name); the client sorts a
// result read whole the same way.
TEST_P(PagedDataSetTest, TheReadingOrderIsIcusChineseOrderOnBothEngines)
{
    db().execDirect(u"DELETE FROM Readerinfo"_s);
    const QStringList names{u"张伟"_s, u"王婧"_s, u"赵琦"_s, u"李昊"_s, u"周玥"_s, u"阿姨"_s, u"蔡超怡"_s, u"蔡超志"_s,
                            u"Zoe"_s,  u"adam"_s, u"Adam"_s, u"10号楼"_s, u"3号楼"_s, u"张三"_s, u"安娜"_s, u"白雪"_s,
                            u"Li婧"_s, u"张伟"_s, u"张"_s,   u"婧"_s,   u"琦"_s,  u"昊"_s,  u"玥"_s,  u"怡"_s};
    int n = 0;
    for (const QString& name : names)
        db().exec(u"INSERT INTO Readerinfo (Code, Name) VALUES (?, ?)"_s, {u"R%1"_s.arg(++n), name});
    db().exec(u"INSERT INTO Readerinfo (Code, Name) VALUES ('R0', NULL)"_s);
    // The order the librarian expects: Qt's collator over ICU, equal names in the order of their
    // rows (the key breaks ties).
    const QCollator zh{QLocale(QLocale::Chinese, QLocale::China)};
    QStringList ascending = names;
    std::stable_sort(ascending.begin(), ascending.end(), [&](const QString& a, const QString& b) { return zh.compare(a, b) < 0; });
    ascending.prepend(QString());
    QStringList descending = names;
    std::stable_sort(descending.begin(), descending.end(), [&](const QString& a, const QString& b) { return zh.compare(b, a) < 0; });
    descending.append(QString());
    // What the old order of the common characters' codes got wrong.
    ASSERT_LT(ascending.indexOf(u"婧"_s), ascending.indexOf(u"张"_s));
    ASSERT_LT(ascending.indexOf(u"阿姨"_s), ascending.indexOf(u"玥"_s));
    ASSERT_LT(ascending.indexOf(u"蔡超怡"_s), ascending.indexOf(u"蔡超志"_s));

    const auto namesOf = [](TDataSet& ds) {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(u"Name"_s)->AsString();
        return out;
    };
    // The two readers named 张伟, in the order of their Ids in either direction.
    const auto twins = [](TDataSet& ds) {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName(u"Name"_s)->AsString() == u"张伟")
                out << ds.FieldByName(u"Code"_s)->AsString();
        return out;
    };
    const bool lite = engine() == TDbEngine::SQLite;
    // The plans of statements without values, as on a large table (PostgreSQL reads a tiny
    // table whole and sorts it unless told not to).
    const auto planOf = [&](const QStringList& statements) {
        QStringList lines;
        if (!lite)
            db().execDirect(u"SET enable_seqscan = off"_s);
        for (const QString& sql : statements) {
            QSqlQuery q(db().database());
            EXPECT_TRUE(q.exec((lite ? u"EXPLAIN QUERY PLAN "_s : u"EXPLAIN "_s) + sql)) << sql.toStdString();
            while (q.next())
                lines << q.value(lite ? 3 : 0).toString();
        }
        if (!lite)
            db().execDirect(u"RESET enable_seqscan"_s);
        return lines.join(u'\n');
    };
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "along an index" : "computed");
        QString select = u"SELECT Id, Code, Name FROM Readerinfo"_s;
        if (indexed) {
            // As the library's schema keeps the order (see TOrderKeys).
            if (lite) {
                db().execDirect(u"ALTER TABLE Readerinfo ADD COLUMN NameOrder BLOB"_s);
                db().execDirect(u"UPDATE Readerinfo SET NameOrder = zerdo_reading_key(Name)"_s);
                db().execDirect(u"CREATE INDEX ix_readerinfo_name_order ON Readerinfo (NameOrder)"_s);
                select = u"SELECT Id, Code, Name, NameOrder FROM Readerinfo"_s;
            } else {
                db().execDirect(u"CREATE INDEX ix_readerinfo_name_order ON Readerinfo ((CAST(Name AS text) COLLATE zerdo_zh), Id)"_s);
            }
        }
        for (int window : {0, 4}) {
            SCOPED_TRACE(window);
            for (const bool desc : {false, true}) {
                TSqlDataSet q(&db());
                q.SetReadingOrderFields({u"Name"_s}, indexed ? QStringList{u"Name"_s} : QStringList());
                q.SetWindowRows(window);
                q.SetSelect(select, {}, desc ? u"Name DESC"_s : u"Name"_s);
                q.SetPaging(u"Id"_s, 2);
                q.Open();
                EXPECT_EQ(namesOf(q), desc ? descending : ascending);
                // Equal names by their rows' keys; read backward along an index, the other way.
                EXPECT_EQ(twins(q), indexed && desc ? (QStringList{u"R18"_s, u"R1"_s}) : (QStringList{u"R1"_s, u"R18"_s}));
                if (window > 0) {
                    QStringList back;
                    for (q.Last(); !q.Bof(); q.Prior())
                        back.prepend(q.FieldByName(u"Name"_s)->AsString());
                    EXPECT_EQ(back, desc ? descending : ascending);
                    // A name found far down, and the list read again around it.
                    ASSERT_TRUE(q.Locate(u"Code"_s, u"R7"_s, {}));
                    EXPECT_EQ(q.FieldByName(u"Name"_s)->AsString(), u"蔡超怡"_s);
                    q.Requery();
                    ASSERT_TRUE(q.Locate(u"Code"_s, u"R7"_s, {}));
                    q.Next();
                    EXPECT_EQ(q.FieldByName(u"Name"_s)->AsString(), desc ? descending.value(descending.indexOf(u"蔡超怡"_s) + 1)
                                                                         : ascending.value(ascending.indexOf(u"蔡超怡"_s) + 1));
                }
                if (indexed) {
                    // The first page walks the index: no sort of the table's rows.
                    const QString plan = planOf(q.FirstPageSQL());
                    EXPECT_TRUE(plan.contains(u"ix_readerinfo_name_order"_s)) << plan.toStdString();
                    EXPECT_FALSE(plan.contains(u"TEMP B-TREE"_s) || plan.contains(u"Sort Key: readerinfo.name"_s)) << plan.toStdString();
                }
            }
        }
    }
    // Read whole, the client sorts the same way.
    TSqlDataSet whole(&db());
    whole.SetReadingOrderFields({u"Name"_s});
    whole.SetSelect(u"SELECT Id, Code, Name FROM Readerinfo"_s, {}, u"Id"_s);
    whole.SetPaging(u"Id"_s, 100);
    whole.Open();
    ASSERT_FALSE(whole.CanFetchMore());
    whole.SetSort(u"Name"_s);
    EXPECT_EQ(namesOf(whole), ascending);
    whole.SetSort(u"Name DESC"_s);
    EXPECT_EQ(namesOf(whole), descending);
    // Without the reading order, names order by their characters' codes.
    whole.SetReadingOrderFields({});
    whole.SetSort(u"Name"_s);
    EXPECT_NE(namesOf(whole), ascending);
}

ZERDO_INSTANTIATE_ENGINES(PagedDataSetTest);
