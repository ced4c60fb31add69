// The SQL dataset on both engines: field types from the schema, bound statements, posting by
// key, client-side sorting, Locate ignoring case or by prefix, Requery, read-only without an
// update table.

#include "DataTestHelpers.h"
#include "FixtureDb.h"
#include "uDataSetModel.h"
#include "uSqlDataSet.h"

using namespace Qt::StringLiterals;

namespace {
class SqlDataSetTest : public FixtureDbTest {
protected:
    // Inserts one loan with the State text every test filters on; the fund string goes through
    // TMoney so it is stored as money, for example "12.5" becomes 125000 units, which is 12.5 at
    // four decimal places. RenewTimes defaults to 0.
    void addLoan(const QString& code, const QString& rcode, const QDate& borrow, const QString& fund, bool paid,
                 int renew = 0)
    {
        db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, RenewTimes, ExceedFund, IsPay) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {code, rcode, QStringLiteral("未还"), borrow, renew, TMoney::fromVariant(fund).toSqlValue(), paid});
    }
    // Four loans whose codes mix letter case (B003, b001, A002, Zh01), so sorting and Locate can
    // show how they treat case. Dates, amounts and renew counts each give a different order, which
    // the sort test depends on.
    void fill()
    {
        addLoan(QStringLiteral("B003"), QStringLiteral("r1"), QDate(2026, 3, 1), QStringLiteral("12.5"), true, 2);
        addLoan(QStringLiteral("b001"), QStringLiteral("R2"), QDate(2026, 1, 15), QStringLiteral("0.1234"), false);
        addLoan(QStringLiteral("A002"), QStringLiteral("r3"), QDate(2025, 12, 31), QStringLiteral("3"), false, 1);
        addLoan(QStringLiteral("Zh01"), QStringLiteral("r4"), QDate(2026, 2, 2), QStringLiteral("100"), true);
    }
    // Walks the data set from First to Eof and collects each Code, so the order seen is the
    // current sort. It leaves the cursor past the last record, so callers that need a position
    // must Locate again.
    QStringList codes(TDataSet& ds)
    {
        QStringList out;
        ds.First();
        while (!ds.Eof()) {
            out << ds.FieldByName(QStringLiteral("Code"))->AsString();
            ds.Next();
        }
        return out;
    }
};
} // namespace

TEST_P(SqlDataSetTest, FieldsAreTypedFromTheSchema)
{
    fill();
    TSqlDataSet q(&db());
    // The placeholder is bound from the list, and the WHERE keeps all four rows from fill, so
    // RecordCount is 4.
    q.SetSQL(QStringLiteral("SELECT Id, Code, BorrowDate, ExceedFund, IsPay, RenewTimes, ExceedDay FROM Borrowinfo "
                            "WHERE State = ? ORDER BY Code"),
             {QStringLiteral("未还")});
    q.Open();
    EXPECT_EQ(q.RecordCount(), 4);
    // Each field type is expected from the table's declared columns: the identity column gives
    // ftAutoInc, the money column ftCurrency, and the flag column ftBoolean.
    EXPECT_EQ(q.FieldByName(QStringLiteral("Id"))->DataType(), ftAutoInc);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Code"))->DataType(), ftString);
    EXPECT_EQ(q.FieldByName(QStringLiteral("BorrowDate"))->DataType(), ftDate);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ExceedFund"))->DataType(), ftCurrency);
    EXPECT_EQ(q.FieldByName(QStringLiteral("IsPay"))->DataType(), ftBoolean);
    EXPECT_EQ(q.FieldByName(QStringLiteral("RenewTimes"))->DataType(), ftInteger);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ExceedDay"))->DataType(), ftFloat);
    // B003 was added with date 2026-03-01, fund "12.5" (125000 units, shown with two places as
    // "12.50"), paid true and renew 2.
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("B003")));
    EXPECT_EQ(q.FieldByName(QStringLiteral("BorrowDate"))->AsDate(), QDate(2026, 3, 1));
    EXPECT_EQ(q.FieldByName(QStringLiteral("BorrowDate"))->DisplayText(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ExceedFund"))->AsMoney(), TMoney::fromUnits(125000));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ExceedFund"))->DisplayText(), QStringLiteral("12.50"));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("IsPay"))->AsBoolean());
    EXPECT_EQ(q.FieldByName(QStringLiteral("RenewTimes"))->AsInteger(), 2);
    // Locate here matches the exact case "b001"; its fund "0.1234" keeps all four places as 1234
    // units.
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("b001")));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ExceedFund"))->AsMoney(), TMoney::fromUnits(1234));
    EXPECT_FALSE(q.FieldByName(QStringLiteral("IsPay"))->AsBoolean());
    // An expression column falls back to its Qt type.
    TSqlDataSet c(&db());
    // count(*) has no schema column behind it. Only a numeric type is required, because the exact
    // type comes from the engine.
    c.SetSQL(QStringLiteral("SELECT count(*) AS n FROM Borrowinfo"));
    c.Open();
    EXPECT_TRUE(IsNumericType(c.Fields(0)->DataType()));
    EXPECT_EQ(c.Fields(0)->AsInteger(), 4);
}

