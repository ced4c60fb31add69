// MARC files into the pre-catalogue on both engines: good records in, bad ones reported by line,
// one transaction; a few thousand records through the bulk path stored as an INSERT a row stores
// them; a record the database refuses undoes the import and is named; a terminator in place of
// any byte of a record.

#include "MarcRecords.h"
#include "TestDb.h"
#include "uMarcImport.h"
#include "uMarcReader.h"
#include "uOrderKeys.h"
#include "uPubRoutines.h"
#include "uReadingOrder.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;
using marc::iso;
using marc::record;
using marc::sf;
using marc::threeBooks;
using marc::titled;
using marc::TThreeBooks;

namespace {

// The ISBN of record i of manyBooks().
QString isbnOf(int i)
{
    return u"978-7-%1"_s.arg(i);
}

// A file of `n` records, one a line or all on one line, each named by its ISBN. Their values hold
// what the engines' interfaces treat apart: quotes, backslashes and COPY's null marker and end
// marker, tabs, carriage returns, empty and missing subfields (empty and null columns), Chinese
// text, abstracts long enough that COPY sends the rows in several pieces, prices in several forms,
// a repeated 690. Damaged records stand between the good ones: cut short (every 97th), a NUL byte
// in the title (every 211th), a title too long for its column (every 389th). On lines of their
// own two records share a line every 50, and a blank line follows one line in 500.
QByteArray manyBooks(int n, bool oneLine = false)
{
    QByteArray file;
    for (int i = 1; i <= n; ++i) {
        QByteArray title;
        switch (i % 8) {
        case 0: title = sf('a', u"数据库系统概论 第%1册"_s.arg(i)); break;
        case 1: title = sf('a', u"他说\"你好\"，'引号' %1"_s.arg(i)); break;
        case 2: title = sf('a', u"C:\\目录\\N\\%1 \\N"_s.arg(i)); break;
        case 3: title = sf('a', u"甲\t乙 %1"_s.arg(i)); break;
        case 4: title = sf('a', u"甲\r乙 %1"_s.arg(i)); break;
        case 5: title = sf('a', QString()); break;
        case 6: break;
        case 7: title = sf('a', u"\\."_s); break;
        }
        if (i % 211 == 0)
            title = sf('a', u"坏"_s) + QByteArray(1, '\0') + marc::gbk(u"书"_s);
        if (i % 389 == 0)
            title = sf('a', QString(101, u'长'));
        static const char* const prices[] = {"CNY25.80", "25.8.1", "免费", nullptr, "12"};
        const char* price = prices[i % 5];
        QList<marc::TField> fields = {
            {"001", QByteArray::number(i)},
            {"010", "  " + sf('a', isbnOf(i)) + (price ? sf('d', QString::fromUtf8(price)) : QByteArray())},
            {"200", "1 " + title + (i % 3 == 0 ? sf('e', u"副题名"_s) : QByteArray())
                        + (i % 4 == 0 ? QByteArray() : sf('f', u"作者%1"_s.arg(i))) + (i % 6 == 0 ? sf('g', u"译者"_s) : QByteArray())},
            {"210", "  " + sf('c', u"出版社%1"_s.arg(i % 17)) + sf('d', u"2001"_s)},
            {"215", "  " + sf('a', u"%1页"_s.arg(100 + i % 300)) + sf('d', u"26cm"_s)},
            {"330", "  " + sf('a', QString(300, u'述') + QString::number(i))},
            {"690", "  " + sf('a', u"A1"_s)},
            {"690", "  " + sf('a', u"TP%1"_s.arg(i % 400)) + sf('v', u"4"_s)},
        };
        if (i % 2)
            fields.insert(2, {"101", "0 " + sf('a', u"chi"_s)});
        QByteArray r = record(fields);
        if (i % 97 == 0)
            r = r.left(40);
        file += r;
        if (oneLine || i % 50 == 0)
            continue;
        file += "\r\n";
        if (i % 500 == 1)
            file += "\r\n";
    }
    return file;
}

// Where the record of ISBN `isbn` stands in `file`, as the import names it.
QString placeOf(const QByteArray& file, const QString& isbn)
{
    QString place;
    const QByteArray key = sf('a', isbn);
    TMarcReader::SplitRecords(file, [&](const TMarcChunk& chunk) {
        const qsizetype at = chunk.bytes.indexOf(key);
        if (at < 0 || at + key.size() >= chunk.bytes.size())
            return;
        const char next = chunk.bytes[at + key.size()];
        if (next == 0x1F || next == 0x1E)
            place = chunk.indexInLine > 1 ? u"第 %1 行第 %2 条记录"_s.arg(chunk.line).arg(chunk.indexInLine)
                                          : u"第 %1 行"_s.arg(chunk.line);
    });
    return place;
}

} // namespace

