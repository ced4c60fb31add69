// The contains index of titles and names: a search through it finds exactly the rows the plain
// LIKE finds, and the triggers keep it as a rebuild would make it, on both engines.

#include "RaceRounds.h"
#include "TestDb.h"
#include "uContainsIndex.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Seeds Bookinfo with the names in kNames, then checks that the conditions TContainsIndex builds
// return the same rows as a plain LIKE built from LikePattern, by comparing sorted row ids. SetUp
// gives the n-th name the code Bn and adds one row, B-null, whose Name is NULL. The tests name
// rows by these codes, so reordering kNames changes what they touch. grams() snapshots every index
// table so that the index the triggers keep up can be compared with the one RebuildContainsIndex
// makes. A second fixture has two connections write at once and checks the reserved-item index
// afterwards.
const char16_t* const kNames[] = {
    u"高等数学教程", u"数学", u"学数", u"数", u"现代数学（第2版）", u"Qt编程ABC", u"abc入门", u"ABC",
    u"C++ 50% 折扣", u"a_b 与 axb", u"第2024版", u"叹号!标题", u"Straße ÄRGER", u"", u"7",
};

// Adds to DbTest the seeded rows and helpers that run a condition against Bookinfo (aliased k) and
// return the matching Ids.
class ContainsIndexTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // With a skipped engine or a failed base setup there is no database to write to, so
        // seeding stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        int i = 0;
        for (const char16_t* n : kNames) {
            // i is incremented before use, so codes start at B1: B1 is 高等数学教程, B8 is ABC and B14
            // is the empty name.
            ++i;
            db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES (?, ?)"), {QStringLiteral("B%1").arg(i), QString::fromUtf16(n)});
        }
        // LIKE never matches a NULL Name, so the index must leave this row out even for the empty
        // word.
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code) VALUES ('B-null')"));
    }

    QList<int> ids(const QString& where, const QVariantList& values)
    {
        QList<int> out;
        // The where text is spliced into the SQL and values are bound in order. ORDER BY Id makes
        // two lists equal only when the rows are the same.
        auto q = db().exec(QStringLiteral("SELECT k.Id FROM Bookinfo k WHERE %1 ORDER BY k.Id").arg(where), values);
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
    QList<int> byIndex(const QString& text)
    {
        // The prefix "k." must match the alias in the query that ids() runs.
        const TSqlCondition c = TContainsIndex::NameSearch(db(), QStringLiteral("Bookinfo"), QStringLiteral("k."), text, TNameSearch::Name);
        return ids(c.sql(), c.values());
    }
    QList<int> byLike(const QString& text)
    {
        // This is the reference result every index search is held to.
        return ids(db().dialect().like(QStringLiteral("k.Name")), {LikePattern(text)});
    }
    // Every row of every table of the index, in order.
    QStringList grams()
    {
        QStringList out;
        for (const QString& table : TContainsIndex::Tables()) {
            auto q = db().exec(QStringLiteral("SELECT * FROM %1").arg(table));
            while (q.next()) {
                QString row = table;
                // Each row becomes table|col|col…, and the whole list is sorted, so two snapshots
                // compare equal whatever order the engine returns rows in.
                for (int i = 0; i < q.query().record().count(); ++i)
                    row += u'|' + q.value(i).toString();
                out << row;
            }
        }
        out.sort();
        return out;
    }
    void expectSameAsLike(const QStringList& words)
    {
        for (const QString& w : words)
            EXPECT_EQ(byIndex(w), byLike(w)) << qPrintable(w);
    }
};

// These words cover the LIKE wildcards % and _, case differences inside and outside ASCII, a word
// longer than any name, words found nowhere, a space and the empty word.
const QStringList kWords{
    u"数"_s, u"学"_s, u"数学"_s, u"学数"_s, u"等数学教程"_s, u"高等数学教程"_s, u"高等数学教程续"_s, u"天文"_s,
    u"abc"_s, u"ABC"_s, u"aBc入"_s, u"q"_s, u"QT编"_s, u"2"_s, u"2024"_s, u"7"_s, u"50"_s,
    u"%"_s, u"_"_s, u"50%"_s, u"a_b"_s, u"a%b"_s, u"!"_s, u"号!标"_s, u"ärg"_s, u"ÄR"_s, u"ße"_s,
    u" "_s, u"（第"_s, u""_s,
};

} // namespace