// A column of the schema is named as the schema spells it, whatever the statement's letter case
// and although PostgreSQL gives a result's names in lower case; a name of the statement's own (an
// alias, an expression) is named as the engine gives it.
TEST_P(SqlDataSetTest, FieldsAreNamedAsTheSchemaSpellsTheirColumns)
{
    fill();
    // Each case pairs a statement with the field names expected in column order. Schema columns
    // keep the schema's spelling even when written as code or BORROWDATE. The aliases n and who
    // keep the spelling the engine reports.
    const struct {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"SELECT Id, Code, BorrowDate, ExceedFund, IsPay FROM Borrowinfo",
         {u"Id"_s, u"Code"_s, u"BorrowDate"_s, u"ExceedFund"_s, u"IsPay"_s}},
        {"SELECT code, BORROWDATE, renewtimes, count(*) AS n FROM Borrowinfo GROUP BY code, BORROWDATE, renewtimes",
         {u"Code"_s, u"BorrowDate"_s, u"RenewTimes"_s, u"n"_s}},
        {"SELECT b.code, r.Name, b.Rcode AS who FROM Borrowinfo b LEFT JOIN Readerinfo r ON r.Code = b.Rcode",
         {u"Code"_s, u"Name"_s, u"who"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        TSqlDataSet q(&db());
        q.SetSQL(QString::fromLatin1(c.sql));
        q.Open();
        QStringList names;
        for (int i = 0; i < q.FieldCount(); ++i)
            names << q.Fields(i)->FieldName();
        EXPECT_EQ(names, c.names);
    }
}

// The same column name maps to a different kind depending on which table it comes from. So the
// type lookup must use the origin table and not the column name alone.
TEST_P(SqlDataSetTest, TheOriginTableDecidesAColumnsKind)
{
    // BookPrice is a double in Bookinfo and money in BookShort.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, BookPrice) VALUES ('K1', 12.5)"));
    // 99900 units at four places is 9.99, and the currency field shows it with two places as
    // "9.99".
    db().exec(QStringLiteral("INSERT INTO BookShort (Code, BookPrice) VALUES ('S1', ?)"), {TMoney::fromUnits(99900).toSqlValue()});
    TSqlDataSet b(&db());
    b.SetSQL(QStringLiteral("SELECT BookPrice FROM Bookinfo"));
    b.Open();
    EXPECT_EQ(b.Fields(0)->DataType(), ftFloat);
    EXPECT_DOUBLE_EQ(b.Fields(0)->AsFloat(), 12.5);
    TSqlDataSet s(&db());
    s.SetSQL(QStringLiteral("SELECT BookPrice FROM BookShort"));
    s.Open();
    EXPECT_EQ(s.Fields(0)->DataType(), ftCurrency);
    EXPECT_EQ(s.Fields(0)->DisplayText(), QStringLiteral("9.99"));
}

TEST_P(SqlDataSetTest, ConditionObjectsBindTheirValues)
{
    fill();
    TSqlDataSet q(&db());
    // The two placeholders take the two list values in order. LikePattern builds the text for a
    // code starting with "b0", and the second value matches Rcode r4 (Zh01). The test expects 3 of
    // the four rows in all.
    const TSqlCondition cond(QStringLiteral("Code LIKE ? ESCAPE '!' OR Rcode = ?"),
                             {LikePattern(QStringLiteral("b0"), TLikeMode::StartsWith), QStringLiteral("r4")});
    q.SetSelect(QStringLiteral("SELECT Id, Code FROM Borrowinfo"), cond, QStringLiteral("Code"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    // Typed text never becomes SQL.
    TSqlDataSet inj(&db());
    // The quote-laden text is bound as one value and compared as a plain code. No code equals it,
    // so nothing comes back.
    inj.SetSQL(QStringLiteral("SELECT Id FROM Borrowinfo WHERE Code = ?"), {QStringLiteral("x' OR '1'='1")});
    inj.Open();
    EXPECT_EQ(inj.RecordCount(), 0);
}

TEST_P(SqlDataSetTest, ClientSideSortAndLocate)
{
    fill();
    TSqlDataSet q(&db());
    q.SetSQL(QStringLiteral("SELECT Id, Code, Rcode, BorrowDate, ExceedFund FROM Borrowinfo"));
    q.Open();
    // Sorting ignores letter case: b001 comes before B003 because, once case is ignored, 1 < 3 in
    // the last digit. A case-sensitive order would put b001 last.
    q.SetSort(QStringLiteral("Code ASC"));
    EXPECT_EQ(codes(q), (QStringList{u"A002"_s, u"b001"_s, u"B003"_s, u"Zh01"_s}));
    q.SetSort(QStringLiteral("Code DESC"));
    EXPECT_EQ(codes(q), (QStringList{u"Zh01"_s, u"B003"_s, u"b001"_s, u"A002"_s}));
    // With no direction the sort is ascending: 2025-12-31 (A002), 2026-01-15 (b001), 2026-02-02
    // (Zh01), 2026-03-01 (B003).
    q.SetSort(QStringLiteral("BorrowDate"));
    EXPECT_EQ(codes(q), (QStringList{u"A002"_s, u"b001"_s, u"Zh01"_s, u"B003"_s}));
    // By amount, descending: 100 (Zh01), 12.5 (B003), 3 (A002), 0.1234 (b001).
    q.SetSort(QStringLiteral("ExceedFund DESC"));
    EXPECT_EQ(codes(q), (QStringList{u"Zh01"_s, u"B003"_s, u"A002"_s, u"b001"_s}));
    // The cursor stays on its record over a sort.
    EXPECT_FALSE(q.Locate(QStringLiteral("Code"), QStringLiteral("a002")));
    // A case-insensitive Locate finds A002. Under the ExceedFund DESC order it is third, so RecNo
    // is 3.
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("a002"), loCaseInsensitive));
    EXPECT_EQ(q.RecNo(), 3);
    // After re-sorting by Code, the cursor is still on A002, which is now first, so RecNo becomes
    // 1.
    q.SetSort(QStringLiteral("Code"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("A002"));
    EXPECT_EQ(q.RecNo(), 1);
    // Combining both options matches "zh" as a prefix of "Zh01" regardless of case. Without
    // loCaseInsensitive the same prefix fails.
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("zh"), TLocateOptions(loCaseInsensitive) | loPartialKey));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("Zh01"));
    EXPECT_FALSE(q.Locate(QStringLiteral("Code"), QStringLiteral("zh"), loPartialKey));
    // A sort text that names an unknown field, or has anything beyond field names and directions,
    // raises EDatabaseError.
    EXPECT_THROW(q.SetSort(QStringLiteral("Nope ASC")), EDatabaseError);
    EXPECT_THROW(q.SetSort(QStringLiteral("Code; DROP TABLE x")), EDatabaseError);
    // An empty sort text clears the sort, and Sort() then reports it as empty.
    q.SetSort(QString());
    EXPECT_EQ(q.Sort(), QString());
    // Lookup finds B003 by Code and returns its Rcode, which fill set to r1.
    EXPECT_EQ(q.Lookup(QStringLiteral("Code"), QStringLiteral("B003"), QStringLiteral("Rcode")).toString(), QStringLiteral("r1"));
}