namespace {
class MarcImportTest : public DbTest {
protected:
    QStringList rows(const char* column = "Name")
    {
        QStringList out;
        auto q = db().exec(u"SELECT %1 FROM BookinfoPre ORDER BY Id"_s.arg(QString::fromLatin1(column)));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Each row as "Name|Writer|PubDate|SortCode".
    QStringList books()
    {
        QStringList out;
        auto q = db().exec(u"SELECT Name, Writer, PubDate, SortCode FROM BookinfoPre ORDER BY Id"_s);
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()}
                       .join(u'|');
        return out;
    }
    // Each row with every column the import fills, the price last ("~" for null).
    QStringList stored()
    {
        QStringList out;
        const QString columns = TMarcReader::Columns().join(u", "_s);
        auto q = db().exec(u"SELECT %1, BookPrice FROM BookinfoPre ORDER BY Id"_s.arg(columns));
        while (q.next()) {
            QStringList row;
            for (qsizetype c = 0; c <= TMarcReader::Columns().size(); ++c)
                row << (q.value(int(c)).isNull() ? u"~"_s : q.value(int(c)).toString());
            out << row.join(u'|');
        }
        return out;
    }
    // Every column of every row but its Id, in the order of Id: each value's type and text.
    QStringList everyColumn()
    {
        QStringList out;
        for (auto q = db().exec(u"SELECT * FROM BookinfoPre ORDER BY Id"_s); q.next();) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c) {
                if (q.record().fieldName(c).compare(u"Id"_s, Qt::CaseInsensitive) == 0)
                    continue;
                const QVariant v = q.value(c);
                row << q.record().fieldName(c) + u'='
                           + (v.isNull() ? u"NULL"_s : QString::fromLatin1(v.typeName()) + u':' + v.toString());
            }
            out << row.join(u'|');
        }
        return out;
    }
};
} // namespace

TEST_P(MarcImportTest, GoodRecordsGoInBadOnesAreReportedByLine)
{
    const QByteArray bad = titled(u"坏记录"_s).left(40);
    const QByteArray file = titled(u"第一本"_s, u"CNY25.80"_s) + "\r\n" + bad + "\r\n\r\n" + titled(u"第二本"_s, u"."_s)
                            + "\r\n" + titled(QString(101, u'长')) + "\r\n" + titled(u"第三本"_s) + titled(u"第四本"_s);
    const TMarcImportResult result = TMarcImport::ImportBytes(db(), file, QDate(2026, 12, 1));
    EXPECT_EQ(result.imported, 4);
    ASSERT_EQ(result.skipped.size(), 2);
    EXPECT_EQ(result.skipped[0].line, 2);
    EXPECT_EQ(result.skipped[1].line, 5);
    EXPECT_EQ(result.skipped[1].reason, u"Name 超过100个字符"_s);
    EXPECT_EQ(rows(), (QStringList{u"第一本"_s, u"第二本"_s, u"第三本"_s, u"第四本"_s}));
    EXPECT_EQ(TMoney::fromVariant(db().scalar(u"SELECT BookPrice FROM BookinfoPre WHERE Name = ?"_s, {u"第一本"_s})),
              TMoney::fromUnits(258000));
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM BookinfoPre WHERE BookPrice IS NULL"_s).toInt(), 3);
    EXPECT_EQ(TDbConnection::toDate(db().scalar(u"SELECT MIN(RegDate) FROM BookinfoPre"_s)), QDate(2026, 12, 1));
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM BookinfoPre WHERE YName IS NULL AND Py IS NULL"_s).toInt(), 4);
    const QString summary = TMarcImport::Summary(result);
    EXPECT_TRUE(summary.startsWith(u"Marc数据导入完成,共导入 4 条记录。"_s)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"第 2 行: "_s)) << summary.toStdString();
}