TEST_P(ContainsIndexTest, FindsWhatLikeFinds)
{
    // The fixture is small: every word is looked up through the index, none is common.
    expectSameAsLike(kWords);
    // 数学 lies in B1, B2 and B5; 学数 in B3 does not hold it, so the count is 3.
    EXPECT_EQ(byIndex(u"数学"_s).size(), 3);
    // The case is ignored: Qt编程ABC, abc入门 and ABC all match.
    EXPECT_EQ(byIndex(u"abc"_s).size(), 3);
    EXPECT_EQ(byIndex(u"天文"_s).size(), 0);
    // % must count as a literal character and match only C++ 50% 折扣, not act as a wildcard.
    EXPECT_EQ(byIndex(u"%"_s).size(), 1);
    EXPECT_EQ(byIndex(QString()).size(), int(std::size(kNames)));   // every name, none of the null
}

TEST_P(ContainsIndexTest, WritesKeepTheIndexAsARebuildMakesIt)
{
    // Each write takes a different trigger path: a name replaced, NULL becoming a name, a name
    // becoming NULL, and a case-only change.
    db().exec(QStringLiteral("UPDATE Bookinfo SET Name = ? WHERE Code = 'B1'"), {u"线性代数"_s});
    db().exec(QStringLiteral("UPDATE Bookinfo SET Name = ? WHERE Code = 'B-null'"), {u"数学分析"_s});
    db().exec(QStringLiteral("UPDATE Bookinfo SET Name = NULL WHERE Code = 'B2'"));
    db().exec(QStringLiteral("UPDATE Bookinfo SET Name = 'abc' WHERE Code = 'B8'"));   // same name in another case
    // This write leaves Name alone, so the index must stay as it was.
    db().exec(QStringLiteral("UPDATE Bookinfo SET IsOut = ? WHERE Code = 'B3'"), {u"借出"_s});
    db().exec(QStringLiteral("DELETE FROM Bookinfo WHERE Code = 'B4'"));
    // Writers and codes; a text several rows share, one of them leaving it.
    db().exec(QStringLiteral("UPDATE Bookinfo SET Writer = ? WHERE Code IN ('B5', 'B6', 'B7')"), {u"王伟"_s});
    db().exec(QStringLiteral("UPDATE Bookinfo SET Writer = ? WHERE Code = 'B5'"), {u"李明"_s});
    db().exec(QStringLiteral("UPDATE Bookinfo SET Writer = NULL WHERE Code = 'B7'"));
    // Renaming the code of a row whose writer has just changed.
    db().exec(QStringLiteral("UPDATE Bookinfo SET Code = 'b5X' WHERE Code = 'B5'"));
    // Reservations made, their copy renamed and given another code, taken up and taken back.
    const auto loan = [&](TDbConnection& c, const char* code, const QString& state, int day) {
        c.exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES (?, 'R1', ?, ?)"),
               {QLatin1String(code), state, QDate(2026, 5, day)});
    };
    for (const char* code : {"B6", "B7", "B9", "B11", "B-null"})
        loan(db(), code, u"预约"_s, 3);
    loan(db(), "B10", u"未还"_s, 4);
    // B6 has a reservation, so renaming it must refresh the pieces the reservation carries.
    db().exec(QStringLiteral("UPDATE Bookinfo SET Name = ? WHERE Code = 'B6'"), {u"数学与天文"_s});
    db().exec(QStringLiteral("UPDATE Bookinfo SET Code = 'B7x' WHERE Code = 'B7'"));
    db().exec(QStringLiteral("UPDATE Borrowinfo SET State = ? WHERE Code = 'B9'"), {u"未还"_s});
    db().exec(QStringLiteral("UPDATE Borrowinfo SET State = ? WHERE Code = 'B10'"), {u"预约"_s});
    db().exec(QStringLiteral("UPDATE Borrowinfo SET BorrowDate = ? WHERE Code = 'B11'"), {QDate(2026, 5, 9)});
    db().exec(QStringLiteral("DELETE FROM Borrowinfo WHERE Code = 'B-null'"));
    db().exec(QStringLiteral("DELETE FROM Bookinfo WHERE Code = 'B11'"));
    // These writes come through another connection, so the triggers, not anything done on db(),
    // must keep the index.
    const auto other = testDb().openAnother();
    other->exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, Writer) VALUES ('B99', ?, ?)"), {u"数据库原理"_s, u"王伟"_s});
    loan(*other, "B99", u"预约"_s, 6);

    // 代数, 数据 and 分析 reach only the names written above: 线性代数, 数据库原理 and 数学分析.
    expectSameAsLike(kWords + QStringList{u"代数"_s, u"数据"_s, u"分析"_s});
    const QStringList kept = grams();
    // Any row a trigger left stale or missed shows up as a difference from the snapshot taken
    // before the rebuild.
    RebuildContainsIndex(db());
    EXPECT_EQ(grams(), kept);
    expectSameAsLike(kWords);
}