TEST_P(SqlDataSetTest, ReadOnlyWithoutUpdateTable)
{
    fill();
    TSqlDataSet q(&db());
    q.SetSQL(QStringLiteral("SELECT Id, Code FROM Borrowinfo"));
    q.Open();
    // With no update table the data set cannot be changed, and Edit raises instead of entering
    // edit state.
    EXPECT_FALSE(q.CanModify());
    EXPECT_THROW(q.Edit(), EDatabaseError);
    // A table name carrying extra SQL is rejected when it is set, not later when a post is made.
    EXPECT_THROW(q.SetUpdateTable(QStringLiteral("Borrowinfo; DROP"), QStringLiteral("Id")), EDatabaseError);
}

TEST_P(SqlDataSetTest, PostsInsertsUpdatesAndDeletesByKey)
{
    fill();
    TSqlDataSet q(&db());
    q.SetSQL(QStringLiteral("SELECT Id, Code, State, BorrowDate, ExceedFund, IsPay, RenewTimes FROM Borrowinfo ORDER BY Code"));
    // Posting needs the table to write to and the key column Id, which is used to find the row for
    // each update and delete.
    q.SetUpdateTable(QStringLiteral("Borrowinfo"), QStringLiteral("Id"));
    q.Open();
    ASSERT_TRUE(q.CanModify());

    // Update: only the changed columns, bound.
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("B003")));
    q.Edit();
    q.FieldByName(QStringLiteral("ExceedFund"))->SetAsString(QStringLiteral("7.25"));
    q.FieldByName(QStringLiteral("BorrowDate"))->SetAsDate(QDate(2026, 4, 1));
    q.FieldByName(QStringLiteral("IsPay"))->SetAsBoolean(false);
    // Three fields changed while State and the others did not, so only these three should be
    // written.
    q.Post();
    // dateParam gives the dialect's text for a bound date, which goes into the statement before
    // the values are bound.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'B003' AND IsPay = ? AND BorrowDate = %1")
                              .arg(db().dialect().dateParam()),
                          {false, QDate(2026, 4, 1)})
                  .toInt(),
              1);
    // "7.25" is stored as 72500 units.
    EXPECT_EQ(TMoney::fromVariant(db().scalar(QStringLiteral("SELECT ExceedFund FROM Borrowinfo WHERE Code = 'B003'"))),
              TMoney::fromUnits(72500));

    // Insert: the identity comes back, defaults are read back.
    q.Append();
    q.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("N001"));
    q.FieldByName(QStringLiteral("State"))->SetAsString(QStringLiteral("已还"));
    q.Post();
    EXPECT_FALSE(q.FieldByName(QStringLiteral("Id"))->IsNull());
    const int newId = q.FieldByName(QStringLiteral("Id"))->AsInteger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Code FROM Borrowinfo WHERE Id = ?"), {newId}).toString(), QStringLiteral("N001"));
    // RenewTimes was never set, yet it reads 0 and not null, so the column default was read back
    // after the insert.
    EXPECT_EQ(q.FieldByName(QStringLiteral("RenewTimes"))->AsInteger(), 0);
    EXPECT_FALSE(q.FieldByName(QStringLiteral("RenewTimes"))->IsNull());
    EXPECT_EQ(q.RecordCount(), 5);
    // The appended record sits at the end: it is the fifth of five.
    EXPECT_EQ(q.RecNo(), 5);

    // Delete by key.
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("A002")));
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'A002'")).toInt(), 0);

    // A row changed away by another workstation: the post fails and nothing is kept.
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("Zh01")));
    // The row is deleted behind the data set's back, so the keyed update finds nothing to change.
    db().exec(QStringLiteral("DELETE FROM Borrowinfo WHERE Code = 'Zh01'"));
    q.Edit();
    q.FieldByName(QStringLiteral("RenewTimes"))->SetAsInteger(9);
    // The failed post raises and leaves the record in edit state with the new value still in its
    // buffer.
    EXPECT_THROW(q.Post(), EDatabaseError);
    EXPECT_EQ(q.State(), dsEdit);
    q.Cancel();
    // Cancel brings back the value read: Zh01 was inserted with the default renew count of 0.
    EXPECT_EQ(q.FieldByName(QStringLiteral("RenewTimes"))->AsInteger(), 0);

    // Requery sees the database again.
    q.Requery();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(codes(q), (QStringList{u"b001"_s, u"B003"_s, u"N001"_s}));
}

