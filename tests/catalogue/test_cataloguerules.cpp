// The cataloguing rules on both engines: numbering within a class (over the column each kind
// numbers by), the publisher from an ISBN prefix, the copy sources, the order count, a changed
// code carried into loans and write-offs, the ISBN search in every written form (the shared
// table of written numbers through the copy sources, the list's search, the orders' search and
// the arrival count), the condition dialog's terms, the limits of the search boxes' texts and
// the transfer from the pre-catalogue holding its publisher.

#include "IsbnForms.h"
#include "RaceRounds.h"
#include "TestDb.h"
#include "uCatalogueRules.h"
#include "uOrderRules.h"
#include "uPubRoutines.h"
#include "uRejectRules.h"
#include "uSearchText.h"

#include <QDate>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
class CatalogueRulesTest : public DbTest {
protected:
    const TCatalogueDesc& books = TCatalogueDesc::Books();

    void book(const QString& code, const QString& name, const QVariantMap& more = {})
    {
        QStringList cols{u"Code"_s, u"Name"_s};
        QVariantList values{code, name};
        QStringList marks{u"?"_s, u"?"_s};
        for (auto it = more.begin(); it != more.end(); ++it) {
            cols << it.key();
            values << it.value();
            marks << (it.key() == u"RegDate"_s ? db().dialect().dateParam() : u"?"_s);
        }
        db().exec(u"INSERT INTO Bookinfo (%1) VALUES (%2)"_s.arg(cols.join(u','), marks.join(u',')), values);
    }
    QStringList found(const TSqlCondition& c)
    {
        QStringList out;
        auto q = db().exec(u"SELECT Code FROM Bookinfo"_s + c.whereClause() + u" ORDER BY Code"_s, c.values());
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    int beBuy(const QString& code)
    {
        return db().scalar(u"SELECT BeBuy FROM BookShort WHERE Code = ?"_s, {code}).toInt();
    }
};
} // namespace

TEST_P(CatalogueRulesTest, NumbersWithinAClassByTheGreatestWholeNumber)
{
    struct Case {
        QString sortCode;
        QStringList numbers;   // the SortNum of the class's copies (empty text: null)
        int next;
        QString call;
    };
    const QList<Case> cases{
        {u"A1"_s, {}, 1, u"A1/1"_s},
        {u"B1"_s, {u"3"_s, u"12"_s, u""_s}, 13, u"B1/13"_s},
        {u"C1"_s, {u"12a"_s, u"2"_s}, 3, u"C1/3"_s},
        {u"D1"_s, {u""_s, u"x"_s}, 1, u"D1/1"_s},
        {u"E1"_s, {u" 7 "_s, u"-9"_s, u"1.5"_s}, 8, u"E1/8"_s},
    };
    int n = 0;
    for (const Case& c : cases)
        for (const QString& num : c.numbers)
            book(u"K%1"_s.arg(++n), u"书"_s, {{u"SortCode"_s, c.sortCode}, {u"SortNum"_s, num.isEmpty() ? QVariant() : QVariant(num)}});
    for (const Case& c : cases) {
        const int next = TCatalogueRules::NextClassNumber(db(), books, c.sortCode);
        EXPECT_EQ(next, c.next) << c.sortCode.toStdString();
        EXPECT_EQ(TCatalogueRules::CallNumber(c.sortCode, next), c.call);
    }
}

