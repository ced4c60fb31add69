// The lists' deletes of their marked rows as their rules describe them, without windows, on both
// engines: readers with their history (not while something is out), reader types (not while a
// reader has one, nor by an operator without the right), publishers (not while a book names
// one), copies (not while lent), the pre-catalogue by Id and the write-offs (each copy given its
// state back). For each: every marked row goes; one that must stay among several keeps them all
// and is told by its key and why, and named as the operator knows it (a reader's code and name); an engine failure half-way changes nothing; rows another workstation
// deleted first and keys given twice are counted right. And what the list says before it asks.

#include "TestDb.h"
#include "uCatalogueRules.h"
#include "uItemKind.h"
#include "uOperators.h"
#include "uPublisherRules.h"
#include "uReaderRules.h"
#include "uReaderTypeRules.h"
#include "uRejectRules.h"
#include "uRowGuard.h"
#include "uSeedData.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kOpenLoan = u"未还"_s;
const QString kReturned = u"已还"_s;

// One list's delete and the rows of the fixture it meets.
struct TListCase {
    const char* name;
    std::function<TListDelete()> list;
    // Rows that may go, as the list shows them; for a list by Id, the n-th pre-catalogue row.
    QVariantList free;
    int freeRows;              // the rows of `free` (a write-off code may have several)
    QVariant mustStay;         // a row that must stay; null: none in this list
    QString why;               // what the rules say of it
    QString effects;           // what the delete changes besides its rows, read afterwards
    QStringList effectsAfter;  // ... once `free` went
    QString named = {};        // how the list names `mustStay` to the operator
};

class ListDeleteTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seed();
    }

    // Readers R1 (a returned book), R2 (a book out), R3 (a returned periodical), R4 (a periodical
    // out), R5 (nothing). Types 教师, 学生 (R1..R5 have it), 访客, 干部. Publishers 甲社, 乙社 (the
    // book B9 names it), 丙社, 丁社. Copies B1, B2 (lent), B3, B4. Three pre-catalogue rows.
    // Write-offs: X1 twice (its copy lent when written off: a loan still open), X2, X3.
    void seed()
    {
        for (const char* table : {"Readerinfo", "Borrowinfo", "Borrowinfo1", "ReaderType", "BookPub", "Bookinfo",
                                  "BookinfoPre", "BookReject"})
            db().exec(u"DELETE FROM %1"_s.arg(QLatin1StringView(table)));
        for (const QString& r : {u"R1"_s, u"R2"_s, u"R3"_s, u"R4"_s, u"R5"_s})
            db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode) VALUES (?, '读者', '学生')"_s, {r});
        const auto loan = [this](const char* table, const QString& code, const QString& reader, const QString& state) {
            db().exec(u"INSERT INTO %1 (Code, Rcode, State) VALUES (?, ?, ?)"_s.arg(QLatin1StringView(table)),
                      {code, reader, state});
        };
        loan("Borrowinfo", u"B7"_s, u"R1"_s, kReturned);
        loan("Borrowinfo", u"B2"_s, u"R2"_s, kOpenLoan);
        loan("Borrowinfo1", u"M1"_s, u"R3"_s, kReturned);
        loan("Borrowinfo1", u"M2"_s, u"R4"_s, kOpenLoan);
        loan("Borrowinfo", u"X1"_s, u"R9"_s, kOpenLoan);
        for (const QString& t : {u"教师"_s, u"学生"_s, u"访客"_s, u"干部"_s})
            db().exec(u"INSERT INTO ReaderType (Code) VALUES (?)"_s, {t});
        for (const QString& p : {u"甲社"_s, u"乙社"_s, u"丙社"_s, u"丁社"_s})
            db().exec(u"INSERT INTO BookPub (Code) VALUES (?)"_s, {p});
        const auto copy = [this](const QString& code, const QString& state, const QString& publisher) {
            db().exec(u"INSERT INTO Bookinfo (Code, Name, Publisher, IsOut) VALUES (?, '书', ?, ?)"_s, {code, publisher, state});
        };
        copy(u"B1"_s, {}, {});
        copy(u"B2"_s, ItemState::OnLoan, {});
        copy(u"B3"_s, {}, {});
        copy(u"B4"_s, {}, {});
        copy(u"B9"_s, {}, u"乙社"_s);
        for (const QString& x : {u"X1"_s, u"X2"_s, u"X3"_s})
            copy(x, ItemState::WrittenOff, {});
        for (int i = 1; i <= 3; ++i)
            db().exec(u"INSERT INTO BookinfoPre (Name) VALUES (?)"_s, {u"预编%1"_s.arg(i)});
        for (const QString& x : {u"X1"_s, u"X1"_s, u"X2"_s, u"X3"_s})
            db().exec(u"INSERT INTO BookReject (Code, RCode) VALUES (?, 'R9')"_s, {x});
    }

    QStringList rows(const QString& sql)
    {
        QStringList out;
        auto q = db().exec(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(u'|');
        }
        return out;
    }
    // Everything the deletes may touch, as one text.
    QString snapshot()
    {
        QStringList out;
        for (const char* sql : {"SELECT Code FROM Readerinfo ORDER BY Code",
                                "SELECT Code, Rcode, State FROM Borrowinfo ORDER BY Id",
                                "SELECT Code, Rcode, State FROM Borrowinfo1 ORDER BY Id", "SELECT Code FROM ReaderType ORDER BY Code",
                                "SELECT Code FROM BookPub ORDER BY Code", "SELECT Code, IsOut FROM Bookinfo ORDER BY Code",
                                "SELECT Id FROM BookinfoPre ORDER BY Id", "SELECT Id, Code FROM BookReject ORDER BY Id"})
            out << rows(QString::fromLatin1(sql)).join(u',');
        return out.join(u'\n');
    }
    // The list's keys: a list by Id takes the n-th pre-catalogue row for n.
    QVariantList keys(const TListDelete& list, const QVariantList& given)
    {
        if (list.keyColumn != u"Id"_s)
            return given;
        QVariantList ids;
        auto q = db().exec(u"SELECT Id FROM %1 ORDER BY Id"_s.arg(list.table));
        while (q.next())
            ids << q.value(0);
        QVariantList out;
        for (const QVariant& n : given)
            out << ids.value(n.toInt() - 1);
        return out;
    }
    QStringList left(const TListDelete& list)
    {
        return rows(u"SELECT %1 FROM %2 ORDER BY %1"_s.arg(list.keyColumn, list.table));
    }

    static const QList<TListCase>& cases()
    {
        static const QList<TListCase> all{
            {"readers",
             [] { return TReaderRules::ListDelete(); },
             {u"R1"_s, u"R3"_s, u"R5"_s},
             3,
             u"R2"_s,
             TReaderRules::OpenBookLoansMessage,
             u"SELECT Rcode FROM Borrowinfo UNION ALL SELECT Rcode FROM Borrowinfo1 ORDER BY 1"_s,
             {u"R2"_s, u"R4"_s, u"R9"_s},
             u"R2 读者"_s},
            {"reader types",
             [] { return TReaderTypeRules::ListDelete(TSeedData::AdminCode()); },
             {u"教师"_s, u"访客"_s, u"干部"_s},
             3,
             u"学生"_s,
             TReaderTypeRules::InUseMessage,
             {},
             {},
             u"学生"_s},
            {"publishers",
             [] { return TPublisherRules::ListDelete(); },
             {u"甲社"_s, u"丙社"_s, u"丁社"_s},
             3,
             u"乙社"_s,
             TPublisherRules::InUseMessage,
             {},
             {},
             u"乙社"_s},
            {"copies",
             [] { return TCatalogueRules::ListDelete(TCatalogueDesc::Books()); },
             {u"B1"_s, u"B3"_s, u"B4"_s},
             3,
             u"B2"_s,
             TCatalogueRules::OnLoanMessage,
             {},
             {},
             u"B2 书"_s},
            {"pre-catalogue by Id",
             [] { return TCatalogueRules::ListDelete(TCatalogueDesc::BooksPre()); },
             {1, 3},
             2,
             {},
             {},
             {},
             {}},
            {"write-offs",
             [] { return TRejectRules::ListDelete(TRejectDesc::Books()); },
             {u"X1"_s, u"X3"_s},
             3,
             {},
             {},
             u"SELECT Code, IsOut FROM Bookinfo WHERE Code LIKE 'X%' ORDER BY Code"_s,
             {u"X1|外借"_s, u"X2|报废"_s, u"X3|"_s}},
        };
        return all;
    }
};

} // namespace

TEST_P(ListDeleteTest, EveryMarkedRowGoesWithWhatTheListChangesBesides)
{
    for (const TListCase& c : cases()) {
        SCOPED_TRACE(c.name);
        seed();
        const TListDelete list = c.list();
        const QVariantList marked = keys(list, c.free);
        const QStringList before = left(list);
        const int transactions = db().transactionCount();
        const TDeleteOutcome out = TRowGuard::Delete(db(), list, marked);
        EXPECT_EQ(out.kind, TDeleteOutcome::Deleted) << out.text.toStdString();
        EXPECT_EQ(out.deleted, c.freeRows);
        EXPECT_EQ(db().transactionCount() - transactions, 1);
        EXPECT_FALSE(db().inTransaction());
        QStringList expected = before;
        for (const QVariant& k : marked)
            expected.removeAll(k.toString());
        EXPECT_EQ(left(list), expected);
        if (!c.effects.isEmpty()) {
            EXPECT_EQ(rows(c.effects), c.effectsAfter);
        }
    }
}

