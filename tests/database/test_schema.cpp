// The library schema and the rows of a new database, on both engines.

#include "IsbnForms.h"
#include "TestDb.h"
#include "uDataSetModel.h"
#include "uMoney.h"
#include "uOrderKeys.h"
#include "uPubRoutines.h"
#include "uReadingOrder.h"
#include "uClassCounts.h"
#include "uContainsIndex.h"
#include "uSchema.h"
#include "uSeedData.h"
#include "uSqlDataSet.h"

#include <QFile>
#include <QSqlQuery>

namespace {
// Helpers shared by the schema tests. one() runs a scalar query, count() reads that value as an
// int, refused() reports whether a statement was rejected, and loan() writes a Borrowinfo row.
class SchemaTest : public DbTest {
protected:
    QVariant one(const QString& sql, const QVariantList& v = {}) { return db().scalar(sql, v); }
    int count(const QString& sql, const QVariantList& v = {}) { return one(sql, v).toInt(); }
    bool refused(const QString& sql, const QVariantList& v = {})
    {
        // Only EDbError counts as a refusal. Any other exception leaves refused() and fails the
        // test.
        try {
            db().exec(sql, v);
            return false;
        } catch (const EDbError&) {
            return true;
        }
    }
    // loan() does not check that the item or the reader exists, so tests use it to make loans
    // whose references are missing. The date defaults to a fixed day that the statistics test
    // counts from.
    void loan(const QString& code, const QString& reader, const QString& state, const QDate& date = QDate(2026, 5, 1))
    {
        db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES (?, ?, ?, ?)"),
                  {code, reader, state, date});
    }
};
} // namespace

TEST_P(SchemaTest, NewDatabaseHoldsTheSeedRows)
{
    EXPECT_EQ(TSchema::InstalledVersion(db()), TSchema::Version);
    // The seed gives an admin user with the top duty title, one UserModule row per module id from
    // 0 to 34 (35 rows, all checked), and 22 top-level classes under '00'.
    EXPECT_EQ(one(QStringLiteral("SELECT Duty FROM SystemUser WHERE UseCode = 'admin'")).toString(), QStringLiteral("超级用户"));
    EXPECT_TRUE(one(QStringLiteral("SELECT Passwords FROM SystemUser WHERE UseCode = 'Admin'")).toString().isEmpty());
    // Ifcheck is matched against a bound true, so each engine converts the boolean in its own way
    // rather than through a literal.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UserModule WHERE Usecode = 'Admin' AND Ifcheck = ?"), {true}), 35);
    EXPECT_EQ(count(QStringLiteral("SELECT min(ModuleId) FROM UserModule")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT max(ModuleId) FROM UserModule")), 34);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Type WHERE ParentKey = '00'")), 22);
    EXPECT_EQ(one(QStringLiteral("SELECT SortName FROM Type WHERE SortCode = 'TP'")).toString(), QStringLiteral("自动化技术、计算机技术"));
    // Children carry their parent's key plus four digits.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Type t WHERE ParentKey <> '00' AND (length(sKey) <> 8 OR substr(sKey, 1, 4) <> ParentKey)")), 0);
    // A new database holds no account settings row; CountersAndSwitchesDefault inserts one to read
    // its defaults.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM AcctInfo")), 0);
}

TEST_P(SchemaTest, CountersAndSwitchesDefault)
{
    // None of these inserts name a counter, flag or fine column, so every value read below comes
    // from the column defaults.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('B1', 'x')"));
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES ('R1', 'y')"));
    loan(QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("未还"));
    db().exec(QStringLiteral("INSERT INTO AcctInfo (CorpName) VALUES ('lib')"));
    EXPECT_EQ(count(QStringLiteral("SELECT Times FROM Bookinfo")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT BookQty + Times + Overdue + BookQty1 + Times1 + Overdue1 FROM Readerinfo")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT RenewTimes FROM Borrowinfo")), 0);
    // ExceedFund is a money column, so it is read through TMoney and tested for zero rather than
    // compared as a number.
    EXPECT_TRUE(TMoney::fromVariant(one(QStringLiteral("SELECT ExceedFund FROM Borrowinfo"))).isZero());
    EXPECT_FALSE(TDbConnection::toBool(one(QStringLiteral("SELECT IsPay FROM Borrowinfo"))));
    // The loan period defaults to 30 days and the first daily fine to 0.
    EXPECT_EQ(count(QStringLiteral("SELECT InDay FROM AcctInfo")), 30);
    EXPECT_EQ(one(QStringLiteral("SELECT PerFine1 FROM AcctInfo")).toDouble(), 0.0);
    EXPECT_TRUE(one(QStringLiteral("SELECT ReturnDate FROM Borrowinfo")).isNull());
}