TEST_P(SqlDataSetTest, JoinedColumnsAreNotWritten)
{
    fill();
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES (?, ?)"), {QStringLiteral("r1"), QStringLiteral("Li")});
    TSqlDataSet q(&db());
    // Name and ReaderCode come from the joined Readerinfo. Only columns that come from Borrowinfo
    // may be written to the update table.
    q.SetSQL(QStringLiteral("SELECT b.Id, b.Code, r.Name, r.Code AS ReaderCode FROM Borrowinfo b "
                            "LEFT JOIN Readerinfo r ON r.Code = b.Rcode ORDER BY b.Code"));
    q.SetUpdateTable(QStringLiteral("Borrowinfo"), QStringLiteral("Id"));
    q.Open();
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("B003")));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Li"));
    q.Edit();
    q.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("changed"));
    q.FieldByName(QStringLiteral("ReaderCode"))->SetAsString(QStringLiteral("rX"));
    q.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("B003x"));
    // The changes to Name and ReaderCode are left out of the update. Code is written, and
    // Readerinfo still has "Li".
    q.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'B003x'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = 'r1'")).toString(), QStringLiteral("Li"));
    // An explicit list limits the written fields further.
    q.SetUpdateFields(QStringLiteral("Code"));
    q.Edit();
    q.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("B003y"));
    q.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'B003y'")).toInt(), 1);
}

