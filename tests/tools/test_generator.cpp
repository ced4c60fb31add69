// The synthetic library is consistent: item states, borrowers and reader counters agree with
// the loans, and every ISBN carries a valid check digit. Its bulk load stores every row as the
// program's bound statements store it.

#include "TestDb.h"
#include "uBulkLoad.h"
#include "uLibraryGen.h"

#include <QSqlRecord>

#include <climits>

namespace {
class GeneratorTest : public DbTest {};

// A small library of `books` copies: a tenth as many readers, twice as many loans, 5% of them open.
TGenOptions smallLibrary(int books)
{
    TGenOptions o;
    o.books = books;
    o.magazines = books / 15;
    o.readers = books / 10;
    o.publishers = books / 100;
    o.loans = 2 * books;
    o.magazineLoans = books / 10;
    o.openShare = 0.05;
    o.reservations = books / 75;
    o.businessDate = QDate(2026, 12, 12);
    return o;
}

// Every value of a row as the engine gives it back: its type and its text.
QStringList rowsOf(TDbConnection& db, const QString& sql)
{
    QStringList rows;
    for (auto q = db.exec(sql); q.next();) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            values << (v.isNull() ? QStringLiteral("NULL") : QString::fromLatin1(v.typeName()) + u':' + v.toString());
        }
        rows << values.join(u'|');
    }
    return rows;
}

// What a library holds: every table's rows (in key order where rows have no other order), the
// indexes built after a load, the statistics (SQLite) and the key sequences (PostgreSQL).
QStringList contentOf(TDbConnection& db)
{
    QStringList out;
    const bool lite = db.engine() == TDbEngine::SQLite;
    QStringList tables;
    for (auto q = db.exec(lite ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")
                               : QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1"));
         q.next();)
        tables << q.value(0).toString();
    for (const QString& t : std::as_const(tables)) {
        QStringList rows = rowsOf(db, QStringLiteral("SELECT * FROM %1").arg(t));
        rows.sort();
        out << t + QStringLiteral(": ") + QString::number(rows.size()) << rows;
    }
    for (const TDeferredIndex& ix : DeferredIndexes(db))
        out << ix.name + u' ' + ix.create;
    if (!lite)
        out << rowsOf(db, QStringLiteral("SELECT sequencename, last_value FROM pg_sequences ORDER BY 1"));
    return out;
}

bool validIsbn(QString s)
{
    s.remove(u'-');
    if (s.size() == 13) {
        int sum = 0;
        for (int i = 0; i < 13; ++i)
            sum += s[i].digitValue() * (i % 2 ? 3 : 1);
        return sum % 10 == 0;
    }
    if (s.size() == 10) {
        int sum = 0;
        for (int i = 0; i < 10; ++i)
            sum += (i == 9 && s[i] == u'X' ? 10 : s[i].digitValue()) * (10 - i);
        return sum % 11 == 0;
    }
    return false;
}
} // namespace

TEST_P(GeneratorTest, FillsAConsistentLibrary)
{
    TLibraryGenerator(db(), smallLibrary(3000)).Run();

    auto n = [&](const char* sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); };
    EXPECT_EQ(n("SELECT count(*) FROM Bookinfo"), 3000);
    EXPECT_EQ(n("SELECT count(*) FROM Readerinfo"), 300);
    EXPECT_EQ(n("SELECT count(*) FROM Borrowinfo WHERE State <> '预约'"), 6000);
    EXPECT_EQ(n("SELECT count(*) FROM Borrowinfo WHERE State = '未还'"), 300);
    EXPECT_EQ(n("SELECT count(*) FROM Borrowinfo WHERE State = '预约'"), 40);
    EXPECT_GT(n("SELECT count(*) FROM Borrowinfo WHERE State = '已还' AND ExceedFund > 0"), 0);
    EXPECT_GT(n("SELECT count(*) FROM Borrowinfo WHERE State = '未还' AND ReturnDate < '2026-12-12'"), 0);
    // Every book on loan has exactly its open loan and its borrower's name.
    EXPECT_EQ(n("SELECT count(*) FROM Bookinfo WHERE IsOut = '外借'"), 300);
    EXPECT_EQ(n("SELECT count(*) FROM Bookinfo k JOIN Borrowinfo b ON b.Code = k.Code AND b.State = '未还' "
                "JOIN Readerinfo r ON r.Code = b.Rcode WHERE k.IsOut = '外借' AND k.Borrowman = r.Name"), 300);
    // Reader and item counters match the loans.
    EXPECT_EQ(n("SELECT count(*) FROM Readerinfo r WHERE BookQty <> "
                "(SELECT count(*) FROM Borrowinfo b WHERE b.Rcode = r.Code AND b.State = '未还')"), 0);
    EXPECT_EQ(n("SELECT count(*) FROM Bookinfo k WHERE Times <> "
                "(SELECT count(*) FROM Borrowinfo b WHERE b.Code = k.Code AND b.State <> '预约')"), 0);
    // Reservations wait for items that are out, never for the borrower's own.
    EXPECT_EQ(n("SELECT count(*) FROM Borrowinfo v JOIN Borrowinfo b ON b.Code = v.Code AND b.State = '未还' "
                "WHERE v.State = '预约' AND v.Rcode = b.Rcode"), 0);
    EXPECT_EQ(n("SELECT count(*) FROM Borrowinfo v JOIN Bookinfo k ON k.Code = v.Code "
                "WHERE v.State = '预约' AND (k.IsOut IS NULL OR k.IsOut <> '外借')"), 0);

    auto q = db().exec(QStringLiteral("SELECT BookIsbn FROM Bookinfo"));
    int bad = 0, isbn10 = 0;
    while (q.next()) {
        const QString s = q.value(0).toString();
        bad += validIsbn(s) ? 0 : 1;
        isbn10 += QString(s).remove(u'-').size() == 10 ? 1 : 0;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(isbn10, 0);
}