// Length limits count characters, not bytes: 30 Chinese characters fit Bookinfo.Code while 31
// Latin letters do not, and a reader name stops at 20 characters.
TEST_P(SchemaTest, KeysAreLimitedAndUniqueInAnyCase)
{
    EXPECT_FALSE(refused(QStringLiteral("INSERT INTO Bookinfo (Code) VALUES (?)"), {QString(30, u'图')}));
    EXPECT_TRUE(refused(QStringLiteral("INSERT INTO Bookinfo (Code) VALUES (?)"), {QString(31, u'x')}));
    EXPECT_TRUE(refused(QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES ('R1', ?)"), {QString(21, u'名')}));
    struct Case {
        const char* table;
        const char* column;
    };
    // For each key column, "Key-a" goes in and "KEY-A" is then refused, so uniqueness ignores
    // letter case.
    for (const Case& c : {Case{"Bookinfo", "Code"}, Case{"Magzinfo", "Code"}, Case{"Readerinfo", "Code"},
                          Case{"ReaderType", "Code"}, Case{"BookPub", "Code"}, Case{"SystemUser", "UseCode"}}) {
        const QString ins = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(QLatin1String(c.table), QLatin1String(c.column));
        EXPECT_FALSE(refused(ins, {QStringLiteral("Key-a")})) << c.table;
        EXPECT_TRUE(refused(ins, {QStringLiteral("KEY-A")})) << c.table;
    }
    // The seed already grants module 3 to Admin, so 'ADMIN' with the same ModuleId is refused as a
    // duplicate in any case.
    EXPECT_TRUE(refused(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES ('ADMIN', 3, ?)"), {false}));
}

TEST_P(SchemaTest, AnItemIsOpenOnLoanOnlyOnce)
{
    // In both loan tables an item may carry any number of returned and reserved rows, but only one
    // open (未还) row. A second open row is refused even when spelled 'b1', while a further returned
    // row still goes in.
    for (const QString& table : {QStringLiteral("Borrowinfo"), QStringLiteral("Borrowinfo1")}) {
        const QString ins = QStringLiteral("INSERT INTO %1 (Code, Rcode, State) VALUES (?, ?, ?)").arg(table);
        db().exec(ins, {QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("已还")});
        db().exec(ins, {QStringLiteral("B1"), QStringLiteral("R2"), QStringLiteral("预约")});
        db().exec(ins, {QStringLiteral("B1"), QStringLiteral("R3"), QStringLiteral("未还")});
        EXPECT_TRUE(refused(ins, {QStringLiteral("b1"), QStringLiteral("R4"), QStringLiteral("未还")})) << table.toStdString();
        db().exec(ins, {QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("已还")});
    }
}

TEST_P(SchemaTest, ViewsKeepRowsWhoseReferencesAreGone)
{
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES ('R1', '张三')"));
    loan(QStringLiteral("GONE"), QStringLiteral("R1"), QStringLiteral("未还"));
    // The loan of a missing item stays in QryBorrow with a null item name. The lookup through
    // 'gone' shows that Code compares in any case there.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM QryBorrow WHERE Code = 'GONE'")), 1);
    EXPECT_TRUE(one(QStringLiteral("SELECT BName FROM QryBorrow WHERE Code = 'GONE'")).isNull());
    EXPECT_EQ(one(QStringLiteral("SELECT RName FROM QryBorrow WHERE Code = 'gone'")).toString(), QStringLiteral("张三"));

    // A book whose class has no Type row still shows in QryBookInfo, with a null class key.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode) VALUES ('B9', 'x', 'NOCLASS')"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM QryBookInfo WHERE Code = 'B9'")), 1);
    EXPECT_TRUE(one(QStringLiteral("SELECT sKey FROM QryBookInfo WHERE Code = 'B9'")).isNull());
    // A reject record naming an unknown reader shows with a null reader name.
    db().exec(QStringLiteral("INSERT INTO MagzReject (Code, RCode) VALUES ('M1', 'NOBODY')"));
    EXPECT_TRUE(one(QStringLiteral("SELECT RName FROM QryReject1 WHERE Code = 'M1'")).isNull());
}

TEST_P(SchemaTest, LoanStatisticsCountLoansOnceAndNoReservations)
{
    // This is TP's seeded class key. The duplicate Type row added next reuses SortCode 'TP' under
    // a different key.
    const QString key = one(QStringLiteral("SELECT sKey FROM Type WHERE SortCode = 'TP'")).toString();
    // The same class number listed twice must not count a loan twice.
    db().exec(QStringLiteral("INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('99990000', 'TP', 'dup', '9999')"));
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode) VALUES ('B1', 'x', 'TP')"));
    loan(QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("已还"));
    loan(QStringLiteral("B1"), QStringLiteral("R2"), QStringLiteral("未还"));
    loan(QStringLiteral("B1"), QStringLiteral("R3"), QStringLiteral("预约"));
    // Of three loans of one TP book, the reservation is not counted: BookQty is 2 (one returned,
    // one open), beQty and NotQty are 1 each. The duplicate class row doubles nothing, and
    // min(sKey) is still the seeded key, not '99990000'.
    auto q = db().exec(QStringLiteral("SELECT sum(BookQty), sum(beQty), sum(NotQty), min(sKey) FROM QryBorrowSort"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toString(), key);
    // Summed by top-level class over a period, as the statistics do.
    const QString byTop = QStringLiteral("SELECT sum(BookQty) FROM QryBorrowSort WHERE BorrowDate >= %1 AND %2 = ?")
                              .arg(db().dialect().dateParam(), db().dialect().left(QStringLiteral("sKey"), 4));
    // The period starts on loan()'s default date and the top class is the key's first four
    // characters, so both counted loans fall under it. dateParam and left give each engine its own
    // spelling of the same condition.
    EXPECT_EQ(count(byTop, {QDate(2026, 5, 1), key.left(4)}), 2);
    // None of the three loans appears in QryBorrowqSort.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM QryBorrowqSort")), 0);
}

// Prices, deposits, fines and sums of prices show two decimals wherever they come from: their
// tables (money or a double), views and joins, and column names the schema knows as amounts.
TEST_P(SchemaTest, AmountsShowTwoDecimalsFromTablesViewsAndJoins)
{
    // The fine is bound from 597000 units, which shows as 59.70, so one unit is a ten-thousandth
    // (597000 / 10000 = 59.70). The same scale gives 12.5 → 125000 in the class counts below.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, BookPrice, AvePrice) VALUES ('K1', 'x', 139, 59.7)"));
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, DepoSum) VALUES ('R1', 'y', 59.7)"));
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, ExceedFund) VALUES ('K1', 'R1', '未还', ?)"),
              {TMoney::fromUnits(597000).toSqlValue()});
    struct Case {
        const char* sql;
        const char* field;
        const char* text;
    };
    const Case cases[] = {
        {"SELECT * FROM QryBookInfo", "BookPrice", "139.00"},
        {"SELECT * FROM QryBookInfo", "AvePrice", "59.70"},
        {"SELECT * FROM QryBorrow", "ExceedFund", "59.70"},
        {"SELECT b.Id, k.BookPrice, r.DepoSum FROM Borrowinfo b JOIN Bookinfo k ON k.Code = b.Code "
         "JOIN Readerinfo r ON r.Code = b.Rcode", "DepoSum", "59.70"},
        {"SELECT b.Id, k.BookPrice, r.DepoSum FROM Borrowinfo b JOIN Bookinfo k ON k.Code = b.Code "
         "JOIN Readerinfo r ON r.Code = b.Rcode", "BookPrice", "139.00"},
        {"SELECT sum(BookPrice) AS BookSum FROM Bookinfo", "BookSum", "139.00"},
    };
    // Each case opens the query through a dataset, a source and a model, finds the column by field
    // name, and expects two-decimal text aligned right. BookSum is an alias, so its format comes
    // from the name alone.
    for (const Case& c : cases) {
        TSqlDataSet q(&db());
        q.SetSQL(QString::fromUtf8(c.sql));
        q.Open();
        TDataSource source(&q);
        TDataSetModel model(&source);
        const int column = model.columnOfField(QString::fromUtf8(c.field));
        // columnOfField gives a negative number for a missing field; the ASSERT stops the case
        // before index() is called with it.
        ASSERT_GE(column, 0) << c.sql;
        EXPECT_EQ(model.index(0, column).data().toString(), QString::fromUtf8(c.text)) << c.sql << " " << c.field;
        EXPECT_EQ(model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    }
    // A price kept as a double is written and checked as one: an edit that requires the row as
    // read posts, and the new price reaches the table.
    TSqlDataSet e(&db());
    e.SetSQL(QStringLiteral("SELECT Id, Code, Name, BookPrice, AvePrice FROM Bookinfo"));
    e.SetUpdateTable(QStringLiteral("Bookinfo"), QStringLiteral("Id"));
    // With upWhereAll, the update's WHERE compares every column as read, so the double BookPrice
    // must match the stored value for the row to be found.
    e.SetUpdateMode(upWhereAll);
    e.Open();
    e.Edit();
    e.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("z"));
    e.FieldByName(QStringLiteral("BookPrice"))->SetAsString(QStringLiteral("19.9"));
    e.Post();
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT BookPrice FROM Bookinfo")).toDouble(), 19.9);
    // This edit's WHERE carries the 19.9 just posted. Name becoming 'w' shows that the row as read
    // was found and updated through a double-valued condition.
    e.Edit();
    e.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("w"));
    e.Post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM Bookinfo")).toString(), QStringLiteral("w"));
}