TEST_P(SqlDataSetTest, ManyRowsFetchAndSortQuickly)
{
    {
        // All 20000 inserts run in one transaction and are committed together at the end of the
        // block.
        TTransaction tx(db());
        QSqlQuery ins = db().prepare(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ExceedFund) VALUES (?, ?, ?, ?, ?)"));
        // 7919 and 20000 share no factor (7919 is odd and not a multiple of 5), so (i*7919)%20000
        // visits each of 0..19999 once, in scrambled order. For example, i=1 gives C07919. The
        // padding to five digits makes text order equal number order.
        for (int i = 0; i < 20000; ++i)
            db().execPrepared(ins, {QStringLiteral("C%1").arg((i * 7919) % 20000, 5, 10, QLatin1Char('0')), QStringLiteral("R"),
                                    QStringLiteral("未还"), QDate(2026, 1, 1).addDays(i % 300), QStringLiteral("1.5")});
        tx.commit();
    }
    TSqlDataSet q(&db());
    q.SetSQL(QStringLiteral("SELECT Id, Code, BorrowDate, ExceedFund FROM Borrowinfo"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 20000);
    // After the sort, the smallest code C00000 comes first. A case-insensitive Locate of c19999
    // lands on the last record, 20000.
    q.SetSort(QStringLiteral("Code"));
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("C00000"));
    ASSERT_TRUE(q.Locate(QStringLiteral("Code"), QStringLiteral("c19999"), loCaseInsensitive));
    EXPECT_EQ(q.RecNo(), 20000);
}

// ---- Update modes: a row changed by another workstation is not overwritten -------------------

namespace {
// One loan with a value of every kind the optimistic check compares.
void addCheckedLoan(TDbConnection& c, const QString& code)
{
    // One value of each kind the check compares. The mixed-case Rcode lets a case-only change show
    // up. 0.1+0.2 is a double just above 0.3, so 0.3 differs only in the last digit. 1234 units is
    // money 0.1234. ReturnDate is left null.
    c.exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ExceedDay, ExceedFund, IsPay, RenewTimes) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
           {code, QStringLiteral("Ab1"), QStringLiteral("未还"), QDate(2026, 3, 1), 0.1 + 0.2,
            TMoney::fromUnits(1234).toSqlValue(), true, 1});
}

// Opens an editable data set over every loan column, keyed by Id and using the given update mode.
// The mode is set before Open, and Open must come last.
struct TLoanEditor {
    explicit TLoanEditor(TDbConnection& c, TUpdateMode mode) : q(&c)
    {
        q.SetSQL(QStringLiteral("SELECT Id, Code, Rcode, State, BorrowDate, ReturnDate, ExceedDay, ExceedFund, IsPay, "
                                "RenewTimes FROM Borrowinfo ORDER BY Id"));
        q.SetUpdateTable(QStringLiteral("Borrowinfo"), QStringLiteral("Id"));
        q.SetUpdateMode(mode);
        q.Open();
    }
    // Field lookup by a Latin-1 name, to keep the tests short.
    TField* f(const char* name) { return q.FieldByName(QString::fromLatin1(name)); }
    // The data set under test, bound to the connection passed to the constructor.
    TSqlDataSet q;
};
} // namespace

