// The text and dBase exports of a paged SQL dataset on both engines: the engine's types (date,
// money, Boolean, integer) come out as the fixture's memory table gives them.

#include "TestDb.h"
#include "uSqlDataSet.h"
#include "uVxdbTrans.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <shapefil.h>

using namespace Qt::StringLiterals;

namespace {

// Parameterised fixture; the instantiation at the end of the file runs each test once for each
// engine.
class SqlExportTest : public DbTest {};

// A list column whose caption is the field name itself.
TListColumn column(const QString& field)
{
    TListColumn c;
    c.field = field;
    c.caption = field;
    return c;
}

TEST_P(SqlExportTest, TextAndDbaseOfAPagedQueryKeepTheEnginesTypes)
{
    // Three loans: IsPay is true only for the second, ExceedFund is given as the text 1.25, 2.25
    // and 3.25, and each Rcode holds embedded double quotes.
    for (int i = 1; i <= 3; ++i)
        db().exec(u"INSERT INTO Borrowinfo (Code, Rcode, BorrowDate, RenewTimes, ExceedFund, IsPay) VALUES (?, ?, ?, ?, ?, ?)"_s,
                  {u"书%1"_s.arg(i), u"读者\"%1\""_s.arg(i), QDate(2026, 5, i), i, u"%1.25"_s.arg(i), i == 2});
    TSqlDataSet q(&db());
    q.SetSQL(u"SELECT Id, Code, Rcode, BorrowDate, RenewTimes, ExceedFund, IsPay FROM Borrowinfo"_s);
    // Pages of two rows keyed on Id, so the three rows need a second page, and both exports must
    // still write all of them.
    q.SetPaging(u"Id"_s, 2);
    q.Open();
    QTemporaryDir dir;

    TVXDatasetToText text;
    text.SaveToFile({&q, {column(u"Code"_s), column(u"Rcode"_s), column(u"BorrowDate"_s), column(u"ExceedFund"_s),
                          column(u"IsPay"_s)}},
                    dir.filePath(u"loans"_s));
    QFile f(dir.filePath(u"loans.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString(QStringDecoder("GB18030").decode(f.readAll())).split(u"\r\n"_s);
    // Three rows plus the empty piece after the final CR LF.
    ASSERT_EQ(lines.size(), 4);
    // The engine's Boolean in the words the lists show.
    EXPECT_EQ(lines[0], u"\"书1\"\t\"读者\"\"1\"\"\"\t\"2026-05-01\"\t\"1.25\"\t\"否\""_s);
    EXPECT_EQ(lines[1], u"\"书2\"\t\"读者\"\"2\"\"\"\t\"2026-05-02\"\t\"2.25\"\t\"是\""_s);

    TVXDataSetToDBF dbf;
    dbf.DataSet = &q;
    dbf.SaveToFile(dir.filePath(u"loans.dbf"_s));
    DBFHandle h = DBFOpen(QFile::encodeName(dir.filePath(u"loans.dbf"_s)).constData(), "rb");
    ASSERT_TRUE(h);
    // All three records are written, not only the two of the first page.
    ASSERT_EQ(DBFGetRecordCount(h), 3);
    const struct {
        const char* name;
        char type;
        int decimals;
    } fields[] = {{"Code", 'C', 0}, {"BorrowDate", 'D', 0}, {"RenewTimes", 'N', 0}, {"ExceedFund", 'N', 4}, {"IsPay", 'L', 0}};
    for (const auto& fd : fields) {
        const int i = DBFGetFieldIndex(h, fd.name);
        ASSERT_GE(i, 0) << fd.name;
        int width = 0, decimals = 0;
        // nullptr skips the name; only the width and decimals are read.
        DBFGetFieldInfo(h, i, nullptr, &width, &decimals);
        EXPECT_EQ(DBFGetNativeFieldType(h, i), fd.type) << fd.name;
        EXPECT_EQ(decimals, fd.decimals) << fd.name;
    }
    EXPECT_EQ(QString(QStringDecoder("GB18030").decode(DBFReadStringAttribute(h, 2, DBFGetFieldIndex(h, "Code")))).trimmed(),
              u"书3"_s);
    EXPECT_STREQ(DBFReadStringAttribute(h, 0, DBFGetFieldIndex(h, "BorrowDate")), "20260501");
    EXPECT_EQ(DBFReadIntegerAttribute(h, 2, DBFGetFieldIndex(h, "RenewTimes")), 3);
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, 0, DBFGetFieldIndex(h, "ExceedFund")), 1.25);
    EXPECT_EQ(DBFReadLogicalAttribute(h, 1, DBFGetFieldIndex(h, "IsPay"))[0], 'T');
    DBFClose(h);
    // After both exports the query is back on its first record.
    EXPECT_EQ(q.RecNo(), 1);
}

ZERDO_INSTANTIATE_ENGINES(SqlExportTest);
} // namespace