TEST_P(ListDeleteTest, ARowThatMustStayAmongSeveralKeepsThemAllAndIsNamedWithWhy)
{
    for (const TListCase& c : cases()) {
        if (c.mustStay.isNull())
            continue;
        SCOPED_TRACE(c.name);
        seed();
        const TListDelete list = c.list();
        // The row that must stay between the others, in the list's order and in the key's.
        QVariantList marked = keys(list, c.free);
        marked.insert(1, c.mustStay);
        const QString was = snapshot();

        const TDeleteRefusal first = TRowGuard::FirstRefusal(db(), list, marked);
        EXPECT_EQ(first.key, c.mustStay);
        EXPECT_EQ(first.text, c.why);
        EXPECT_FALSE(TRowGuard::FirstRefusal(db(), list, keys(list, c.free)).refused());

        const TDeleteOutcome out = TRowGuard::Delete(db(), list, marked);
        EXPECT_EQ(out.kind, TDeleteOutcome::Refused);
        EXPECT_EQ(out.key, c.mustStay);
        EXPECT_EQ(out.text, c.why);
        EXPECT_EQ(out.deleted, 0);
        EXPECT_EQ(snapshot(), was);
        EXPECT_FALSE(db().inTransaction());

        // What the list says of it: the row as the operator knows it, then why.
        EXPECT_EQ(TRowGuard::RowName(db(), list, out.key), c.named);
        EXPECT_EQ(TRowGuard::MarkedRefusal(db(), list, out.key, out.text), c.named + u"："_s + c.why);
        EXPECT_EQ(TRowGuard::MarkedRefusal(db(), list, first.key, first.text), c.named + u"："_s + c.why);
    }
    // A row gone meanwhile is named by its key.
    EXPECT_EQ(TRowGuard::RowName(db(), TReaderRules::ListDelete(), u"R8"_s), u"R8"_s);
    EXPECT_EQ(TRowGuard::RowName(db(), TCatalogueRules::ListDelete(TCatalogueDesc::BooksPre()), 0), u"0"_s);
}

TEST_P(ListDeleteTest, AnEngineFailureHalfWayChangesNothing)
{
    for (const TListCase& c : cases()) {
        SCOPED_TRACE(c.name);
        seed();
        const TListDelete list = c.list();
        const QVariantList marked = keys(list, c.free);
        // The row the delete comes to last: those before it and what went with them are gone
        // when the engine refuses it.
        const QVariant last = *std::max_element(marked.begin(), marked.end(), [](const QVariant& a, const QVariant& b) {
            return a.typeId() == QMetaType::QString ? a.toString() < b.toString() : a.toLongLong() < b.toLongLong();
        });
        const QString when = last.typeId() == QMetaType::QString ? u"OLD.%1 = '%2'"_s.arg(list.keyColumn, last.toString())
                                                                 : u"OLD.%1 = %2"_s.arg(list.keyColumn, last.toString());
        AddRefusingTrigger(db(), list.table, u"refused by the test"_s, when, u"DELETE"_s);
        const QString was = snapshot();
        const TDeleteOutcome out = TRowGuard::Delete(db(), list, marked);
        DropRefusingTrigger(db(), list.table);
        EXPECT_EQ(out.kind, TDeleteOutcome::Failed);
        EXPECT_TRUE(out.text.contains(u"refused by the test"_s)) << out.text.toStdString();
        EXPECT_EQ(out.deleted, 0);
        EXPECT_EQ(snapshot(), was);
        EXPECT_FALSE(db().inTransaction());
    }
}