TEST_P(ContainsIndexTest, RebuildRestoresADroppedIndex)
{
    TContainsIndex::DropTriggers(db());
    // With the triggers dropped and both tables emptied, nothing indexes B77, so only the rebuild
    // can make 统计 findable.
    db().exec(QStringLiteral("DELETE FROM %1").arg(TContainsIndex::GramTable(QStringLiteral("Bookinfo"))));
    db().exec(QStringLiteral("DELETE FROM %1").arg(TContainsIndex::TextTable(QStringLiteral("Bookinfo"))));
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('B77', ?)"), {u"统计学导论"_s});
    // A name with pieces twice, once in another letter case: each piece is kept once, in lower case.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('B79', ?)"), {u"数学与数学 ABab"_s});
    RebuildContainsIndex(db());
    expectSameAsLike(kWords + QStringList{u"统计"_s, u"数学与"_s, u"bab"_s});
    QStringList pieces;
    // Low holds the lower-cased name. Its characters 数 学 与 space a b and its distinct pairs 数学 学与
    // 与数 学space spacea ab ba give these 13 pieces, with the repeated 数学 and ab kept once.
    auto q = db().exec(QStringLiteral("SELECT Gram FROM %1 WHERE Low = ?").arg(TContainsIndex::GramTable(QStringLiteral("Bookinfo"))),
                       {u"数学与数学 abab"_s});
    while (q.next())
        pieces << q.value(0).toString();
    pieces.sort();
    EXPECT_EQ(pieces, (QStringList{u" "_s, u" a"_s, u"a"_s, u"ab"_s, u"b"_s, u"ba"_s, u"与"_s, u"与数"_s, u"学"_s, u"学 "_s,
                                   u"学与"_s, u"数"_s, u"数学"_s}));
    // The triggers are back.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('B78', ?)"), {u"统计学习"_s});
    // Only B78 (统计学习) holds 学习; B77 has 学导.
    EXPECT_EQ(byIndex(u"学习"_s).size(), 1);
}

