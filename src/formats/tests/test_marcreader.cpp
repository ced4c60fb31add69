// The MARC reader on records built byte by byte: byte lengths of Chinese values, repeated tags,
// lost terminators, prices, damaged directories and data, records that disagree with their
// leader, both file layouts, damaged records cut off from the next.

#include "MarcRecords.h"
#include "uMarcReader.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using marc::iso;
using marc::record;
using marc::sf;
using marc::threeBooks;
using marc::titled;
using marc::TThreeBooks;

namespace {

QByteArray fullRecord()
{
    return record({
        {"001", "0123456"},
        {"010", "  " + sf('a', u"978-7-5053-1234-5"_s) + sf('b', u"精装"_s) + sf('d', u"CNY25.80"_s)},
        {"101", "0 " + sf('a', u"chi"_s)},
        {"200", "1 " + sf('a', u"数据库系统概论"_s) + sf('e', u"第三版"_s) + sf('f', u"王珊"_s)
                    + sf('f', u"另一人"_s) + sf('g', u"萨师煊"_s)},
        {"210", "  " + sf('a', u"北京"_s) + sf('c', u"高等教育出版社"_s) + sf('d', u"2000"_s)},
        {"215", "  " + sf('a', u"378页"_s) + sf('d', u"26cm"_s) + sf('e', u"光盘1张"_s)},
        {"330", "  " + sf('a', u"本书系统地介绍了数据库系统的基本原理"_s)},
        {"690", "  " + sf('a', u"TP311.13"_s) + sf('v', u"4"_s)},
    });
}

QString value(const TMarcBook& book, const char* column)
{
    return book.values.value(TMarcReader::Columns().indexOf(QString::fromLatin1(column)));
}

// Reads the first record of `bytes`; the reason when it is refused.
bool parseFirst(const QByteArray& bytes, TMarcBook* book, QString* reason)
{
    bool parsed = false;
    bool seen = false;
    TMarcReader::SplitRecords(bytes, [&](const TMarcChunk& chunk) {
        TFormatRefusal refusal;
        if (!seen) {
            parsed = TMarcReader::ParseRecord(chunk, book, &refusal);
            *reason = refusal.text;
        }
        seen = true;
    });
    if (!seen)
        *reason = u"no record"_s;
    return parsed;
}

} // namespace

TEST(MarcReader, MapsEverySubfieldCuttingByBytes)
{
    TMarcBook book;
    QString reason;
    ASSERT_TRUE(parseFirst(fullRecord() + "\r\n", &book, &reason)) << reason.toStdString();
    const struct {
        const char* column;
        QString value;
    } expected[] = {
        {"BookIsbn", u"978-7-5053-1234-5"_s}, {"Grade", u"精装"_s},      {"language", u"chi"_s},
        {"Name", u"数据库系统概论"_s},        {"YName", u"第三版"_s},    {"Writer", u"王珊"_s},
        {"Translator", u"萨师煊"_s},          {"Publisher", u"高等教育出版社"_s},
        {"PubDate", u"2000"_s},               {"BookPage", u"378页"_s},  {"Size", u"26cm"_s},
        {"Attach", u"光盘1张"_s},             {"Remarks1", u"本书系统地介绍了数据库系统的基本原理"_s},
        {"SortCode", u"TP311.13"_s},          {"PubNum", u"4"_s},
    };
    for (const auto& e : expected)
        EXPECT_EQ(value(book, e.column), e.value) << e.column;
    ASSERT_TRUE(book.price.has_value());
    EXPECT_EQ(book.price->toString(4), u"25.8000"_s);
}

