// The class table's statements on both engines: the key a new class takes, the refusal of a
// parent whose children are used up or deleted by another workstation, renaming, the delete of
// a whole subtree (also with a class being added under it meanwhile), and the right every
// change needs.

#include "RaceRounds.h"
#include "TestDb.h"
#include "uClassTable.h"
#include "uRowGuard.h"
#include "uSeedData.h"

#include <QSqlQuery>

#include <atomic>
#include <thread>

namespace {
// The operator passed to every change whose right is not what the test is about.
const QString kAdmin = TSeedData::AdminCode();   // holds every right

// Every test runs once per engine, as instantiated at the end of the file, and starts from an
// empty Type table filled only through addRow or the class table itself.
class ClassTableTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base setup skipped the engine or failed fatally, the table is left alone so
        // that the skip or failure is what the test reports.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Emptying Type means every expected key follows only from the rows the test inserts, with
        // no seed rows raising the next number.
        db().exec(QStringLiteral("DELETE FROM Type"));
    }
    // Inserts a row directly, with no rights check and no numbering. SortCode defaults to "C" plus
    // the key (0001 gets C0001) and SortName to 类 plus the key. Later tests read these defaults
    // back to show that a row was left untouched.
    void addRow(const QString& key, const QString& parent, const QString& code = {})
    {
        db().exec(QStringLiteral("INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES (?, ?, ?, ?)"),
                  {key, code.isEmpty() ? QStringLiteral("C") + key : code, QStringLiteral("类") + key, parent});
    }
    // Compares keys as text in sort order, so 0030 comes after 00040003 because the comparison
    // goes character by character.
    QStringList keys()
    {
        QStringList result;
        auto q = db().exec(QStringLiteral("SELECT sKey FROM Type ORDER BY sKey"));
        while (q.next())
            result << q.value(0).toString();
        return result;
    }
};
} // namespace

// Each case clears the table, rebuilds the parent chain and the existing children, and adds one
// class. The expected keys show how numbering works: the new key is the parent's key with a
// four-digit suffix one past the highest child (0008 gives 0009, 00030099 gives 00030100), or 0000
// when the parent has no children. The root's children are four digits long, not prefixed by the
// root key.
TEST_P(ClassTableTest, ANewClassTakesTheNextNumberAfterItsParentsLastChild)
{
    struct Case {
        const char* what;
        QStringList existing;   // keys under `parent`, besides the parent itself
        QString parent;
        QString expected;
    };
    const QList<Case> cases{
        {"first top-level class of an empty table", {}, QStringLiteral("00"), QStringLiteral("0000")},
        {"first child of a class", {}, QStringLiteral("0003"), QStringLiteral("00030000")},
        {"after 0000 to 0008", {QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("0007"), QStringLiteral("0008")},
         QStringLiteral("00"), QStringLiteral("0009")},
        {"after 0099", {QStringLiteral("00030098"), QStringLiteral("00030099")}, QStringLiteral("0003"), QStringLiteral("00030100")},
        {"third level", {QStringLiteral("000300050011")}, QStringLiteral("00030005"), QStringLiteral("000300050012")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("DELETE FROM Type"));
        // The root has no row of its own. Any other parent gets a row whose parent is its key with
        // the last KeyStep characters cut off, or RootKey when nothing is left. With the
        // four-character steps these keys grow by, 00030005 gets 0003 and 0003 gets RootKey.
        if (c.parent != TClassTable::RootKey)
            addRow(c.parent, c.parent.left(c.parent.size() - TClassTable::KeyStep).isEmpty()
                                 ? TClassTable::RootKey
                                 : c.parent.left(c.parent.size() - TClassTable::KeyStep));
        for (const QString& k : c.existing)
            addRow(k, c.parent);
        // A longer key elsewhere must not count: another parent's children.
        addRow(QStringLiteral("00099999"), QStringLiteral("0009"));

        QString key;
        // AddClass writes the new key through the pointer only when it returns Done, so the later
        // checks read the row it reports.
        ASSERT_EQ(TClassTable(db()).AddClass(kAdmin, c.parent, QStringLiteral("TN"), QStringLiteral("新类"), &key),
                  TClassTable::TResult::Done);
        EXPECT_EQ(key, c.expected);
        // The stored code, name and parent must be exactly the ones passed in, not the defaults
        // addRow would give.
        auto q = db().exec(QStringLiteral("SELECT SortCode, SortName, ParentKey FROM Type WHERE sKey = ?"), {key});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("TN"));
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("新类"));
        EXPECT_EQ(q.value(2).toString(), c.parent);
    }
}

