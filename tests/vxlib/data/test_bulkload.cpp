// The bulk writer on both engines, by both of its paths (the engine's interface and the bound
// statements it is checked against): a load inside the caller's transaction, the row a refusal
// names wherever it stands among rows sent in several pieces, text the database cannot store.

#include "FixtureDb.h"
#include "uBulkLoad.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using TPath = TBulkLoad::TPath;
using TUse = TBulkLoad::TTransactionUse;

const QStringList kColumns{u"Code"_s, u"Name"_s, u"Remarks"_s};

// A copy whose remark is long enough that a few thousand of them take COPY several pieces.
QVariantList book(int i)
{
    return {u"B%1"_s.arg(i), u"书名%1 'q' \"qq\" \\N \t tab"_s.arg(i), QString(300, u'述') + QString::number(i)};
}

class BulkLoadTest : public FixtureDbTest {
protected:
    QStringList codes()
    {
        QStringList out;
        for (auto q = db().exec(u"SELECT Code FROM Bookinfo ORDER BY Id"_s); q.next();)
            out << q.value(0).toString();
        return out;
    }
    void insert(const QString& code) { db().exec(u"INSERT INTO Bookinfo (Code, Name) VALUES (?, ?)"_s, {code, u"先有"_s}); }
};

} // namespace

TEST_P(BulkLoadTest, InTheCallersTransactionTheRowsCommitAndRollBackWithIt)
{
    for (const TPath path : {TPath::Bulk, TPath::Statements}) {
        for (const bool commit : {true, false}) {
            const char* name = path == TPath::Bulk ? "bulk" : "statements";
            db().exec(u"DELETE FROM Bookinfo"_s);
            db().beginTransaction();
            insert(u"before"_s);
            {
                TBulkLoad load(db(), path, u"Bookinfo"_s, kColumns, TUse::Callers);
                load.add(book(1));
                load.add(book(2));
                load.finish();
                EXPECT_EQ(load.rows(), 2);
            }
            ASSERT_TRUE(db().inTransaction()) << name;
            insert(u"after"_s);
            EXPECT_EQ(codes(), (QStringList{u"before"_s, u"B1"_s, u"B2"_s, u"after"_s})) << name;
            if (commit)
                db().commit();
            else
                db().rollback();
            EXPECT_EQ(codes(), commit ? (QStringList{u"before"_s, u"B1"_s, u"B2"_s, u"after"_s}) : QStringList{}) << name;
        }
    }
    // Only inside a transaction.
    EXPECT_THROW(TBulkLoad(db(), TPath::Bulk, u"Bookinfo"_s, kColumns, TUse::Callers), EDbError);
    // A load given up leaves the caller's transaction to the caller, whose rollback takes it all.
    db().beginTransaction();
    insert(u"before"_s);
    {
        TBulkLoad load(db(), TPath::Bulk, u"Bookinfo"_s, kColumns, TUse::Callers);
        load.add(book(1));
    }
    EXPECT_TRUE(db().inTransaction());
    db().rollback();
    EXPECT_TRUE(codes().isEmpty());
    insert(u"later"_s);
    EXPECT_EQ(codes(), QStringList{u"later"_s});
}

TEST_P(BulkLoadTest, TheRowTheDatabaseRefusesIsNamedAndNothingOfTheLoadStays)
{
    // Some 2.8 MB of COPY text: sent in three pieces. The refused row at the start, in a later
    // piece, at the end.
    const int n = 3000;
    for (const TPath path : {TPath::Bulk, TPath::Statements}) {
        for (const TUse use : {TUse::Own, TUse::Callers}) {
            for (const int refused : {1, 2345, n}) {
                const std::string name = (path == TPath::Bulk ? "bulk, " : "statements, ")
                                         + std::string(use == TUse::Own ? "own" : "caller's") + " transaction, row "
                                         + std::to_string(refused);
                db().exec(u"DELETE FROM Bookinfo"_s);
                // The same code in another letter case: the unique index ignores it.
                insert(u"b%1"_s.arg(refused));
                if (use == TUse::Callers)
                    db().beginTransaction();
                std::optional<TBulkLoad> load;
                load.emplace(db(), path, u"Bookinfo"_s, kColumns, use);
                bool thrown = false;
                try {
                    for (int i = 1; i <= n; ++i)
                        load->add(book(i));
                    load->finish();
                } catch (const EDbError& e) {
                    thrown = true;
                    EXPECT_FALSE(e.message().isEmpty()) << name;
                    EXPECT_NE(e.kind(), TDbErrorKind::ConnectionLost) << name;
                }
                EXPECT_TRUE(thrown) << name;
                EXPECT_EQ(load->failedRow(), refused) << name;
                load.reset();
                if (use == TUse::Callers) {
                    EXPECT_TRUE(db().inTransaction()) << name;
                    db().rollback();
                }
                EXPECT_FALSE(db().inTransaction()) << name;
                EXPECT_EQ(codes(), QStringList{u"b%1"_s.arg(refused)}) << name;
            }
        }
    }
}

TEST_P(BulkLoadTest, TextTheDatabaseCannotStoreIsRefusedAsTheConnectionRefusesIt)
{
    for (const QString& text : {u"a"_s + QChar(0) + u"b"_s, QString(QChar(0xD800)) + u"x"_s}) {
        for (const TPath path : {TPath::Bulk, TPath::Statements}) {
            std::optional<TBulkLoad> load;
            load.emplace(db(), path, u"Bookinfo"_s, kColumns);
            load->add(book(1));
            try {
                load->add({u"B2"_s, text, QString()});
                ADD_FAILURE() << "stored";
            } catch (const EDbError& e) {
                EXPECT_EQ(e.kind(), TDbErrorKind::BadText);
                EXPECT_EQ(e.message(), UnstorableTextMessage());
            }
            EXPECT_EQ(load->failedRow(), 2);
            load.reset();
            EXPECT_TRUE(codes().isEmpty());
        }
    }
}

ZERDO_INSTANTIATE_ENGINES(BulkLoadTest);