// The generator's bulk load and the reference path through the program's bound statements
// leave the same library behind: every row, index, statistic and key sequence.
TEST_P(GeneratorTest, BulkLoadWritesWhatTheBoundStatementsWrite)
{
    TGenOptions o = smallLibrary(300);
    TLibraryGenerator(db(), o).Run();
    TTestDb reference(engine(), LibrarySchema());
    o.boundStatements = true;
    TLibraryGenerator(reference.conn(), o).Run();

    const QStringList bulk = contentOf(db()), bound = contentOf(reference.conn());
    EXPECT_GT(bulk.size(), 4000);
    ASSERT_EQ(bulk.size(), bound.size());
    for (qsizetype i = 0; i < bulk.size(); ++i)
        ASSERT_EQ(bulk[i], bound[i]) << "line " << i;
}

// Value by value: nulls, empty and escaped texts, the limits of numbers, dates, money as text and
// as a number, Booleans, in the columns of a loan.
TEST_P(GeneratorTest, BulkLoadStoresEachValueAsABoundStatement)
{
    const QStringList columns{QStringLiteral("Code"), QStringLiteral("Rcode"), QStringLiteral("State"), QStringLiteral("BorrowDate"),
                              QStringLiteral("ReturnDate"), QStringLiteral("RenewTimes"), QStringLiteral("ExceedDay"),
                              QStringLiteral("ExceedFund"), QStringLiteral("IsPay"), QStringLiteral("Operator")};
    const QList<QVariantList> cases{
        {QStringLiteral("B1"), QString(), QStringLiteral(""), QDate(2026, 1, 2), QDate(), 0, 0.1, QStringLiteral("1.5"), true,
         QStringLiteral("管理员")},
        {QStringLiteral("tab\there"), QStringLiteral("new\nline"), QStringLiteral("\\N\\"), QDate(1999, 12, 31),
         QDate(2000, 2, 29), INT_MAX, 123456789.125, QStringLiteral("12.3456"), false, QStringLiteral("'quoted' \r\n中文")},
        {QStringLiteral("\\N"), QStringLiteral("back\\slash\\N"), QStringLiteral("未还"), QDate(1, 1, 1), QDate(9999, 12, 31), INT_MIN + 1,
         -0.5, 2.5, false, QString()},
        {QStringLiteral("B4"), QStringLiteral("R4"), QStringLiteral("已还"), QDate(2026, 12, 12), QDate(2026, 12, 13),
         qlonglong(42), 1e-7, 0.0, true, QStringLiteral(" ")},
    };
    const QString select = QStringLiteral("SELECT %1 FROM Borrowinfo ORDER BY Id").arg(columns.join(u','));
    auto load = [&](TBulkLoad::TPath path) {
        db().execDirect(QStringLiteral("DELETE FROM Borrowinfo"));
        TBulkLoad b(db(), path, QStringLiteral("Borrowinfo"), columns);
        for (const QVariantList& row : cases)
            b.add(row);
        b.finish();
        return rowsOf(db(), select);
    };
    const QStringList bulk = load(TBulkLoad::TPath::Bulk);
    ASSERT_EQ(bulk.size(), cases.size());
    EXPECT_EQ(bulk, load(TBulkLoad::TPath::Statements));
}

// A load given up (a row the table refuses, or no finish) leaves none of its rows.
TEST_P(GeneratorTest, BulkLoadGivenUpLeavesNothing)
{
    const QStringList columns{QStringLiteral("Code"), QStringLiteral("Name")};
    {
        TBulkLoad b(db(), TBulkLoad::TPath::Bulk, QStringLiteral("Bookinfo"), columns);
        b.add({QStringLiteral("B1"), QStringLiteral("一")});
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt(), 0);
    EXPECT_THROW(
        {
            TBulkLoad b(db(), TBulkLoad::TPath::Bulk, QStringLiteral("Bookinfo"), columns);
            b.add({QStringLiteral("B1"), QStringLiteral("一")});
            b.add({QStringLiteral("b1"), QStringLiteral("二")});   // the same code in another letter case
            b.finish();
        },
        EDbError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt(), 0);
    TBulkLoad b(db(), TBulkLoad::TPath::Bulk, QStringLiteral("Bookinfo"), columns);
    b.add({QStringLiteral("B1"), QStringLiteral("一")});
    b.finish();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Bookinfo")).toInt(), 1);
}

TEST(Generator, IsbnCheckDigits)
{
    EXPECT_EQ(TLibraryGenerator::Isbn13(730215435ULL), QStringLiteral("9787302154358"));
    EXPECT_EQ(TLibraryGenerator::Isbn10Of(QStringLiteral("9787302154358")), QStringLiteral("730215435X"));
    EXPECT_EQ(TLibraryGenerator::Isbn10Of(QStringLiteral("9780306406157")), QStringLiteral("0306406152"));
}

ZERDO_INSTANTIATE_ENGINES(GeneratorTest);