// The rows of every view name their fields alike on both engines, as SQLite names them: a column
// of a table by the table's spelling (RCode of BookReject, SortCode of Bookinfo), a name of the
// view's own as the view writes it (BName, RName, RSortcode). PostgreSQL gives them in lower case.
TEST_P(SchemaTest, TheViewsNameTheirFieldsAsSQLiteDoes)
{
    // A separate SQLite database with the library schema serves as the reference. On the SQLite
    // instance the test thus compares SQLite with itself.
    TTestDb lite(TDbEngine::SQLite, LibrarySchema());
    // SQLite's tables hold the reading order's keys beside the names (NameOrder), which a view of
    // all of a table's columns gives too.
    QStringList keys;
    for (const TOrderedColumn& c : TOrderKeys::Columns())
        keys << ReadingKeyColumn(c.column);
    // fields() lists the fields of SELECT * on a view, minus SQLite's reading-order key columns,
    // so both engines' lists can be equal.
    const auto fields = [&](TDbConnection& conn, const QString& view) {
        TSqlDataSet q(&conn);
        q.SetSQL(QStringLiteral("SELECT * FROM %1").arg(view));
        q.Open();
        QStringList out;
        for (const TField* f : q.FieldList())
            if (!keys.contains(f->FieldName()))
                out << f->FieldName();
        return out;
    };
    for (const TViewDef& v : TSchema::Views()) {
        SCOPED_TRACE(v.name.toStdString());
        const QStringList expected = fields(lite.conn(), v.name);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(fields(db(), v.name), expected);
    }
    // QryReject's first eight fields keep the table's spelling RCode and the view's own BName and
    // YName, not PostgreSQL's lower case.
    EXPECT_EQ(fields(db(), QStringLiteral("QryReject")).mid(0, 8),
              (QStringList{QStringLiteral("Id"), QStringLiteral("Code"), QStringLiteral("RCode"),
                           QStringLiteral("RejectDate"), QStringLiteral("Finesum"), QStringLiteral("Remarks"),
                           QStringLiteral("BName"), QStringLiteral("YName")}));
}

