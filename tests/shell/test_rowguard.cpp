// The guarded delete and the saves' holds, without windows, on both engines: what a delete of
// one, several or no rows comes to (deleted, refused naming the row and why, failed) with
// nothing half done; and against another workstation, a delete that waits for a save holding
// the row and then sees what it wrote, and a save that waits for a delete and then finds the
// row gone.

#include "RaceRounds.h"
#include "TestDb.h"
#include "uRowGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
const QString kInUse = u"该出版社还有图书数据,不能删除!"_s;

// Publishers that stay while a book names them, as a list's guard says it; `before` notes the
// keys it was given in a table of its own, so a rollback takes the notes back too.
TDeleteGuard publisherGuard()
{
    return {[](TDbConnection& db, const QVariant& key) {
                return db.scalar(u"SELECT 1 FROM Bookinfo WHERE Publisher = ?"_s, {key}).isValid() ? kInUse : QString();
            },
            [](TDbConnection& db, const QVariant& key) {
                db.exec(u"INSERT INTO Booksupplier (Code) VALUES (?)"_s, {key});
            }};
}

class RowGuardTest : public DbTest {
protected:
    void publishers(const QStringList& codes)
    {
        for (const QString& c : codes)
            db().exec(u"INSERT INTO BookPub (Code) VALUES (?)"_s, {c});
    }
    void book(const QString& code, const QString& publisher)
    {
        db().exec(u"INSERT INTO Bookinfo (Code, Name, Publisher) VALUES (?, '书', ?)"_s, {code, publisher});
    }
    QStringList column(const QString& sql)
    {
        QStringList out;
        auto q = db().exec(sql);
        while (q.next())
            out << q.value(0).toString();
        out.sort();
        return out;
    }
};
} // namespace

