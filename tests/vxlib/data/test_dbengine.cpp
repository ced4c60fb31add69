// The engine services on both engines: dates, Booleans, case-insensitive text, literal LIKE
// patterns, row limits, day arithmetic, upserts, transactions and error texts.

#include "FixtureDb.h"
#include "uMoney.h"

#include <QSqlRecord>

namespace {
class DialectTest : public FixtureDbTest {
protected:
    void addReader(const QString& code, const QString& name)
    {
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES (?, ?)"), {code, name});
    }
    int count(const QString& sql, const QVariantList& values = {})
    {
        return db().scalar(sql, values).toInt();
    }
};
} // namespace

TEST_P(DialectTest, DatesHaveNoTimeOfDayAndCompareByDay)
{
    const QDate d(2026, 3, 1);
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES (?, ?, ?, ?, ?)"),
              {QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("未还"), d, d.addDays(30)});
    const QString eq = QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE BorrowDate = %1").arg(db().dialect().dateParam());
    EXPECT_EQ(count(eq, {d}), 1);
    EXPECT_EQ(count(eq, {d.addDays(1)}), 0);
    // A date-time bound for a date still means the day.
    EXPECT_EQ(count(eq, {QDateTime(d, QTime(17, 45))}), 1);
    const QVariant back = db().scalar(QStringLiteral("SELECT ReturnDate FROM Borrowinfo"));
    EXPECT_EQ(TDbConnection::toDate(back), QDate(2026, 3, 31));
    const QString days = QStringLiteral("SELECT %1 FROM Borrowinfo")
                             .arg(db().dialect().daysBetween(QStringLiteral("ReturnDate"), db().dialect().dateParam()));
    EXPECT_EQ(db().scalar(days, {QDate(2026, 4, 10)}).toInt(), 10);
    EXPECT_EQ(db().scalar(days, {QDate(2026, 3, 25)}).toInt(), -6);
}

TEST_P(DialectTest, BooleansBindAndCompare)
{
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, State, IsPay) VALUES ('A', '已还', ?)"), {true});
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, State, IsPay) VALUES ('B', '已还', ?)"), {false});
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, State) VALUES ('C', '已还')"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE IsPay = ?"), {true}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE IsPay = ?"), {false}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE IsPay = %1").arg(db().dialect().boolLiteral(true))), 1);
    EXPECT_TRUE(TDbConnection::toBool(db().scalar(QStringLiteral("SELECT IsPay FROM Borrowinfo WHERE Code = 'A'"))));
    EXPECT_FALSE(TDbConnection::toBool(db().scalar(QStringLiteral("SELECT IsPay FROM Borrowinfo WHERE Code = 'C'"))));
}

TEST_P(DialectTest, TextComparesWithoutLetterCase)
{
    addReader(QStringLiteral("abc01"), QStringLiteral("Li Lei"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE Code = ?"), {QStringLiteral("ABC01")}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE ? = Code"), {QStringLiteral("Abc01")}), 1);
    const QString like = QStringLiteral("SELECT count(*) FROM Readerinfo WHERE %1").arg(db().dialect().like(QStringLiteral("Name")));
    EXPECT_EQ(count(like, {LikePattern(QStringLiteral("LI L"), TLikeMode::StartsWith)}), 1);
    EXPECT_EQ(count(like, {LikePattern(QStringLiteral("lei"), TLikeMode::EndsWith)}), 1);
}

