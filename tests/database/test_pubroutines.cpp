// The shared routines: digit test, weekday character, search codes and ISBN forms.

#include "uPubRoutines.h"

#include "ImeFixture.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PubRoutines, IsAllDigits)
{
    const struct {
        const char* s;
        bool expected;
    } cases[] = {
        {"", true}, {"0123456789", true}, {"12a", false}, {" 12", false}, {"1-2", false},
        {"１２", false},  // full-width digits are not digits here
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAllDigits(QString::fromUtf8(c.s)), c.expected) << c.s;
}

TEST(PubRoutines, GetWeekCharNamesSundayToSaturdayAndLeavesOtherDaysAlone)
{
    const char* names[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int day = 0; day <= 6; ++day) {
        QString s = QStringLiteral("x");
        GetWeekChar(day, s);
        EXPECT_EQ(s, QString::fromUtf8(names[day])) << day;
    }
    for (int day : {-1, 7, 100}) {
        QString s = QStringLiteral("x");
        GetWeekChar(day, s);
        EXPECT_EQ(s, QStringLiteral("x")) << day;
    }
}

TEST(PubRoutines, Isbn13To10)
{
    const struct {
        const char* isbn13;
        const char* isbn10;
    } cases[] = {
        {"978-7-1112-3456-7", "7111234561"},  // sum 164, remainder 10
        {"9787111234567", "7111234561"},
        {"9787030123459", "703012345x"},      // check value 10
        {"9787302000051", "7302000050"},      // weighted sum a multiple of 11
        {"978711123456", "7111234561"},       // the old check digit is not read
        // What cannot be converted gives nothing.
        {"97871112345", ""},
        {"978-7-1112-345a-7", ""},
        {"978 7111234567", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Isbn13To10(QString::fromUtf8(c.isbn13)), QString::fromUtf8(c.isbn10)) << c.isbn13;
}

TEST(PubRoutines, Isbn10To13)
{
    const struct {
        const char* isbn10;
        const char* isbn13;
    } cases[] = {
        {"7111234567", "9787111234562"},      // the old check character 7 is ignored
        {"7-1112-3456-1", "9787111234562"},
        {"703012345X", "9787030123459"},
        {"703012345x", "9787030123459"},
        {"7302000026", "9787302000020"},      // check digit 0
        {"711123456", "9787111234562"},
        {"71112345", ""},
        {"7a11234567", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Isbn10To13(QString::fromUtf8(c.isbn10)), QString::fromUtf8(c.isbn13)) << c.isbn10;

    // The two conversions undo each other on ISBNs with the prefix 978.
    for (const char* isbn13 : {"9787111234562", "9787030123459", "9787302000020", "9780306406157"})
        EXPECT_EQ(Isbn10To13(Isbn13To10(QString::fromLatin1(isbn13))), QString::fromLatin1(isbn13)) << isbn13;
}

TEST(PubRoutines, IsbnFormsCutAtFixedPositions)
{
    EXPECT_EQ(FormatIsbn13(QStringLiteral("9787111234567")), QStringLiteral("978-7-1112-3456-7"));
    EXPECT_EQ(FormatIsbn13(QStringLiteral("97871")), QStringLiteral("978-7-1--"));
    EXPECT_EQ(FormatIsbn13(QString()), QStringLiteral("----"));
    EXPECT_EQ(FormatIsbn10(QStringLiteral("7111234561")), QStringLiteral("7-1112-3456-1"));
    EXPECT_EQ(FormatIsbn10(QStringLiteral("71")), QStringLiteral("7-1--"));
    EXPECT_EQ(UnformatIsbn13(QStringLiteral("978-7-1112-3456-7")), QStringLiteral("9787111234567"));
    EXPECT_EQ(UnformatIsbn10(QStringLiteral("-7-1112-3456-x-")), QStringLiteral("711123456x"));
}

TEST(PubRoutines, IsbnKeysAreTheNumberAndItsOtherLength)
{
    // However a number is written, its key is the same; an ISBN of prefix 978 and its ISBN-10
    // name each other, 979 has none; other text holding a digit is its own key, text holding none
    // has no key.
    const struct {
        const char* typed;
        QStringList keys;
    } cases[] = {
        {"9787111074847", {u"9787111074847"_s, u"711107484X"_s}},
        {" 978-7-111-07484-7 ", {u"9787111074847"_s, u"711107484X"_s}},
        {"7-111-07484-x", {u"711107484X"_s, u"9787111074847"_s}},
        {"ISBN 7-111-07484-X", {u"711107484X"_s, u"9787111074847"_s}},
        {"isbn：9787111074847", {u"9787111074847"_s, u"711107484X"_s}},
        {"979-1-0123-4567-8", {u"9791012345678"_s}},
        {"1000-1234", {u"10001234"_s}},
        {"71112345a1", {u"71112345A1"_s}},
        // A label in either case anywhere, blanks (full-width too) and colons are no part of it.
        {"ISBN-6", {u"6"_s}},
        {"ISSN 1000-1001", {u"10001001"_s}},
        {"Issn:1000 - 100x", {u"1000100X"_s}},
        {"isbn 978 7 302 12345 3", {u"9787302123453"_s, u"7302123454"_s}},
        {"ISBN\u30007-302-12345-4\t", {u"7302123454"_s, u"9787302123453"_s}},
        // Full-width digits, letters, hyphens and colons, en and em dashes.
        {"９７８－７－１１１－０７４８４－７", {u"9787111074847"_s, u"711107484X"_s}},
        {"ＩＳＢＮ：７１１１０７４８４ｘ", {u"711107484X"_s, u"9787111074847"_s}},
        {"978\u20137\u2013111\u201307484\u20137", {u"9787111074847"_s, u"711107484X"_s}},
        {"7\u2014111\u201407484\u2014X", {u"711107484X"_s, u"9787111074847"_s}},
        {"ISSN １０００－１２３４", {u"10001234"_s}},
        // The printed labels naming the length, followed by a colon of either width or a blank;
        // without one, the digits after "ISBN-" are the number's.
        {"ISBN-13: 978-7-111-07484-7", {u"9787111074847"_s, u"711107484X"_s}},
        {"ISBN-13：9787111074847", {u"9787111074847"_s, u"711107484X"_s}},
        {"isbn-10 7-111-07484-x", {u"711107484X"_s, u"9787111074847"_s}},
        {"ISBN-13 : 9787111074847", {u"9787111074847"_s, u"711107484X"_s}},
        {"ISBN 10: 7111074841", {u"7111074841"_s, u"9787111074847"_s}},
        {"ISBN13:9787111074847", {u"9787111074847"_s, u"711107484X"_s}},
        {"ISBN－１３：９７８７１１１０７４８４７", {u"9787111074847"_s, u"711107484X"_s}},
        {"ISBN-1312345675", {u"1312345675"_s, u"9781312345676"_s}},
        {"ISBN-10:1312345675", {u"1312345675"_s, u"9781312345676"_s}},
        {"ISBN-101234567X", {u"101234567X"_s, u"9781012345679"_s}},
        {"ISBN 1000-1234", {u"10001234"_s}},
        {"ISBN-13-9787111074847", {u"139787111074847"_s}},
        // No digit, no number.
        {"  ", {}},
        {"ISBN", {}},
        {"isbn : -", {}},
        {"无", {}},
        {"暂无", {}},
        {"ISBN 无", {}},
        {"ISBN-13:", {}},
        {"x", {}},
        {"—", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsbnKeys(QString::fromUtf8(c.typed)), c.keys) << c.typed;
    for (const TDbEngine engine : {TDbEngine::SQLite, TDbEngine::PostgreSQL}) {
        const TDbDialect d(engine);
        // The condition names two keys whatever was typed, so its statement is always the same.
        EXPECT_EQ(IsbnMatch(d, u"BookIsbn"_s, u"1000-1234"_s).values(), (QVariantList{u"10001234"_s, u"10001234"_s}));
        EXPECT_EQ(IsbnMatch(d, u"BookIsbn"_s, u"1000-1234"_s).sql(), IsbnMatch(d, u"BookIsbn"_s, u"9787111074847"_s).sql());
        EXPECT_TRUE(IsbnMatch(d, u"BookIsbn"_s, u" "_s).isEmpty());
        // A label or hyphen alone, or a text without a digit, names no number: no keys to look
        // up, and a condition no row meets.
        for (const QString& none : {u"ISBN -"_s, u"无"_s, u"ISBN 无"_s}) {
            EXPECT_TRUE(IsbnMatchValues(none).isEmpty());
            EXPECT_FALSE(IsbnMatch(d, u"BookIsbn"_s, none).isEmpty());
            EXPECT_TRUE(IsbnMatch(d, u"BookIsbn"_s, none).values().isEmpty());
        }
    }
}

TEST(PubRoutines, GetPyWbCodesReadsTheProgramsCodeTable)
{
    EXPECT_EQ(ImeTablePath(), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Ime.DCT")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Ime.DCT"));
    SetImeTablePath(path);
    QString py = QStringLiteral("x"), wbh = QStringLiteral("x"), wb = QStringLiteral("x");
    GetPyWbCodes(QStringLiteral("C语言"), py, wbh, wb);
    EXPECT_EQ(py + wbh + wb, QString());  // no table file

    ASSERT_TRUE(WriteImeTable(path, {ImeLine(QStringLiteral("语"), 'y', 'n', 'y'),
                                     ImeLine(QStringLiteral("言"), 'y', 'n', 'y'),
                                     ImeLine(QStringLiteral("程"), 't', 'p', 'c')}));
    GetPyWbCodes(QStringLiteral("C语言程序"), py, wbh, wb);
    EXPECT_EQ(py, QStringLiteral("yyc"));
    EXPECT_EQ(wbh, QStringLiteral("nnp"));
    EXPECT_EQ(wb, QStringLiteral("yyt"));
    // A title longer than the code columns gives codes that still fit them.
    GetPyWbCodes(QString(70, QChar(0x8BED)), py, wbh, wb);
    EXPECT_EQ(py, QString(50, QLatin1Char('y')));
    EXPECT_EQ(wbh.size(), 50);
    EXPECT_EQ(wb.size(), 50);

    SetImeTablePath(QString());
    EXPECT_EQ(ImeTablePath(), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Ime.DCT")));
}
