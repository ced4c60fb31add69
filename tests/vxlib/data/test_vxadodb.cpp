// The component library's data unit: the text helpers' edge cases and the helpers that need the
// settings module (with one assigned for the test, on both engines).

#include "DataTestHelpers.h"
#include "ScriptedSeam.h"
#include "TestEngineDb.h"
#include "uVXADODB.h"

#include <gtest/gtest.h>


#include <functional>

using namespace Qt::StringLiterals;

namespace {

// ---------------------------------------------------------------------------------------------
// Text helpers

TEST(TextHelpers, ReplaceTextCIAlwaysEnds)
{
    // Each row gives the source, the text to find, its replacement and the expected result. "aaaa"
    // shrinks to "a" because the search restarts after each replacement ("aaa", then "aa", then
    // "a"). Yet "aXa" with "x" replaced by "xx" still ends at "axxa", and replacing "x" by "X"
    // leaves "aXa" as it is. Case is ignored only for a to z, so "ä" does not match "Ä".
    const struct {
        QString source, oldText, newText, result;
    } cases[] = {
        {u"aaaa"_s, u"aa"_s, u"a"_s, u"a"_s},                 // the search restarts after each replacement
        {u"abc"_s, u""_s, u"x"_s, u"abc"_s},                  // nothing to look for
        {u"aXa"_s, u"x"_s, u"xx"_s, u"axxa"_s},               // would grow for ever when restarting
        {u"aXa"_s, u"x"_s, u"X"_s, u"aXa"_s},
        {u"Hello hello"_s, u"HELLO"_s, u"bye"_s, u"bye bye"_s},
        {u"a,b,,c"_s, u","_s, u"\r"_s, u"a\rb\r\rc"_s},
        {u"Ää"_s, u"ä"_s, u"x"_s, u"Äx"_s},                   // only a to z ignore case
        {u"Field 字段"_s, u"field"_s, u"字段"_s, u"字段 字段"_s},
    };
    // The source is streamed after the check so that a failing row names its own input.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceTextCI(c.source, c.oldText, c.newText), c.result) << qPrintable(c.source);
}

TEST(TextHelpers, InCommaListSplitsAtCommasAndLineBreaks)
{
    // Entries split at commas, CR, LF and CR LF, and they are compared without case but with their
    // spaces. So "BMaterial, BStock" holds " BStock": "BStock" misses it while " bstock" hits it.
    // Only whole entries match, so "AB" does not contain "a", and an empty list contains nothing.
    const struct {
        QString list, item;
        bool in;
    } cases[] = {
        {u"BMaterial,BStock"_s, u"bstock"_s, true},
        {u"BMaterial, BStock"_s, u"BStock"_s, false},         // the space stays part of the entry
        {u"BMaterial, BStock"_s, u" bstock"_s, true},
        {u"A\r\nB\rC\nD"_s, u"c"_s, true},
        {u"AB"_s, u"a"_s, false},
        {u""_s, u"x"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InCommaList(c.list, c.item), c.in) << qPrintable(c.list) << " / " << qPrintable(c.item);
}

TEST(TextHelpers, TranslateDBErrorTakesTheFirstKnownText)
{
    // Some known texts replace the whole message, as in "Key violation." and "duplicate key in
    // Field Code". Others replace only their own part and keep the rest, as in "'1x' is " and the
    // column after SQLite's NOT NULL text. The last row shows that a lone "FIELD", in any case,
    // becomes 字段. The duplicate-key row contains "Field" too, yet it gets the key text, so the
    // first known text decides.
    const struct {
        QString message, result;
    } cases[] = {
        {u"Field 'Name' must have a value"_s, u"字段 'Name' 值不能为空"_s},
        {u"duplicate key in Field Code"_s, u"主键字段不得重复!"_s},
        {u"'1x' is not a valid float"_s, u"'1x' is 您输入的数字不合法"_s},
        {u"Key violation."_s, u"主键字段不得重复."_s},
        {u"'x' is not a valid date and time"_s, u"'x' 您输入的日期不合法"_s},
        {u"Dataset not in edit or insert mode"_s, u"非编辑状态不能编辑"_s},
        {u"UNIQUE constraint failed: Reader.Code"_s, u"主键字段不得重复!"_s},
        {u"NOT NULL constraint failed: Reader.Name"_s, u"值不能为空: Reader.Name"_s},
        {u"something else in a FIELD"_s, u"something else in a 字段"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateDBError(c.message), c.result) << qPrintable(c.message);
}

// ---------------------------------------------------------------------------------------------
// With a settings module

TTestSchema smallSchema()
{
    // This builds the Goods table that every VxAdoDb test starts from: Id 1 'Pen' 12.5 and Id 2
    // 'Ink' 3.
    TTestSchema s;
    s.create = [](TDbConnection& db) {
        // Only PostgreSQL gets the citext extension; IF NOT EXISTS keeps a database that already
        // has it from failing the setup.
        if (db.engine() == TDbEngine::PostgreSQL)
            db.execDirect(u"CREATE EXTENSION IF NOT EXISTS citext"_s);
        db.execDirect(u"CREATE TABLE Goods (Id INTEGER PRIMARY KEY, Name VARCHAR(20) NOT NULL, Price NUMERIC(19,4))"_s);
        db.exec(u"INSERT INTO Goods (Id, Name, Price) VALUES (1, 'Pen', 12.5)"_s);
        db.exec(u"INSERT INTO Goods (Id, Name, Price) VALUES (2, 'Ink', 3)"_s);
    };
    // Only Goods.Price is reported as money, with both names compared without case; every other
    // column stays Unknown. QueryShowsMoneyWithTwoDecimals relies on this.
    s.kinds = [](const QString& table, const QString& column) {
        if (table.compare(u"Goods"_s, Qt::CaseInsensitive) == 0 && column.compare(u"Price"_s, Qt::CaseInsensitive) == 0)
            return TColumnKind::Money;
        return TColumnKind::Unknown;
    };
    return s;
}

class VxAdoDb : public EngineDbTest {
protected:
    TTestSchema schema() const override { return smallSchema(); }
    void SetUp() override
    {
        EngineDbTest::SetUp();
        // The system and business connections are both the one test connection, so helpers that go
        // through dmDatabase see the rows smallSchema wrote. The connections are set before
        // AttachQueries, and the global is set last.
        module.SysDBConnection = &db();
        module.BusinessConnection = &db();
        module.AttachQueries();
        dmDatabase = &module;
    }
    void TearDown() override
    {
        // The global is cleared first so it never points at a module that is destroyed with the
        // fixture.
        dmDatabase = nullptr;
        EngineDbTest::TearDown();
    }
    int count(const QString& table)
    {
        // The table name is joined into the statement as it stands; the tests pass only their own
        // names.
        return db().scalar(u"SELECT COUNT(*) FROM "_s + table).toInt();
    }
    TdmDatabase module;
    // The seam records what would be shown to the operator; the tests expect it to stay empty.
    TScriptedSeam seam;
};

TEST_P(VxAdoDb, GetSQLValueGivesTheFirstRow)
{
    // These start values reveal whatever a call leaves untouched.
    QVariant v = u"untouched"_s;
    QString error = u"kept"_s;
    // The result counts the values put in v: 1 for a one-column row. With the flag set, the whole
    // first row becomes a list, and the result is 2 for Id and Name.
    EXPECT_EQ(GetSQLValue(u"SELECT Name FROM Goods WHERE Id = ?"_s, v, false, {2}, &error), 1);
    EXPECT_EQ(v.toString(), u"Ink"_s);
    EXPECT_EQ(GetSQLValue(u"SELECT Id, Name FROM Goods ORDER BY Id"_s, v, true), 2);
    ASSERT_EQ(v.toList().size(), 2);
    EXPECT_EQ(v.toList().at(0).toInt(), 1);
    EXPECT_EQ(v.toList().at(1).toString(), u"Pen"_s);
    v = u"untouched"_s;
    // No row gives 0 and leaves both v and the error text as they were.
    EXPECT_EQ(GetSQLValue(u"SELECT Name FROM Goods WHERE Id = ?"_s, v, false, {99}, &error), 0);
    EXPECT_EQ(v.toString(), u"untouched"_s);
    EXPECT_EQ(error, u"kept"_s) << "no row is no failure";

    // A failure is returned for the window to show: the engine's words, a space, the statement.
    error.clear();
    // A failing statement gives 0, and the error reads the engine's text, a space and the
    // statement. The length check proves the engine's part is not empty.
    EXPECT_EQ(GetSQLValue(u"SELECT Nothing FROM Goods"_s, v, false, {}, &error), 0);
    EXPECT_TRUE(error.endsWith(u" SELECT Nothing FROM Goods"_s)) << qPrintable(error);
    EXPECT_GT(error.size(), u" SELECT Nothing FROM Goods"_s.size());
    // With no place for the error, the failure still only returns 0.
    EXPECT_EQ(GetSQLValue(u"SELECT Nothing FROM Goods"_s, v), 0) << "without a place for the error";
    EXPECT_TRUE(seam.shown.isEmpty()) << "the helper shows nothing itself";

    dmDatabase = nullptr;   // as in the program: nothing to ask
    error.clear();
    // Without a settings module the helper returns 0 and writes no error.
    EXPECT_EQ(GetSQLValue(u"SELECT Name FROM Goods"_s, v, false, {}, &error), 0);
    EXPECT_TRUE(error.isEmpty());
}

TEST_P(VxAdoDb, TransactionHelpers)
{
    // The rollback takes back the delete, so both rows remain.
    BeginBusinessTransaction();
    db().exec(u"DELETE FROM Goods WHERE Id = 1"_s);
    RollbackBusinessTransaction();
    EXPECT_EQ(count(u"Goods"_s), 2);

    BeginBusinessTransaction();
    db().exec(u"DELETE FROM Goods WHERE Id = 1"_s);
    BeginBusinessTransaction();   // the open one is committed first
    db().exec(u"DELETE FROM Goods WHERE Id = 2"_s);
    // Only the second transaction's delete of Id 2 is taken back; the delete of Id 1 was committed
    // by the second Begin, which leaves one row.
    RollbackBusinessTransaction();
    EXPECT_EQ(count(u"Goods"_s), 1);
    RollbackBusinessTransaction();   // nothing open: nothing happens

    dmDatabase = nullptr;
    // With no settings module, Begin opens no transaction on the connection.
    BeginBusinessTransaction();
    EXPECT_FALSE(db().inTransaction());
}

TEST_P(VxAdoDb, TranslatesBothEnginesTexts)
{
    // This returns the engine's message, or an empty text when the statement succeeds.
    auto errorOf = [&](const QString& sql) {
        try {
            db().exec(sql);
        } catch (const EDbError& e) {
            return e.message();
        }
        return QString();
    };
    // Id 1 already exists, and both engines' duplicate texts translate to the same words.
    EXPECT_EQ(TranslateDBError(errorOf(u"INSERT INTO Goods (Id, Name) VALUES (1, 'Again')"_s)), u"主键字段不得重复!"_s);
    // The NOT NULL text is only checked for its Chinese part, because the column part after it
    // differs between engines.
    EXPECT_TRUE(TranslateDBError(errorOf(u"INSERT INTO Goods (Id) VALUES (7)"_s)).contains(u"值不能为空"_s));
}

// A failure is told in the program's words first, the engine's cause after them: the engine's
// own first line, without the driver's words or PostgreSQL's severity, after its meaning in
// Chinese where the program knows it.
TEST_P(VxAdoDb, AFailureIsToldInTheProgramsWordsBeforeTheEnginesCause)
{
    // This hands back the whole error. If no error comes, the test is marked failed and an empty
    // error is returned so the remaining checks still run.
    auto errorOf = [&](const QString& sql) {
        try {
            db().exec(sql);
        } catch (const EDbError& e) {
            return e;
        }
        ADD_FAILURE() << "no error: " << sql.toStdString();
        return EDbError(QString());
    };
    const bool lite = engine() == TDbEngine::SQLite;
    const QString what = u"写入货品时出错。"_s;

    const EDbError twice = errorOf(u"INSERT INTO Goods (Id, Name) VALUES (1, 'Again')"_s);
    // The cause is the engine's own first line, which differs per engine.
    EXPECT_EQ(twice.cause(), lite ? u"UNIQUE constraint failed: Goods.Id"_s : u"duplicate key value violates unique constraint \"goods_pkey\""_s);
    // The layout is what, a line break, "原因：", the translated cause, and the engine's cause in
    // full-width brackets.
    EXPECT_EQ(DbFailureMessage(what, twice), what + u"\n原因：主键字段不得重复!（"_s + twice.cause() + u"）"_s);

    // The trigger refuses Id 9 with its own text, so the cause is that text alone. With no
    // translation for it, the message carries no bracketed part.
    AddRefusingTrigger(db(), u"Goods"_s, u"不收此货"_s, u"NEW.Id = 9"_s);
    const EDbError refused = errorOf(u"INSERT INTO Goods (Id, Name) VALUES (9, 'Nine')"_s);
    EXPECT_EQ(refused.cause(), u"不收此货"_s) << refused.message().toStdString();
    // DbFailure changes only the message; kind, native code, statement and cause are carried over,
    // as the following checks compare.
    const EDbError told = DbFailure(what, refused);
    EXPECT_EQ(told.message(), what + u"\n原因：不收此货"_s);
    EXPECT_EQ(told.cause(), refused.cause());
    EXPECT_EQ(told.kind(), refused.kind());
    EXPECT_EQ(told.nativeCode(), refused.nativeCode());
    EXPECT_EQ(told.statement(), refused.statement());
    // Told again, the cause is still the engine's.
    EXPECT_EQ(DbFailure(u"再说一遍。"_s, told).message(), u"再说一遍。\n原因：不收此货"_s);
    // An error of the program's own is its own cause.
    EXPECT_EQ(DbFailureMessage(what, EDbError(u"原数据库的表“X”无法读取"_s)), what + u"\n原因：原数据库的表“X”无法读取"_s);
}

TEST_P(VxAdoDb, QueryShowsMoneyWithTwoDecimals)
{
    // Price is a Money column in smallSchema's kinds, so 12.5 is displayed as "12.50".
    TVXADOQuery q(&db());
    q.SetSQL(u"SELECT Id, Price FROM Goods ORDER BY Id"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"Price"_s)->DisplayText(), u"12.50"_s);
    q.SetDictTableName(u"Goods"_s);
    dmDatabase = nullptr;
    // Without a settings module, asking to refresh the fields leaves RefreshField false.
    q.SetRefreshField(true);   // no settings module: nothing to read
    EXPECT_FALSE(q.RefreshField());
}

TEST_P(VxAdoDb, CopyTableMakesANewTableInOneTransaction)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"Code"_s, ftString, 8);
    t.FieldDefs().Add(u"Qty"_s, ftInteger);
    t.FieldDefs().Add(u"Price"_s, ftCurrency);
    t.FieldDefs().Add(u"Day"_s, ftDate);
    t.FieldDefs().Add(u"Lent"_s, ftBoolean);
    t.FieldDefs().Add(u"Note"_s, ftMemo);
    t.FieldDefs().Add(u"Stamp"_s, ftDateTime);
    // The bytes field is not copied; the SELECT below reads every other column.
    t.FieldDefs().Add(u"Pic"_s, ftBytes, 4);   // left out
    t.Open();
    // 125000 units are read back as 12.5, so one unit is a ten-thousandth, which matches
    // NUMERIC(19,4).
    t.AppendRecord({u"A1"_s, 3, QVariant::fromValue(TMoney::fromUnits(125000)), QDate(2026, 1, 2), true, u"说明"_s,
                    QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))});
    // Only Code is given; the other fields stay null, as the check on Qty shows.
    t.AppendRecord({u"B2"_s});
    // A false result accompanies each successful copy. The name is given with spaces around it and
    // the table is found as CopyTest, and the count stays 2 on the second round, so the old table
    // is replaced rather than appended to.
    for (int round = 0; round < 2; ++round) {   // the second copy replaces the first
        EXPECT_FALSE(CopyTableToSQLServer(&t, u" CopyTest "_s));
        EXPECT_EQ(count(u"CopyTest"_s), 2);
    }
    auto q = db().exec(u"SELECT Code, Qty, Price, Day, Note, Stamp, Lent FROM CopyTest ORDER BY Code"_s);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"A1"_s);
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12.5);
    EXPECT_EQ(TDbConnection::toDate(q.value(3)), QDate(2026, 1, 2));
    EXPECT_EQ(q.value(4).toString(), u"说明"_s);
    // The stamp reads back as text with the date and time joined by a space.
    EXPECT_EQ(q.value(5).toString(), u"2026-01-02 03:04:05"_s);
    EXPECT_TRUE(TDbConnection::toBool(q.value(6)));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull(1));

    // A table name carrying a second statement produces an error rather than a copy.
    EXPECT_NE(ErrorText([&] { CopyTableToSQLServer(&t, u"Goods; DROP TABLE Goods"_s); }), u"<no error>"_s);
    // A failure half-way takes the whole copy back: the table dropped first is there again.
    TVxMemTable bad;
    bad.FieldDefs().Add(u"Code"_s, ftString, 8);
    // The copy fails after the old CopyTest has been dropped. The checks below find its 2 rows
    // back, Goods intact, and no transaction left open.
    bad.FieldDefs().Add(u"select"_s, ftInteger);   // a plain name the engines refuse as a column
    bad.Open();
    bad.AppendRecord({u"x"_s, 1});
    EXPECT_THROW(CopyTableToSQLServer(&bad, u"CopyTest"_s), EDbError);
    EXPECT_EQ(count(u"CopyTest"_s), 2);
    EXPECT_EQ(count(u"Goods"_s), 2);
    EXPECT_FALSE(db().inTransaction());
}

ZERDO_INSTANTIATE_ENGINES(VxAdoDb);

} // namespace