TEST(MarcReader, FieldRules)
{
    TMarcBook book;
    QString reason;

    // The last of two 690 fields wins; a 200 without $e leaves YName null.
    ASSERT_TRUE(parseFirst(record({{"200", "1 " + sf('a', u"题名"_s)},
                                   {"690", "  " + sf('a', u"A1"_s)},
                                   {"690", "  " + sf('a', u"B2"_s)}}),
                           &book, &reason));
    EXPECT_EQ(value(book, "SortCode"), u"B2"_s);
    EXPECT_TRUE(value(book, "YName").isNull());
    EXPECT_FALSE(book.price.has_value());

    // The line lost the last field's terminator and the record's with its end: the last subfield
    // runs to the field's end, whether blanks follow it on the line or nothing does, with the
    // record's length in its leader or without.
    for (const auto make : {record, iso}) {
        const QByteArray whole = make({{"200", "1 " + sf('a', u"题名"_s) + sf('f', u"作者甲"_s)}});
        for (const QByteArray& lineEnd : {QByteArray("   "), QByteArray(), QByteArray("\r\n")}) {
            const QByteArray cut = whole.chopped(2) + lineEnd;
            ASSERT_TRUE(parseFirst(cut, &book, &reason))
                << reason.toStdString() << " " << cut.toPercentEncoding().data();
            EXPECT_EQ(value(book, "Name"), u"题名"_s);
            EXPECT_EQ(value(book, "Writer"), u"作者甲"_s);
        }
    }

    // A directory of 30 bytes holds two entries (2.5 rounds to even); 42 bytes hold four, the
    // last incomplete.
    QByteArray thirty = record({{"200", "1 " + sf('a', u"甲"_s)}, {"690", "  " + sf('a', u"B"_s)}});
    thirty.insert(24 + 24, "123456");
    ASSERT_TRUE(parseFirst(thirty, &book, &reason)) << reason.toStdString();
    EXPECT_EQ(value(book, "Name"), u"甲"_s);
    EXPECT_EQ(value(book, "SortCode"), u"B"_s);
    QByteArray fortyTwo =
        record({{"200", "1 " + sf('a', u"甲"_s)}, {"690", "  " + sf('a', u"B"_s)}, {"215", "  " + sf('a', u"1"_s)}});
    fortyTwo.insert(24 + 36, "123456");
    EXPECT_FALSE(parseFirst(fortyTwo, &book, &reason));
    EXPECT_EQ(reason, u"目录不完整"_s);
}

TEST(MarcReader, Prices)
{
    const struct {
        const char* text;
        const char* price;   // nullptr: none
    } cases[] = {
        {"CNY25.80", "25.8000"}, {"25.8.1", "25.8100"}, {".", nullptr}, {"CNY", nullptr},
        {"￥12", "12.0000"},     {".5元", "0.5000"},     {"1.23456", "1.2346"},
    };
    for (const auto& c : cases) {
        std::optional<TMoney> price;
        ASSERT_TRUE(TMarcReader::PriceOf(QString::fromUtf8(c.text), &price)) << c.text;
        EXPECT_EQ(price ? price->toString(4) : QString(), c.price ? QString::fromLatin1(c.price) : QString()) << c.text;
    }
    std::optional<TMoney> price;
    EXPECT_FALSE(TMarcReader::PriceOf(QString(30, u'9'), &price));
}

