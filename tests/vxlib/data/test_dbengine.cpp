// The engine services on both engines: dates, Booleans, case-insensitive text, literal LIKE
// patterns, row limits, day arithmetic, upserts, transactions and error texts; lost connections
// and their transactions, the SQLite file's settings and mode, and the database log.

#include "FixtureDb.h"
#include "PgPasswordSources.h"
#include "uDbLog.h"
#include "uMoney.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
// Parameterised fixture: each TEST_P on it runs once per engine that ZERDO_INSTANTIATE_ENGINES
// sets up, against the connection db() returns. addReader inserts one reader row and count reads
// one integer from a query.
class DialectTest : public FixtureDbTest {
protected:
    void addReader(const QString& code, const QString& name)
    {
        // Both values are bound, not spliced into the SQL, so names holding %, _, ! or quotes
        // reach the table exactly as typed, which the wildcard test relies on.
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES (?, ?)"), {code, name});
    }
    int count(const QString& sql, const QVariantList& values = {})
    {
        // QVariant::toInt gives 0 for an invalid value, so a query that returns no row reads as 0
        // here instead of failing.
        return db().scalar(sql, values).toInt();
    }
};
} // namespace

TEST_P(DialectTest, DatesHaveNoTimeOfDayAndCompareByDay)
{
    // ReturnDate is stored as d plus 30 days, 2026-03-31, the value checked further down.
    const QDate d(2026, 3, 1);
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES (?, ?, ?, ?, ?)"),
              {QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("未还"), d, d.addDays(30)});
    // The dialect supplies the placeholder text for a date parameter; it is spliced in with arg,
    // while the date itself is still bound.
    const QString eq = QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE BorrowDate = %1").arg(db().dialect().dateParam());
    EXPECT_EQ(count(eq, {d}), 1);
    // The next day must not match: the comparison is by whole day, so no time of day may leak into
    // the stored value.
    EXPECT_EQ(count(eq, {d.addDays(1)}), 0);
    // A date-time bound for a date still means the day.
    EXPECT_EQ(count(eq, {QDateTime(d, QTime(17, 45))}), 1);
    // TDbConnection::toDate turns whatever the engine hands back for a date column into a QDate.
    const QVariant back = db().scalar(QStringLiteral("SELECT ReturnDate FROM Borrowinfo"));
    EXPECT_EQ(TDbConnection::toDate(back), QDate(2026, 3, 31));
    // daysBetween(ReturnDate, param) yields the second argument minus the first, in days:
    // 2026-04-10 minus 2026-03-31 gives 10, and 2026-03-25 minus 2026-03-31 gives -6, so a
    // negative result means the bound day lies before the column's day.
    const QString days = QStringLiteral("SELECT %1 FROM Borrowinfo")
                             .arg(db().dialect().daysBetween(QStringLiteral("ReturnDate"), db().dialect().dateParam()));
    EXPECT_EQ(db().scalar(days, {QDate(2026, 4, 10)}).toInt(), 10);
    EXPECT_EQ(db().scalar(days, {QDate(2026, 3, 25)}).toInt(), -6);
}

TEST_P(DialectTest, BooleansBindAndCompare)
{
    // Row A binds true, B binds false, and C leaves IsPay out.
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, State, IsPay) VALUES ('A', '已还', ?)"), {true});
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, State, IsPay) VALUES ('B', '已还', ?)"), {false});
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, State) VALUES ('C', '已还')"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE IsPay = ?"), {true}), 1);
    // Two rows compare equal to false: B, bound as false, and C, whose IsPay was never set, so an
    // unset flag reads as false here and not as NULL.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE IsPay = ?"), {false}), 2);
    // boolLiteral gives the engine's own spelling of true for SQL written without a parameter; it
    // must pick out the same single row as the bound true.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE IsPay = %1").arg(db().dialect().boolLiteral(true))), 1);
    EXPECT_TRUE(TDbConnection::toBool(db().scalar(QStringLiteral("SELECT IsPay FROM Borrowinfo WHERE Code = 'A'"))));
    // The row inserted without IsPay also converts to false through toBool.
    EXPECT_FALSE(TDbConnection::toBool(db().scalar(QStringLiteral("SELECT IsPay FROM Borrowinfo WHERE Code = 'C'"))));
}

// The stored code is lower case; a value on either side of = matches it in other letter cases, so
// the result does not depend on the order of the operands.
TEST_P(DialectTest, TextComparesWithoutLetterCase)
{
    addReader(QStringLiteral("abc01"), QStringLiteral("Li Lei"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE Code = ?"), {QStringLiteral("ABC01")}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE ? = Code"), {QStringLiteral("Abc01")}), 1);
    // like(Name) wraps the column in the dialect's LIKE expression; the pattern is bound as a
    // value built by LikePattern from the typed text and a TLikeMode.
    const QString like = QStringLiteral("SELECT count(*) FROM Readerinfo WHERE %1").arg(db().dialect().like(QStringLiteral("Name")));
    // "LI L" as a prefix matches the stored name despite the differing case, and "lei" as a suffix
    // matches its end.
    EXPECT_EQ(count(like, {LikePattern(QStringLiteral("LI L"), TLikeMode::StartsWith)}), 1);
    EXPECT_EQ(count(like, {LikePattern(QStringLiteral("lei"), TLikeMode::EndsWith)}), 1);
}

