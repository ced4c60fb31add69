// The title, writer, code and name searches through the contains index list, on a small
// generated library, exactly the rows of a plain LIKE over every row, in the same order, on
// every page: the pickers in name order, the on-loan picker in title order, the reservation
// lists in date order, the catalogue and reader lists in key order. The texts searched for are
// common, rare, long, absent, a single character, a code's part and LIKE's own characters.

#include "AppDbTest.h"
#include "uBookDest.h"
#include "uCatalogueRules.h"
#include "uContainsIndex.h"
#include "uFindBook.h"
#include "uFindBorrBook.h"
#include "uFindBorrMagz.h"
#include "uFindReader.h"
#include "uItemKind.h"
#include "uLibraryGen.h"
#include "uReaderRules.h"
#include "uSqlDataSet.h"

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 6, 15);

class SearchOrderTest : public AppDbTest {
protected:
    void FillLibrary() override
    {
        TGenOptions o;
        o.books = 3000;
        o.magazines = 600;
        o.readers = 400;
        o.publishers = 20;
        o.loans = 9000;
        o.magazineLoans = 1500;
        o.reservations = 300;
        o.businessDate = kToday;
        TLibraryGenerator(db(), o).Run();
        // Texts the generator does not write: letters in both cases, search codes, a copy
        // without a title, LIKE's own characters; written after the load, through the triggers.
        const QList<std::pair<QString, QString>> names{{u"B00000007"_s, u"Qt编程ABC"_s},   {u"B00000008"_s, u"qt编程abc"_s},
                                                       {u"B00000009"_s, u"QT编程Abc入门"_s}, {u"B00000010"_s, u"C++ 50% 折扣"_s},
                                                       {u"B00000011"_s, u"a_b 与 axb"_s},    {u"B00000012"_s, u"数"_s}};
        for (const auto& [code, name] : names)
            db().exec(u"UPDATE Bookinfo SET Name = ? WHERE Code = ?"_s, {name, code});
        db().exec(u"UPDATE Bookinfo SET Name = NULL, Py = 'SXNULL' WHERE Code = 'B00000013'"_s);
        db().exec(u"UPDATE Bookinfo SET Py = 'SXJC', Wb = 'YGTH' WHERE Code IN ('B00000020', 'B00000021', 'B00000022')"_s);
        db().exec(u"UPDATE Bookinfo SET Py = 'sxfx' WHERE Code = 'B00000030'"_s);
        db().exec(u"UPDATE Readerinfo SET Py = 'WW' WHERE Code IN (SELECT Code FROM Readerinfo WHERE Name LIKE '王%' ORDER BY Code LIMIT 3)"_s);
        // A reserved copy renamed, and a reservation taken back: their index follows.
        const QString reservedCode =
            db().scalar(u"SELECT Code FROM Borrowinfo WHERE State = ? ORDER BY Id"_s, {LoanState::Reserved}).toString();
        db().exec(u"UPDATE Bookinfo SET Name = ? WHERE Code = ?"_s, {u"城市数学原理（预约改名）"_s, reservedCode});
        db().exec(u"DELETE FROM Borrowinfo WHERE Id = (SELECT max(Id) FROM Borrowinfo WHERE State = ?)"_s, {LoanState::Reserved});
    }

    // Every row of a statement read a few at a time, by the column `field`.
    QStringList read(const TPagedStatement& st, const QString& field)
    {
        TSqlDataSet data(&db());
        data.SetPagedStatement(st, 7);
        data.Open();
        QStringList out;
        for (data.First(); !data.Eof(); data.Next())
            out << data.FieldByName(field)->AsString();
        return out;
    }
    // The plain LIKE of a name search: the name anywhere, or a search code by its beginning.
    TSqlCondition nameLike(const QString& alias, const QString& text)
    {
        return NameCondition(db().dialect(), alias, alias + u"Name"_s, text);
    }
    // The rows of a picker's name mode, against the same rows of a plain LIKE in name order.
    // (The plain statement's columns Code and Name, its item aliased `alias`.)
    void expectPicker(TFrmFindQuery& picker, const QString& plainSql, const QVariantList& plainValues, const QString& alias,
                      const QString& text)
    {
        picker.FindMode = 1;
        const TSqlCondition like = nameLike(alias, text);
        const QStringList plain = read({plainSql + like.whereClause(), plainValues + like.values(), u"Name, Code"_s, u"Code"_s}, u"Code"_s);
        EXPECT_EQ(read(picker.SearchStatement(text), u"Code"_s), plain) << picker.objectName().toStdString() << " " << text.toStdString();
    }

};