TEST_P(CatalogueRulesTest, ANewRowIsNumberedOverTheColumnItsKindNumbersBy)
{
    // Each table holds a copy whose class number and call number disagree, so the column read
    // shows in the answer.
    book(u"K1"_s, u"书"_s, {{u"SortCode"_s, u"X1"_s}, {u"SortNum"_s, u"2"_s}, {u"Scode"_s, u"X1/9"_s}});
    db().exec(u"INSERT INTO Magzinfo (Code, Name, SortCode, SortNum, Scode) VALUES ('M1', '刊', 'X1', '5', 'X1/3')"_s);
    struct Case {
        const char* kind;
        const TCatalogueDesc& desc;
        int next;
    };
    const Case cases[] = {
        {"books by SortNum", TCatalogueDesc::Books(), 3},
        {"periodicals by call number", TCatalogueDesc::Magz(), 4},
        {"pre-catalogue, empty", TCatalogueDesc::BooksPre(), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCatalogueRules::NextNumber(db(), c.desc, u"X1"_s), c.next) << c.kind;
}

TEST_P(CatalogueRulesTest, FindsThePublisherByTheShortestPrefixOneRowAnswers)
{
    struct Case {
        QList<std::pair<QString, QString>> pubs;   // publisher, prefix
        QString typed;
        QString publisher;
    };
    const QList<Case> cases{
        {{{u"社甲"_s, u"7-50"_s}, {u"社乙"_s, u"7-5053"_s}}, u"7-5053-1234-5"_s, u"社甲"_s},
        {{{u"社甲"_s, u"7-50"_s}, {u"社丙"_s, u"7-50"_s}, {u"社乙"_s, u"7-5053"_s}}, u"7-5053-1234-5"_s, u"社乙"_s},
        // Hyphens count: the prefix matches only when written the same way.
        {{{u"社甲"_s, u"7-5053"_s}}, u"750531234X"_s, u""_s},
        {{{u"社甲"_s, u"75053"_s}}, u"750531234X"_s, u"社甲"_s},
        {{{u"社甲"_s, u"7-50"_s}, {u"社丙"_s, u"7-50"_s}}, u"7-5053-1234-5"_s, u""_s},
        {{{u"社甲"_s, u"7-50"_s}}, u"7-5"_s, u""_s},
    };
    for (const Case& c : cases) {
        db().exec(u"DELETE FROM BookPub"_s);
        int n = 0;
        for (const auto& [pub, prefix] : c.pubs)
            db().exec(u"INSERT INTO BookPub (Code, Isbn) VALUES (?, ?)"_s, {pub + QString::number(++n), prefix});
        const QString got = TCatalogueRules::PublisherForIsbn(db(), c.typed);
        EXPECT_EQ(got.left(2), c.publisher) << c.typed.toStdString();
    }
}

TEST_P(CatalogueRulesTest, CopySourcesComeFromTheChosenTableInIdOrder)
{
    db().exec(u"INSERT INTO BookinfoPre (Name, BookIsbn, Publisher, BookPrice) VALUES ('预一', '7-111', '社甲', 12.5)"_s);
    db().exec(u"INSERT INTO BookinfoPre (Name, BookIsbn, Publisher) VALUES ('预二', '7-111', '社乙')"_s);
    book(u"B1"_s, u"库一"_s, {{u"BookIsbn"_s, u"7-111"_s}, {u"SortNum"_s, u"4"_s}});
    const QList<QVariantMap> pre = TCatalogueRules::CopySources(db(), books, true, u"7-111"_s);
    ASSERT_EQ(pre.size(), 2);
    EXPECT_EQ(pre[0].value(u"Name"_s).toString(), u"预一"_s);
    EXPECT_DOUBLE_EQ(pre[0].value(u"BookPrice"_s).toDouble(), 12.5);
    EXPECT_EQ(pre[1].value(u"Name"_s).toString(), u"预二"_s);
    const QList<QVariantMap> cat = TCatalogueRules::CopySources(db(), books, false, u"7-111"_s);
    ASSERT_EQ(cat.size(), 1);
    EXPECT_EQ(cat[0].value(u"Name"_s).toString(), u"库一"_s);
    EXPECT_FALSE(cat[0].contains(u"Code"_s));
    // The number however it is written: a scanned ISBN-13 finds its ISBN-10 with the publisher's
    // groups, as a MARC file holds it.
    EXPECT_EQ(TCatalogueRules::CopySources(db(), books, true, u"7111"_s).size(), 2);
    db().exec(u"INSERT INTO BookinfoPre (Name, BookIsbn) VALUES ('预三', '7-111-07484-x')"_s);
    const QList<QVariantMap> scanned = TCatalogueRules::CopySources(db(), books, true, u"9787111074847"_s);
    ASSERT_EQ(scanned.size(), 1);
    EXPECT_EQ(scanned[0].value(u"Name"_s).toString(), u"预三"_s);
    EXPECT_TRUE(TCatalogueRules::CopySources(db(), books, true, u"711"_s).isEmpty());
    EXPECT_TRUE(TCatalogueRules::CopySources(db(), books, true, u""_s).isEmpty());
    // The copy list never carries the code, the loan state or the search codes.
    for (const char* never : {"Code", "IsOut", "Borrowman", "BorrowDate", "Times", "Py", "Wb", "Wbh"})
        EXPECT_FALSE(books.copyColumns.contains(QString::fromLatin1(never), Qt::CaseInsensitive)) << never;
    EXPECT_EQ(books.copyColumns.size(), 26);
}

TEST_P(CatalogueRulesTest, CountsAnArrivedCopyAgainstItsOrders)
{
    const char* orders[][3] = {{"O1", "数据库原理", "7-111"}, {"O2", "数据库原理", "7-222"}, {"O3", "操作系统", "7-333"},
                               {"O4", "编译原理", ""},       {"O5", "", ""}};
    for (const auto& o : orders)
        db().exec(u"INSERT INTO BookShort (Code, Name, BookIsbn, BeBuy) VALUES (?, ?, ?, 0)"_s,
                  {QString::fromUtf8(o[0]), QString::fromUtf8(o[1]), QString::fromUtf8(o[2])});
    struct Case {
        QString name, isbn;
        QStringList raised;
    };
    const QList<Case> cases{
        {u"数据库原理"_s, u""_s, {u"O1"_s, u"O2"_s}},
        {u"无此书"_s, u"7-333"_s, {u"O3"_s}},
        {u"操作系统"_s, u"7-111"_s, {u"O1"_s, u"O3"_s}},
        // An empty ISBN or title matches no order whose own is empty.
        {u"无此书"_s, u""_s, {}},
        {u""_s, u""_s, {}},
    };
    for (const Case& c : cases) {
        db().exec(u"UPDATE BookShort SET BeBuy = 0"_s);
        const int n = TCatalogueRules::CountArrival(db(), books, c.name, c.isbn);
        EXPECT_EQ(n, c.raised.size()) << c.name.toStdString();
        for (const auto& o : orders) {
            const QString code = QString::fromUtf8(o[0]);
            EXPECT_EQ(beBuy(code), c.raised.contains(code) ? 1 : 0) << code.toStdString() << " " << c.name.toStdString();
        }
    }
}

TEST_P(CatalogueRulesTest, AChangedCodeTakesTheLoansAndWriteOffsAlong)
{
    db().exec(u"INSERT INTO Borrowinfo (Code, Rcode, State) VALUES ('A', 'R1', '已还'), ('A', 'R2', '未还'), ('Z', 'R1', '未还')"_s);
    db().exec(u"INSERT INTO BookReject (Code, RCode) VALUES ('A', 'R1'), ('Z', 'R2')"_s);
    auto count = [this](const char* table, const char* code) {
        return db().scalar(u"SELECT COUNT(*) FROM %1 WHERE Code = ?"_s.arg(QLatin1StringView(table)), {QString::fromLatin1(code)}).toInt();
    };
    TCatalogueRules::MoveCode(db(), books, u""_s, u"B"_s);   // a new copy has no loans
    TCatalogueRules::MoveCode(db(), books, u"A"_s, u"A"_s);
    EXPECT_EQ(count("Borrowinfo", "A"), 2);
    {
        TTransaction t(db());
        TCatalogueRules::MoveCode(db(), books, u"A"_s, u"B"_s);
        t.rollback();
    }
    EXPECT_EQ(count("Borrowinfo", "A"), 2);
    EXPECT_EQ(count("BookReject", "A"), 1);
    TCatalogueRules::MoveCode(db(), books, u"A"_s, u"B"_s);
    EXPECT_EQ(count("Borrowinfo", "A"), 0);
    EXPECT_EQ(count("Borrowinfo", "B"), 2);
    EXPECT_EQ(count("BookReject", "B"), 1);
    EXPECT_EQ(count("Borrowinfo", "Z"), 1);
    EXPECT_EQ(count("BookReject", "Z"), 1);
}

TEST_P(CatalogueRulesTest, FindsAnIsbnInEveryWrittenFormFromEveryTypedForm)
{
    const QString p10 = u"7505312340"_s;   // a valid check digit: the ISBN-13 routines give it back
    const QString p13 = Isbn10To13(p10);
    const QStringList stored{p10, FormatIsbn10(p10), p13, FormatIsbn13(p13)};
    int n = 0;
    for (const QString& s : stored)
        book(u"F%1"_s.arg(++n), u"书"_s, {{u"BookIsbn"_s, s}});
    // An ISBN-13 of prefix 979 has no ISBN-10; the digits 4..12 with a check value are another
    // book's ISBN-10 that a search through the ISBN-10 routines would wrongly find.
    const QString i979 = u"9791234567896"_s;
    book(u"N1"_s, u"书"_s, {{u"BookIsbn"_s, i979}});
    book(u"N2"_s, u"书"_s, {{u"BookIsbn"_s, FormatIsbn13(i979)}});
    book(u"N3"_s, u"书"_s, {{u"BookIsbn"_s, Isbn13To10(i979)}});
    book(u"Q1"_s, u"书"_s, {{u"BookIsbn"_s, u"ab'c%1"_s}});

    const QStringList four{u"F1"_s, u"F2"_s, u"F3"_s, u"F4"_s};
    for (const QString& typed : stored)
        EXPECT_EQ(found(TCatalogueRules::QuickSearch(db(), books, {}, typed, {})), four) << typed.toStdString();
    for (const QString& typed : {i979, FormatIsbn13(i979)})
        EXPECT_EQ(found(TCatalogueRules::QuickSearch(db(), books, {}, typed, {})), (QStringList{u"N1"_s, u"N2"_s}))
            << typed.toStdString();
    // Not an ISBN: the text as typed, no converted forms, quotes and % literal.
    EXPECT_EQ(found(TCatalogueRules::QuickSearch(db(), books, {}, u"ab'c%1"_s, {})), QStringList{u"Q1"_s});
    EXPECT_TRUE(found(TCatalogueRules::QuickSearch(db(), books, {}, u"ab'c1"_s, {})).isEmpty());
}

TEST_P(CatalogueRulesTest, EveryWrittenFormFindsAndCountsItsNumberAndTextWithoutADigitNothing)
{
    // Rows stored in every written form of each number, beside rows of other numbers and of
    // the texts catalogues hold for "no number" ("无"), in the catalogue, the pre-catalogue and
    // the orders. Each typed form of a number copies, lists and counts the rows of its number and
    // no other; a text holding no digit copies, lists and counts none.
    struct Kind {
        const char* name;
        const TCatalogueDesc& desc;
        const TOrderDesc& orders;
        const TNumberForms& forms;
    };
    const Kind kinds[] = {{"books", TCatalogueDesc::Books(), TOrderDesc::Books(), IsbnForms()},
                          {"periodicals", TCatalogueDesc::Magz(), TOrderDesc::Magz(), IssnForms()}};
    const QString arrived = u"新到之书"_s;   // the title of every arriving copy: it names no order
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const TCatalogueDesc& desc = kind.desc;
        const bool pre = !desc.preTable.isEmpty();
        // The rows of a number are named after it: the copy sources carry the title, not the code.
        auto store = [&](const QString& code, const QString& isbn) {
            db().exec(u"INSERT INTO %1 (Code, Name, BookIsbn) VALUES (?, ?, ?)"_s.arg(desc.itemTable), {code, code, isbn});
            if (pre)
                db().exec(u"INSERT INTO %1 (Name, BookIsbn) VALUES (?, ?)"_s.arg(desc.preTable), {code, isbn});
            db().exec(u"INSERT INTO %1 (Code, Name, BookIsbn, BeBuy) VALUES (?, ?, ?, 0)"_s.arg(kind.orders.table),
                      {code, u"订"_s + code, isbn});
        };
        QList<QStringList> rowsOf;
        for (qsizetype k = 0; k < kind.forms.numbers.size(); ++k) {
            QStringList codes;
            for (const QString& stored : kind.forms.numbers[k].stored) {
                codes << u"N%1-%2"_s.arg(k).arg(codes.size(), 2, 10, QChar(u'0'));
                store(codes.last(), stored);
            }
            rowsOf << codes;
        }
        QStringList strangers;
        for (qsizetype i = 0; i < kind.forms.strangers.size(); ++i) {
            strangers << u"S%1"_s.arg(i, 2, 10, QChar(u'0'));
            store(strangers.last(), kind.forms.strangers[i]);
        }
        const auto names = [](const QList<QVariantMap>& rows) {
            QStringList out;
            for (const QVariantMap& r : rows)
                out << r.value(u"Name"_s).toString();
            out.sort();
            return out;
        };
        const auto codes = [this](const QString& table, const TSqlCondition& c) {
            QStringList out;
            for (auto q = db().exec(u"SELECT Code FROM %1"_s.arg(table) + c.whereClause() + u" ORDER BY Code"_s, c.values()); q.next();)
                out << q.value(0).toString();
            return out;
        };
        const auto raised = [this, &kind] {
            QStringList out;
            for (auto q = db().exec(u"SELECT Code FROM %1 WHERE BeBuy <> 0 ORDER BY Code"_s.arg(kind.orders.table)); q.next();)
                out << q.value(0).toString();
            return out;
        };
        QList<std::pair<QString, QStringList>> cases;
        for (qsizetype k = 0; k < kind.forms.numbers.size(); ++k)
            for (const QString& typed : kind.forms.numbers[k].typed)
                cases.append({typed, rowsOf[k]});
        for (const QString& typed : kind.forms.findNothing)
            cases.append({typed, {}});
        for (const auto& [typed, rows] : cases) {
            SCOPED_TRACE(u"typed \"%1\""_s.arg(typed).toStdString());
            EXPECT_EQ(names(TCatalogueRules::CopySources(db(), desc, false, typed)), rows);
            if (pre) {
                EXPECT_EQ(names(TCatalogueRules::CopySources(db(), desc, true, typed)), rows);
            }
            EXPECT_EQ(codes(desc.itemTable, TCatalogueRules::QuickSearch(db(), desc, {}, typed, {})), rows);
            TOrderTerms terms;
            terms.isbn = typed;
            EXPECT_EQ(codes(kind.orders.table, TOrderRules::TermsCondition(db(), kind.orders, terms)), rows);
            db().exec(u"UPDATE %1 SET BeBuy = 0"_s.arg(kind.orders.table));
            EXPECT_EQ(TCatalogueRules::CountArrival(db(), desc, arrived, typed), rows.size());
            EXPECT_EQ(raised(), rows);
        }
        // A copy stored "无" still counts against the orders of its title, and only those.
        db().exec(u"UPDATE %1 SET BeBuy = 0"_s.arg(kind.orders.table));
        EXPECT_EQ(TCatalogueRules::CountArrival(db(), desc, u"订N0-00"_s, u"无"_s), 1);
        EXPECT_EQ(raised(), QStringList{u"N0-00"_s});
    }
}