TEST_P(DialectTest, TypedWildcardsMatchLiterally)
{
    // Pairs of names a wildcard would confuse: the first of each pair holds the character
    // literally, the second has another character in its place.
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
    // Expected rows worked through: "100%" matches only R1, not the "1000" name; "_" matches only
    // "a_b", not "axb"; "!" matches only "x!y"; the shared last character as a suffix matches R1
    // and R2; empty text with Contains matches all 5 rows.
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
    // Five readers, R0 to R4, named n0 to n4.
    for (int i = 0; i < 5; ++i)
        addReader(QStringLiteral("R%1").arg(i), QStringLiteral("n%1").arg(i));
    // limit(sql, 3) rewrites the query into the engine's own form of a row limit; reading it to
    // the end must give exactly 3 of the 5 rows.
    auto q = db().exec(db().dialect().limit(QStringLiteral("SELECT Code FROM Readerinfo ORDER BY Code"), 3));
    int rows = 0;
    while (q.next())
        ++rows;
    EXPECT_EQ(rows, 3);

    // The upsert inserts Code and Name, takes Code as the conflict key and, on a conflict, updates
    // Name only.
    const QString up = db().dialect().upsert(QStringLiteral("Readerinfo"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                             {QStringLiteral("Code")}, {QStringLiteral("Name")});
    // "r1" collides with the existing R1 because Code compares without letter case, so this
    // updates R1's name instead of adding a row.
    db().exec(up, {QStringLiteral("r1"), QStringLiteral("changed")});
    db().exec(up, {QStringLiteral("R9"), QStringLiteral("new")});
    // Worked through: 5 rows at first, one update, one new R9, 6 in all.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = 'R1'")).toString(), QStringLiteral("changed"));
    // With an empty list of columns to update, a row that conflicts is left as it is.
    const QString keep = db().dialect().upsert(QStringLiteral("Readerinfo"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                               {QStringLiteral("Code")}, {});
    // R9 exists already, so "ignored" is dropped and the name stays "new".
    db().exec(keep, {QStringLiteral("R9"), QStringLiteral("ignored")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = 'R9'")).toString(), QStringLiteral("new"));
}

TEST_P(DialectTest, TransactionRollsBackWholeAndCommitsWhole)
{
    {
        // The guard is destroyed at the end of the block without a commit, which undoes both
        // inserts.
        TTransaction tx(db());
        addReader(QStringLiteral("T1"), QStringLiteral("a"));
        addReader(QStringLiteral("T2"), QStringLiteral("b"));
        // No commit: the guard rolls back.
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 0);
    // The guard's rollback also clears the connection's transaction state.
    EXPECT_FALSE(db().inTransaction());

    try {
        TTransaction tx(db());
        addReader(QStringLiteral("T1"), QStringLiteral("a"));
        // This code equals T1 but for letter case, so the unique key rejects it and exec throws
        // before commit is reached.
        addReader(QStringLiteral("t1"), QStringLiteral("duplicate in another case"));
        tx.commit();
        FAIL() << "the duplicate code was accepted";
    } catch (const EDbError& e) {
        // While the exception unwinds, the guard rolls back and undoes T1 as well, which the count
        // below checks.
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 0);

    {
        TTransaction tx(db());
        addReader(QStringLiteral("T3"), QStringLiteral("c"));
        tx.commit();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 1);
    // outer stays open until the end of the test, when its destructor rolls it back.
    TTransaction outer(db());
    // A second guard on a connection already inside a transaction throws, so transactions do not
    // nest.
    EXPECT_THROW(TTransaction inner(db()), EDbError);
}

TEST_P(DialectTest, EngineErrorTextReachesTheCaller)
{
    try {
        db().exec(QStringLiteral("SELECT * FROM NoSuchTable"));
        FAIL();
    } catch (const EDbError& e) {
        // The engine's own message names the missing table; case is ignored because an engine may
        // fold the identifier.
        EXPECT_TRUE(e.message().contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive)) << e.what();
        // statement() carries the SQL exactly as the caller passed it.
        EXPECT_EQ(e.statement(), QStringLiteral("SELECT * FROM NoSuchTable"));
    }
}

TEST_P(DialectTest, MoneyKeepsFourDecimals)
{
    // moneyParam is the dialect's placeholder for a money value; the TMoney is bound wrapped in a
    // QVariant.
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, State, ExceedFund) VALUES ('M', '已还', %1)").arg(db().dialect().moneyParam()),
              {QVariant::fromValue(TMoney::fromUnits(123456))});
    // Worked through: 123456 units read back unchanged, and adding 0.0001 in SQL gives 123457, so
    // one unit is a ten-thousandth and four decimals survive both the round trip and arithmetic
    // done in the database.
    EXPECT_EQ(TMoney::fromVariant(db().scalar(QStringLiteral("SELECT ExceedFund FROM Borrowinfo"))).units(), 123456);
    EXPECT_EQ(TMoney::fromVariant(db().scalar(QStringLiteral("SELECT sum(ExceedFund) + 0.0001 FROM Borrowinfo"))).units(), 123457);
}

TEST_P(DialectTest, SameValueIsNullSafeAndExact)
{
    // One row: Rcode 'Ab', BorrowDate 2026-03-01, ExceedDay 0.1 + 0.2, ExceedFund 1234 units and
    // IsPay true; ReturnDate and RenewTimes are not given.
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ExceedDay, ExceedFund, IsPay) "
                             "VALUES ('S1', 'Ab', '未还', %1, ?, %2, ?)")
                  .arg(db().dialect().dateParam(), db().dialect().moneyParam()),
              {QDate(2026, 3, 1), 0.1 + 0.2, QVariant::fromValue(TMoney::fromUnits(1234)), true});
    const TDbDialect& d = db().dialect();
    // True when sameValue(column, kind) holds for the bound value on the single row.
    auto same = [&](const char* column, TColumnKind kind, const QVariant& value) {
        const QString sql = QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE %1").arg(d.sameValue(QString::fromLatin1(column), kind));
        return count(sql, {value}) == 1;
    };
    EXPECT_TRUE(same("Rcode", TColumnKind::Text, QStringLiteral("Ab")));
    // Unlike = on text, which ignores case, sameValue on Text is exact: 'AB' differs from 'Ab'.
    EXPECT_FALSE(same("Rcode", TColumnKind::Text, QStringLiteral("AB")));
    // A null value does not match a column holding text, while a null column does match a null
    // value below: the test is null-safe in both directions.
    EXPECT_FALSE(same("Rcode", TColumnKind::Text, QVariant()));
    EXPECT_TRUE(same("ReturnDate", TColumnKind::Date, QVariant()));
    EXPECT_TRUE(same("BorrowDate", TColumnKind::Date, QDate(2026, 3, 1)));
    EXPECT_FALSE(same("BorrowDate", TColumnKind::Date, QDate(2026, 3, 2)));
    EXPECT_TRUE(same("ExceedFund", TColumnKind::Money, QVariant::fromValue(TMoney::fromUnits(1234))));
    EXPECT_FALSE(same("ExceedFund", TColumnKind::Money, QVariant::fromValue(TMoney::fromUnits(1235))));
    // 0.1 + 0.2 as a double is not 0.3, and sameValue on Double compares exactly, so only the sum
    // stored first matches.
    EXPECT_TRUE(same("ExceedDay", TColumnKind::Double, 0.1 + 0.2));
    EXPECT_FALSE(same("ExceedDay", TColumnKind::Double, 0.3));
    EXPECT_TRUE(same("IsPay", TColumnKind::Bool, true));
    EXPECT_FALSE(same("IsPay", TColumnKind::Bool, false));
    // RenewTimes was never set, yet it matches 0 and not null, so the row holds 0 there.
    EXPECT_TRUE(same("RenewTimes", TColumnKind::Integer, 0));
    EXPECT_FALSE(same("RenewTimes", TColumnKind::Integer, QVariant()));
}

// Runs every DialectTest TEST_P, including those defined further down, on each engine.
ZERDO_INSTANTIATE_ENGINES(DialectTest);

// The connection's cache of prepared statements.
namespace {
// The same helpers as DialectTest under another name, so the cache tests form their own suite and
// instantiation.
class StatementCacheTest : public DialectTest {};
} // namespace

TEST_P(StatementCacheTest, ARunAgainPreparesNothingAndTakesItsNewValues)
{
    addReader(QStringLiteral("R1"), QStringLiteral("Li"));
    addReader(QStringLiteral("R2"), QStringLiteral("Wang"));
    // One SQL text run with three bound codes; only its first run should prepare it.
    const QString byCode = QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = ?");
    EXPECT_EQ(db().scalar(byCode, {QStringLiteral("R1")}).toString(), QStringLiteral("Li"));
    // Taken after both inserts and the first select, so every statement used below has been
    // prepared once already.
    const int prepared = db().preparedCount();
    EXPECT_EQ(db().scalar(byCode, {QStringLiteral("R2")}).toString(), QStringLiteral("Wang"));
    // No reader R3 yet: scalar returns an invalid QVariant for an empty result, and the reused
    // statement does not hand back the previous run's R2 row.
    EXPECT_FALSE(db().scalar(byCode, {QStringLiteral("R3")}).isValid());
    addReader(QStringLiteral("R3"), QStringLiteral("Zhao"));
    EXPECT_EQ(db().scalar(byCode, {QStringLiteral("R3")}).toString(), QStringLiteral("Zhao"));
    // The insert was prepared for the first two readers already.
    EXPECT_EQ(db().preparedCount(), prepared);
}