TEST_P(DialectTest, TypedWildcardsMatchLiterally)
{
    addReader(QStringLiteral("R1"), QStringLiteral("100%纯"));
    addReader(QStringLiteral("R2"), QStringLiteral("1000纯"));
    addReader(QStringLiteral("R3"), QStringLiteral("a_b"));
    addReader(QStringLiteral("R4"), QStringLiteral("axb"));
    addReader(QStringLiteral("R5"), QStringLiteral("x!y"));
    const QString like = QStringLiteral("SELECT count(*) FROM Readerinfo WHERE %1").arg(db().dialect().like(QStringLiteral("Name")));
    struct Case {
        QString typed;
        TLikeMode mode;
        int rows;
    };
    const Case cases[] = {
        {QStringLiteral("100%"), TLikeMode::Contains, 1},   {QStringLiteral("_"), TLikeMode::Contains, 1},
        {QStringLiteral("a_b"), TLikeMode::Exact, 1},       {QStringLiteral("!"), TLikeMode::Contains, 1},
        {QStringLiteral("纯"), TLikeMode::EndsWith, 2},     {QString(), TLikeMode::Contains, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count(like, {LikePattern(c.typed, c.mode)}), c.rows) << c.typed.toStdString();
}

TEST_P(DialectTest, RowLimitAndUpsert)
{
    for (int i = 0; i < 5; ++i)
        addReader(QStringLiteral("R%1").arg(i), QStringLiteral("n%1").arg(i));
    QSqlQuery q = db().exec(db().dialect().limit(QStringLiteral("SELECT Code FROM Readerinfo ORDER BY Code"), 3));
    int rows = 0;
    while (q.next())
        ++rows;
    EXPECT_EQ(rows, 3);

    const QString up = db().dialect().upsert(QStringLiteral("Readerinfo"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                             {QStringLiteral("Code")}, {QStringLiteral("Name")});
    db().exec(up, {QStringLiteral("r1"), QStringLiteral("changed")});
    db().exec(up, {QStringLiteral("R9"), QStringLiteral("new")});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = 'R1'")).toString(), QStringLiteral("changed"));
    const QString keep = db().dialect().upsert(QStringLiteral("Readerinfo"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                               {QStringLiteral("Code")}, {});
    db().exec(keep, {QStringLiteral("R9"), QStringLiteral("ignored")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = 'R9'")).toString(), QStringLiteral("new"));
}

TEST_P(DialectTest, TransactionRollsBackWholeAndCommitsWhole)
{
    {
        TTransaction tx(db());
        addReader(QStringLiteral("T1"), QStringLiteral("a"));
        addReader(QStringLiteral("T2"), QStringLiteral("b"));
        // No commit: the guard rolls back.
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 0);
    EXPECT_FALSE(db().inTransaction());

    try {
        TTransaction tx(db());
        addReader(QStringLiteral("T1"), QStringLiteral("a"));
        addReader(QStringLiteral("t1"), QStringLiteral("duplicate in another case"));
        tx.commit();
        FAIL() << "the duplicate code was accepted";
    } catch (const EDbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 0);

    {
        TTransaction tx(db());
        addReader(QStringLiteral("T3"), QStringLiteral("c"));
        tx.commit();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 1);
    TTransaction outer(db());
    EXPECT_THROW(TTransaction inner(db()), EDbError);
}

TEST_P(DialectTest, EngineErrorTextReachesTheCaller)
{
    try {
        db().exec(QStringLiteral("SELECT * FROM NoSuchTable"));
        FAIL();
    } catch (const EDbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive)) << e.what();
        EXPECT_EQ(e.statement(), QStringLiteral("SELECT * FROM NoSuchTable"));
    }
}

TEST_P(DialectTest, MoneyKeepsFourDecimals)
{
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, State, ExceedFund) VALUES ('M', '已还', %1)").arg(db().dialect().moneyParam()),
              {QVariant::fromValue(TMoney::fromUnits(123456))});
    EXPECT_EQ(TMoney::fromVariant(db().scalar(QStringLiteral("SELECT ExceedFund FROM Borrowinfo"))).units(), 123456);
    EXPECT_EQ(TMoney::fromVariant(db().scalar(QStringLiteral("SELECT sum(ExceedFund) + 0.0001 FROM Borrowinfo"))).units(), 123457);
}

TEST_P(DialectTest, SameValueIsNullSafeAndExact)
{
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ExceedDay, ExceedFund, IsPay) "
                             "VALUES ('S1', 'Ab', '未还', %1, ?, %2, ?)")
                  .arg(db().dialect().dateParam(), db().dialect().moneyParam()),
              {QDate(2026, 3, 1), 0.1 + 0.2, QVariant::fromValue(TMoney::fromUnits(1234)), true});
    const TDbDialect& d = db().dialect();
    auto same = [&](const char* column, TColumnKind kind, const QVariant& value) {
        const QString sql = QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE %1").arg(d.sameValue(QString::fromLatin1(column), kind));
        return count(sql, {value}) == 1;
    };
    EXPECT_TRUE(same("Rcode", TColumnKind::Text, QStringLiteral("Ab")));
    EXPECT_FALSE(same("Rcode", TColumnKind::Text, QStringLiteral("AB")));
    EXPECT_FALSE(same("Rcode", TColumnKind::Text, QVariant()));
    EXPECT_TRUE(same("ReturnDate", TColumnKind::Date, QVariant()));
    EXPECT_TRUE(same("BorrowDate", TColumnKind::Date, QDate(2026, 3, 1)));
    EXPECT_FALSE(same("BorrowDate", TColumnKind::Date, QDate(2026, 3, 2)));
    EXPECT_TRUE(same("ExceedFund", TColumnKind::Money, QVariant::fromValue(TMoney::fromUnits(1234))));
    EXPECT_FALSE(same("ExceedFund", TColumnKind::Money, QVariant::fromValue(TMoney::fromUnits(1235))));
    EXPECT_TRUE(same("ExceedDay", TColumnKind::Double, 0.1 + 0.2));
    EXPECT_FALSE(same("ExceedDay", TColumnKind::Double, 0.3));
    EXPECT_TRUE(same("IsPay", TColumnKind::Bool, true));
    EXPECT_FALSE(same("IsPay", TColumnKind::Bool, false));
    EXPECT_TRUE(same("RenewTimes", TColumnKind::Integer, 0));
    EXPECT_FALSE(same("RenewTimes", TColumnKind::Integer, QVariant()));
}

ZERDO_INSTANTIATE_ENGINES(DialectTest);