TEST_P(SchemaTest, TheIsbnKeyOfAColumnIsTheKeyOfItsText)
{
    // The key the items' indexes hold, worked out by the engine on the column, is the key the
    // program makes of the same text: for every stored and typed form the ISBN columns can
    // hold, for labels, blanks and colons wherever they stand, and for the characters at the
    // edges of those the key changes. Kept in a column as wide as the ISBN columns, which are no
    // wider than the key reads on SQLite.
    for (const TTableDef& t : TSchema::Tables())
        for (const TColumnDef& c : t.columns)
            if (c.name.compare(u"BookIsbn", Qt::CaseInsensitive) == 0) {
                // Every BookIsbn column must fit in a column IsbnKeyWidth wide; otherwise the
                // samples below could miss texts those columns hold.
                EXPECT_LE(c.width, IsbnKeyWidth) << t.name.toStdString();
            }
    // These are hand-made edge cases: labels inside labels, spaced letters, control characters,
    // the characters just outside each folded range, and an over-long digit run.
    QStringList written{QStringLiteral("I S B N 6"), QStringLiteral("isSN:ISBN:1"), QStringLiteral("x"), QStringLiteral("\t978-7\r\n"),
                        QStringLiteral("ISBNISBN"), QStringLiteral("IS-BN 7"), QStringLiteral("978\u00a07"),
                        QStringLiteral("ISBN:13:1 ISBN-10 2"), QStringLiteral("isbn 1313:1010 :"), QStringLiteral("ISISBN13:BN-1"),
                        // Beside the ranges the key folds: ／０９：；＠ＡＺ［｀ａｚ｛ ‒–—― @AZ[`az{ ,-./09:;
                        QStringLiteral("\uff0f\uff10\uff19\uff1a\uff1b\uff20\uff21\uff3a\uff3b\uff40\uff41\uff5a\uff5b"),
                        QStringLiteral("\u2012\u2013\u2014\u2015@AZ[`az{,-./09:;"), QStringLiteral("\uff0c\uff0d\uff0e\u3000\u3001\u00a0\u00a1"),
                        QStringLiteral("12345678901234567890"), QStringLiteral("ISBN-13:978-7-302-1")};
    // The written and stored forms from both number-form tables, the texts that are no number and
    // those that find nothing, are added to the samples.
    for (const TNumberForms* forms : {&IsbnForms(), &IssnForms()}) {
        for (const TWrittenNumber& n : forms->numbers)
            written << n.stored << n.typed;
        written << forms->strangers << forms->findNothing;
    }
    // Samples longer than IsbnKeyWidth could not be stored in the sample column, so they are
    // dropped before inserting.
    written.removeIf([](const QString& w) { return w.size() > IsbnKeyWidth; });
    // The sample table is built through CreateTableSql for this engine. Its column is named
    // BookIsbn so that IsbnKeyColumn can build the key expression on it.
    db().execDirect(CreateTableSql({QStringLiteral("IsbnSamples"), {{QStringLiteral("Id"), TColumnKind::AutoInc, 0, {}},
                                                                    {QStringLiteral("BookIsbn"), TColumnKind::Text, IsbnKeyWidth, {}}}},
                                   engine()));
    for (const QString& w : std::as_const(written))
        db().exec(QStringLiteral("INSERT INTO IsbnSamples (BookIsbn) VALUES (?)"), {w});
    // A NULL row checks that the engine's key of a null is null.
    db().exec(QStringLiteral("INSERT INTO IsbnSamples (BookIsbn) VALUES (NULL)"));
    // Each row's key as the engine computes it with IsbnKeyColumn is compared with IsbnKey of the
    // same text in C++.
    auto q = db().exec(QStringLiteral("SELECT BookIsbn, %1 FROM IsbnSamples ORDER BY Id").arg(IsbnKeyColumn(db().dialect(), QStringLiteral("BookIsbn"))));
    int rows = 0;
    while (q.next()) {
        ++rows;
        if (q.isNull(0)) {
            EXPECT_TRUE(q.isNull(1));
        } else {
            EXPECT_EQ(q.value(1).toString(), IsbnKey(q.value(0).toString())) << q.value(0).toString().toStdString();
        }
    }
    // One row per sample plus the NULL shows that no insert was lost. More than 100 samples shows
    // that the form tables contributed.
    EXPECT_EQ(rows, written.size() + 1);
    EXPECT_GT(written.size(), 100);
    // A mixed-case label, a full-width colon, a blank, a hyphen and an ideographic space all fall
    // away, leaving the bare 13 digits.
    EXPECT_EQ(IsbnKey(QStringLiteral("Isbn：978 7-302\u300012345 3")), QStringLiteral("9787302123453"));
}

ZERDO_INSTANTIATE_ENGINES(SchemaTest);

TEST(SchemaDefinition, HasTheLibraryTablesAndKnowsColumnKinds)
{
    int tables = 0;
    for (const TTableDef& t : TSchema::Tables())
        if (t.name != u"SchemaInfo")
            ++tables;
    // SchemaInfo is left out of the count: 29 library tables and 8 views.
    EXPECT_EQ(tables, 29);
    EXPECT_EQ(TSchema::Views().size(), 8);
    // ColumnKind matches table and column names in any case.
    EXPECT_EQ(TSchema::ColumnKind(QStringLiteral("borrowinfo"), QStringLiteral("EXCEEDFUND")), TColumnKind::Money);
    EXPECT_EQ(TSchema::ColumnKind(QStringLiteral("Magzinfo"), QStringLiteral("PubDate")), TColumnKind::Date);
    // PubDate is a date in Magzinfo but text in Bookinfo. Without a table it is therefore Unknown,
    // as is BName, which belongs to the views. IsPay is a Bool wherever it appears.
    EXPECT_EQ(TSchema::ColumnKind(QStringLiteral("Bookinfo"), QStringLiteral("PubDate")), TColumnKind::Text);
    // Without a table: known only where every table agrees.
    EXPECT_EQ(TSchema::ColumnKind({}, QStringLiteral("IsPay")), TColumnKind::Bool);
    EXPECT_EQ(TSchema::ColumnKind({}, QStringLiteral("PubDate")), TColumnKind::Unknown);
    EXPECT_EQ(TSchema::ColumnKind({}, QStringLiteral("BName")), TColumnKind::Unknown);
}

namespace {
// A library as the first schema version left it: the same tables, the indexes of that version.
class SchemaUpgradeTest : public DbTest {
protected:
    // DbTest::SetUp may skip the test or fail, for instance when an engine is unavailable.
    // Returning then keeps makeVersionOne away from a database that is not open.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeVersionOne(db());
    }