TEST_P(StatementCacheTest, AnOuterReadOfTheSameStatementIsNotDisturbed)
{
    if (engine() == TDbEngine::PostgreSQL)
        GTEST_SKIP() << "Qt's PostgreSQL driver reads a forward-only result row by row: any other statement ends an "
                        "unfinished read, cached or not";
    for (const char* code : {"R1", "R2", "R3"})
        addReader(QString::fromLatin1(code), QStringLiteral("n") + QString::fromLatin1(code));
    const QString all = QStringLiteral("SELECT Code FROM Readerinfo WHERE Code >= ? ORDER BY Code");
    // outer stays in the middle of its rows while inner runs the same SQL text, so inner must get
    // a query of its own instead of rerunning the one outer is reading.
    auto outer = db().exec(all, {QStringLiteral("R1")});
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.value(0).toString(), QStringLiteral("R1"));
    {
        // Starting at R3, inner sees one row only.
        auto inner = db().exec(all, {QStringLiteral("R3")});
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.value(0).toString(), QStringLiteral("R3"));
        EXPECT_FALSE(inner.next());
    }
    QStringList rest;
    while (outer.next())
        rest << outer.value(0).toString();
    // outer goes on from where it stopped: R2 and R3 after the R1 it read before inner ran.
    EXPECT_EQ(rest, (QStringList{QStringLiteral("R2"), QStringLiteral("R3")}));
}

// A result read only partly and then dropped must not keep the connection on an old view of
// the database: a SQLite statement left in the middle of its rows holds a read transaction.
TEST_P(StatementCacheTest, APartlyReadResultDoesNotHideWhatAnotherWorkstationCommits)
{
    addReader(QStringLiteral("R1"), QStringLiteral("Li"));
    addReader(QStringLiteral("R2"), QStringLiteral("Wang"));
    {
        // One row of the two is read, then q goes out of scope with its result unfinished.
        auto q = db().exec(QStringLiteral("SELECT Code FROM Readerinfo ORDER BY Code"));
        ASSERT_TRUE(q.next());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 2);
    // A second connection to the same database, standing for another workstation; it commits R3 in
    // its own transaction.
    const std::unique_ptr<TDbConnection> other = testDb().openAnother();
    {
        TTransaction tx(*other);
        other->exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES (?, ?)"), {QStringLiteral("R3"), QStringLiteral("Zhao")});
        tx.commit();
    }
    // This connection now sees the third row, so the dropped result left no old read view behind.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 3);
    // And this connection can still write after the other one did.
    TTransaction tx(db());
    addReader(QStringLiteral("R4"), QStringLiteral("Qian"));
    tx.commit();
}

TEST_P(StatementCacheTest, ASchemaChangeEmptiesTheCache)
{
    // execDirect runs the CREATE on the connection directly: a table Id, A with a single row.
    db().execDirect(QStringLiteral("CREATE TABLE CacheProbe (Id INTEGER PRIMARY KEY, A INTEGER)"));
    db().exec(QStringLiteral("INSERT INTO CacheProbe (Id, A) VALUES (?, ?)"), {1, 10});
    const QString star = QStringLiteral("SELECT * FROM CacheProbe");
    // SELECT * over two columns is now in the cache.
    EXPECT_EQ(db().exec(star).record().count(), 2);
    // Through the schema entry point and through an ordinary statement.
    db().execDirect(QStringLiteral("ALTER TABLE CacheProbe ADD COLUMN B INTEGER"));
    {
        auto q = db().exec(star);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.record().count(), 3);
    }
    // PostgreSQL prepares no schema statement: there they go through execDirect only.
    if (engine() == TDbEngine::SQLite) {
        db().exec(QStringLiteral("ALTER TABLE CacheProbe ADD COLUMN C INTEGER"));
        auto q = db().exec(star);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.record().count(), 4);
        // The columns are Id, A, B, C, so index 1 is A, still 10 from the insert.
        EXPECT_EQ(q.value(1).toInt(), 10);
    }
}

TEST_P(StatementCacheTest, TheCacheKeepsABoundedNumberOfStatements)
{
    // Each i gives a distinct SQL text and so a distinct cache entry.
    auto probe = [&](int i) { db().scalar(QStringLiteral("SELECT %1").arg(i)); };
    // i runs from 0 to StatementCacheSize inclusive: one statement more than the cache holds, so
    // "SELECT 0", the first, is pushed out.
    for (int i = 0; i <= TDbConnection::StatementCacheSize; ++i)
        probe(i);
    const int prepared = db().preparedCount();
    probe(TDbConnection::StatementCacheSize);   // the newest is kept
    EXPECT_EQ(db().preparedCount(), prepared);
    // The evicted first statement must be prepared again: one more than before.
    probe(0);                                   // the oldest went
    EXPECT_EQ(db().preparedCount(), prepared + 1);
}

ZERDO_INSTANTIATE_ENGINES(StatementCacheTest);

// ---------------------------------------------------------------------------------------------
// Error kinds, lost connections, the SQLite file and the log.

namespace {
// Message prefixes the lost-connection tests compare with startsWith: kLost for a plain loss,
// kReconnectFailed when a reopen fails, kTransactionLost for a statement after its transaction was
// lost.
const QString kLost = QStringLiteral("与数据库的连接已断开：");
const QString kReconnectFailed = QStringLiteral("与数据库的连接已断开，重新连接失败：");
const QString kTransactionLost = QStringLiteral("与数据库的连接已断开，本次操作已撤销，没有保存任何数据！");

// The warnings of the database log while it lives.
class TDbLogCapture {
public:
    // The constructor saves the handler it replaces and the destructor puts it back; s_current
    // lets the static handler reach this instance, so one capture is meant to be alive at a time.
    TDbLogCapture() : m_previous(qInstallMessageHandler(&handler)) { s_current = this; }
    ~TDbLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Texts of the warnings caught, in the order they were logged.
    QStringList warnings;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Only warnings of the database log's category are kept; any other message reaching the
        // handler while a capture lives is neither kept nor passed on to the previous handler.
        if (s_current && type == QtWarningMsg && context.category && qstrcmp(context.category, lcDb().categoryName()) == 0)
            s_current->warnings << text;
    }
    // An inline static member, so it needs no separate definition outside the class.
    static inline TDbLogCapture* s_current = nullptr;
    QtMessageHandler m_previous;
};