TEST_P(ContainsIndexTest, SearchCodesByPrefixFindWhatLikeFinds)
{
    int i = 0;
    // This sets Py on B1 to B8 in order, leaving B8 with an empty code.
    for (const QString& py : {u"SXJC"_s, u"sxfx"_s, u"sx_a"_s, u"Sx%b"_s, u"S!X"_s, u"Äb"_s, u"äB"_s, u""_s})
        db().exec(QStringLiteral("UPDATE Bookinfo SET Py = ? WHERE Code = ?"), {py, QStringLiteral("B%1").arg(++i)});
    for (const QString& w : {u"s"_s, u"SX"_s, u"sxj"_s, u"sx_"_s, u"sx%"_s, u"s!"_s, u"%"_s, u"_"_s, u"ä"_s, u"ÄB"_s, u"q"_s, u""_s}) {
        // The prefix condition must agree with a starts-with LIKE. For example, sx_ must match
        // only sx_a and not sxfx, and ä against Ä must come out as the engine's LIKE has it.
        const TSqlCondition c = TContainsIndex::CodePrefix(db().dialect(), QStringLiteral("k.Py"), w);
        EXPECT_EQ(ids(c.sql(), c.values()), ids(db().dialect().like(QStringLiteral("k.Py")), {LikePattern(w, TLikeMode::StartsWith)}))
            << qPrintable(w);
    }
    // The name or a code: the rows of either, found through both indexes.
    db().exec(QStringLiteral("UPDATE Bookinfo SET Wb = 'SXab', Wbh = '数学' WHERE Code = 'B9'"));
    const TDbDialect& d = db().dialect();
    for (const QString& w : kWords + QStringList{u"sx"_s, u"SXJ"_s, u"sx%"_s, u"ÄB"_s}) {
        const TSqlCondition c = TContainsIndex::NameSearch(db(), QStringLiteral("Bookinfo"), QStringLiteral("k."), w, TNameSearch::NameOrCodes);
        QStringList plain{d.like(QStringLiteral("k.Name"))};
        QVariantList values{LikePattern(w)};
        // The reference ORs the name's LIKE with a starts-with LIKE on each of the three code
        // columns.
        for (const char* code : {"k.Py", "k.Wb", "k.Wbh"}) {
            plain << d.like(QString::fromLatin1(code));
            values << LikePattern(w, TLikeMode::StartsWith);
        }
        EXPECT_EQ(ids(c.sql(), c.values()), ids(plain.join(QStringLiteral(" OR ")), values)) << qPrintable(w);
    }
}

TEST_P(ContainsIndexTest, AWordOfAnyLengthIsLookedUpInOneStatementTheEnginesTake)
{
    // The longest title the column holds, and words far longer than any (PostgreSQL takes at
    // most 1,664 columns in a result, SQLite 2,000): each finds what the LIKE finds.
    const QString title = QString(99, u'书') + u'终';
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('B-long', ?)"), {title});
    // This is the only reservation for B-long, so the count below is 1 or 0.
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State) VALUES ('B-long', 'R1', ?)"), {u"预约"_s});
    QStringList words{title, title.right(50), QString(1700, u'书'), QString(5000, u'书'), QString(5000, u'a') + u"数学"_s};
    for (int n : {1700, 5000}) {
        QString mixed;
        // The word cycles through 500 consecutive characters from 0x4E00, so it has many distinct
        // pieces, unlike the one-character runs.
        for (int i = 0; i < n; ++i)
            mixed += QChar(char16_t(0x4e00 + i % 500));
        words << mixed;
    }
    expectSameAsLike(words);
    for (const QString& w : words) {
        SCOPED_TRACE(w.size());
        // Only the whole title and its last 50 characters are held by it.
        const bool held = title.contains(w);
        // The reservations of the titles holding it, as the reservation list reads them.
        const QString gramTable = TContainsIndex::ReservedGramTable(QStringLiteral("Borrowinfo"));
        const TContainsIndex::TWord reserved = TContainsIndex::FindIn(db(), gramTable, w);
        int reservations = 0;
        // When the word is absent from the table, no reservation can hold it and the count stays
        // 0.
        if (!reserved.Absent()) {
            // SQLite applies lower to Name as it is; on PostgreSQL Name is cast to TEXT first.
            const QString low = engine() == TDbEngine::SQLite ? u"lower(b.Name)"_s : u"lower(CAST(b.Name AS TEXT))"_s;
            TSqlCondition c = reserved.Piece(u"t"_s);
            // Holds adds a check against the lowercased name only when it returns a condition.
            if (const TSqlCondition holds = reserved.Holds(low); !holds.isEmpty())
                c = c && holds;
            reservations = db().scalar(QStringLiteral("SELECT count(DISTINCT t.Id) FROM %1 t JOIN Borrowinfo a ON a.Id = t.Id "
                                                      "JOIN Bookinfo b ON b.Code = a.Code WHERE ").arg(gramTable) + c.sql(),
                                       c.values())
                               .toInt();
        }
        EXPECT_EQ(reservations, held ? 1 : 0);
        for (const char* column : {"Code", "Writer"}) {
            // Neither column holds these words, so each count must be 0 however long the word is.
            const TSqlCondition c = TContainsIndex::Contains(db(), QStringLiteral("Bookinfo"), QLatin1String(column), QString(), w);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Bookinfo WHERE ") + c.sql(), c.values()).toInt(), 0) << column;
        }
    }
}