// Two adds on one table object: the second counts the row the first wrote, so it takes 0001 rather
// than reusing 0000.
TEST_P(ClassTableTest, TheSecondChildFollowsTheFirst)
{
    addRow(QStringLiteral("0003"), QStringLiteral("00"));
    TClassTable table(db());
    QString first, second;
    ASSERT_EQ(table.AddClass(kAdmin, QStringLiteral("0003"), QStringLiteral("A"), QStringLiteral("甲"), &first), TClassTable::TResult::Done);
    ASSERT_EQ(table.AddClass(kAdmin, QStringLiteral("0003"), QStringLiteral("B"), QStringLiteral("乙"), &second), TClassTable::TResult::Done);
    EXPECT_EQ(first, QStringLiteral("00030000"));
    EXPECT_EQ(second, QStringLiteral("00030001"));
}

// 9999 is the last four-digit suffix, so nothing fits after it. The refusal is tried under a class
// (00029999) and under the root (9999).
TEST_P(ClassTableTest, AParentWhoseLastChildIs9999IsRefusedAndNothingIsWritten)
{
    addRow(QStringLiteral("0002"), QStringLiteral("00"));
    addRow(QStringLiteral("00029999"), QStringLiteral("0002"));
    addRow(QStringLiteral("9999"), QStringLiteral("00"));
    // These snapshots let the end of the test prove that no row appeared and that each refusal
    // began and ended exactly one transaction.
    const QStringList before = keys();
    const int transactions = db().transactionCount();
    TClassTable table(db());
    for (const QString& parent : {QStringLiteral("0002"), QStringLiteral("00")}) {
        // The sentinel shows that a refused add leaves the caller's key unwritten.
        QString key = QStringLiteral("unchanged");
        EXPECT_EQ(table.AddClass(kAdmin, parent, QStringLiteral("X"), QStringLiteral("满"), &key), TClassTable::TResult::Full);
        EXPECT_EQ(key, QStringLiteral("unchanged"));
    }
    EXPECT_EQ(keys(), before);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().transactionCount(), transactions + 2);   // each refusal rolled its own transaction back
}

// The subtree of 0003 is 0003, 00030000, 000300000000 and 00030001, which gives the count of 4.
// 0004 with its child, and 0030, whose key does not start with 0003, must all survive.
TEST_P(ClassTableTest, DeletingAClassTakesItsWholeSubtreeAndSparesItsNeighbours)
{
    for (const auto& [key, parent] : QList<std::pair<QString, QString>>{
             {QStringLiteral("0003"), QStringLiteral("00")},
             {QStringLiteral("00030000"), QStringLiteral("0003")},
             {QStringLiteral("000300000000"), QStringLiteral("00030000")},
             {QStringLiteral("00030001"), QStringLiteral("0003")},
             {QStringLiteral("0004"), QStringLiteral("00")},
             {QStringLiteral("00040003"), QStringLiteral("0004")},
             {QStringLiteral("0030"), QStringLiteral("00")},
         })
        addRow(key, parent);
    // Starting at -1 shows whether DeleteSubtree wrote the count at all.
    int deleted = -1;
    EXPECT_EQ(TClassTable(db()).DeleteSubtree(kAdmin, QStringLiteral("0003"), &deleted), TClassTable::TResult::Done);
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("0004"), QStringLiteral("00040003"), QStringLiteral("0030")}));
    // Deleting the root key removes nothing and still returns Done with a count of 0, because the
    // root has no row and the top-level classes survive.
    EXPECT_EQ(TClassTable(db()).DeleteSubtree(kAdmin, TClassTable::RootKey, &deleted), TClassTable::TResult::Done);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(keys().size(), 3);
}