TEST_P(MarcImportTest, DamagedRecordsAreReportedAndNoRowHoldsBytesOfTwo)
{
    const auto [first, second, third] = threeBooks(true);
    ASSERT_TRUE(third.startsWith("00107"));
    ASSERT_TRUE(second.right(30).startsWith("82\x1E"));
    // The directory gives 200 a length of 8 instead of 19: "1 ", $a and "红楼".
    QByteArray shortTitle =
        iso({{"200", "1 " + sf('a', u"红楼梦"_s) + sf('f', u"曹雪芹"_s)}, {"690", "  " + sf('a', u"I242.4"_s)}});
    shortTitle.replace(shortTitle.indexOf("2000019"), 7, "2000008");
    // A record terminator in place of a byte of the second's 215 $a "328页": one record refused.
    QByteArray inner = second;
    inner[second.indexOf("328") + 1] = 0x1D;
    const QString header = u"有 1 条记录有错,没有导入:\n第 1 行第 2 条记录: "_s;
    const struct {
        const char* name;
        QByteArray file;
        QStringList books;
        QString summary;
    } cases[] = {
        {"second lost its last 30 bytes, its terminator among them",
         first + second.chopped(30) + third,
         {u"甲书|作者甲|1999|I210"_s, u"丙书|作者丙|2001|I247.5"_s},
         u"Marc数据导入完成,共导入 2 条记录。\n\n"_s + header
             + u"记录长度与记录头不符:应为 %1 个字节,实有 %2 个字节"_s.arg(second.size()).arg(second.size() - 30)},
        {"200 given a length of 8 instead of 19",
         first + shortTitle + third,
         {u"甲书|作者甲|1999|I210"_s, u"丙书|作者丙|2001|I247.5"_s},
         u"Marc数据导入完成,共导入 2 条记录。\n\n"_s + header + u"200 字段没有在目录给出的长度处结束"_s},
        {"a record terminator inside the second",
         first + inner + third,
         {u"甲书|作者甲|1999|I210"_s, u"丙书|作者丙|2001|I247.5"_s},
         u"Marc数据导入完成,共导入 2 条记录。\n\n"_s + header + u"215 字段的数据中有记录结束符"_s},
        {"one per line, two whole records on the second",
         first + "\r\n" + second + third + "\r\n",
         {u"甲书|作者甲|1999|I210"_s, u"乙书|作者乙|1982|TP311.13"_s, u"丙书|作者丙|2001|I247.5"_s},
         u"Marc数据导入完成,共导入 3 条记录。\n\n有 1 行含有多条记录,已逐条读取:\n第 2 行: 2 条记录"_s},
    };
    for (const auto& c : cases) {
        db().exec(u"DELETE FROM BookinfoPre"_s);
        const TMarcImportResult result = TMarcImport::ImportBytes(db(), c.file, QDate(2026, 12, 1));
        EXPECT_EQ(books(), c.books) << c.name;
        EXPECT_EQ(TMarcImport::Summary(result), c.summary) << c.name;
    }
}

TEST_P(MarcImportTest, AnEngineErrorWritesNothing)
{
    db().exec(u"INSERT INTO BookinfoPre (Name) VALUES ('原有')"_s);
    db().execDirect(u"CREATE UNIQUE INDEX ux_marc_test ON BookinfoPre (Name)"_s);
    const QByteArray file = titled(u"甲"_s) + "\n" + titled(u"乙"_s) + "\n" + titled(u"甲"_s) + "\n";
    EXPECT_THROW(TMarcImport::ImportBytes(db(), file, QDate(2026, 12, 1)), EDbError);
    EXPECT_EQ(rows(), QStringList{u"原有"_s});
    // The triggers of the names' order, away while the rows were written, are back.
    if (GetParam() == TDbEngine::SQLite) {
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'tr_bookinfopre_order_%'"_s)
                      .toInt(),
                  2);
    }
}