ZERDO_INSTANTIATE_ENGINES(ContainsIndexTest);

namespace {

// A reservation written while another workstation gives its item a new title: its pieces are
// those of the title the item has once both have committed, whichever went first (on PostgreSQL
// the title waits for the reservation's commit). The pieces are worked out here from the title:
// each character and each pair, in lower case.
class ReservedIndexRaceTest : public DbTest {};

TEST_P(ReservedIndexRaceTest, AReservationWrittenWhileItsItemIsRetitledHoldsTheNewTitlesPieces)
{
    // The item exists before either transaction starts, with a title whose pieces must not
    // survive.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('R1', '旧书名')"));
    TDbConnection& a = db();
    a.beginTransaction();
    // Transaction a stays open, so its reservation is uncommitted while the other connection
    // renames the item.
    a.exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('R1', 'D1', '预约', '2026-06-15')"));
    std::atomic<bool> done{false};
    QString error;
    std::thread other([&] {
        TDbConnection b;
        // When the connection fails, done is set so the wait below ends, and error makes the
        // assertion after join fail.
        if (!b.open(testDb().params(), &error)) {
            done = true;
            return;
        }
        try {
            b.exec(QStringLiteral("UPDATE Bookinfo SET Name = '新书名ab' WHERE Code = 'R1'"));
        } catch (const EDbError& e) {
            error = e.message();
        }
        done = true;
    });
    if (engine() == TDbEngine::PostgreSQL) {
        auto watcher = testDb().openAnother();
        // This waits until one lock waiter is seen or the thread has finished, so on PostgreSQL
        // the rename is blocked on a before a commits.
        WaitForLockWaiters(*watcher, 1, [&] { return done.load(); });
    }
    a.commit();
    other.join();
    ASSERT_EQ(error, QString());
    // toUcs4 splits by code point, so each pair is two characters, not two UTF-16 units.
    const QList<uint> title = QStringLiteral("新书名ab").toUcs4();
    QStringList expected;
    // For 新书名ab this gives 新 新书 书 书名 名 名a a ab b.
    for (qsizetype i = 0; i < title.size(); ++i) {
        expected << QString::fromUcs4(reinterpret_cast<const char32_t*>(title.constData()) + i, 1);
        if (i + 1 < title.size())
            expected << QString::fromUcs4(reinterpret_cast<const char32_t*>(title.constData()) + i, 2);
    }
    expected.removeDuplicates();
    expected.sort();
    QStringList kept;
    // DISTINCT lets several index rows share a piece, but any piece of 旧书名 not in the new title,
    // such as 旧, must be gone.
    for (auto q = db().exec(QStringLiteral("SELECT DISTINCT Gram FROM %1").arg(TContainsIndex::ReservedGramTable(QStringLiteral("Borrowinfo"))));
         q.next();)
        kept << q.value(0).toString();
    kept.sort();
    EXPECT_EQ(kept, expected);
}

} // namespace

ZERDO_INSTANTIATE_ENGINES(ReservedIndexRaceTest);