// EditClass rewrites only the code and name of the one row. Its child keeps the C00010000 that
// addRow gave it. An absent key returns Gone, and the root has no row to read.
TEST_P(ClassTableTest, RenamingChangesOneRowAndKeepsItsKey)
{
    addRow(QStringLiteral("0001"), QStringLiteral("00"));
    addRow(QStringLiteral("00010000"), QStringLiteral("0001"));
    TClassTable table(db());
    EXPECT_EQ(table.EditClass(kAdmin, QStringLiteral("0001"), QStringLiteral("TP"), QStringLiteral("自动化技术")),
              TClassTable::TResult::Done);
    TClassRow row;
    ASSERT_TRUE(table.Row(QStringLiteral("0001"), &row));
    EXPECT_EQ(row.SortCode, QStringLiteral("TP"));
    EXPECT_EQ(row.SortName, QStringLiteral("自动化技术"));
    ASSERT_TRUE(table.Row(QStringLiteral("00010000"), &row));
    EXPECT_EQ(row.SortCode, QStringLiteral("C00010000"));
    EXPECT_EQ(table.EditClass(kAdmin, QStringLiteral("0009"), QStringLiteral("X"), QStringLiteral("无")),
              TClassTable::TResult::Gone);
    EXPECT_FALSE(table.Row(TClassTable::RootKey, &row));
}