TEST_P(MarcImportTest, ThousandsOfRecordsGoInByTheBulkPathAsAnInsertARowStoresThem)
{
    const int n = 3000;
    const QByteArray file = manyBooks(n);
    const auto importBy = [&](TBulkLoad::TPath path) {
        db().exec(u"DELETE FROM BookinfoPre"_s);
        const TMarcImportResult result = TMarcImport::ImportBytes(db(), file, QDate(2026, 12, 1), {}, path);
        return std::pair{TMarcImport::Summary(result), everyColumn()};
    };
    const auto [byRow, rowsByRow] = importBy(TBulkLoad::TPath::Statements);
    const auto [bulk, rowsBulk] = importBy(TBulkLoad::TPath::Bulk);
    EXPECT_EQ(bulk, byRow);
    ASSERT_EQ(rowsBulk.size(), rowsByRow.size());
    for (qsizetype i = 0; i < rowsBulk.size(); ++i)
        ASSERT_EQ(rowsBulk[i], rowsByRow[i]) << "row " << i + 1;

    // The damaged records are refused and named; the rest are in.
    int refused = 0;
    for (int i = 1; i <= n; ++i)
        refused += i % 97 == 0 || i % 211 == 0 || i % 389 == 0;
    EXPECT_EQ(rowsBulk.size(), n - refused);
    EXPECT_TRUE(bulk.startsWith(u"Marc数据导入完成,共导入 %1 条记录。\n\n有 %2 条记录有错,没有导入:\n"_s.arg(n - refused).arg(refused)))
        << bulk.toStdString();
    EXPECT_TRUE(bulk.contains(placeOf(file, isbnOf(211)) + u": Name 含有不能保存的字符\n"_s)) << bulk.toStdString();
    EXPECT_TRUE(bulk.contains(placeOf(file, isbnOf(389)) + u": Name 超过100个字符\n"_s)) << bulk.toStdString();

    // What the rows hold ("~" for null).
    const auto stored = [&](int i, const char* column) {
        const QVariant v = db().scalar(u"SELECT %1 FROM BookinfoPre WHERE BookIsbn = ?"_s.arg(QString::fromLatin1(column)), {isbnOf(i)});
        if (QString::fromLatin1(column) == u"BookPrice"_s && !v.isNull())
            return TMoney::fromVariant(v).toString(4);
        if (QString::fromLatin1(column) == u"RegDate"_s)
            return TDbConnection::toDate(v).toString(Qt::ISODate);
        return v.isNull() ? u"~"_s : v.toString();
    };
    const struct {
        int record;
        const char* column;
        QString value;
    } expected[] = {
        {8, "Name", u"数据库系统概论 第8册"_s},       {9, "Name", u"他说\"你好\"，'引号' 9"_s},
        {10, "Name", u"C:\\目录\\N\\10 \\N"_s},      {11, "Name", u"甲\t乙 11"_s},
        {12, "Name", u"甲\r乙 12"_s},                {13, "Name", u""_s},
        {14, "Name", u"~"_s},                       {15, "Name", u"\\."_s},
        {15, "YName", u"副题名"_s},                  {16, "YName", u"~"_s},
        {16, "Writer", u"~"_s},                     {17, "Writer", u"作者17"_s},
        {18, "Translator", u"译者"_s},               {17, "Translator", u"~"_s},
        {17, "language", u"chi"_s},                 {18, "language", u"~"_s},
        {17, "SortCode", u"TP17"_s},                {17, "PubNum", u"4"_s},
        {17, "Publisher", u"出版社0"_s},             {17, "Remarks1", QString(300, u'述') + u"17"_s},
        {15, "BookPrice", u"25.8000"_s},            {16, "BookPrice", u"25.8100"_s},
        {17, "BookPrice", u"~"_s},                  {18, "BookPrice", u"~"_s},
        {19, "BookPrice", u"12.0000"_s},            {19, "RegDate", u"2026-12-01"_s},
        {19, "Py", u"~"_s},                         {19, "Grade", u"~"_s},
    };
    for (const auto& e : expected)
        EXPECT_EQ(stored(e.record, e.column), e.value) << e.record << " " << e.column;

    // The pre-catalogue's ISBN key index holds the rows.
    if (GetParam() == TDbEngine::SQLite) {
        EXPECT_EQ(db().scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        // The keys of the names' order were written with the rows, each its text's, and the
        // triggers that keep them are back after the import.
        for (const QString& column : TOrderKeys::ColumnsOf(u"BookinfoPre"_s))
            EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM BookinfoPre WHERE %1 IS NOT %2"_s.arg(
                                      ReadingKeyColumn(column), db().dialect().readingKey(column)))
                          .toInt(),
                      0)
                << column.toStdString();
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'tr_bookinfopre_order_%'"_s)
                      .toInt(),
                  2);
    } else {
        db().beginTransaction();
        db().execDirect(u"SET LOCAL enable_seqscan = off"_s);
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM BookinfoPre WHERE %1"_s.arg(IsbnKeyColumn(db().dialect(), u"BookIsbn"_s)) + u" = ?"_s,
                              {u"978717"_s})
                      .toInt(),
                  1);
        db().rollback();
    }
}