TEST_P(ListDeleteTest, RowsGoneMeanwhileAndKeysGivenTwiceAreCountedRight)
{
    for (const TListCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto twice = [](const QVariantList& k) {
            QVariantList out = k;
            for (const QVariant& v : k)
                out << (v.typeId() == QMetaType::QString ? QVariant(v.toString().toLower()) : v);
            return out;
        };
        {
            SCOPED_TRACE("keys given twice, in another letter case too");
            seed();
            const TListDelete list = c.list();
            const QVariantList marked = keys(list, c.free);
            const QStringList before = left(list);
            const TDeleteOutcome out = TRowGuard::Delete(db(), list, twice(marked));
            EXPECT_EQ(out.kind, TDeleteOutcome::Deleted) << out.text.toStdString();
            EXPECT_EQ(out.deleted, c.freeRows);
            QStringList expected = before;
            for (const QVariant& k : marked)
                expected.removeAll(k.toString());
            EXPECT_EQ(left(list), expected);
            if (!c.effects.isEmpty()) {
                EXPECT_EQ(rows(c.effects), c.effectsAfter);
            }
        }
        {
            SCOPED_TRACE("the first marked row deleted at another workstation");
            seed();
            const TListDelete list = c.list();
            const QVariantList marked = keys(list, c.free);
            const QStringList before = left(list);
            auto other = testDb().openAnother();
            const int gone =
                other->execAffected(u"DELETE FROM %1 WHERE %2 = ?"_s.arg(list.table, list.keyColumn), {marked.first()});
            ASSERT_GT(gone, 0);
            const TDeleteOutcome out = TRowGuard::Delete(db(), list, marked);
            EXPECT_EQ(out.kind, TDeleteOutcome::Deleted) << out.text.toStdString();
            EXPECT_EQ(out.deleted, c.freeRows - gone);
            QStringList expected = before;
            for (const QVariant& k : marked)
                expected.removeAll(k.toString());
            EXPECT_EQ(left(list), expected);
        }
    }
}

TEST_P(ListDeleteTest, TheFirstRefusalIsInTheListsOrderAndLocksAndChangesNothing)
{
    const TListDelete readers = TReaderRules::ListDelete();
    const QString was = snapshot();
    const int transactions = db().transactionCount();
    // R4 (a periodical out) before R2 (a book out) as the list shows them.
    const TDeleteRefusal first = TRowGuard::FirstRefusal(db(), readers, {u"R1"_s, u"R4"_s, u"R2"_s});
    EXPECT_EQ(first.key, QVariant(u"R4"_s));
    EXPECT_EQ(first.text, TReaderRules::OpenMagzLoansMessage);
    EXPECT_FALSE(TRowGuard::FirstRefusal(db(), readers, {}).refused());
    EXPECT_EQ(db().transactionCount(), transactions);
    EXPECT_EQ(snapshot(), was);
    // A list whose rows are never refused.
    EXPECT_FALSE(TRowGuard::FirstRefusal(db(), TRejectRules::ListDelete(TRejectDesc::Books()), {u"X1"_s}).refused());
}

TEST_P(ListDeleteTest, AReaderTypeIsDeletedOnlyByAnOperatorHoldingTheRight)
{
    // zhang holds every right but 读者类别.
    db().exec(u"INSERT INTO SystemUser (UseCode, UseName, Duty) VALUES ('zhang', '张三', '操作员')"_s);
    for (int id = 0; id < TSeedData::RightCount; ++id)
        db().exec(u"INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES ('zhang', ?, ?)"_s,
                  {id, id != kReaderTypeRightId});
    const TListDelete zhang = TReaderTypeRules::ListDelete(u"zhang"_s);
    const QVariantList marked{u"教师"_s, u"访客"_s};
    const QString was = snapshot();
    for (const QVariantList& k : {marked, QVariantList{}}) {
        const TDeleteRefusal first = TRowGuard::FirstRefusal(db(), zhang, k);
        EXPECT_EQ(first.text, TReaderTypeRules::NoRightMessage);
        EXPECT_FALSE(first.key.isValid());
    }
    TDeleteOutcome out = TRowGuard::Delete(db(), zhang, marked);
    EXPECT_EQ(out.kind, TDeleteOutcome::Refused);
    EXPECT_EQ(out.text, TReaderTypeRules::NoRightMessage);
    EXPECT_FALSE(out.key.isValid());
    // It concerns every row: no row is named.
    EXPECT_EQ(TRowGuard::MarkedRefusal(db(), zhang, out.key, out.text), TReaderTypeRules::NoRightMessage);
    EXPECT_EQ(snapshot(), was);
    EXPECT_FALSE(db().inTransaction());

    // Granted the right, the same delete goes.
    db().exec(u"UPDATE UserModule SET Ifcheck = ? WHERE Usecode = 'zhang' AND ModuleId = ?"_s, {true, kReaderTypeRightId});
    EXPECT_FALSE(TRowGuard::FirstRefusal(db(), zhang, marked).refused());
    out = TRowGuard::Delete(db(), zhang, marked);
    EXPECT_EQ(out.kind, TDeleteOutcome::Deleted) << out.text.toStdString();
    EXPECT_EQ(out.deleted, 2);
    EXPECT_EQ(rows(u"SELECT Code FROM ReaderType ORDER BY Code"_s).size(), 2);
}

ZERDO_INSTANTIATE_ENGINES(ListDeleteTest);