// The statement must fail with a lost connection whose message begins with `prefix`.
template <typename F>
void ExpectLost(F&& statement, const QString& prefix, const char* where)
{
    // An empty prefix lets any message pass, as QString::startsWith is true for an empty string,
    // so passing QString() checks the error kind only.
    try {
        statement();
        ADD_FAILURE() << where << ": no error";
    } catch (const EDbError& e) {
        // where names the step in each failure, since one test may call this helper for several
        // steps.
        EXPECT_EQ(e.kind(), TDbErrorKind::ConnectionLost) << where << ": " << e.what();
        EXPECT_TRUE(e.message().startsWith(prefix)) << where << ": " << e.what();
    }
}

// Takes the database away under a working connection: PostgreSQL ends its backend (and with
// `hide` renames the database, so that it cannot be opened again); SQLite renames the file.
class ConnectionLossTest : public DialectTest {
protected:
    // On SQLite the file is renamed to path.away and marked hidden whatever hide says. On
    // PostgreSQL the connection's backend id is read and an admin connection to the server ends
    // that backend; with hide the database is also renamed to name_away, so a reopen fails as
    // well.
    void cut(bool hide = false)
    {
        if (engine() == TDbEngine::SQLite) {
            ASSERT_TRUE(QFile::rename(db().params().path, db().params().path + QStringLiteral(".away")));
            m_hidden = true;
            return;
        }
        // Read through the connection under test; if that connection was left lost, this read can
        // first open it again.
        const int pid = db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        TDbConnection admin;
        ASSERT_TRUE(admin.open(TTestDb::PgServerParams()));
        // Waits until the backend has ended: nothing races the next statement.
        ASSERT_TRUE(TDbConnection::toBool(admin.scalar(QStringLiteral("SELECT pg_terminate_backend(?, 10000)"), {pid})));
        // Without hide nothing is left to undo, so m_hidden stays false and mend does nothing.
        if (hide) {
            admin.execDirect(QStringLiteral("ALTER DATABASE %1 RENAME TO %1_away").arg(db().params().database));
            m_hidden = true;
        }
    }
    // Undoes cut by putting the file or database name back. The flag is cleared first, so a second
    // call, from TearDown after a test called mend itself, does nothing.
    void mend()
    {
        if (!m_hidden)
            return;
        m_hidden = false;
        if (engine() == TDbEngine::SQLite) {
            ASSERT_TRUE(QFile::rename(db().params().path + QStringLiteral(".away"), db().params().path));
            return;
        }
        TDbConnection admin;
        ASSERT_TRUE(admin.open(TTestDb::PgServerParams()));
        admin.execDirect(QStringLiteral("ALTER DATABASE %1_away RENAME TO %1").arg(db().params().database));
    }
    void TearDown() override
    {
        // Runs before the base TearDown, so the fixture's cleanup finds the file or database under
        // its own name even when the test stopped mid-way.
        mend();
        DialectTest::TearDown();
    }

private:
    // Set by cut when something was renamed and must be named back.
    bool m_hidden = false;
};
} // namespace

TEST_P(ConnectionLossTest, TheNextStatementAfterTheLossOpensTheConnectionAgain)
{
    // One reader, then a cached count and a statement the test holds itself, all made on the
    // connection about to be lost.
    addReader(QStringLiteral("R1"), QStringLiteral("Li"));
    // A cached statement of the lost connection is prepared again on the new one.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 1);
    // A statement held across the reconnect.
    QSqlQuery held = db().prepare(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = ?"));
    db().execPrepared(held, {QStringLiteral("R1")});

    // On PostgreSQL the database is not hidden, so it stays reachable for the reconnect that
    // follows.
    cut();
    // A write that meets the loss fails, whatever the engine (a read may be run again on
    // PostgreSQL, below).
    ExpectLost([&] { addReader(QStringLiteral("R9"), QStringLiteral("Zhao")); },
               engine() == TDbEngine::SQLite ? QStringLiteral("数据库文件已被删除或移走：") : kLost, "first statement");
    // Lost but still open: the connection object keeps its state until a later statement reopens
    // it.
    EXPECT_TRUE(db().isLost());
    EXPECT_TRUE(db().isOpen());
    // Puts the SQLite file back; on PostgreSQL there is nothing to undo.
    mend();

    // This read reopens the connection; a reconnectCount of 1 shows a single reopen, so the
    // failing write above made none.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 1);
    EXPECT_FALSE(db().isLost());
    EXPECT_EQ(db().reconnectCount(), 1);
    // The held query runs again on the new connection without the test preparing it anew.
    db().execPrepared(held, {QStringLiteral("R1")});
    ASSERT_TRUE(held.next());
    EXPECT_EQ(held.value(0).toString(), QStringLiteral("Li"));
    // The connection is whole again: transactions work as before.
    {
        TTransaction tx(db());
        addReader(QStringLiteral("R2"), QStringLiteral("Wang"));
        tx.commit();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 2);
}

TEST_P(ConnectionLossTest, ATransactionOpenAtTheLossFailsWholeAndCommitsNothing)
{
    // The four points at which an open transaction can first meet the loss: a write, a read, the
    // commit, or only the guard's destructor.
    enum class Seen { ByAStatement, ByARead, ByTheCommit, ByTheGuardOnly };
    for (Seen seen : {Seen::ByAStatement, Seen::ByARead, Seen::ByTheCommit, Seen::ByTheGuardOnly}) {
        SCOPED_TRACE(int(seen));
        {
            TTransaction tx(db());
            // T1 is written inside the transaction before the loss, so the final count of 0 shows
            // it never reached the database.
            addReader(QStringLiteral("T1"), QStringLiteral("a"));
            cut();
            // Taken after cut, whose own read may already have reopened a connection.
            const int reconnects = db().reconnectCount();
            if (seen == Seen::ByAStatement || seen == Seen::ByARead) {
                // A read of the transaction is not run again on a new connection either: it would
                // not see what the transaction wrote.
                if (seen == Seen::ByARead)
                    ExpectLost([&] { count(QStringLiteral("SELECT count(*) FROM Readerinfo")); }, QString(), "read");
                else
                    ExpectLost([&] { addReader(QStringLiteral("T2"), QStringLiteral("b")); }, QString(), "statement");
                // Never run outside the transaction that was lost, and never opened again inside it.
                ExpectLost([&] { addReader(QStringLiteral("T3"), QStringLiteral("c")); }, kTransactionLost, "next statement");
                // Neither failed statement opened the connection again while the lost transaction
                // was still open.
                EXPECT_EQ(db().reconnectCount(), reconnects);
            }
            // Except in the last case, the commit after the loss fails too; its prefix is not
            // checked.
            if (seen != Seen::ByTheGuardOnly)
                ExpectLost([&] { tx.commit(); }, QString(), "commit");
            // The guard ends the transaction without throwing.
        }
        // The guard's destructor clears the transaction state even though the connection it began
        // on is gone.
        EXPECT_FALSE(db().inTransaction());
        mend();
        // This read reopens, and T1 is not there.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 0);
    }
    // After all four rounds a new transaction commits normally: one row.
    TTransaction tx(db());
    addReader(QStringLiteral("T4"), QStringLiteral("d"));
    tx.commit();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 1);
}