TEST_P(MarcImportTest, ARecordTheDatabaseRefusesUndoesTheImportAndIsNamed)
{
    const bool lite = GetParam() == TDbEngine::SQLite;
    const int n = 3000;
    const QByteArray perLine = manyBooks(n);
    const QByteArray oneLine = manyBooks(n, true);
    enum class Refusal { UniqueIndex, Trigger };
    const struct {
        Refusal refusal;
        bool oneLine;
        int record;
    } cases[] = {
        {Refusal::UniqueIndex, false, 1},    {Refusal::UniqueIndex, false, 1501}, {Refusal::UniqueIndex, false, n},
        {Refusal::Trigger, false, 1501},     {Refusal::Trigger, true, 1501},      {Refusal::UniqueIndex, true, n},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.refusal == Refusal::Trigger ? "trigger" : "unique index") +
                                 (c.oneLine ? ", one line, record " : ", a record a line, record ") + std::to_string(c.record);
        db().execDirect(u"DROP INDEX IF EXISTS ux_marc_test"_s);
        db().execDirect(lite ? u"DROP TRIGGER IF EXISTS tr_marc_test"_s : u"DROP TRIGGER IF EXISTS tr_marc_test ON BookinfoPre"_s);
        db().exec(u"DELETE FROM BookinfoPre"_s);
        db().exec(u"INSERT INTO BookinfoPre (Name, BookIsbn) VALUES (?, ?)"_s, {u"原有"_s, isbnOf(c.record)});
        if (c.refusal == Refusal::UniqueIndex) {
            db().execDirect(u"CREATE UNIQUE INDEX ux_marc_test ON BookinfoPre (BookIsbn)"_s);
        } else if (lite) {
            db().execDirect(u"CREATE TRIGGER tr_marc_test BEFORE INSERT ON BookinfoPre WHEN NEW.BookIsbn = '%1' "
                            "BEGIN SELECT RAISE(ABORT, '不收此书'); END"_s.arg(isbnOf(c.record)));
        } else {
            db().execDirect(u"CREATE OR REPLACE FUNCTION marc_test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "BEGIN IF NEW.BookIsbn = '%1' THEN RAISE EXCEPTION '不收此书'; END IF; RETURN NEW; END $$"_s
                                .arg(isbnOf(c.record)));
            db().execDirect(u"CREATE TRIGGER tr_marc_test BEFORE INSERT ON BookinfoPre FOR EACH ROW EXECUTE FUNCTION marc_test_refuse()"_s);
        }
        const QByteArray& file = c.oneLine ? oneLine : perLine;
        const QString place = placeOf(file, isbnOf(c.record));
        ASSERT_FALSE(place.isEmpty()) << name;
        QString message;
        try {
            TMarcImport::ImportBytes(db(), file, QDate(2026, 12, 1));
        } catch (const EDbError& e) {
            message = e.message();
        }
        const QString head = u"Marc数据导入失败,已全部撤销,没有导入任何记录。\n"_s + place + u": "_s;
        EXPECT_TRUE(message.startsWith(head)) << name << ": " << message.toStdString();
        EXPECT_GT(message.size(), head.size()) << name << ": the engine's cause";
        // The engine's own words, without the driver's.
        if (c.refusal == Refusal::Trigger) {
            EXPECT_EQ(message, head + u"不收此书"_s) << name;
        } else {
            EXPECT_TRUE(message.startsWith(head + u"主键字段不得重复!（"_s)) << name << ": " << message.toStdString();
        }
        EXPECT_FALSE(db().inTransaction()) << name;
        EXPECT_EQ(rows(), QStringList{u"原有"_s}) << name;
    }
    // The connection goes on.
    db().execDirect(u"DROP INDEX IF EXISTS ux_marc_test"_s);
    EXPECT_EQ(TMarcImport::ImportBytes(db(), titled(u"后来"_s), QDate(2026, 12, 1)).imported, 1);
    EXPECT_EQ(rows(), (QStringList{u"原有"_s, u"后来"_s}));
}