    // makeVersionOne turns a new database back into version 1: it drops the indexes added since,
    // recreates the five old ones, and drops the contains-index and class-count tables with their
    // triggers. It writes the version number last.
    static void makeVersionOne(TDbConnection& c)
    {
        // IF EXISTS lets the drop pass for a listed name this engine's schema does not create.
        for (const QString& name : addedInTwo())
            c.execDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
        // The upgrade must drop or replace these old indexes; the first upgrade test checks that
        // three of them are gone.
        for (const char* old : {"ix_bookinfo_sortcode ON Bookinfo (SortCode)", "ix_magzinfo_sortcode ON Magzinfo (SortCode)",
                                "ix_readerinfo_name ON Readerinfo (Name)", "ix_bookinfo_bookisbn ON Bookinfo (BookIsbn)",
                                "ix_magzinfo_bookisbn ON Magzinfo (BookIsbn)"})
            c.execDirect(QStringLiteral("CREATE INDEX ") + QLatin1String(old));
        // Nor had it the contains index.
        TContainsIndex::DropTriggers(c);
        for (const QString& table : TContainsIndex::Tables())
            c.execDirect(QStringLiteral("DROP TABLE %1").arg(table));
        // Nor the counts by class.
        TClassCounts::DropTriggers(c);
        for (const QString& table : TClassCounts::Tables(c.engine()))
            c.execDirect(QStringLiteral("DROP TABLE %1").arg(table));
        c.exec(QStringLiteral("UPDATE SchemaInfo SET Version = 1"));
    }

    static QStringList addedInTwo()
    {
        return {QStringLiteral("ix_borrowinfo_open_due"), QStringLiteral("ix_borrowinfo1_reserved"),
                QStringLiteral("ix_bookinfo_bookisbn_code"), QStringLiteral("ix_bookinfo_name_code"),
                QStringLiteral("ix_magzinfo_sortcode_code"), QStringLiteral("ix_readerinfo_name_code"),
                QStringLiteral("ix_bookinfo_code_prefix"), QStringLiteral("ix_borrowinfo_code_prefix")};
    }