TEST_P(ClassTableTest, OnlyAnOperatorGrantedTheClassRightChangesClasses)
{
    addRow(QStringLiteral("0001"), QStringLiteral("00"));
    addRow(QStringLiteral("00010000"), QStringLiteral("0001"));
    // zhang holds every right but 图书类别; li holds 图书类别 alone; wang has no rows at all.
    for (const auto& [code, granted] : QList<std::pair<QString, bool>>{{QStringLiteral("zhang"), false},
                                                                       {QStringLiteral("li"), true}})
        for (int id = 0; id < TSeedData::RightCount; ++id)
            db().exec(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES (?, ?, ?)"),
                      {code, id, (id == 1) == granted});
    // The UserModule rows above set Ifcheck to (id == 1) == granted. For zhang, module 1 is the
    // only unchecked one. For li, module 1 is the only checked one. Module 1 is therefore the
    // class right.
    struct Case {
        const char* who;
        QString code;
        bool may;
    };
    // MayChange is expected to be true only for li and the administrator. An empty code and an
    // operator without rights rows are both refused.
    const Case cases[] = {{"no operator", QString(), false},
                          {"every right but this one", QStringLiteral("zhang"), false},
                          {"no rights rows", QStringLiteral("wang"), false},
                          {"this right alone", QStringLiteral("li"), true},
                          {"the administrator", kAdmin, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        TClassTable table(db());
        EXPECT_EQ(table.MayChange(c.code), c.may);
        // Operators who are granted the right skip the refusal checks here. Their changes run once
        // after the loop, so every refused case sees the same two rows.
        if (c.may)
            continue;
        const QStringList before = keys();
        QString key = QStringLiteral("unchanged");
        EXPECT_EQ(table.AddClass(c.code, QStringLiteral("0001"), QStringLiteral("X"), QStringLiteral("新"), &key),
                  TClassTable::TResult::NoRight);
        EXPECT_EQ(key, QStringLiteral("unchanged"));
        EXPECT_EQ(table.EditClass(c.code, QStringLiteral("0001"), QStringLiteral("X"), QStringLiteral("新")),
                  TClassTable::TResult::NoRight);
        int deleted = -1;
        // Unlike the key sentinel, the count is expected to be reset to 0 on refusal, not left at
        // -1.
        EXPECT_EQ(table.DeleteSubtree(c.code, QStringLiteral("0001"), &deleted), TClassTable::TResult::NoRight);
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(keys(), before);
        TClassRow row;
        ASSERT_TRUE(table.Row(QStringLiteral("0001"), &row));
        // C0001 is addRow's default, so the refused EditClass wrote nothing.
        EXPECT_EQ(row.SortCode, QStringLiteral("C0001"));
        // No refusal may leave a transaction open on the shared connection.
        EXPECT_FALSE(db().inTransaction());
    }
    // Granted, the same operator's changes go through.
    TClassTable table(db());
    QString key;
    EXPECT_EQ(table.AddClass(QStringLiteral("li"), QStringLiteral("0001"), QStringLiteral("X"), QStringLiteral("新"), &key),
              TClassTable::TResult::Done);
    // 00010001, because 00010000 already exists.
    EXPECT_EQ(key, QStringLiteral("00010001"));
    EXPECT_EQ(table.EditClass(QStringLiteral("li"), key, QStringLiteral("Y"), QStringLiteral("改")), TClassTable::TResult::Done);
    // The count pointer can be left out. Deleting 0001 empties the table, because only its subtree
    // was inserted.
    EXPECT_EQ(table.DeleteSubtree(QStringLiteral("li"), QStringLiteral("0001")), TClassTable::TResult::Done);
    EXPECT_TRUE(keys().isEmpty());
}

// Another workstation deleted the parent while this one had the tree open: nothing is added
// under it.
TEST_P(ClassTableTest, AClassIsNotAddedUnderAParentDeletedMeanwhile)
{
    addRow(QStringLiteral("0003"), QStringLiteral("00"));
    addRow(QStringLiteral("00030000"), QStringLiteral("0003"));
    addRow(QStringLiteral("0004"), QStringLiteral("00"));
    // A second connection stands for the other workstation. Its delete commits before this
    // connection tries to add anything.
    auto other = testDb().openAnother();
    ASSERT_EQ(TClassTable(*other).DeleteSubtree(kAdmin, QStringLiteral("0003")), TClassTable::TResult::Done);
    // Both the deleted parent and its deleted child must give Gone, and only 0004 may remain.
    for (const QString& parent : {QStringLiteral("0003"), QStringLiteral("00030000")}) {
        QString key = QStringLiteral("unchanged");
        EXPECT_EQ(TClassTable(db()).AddClass(kAdmin, parent, QStringLiteral("X"), QStringLiteral("孤"), &key),
                  TClassTable::TResult::Gone)
            << parent.toStdString();
        EXPECT_EQ(key, QStringLiteral("unchanged"));
    }
    EXPECT_EQ(keys(), QStringList{QStringLiteral("0004")});
    EXPECT_FALSE(db().inTransaction());
}

// A class being added under the subtree at another workstation when the subtree is deleted: the
// delete waits for it and takes it along.
TEST_P(ClassTableTest, ASubtreeDeleteWaitsForAClassBeingAddedUnderItAndTakesItAlong)
{
    addRow(QStringLiteral("0003"), QStringLiteral("00"));
    addRow(QStringLiteral("00030000"), QStringLiteral("0003"));
    addRow(QStringLiteral("0004"), QStringLiteral("00"));
    // What an add under 00030000 has done before it commits.
    auto other = testDb().openAnother();
    // Inside an open transaction, the other connection holds the row guard on 00030000 and inserts
    // the grandchild without committing.
    other->beginTransaction();
    ASSERT_EQ(TRowGuard::Hold(*other, QStringLiteral("Type"), QStringLiteral("sKey"), QStringLiteral("00030000")),
              TRowGuard::THold::Held);
    other->exec(QStringLiteral(
        "INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('000300000000', 'N', '新', '00030000')"));

    // The thread opens its own connection from copied parameters, because a Qt SQL connection may
    // only be used from the thread that created it.
    const TDbParams params = testDb().params();
    std::atomic<bool> finished{false};
    // Starting at NoRight means a thread that could not open its connection leaves a value that
    // fails the check on Done.
    TClassTable::TResult result = TClassTable::TResult::NoRight;
    int deleted = -1;
    std::thread tree([&] {
        {
            TDbConnection own;
            if (own.open(params))
                result = TClassTable(own).DeleteSubtree(kAdmin, QStringLiteral("0003"), &deleted);
        }
        finished = true;
    });
    // SQLite: the delete waits for the write lock, or has not begun yet: the same either way.
    if (engine() == TDbEngine::PostgreSQL)
        WaitForLockWaiters(db(), 1, [&] { return finished.load(); });
    EXPECT_FALSE(finished.load()) << "the delete did not wait for the add";
    // Committing releases the guard. The delete then proceeds and includes the new row: 0003,
    // 00030000 and 000300000000, which gives the count of 3.
    other->commit();
    tree.join();
    EXPECT_EQ(result, TClassTable::TResult::Done);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(keys(), QStringList{QStringLiteral("0004")});
}

// Runs every test in this fixture once for each supported engine.
ZERDO_INSTANTIATE_ENGINES(ClassTableTest);
