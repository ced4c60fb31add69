// The reading order of the large tables' names and titles on both engines: the order ICU's
// collation for Chinese gives, kept by the database through every write, made by the upgrade
// for an earlier library, made again for another collator; on SQLite a file the plain sqlite3
// library still reads and checks.

#include "TestDb.h"
#include "uOrderKeys.h"
#include "uSchema.h"

#include <QCollator>
#include <QFile>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Names with the characters the common-character order put wrong, among common ones, Latin
// letters in either case, digits and mixed texts. "ADAM" comes before "adam", which the order
// puts first: a collator blind to letter case would leave them as they were written.
const QStringList kNames{u"张伟"_s, u"王婧"_s, u"赵琦"_s, u"李昊"_s, u"周玥"_s, u"阿姨"_s,   u"蔡超怡"_s, u"蔡超志"_s,
                         u"Zoe"_s,  u"ADAM"_s, u"adam"_s, u"10号"_s, u"3号"_s,  u"数据库"_s, u"Li婧"_s,   u"婧"_s,
                         u"张"_s,   u"琦"_s,   u"昊"_s,   u"玥"_s,   u"怡"_s,   u"安娜"_s};

// The names in the order Qt's collator (over ICU, locale "zh") gives them.
QStringList icuOrder(QStringList names)
{
    const QCollator zh{QLocale(QLocale::Chinese, QLocale::China)};
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return zh.compare(a, b) < 0; });
    return names;
}

class OrderKeysTest : public DbTest {
protected:
    bool lite() const { return engine() == TDbEngine::SQLite; }

    // The library as version 8 left it: no stored keys, triggers or indexes of the order, and on
    // PostgreSQL no collation.
    void makeVersionEight()
    {
        if (lite()) {
            TOrderKeys::DropTriggers(db());
            for (const TOrderedColumn& c : TOrderKeys::Columns()) {
                db().execDirect(u"DROP INDEX ix_%1_%2_order"_s.arg(c.table.toLower(), c.column.toLower()));
                db().execDirect(u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(c.table, ReadingKeyColumn(c.column)));
            }
            db().execDirect(u"DROP TABLE OrderKeyInfo"_s);
        } else {
            for (const TOrderedColumn& c : TOrderKeys::Columns())
                db().execDirect(u"DROP INDEX ix_%1_%2_order"_s.arg(c.table.toLower(), c.column.toLower()));
            db().execDirect(u"DROP COLLATION %1"_s.arg(TDbDialect::ReadingCollation));
        }
        db().exec(u"UPDATE SchemaInfo SET Version = 8"_s);
    }

    void addBooks(const QString& table, const QStringList& names)
    {
        TTransaction tx(db());
        int n = db().scalar(u"SELECT count(*) FROM %1"_s.arg(table)).toInt();
        for (const QString& name : names) {
            ++n;
            if (table == u"BookinfoPre")
                db().exec(u"INSERT INTO BookinfoPre (Name, Writer, Publisher) VALUES (?, ?, ?)"_s, {name, name, name});
            else if (table == u"Readerinfo")
                db().exec(u"INSERT INTO Readerinfo (Code, Name) VALUES (?, ?)"_s, {u"R%1"_s.arg(n), name});
            else
                db().exec(u"INSERT INTO %1 (Code, Name, Writer, Publisher) VALUES (?, ?, ?, ?)"_s.arg(table),
                          {u"C%1"_s.arg(n), name, name, name});
        }
        tx.commit();
    }

    // A column's texts in the order the database gives them: the stored key (SQLite) or the
    // collated text (PostgreSQL), then the Id.
    QStringList ordered(const TOrderedColumn& c)
    {
        const QString by = lite() ? ReadingKeyColumn(c.column) : db().dialect().readingKey(c.column);
        QStringList out;
        for (auto q = db().exec(u"SELECT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %3, Id"_s.arg(c.column, c.table, by)); q.next();)
            out << q.value(0).toString();
        return out;
    }

    // The rows of the SQLite file whose key is not the key of its text.
    int wrongKeys()
    {
        int wrong = 0;
        for (const TOrderedColumn& c : TOrderKeys::Columns())
            for (auto q = db().exec(u"SELECT %1, %2 FROM %3"_s.arg(c.column, ReadingKeyColumn(c.column), c.table)); q.next();) {
                const QByteArray want = q.isNull(0) ? QByteArray() : ReadingOrderKey(q.value(0).toString());
                if (q.isNull(0) != q.isNull(1) || q.value(1).toByteArray() != want)
                    ++wrong;
            }
        return wrong;
    }
};

} // namespace