TEST_P(ConnectionLossTest, AReopenThatFailsSaysSoAndTheNextStatementTriesAgain)
{
    addReader(QStringLiteral("R1"), QStringLiteral("Li"));
    // With hide the PostgreSQL database is renamed too, so a reopen fails on both engines.
    cut(true);
    // The first statement meets the loss itself; its prefix is not checked.
    ExpectLost([&] { count(QStringLiteral("SELECT count(*) FROM Readerinfo")); }, QString(), "first statement");
    // Each further attempt tries to reopen and fails with kReconnectFailed, so one failed reopen
    // does not stop the next try.
    for (int attempt = 0; attempt < 2; ++attempt)
        ExpectLost([&] { count(QStringLiteral("SELECT count(*) FROM Readerinfo")); }, kReconnectFailed, "reopen");
    // Beginning a transaction also tries to reopen and fails the same way.
    ExpectLost([&] { TTransaction tx(db()); }, kReconnectFailed, "transaction begin");
    EXPECT_TRUE(db().isOpen());
    mend();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 1);
    // Only the reopen that succeeded after mend counts; the failed attempts do not.
    EXPECT_EQ(db().reconnectCount(), 1);
}

TEST_P(ConnectionLossTest, AReadOnAConnectionTheServerClosedWhileIdleIsRunAgainOnANewOne)
{
    if (engine() == TDbEngine::SQLite)
        GTEST_SKIP() << "a SQLite file has no server to close the connection";
    addReader(QStringLiteral("R1"), QStringLiteral("Li"));
    const QString byCode = QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = ?");
    QSqlQuery held = db().prepare(byCode);
    db().execPrepared(held, {QStringLiteral("R1")});
    // The held query and the cached count are both prepared on the first connection.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 1);
    // Every way a read reaches the server: a statement the cache holds from the old connection,
    // one never run, one its caller holds, one its caller prepares and runs (the datasets), and
    // the begin of a save's transaction, whose write then runs once.
    struct Case {
        const char* what;
        std::function<QString()> read;
        QString expected;
    };
    // Shared by two cases: the never-run read raises it to 1 and puts it into the SQL, so its text
    // is new to the cache; the save raises it to 2 and inserts reader S2.
    int fresh = 0;
    const Case cases[] = {
        {"cached", [&] { return QString::number(count(QStringLiteral("SELECT count(*) FROM Readerinfo"))); }, QStringLiteral("1")},
        {"never run", [&] { return db().scalar(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = ? AND %1 = %1").arg(++fresh),
                                               {QStringLiteral("R1")}).toString(); },
         QStringLiteral("Li")},
        {"held", [&] {
             db().execPrepared(held, {QStringLiteral("R1")});
             return held.next() ? held.value(0).toString() : QString();
         },
         QStringLiteral("Li")},
        {"prepared by its caller", [&] {
             QSqlQuery q = db().prepare(byCode, false);
             db().execPrepared(q, {QStringLiteral("R1")});
             return q.next() ? q.value(0).toString() : QString();
         },
         QStringLiteral("Li")},
        {"a save's begin", [&] {
             // The begin meets the closed connection; after the reopen the transaction runs and
             // its insert runs once, which the count of 1 'Sun' row checks.
             TTransaction tx(db());
             addReader(QStringLiteral("S%1").arg(++fresh), QStringLiteral("Sun"));
             tx.commit();
             return QString::number(count(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE Name = 'Sun'")));
         },
         QStringLiteral("1")},
    };
    // In each case cut ends the backend, then the read must return its expected value on a new
    // connection with exactly one more reconnect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int reconnects = db().reconnectCount();
        cut();
        try {
            EXPECT_EQ(c.read(), c.expected);
        } catch (const EDbError& e) {
            // Any EDbError fails the case: a read after an idle loss is run again, not reported.
            ADD_FAILURE() << e.what();
        }
        EXPECT_FALSE(db().isLost());
        EXPECT_EQ(db().reconnectCount(), reconnects + 1);
    }
}

TEST_P(ConnectionLossTest, AWriteOnAConnectionTheServerClosedFailsAndIsNeverRunAgain)
{
    if (engine() == TDbEngine::SQLite)
        GTEST_SKIP() << "a SQLite file has no server to close the connection";
    addReader(QStringLiteral("R1"), QStringLiteral("Li"));
    const QString bump = QStringLiteral("UPDATE Readerinfo SET Times = Times + 1 WHERE Code = ?");
    db().exec(bump, {QStringLiteral("R1")});
    // Prepared on the first connection and reused across every cut below.
    QSqlQuery held = db().prepare(bump);
    // A cached write, a write never run, a write its caller holds: each fails as it met the
    // loss, without opening the connection again; the statement after it does.
    const std::function<void()> writes[] = {
        [&] { db().exec(bump, {QStringLiteral("R1")}); },
        [&] { addReader(QStringLiteral("R2"), QStringLiteral("Wang")); },
        [&] { db().execPrepared(held, {QStringLiteral("R1")}); },
    };
    // For each write the backend is ended, then the write must fail with kLost, reconnect nothing
    // and leave the connection lost.
    for (const auto& write : writes) {
        cut();
        // Read after cut, whose backend-id read may reopen the connection the previous write left
        // lost.
        const int reconnects = db().reconnectCount();
        ExpectLost(write, kLost, "write");
        EXPECT_TRUE(db().isLost());
        EXPECT_EQ(db().reconnectCount(), reconnects);
    }
    // Nothing was written twice, nor once: the one increment from before.
    EXPECT_EQ(count(QStringLiteral("SELECT Times FROM Readerinfo WHERE Code = 'R1'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 1);
    // The reads above opened the connection again.
    EXPECT_FALSE(db().isLost());
}

ZERDO_INSTANTIATE_ENGINES(ConnectionLossTest);

// Each case builds a new SQLite database with the fixture schema, commits R0, then removes, moves
// or replaces the file under the open connection.
TEST(SqliteFile, RemovedMovedOrReplacedUnderTheProgramGivesAClearError)
{
    enum class Fate { Removed, Moved, Replaced };
    struct Case {
        Fate fate;
        QString reopenText;
    };
    const Case cases[] = {
        {Fate::Removed, QStringLiteral("database file not found")},
        {Fate::Moved, QStringLiteral("database file not found")},
        {Fate::Replaced, QStringLiteral("not a database")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fate));
        TTestDb lib(TDbEngine::SQLite, FixtureSchema());
        TDbConnection& db = lib.conn();
        const QString path = db.params().path;
        const QString moved = path + QStringLiteral(".moved");
        // Committed, and still in the journal only.
        db.exec(QStringLiteral("INSERT INTO Readerinfo (Code) VALUES (?)"), {QStringLiteral("R0")});
        // Moved renames the file; Removed and Replaced delete it, and Replaced then writes a new
        // file at the same path.
        if (c.fate == Fate::Moved) {
            ASSERT_TRUE(QFile::rename(path, moved));
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }
        if (c.fate == Fate::Replaced) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // 31 bytes of text repeated 200 times: 6200 bytes at the path, which SQLite rejects as
            // not a database.
            f.write(QByteArray("this is no database, only text.").repeated(200));
        }
        // A write would otherwise go on into the old file without any error.
        ExpectLost([&] { db.exec(QStringLiteral("INSERT INTO Readerinfo (Code) VALUES (?)"), {QStringLiteral("R1")}); },
                   QStringLiteral("数据库文件已被删除或移走：") + path, "write");
        try {
            // A read then tries to reopen, which fails with kReconnectFailed and the SQLite error
            // of that fate.
            db.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo"));
            ADD_FAILURE() << "the reopen succeeded";
        } catch (const EDbError& e) {
            EXPECT_TRUE(e.message().startsWith(kReconnectFailed)) << e.what();
            EXPECT_TRUE(e.message().contains(c.reopenText)) << e.what();
        }
        if (c.fate == Fate::Moved) {
            // The moved file took its committed work along, and nothing of the failed write.
            TDbConnection other;
            TDbParams p;
            p.path = moved;
            // p gives only the path; the moved file must hold R0 alone, without R1.
            ASSERT_TRUE(other.open(p));
            EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM Readerinfo")).toInt(), 1);
        }
    }
}

// A file made through Qt's SQLite driver alone has journal mode delete; opened through
// TDbConnection it must report WAL and synchronous FULL.
TEST(SqliteFile, EveryOpenSetsTheWalJournalAndFullSynchronisation)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("plain.dat"));
    {
        // A file made without either setting: a rollback journal, normal synchronisation.
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        plain.setDatabaseName(path);
        ASSERT_TRUE(plain.open());
        QSqlQuery q(plain);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        ASSERT_EQ(q.value(0).toString(), QStringLiteral("delete"));
        // Releases the query before the connection closes: Qt's removeDatabase expects no query or
        // database handle on that connection to be alive, which is also why the block is scoped.
        q = QSqlQuery();
        plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));

    TDbConnection db;
    TDbParams p;
    p.path = path;
    ASSERT_TRUE(db.open(p));
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);   // FULL
}

