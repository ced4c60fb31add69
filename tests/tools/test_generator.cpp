// The synthetic library is consistent: item states, borrowers and reader counters agree with
// the loans, and every ISBN carries a valid check digit.

#include "TestDb.h"
#include "uLibraryGen.h"

namespace {
class GeneratorTest : public DbTest {};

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
    TGenOptions o;
    o.books = 3000;
    o.magazines = 200;
    o.readers = 300;
    o.publishers = 30;
    o.loans = 6000;
    o.magazineLoans = 300;
    o.openShare = 0.05;
    o.reservations = 40;
    o.businessDate = QDate(2026, 12, 12);
    TLibraryGenerator(db(), o).Run();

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

TEST(Generator, IsbnCheckDigits)
{
    EXPECT_EQ(TLibraryGenerator::Isbn13(730215435ULL), QStringLiteral("9787302154358"));
    EXPECT_EQ(TLibraryGenerator::Isbn10Of(QStringLiteral("9787302154358")), QStringLiteral("730215435X"));
    EXPECT_EQ(TLibraryGenerator::Isbn10Of(QStringLiteral("9780306406157")), QStringLiteral("0306406152"));
}

ZERDO_INSTANTIATE_ENGINES(GeneratorTest);