TEST_P(CatalogueRulesTest, QuickSearchTakesTheFirstFilledBox)
{
    book(u"B100"_s, u"数据库原理"_s, {{u"Py"_s, u"sjkyl"_s}, {u"Scode"_s, u"TP/1"_s}, {u"SortCode"_s, u"TP"_s}, {u"BookIsbn"_s, u"7-1"_s}});
    book(u"B200"_s, u"操作系统"_s, {{u"Py"_s, u"czxt"_s}, {u"Scode"_s, u"TP/2"_s}, {u"SortCode"_s, u"TP3"_s}, {u"BookIsbn"_s, u"7-2"_s}});
    book(u"B300"_s, u"百分50%_x"_s, {{u"Scode"_s, u"O/1"_s}, {u"SortCode"_s, u"O"_s}});
    struct Case {
        QString code, isbn, sort;
        QStringList rows;
    };
    const QList<Case> cases{
        {u""_s, u""_s, u""_s, {u"B100"_s, u"B200"_s, u"B300"_s}},
        {u"B2"_s, u""_s, u""_s, {u"B200"_s}},
        {u"据库"_s, u""_s, u""_s, {u"B100"_s}},
        {u"czx"_s, u""_s, u""_s, {u"B200"_s}},
        {u"xt"_s, u""_s, u""_s, {}},                       // search codes by prefix only
        {u"TP/2"_s, u""_s, u""_s, {u"B200"_s}},            // the call number exactly
        {u"TP/"_s, u""_s, u""_s, {}},
        {u"50%"_s, u""_s, u""_s, {u"B300"_s}},
        {u"0%_"_s, u""_s, u""_s, {u"B300"_s}},
        {u"_"_s, u""_s, u""_s, {u"B300"_s}},
        {u"'"_s, u""_s, u""_s, {}},
        {u""_s, u"7-2"_s, u"TP"_s, {u"B200"_s}},           // the ISBN wins over the class
        {u""_s, u""_s, u"TP"_s, {u"B100"_s, u"B200"_s}},
        {u"B3"_s, u"7-2"_s, u""_s, {u"B300"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(TCatalogueRules::QuickSearch(db(), books, c.code, c.isbn, c.sort)), c.rows)
            << c.code.toStdString() << "|" << c.isbn.toStdString() << "|" << c.sort.toStdString();
}

TEST_P(CatalogueRulesTest, ConditionTermsAllApply)
{
    const QDate today(2007, 6, 30);
    book(u"C01"_s, u"数据库原理"_s, {{u"IsOut"_s, u"外借"_s}, {u"RegDate"_s, DateValue(QDate(2007, 5, 31))}, {u"Writer"_s, u"O'Neil"_s}});
    book(u"C02"_s, u"数据库系统"_s, {{u"IsOut"_s, u"报废"_s}, {u"RegDate"_s, DateValue(QDate(2007, 5, 30))}});
    book(u"C03"_s, u"操作系统"_s, {{u"IsOut"_s, u""_s}, {u"BookPosi"_s, u"A架"_s}, {u"RegDate"_s, DateValue(today)}});
    book(u"C04"_s, u"编译原理"_s, {{u"IsOut"_s, u"在馆"_s}, {u"Py"_s, u"byyl"_s}});
    book(u"C05"_s, u"网络"_s, {{u"BookPosi"_s, u"A架子"_s}});

    auto terms = [](auto fill) {
        TCatalogueTerms t;
        fill(t);
        return t;
    };
    struct Case {
        const char* what;
        TCatalogueTerms terms;
        QStringList rows;
    };
    const QList<Case> cases{
        {"empty", terms([](TCatalogueTerms&) {}), {u"C01"_s, u"C02"_s, u"C03"_s, u"C04"_s, u"C05"_s}},
        {"range alone", terms([](TCatalogueTerms& t) { t.codeRange = true; t.codeFrom = u"C02"_s; t.codeTo = u"C04"_s; }),
         {u"C02"_s, u"C03"_s, u"C04"_s}},
        {"title and range", terms([](TCatalogueTerms& t) { t.name = u"系统"_s; t.codeRange = true; t.codeFrom = u"C03"_s; t.codeTo = u"C05"_s; }),
         {u"C03"_s}},
        {"title or search code", terms([](TCatalogueTerms& t) { t.name = u"by"_s; }), {u"C04"_s}},
        {"in the library", terms([](TCatalogueTerms& t) { t.state = u"在馆"_s; }), {u"C03"_s, u"C04"_s, u"C05"_s}},
        {"on loan", terms([](TCatalogueTerms& t) { t.state = u"外借"_s; }), {u"C01"_s}},
        {"written off", terms([](TCatalogueTerms& t) { t.state = u"报废"_s; }), {u"C02"_s}},
        {"typed state", terms([](TCatalogueTerms& t) { t.state = u"丢失"_s; }), {u"C01"_s, u"C02"_s, u"C03"_s, u"C04"_s, u"C05"_s}},
        {"new books", terms([](TCatalogueTerms& t) { t.newOnly = true; }), {u"C01"_s, u"C03"_s}},
        {"shelf exactly", terms([](TCatalogueTerms& t) { t.posi = u"A架"_s; }), {u"C03"_s}},
        {"typed quote", terms([](TCatalogueTerms& t) { t.writer = u"O'N"_s; }), {u"C01"_s}},
        {"state and title", terms([](TCatalogueTerms& t) { t.state = u"在馆"_s; t.name = u"数据库"_s; }), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(TCatalogueRules::TermsCondition(db(), books, c.terms, today, 30)), c.rows) << c.what;
    EXPECT_TRUE(TCatalogueRules::TermsCondition(db(), books, {}, today, 30).isEmpty());
}

TEST_P(CatalogueRulesTest, CodesAndClassesAreCheckedInAnyLetterCase)
{
    book(u"Ab1"_s, u"书"_s);
    db().exec(u"INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('zz-test', 'ZZ9', '测试类', '00')"_s);
    EXPECT_TRUE(TCatalogueRules::CodeTaken(db(), books, u"ab1"_s));
    EXPECT_FALSE(TCatalogueRules::CodeTaken(db(), books, u"ab1"_s, u"Ab1"_s));
    EXPECT_FALSE(TCatalogueRules::CodeTaken(db(), books, u""_s));
    EXPECT_TRUE(TCatalogueRules::ClassExists(db(), u"ZZ9"_s));
    EXPECT_FALSE(TCatalogueRules::ClassExists(db(), u""_s));
    EXPECT_FALSE(TCatalogueRules::ClassExists(db(), u"ZZ8"_s));
}

// A pre-catalogue record transferred into the catalogue names its publisher as a book's save
// does: a publisher not in the list is no refusal; one deleted at another workstation while the
// transfer waited for it refuses the transfer, and nothing is written.
TEST_P(CatalogueRulesTest, ATransferHoldsItsPublisherAndRefusesOneDeletedMeanwhile)
{
    db().exec(u"INSERT INTO BookPub (Code) VALUES ('甲社'), ('乙社')"_s);
    const auto record = [&](const QString& name, const QString& publisher) {
        db().exec(u"INSERT INTO BookinfoPre (Name, Publisher) VALUES (?, ?)"_s, {name, publisher});
        return db().scalar(u"SELECT Id FROM BookinfoPre WHERE Name = ?"_s, {name});
    };
    using T = TCatalogueRules::TTransfer;
    EXPECT_EQ(TCatalogueRules::Transfer(db(), books, record(u"书一"_s, u"甲社"_s), u"T1"_s, false), T::Done);
    EXPECT_EQ(TCatalogueRules::Transfer(db(), books, record(u"书二"_s, u"丙社"_s), u"T2"_s, false), T::Done);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Bookinfo WHERE Code IN ('T1', 'T2')"_s).toInt(), 2);
    if (engine() != TDbEngine::PostgreSQL)
        return;   // SQLite: the transfer begins only once the delete is over, and finds no such publisher

    const QVariant id = record(u"书三"_s, u"乙社"_s);
    auto other = testDb().openAnother();
    other->beginTransaction();
    other->exec(u"DELETE FROM BookPub WHERE Code = '乙社'"_s);
    const TDbParams params = testDb().params();
    std::atomic<bool> finished{false};
    T result = T::Done;
    std::thread transfer([&] {
        {
            TDbConnection own;
            if (own.open(params))
                result = TCatalogueRules::Transfer(own, books, id, u"T3"_s, false);
        }
        finished = true;
    });
    WaitForLockWaiters(db(), 1, [&] { return finished.load(); });
    EXPECT_FALSE(finished.load()) << "the transfer did not wait for the delete";
    other->commit();
    transfer.join();
    EXPECT_EQ(result, T::PublisherGone);
    EXPECT_FALSE(db().scalar(u"SELECT 1 FROM Bookinfo WHERE Code = 'T3'"_s).isValid());
    EXPECT_TRUE(db().scalar(u"SELECT 1 FROM BookinfoPre WHERE Id = ?"_s, {id}).isValid());
}

ZERDO_INSTANTIATE_ENGINES(CatalogueRulesTest);

// The boxes of the catalogue lists, the orders and the write-offs refuse a text longer than
// every column they look in, before any search, telling which box (by its place among the boxes
// of the rule) and its limit; the ISBN box looks up the number however it is written around it.
TEST(CatalogueSearchBoxes, ATextLongerThanItsColumnsIsRefusedNamingItsBox)
{
    const QString n100 = QString(100, u'书'), n101 = QString(101, u'书'), n21 = QString(21, u'Z');
    struct Case {
        const char* what;
        TSearchText::TRefusal said;
        int box;   // -1: none refused
        int limit;
    };
    const TCatalogueDesc& books = TCatalogueDesc::Books();
    TCatalogueTerms longTitle, longWriter, longRemarks, longIsbn;
    longTitle.name = n101;
    longWriter.writer = QString(31, u'王');
    longRemarks.remarks = QString(TSearchText::FreeTextLimit + 1, u'注');
    longIsbn.isbn = u"ISBN-13: 978-7-111-12345-6"_s;
    TOrderTerms orderTitle, orderTel;
    orderTitle.name = n101;
    orderTel.tel = QString(51, u'1');
    const QList<Case> cases{
        {"book code box", TCatalogueRules::QuickSearchRefusal(books, n101, {}, {}), 0, 100},
        {"book code box at the title's width", TCatalogueRules::QuickSearchRefusal(books, n100, {}, {}), -1, 0},
        {"periodical code box", TCatalogueRules::QuickSearchRefusal(TCatalogueDesc::Magz(), QString(1700, u'书'), {}, {}), 0, 100},
        {"pre-catalogue title box", TCatalogueRules::QuickSearchRefusal(TCatalogueDesc::BooksPre(), n101, {}, {}), 0, 100},
        {"class box", TCatalogueRules::QuickSearchRefusal(books, {}, {}, n21), 2, 20},
        {"class box behind the code box", TCatalogueRules::QuickSearchRefusal(books, u"数据"_s, {}, n21), -1, 0},
        {"ISBN box", TCatalogueRules::QuickSearchRefusal(books, {}, QString(40, u'9'), n21), -1, 0},
        {"title term", TCatalogueRules::TermsRefusal(books, longTitle), 1, 100},
        {"writer term", TCatalogueRules::TermsRefusal(TCatalogueDesc::Magz(), longWriter), 7, 30},
        {"summary term", TCatalogueRules::TermsRefusal(books, longRemarks), 9, TSearchText::FreeTextLimit},
        {"ISBN term as printed", TCatalogueRules::TermsRefusal(books, longIsbn), -1, 0},
        {"order box", TOrderRules::QuickSearchRefusal(TOrderDesc::Books(), n101), 0, 100},
        {"subscription box", TOrderRules::QuickSearchRefusal(TOrderDesc::Magz(), n100), -1, 0},
        {"order title term", TOrderRules::TermsRefusal(TOrderDesc::Magz(), orderTitle), 1, 100},
        {"order telephone term", TOrderRules::TermsRefusal(TOrderDesc::Magz(), orderTel), 9, 50},
        {"write-off copy box", TRejectRules::FilterRefusal(TRejectDesc::Books(), QString(31, u'B'), {}), 0, 30},
        {"write-off reader box", TRejectRules::FilterRefusal(TRejectDesc::Magz(), {}, QString(21, u'R')), 1, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.said.box, c.box) << c.what;
        EXPECT_EQ(c.said.limit, c.limit) << c.what;
    }
}