TEST(SqliteFile, TheProcessSettingsHoldThoughAFileIsOpenedAnotherWayFirst)
{
    // A benchmark or the backup opening a file through Qt or SQLite's own interface before the
    // program's first connection: SQLite would refuse its process settings from then on.
    QTemporaryDir dir;
    {
        // Opens and closes a file through Qt's SQLite driver before any TDbConnection in this
        // test.
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
        plain.setDatabaseName(QDir(dir.path()).filePath(QStringLiteral("first.dat")));
        ASSERT_TRUE(plain.open());
        plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
    // Both must still report success after the plain open above.
    EXPECT_TRUE(SqliteProcessConfigured());
    EXPECT_TRUE(ConfigureSqliteProcess());
}

TEST(SqliteFile, ANewDatabaseAndItsSideFilesAreTheOwnersOnly)
{
    // Three umasks: none, the common 022, and 0277, under which a file could only be read by its
    // owner; each must yield 0600 files.
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("new.dat"));
        // The umask is changed only around createSqlite and restored before the ASSERT, so a
        // failing ASSERT cannot leave the process with the test's mask.
        const mode_t previous = ::umask(mask);
        TDbConnection db;
        const bool created = db.createSqlite(path);
        ::umask(previous);
        ASSERT_TRUE(created);
        // A table and a write make SQLite create the -wal and -shm side files, whose modes are
        // checked too.
        db.execDirect(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {1});
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st), 0) << suffix;
            // Only the permission bits are compared: 0600, read and write for the owner alone.
            EXPECT_EQ(st.st_mode & 0777, mode_t(0600)) << suffix;
        }
        // Never over an existing file.
        TDbConnection other;
        QString error;
        // createSqlite refuses a path that exists and says so through error.
        EXPECT_FALSE(other.createSqlite(path, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("exists"))) << error.toStdString();
    }
}

// ClassifyDbError maps an engine, an error code and a text to a TDbErrorKind. The table shows that
// the engine decides how text is read: "server closed the connection" with no code is Other on
// SQLite but ConnectionLost on PostgreSQL, and 08P01 is Other though 08006 is ConnectionLost.
TEST(DbErrors, KindsFollowTheEnginesCodes)
{
    struct Case {
        TDbEngine engine;
        const char* code;
        const char* text;
        TDbErrorKind kind;
    };
    // The low byte of a SQLite extended code is its primary code: 517 carries 5 and is Busy like
    // it, while 1032 carries 8 yet is a lost connection, not ReadOnly.
    const Case cases[] = {
        {TDbEngine::SQLite, "5", "database is locked", TDbErrorKind::Busy},
        {TDbEngine::SQLite, "517", "", TDbErrorKind::Busy},                  // BUSY_SNAPSHOT
        {TDbEngine::SQLite, "8", "", TDbErrorKind::ReadOnly},
        {TDbEngine::SQLite, "1032", "", TDbErrorKind::ConnectionLost},       // READONLY_DBMOVED
        {TDbEngine::SQLite, "13", "", TDbErrorKind::DiskFull},
        {TDbEngine::SQLite, "14", "", TDbErrorKind::ConnectionLost},
        {TDbEngine::SQLite, "266", "", TDbErrorKind::ConnectionLost},        // IOERR_READ
        {TDbEngine::SQLite, "2067", "UNIQUE constraint failed", TDbErrorKind::Other},
        {TDbEngine::SQLite, "", "server closed the connection", TDbErrorKind::Other},
        {TDbEngine::PostgreSQL, "55P03", "", TDbErrorKind::Busy},
        {TDbEngine::PostgreSQL, "40P01", "", TDbErrorKind::Busy},
        {TDbEngine::PostgreSQL, "25006", "", TDbErrorKind::ReadOnly},
        {TDbEngine::PostgreSQL, "53100", "", TDbErrorKind::DiskFull},
        {TDbEngine::PostgreSQL, "57P01", "terminating connection due to administrator command", TDbErrorKind::ConnectionLost},
        {TDbEngine::PostgreSQL, "57P02", "", TDbErrorKind::ConnectionLost},
        {TDbEngine::PostgreSQL, "08006", "", TDbErrorKind::ConnectionLost},
        {TDbEngine::PostgreSQL, "08P01", "bind message supplies 1 parameters", TDbErrorKind::Other},
        {TDbEngine::PostgreSQL, "23505", "duplicate key value", TDbErrorKind::Other},
        {TDbEngine::PostgreSQL, "", "server closed the connection unexpectedly", TDbErrorKind::ConnectionLost},
        {TDbEngine::PostgreSQL, "", "no connection to the server", TDbErrorKind::ConnectionLost},
    };
    // Engine name, code and text go into the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyDbError(c.engine, QString::fromLatin1(c.code), QString::fromLatin1(c.text)), c.kind)
            << DbEngineName(c.engine).toStdString() << " " << c.code << " " << c.text;
}