const QStringList kWords{
    u"数学"_s, u"天文学原理"_s, u"城市天文学十讲（第"_s, u"量子"_s, u"数"_s, u"（第3版）"_s, u"版）"_s, u"学十讲"_s,
    u"王"_s,   u"王伟"_s,       u"伟"_s,                 u"B0000"_s, u"0012"_s, u"R00001"_s, u"q"_s,  u"QT编"_s,
    u"abc"_s,  u"sx"_s,         u"SXJ"_s,                u"%"_s,     u"_"_s,    u"50%"_s,   u"a_b"_s, u"城市数学原理（预约"_s,
};

} // namespace

TEST_P(SearchOrderTest, PickersListThePlainScansRowsInNameOrder)
{
    const QString loans = u" LEFT JOIN (SELECT Code, ReturnDate FROM %1 WHERE State = ?) b ON a.Code = b.Code"_s;
    TFrmFindBook books;
    TFrmFindMagz magazines;
    TFrmFindReader readers;
    TFrmFindBorrBook onLoan;
    TFrmFindBorrMagz magazinesOnLoan;
    for (const QString& w : kWords) {
        expectPicker(books, u"SELECT a.Code, a.Name FROM Bookinfo a"_s + loans.arg(u"Borrowinfo"_s), {LoanState::Open}, u"a."_s, w);
        expectPicker(magazines, u"SELECT a.Code, a.Name FROM Magzinfo a"_s + loans.arg(u"Borrowinfo1"_s), {LoanState::Open}, u"a."_s, w);
        expectPicker(readers, u"SELECT Code, Name FROM Readerinfo"_s, {}, QString(), w);
        expectPicker(onLoan, u"SELECT b.Code, a.Name FROM Bookinfo a JOIN QryBorrow b ON b.Code = a.Code AND b.State = ?"_s, {LoanState::Open},
                     u"a."_s, w);
        expectPicker(magazinesOnLoan, u"SELECT b.Code, a.Name FROM Magzinfo a JOIN QryBorrow1 b ON b.Code = a.Code AND b.State = ?"_s,
                     {LoanState::Open}, u"a."_s, w);
    }
    // The words are found in many rows, few and none.
    books.FindMode = 1;
    EXPECT_GT(read(books.SearchStatement(u"数学"_s), u"Code"_s).size(), 50);
    EXPECT_EQ(read(books.SearchStatement(u"abc"_s), u"Code"_s).size(), 3);
    EXPECT_EQ(read(books.SearchStatement(u"sx"_s), u"Code"_s).size(), 5);
    EXPECT_TRUE(read(books.SearchStatement(u"量子"_s), u"Code"_s).isEmpty());
}

TEST_P(SearchOrderTest, ReservationListsListThePlainScansRowsInDateOrder)
{
    const QString aReservedCode = db().scalar(u"SELECT Code FROM Borrowinfo WHERE State = ? ORDER BY Id DESC"_s, {LoanState::Reserved}).toString();
    for (const bool periodical : {false, true})
        for (const QString& w : kWords + QStringList{aReservedCode}) {
            const TSqlCondition plain =
                TSqlCondition(u"a.Code = ?"_s, {w}) || TSqlCondition(db().dialect().like(u"b.Name"_s), {LikePattern(w)});
            EXPECT_EQ(read(TFrmBookDest::SearchStatement(db(), periodical, w), u"Id"_s),
                      read(TFrmBookDest::ReservationStatement(periodical, plain), u"Id"_s))
                << (periodical ? "periodicals " : "books ") << w.toStdString();
        }
    EXPECT_FALSE(read(TFrmBookDest::SearchStatement(db(), false, u"数学"_s), u"Id"_s).isEmpty());
    EXPECT_FALSE(read(TFrmBookDest::SearchStatement(db(), false, aReservedCode), u"Id"_s).isEmpty());
}