TEST_P(MarcImportTest, ATerminatorInPlaceOfAnyByteIsRefusedOrReadAsItStands)
{
    // The record damaged: an unmapped field, a price, Chinese values, fields of two subfields.
    const QList<marc::TField> fields = {
        {"001", "0123456"},
        {"010", "  " + sf('a', u"7-5053-1234-5"_s) + sf('d', u"CNY25.80"_s)},
        {"200", "1 " + sf('a', u"数据库系统概论"_s) + sf('f', u"王珊"_s)},
        {"210", "  " + sf('c', u"高等教育出版社"_s) + sf('d', u"2000"_s)},
        {"690", "  " + sf('a', u"TP311.13"_s) + sf('v', u"4"_s)},
    };
    const struct {
        const char* name;
        bool stated;           // length and base address in the leaders
        QByteArray lineEnd;    // after each record; empty: all on one line
        qsizetype lost;        // bytes each record lost at its end (its terminators) with the line's end
    } layouts[] = {
        {"one line, lengths stated", true, "", 0},
        {"one line, lengths 00000", false, "", 0},
        {"one per line, lengths stated", true, "\r\n", 0},
        {"one per line, lengths 00000", false, "\n", 0},
        {"one per line, lengths stated, terminators lost", true, "\n", 2},
        {"one per line, lengths 00000, terminators lost", false, "\n", 2},
    };
    // Some two thousand imports: a commit need not wait for the disk here.
    db().execDirect(GetParam() == TDbEngine::SQLite ? u"PRAGMA synchronous=OFF"_s : u"SET synchronous_commit = off"_s);
    for (const auto& layout : layouts) {
        const TThreeBooks books = threeBooks(layout.stated);
        const QByteArray good = (layout.stated ? iso : record)(fields).chopped(layout.lost);
        const auto file = [&](const QByteArray& middle) {
            return books.first.chopped(layout.lost) + layout.lineEnd + middle + layout.lineEnd
                   + books.third.chopped(layout.lost) + layout.lineEnd;
        };
        const auto import = [&](const QByteArray& middle) {
            db().exec(u"DELETE FROM BookinfoPre"_s);
            return TMarcImport::ImportBytes(db(), file(middle), QDate(2026, 12, 1));
        };
        const TMarcImportResult whole = import(good);
        const QStringList all = stored();
        ASSERT_EQ(all.size(), 3) << layout.name << " " << TMarcImport::Summary(whole).toStdString();
        ASSERT_TRUE(whole.skipped.isEmpty()) << layout.name << " " << TMarcImport::Summary(whole).toStdString();
        EXPECT_EQ(all[1].section(u'|', 0, 14),
                  u"7-5053-1234-5|~|~|数据库系统概论|~|王珊|~|高等教育出版社|2000|~|~|~|~|TP311.13|4"_s)
            << layout.name;
        const QStringList others = {all[0], all[2]};
        const int line = layout.lineEnd.isEmpty() ? 1 : 2;
        const int place = layout.lineEnd.isEmpty() ? 2 : 1;

        // The damaged record is refused and named by its place, or read with exactly the values
        // it holds; the records around it go in whole either way.
        QStringList faults;
        int variants = 0;
        for (qsizetype at = 0; at < good.size(); ++at) {
            for (const char terminator : {char(0x1E), char(0x1D)}) {
                if (good[at] == terminator)
                    continue;
                ++variants;
                QByteArray damaged = good;
                damaged[at] = terminator;
                const TMarcImportResult result = import(damaged);
                const QStringList rows = stored();
                const bool storedWhole = rows == all && result.imported == 3 && result.skipped.isEmpty();
                const bool refused = rows == others && result.imported == 2 && result.skipped.size() == 1
                                     && result.skipped[0].line == line && result.skipped[0].indexInLine == place;
                if ((!storedWhole && !refused) || !result.sharedLines.isEmpty())
                    faults << u"byte %1 (%2) -> %3: %4"_s.arg(at)
                                  .arg(uint(quint8(good[at])), 2, 16, QChar(u'0'))
                                  .arg(uint(quint8(terminator)), 2, 16, QChar(u'0'))
                                  .arg(TMarcImport::Summary(result).replace(u'\n', u' ') + u" "_s
                                       + rows.join(u" / "_s).replace(QChar(u'\x1E'), u"<1E>"_s));
            }
        }
        EXPECT_TRUE(faults.isEmpty()) << layout.name << ": " << faults.size() << " of " << variants << " variants\n"
                                      << faults.mid(0, 12).join(u'\n').toStdString();
    }
}

ZERDO_INSTANTIATE_ENGINES(MarcImportTest);