    // The library's indexes the database has, by name in lower case.
    QStringList indexes()
    {
        // The names are lowered so that either engine's spelling matches the schema's names.
        // SQLite's own sqlite_ indexes are left out.
        auto q = db().exec(engine() == TDbEngine::SQLite
                                    ? QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite%'")
                                    : QStringLiteral("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = current_schema()"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // The indexes a new database of this version has on this engine.
    QStringList definedIndexes() const
    {
        // existsOn filters out indexes defined for the other engine only.
        QStringList out;
        for (const TSchemaIndexDef& ix : TSchema::Indexes())
            if (ix.existsOn(engine()))
                out << ix.name;
        return out;
    }
};
} // namespace

TEST_P(SchemaUpgradeTest, AnOlderLibraryGetsTheIndexesOfANewOneAndKeepsItsRows)
{
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode, BookPrice) VALUES ('B1', '数据库原理', 'TP', 12.5)"));
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('B1', 'R1', '已还', '2026-05-20')"));
    // The fixture's rollback to version 1 took hold, and the loan index is missing before the
    // upgrade.
    ASSERT_EQ(TSchema::InstalledVersion(db()), 1);
    ASSERT_FALSE(indexes().contains(QStringLiteral("ix_borrowinfo_open_due")));

    QString copy, error;
    // UpgradeLibrary runs every step from version 1 and reports the path of any copy it made and
    // any error.
    ASSERT_TRUE(UpgradeLibrary(db(), &copy, &error)) << error.toStdString();
    EXPECT_EQ(TSchema::InstalledVersion(db()), TSchema::Version);
    const QStringList now = indexes();
    for (const QString& name : definedIndexes())
        EXPECT_TRUE(now.contains(name)) << name.toStdString();
    for (const char* gone : {"ix_bookinfo_sortcode", "ix_readerinfo_name", "ix_magzinfo_bookisbn"})
        EXPECT_FALSE(now.contains(QLatin1String(gone))) << gone;
    // The old row survives, and its Code still matches 'b1' in any case.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM Bookinfo WHERE Code = 'b1'")).toString(), QStringLiteral("数据库原理"));
    // The contains index holds the rows there were and follows the new ones.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode) VALUES ('B2', '高等数学', 'O1')"));
    // Each word matches exactly one code. B1 existed before the upgrade and B2 came after it, so
    // the contains index was filled from the old rows and keeps up with new ones.
    for (const auto& [word, code] : {std::pair{"数据", "B1"}, std::pair{"数学", "B2"}}) {
        const TSqlCondition c = TContainsIndex::NameSearch(db(), QStringLiteral("Bookinfo"), QString(), QString::fromUtf8(word),
                                                           TNameSearch::Name, 10);
        auto q = db().exec(QStringLiteral("SELECT Code FROM Bookinfo") + c.whereClause(), c.values());
        ASSERT_TRUE(q.next()) << word;
        EXPECT_EQ(q.value(0).toString(), QLatin1String(code));
        EXPECT_FALSE(q.next());
    }
    // The gram table of Bookinfo holds rows after the upgrade.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(TContainsIndex::GramTable(QStringLiteral("Bookinfo")))).toInt(), 0);
    // The counts by class hold the rows there were and follow the new ones.
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('B2', 'R1', '未还', '2026-05-21')"));
    const auto counted = [this](const char* sql) {
        QStringList out;
        for (auto q = db().exec(QString::fromLatin1(sql)); q.next();)
            out << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    };
    // TP holds B1 at 12.5, stored as 125000 units, and O1 holds B2 with no price. In the loan
    // counts, B1's returned loan gives TP 1 loan and 1 return, and B2's open loan gives O1 1 loan
    // and 0 returns, in both the totals and the day counts.
    EXPECT_EQ(counted("SELECT SortCode, InLibrary, InLibraryPrice FROM BookinfoClassCount ORDER BY SortCode"),
              (QStringList{QStringLiteral("O1 1 0"), QStringLiteral("TP 1 125000")}));
    EXPECT_EQ(counted("SELECT SortCode, Loans, Returned FROM BorrowinfoClassCount ORDER BY SortCode"),
              (QStringList{QStringLiteral("O1 1 0"), QStringLiteral("TP 1 1")}));
    EXPECT_EQ(counted("SELECT SortCode, Loans, Returned FROM BorrowinfoClassDayCount ORDER BY SortCode"),
              (QStringList{QStringLiteral("O1 1 0"), QStringLiteral("TP 1 1")}));

    // A local file is first copied beside itself, as it was; a server database is not copied.
    if (engine() == TDbEngine::SQLite) {
        // The copy's name is the file's path plus ".v1.bak", after the version it was made from.
        EXPECT_EQ(copy, db().params().path + QStringLiteral(".v1.bak"));
        // Opening the copy with the same parameters but its path shows version 1 and the single
        // book, so it was taken before any step ran.
        TDbConnection old;
        TDbParams p = db().params();
        p.path = copy;
        ASSERT_TRUE(old.open(p));
        EXPECT_EQ(TSchema::InstalledVersion(old), 1);
        EXPECT_EQ(old.scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt(), 1);
    } else {
        EXPECT_TRUE(copy.isEmpty());
    }

    // Up to date: nothing to do, no further copy.
    ASSERT_TRUE(UpgradeLibrary(db(), &copy, &error));
    // A second run finds the library current and makes no copy.
    EXPECT_TRUE(copy.isEmpty());
}

TEST_P(SchemaUpgradeTest, AnOlderLibraryGetsTheLayoutsOfNewWindowsAndKeepsSavedOnes)
{
    // A library made before the query windows: no rows of the loan query; a layout of the
    // returns query the operator saved narrower.
    db().exec(QStringLiteral("DELETE FROM ModuleTable WHERE ModuleCode = 'FrmQryBorrow'"));
    // The rows of the loan query are removed, and all but the Code row of the returns query, whose
    // width is then set to 33 as if the operator had saved it narrower.
    db().exec(QStringLiteral("DELETE FROM TableStructure WHERE TableCode = 'QryBorrow'"));
    db().exec(QStringLiteral("DELETE FROM TableStructure WHERE TableCode = 'QryLent' AND ColumnsCode <> 'Code'"));
    db().exec(QStringLiteral("UPDATE TableStructure SET ColumnsLength = 33 WHERE TableCode = 'QryLent'"));
    // Upgrade is called directly, without UpgradeLibrary's copy step. The version is still 1 from
    // SetUp, so every step runs.
    TSchema::Upgrade(db());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT TableCode FROM ModuleTable WHERE ModuleCode = 'FrmQryBorrow'")).toString(),
              QStringLiteral("QryBorrow"));
    // QryBorrow must get exactly as many rows as the seed lists for it.
    int seeded = 0;
    for (const TSeedData::TLayoutRow& r : TSeedData::LayoutRows())
        seeded += r.tableCode == u"QryBorrow";
    EXPECT_GT(seeded, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM TableStructure WHERE TableCode = 'QryBorrow'")).toInt(), seeded);
    // QryLent keeps its single row at width 33: a layout that already has rows is neither filled
    // up nor overwritten.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM TableStructure WHERE TableCode = 'QryLent'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ColumnsLength FROM TableStructure WHERE TableCode = 'QryLent'")).toInt(), 33);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM ModuleTable WHERE ModuleCode = 'FrmQryLent'")).toInt(), 1);
}

// A column titled as the call number shows the call number; the volume number is titled as such
// wherever a layout shows it.
TEST(SeedLayouts, TheVolumeAndTheCallNumberAreTitledEachAsItself)
{
    int volumes = 0;
    for (const TSeedData::TLayoutRow& r : TSeedData::LayoutRows()) {
        SCOPED_TRACE((r.tableCode + u' ' + r.columnsCode).toStdString());
        // The volume column is recognised by its code in any case, and every layout must title it
        // 卷册号.
        if (r.columnsCode.compare(QStringLiteral("CodeSet"), Qt::CaseInsensitive) == 0) {
            ++volumes;
            EXPECT_EQ(r.columnsName, QStringLiteral("卷册号"));
        }
        // Both call-number titles, for books and for periodicals, are allowed only on the Scode
        // column.
        if (r.columnsName == u"索书号" || r.columnsName == u"索刊号") {
            EXPECT_EQ(r.columnsCode, QStringLiteral("Scode"));
        }
    }
    // At least five layouts show the volume number, so the title check above really ran.
    EXPECT_GE(volumes, 5);
}

// A library whose loan query, day list of new copies and copies' ranking titled the volume
// number 索书号 gets the title 卷册号 there; a title the operator gave it stays, and so do the
// call numbers' own titles.
TEST_P(SchemaUpgradeTest, AnOlderLibraryTitlesTheVolumeNumberAsSuch)
{
    // The library is brought up to date first, then given the wrong titles and labelled version
    // 11, so that only the later steps run.
    TSchema::Upgrade(db());
    db().exec(QStringLiteral(
        "UPDATE TableStructure SET ColumnsName = '索书号' WHERE ColumnsCode = 'CodeSet' AND TableCode IN "
        "('QryBorrow', 'QryDayIn', 'QryBookOrder')"));
    db().exec(QStringLiteral(
        "UPDATE TableStructure SET ColumnsName = '册次' WHERE ColumnsCode = 'CodeSet' AND TableCode = 'Bookinfo'"));
    db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = 11"));
    const auto titles = [this] {
        QStringList out;
        for (auto q = db().exec(QStringLiteral("SELECT TableCode, ColumnsCode, ColumnsName FROM TableStructure WHERE "
                                               "ColumnsCode IN ('CodeSet', 'Scode') ORDER BY TableCode, ColumnsCode"));
             q.next();)
            out << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString();
        return out;
    };
    // The expected titles are the ones before the upgrade, with only a CodeSet titled 索书号 renamed.
    // Bookinfo's 册次 and every Scode title must stay as they were.
    QStringList expected = titles();
    for (QString& t : expected)
        t.replace(QStringLiteral("CodeSet 索书号"), QStringLiteral("CodeSet 卷册号"));
    ASSERT_TRUE(expected.contains(QStringLiteral("QryDayIn CodeSet 卷册号")));
    ASSERT_TRUE(expected.contains(QStringLiteral("Bookinfo CodeSet 册次")));
    ASSERT_TRUE(expected.contains(QStringLiteral("Bookinfo Scode 索书号")));

    QString copy, error;
    ASSERT_TRUE(UpgradeLibrary(db(), &copy, &error)) << error.toStdString();
    EXPECT_EQ(TSchema::InstalledVersion(db()), TSchema::Version);
    EXPECT_EQ(titles(), expected);
}

TEST_P(SchemaUpgradeTest, AnOlderLibraryGetsTheListViewsOfThisVersion)
{
    // A library of version 4 had the lists' views without SQLite's index hint.
    TSchema::Upgrade(db());
    // Each view is rebuilt from its plain select, without the SQLite index hint the upgrade adds.
    for (const TViewDef& v : TSchema::Views()) {
        db().execDirect(QStringLiteral("DROP VIEW %1").arg(v.name));
        db().execDirect(QStringLiteral("CREATE VIEW %1 AS %2").arg(v.name, v.select));
    }
    db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = 4"));
    // A loan row lets the test check that the rebuilt QryBorrow still reads it.
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State) VALUES ('B1', 'R1', '已还')"));
    TSchema::Upgrade(db());
    EXPECT_EQ(TSchema::InstalledVersion(db()), TSchema::Version);
    if (engine() == TDbEngine::SQLite) {
        for (const char* view : {"QryBorrow", "QryBorrow1", "QryReject", "QryReject1"}) {
            const QString sql =
                db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?"), {QLatin1String(view)}).toString();
            // The stored view text on SQLite names an INDEXED BY ux_ index again.
            EXPECT_TRUE(sql.contains(QStringLiteral("INDEXED BY ux_"))) << view;
        }
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM QryBorrow WHERE Code = 'B1'")).toInt(), 1);
}

TEST_P(SchemaUpgradeTest, ALibraryOfAnEarlierIsbnKeyGetsTheKeysOfThisOne)
{
    // Version 5 kept the key of an ISBN (ISSN) with its label and blanks; versions 6 and 7 with
    // its full-width digits and hyphens, its dashes and the length its printed label names. The
    // upgrade makes the items' indexes of the key again, and a number typed in another form
    // finds its copy through them.
    const QStringList keys{QStringLiteral("ix_bookinfo_isbn_key"), QStringLiteral("ix_magzinfo_isbn_key"),
                           QStringLiteral("ix_bookinfopre_isbn_key")};
    // definition returns the stored SQL of an index on either engine, or an empty string when
    // there is none.
    const auto definition = [this](const QString& index) {
        return db()
            .scalar(engine() == TDbEngine::SQLite ? QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?")
                                                  : QStringLiteral("SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"),
                    {index})
            .toString();
    };
    // The key of versions 6 and 7: capitals, then blanks, hyphens, colons and labels taken out.
    QString seven = QStringLiteral("upper(BookIsbn)");
    // Each pass wraps the expression in another replace, so the cuts apply from the inside out.
    // Blanks, hyphens and colons go first and the labels last, all on the upper-cased text.
    for (const char16_t* cut : {u" ", u"\t", u"\r", u"\n", u"\u00a0", u"\u3000", u"-", u":", u"\uff1a", u"ISBN", u"ISSN"})
        seven = QStringLiteral("replace(%1, '%2', '')").arg(seven, QString::fromUtf16(cut));
    struct Found {
        const char* table;
        const char* column;
        const char* typed;
        const char* index;
        QString found;
    };
    struct Earlier {
        int version;
        QString key;          // the key of BookIsbn the items' indexes held
        QString notYet;       // a text of this version's definitions that the earlier ones lack
        QList<Found> found;
    };
    // For each earlier version: the key its indexes held, a text present only in this version's
    // definitions, and searches whose typed form differs from the stored one. The earlier key
    // could not match these; this version's key can.
    const QList<Earlier> earlier{
        {5, QStringLiteral("upper(replace(BookIsbn, '-', ''))"), QStringLiteral("ISSN"),
         {{"Bookinfo", "Code", "978 7 302 12345 3", "ix_bookinfo_isbn_key", QStringLiteral("N1")},
          {"Magzinfo", "Code", "issn 1000 1001", "ix_magzinfo_isbn_key", QStringLiteral("Q1")},
          {"BookinfoPre", "Name", "ISBN 7-302-12345-4", "ix_bookinfopre_isbn_key", QStringLiteral("预编")}}},
        {7, seven, QStringLiteral("ISBN13:"),
         {{"Bookinfo", "Code", "ISBN-13: 978-1-312-34567-6", "ix_bookinfo_isbn_key", QStringLiteral("W1")},
          {"Magzinfo", "Code", "ISSN 2095-218X", "ix_magzinfo_isbn_key", QStringLiteral("W2")},
          {"BookinfoPre", "Name", "７－１１１－０７４８４－ｘ", "ix_bookinfopre_isbn_key", QStringLiteral("全角预编")}}},
    };
    TSchema::Upgrade(db());
    // Each stored form is searched below in another form. For example, N1 is stored as 'ISBN
    // 7-302-12345-4' and found by '978 7 302 12345 3', and W2 is stored in full-width characters
    // and found by 'ISSN 2095-218X'.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, BookIsbn) VALUES ('N1', '书', 'ISBN 7-302-12345-4'), ('N2', '书', '7-302-12346-2')"));
    db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name, BookIsbn) VALUES ('Q1', '刊', 'ISSN 1000-1001')"));
    db().exec(QStringLiteral("INSERT INTO BookinfoPre (Name, BookIsbn) VALUES ('预编', '978 7 302 12345 3')"));
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, BookIsbn) VALUES ('W1', '书', 'ISBN-10:1312345675')"));
    db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name, BookIsbn) VALUES ('W2', '刊', '２０９５－２１８Ｘ')"));
    db().exec(QStringLiteral("INSERT INTO BookinfoPre (Name, BookIsbn) VALUES ('全角预编', 'ISBN13:9787111074847')"));
    {
        // Enough other numbers that an index is worth its while to the planner.
        TTransaction tx(db());
        // A thousand filler rows per table make the index worth more to the planner than a scan,
        // so the plan check has something to find.
        for (int i = 0; i < 1000; ++i) {
            const QString isbn = QStringLiteral("ISBN 7-%1").arg(i, 6, 10, QChar(u'0'));
            db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, BookIsbn) VALUES (?, ?)"), {QStringLiteral("F%1").arg(i), isbn});
            db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, BookIsbn) VALUES (?, ?)"), {QStringLiteral("F%1").arg(i), isbn});
            db().exec(QStringLiteral("INSERT INTO BookinfoPre (BookIsbn) VALUES (?)"), {isbn});
        }
        tx.commit();
    }
    for (const Earlier& e : earlier) {
        SCOPED_TRACE(e.version);
        for (const QString& k : keys) {
            const QString table = k == keys[0] ? QStringLiteral("Bookinfo") : k == keys[1] ? QStringLiteral("Magzinfo") : QStringLiteral("BookinfoPre");
            db().execDirect(QStringLiteral("DROP INDEX %1").arg(k));
            // Code joins the key as a second index column on Bookinfo and Magzinfo but not on
            // BookinfoPre, as in the schema being imitated.
            db().execDirect(QStringLiteral("CREATE INDEX %1 ON %2 (%3%4)").arg(k, table, e.key, table == u"BookinfoPre" ? QString() : QStringLiteral(", Code")));
            // The earlier definitions lack this version's text, so finding it after the upgrade
            // proves the index was rebuilt.
            ASSERT_FALSE(definition(k).contains(e.notYet)) << k.toStdString();
        }
        db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {e.version});

        QString copy, error;
        ASSERT_TRUE(UpgradeLibrary(db(), &copy, &error)) << error.toStdString();
        EXPECT_EQ(TSchema::InstalledVersion(db()), TSchema::Version);
        for (const QString& k : keys)
            EXPECT_TRUE(definition(k).contains(e.notYet)) << definition(k).toStdString();
        // With sequential scans off, PostgreSQL takes an index whenever one fits, so the plan
        // below names the key index if the new definition matches the condition.
        if (engine() == TDbEngine::PostgreSQL)
            db().execDirect(QStringLiteral("SET enable_seqscan = off"));
        for (const Found& c : e.found) {
            const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                    .arg(QLatin1String(c.column), QLatin1String(c.table), IsbnMatchSql(db().dialect(), QStringLiteral("BookIsbn")));
            // IsbnMatchValues gives the keys of the typed text, which fill the placeholders of
            // IsbnMatchSql.
            const QVariantList values = IsbnMatchValues(QString::fromUtf8(c.typed));
            EXPECT_EQ(db().scalar(sql, values).toString(), c.found) << c.typed;
            QStringList plan;
            if (engine() == TDbEngine::SQLite) {
                // The fourth column of EXPLAIN QUERY PLAN holds the detail text that names the
                // index used.
                for (auto q = db().exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values); q.next();)
                    plan << q.value(3).toString();
            } else {
                // EXPLAIN cannot be prepared: the keys are written into it.
                QString text = sql;
                // Each '?' is replaced in turn by its value in quotes; the keys here hold no quote
                // character.
                for (const QVariant& v : values)
                    text.replace(text.indexOf(u'?'), 1, u'\'' + v.toString() + u'\'');
                QSqlQuery q(db().database());
                EXPECT_TRUE(q.exec(QStringLiteral("EXPLAIN ") + text));
                while (q.next())
                    plan << q.value(0).toString();
            }
            EXPECT_TRUE(plan.join(u'\n').contains(QLatin1String(c.index))) << c.table << ": " << plan.join(u'\n').toStdString();
        }
        if (engine() == TDbEngine::PostgreSQL)
            db().execDirect(QStringLiteral("RESET enable_seqscan"));
    }
}

