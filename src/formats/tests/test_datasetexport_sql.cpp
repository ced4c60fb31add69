// The exports of a paged SQL dataset on both engines: the engine's types (date, money, Boolean,
// integer) come out as the fixture's memory table gives them, and every export of a few thousand
// rows writes every row as it reads it, holding no more than a window of them.

#include "ListColumns.h"
#include "TestDb.h"
#include "uSheetReader.h"
#include "uSqlDataSet.h"
#include "uExcelExport.h"
#include "uVxdbTrans.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>

#include <shapefil.h>

using namespace Qt::StringLiterals;

namespace {

class SqlExportTest : public DbTest {};

TListColumn column(const QString& field)
{
    return ListColumn(field, field, 0);
}

TEST_P(SqlExportTest, TextAndDbaseOfAPagedQueryKeepTheEnginesTypes)
{
    for (int i = 1; i <= 3; ++i)
        db().exec(u"INSERT INTO Borrowinfo (Code, Rcode, BorrowDate, RenewTimes, ExceedFund, IsPay) VALUES (?, ?, ?, ?, ?, ?)"_s,
                  {u"书%1"_s.arg(i), u"读者\"%1\""_s.arg(i), QDate(2026, 5, i), i, u"%1.25"_s.arg(i), i == 2});
    TSqlDataSet q(&db());
    q.SetSQL(u"SELECT Id, Code, Rcode, BorrowDate, RenewTimes, ExceedFund, IsPay FROM Borrowinfo"_s);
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
    ASSERT_EQ(lines.size(), 4);
    // The engine's Boolean in the words the lists show.
    EXPECT_EQ(lines[0], u"\"书1\"\t\"读者\"\"1\"\"\"\t\"2026-05-01\"\t\"1.25\"\t\"否\""_s);
    EXPECT_EQ(lines[1], u"\"书2\"\t\"读者\"\"2\"\"\"\t\"2026-05-02\"\t\"2.25\"\t\"是\""_s);

    TVXDataSetToDBF dbf;
    dbf.DataSet = &q;
    dbf.SaveToFile(dir.filePath(u"loans.dbf"_s));
    DBFHandle h = DBFOpen(QFile::encodeName(dir.filePath(u"loans.dbf"_s)).constData(), "rb");
    ASSERT_TRUE(h);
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
    EXPECT_EQ(q.RecNo(), 1);
}

// The dBase table names its fields as the schema spells the columns, on both engines alike and
// whatever letter case the statement writes them in.
TEST_P(SqlExportTest, DbaseFieldsAreNamedAsTheSchemaSpellsTheColumns)
{
    db().exec(u"INSERT INTO Borrowinfo (Code, Rcode, BorrowDate, RenewTimes, ExceedFund, IsPay) VALUES (?, ?, ?, ?, ?, ?)"_s,
              {u"书1"_s, u"r1"_s, QDate(2026, 5, 1), 1, u"1.25"_s, true});
    TSqlDataSet q(&db());
    q.SetSQL(u"SELECT Id, code, RCODE, BorrowDate, renewtimes, ExceedFund, IsPay FROM Borrowinfo"_s);
    q.SetPaging(u"Id"_s, 2);
    q.Open();
    QTemporaryDir dir;
    TVXDataSetToDBF dbf;
    dbf.DataSet = &q;
    dbf.SaveToFile(dir.filePath(u"loans.dbf"_s));
    DBFHandle h = DBFOpen(QFile::encodeName(dir.filePath(u"loans.dbf"_s)).constData(), "rb");
    ASSERT_TRUE(h);
    QStringList names;
    for (int i = 0; i < DBFGetFieldCount(h); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(h, i, name, nullptr, nullptr);
        names << QString::fromLatin1(name);
    }
    DBFClose(h);
    EXPECT_EQ(names, (QStringList{u"Id"_s, u"Code"_s, u"Rcode"_s, u"BorrowDate"_s, u"RenewTimes"_s, u"ExceedFund"_s,
                                  u"IsPay"_s}));
}

// Rows that another workstation adds or deletes while the dBase export runs: its head counts the
// records the table holds, whenever the change comes (while the rows are measured, between the
// two walks over them, while they are written), so every reader reads the table whole and no
// further.
TEST_P(SqlExportTest, ADbaseHeadCountsTheRowsWrittenWhenAnotherWorkstationChangesThem)
{
    constexpr int kRows = 9;
    const struct {
        const char* what;
        int walk;      // the change comes at this walk (1: measuring, 2: writing)
        int record;    // ... when it reaches this record
        int added;     // rows added at the end of the statement's order
        int deleted;   // rows deleted from its end
        int written;   // the records the table holds
    } cases[] = {
        {"added while measured", 1, 3, 2, 0, kRows + 2},     {"deleted while measured", 1, 3, 0, 2, kRows - 2},
        {"added between the walks", 2, 1, 2, 0, kRows + 2},  {"deleted between the walks", 2, 1, 0, 2, kRows - 2},
        {"added while written", 2, 5, 3, 0, kRows + 3},      {"deleted while written", 2, 5, 0, 3, kRows - 3},
    };
    const std::unique_ptr<TDbConnection> other = testDb().openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(u"DELETE FROM Borrowinfo"_s);
        for (int i = 1; i <= kRows; ++i)
            db().exec(u"INSERT INTO Borrowinfo (Code, Rcode) VALUES (?, ?)"_s, {u"B%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"r"_s});
        TSqlDataSet q(&db());
        q.SetSQL(u"SELECT Id, Code, Rcode FROM Borrowinfo"_s);
        q.SetPaging(u"Id"_s, 2);
        q.Open();
        // The other workstation's change, made once the export's walk reaches the record (the walk
        // starts again at the first record).
        int walk = 0;
        int record = 0;
        bool changed = false;
        q.AfterScroll = [&](TDataSet*) {
            if (q.Bof()) {
                ++walk;
                record = 0;
            }
            ++record;
            if (changed || walk != c.walk || record != c.record)
                return;
            changed = true;
            for (int i = 1; i <= c.added; ++i)
                other->exec(u"INSERT INTO Borrowinfo (Code, Rcode) VALUES (?, ?)"_s, {u"N%1"_s.arg(i), u"r"_s});
            if (c.deleted > 0)
                other->exec(u"DELETE FROM Borrowinfo WHERE Id IN (SELECT Id FROM Borrowinfo ORDER BY Id DESC LIMIT ?)"_s,
                            {c.deleted});
        };
        QTemporaryDir dir;
        const QString name = dir.filePath(u"loans.dbf"_s);
        TVXDataSetToDBF dbf;
        dbf.DataSet = &q;
        // Deleting from the end takes the rows added first: a case adds or deletes, not both.
        ASSERT_TRUE(c.added == 0 || c.deleted == 0);
        dbf.SaveToFile(name);
        q.AfterScroll = nullptr;
        EXPECT_TRUE(changed);

        DBFHandle h = DBFOpen(QFile::encodeName(name).constData(), "rb");
        ASSERT_TRUE(h);
        const int count = DBFGetRecordCount(h);
        DBFClose(h);
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_GE(bytes.size(), 12);
        const auto le = [&](int at, int n) {
            int v = 0;
            for (int i = n - 1; i >= 0; --i)
                v = v * 256 + uchar(bytes.at(at + i));
            return v;
        };
        const int headLength = le(8, 2);
        const int recordLength = le(10, 2);
        // The records between the head and the end mark.
        EXPECT_EQ(bytes.size(), headLength + qsizetype(c.written) * recordLength + 1);
        EXPECT_EQ(bytes.back(), '\x1A');
        EXPECT_EQ(count, c.written);
    }
}

// Every export of a query of a few thousand loans read 20 rows a page, as a query window reads
// it (every row read kept) and as a list window does (a window of 100 rows, a grid showing the
// first of them): the dataset never holds more than a window of the rows while the export reads
// them all, and the workbook read back through the program's own reader holds every cell of the
// dataset, each of its type.
TEST_P(SqlExportTest, EveryExportOfAPagedQueryHoldsAWindowAndWritesEveryRow)
{
    constexpr int kRows = 2500;
    constexpr int kPage = 20;
    struct TLoanRow {
        QString code, rcode;
        QDate borrow;   // null every 9th
        int renew;
        QVariant fund;  // TMoney, null every 5th
        bool paid;
    };
    std::vector<TLoanRow> loans;
    {
        TTransaction tx(db());
        QSqlQuery ins = db().prepare(u"INSERT INTO Borrowinfo (Code, Rcode, BorrowDate, RenewTimes, ExceedFund, IsPay) "
                                     "VALUES (?, ?, %1, ?, %2, ?)"_s.arg(db().dialect().dateParam(),
                                                                          db().dialect().moneyParam()));
        for (int i = 1; i <= kRows; ++i) {
            TLoanRow l{u"%1"_s.arg(i, 6, 10, QLatin1Char('0')), u"读者<%1>&\"甲\""_s.arg(i % 97),
                       i % 9 == 0 ? QDate() : QDate(2025, 1, 1).addDays(i % 400), i % 13,
                       i % 5 == 0 ? QVariant() : QVariant::fromValue(TMoney::fromUnits(i * 2500LL + 1)), i % 3 == 0};
            db().execPrepared(ins, {l.code, l.rcode,
                                    l.borrow.isValid() ? QVariant(l.borrow) : QVariant(QMetaType::fromType<QString>()),
                                    l.renew,
                                    l.fund.isValid() ? l.fund.value<TMoney>().toSqlValue() : QVariant(QMetaType::fromType<QString>()),
                                    l.paid});
            loans.push_back(l);
        }
        tx.commit();
    }
    const QStringList names{u"Code"_s, u"Rcode"_s, u"BorrowDate"_s, u"RenewTimes"_s, u"ExceedFund"_s, u"IsPay"_s};
    // A grid's link showing 20 rows from the first.
    class TShownRows : public TDataLink {};
    const struct {
        const char* what;
        int window;
        int most;
    } kinds[] = {{"every row read kept", 0, 3 * kPage}, {"a window shown from its first row", 100, 100 + kPage}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        TSqlDataSet q(&db());
        q.SetSQL(u"SELECT Id, Code, Rcode, BorrowDate, RenewTimes, ExceedFund, IsPay FROM Borrowinfo"_s);
        q.SetPaging(u"Id"_s, kPage);
        q.SetWindowRows(kind.window);
        q.Open();
        TDataSource source(&q);
        TShownRows shown;
        shown.SetBufferCount(20);
        shown.SetDataSource(&source);
        int most = 0;
        int walked = 0;
        q.AfterScroll = [&](TDataSet*) {
            most = std::max(most, q.RecordCount());
            ++walked;
        };
        TExcelColumnSource columns{&q, {}};
        for (const QString& n : names)
            columns.columns << column(n);
        QTemporaryDir dir;
        const struct {
            const char* what;
            std::function<void()> run;
        } exports[] = {
            {"Excel",
             [&] {
                 const TExcelExportResult r =
                     WriteExcelExport({}, {}, columns, TExcelFinish::Plain, dir.filePath(u"loans.xlsx"_s));
                 ASSERT_TRUE(r.written()) << r.error.toStdString();
                 EXPECT_EQ(r.rows, kRows);
                 EXPECT_EQ(r.cutCells, 0);
             }},
            {"text", [&] { TVXDatasetToText().SaveToFile(columns, dir.filePath(u"loans.txt"_s)); }},
            {"HTML", [&] { TVXDataSetToHTML().SaveToFile(columns, dir.filePath(u"loans.htm"_s)); }},
            {"dBase",
             [&] {
                 TVXDataSetToDBF dbf;
                 dbf.DataSet = &q;
                 dbf.SaveToFile(dir.filePath(u"loans.dbf"_s));
             }},
        };
        for (const auto& e : exports) {
            SCOPED_TRACE(e.what);
            most = walked = 0;
            e.run();
            EXPECT_GE(walked, kRows);
            EXPECT_LE(most, kind.most);
            EXPECT_FALSE(q.ControlsDisabled());
        }

        TWorkbookData book;
        QString error;
        ASSERT_TRUE(ReadWorkbook(dir.filePath(u"loans.xlsx"_s), &book, &error)) << error.toStdString();
        const TSheetData& sheet = book.sheets.value(0);
        ASSERT_EQ(sheet.rows, kRows + 1);
        ASSERT_EQ(sheet.columns, int(names.size()));
        for (int c = 1; c <= int(names.size()); ++c)
            EXPECT_EQ(sheet.Text(1, c), names[c - 1]);
        int wrong = 0;
        for (int i = 0; i < kRows && wrong < 5; ++i) {
            const TLoanRow& l = loans[size_t(i)];
            const int r = i + 2;
            const auto expect = [&](int c, TSheetCellKind kind, const QVariant& value) {
                const TSheetCell& cell = sheet.Cell(r, c);
                const bool same = cell.kind == kind
                                  && (kind == TSheetCellKind::Empty || kind == TSheetCellKind::Number
                                          ? kind == TSheetCellKind::Empty || qFuzzyCompare(cell.value.toDouble(), value.toDouble())
                                          : cell.value == value);
                if (!same) {
                    ++wrong;
                    ADD_FAILURE() << "row " << r << " column " << c << ": " << cell.text.toStdString();
                }
            };
            expect(1, TSheetCellKind::Text, l.code);
            expect(2, TSheetCellKind::Text, l.rcode);
            expect(3, l.borrow.isValid() ? TSheetCellKind::Date : TSheetCellKind::Empty, l.borrow);
            expect(4, TSheetCellKind::Number, l.renew);
            expect(5, l.fund.isValid() ? TSheetCellKind::Number : TSheetCellKind::Empty,
                   l.fund.isValid() ? l.fund.value<TMoney>().toDouble() : 0.0);
            expect(6, TSheetCellKind::Text, l.paid ? u"是"_s : u"否"_s);
        }
        EXPECT_EQ(sheet.Cell(2, 1).numberFormat, u"@"_s);
        EXPECT_EQ(sheet.Cell(2, 3).numberFormat, u"yyyy-mm-dd"_s);

        QFile text(dir.filePath(u"loans.txt"_s));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QStringList lines = QString(QStringDecoder("GB18030").decode(text.readAll())).split(u"\r\n"_s);
        ASSERT_EQ(lines.size(), kRows + 1);
        EXPECT_EQ(lines[kRows - 1].section(u'\t', 0, 0), u"\"%1\""_s.arg(loans.back().code));
        QFile html(dir.filePath(u"loans.htm"_s));
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        EXPECT_EQ(html.readAll().count("<tr>"), kRows + 1);
        DBFHandle h = DBFOpen(QFile::encodeName(dir.filePath(u"loans.dbf"_s)).constData(), "rb");
        ASSERT_TRUE(h);
        EXPECT_EQ(DBFGetRecordCount(h), kRows);
        EXPECT_EQ(QString::fromLatin1(DBFReadStringAttribute(h, kRows - 1, DBFGetFieldIndex(h, "Code"))).trimmed(),
                  loans.back().code);
        DBFClose(h);
        EXPECT_EQ(q.RecNo(), 1);
    }
}

ZERDO_INSTANTIATE_ENGINES(SqlExportTest);
} // namespace