TEST(MarcReader, RefusesDamagedRecords)
{
    const QByteArray good = record({{"200", "1 " + sf('a', u"题名"_s)}, {"690", "  " + sf('a', u"TP3"_s)}});
    QByteArray noDigits = good;
    noDigits[24 + 3] = 'x';
    QByteArray truncated = good.left(good.size() - 8);
    QByteArray badGbk = record({{"200", "1 " + sf('a', u"题"_s) + QByteArray("\x80\x41")}});
    QByteArray noTerminator = QByteArray("00000nam0 2200000   450 2000005000000");
    // With its length in the leader: a byte of the data lost, the directory giving 200 a length
    // of 8 instead of 19 (the title cut in the middle of a character, the author lost) and the
    // last field one byte longer than it is.
    const QByteArray stated =
        iso({{"200", "1 " + sf('a', u"红楼梦"_s) + sf('f', u"曹雪芹"_s)}, {"690", "  " + sf('a', u"I242.4"_s)}});
    QByteArray lostByte = stated;
    lostByte.remove(stated.indexOf("I242.4") + 2, 1);
    QByteArray shortField = stated;
    shortField.replace(stated.indexOf("2000019"), 7, "2000008");
    QByteArray longLast = stated;
    longLast.replace(stated.indexOf("6900011"), 7, "6900012");
    // Without one: bytes after the last field.
    QByteArray unreferenced = good;
    unreferenced.insert(good.size() - 1, "TP3");
    // Terminators where a byte of the directory or of a field's data stood: the record is read
    // as a whole (a record terminator among its bytes does not cut it in two) and refused.
    QByteArray fieldTerminatorInValue = good;
    fieldTerminatorInValue[good.indexOf("TP3") + 1] = 0x1E;
    QByteArray recordTerminatorInValue = stated;
    recordTerminatorInValue[stated.indexOf("I242.4") + 1] = 0x1D;
    QByteArray recordTerminatorInTag = good;
    recordTerminatorInTag[good.indexOf("6900") + 1] = 0x1D;
    QByteArray fieldTerminatorInTag = stated;
    fieldTerminatorInTag[stated.indexOf("6900") + 1] = 0x1E;
    // A subfield delimiter where a byte of a tag stood: no field of that tag is read, so the
    // record would be taken without it.
    QByteArray delimiterInTag = good;
    delimiterInTag[good.indexOf("6900") + 1] = 0x1F;
    QByteArray delimiterInStatedTag = stated;
    delimiterInStatedTag[24 + 2] = 0x1F;   // the last byte of the first entry's tag, 200
    // The leader's base address says where the directory ends: it must end there, in whole entries.
    QByteArray partEntry = stated;
    partEntry.insert(24 + 24, "123456");
    partEntry.replace(0, 5, QByteArray::number(partEntry.size()).rightJustified(5, '0'));
    partEntry.replace(12, 5, QByteArray::number(partEntry.indexOf(char(0x1E)) + 1).rightJustified(5, '0'));
    // A directory too short for one entry (a field terminator at its second byte).
    QByteArray noEntry = stated;
    noEntry[25] = 0x1E;
    noEntry.replace(12, 5, "00000");
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"short leader", "00000nam0 22", u"记录头不足24个字节"_s},
        {"no field terminator", noTerminator, u"没有字段结束符"_s},
        {"length not a number", noDigits, u"目录的字段长度或起始位置不是数字"_s},
        {"truncated", truncated, u"字段超出数据区,记录不完整"_s},
        {"not GBK", badGbk, u"Name 不是有效的GBK编码"_s},
        {"a byte lost", lostByte,
         u"记录长度与记录头不符:应为 %1 个字节,实有 %2 个字节"_s.arg(stated.size()).arg(stated.size() - 1)},
        {"field shorter than its entry", shortField, u"200 字段没有在目录给出的长度处结束"_s},
        {"last field longer than its entry", longLast, u"690 字段没有在目录给出的长度处结束"_s},
        {"data after the last field", unreferenced, u"数据区末尾有目录之外的内容"_s},
        {"a field terminator inside a value", fieldTerminatorInValue, u"690 字段的数据中有字段结束符"_s},
        {"a record terminator inside a value", recordTerminatorInValue, u"690 字段的数据中有记录结束符"_s},
        {"a record terminator inside a tag", recordTerminatorInTag, u"目录中有记录结束符"_s},
        {"a field terminator inside a tag", fieldTerminatorInTag, u"目录没有在记录头给出的数据起始位置结束"_s},
        {"a subfield delimiter inside a tag", delimiterInTag, u"目录中有子字段分隔符"_s},
        {"a subfield delimiter inside a tag, length stated", delimiterInStatedTag, u"目录中有子字段分隔符"_s},
        {"part of an entry before the base address", partEntry, u"目录不完整"_s},
        {"no entry", noEntry, u"目录中没有字段"_s},
    };
    for (const auto& c : cases) {
        TMarcBook book;
        QString reason;
        EXPECT_FALSE(parseFirst(c.bytes, &book, &reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
}

TEST(MarcReader, SplitsLinesAndTerminatedRecords)
{
    const QByteArray r = record({{"200", "1 " + sf('a', u"题名"_s)}});
    // One per line (CRLF, a blank line between) and three on one line, ended by 0x1D.
    const QByteArray file = r + "\r\n\r\n" + r + "\n" + r + r + r + "\n  \n";
    QList<std::pair<int, int>> places;
    QList<std::pair<qint64, qint64>> records;   // number and first byte
    TMarcReader::SplitRecords(file, [&](const TMarcChunk& chunk) {
        places << std::pair{chunk.line, chunk.indexInLine};
        records << std::pair{chunk.record, chunk.offset};
        TMarcBook book;
        TFormatRefusal refusal;
        EXPECT_TRUE(TMarcReader::ParseRecord(chunk, &book, &refusal)) << refusal.text.toStdString();
    });
    const QList<std::pair<int, int>> expected = {{1, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}};
    EXPECT_EQ(places, expected);
    const qint64 n = r.size();
    const QList<std::pair<qint64, qint64>> starts = {{1, 0}, {2, n + 4}, {3, 2 * n + 5}, {4, 3 * n + 5}, {5, 4 * n + 5}};
    EXPECT_EQ(records, starts);
}

TEST(MarcReader, ADamagedRecordIsCutOffAndTheNextOneReadAtItsLeader)
{
    // Each record as "line.place title", or "line.place -" when it is refused.
    const auto read = [](const QByteArray& file) {
        QStringList out;
        TMarcReader::SplitRecords(file, [&](const TMarcChunk& chunk) {
            TMarcBook book;
            TFormatRefusal refusal;
            const bool whole = TMarcReader::ParseRecord(chunk, &book, &refusal);
            EXPECT_EQ(whole, refusal.IsNull()) << refusal.text.toStdString();
            if (!whole) {
                // A refused record is placed by its number and first byte.
                EXPECT_EQ(refusal.record, chunk.record);
                EXPECT_EQ(refusal.offset, chunk.bytes.data() - file.data());
            }
            out << u"%1.%2 %3"_s.arg(chunk.line).arg(chunk.indexInLine).arg(whole ? value(book, "Name") : u"-"_s);
        });
        return out;
    };
    for (const bool stated : {true, false}) {
        const auto [first, second, third] = threeBooks(stated);
        const QByteArray cut = second.chopped(30);
        QByteArray inner = second;
        inner[second.indexOf("328") + 1] = 0x1D;
        QByteArray leaderCut = second;
        leaderCut[0] = 0x1D;
        // The second's 210 entry (its directory's second) with a subfield delimiter in its tag.
        QByteArray delimiterInTag = second;
        delimiterInTag[24 + 12 + 1] = 0x1F;
        const struct {
            const char* name;
            QByteArray file;
            QStringList records;
        } cases[] = {
            {"second lost its last 30 bytes",
             first + cut + third + first,
             {u"1.1 甲书"_s, u"1.2 -"_s, u"1.3 丙书"_s, u"1.4 甲书"_s}},
            {"second lost its terminator only",
             first + second.chopped(1) + third,
             {u"1.1 甲书"_s, u"1.2 乙书"_s, u"1.3 丙书"_s}},
            {"last lost its terminator",
             first + second + third.chopped(1) + "\r\n",
             {u"1.1 甲书"_s, u"1.2 乙书"_s, u"1.3 丙书"_s}},
            {"second lost its end, third its leader",
             first + cut + third.sliced(10) + first,
             {u"1.1 甲书"_s, u"1.2 -"_s, u"1.3 甲书"_s}},
            {"one per line, second cut short",
             first + "\r\n" + cut + "\r\n" + third + "\r\n",
             {u"1.1 甲书"_s, u"2.1 -"_s, u"3.1 丙书"_s}},
            {"one per line, a line break lost with the end",
             first + "\n" + cut + third + "\n" + first + "\n",
             {u"1.1 甲书"_s, u"2.1 -"_s, u"2.2 丙书"_s, u"3.1 甲书"_s}},
            {"a record terminator inside the second",
             first + inner + third,
             {u"1.1 甲书"_s, u"1.2 -"_s, u"1.3 丙书"_s}},
            {"one per line, a record terminator inside the second",
             first + "\r\n" + inner + "\r\n" + third + "\r\n",
             {u"1.1 甲书"_s, u"2.1 -"_s, u"3.1 丙书"_s}},
            {"one per line, the first byte of the second's leader a record terminator",
             first + "\n" + leaderCut + "\n" + third + "\n",
             {u"1.1 甲书"_s, u"2.1 -"_s, u"3.1 丙书"_s}},
            {"a subfield delimiter in a tag of the second",
             first + delimiterInTag + third,
             {u"1.1 甲书"_s, u"1.2 -"_s, u"1.3 丙书"_s}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(read(c.file), c.records) << c.name << (stated ? " (length stated)" : " (length 00000)");
    }
}