TEST_P(SearchOrderTest, ListSearchesFindThePlainScansRows)
{
    const TDbDialect& d = db().dialect();
    const auto ids = [&](const QString& table, const TSqlCondition& c, const QString& order) {
        return read({u"SELECT Id, Code FROM %1"_s.arg(table) + c.whereClause(), c.values(), order, u"Id"_s}, u"Id"_s);
    };
    const auto like = [&](const QString& column, const QString& text) { return TSqlCondition(d.like(column), {LikePattern(text)}); };
    for (const QString& w : kWords) {
        // The catalogue lists' quick search: code or title anywhere, a search code by its
        // beginning, the call number whole; in Id order.
        for (const TCatalogueDesc* desc : {&TCatalogueDesc::Books(), &TCatalogueDesc::Magz()}) {
            const TSqlCondition plain = like(u"Code"_s, w) || nameLike(QString(), w) || TSqlCondition(u"Scode = ?"_s, {w});
            EXPECT_EQ(ids(desc->itemTable, TCatalogueRules::QuickSearch(db(), *desc, w, {}, {}), u"Id"_s),
                      ids(desc->itemTable, plain, u"Id"_s))
                << desc->itemTable.toStdString() << " " << w.toStdString();
            // The condition dialog's writer, code and title.
            TCatalogueTerms terms;
            terms.writer = w;
            EXPECT_EQ(ids(desc->itemTable, TCatalogueRules::TermsCondition(db(), *desc, terms, kToday, 30), u"Id"_s),
                      ids(desc->itemTable, like(u"Writer"_s, w), u"Id"_s))
                << "writer " << w.toStdString();
            terms = {};
            terms.code = w;
            terms.name = w;
            EXPECT_EQ(ids(desc->itemTable, TCatalogueRules::TermsCondition(db(), *desc, terms, kToday, 30), u"Id"_s),
                      ids(desc->itemTable, like(u"Code"_s, w) && nameLike(QString(), w), u"Id"_s))
                << "code and title " << w.toStdString();
        }
        // The reader list's quick search: code or name anywhere, a search code by its
        // beginning; in code order.
        EXPECT_EQ(ids(u"Readerinfo"_s, TReaderRules::QuickSearch(db(), w), u"Code"_s),
                  ids(u"Readerinfo"_s, like(u"Code"_s, w) || nameLike(QString(), w), u"Code"_s))
            << "readers " << w.toStdString();
    }
    // Writers are common and rare.
    const QString writer = db().scalar(u"SELECT Writer FROM Bookinfo ORDER BY Id"_s).toString();
    TCatalogueTerms terms;
    terms.writer = writer.left(1);
    EXPECT_GT(ids(u"Bookinfo"_s, TCatalogueRules::TermsCondition(db(), TCatalogueDesc::Books(), terms, kToday, 30), u"Id"_s).size(), 10);
}

TEST_P(SearchOrderTest, ACommonTextWalksTheListsOrderAndARareOneReadsItsRowsByKey)
{
    // A list in its own order walks it for a common text and stops at its first screen; the
    // few rows of a rare one are read by key. Both are the LIKE's rows.
    bool byKey = true;
    const TSqlCondition common = TContainsIndex::NameSearch(db(), u"Bookinfo"_s, QString(), u"学"_s, TNameSearch::Name, 100, &byKey);
    EXPECT_FALSE(byKey);
    const TSqlCondition rare = TContainsIndex::NameSearch(db(), u"Bookinfo"_s, QString(), u"天文学原理"_s, TNameSearch::Name, 100, &byKey);
    EXPECT_TRUE(byKey);
    const auto ids = [&](const TSqlCondition& c) { return read({u"SELECT Id FROM Bookinfo"_s + c.whereClause(), c.values(), u"Id"_s, u"Id"_s}, u"Id"_s); };
    const auto like = [&](const QString& w) { return TSqlCondition(db().dialect().like(u"Name"_s), {LikePattern(w)}); };
    EXPECT_EQ(ids(common), ids(like(u"学"_s)));
    EXPECT_EQ(ids(rare), ids(like(u"天文学原理"_s)));
    EXPECT_FALSE(ids(rare).isEmpty());
}

ZERDO_INSTANTIATE_ENGINES(SearchOrderTest);