// The first insert succeeds before the capture begins, so only the second, a duplicate, can be
// logged.
TEST_P(DialectTest, AFailingStatementLogsOneLineWithoutItsValues)
{
    const QString sql = QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES (?, ?)");
    const QString code = QStringLiteral("绑定值R1");
    const QString name = QStringLiteral("王秘密");
    db().exec(sql, {code, name});
    TDbLogCapture log;
    try {
        db().exec(sql, {code, name});
        FAIL() << "the duplicate code was accepted";
    } catch (const EDbError& e) {
        // Exactly one warning, holding the engine's unique error, the first line of the message
        // with simplified spacing and the SQL, but neither bound value.
        ASSERT_EQ(log.warnings.size(), 1) << log.warnings.join(u'\n').toStdString();
        const QString line = log.warnings.first();
        EXPECT_TRUE(line.contains(QStringLiteral("unique"), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_TRUE(line.contains(e.message().section(u'\n', 0, 0).simplified())) << line.toStdString();
        EXPECT_TRUE(line.contains(sql)) << line.toStdString();
        EXPECT_FALSE(line.contains(code)) << line.toStdString();
        EXPECT_FALSE(line.contains(name)) << line.toStdString();
    }
}

TEST_P(DialectTest, TextTheDatabaseCannotStoreIsRefusedBeforeAnythingRuns)
{
    const QString insert = QStringLiteral("INSERT INTO Readerinfo (Code, Name) VALUES (?, ?)");
    const QChar nul(u'\0');
    // Four texts that cannot be stored: a NUL inside, a NUL alone, a lone high surrogate at the
    // end and a lone low surrogate at the start.
    const QString bad[] = {
        QStringLiteral("王") + nul + QStringLiteral("五"),   // a NUL pasted in
        QString(nul),
        QStringLiteral("a") + QChar(0xD83D),                // half of a pair, at the end
        QString(QChar(0xDE00)) + QStringLiteral("b"),       // the other half alone
    };
    // Prepared once outside the loop, for the execPrepared way.
    QSqlQuery held = db().prepare(insert);
    for (const QString& name : bad) {
        // Traces the length in code points.
        SCOPED_TRACE(name.toUcs4().size());
        const int transactions = db().transactionCount();
        TDbLogCapture log;
        // way 0 runs the insert through exec, way 1 through the held query, way 2 binds the text
        // in a read; each must throw BadText with UnstorableTextMessage.
        for (int way = 0; way < 3; ++way) {
            try {
                if (way == 0)
                    db().exec(insert, {QStringLiteral("R1"), name});
                else if (way == 1)
                    db().execPrepared(held, {QStringLiteral("R1"), name});
                else
                    db().scalar(QStringLiteral("SELECT count(*) FROM Readerinfo WHERE Name = ?"), {name});
                ADD_FAILURE() << "way " << way << ": accepted";
            } catch (const EDbError& e) {
                EXPECT_EQ(e.kind(), TDbErrorKind::BadText) << way;
                EXPECT_EQ(e.message(), UnstorableTextMessage()) << way;
            }
        }
        // One warning per refused way, so 3.
        EXPECT_EQ(log.warnings.size(), 3);
        // No transaction was begun for any refused statement.
        EXPECT_EQ(db().transactionCount(), transactions);
    }
    // None of the refused inserts stored a row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Readerinfo")), 0);
    // The connection goes on; characters beyond the first plane (a pair) and every other
    // control character are stored and read back as they were.
    const QString whole = QStringLiteral("𠀋😀\t\x01王");
    db().exec(insert, {QStringLiteral("R2"), whole});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM Readerinfo WHERE Code = 'R2'")).toString(), whole);
}

TEST(DbLog, ARefusedConnectionLogsOneLineWithoutThePassword)
{
    // One to three refused opens: a SQLite path in an empty folder, and with a PostgreSQL server
    // at hand also a wrong password and the same parameters on port 1.
    QTemporaryDir dir;
    TDbParams missing;
    missing.path = QDir(dir.path()).filePath(QStringLiteral("none.dat"));
    std::vector<TDbParams> cases{missing};
    if (TTestDb::PgAvailable()) {
        // A wrong password with the characters a connection string must quote, and a server
        // that is not there.
        TDbParams wrong = TTestDb::PgServerParams();
        wrong.password = QStringLiteral("Geh'eim\\ 口令-7731");
        TDbParams nobody = wrong;
        nobody.port = 1;
        cases.push_back(wrong);
        cases.push_back(nobody);
    } else if (TTestDb::PgRequired()) {
        FAIL() << "the PostgreSQL test cluster is required";
    }
    for (const TDbParams& p : cases) {
        SCOPED_TRACE(p.port);
        TDbLogCapture log;
        TDbConnection db;
        QString error;
        EXPECT_FALSE(db.open(p, &error));
        ASSERT_EQ(log.warnings.size(), 1) << log.warnings.join(u'\n').toStdString();
        // The warning holds the first line of the returned error, with simplified spacing.
        EXPECT_TRUE(log.warnings.first().contains(error.section(u'\n', 0, 0).simplified())) << log.warnings.first().toStdString();
        if (!p.password.isEmpty()) {
            EXPECT_FALSE(log.warnings.first().contains(p.password)) << log.warnings.first().toStdString();
            // A fragment of the password is checked too, so a quoted or escaped copy of it would
            // be caught as well.
            EXPECT_FALSE(log.warnings.first().contains(QStringLiteral("口令"))) << log.warnings.first().toStdString();
            EXPECT_FALSE(error.contains(p.password)) << error.toStdString();
        }
    }
}

namespace {
// A password file at `path` holding `lines`, with the permissions of `mode` (its owner's, its
// group's and others' bits, as chmod takes them).
void WritePasswordFile(const QString& path, const QByteArray& lines, mode_t mode)
{
    QFile f(path);
    // ASSERT in a void helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(lines) == lines.size());
    f.close();
    // chmod after writing sets exactly this mode whatever the umask was.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QString PassedOverSentence(const QString& path)
{
    // Begins with a newline, so it stands on its own line after the refusal; %1 is the path, used
    // twice.
    return QStringLiteral("\n密码文件 %1 没有被读取：本人以外的用户也可以访问它，PostgreSQL 不读取这样的密码文件。"
                          "请将它的权限改为只有本人可读写（chmod 600 %1）。")
        .arg(path);
}
}   // namespace

// libpq passes over a password file that anyone but its owner has some access to, and says so
// only on standard error, in English: the refusal that names the password file among the places
// to give the password says, in Chinese, that the file was passed over and why. The file is the
// one PGPASSFILE names, else .pgpass in the home folder.
TEST(DbConnection, ThePasswordRefusalSaysAPasswordFileOthersCanReadWasPassedOver)
{
    // No connection is made: PassedOverPasswordFile and NoServerPasswordMessage are called
    // directly with these parameters.
    TDbParams server;
    server.engine = TDbEngine::PostgreSQL;
    server.host = QStringLiteral("db.local");
    server.port = 6543;
    server.user = QStringLiteral("desk");
    // The refusal for this host, port and user without a passwordSetting; a passed-over file
    // appends PassedOverSentence to it.
    const QString refusal =
        QStringLiteral("数据库服务器 db.local:6543 要求用户 desk 的密码，请在以下之一给出：环境变量 PGPASSWORD、"
                       "PostgreSQL 的密码文件（~/.pgpass，或 PGPASSFILE 所指的文件）。");
    QTemporaryDir home;
    const QString dotFile = QDir(home.path()).filePath(QStringLiteral(".pgpass"));
    const QString named = QDir(home.path()).filePath(QStringLiteral("named pgpass"));
    struct Case {
        const char* what;
        bool viaEnvironment;   // PGPASSFILE names the file; else it is ~/.pgpass
        mode_t mode;           // 0: no file
        bool passedOver;
    };
    // Any bit for group or others, even write only as in 0602, gets the file passed over; 0600 and
    // 0400 have owner bits only.
    const Case cases[] = {
        {"readable by others", true, 0644, true},
        {"readable by its group", true, 0640, true},
        {"writable by others only", true, 0602, true},
        {"its owner's only", true, 0600, false},
        {"read-only, its owner's", true, 0400, false},
        {"none", true, 0, false},
        {"~/.pgpass readable by others", false, 0644, true},
        {"~/.pgpass its owner's", false, 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both candidate files are removed each round, so only this case's file exists.
        QFile::remove(dotFile);
        QFile::remove(named);
        const QString file = c.viaEnvironment ? named : dotFile;
        if (c.mode != 0)
            WritePasswordFile(file, "db.local:6543:*:desk:secret\n", c.mode);
        // HOME points at the temporary folder, so ~/.pgpass is dotFile; PGPASSFILE names the other
        // file, or is given std::nullopt in the ~/.pgpass cases.
        const TEnvScope homeScope("HOME", QFile::encodeName(home.path()));
        const TEnvScope fileScope("PGPASSFILE", c.viaEnvironment ? std::optional<QByteArray>(QFile::encodeName(named))
                                                                 : std::nullopt);
        // The path of the passed-over file, or a null QString when none was passed over.
        EXPECT_EQ(PassedOverPasswordFile(), c.passedOver ? file : QString());
        EXPECT_EQ(NoServerPasswordMessage(server), refusal + (c.passedOver ? PassedOverSentence(file) : QString()));
    }
    // A folder is no password file; libpq passes it over, but not for its access.
    QDir(home.path()).mkdir(QStringLiteral("folder"));
    const TEnvScope fileScope("PGPASSFILE", QFile::encodeName(QDir(home.path()).filePath(QStringLiteral("folder"))));
    // The folder is passed over, yet no sentence is added to the refusal.
    EXPECT_EQ(NoServerPasswordMessage(server), refusal);
}

// The same with the server's own refusal: libpq, too, passes over the file that holds the right
// password.
TEST(DbConnection, APasswordFileOthersCanReadIsPassedOverByTheServersClient)
{
    ZERDO_PG_CLUSTER_ONLY();
    const TDbParams server = TTestDb::PgServerParams();
    for (const mode_t mode : {mode_t(0644), mode_t(0600)}) {
        SCOPED_TRACE(mode);
        // Only the owner-only file is read, so only 0600 opens.
        const bool open = mode == 0600;
        const TPgPasswordSources sources(std::nullopt);
        // The file holds the right password for the server, yet at 0644 the open must fail.
        WritePasswordFile(sources.passwordFile(), TPgPasswordSources::Line(server, server.password), mode);
        TDbParams p = server;
        p.password.clear();
        TDbLogCapture log;
        TDbConnection db;
        QString error;
        EXPECT_EQ(db.open(p, &error), open) << error.toStdString();
        if (open)
            continue;
        // A passed-over file leaves no password, so the refusal is a missing password and ends
        // with the sentence naming the file.
        EXPECT_TRUE(db.passwordMissing());
        EXPECT_TRUE(error.endsWith(PassedOverSentence(sources.passwordFile()))) << error.toStdString();
    }
}

// A PostgreSQL password is the one the parameters give; without one libpq takes PGPASSWORD, else
// the password file's entry for the server. A server that asks for one none of them has is
// refused with the places a password may be given, the caller's own setting first; the log
// keeps libpq's words. A wrong password is a plain refusal.
TEST(DbConnection, AServerPasswordComesFromTheParametersTheEnvironmentOrThePasswordFile)
{
    ZERDO_PG_CLUSTER_ONLY();
    const TDbParams server = TTestDb::PgServerParams();
    const QString right = server.password;
    ASSERT_FALSE(right.isEmpty()) << "the test cluster asks for a password";
    const QByteArray wrong("not-the-password");
    struct Case {
        const char* what;
        QString given;
        std::optional<QByteArray> env;
        QString inFile;   // null: no password file
        bool opens;
        bool missing;
    };
    // Precedence worked through: a given password wins over a wrong PGPASSWORD; a wrong PGPASSWORD
    // wins over a right file entry, so that case fails as a plain refusal; only with none anywhere
    // is passwordMissing true.
    const Case cases[] = {
        {"given", right, std::nullopt, {}, true, false},
        {"given, before the environment", right, wrong, {}, true, false},
        {"PGPASSWORD", {}, right.toUtf8(), {}, true, false},
        {"the password file", {}, std::nullopt, right, true, false},
        {"PGPASSWORD before the password file", {}, wrong, right, false, false},
        {"a wrong password", QString::fromLatin1(wrong), std::nullopt, {}, false, false},
        {"none anywhere", {}, std::nullopt, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The environment and password file of this case: c.env, plus a file line only when
        // c.inFile is not null.
        const TPgPasswordSources sources(c.env,
                                         c.inFile.isNull() ? QByteArray() : TPgPasswordSources::Line(server, c.inFile));
        TDbParams p = server;
        p.password = c.given;
        // The name of the caller's own setting, listed first in a missing-password refusal.
        p.passwordSetting = QStringLiteral("设置中的密码");
        TDbLogCapture log;
        TDbConnection db;
        QString error;
        EXPECT_EQ(db.open(p, &error), c.opens) << error.toStdString();
        EXPECT_EQ(db.isOpen(), c.opens);
        EXPECT_EQ(db.passwordMissing(), c.missing);
        if (c.opens) {
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
            continue;
        }
        // One log line per failed open, never holding the right password.
        ASSERT_EQ(log.warnings.size(), 1);
        EXPECT_FALSE(log.warnings.first().contains(right));
        if (!c.missing) {
            // A wrong password gives no list of places: the error lacks 密码, which the
            // missing-password message contains.
            EXPECT_FALSE(error.contains(QStringLiteral("密码"))) << error.toStdString();
            continue;
        }
        EXPECT_EQ(error,
                  QStringLiteral(
                      "数据库服务器 %1:%2 要求用户 %3 的密码，请在以下之一给出：设置中的密码、环境变量 PGPASSWORD、"
                      "PostgreSQL 的密码文件（~/.pgpass，或 PGPASSFILE 所指的文件）。")
                      .arg(server.host)
                      .arg(server.port)
                      .arg(server.user));
        // The log keeps libpq's own English words.
        EXPECT_TRUE(log.warnings.first().contains(QStringLiteral("no password supplied")))
            << log.warnings.first().toStdString();
        // The next open starts afresh.
        p.password = right;
        EXPECT_TRUE(db.open(p));
        EXPECT_FALSE(db.passwordMissing());
    }
    // A caller without a setting of its own is told of the environment and the password file.
    TDbParams bare = server;
    bare.password.clear();
    EXPECT_TRUE(
        NoServerPasswordMessage(bare).contains(QStringLiteral("给出：环境变量 PGPASSWORD、PostgreSQL 的密码文件")))
        << NoServerPasswordMessage(bare).toStdString();
}