TEST_P(SqlDataSetTest, UpdateModeAllPostsWhenNothingChangedMeanwhile)
{
    addCheckedLoan(db(), QStringLiteral("K1"));
    // Amounts written by arithmetic are not exactly four-place numbers on SQLite (0.3000000000000000444);
    // the check compares the four places the program reads.
    db().exec(QStringLiteral("UPDATE Borrowinfo SET ExceedFund = ExceedFund + 0.1 + 0.2, ExceedDay = ExceedDay * 3"));
    if (engine() == TDbEngine::SQLite) {
        // A date another program wrote with a time part reads as its day and still matches.
        db().exec(QStringLiteral("UPDATE Borrowinfo SET ReturnDate = '2026-03-05 00:00:00'"));
    }
    // In upWhereAll mode, a post must find the row still holding every value that was read.
    TLoanEditor e(db(), upWhereAll);
    ASSERT_EQ(e.q.RecordCount(), 1);
    EXPECT_EQ(e.f("ExceedFund")->AsMoney(), TMoney::fromUnits(4234));
    e.q.Edit();
    e.f("State")->SetAsString(QStringLiteral("已还"));
    e.q.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT State FROM Borrowinfo WHERE Code = 'K1'")).toString(), QStringLiteral("已还"));
    // Again, with the values just written as the values read; an unchanged post checks the row.
    e.q.Edit();
    e.f("RenewTimes")->SetAsInteger(2);
    e.q.Post();
    e.q.Edit();
    e.q.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RenewTimes FROM Borrowinfo WHERE Code = 'K1'")).toInt(), 2);
    // Nulls match nulls.
    db().exec(QStringLiteral("UPDATE Borrowinfo SET ExceedFund = NULL, BorrowDate = NULL, Rcode = NULL, ExceedDay = NULL"));
    e.q.Refresh();
    e.q.Edit();
    e.f("RenewTimes")->SetAsInteger(3);
    e.q.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RenewTimes FROM Borrowinfo WHERE Code = 'K1'")).toInt(), 3);
}

TEST_P(SqlDataSetTest, UpdateModeAllRefusesARowChangedMeanwhileInAnyColumn)
{
    addCheckedLoan(db(), QStringLiteral("K1"));
    // A second connection stands in for another workstation. Its changes land between Edit and
    // Post.
    auto other = testDb().openAnother();
    struct Change {
        const char* what;
        QString sql;
        QVariantList values;
    };
    // Each change alters one value by the smallest step of its kind, or deletes the row. Any of
    // them must make an upWhereAll post fail.
    const QList<Change> changes{
        {"text, letter case only", QStringLiteral("UPDATE Borrowinfo SET Rcode = 'AB1'"), {}},
        {"money, by 0.0001", QStringLiteral("UPDATE Borrowinfo SET ExceedFund = ?"), {TMoney::fromUnits(1235).toSqlValue()}},
        {"date, by a day", QStringLiteral("UPDATE Borrowinfo SET BorrowDate = %1").arg(db().dialect().dateParam()), {QDate(2026, 3, 2)}},
        {"double, last digit", QStringLiteral("UPDATE Borrowinfo SET ExceedDay = ?"), {0.3}},
        {"Boolean", QStringLiteral("UPDATE Borrowinfo SET IsPay = ?"), {false}},
        {"a value to null", QStringLiteral("UPDATE Borrowinfo SET State = NULL"), {}},
        {"null to a value", QStringLiteral("UPDATE Borrowinfo SET ReturnDate = %1").arg(db().dialect().dateParam()), {QDate(2026, 3, 9)}},
        {"deleted", QStringLiteral("DELETE FROM Borrowinfo"), {}},
    };
    for (const Change& c : changes) {
        // The row is rebuilt for each case so that only one change is in play at a time.
        db().exec(QStringLiteral("DELETE FROM Borrowinfo"));
        addCheckedLoan(db(), QStringLiteral("K1"));
        TLoanEditor e(db(), upWhereAll);
        ASSERT_EQ(e.q.RecordCount(), 1) << c.what;
        e.q.Edit();
        e.f("RenewTimes")->SetAsInteger(7);
        // The other connection changes the row after this data set read it and before the post.
        other->exec(c.sql, c.values);
        // ErrorText runs the post and returns the text of the error it raises. The same fixed
        // message is expected for every case.
        EXPECT_EQ(ErrorText([&] { e.q.Post(); }), QStringLiteral("记录已被其他用户修改或删除，请刷新后重试")) << c.what;
        EXPECT_EQ(e.q.State(), dsEdit) << c.what;
        // No row may hold the new renew count, so a refused post writes nothing.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE RenewTimes = 7")).toInt(), 0) << c.what;
        // An unchanged record's post notices it too.
        e.q.Cancel();
        e.q.Edit();
        // After Cancel and a fresh Edit with no change, the values read still differ from the row,
        // so the post is still refused.
        EXPECT_THROW(e.q.Post(), EDatabaseError) << c.what;
        e.q.Cancel();
    }
}