TEST_P(OrderKeysTest, AnEarlierLibraryGetsTheOrderOfEveryCharacterAndItsIndexes)
{
    makeVersionEight();
    for (const QString& table : {u"Bookinfo"_s, u"Magzinfo"_s, u"BookinfoPre"_s, u"Readerinfo"_s})
        addBooks(table, kNames);
    QString copy, error;
    ASSERT_TRUE(UpgradeLibrary(db(), &copy, &error)) << error.toStdString();
    ASSERT_EQ(TSchema::InstalledVersion(db()), TSchema::Version);

    const QStringList expected = icuOrder(kNames);
    ASSERT_LT(expected.indexOf(u"婧"_s), expected.indexOf(u"张"_s));
    ASSERT_LT(expected.indexOf(u"阿姨"_s), expected.indexOf(u"玥"_s));
    ASSERT_LT(expected.indexOf(u"蔡超怡"_s), expected.indexOf(u"蔡超志"_s));
    // Letter case orders where nothing else does, against the order the names were written in.
    ASSERT_LT(expected.indexOf(u"adam"_s), expected.indexOf(u"ADAM"_s));
    ASSERT_GT(kNames.indexOf(u"adam"_s), kNames.indexOf(u"ADAM"_s));
    for (const TOrderedColumn& c : TOrderKeys::Columns())
        EXPECT_EQ(ordered(c), expected) << c.table.toStdString() << '.' << c.column.toStdString();
    const QString indexes = lite() ? u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix\\_%\\_order' ESCAPE '\\'"_s
                                   : u"SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname LIKE 'ix\\_%\\_order'"_s;
    EXPECT_EQ(db().scalar(indexes).toInt(), TOrderKeys::Columns().size());
    if (lite()) {
        EXPECT_EQ(wrongKeys(), 0);
        EXPECT_EQ(TOrderKeys::StoredVersion(db()), ReadingOrderVersion());
    }
}

// Whatever writes a row, the order follows: a row without its key, a changed name, a key that is
// not its text's (a copy of another row's values), the keys a bulk writer binds.
TEST_P(OrderKeysTest, TheOrderFollowsEveryWrite)
{
    addBooks(u"Bookinfo"_s, kNames.mid(0, 10));
    db().exec(u"UPDATE Bookinfo SET Name = ? WHERE Code = 'C1'"_s, {u"昊天"_s});
    db().exec(u"UPDATE Bookinfo SET Writer = NULL, Publisher = ? WHERE Code = 'C2'"_s, {u"ZOE"_s});
    QStringList names = kNames.mid(0, 10);
    names[0] = u"昊天"_s;
    if (lite()) {
        // A key copied from another row, and one set on its own, are made the keys of the texts.
        const QVariant other = db().scalar(u"SELECT NameOrder FROM Bookinfo WHERE Code = 'C3'"_s);
        db().exec(u"INSERT INTO Bookinfo (Code, Name, NameOrder) VALUES ('C99', ?, ?)"_s, {u"玥"_s, other});
        db().exec(u"UPDATE Bookinfo SET WriterOrder = ? WHERE Code = 'C4'"_s, {QByteArray("x")});
        names << u"玥"_s;
        // The keys a writer binds with its rows.
        const QStringList columns{u"Code"_s, u"Name"_s, u"Writer"_s};
        TOrderKeyBinder keys(engine(), u"bookinfo"_s, columns);
        ASSERT_EQ(keys.KeyColumns(), (QStringList{u"NameOrder"_s, u"WriterOrder"_s}));
        TTransaction tx(db());
        for (const QString& name : {u"怡"_s, u"Adam"_s, u"怡"_s}) {
            QVariantList row{u"K%1"_s.arg(names.size()), name, QVariant(QMetaType::fromType<QString>())};
            keys.Append(row, &row);
            EXPECT_EQ(row.size(), 5);
            EXPECT_TRUE(row[4].isNull());
            db().exec(u"INSERT INTO Bookinfo (Code, Name, Writer, NameOrder, WriterOrder) VALUES (?, ?, ?, ?, ?)"_s, row);
            names << name;
        }
        tx.commit();
        EXPECT_EQ(wrongKeys(), 0);
    }
    EXPECT_EQ(ordered({u"Bookinfo"_s, u"Name"_s}), icuOrder(names));
    EXPECT_EQ(db().scalar(u"SELECT Code FROM Bookinfo ORDER BY %1 DESC, Id"_s
                              .arg(lite() ? u"PublisherOrder"_s : db().dialect().readingKey(u"Publisher"_s)))
                  .toString(),
              u"C2"_s);   // Latin letters after Chinese, a capital after its small letter
}