TEST_P(SchemaUpgradeTest, EveryStepMayMeetWhatItAddsAlreadyThere)
{
    // A database of this version labelled as an older one (a step applied before its version
    // number was written) is upgraded all the same.
    TSchema::Upgrade(db());
    // Labelling a current database as version 1 makes every step meet what it adds already in
    // place; each must then pass without failing.
    db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = 1"));
    TSchema::Upgrade(db());
    EXPECT_EQ(TSchema::InstalledVersion(db()), TSchema::Version);
    // The last step raises the library to TSchema::Version, so the steps reach the version the
    // code expects.
    EXPECT_EQ(TSchema::UpgradeSteps().last().version, TSchema::Version);
}

TEST_P(SchemaUpgradeTest, ACopyAlreadyBesideTheFileIsKept)
{
    if (engine() != TDbEngine::SQLite)
        GTEST_SKIP() << "only a local file is copied";
    // This is the name the first copy of a version-1 file takes.
    const QString first = db().params().path + QStringLiteral(".v1.bak");
    {
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier copy");
    }
    QString copy, error;
    ASSERT_TRUE(UpgradeLibrary(db(), &copy, &error)) << error.toStdString();
    // With that name taken, the copy gets ".2" appended, and the earlier file keeps its content.
    EXPECT_EQ(copy, first + QStringLiteral(".2"));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier copy"));
}

ZERDO_INSTANTIATE_ENGINES(SchemaUpgradeTest);