TEST_P(SqlDataSetTest, UpdateModeChangedComparesTheWrittenColumnsOnly)
{
    addCheckedLoan(db(), QStringLiteral("K1"));
    auto other = testDb().openAnother();
    // In upWhereChanged mode, only the columns being written are compared with what was read.
    TLoanEditor e(db(), upWhereChanged);
    // Another column changed meanwhile: written over nothing, both changes stay.
    e.q.Edit();
    e.f("RenewTimes")->SetAsInteger(5);
    other->exec(QStringLiteral("UPDATE Borrowinfo SET State = '已还'"));
    // State changed meanwhile, but only RenewTimes is written and checked. The post succeeds and
    // keeps both changes.
    e.q.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RenewTimes FROM Borrowinfo")).toInt(), 5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT State FROM Borrowinfo")).toString(), QStringLiteral("已还"));
    // The same column changed meanwhile: refused.
    e.q.Edit();
    e.f("RenewTimes")->SetAsInteger(6);
    other->exec(QStringLiteral("UPDATE Borrowinfo SET RenewTimes = 9"));
    // RenewTimes itself is now 9 in the database and not the 5 read, so the post is refused and
    // the 9 stays.
    EXPECT_THROW(e.q.Post(), EDatabaseError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RenewTimes FROM Borrowinfo")).toInt(), 9);
    e.q.Cancel();
    // The default, key only, writes over it as before.
    e.q.SetUpdateMode(upWhereKeyOnly);
    e.q.Edit();
    e.f("RenewTimes")->SetAsInteger(6);
    e.q.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RenewTimes FROM Borrowinfo")).toInt(), 6);
}

TEST_P(SqlDataSetTest, UpdateModeAllRefusesToDeleteARowChangedMeanwhile)
{
    addCheckedLoan(db(), QStringLiteral("K1"));
    auto other = testDb().openAnother();
    TLoanEditor e(db(), upWhereAll);
    other->exec(QStringLiteral("UPDATE Borrowinfo SET Rcode = 'x9'"));
    // A delete in upWhereAll mode is checked like an update. It is refused, and both the record
    // and the row remain.
    EXPECT_THROW(e.q.Delete(), EDatabaseError);
    EXPECT_EQ(e.q.RecordCount(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), 1);
    // Refresh rereads the changed Rcode, so the delete's check then matches.
    e.q.Refresh();
    e.q.Delete();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), 0);
}

// ---- The post log: the buffer follows a rolled-back transaction ----------------------------------