// The file stays a plain SQLite database: the sqlite3 library without the program's function
// checks, dumps and reads it (in the order of the keys) and may delete and change other columns;
// a write that would need a key it cannot make fails rather than leave a wrong one.
TEST_P(OrderKeysTest, ThePlainSqliteLibraryReadsTheFileButLeavesNoWrongKey)
{
    if (!lite())
        GTEST_SKIP() << "a SQLite file";
    addBooks(u"Bookinfo"_s, kNames);
    addBooks(u"Readerinfo"_s, kNames);
    const QString path = db().params().path;
    db().close();
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto rows = [&](const char* sql, QStringList* out = nullptr) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(plain, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                if (out)
                    out->append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        return rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(plain));
    };
    QStringList out;
    EXPECT_EQ(rows("PRAGMA integrity_check", &out), QString());
    EXPECT_EQ(out, QStringList{u"ok"_s});
    // What .dump reads: the schema and every row.
    out.clear();
    EXPECT_EQ(rows("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL", &out), QString());
    EXPECT_GT(out.size(), 50);
    EXPECT_EQ(rows("SELECT * FROM Bookinfo"), QString());
    out.clear();
    EXPECT_EQ(rows("SELECT Name FROM Readerinfo ORDER BY NameOrder, Id", &out), QString());
    EXPECT_EQ(out, icuOrder(kNames));
    EXPECT_EQ(rows("UPDATE Bookinfo SET IsOut = '在库' WHERE Code = 'C1'"), QString());
    EXPECT_EQ(rows("DELETE FROM Readerinfo WHERE Code = 'R2'"), QString());
    for (const char* write : {"INSERT INTO Bookinfo (Code, Name) VALUES ('X1', '玥')", "UPDATE Bookinfo SET Name = '玥' WHERE Code = 'C1'",
                              "UPDATE Readerinfo SET NameOrder = NULL", "INSERT INTO Readerinfo (Code) VALUES ('X1')"})
        EXPECT_TRUE(rows(write).contains(u"no such function"_s)) << write;
    sqlite3_close(plain);
}

// Keys made by another version of ICU's collator are made again by this one when the library is
// opened or upgraded; then nothing more is done.
TEST_P(OrderKeysTest, KeysOfAnotherCollatorAreMadeAgain)
{
    addBooks(u"Magzinfo"_s, kNames);
    addBooks(u"Readerinfo"_s, kNames);
    if (!lite()) {
        // The server's collation is as new as its ICU: nothing to do.
        EXPECT_FALSE(TOrderKeys::Refresh(db()));
        return;
    }
    EXPECT_FALSE(TOrderKeys::Refresh(db()));
    // Keys as another collator made them.
    TOrderKeys::DropTriggers(db());
    db().exec(u"UPDATE Magzinfo SET NameOrder = Name, PublisherOrder = NULL"_s);
    db().exec(u"UPDATE Readerinfo SET NameOrder = zeroblob(3)"_s);
    TOrderKeys::CreateTriggers(db());
    db().exec(u"UPDATE OrderKeyInfo SET Version = '1.0'"_s);
    ASSERT_GT(wrongKeys(), 0);
    QString copy, error;
    ASSERT_TRUE(UpgradeLibrary(db(), &copy, &error)) << error.toStdString();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(wrongKeys(), 0);
    EXPECT_EQ(TOrderKeys::StoredVersion(db()), ReadingOrderVersion());
    EXPECT_EQ(ordered({u"Readerinfo"_s, u"Name"_s}), icuOrder(kNames));
    EXPECT_FALSE(TOrderKeys::Refresh(db()));
}

ZERDO_INSTANTIATE_ENGINES(OrderKeysTest);