TEST_P(RowGuardTest, ADeleteTakesEveryRowOrNoneAndSaysWhichRowMustStayAndWhy)
{
    struct Case {
        const char* what;
        QVariantList keys;
        std::function<void(TDeleteGuard&)> change;
        TDeleteOutcome::TKind kind;
        QVariant key;   // Refused: the row named
        QString text;   // Refused: why
        int deleted;
        QStringList left;
        QStringList before;   // the keys `before` was given, kept
    };
    // Six publishers; a book names B.
    const QStringList all{u"丙"_s, u"乙"_s, u"甲"_s, u"A1"_s, u"B"_s, u"P1"_s};
    const auto without = [&all](const QStringList& gone) {
        QStringList left = all;
        for (const QString& g : gone)
            left.removeAll(g);
        return left;
    };
    const auto failing = [](TDeleteGuard& g) {
        g.before = [](TDbConnection& db, const QVariant& key) {
            db.exec(u"INSERT INTO Booksupplier (Code) VALUES (?)"_s, {key});
            db.exec(u"UPDATE NoSuchTable SET Code = 1"_s);
        };
    };
    const Case cases[] = {
        {"one row", {u"乙"_s}, {}, TDeleteOutcome::Deleted, {}, {}, 1, without({u"乙"_s}), {u"乙"_s}},
        {"several rows",
         {u"甲"_s, u"丙"_s},
         {},
         TDeleteOutcome::Deleted,
         {},
         {},
         2,
         without({u"甲"_s, u"丙"_s}),
         {u"丙"_s, u"甲"_s}},
        {"a key in another letter case",
         {u"甲"_s, u"p1"_s},
         {},
         TDeleteOutcome::Deleted,
         {},
         {},
         2,
         without({u"甲"_s, u"P1"_s}),
         {u"P1"_s, u"甲"_s}},
        // The delete meets the keys in their order, A1 before B in every collation: the row it
        // deleted before the refusal is back.
        {"one that a book names",
         {u"甲"_s, u"B"_s, u"丙"_s, u"A1"_s},
         {},
         TDeleteOutcome::Refused,
         u"B"_s,
         kInUse,
         0,
         all,
         {}},
        {"a row gone meanwhile counts as deleted",
         {u"丁"_s, u"乙"_s},
         {},
         TDeleteOutcome::Deleted,
         {},
         {},
         1,
         without({u"乙"_s}),
         {u"乙"_s}},
        {"no rows: nothing", {}, {}, TDeleteOutcome::Deleted, {}, {}, 0, all, {}},
        {"an engine error leaves everything", {u"甲"_s, u"乙"_s}, failing, TDeleteOutcome::Failed, {}, {}, 0, all, {}},
        {"without a guard",
         {u"B"_s},
         [](TDeleteGuard& g) { g = {}; },
         TDeleteOutcome::Deleted,
         {},
         {},
         1,
         without({u"B"_s}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(u"DELETE FROM BookPub"_s);
        db().exec(u"DELETE FROM Bookinfo"_s);
        db().exec(u"DELETE FROM Booksupplier"_s);
        publishers(all);
        book(u"B001"_s, u"B"_s);
        TDeleteGuard guard = publisherGuard();
        if (c.change)
            c.change(guard);
        const int transactions = db().transactionCount();
        const TDeleteOutcome out = TRowGuard::Delete(db(), u"BookPub"_s, u"Code"_s, c.keys, guard);
        EXPECT_EQ(out.kind, c.kind) << out.text.toStdString();
        EXPECT_EQ(out.key, c.key);
        if (c.kind == TDeleteOutcome::Failed) {
            EXPECT_FALSE(out.text.isEmpty());
        } else {
            EXPECT_EQ(out.text, c.text);
        }
        EXPECT_EQ(out.deleted, c.deleted);
        QStringList left = c.left;
        left.sort();
        EXPECT_EQ(column(u"SELECT Code FROM BookPub"_s), left);
        EXPECT_EQ(column(u"SELECT Code FROM Booksupplier"_s), c.before);
        EXPECT_EQ(db().transactionCount() - transactions, 1);
        EXPECT_FALSE(db().inTransaction());
    }
}

TEST_P(RowGuardTest, ADeleteByNumberOfManyRowsAtOnceAndOfAKeyRowsShare)
{
    {
        TTransaction tx(db());
        for (int i = 1; i <= 1200; ++i)
            db().exec(u"INSERT INTO BookinfoPre (Name) VALUES (?)"_s, {u"预编%1"_s.arg(i)});
        tx.commit();
    }
    QVariantList ids;
    auto q = db().exec(u"SELECT Id FROM BookinfoPre ORDER BY Id DESC"_s);
    while (q.next())
        ids << q.value(0);
    const QVariant keep = ids.takeLast();
    QVariantList given;
    const TDeleteGuard guard{{}, [&given](TDbConnection&, const QVariant& key) { given << key; }};
    const TDeleteOutcome out = TRowGuard::Delete(db(), u"BookinfoPre"_s, u"Id"_s, ids, guard);
    EXPECT_TRUE(out.done()) << out.text.toStdString();
    EXPECT_EQ(out.deleted, 1199);
    EXPECT_EQ(db().scalar(u"SELECT Id FROM BookinfoPre"_s).toLongLong(), keep.toLongLong());
    // Every row once, in the key's order.
    ASSERT_EQ(given.size(), 1199);
    for (qsizetype i = 1; i < given.size(); ++i)
        ASSERT_LT(given[i - 1].toLongLong(), given[i].toLongLong());

    // A key several rows share: its rows go together, `before` hears it once.
    db().exec(u"INSERT INTO BookReject (Code) VALUES ('X1'), ('X1'), ('X2')"_s);
    given.clear();
    const TDeleteOutcome shared = TRowGuard::Delete(db(), u"BookReject"_s, u"Code"_s, {u"X1"_s, u"x1"_s}, guard);
    EXPECT_TRUE(shared.done()) << shared.text.toStdString();
    EXPECT_EQ(shared.deleted, 2);
    EXPECT_EQ(given, QVariantList{u"X1"_s});
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM BookReject"_s).toInt(), 1);

    const TDeleteOutcome bad = TRowGuard::Delete(db(), u"BookinfoPre; DROP TABLE Type"_s, u"Id"_s, {keep}, {});
    EXPECT_EQ(bad.kind, TDeleteOutcome::Failed);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM BookinfoPre"_s).toInt(), 1);
}

TEST_P(RowGuardTest, AHoldTellsAListedRowFromOneThatIsNot)
{
    publishers({u"ABC出版社"_s, u"乙"_s});
    TTransaction tx(db());
    EXPECT_EQ(TRowGuard::Hold(db(), u"BookPub"_s, u"Code"_s, u"ABC出版社"_s), TRowGuard::THold::Held);
    EXPECT_EQ(TRowGuard::Hold(db(), u"BookPub"_s, u"Code"_s, u"abc出版社"_s), TRowGuard::THold::Held);
    EXPECT_EQ(TRowGuard::Hold(db(), u"BookPub"_s, u"Code"_s, u"丁"_s), TRowGuard::THold::Unlisted);
    const QHash<QString, TRowGuard::THold> all =
        TRowGuard::HoldAll(db(), u"BookPub"_s, u"Code"_s, {u"乙"_s, u"丁"_s, u"abc出版社"_s});
    EXPECT_EQ(all.value(u"乙"_s), TRowGuard::THold::Held);
    EXPECT_EQ(all.value(u"丁"_s), TRowGuard::THold::Unlisted);
    EXPECT_EQ(all.value(u"abc出版社"_s), TRowGuard::THold::Held);
    EXPECT_EQ(all.size(), 3);
    tx.rollback();
}

// Another workstation holds the publisher and catalogues a book of it; the delete, begun
// meanwhile, waits for it and then refuses.
TEST_P(RowGuardTest, ADeleteWaitsForASaveHoldingTheRowAndSeesWhatItWrote)
{
    publishers({u"甲"_s, u"乙"_s});
    auto other = testDb().openAnother();
    other->beginTransaction();
    ASSERT_EQ(TRowGuard::Hold(*other, u"BookPub"_s, u"Code"_s, u"乙"_s), TRowGuard::THold::Held);
    other->exec(u"INSERT INTO Bookinfo (Code, Name, Publisher) VALUES ('B1', '新书', '乙')"_s);

    const TDbParams params = testDb().params();
    std::atomic<bool> finished{false};
    TDeleteOutcome out;
    std::thread list([&] {
        {
            TDbConnection own;
            if (own.open(params))
                out = TRowGuard::Delete(own, u"BookPub"_s, u"Code"_s, {u"乙"_s, u"甲"_s}, publisherGuard());
        }
        finished = true;
    });
    // SQLite: the delete waits for the write lock, or has not begun yet: the same either way.
    if (engine() == TDbEngine::PostgreSQL)
        WaitForLockWaiters(db(), 1, [&] { return finished.load(); });
    EXPECT_FALSE(finished.load()) << "the delete did not wait for the save";
    other->commit();
    list.join();

    EXPECT_EQ(out.kind, TDeleteOutcome::Refused);
    EXPECT_EQ(out.key, u"乙"_s);
    EXPECT_EQ(out.text, kInUse);
    EXPECT_EQ(column(u"SELECT Code FROM BookPub"_s), (QStringList{u"乙"_s, u"甲"_s}));
    EXPECT_TRUE(column(u"SELECT Code FROM Booksupplier"_s).isEmpty());
}

// The delete has the row; a save that looks for it meanwhile waits, then finds it gone (on
// SQLite the save begins only after the delete, and finds no such row).
TEST_P(RowGuardTest, ASaveWaitsForADeleteThatHasTheRowAndThenFindsItGone)
{
    publishers({u"甲"_s});
    const TDbParams params = testDb().params();
    std::latch locked(1), go(1);
    std::atomic<bool> held{false};
    TDeleteOutcome out;
    TRowGuard::THold found = TRowGuard::THold::Held;
    std::thread list([&] {
        TDbConnection own;
        if (!own.open(params)) {
            locked.count_down();
            return;
        }
        TDeleteGuard guard = publisherGuard();
        guard.refusal = [&](TDbConnection&, const QVariant&) {
            locked.count_down();
            go.wait();
            return QString();
        };
        out = TRowGuard::Delete(own, u"BookPub"_s, u"Code"_s, {u"甲"_s}, guard);
    });
    locked.wait();
    std::thread save([&] {
        TDbConnection own;
        if (own.open(params)) {
            try {
                TTransaction tx(own);
                found = TRowGuard::Hold(own, u"BookPub"_s, u"Code"_s, u"甲"_s);
                tx.rollback();
            } catch (const EDbError&) {
            }
        }
        held = true;
    });
    if (engine() == TDbEngine::PostgreSQL)
        WaitForLockWaiters(db(), 1, [&] { return held.load(); });
    EXPECT_FALSE(held.load()) << "the save did not wait for the delete";
    go.count_down();
    list.join();
    save.join();

    EXPECT_TRUE(out.done()) << out.text.toStdString();
    EXPECT_EQ(found, engine() == TDbEngine::PostgreSQL ? TRowGuard::THold::Gone : TRowGuard::THold::Unlisted);
    EXPECT_TRUE(column(u"SELECT Code FROM BookPub"_s).isEmpty());
}

ZERDO_INSTANTIATE_ENGINES(RowGuardTest);