TEST_P(SqlDataSetTest, ARolledBackInsertLeavesNoRecordAndCanBePostedAgain)
{
    fill();
    TLoanEditor e(db(), upWhereAll);
    ASSERT_EQ(e.q.RecordCount(), 4);
    e.q.Append();
    e.f("Code")->SetAsString(QStringLiteral("N1"));
    e.f("ExceedFund")->SetAsString(QStringLiteral("2.5"));
    {
        // The post log starts before the transaction, so it records every post made inside it.
        e.q.BeginPostLog();
        TTransaction tx(db());
        e.q.Post();
        EXPECT_EQ(e.q.RecordCount(), 5);
        EXPECT_FALSE(e.f("Id")->IsNull());
        // Rolling back removes the row from the database. RollbackPostLog then undoes the post in
        // the buffer as well.
        tx.rollback();
        e.q.RollbackPostLog();
    }
    // The log ends when it is rolled back. The record returns to insert state with the values that
    // were typed and no Id, as if Post had never run.
    EXPECT_FALSE(e.q.PostLogActive());
    EXPECT_EQ(e.q.RecordCount(), 4);
    EXPECT_EQ(e.q.State(), dsInsert);
    EXPECT_TRUE(e.q.Modified());
    EXPECT_EQ(e.f("Code")->AsString(), QStringLiteral("N1"));
    EXPECT_EQ(e.f("ExceedFund")->AsMoney(), TMoney::fromUnits(25000));
    EXPECT_TRUE(e.f("Id")->IsNull());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'N1'")).toInt(), 0);
    // Posting again inserts exactly one N1, and the data set holds it only once.
    e.q.Post();
    EXPECT_EQ(e.q.RecordCount(), 5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE Code = 'N1'")).toInt(), 1);
    EXPECT_EQ(codes(e.q).count(QStringLiteral("N1")), 1);
}

TEST_P(SqlDataSetTest, ARolledBackUpdateAndDeleteReturnAsRead)
{
    fill();
    TLoanEditor e(db(), upWhereAll);
    ASSERT_TRUE(e.q.Locate(QStringLiteral("Code"), QStringLiteral("B003")));
    e.q.BeginPostLog();
    {
        TTransaction tx(db());
        e.q.Edit();
        e.f("RenewTimes")->SetAsInteger(8);
        e.q.Post();
        ASSERT_TRUE(e.q.Locate(QStringLiteral("Code"), QStringLiteral("A002")));
        e.q.Delete();
        ASSERT_TRUE(e.q.Locate(QStringLiteral("Code"), QStringLiteral("B003")));
        e.q.Edit();
        e.f("State")->SetAsString(QStringLiteral("已还"));
        e.q.Post();
    }   // rolled back
    // The deleted A002 returns. The last post is undone back into edit state, keeping its typed
    // values, while OldValue holds the values first read.
    e.q.RollbackPostLog();
    // The deleted record is back; the last post's record is being edited again with its values,
    // over the values it had when read.
    EXPECT_EQ(e.q.RecordCount(), 4);
    EXPECT_EQ(e.q.State(), dsEdit);
    EXPECT_EQ(e.f("Code")->AsString(), QStringLiteral("B003"));
    EXPECT_EQ(e.f("State")->AsString(), QStringLiteral("已还"));
    EXPECT_EQ(e.f("RenewTimes")->AsInteger(), 8);
    // Before the log, B003 had renew count 2 and the State text fill gave every loan.
    EXPECT_EQ(e.f("RenewTimes")->OldValue().toInt(), 2);
    EXPECT_EQ(e.f("State")->OldValue().toString(), QStringLiteral("未还"));
    // Posted again, outside a transaction: the check compares with the values read, which the
    // database still has after the rollback.
    e.q.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RenewTimes FROM Borrowinfo WHERE Code = 'B003'")).toInt(), 8);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo")).toInt(), 4);
    EXPECT_TRUE(e.q.Locate(QStringLiteral("Code"), QStringLiteral("A002")));
    // A committed log changes nothing.
    e.q.BeginPostLog();
    e.q.Edit();
    e.f("RenewTimes")->SetAsInteger(4);
    e.q.Post();
    // EndPostLog closes the log after a commit. A later RollbackPostLog has nothing to undo, so
    // the post stays and the state remains browse.
    e.q.EndPostLog();
    e.q.RollbackPostLog();
    EXPECT_EQ(e.q.State(), dsBrowse);
    EXPECT_EQ(e.f("RenewTimes")->AsInteger(), 4);
}

// Instantiates every TEST_P above once per engine. engine() then tells the tests which engine is
// running, as the SQLite-only step uses.
ZERDO_INSTANTIATE_ENGINES(SqlDataSetTest);
