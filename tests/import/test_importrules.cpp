// The import without widgets on both engines: a workbook and a dBase table made in the test,
// written into the catalogue and reader tables with and without 覆盖, the rows checked before
// anything is written (and the reader types and publishers they name held while they are), and
// the step that copies dBase tables into tables of their own.

#include "ImeFixture.h"
#include "ImportFixture.h"
#include "RaceRounds.h"
#include "ScriptedSeam.h"
#include "TestDb.h"
#include "uImportRules.h"
#include "uPubRoutines.h"
#include "uSheetReader.h"
#include "uDbfReader.h"
#include "uVXADODB.h"
#include "uVxMemTable.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Each case pairs an import kind and a target table with the key field KeyField must give: Share
// uses Code for BookInfo, MagzInfo, bookshort and MagzOrder but Name for BookInfoPre, and an empty
// result, as for Rct on BookInfo or Share on Borrowinfo, means the pair has no key.
TEST(ImportRules, KeyFieldByTable)
{
    const struct {
        const char16_t* kind;
        const char16_t* table;
        const char16_t* key;
    } cases[] = {
        {u"Share", u"BookInfo", u"Code"},  {u"Rct", u"BookInfo", u""},       {u"Share", u"MagzInfo", u"Code"},
        {u"Rct", u"ReaderInfo", u"Code"},  {u"Share", u"bookshort", u"Code"}, {u"Share", u"MagzOrder", u"Code"},
        {u"Share", u"BookInfoPre", u"Name"}, {u"Share", u"Borrowinfo", u""},
    };
    // The table name goes into the failure message so the failing case can be told apart, since
    // several cases share a kind.
    for (const auto& c : cases)
        EXPECT_EQ(TImportRules::KeyField(QString::fromUtf16(c.kind), QString::fromUtf16(c.table)),
                  QString::fromUtf16(c.key))
            << QString::fromUtf16(c.table).toStdString();
}

// Each case gives a prefix, a cell and a default with the text expected: the cell is trimmed, the
// prefix goes in front, and the default fills a blank cell only where there is no prefix, so TS
// with an empty cell and default x gives TS, not TSx, and a default of one blank gives an empty
// text.
TEST(ImportRules, MappedTextPutsThePrefixFirstAndFallsBackToTheDefault)
{
    const struct {
        const char16_t* prefix;
        const char16_t* source;
        const char16_t* def;
        const char16_t* expected;
    } cases[] = {
        {u"", u"abc", u"", u"abc"},     {u"TS", u"001", u"", u"TS001"}, {u"", u"  ", u"中文", u"中文"},
        {u"", u"", u"", u""},           {u"", u" ", u" ", u""},          {u"TS", u"", u"x", u"TS"},
        // The cell is trimmed before the prefix goes in front of it.
        {u"B", u" 001", u"", u"B001"},  {u"B", u"\t001 ", u"", u"B001"}, {u"", u" 红楼梦 ", u"", u"红楼梦"},
    };
    // A fresh map row per case keeps one case's prefix or default out of the next.
    for (const auto& c : cases) {
        TImportMapRow row;
        row.PreValue = QString::fromUtf16(c.prefix);
        row.DefaultValue = QString::fromUtf16(c.def);
        EXPECT_EQ(TImportRules::MappedText(row, QString::fromUtf16(c.source)), QString::fromUtf16(c.expected));
    }
}

// Twenty-five rejects for sheet rows 2 to 26 are added; the summary opens with the four counts and
// lists only the first twenty, so row 21 (the twentieth, i = 19) is in it and row 22 is not.
TEST(ImportRules, SummaryListsTheFirstTwentyRejectedRows)
{
    TImportResult r;
    r.added = 3;
    r.overwritten = 2;
    r.skipped = 1;
    r.rejected = 25;
    // i + 2 because sheet row 1 holds the titles, so the first data row is row 2.
    for (int i = 0; i < 25; ++i)
        r.rejects.append({i + 2, u"Code"_s, u"关键字为空"_s});
    const QString text = r.Summary();
    EXPECT_TRUE(text.startsWith(u"导入完成：新增 3 条，覆盖 2 条，跳过 1 条，未导入 25 条。"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"第 21 行 Code：关键字为空"_s));
    EXPECT_FALSE(text.contains(u"第 22 行"_s));
}

// Fixture for the tests that write to a database; each TEST_P below runs once per engine, and the
// files it makes live in the temporary folder dir.
class ImportRulesDb : public DbTest {
protected:
    // Each map row reads, in order: target field, the description the wizard shows, a prefix, the
    // source column and a default; Code gets the prefix TS, language has no source column and
    // takes its default 中文, and Publisher names a column the sheet lacks.
    QList<TImportMapRow> bookMap() const
    {
        return {{u"Code"_s, u"条码"_s, u"TS"_s, u"条码"_s, {}},
                {u"Name"_s, u"书名"_s, {}, u"书名"_s, {}},
                {u"BookPrice"_s, u"价格"_s, {}, u"价格"_s, {}},
                {u"RegDate"_s, u"登记日期"_s, {}, u"登记日期"_s, {}},
                {u"language"_s, u"语种"_s, {}, {}, u"中文"_s},
                {u"Id"_s, u"序号"_s, {}, u"序号"_s, {}},
                {u"Publisher"_s, u"出版社"_s, {}, u"没有这列"_s, {}}};
    }
    // Row 1 holds the titles; rows 2 .. 7 the cases.
    QString bookSheet()
    {
        // The data rows below are sheet rows 2 to 8 in order, which is why the refusals in the
        // tests come out as rows 4, 5 and 7.
        const QString path = dir.filePath(u"books.xlsx"_s);
        // WriteXlsx stores doubles as numbers and strings as text, so 46000.0 lands as a day
        // number and 2026-03-04 as a date text, the two date forms the import must both read.
        WriteXlsx(path, {
                            {u"条码"_s, u"书名"_s, u"价格"_s, u"登记日期"_s, u"序号"_s},
                            {u"A001"_s, u"红楼梦"_s, 12.5, 46000.0, 999.0},
                            {u"a001"_s, u"重复"_s, 1.0, {}, {}},           // the same key, other case
                            {{}, u"无码"_s, 3.0, {}, {}},                  // blank key
                            {u"A002"_s, u"坏价"_s, u"十元"_s, {}, {}},      // a price that is no number
                            {u"A003 "_s, u"三国"_s, {}, u"2026-03-04"_s, {}},
                            {u"A004"_s, {}, 7.0, u"2026-02-30"_s, {}},     // no such day
                            {u"A005"_s, {}, 7.0, {}, {}},                  // no name
                        });
        return path;
    }
    // Reads the sheet into a memory table, then imports it into BookInfo keyed on Code; overwrite
    // decides whether a row whose key is already stored replaces it or is skipped.
    TImportResult importBooks(bool overwrite)
    {
        // The seam keeps what would have been shown to the user; reading a well-formed sheet must
        // show nothing.
        TScriptedSeam seam;
        TVxMemTable source;
        // ImportExcelSheet reports a failure as a non-empty text, so an empty one means source was
        // filled.
        EXPECT_EQ(ImportExcelSheet(bookSheet(), 1, 1, 10, 100, &source), QString());
        EXPECT_TRUE(seam.shown.isEmpty());
        return TImportRules(db()).Import(source, bookMap(), u"BookInfo"_s, u"Code"_s, overwrite);
    }
    // One line per book ordered by Code, its fields joined by |: the price through
    // QString::number, so 12.5 stays 12.5 and an empty price reads 0, and the date as yyyy-MM-dd,
    // empty where none was stored.
    QStringList books()
    {
        QStringList out;
        auto q = db().exec(u"SELECT Code, Name, BookPrice, RegDate, language, Publisher FROM Bookinfo ORDER BY Code"_s);
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), QString::number(q.value(2).toDouble()),
                               TDbConnection::toDate(q.value(3)).toString(u"yyyy-MM-dd"_s), q.value(4).toString(),
                               q.value(5).toString()}
                       .join(u'|');
        return out;
    }
    int bookCount() { return db().scalar(u"SELECT COUNT(*) FROM Bookinfo"_s).toInt(); }

    // Holds the generated files; QTemporaryDir removes the folder together with the fixture.
    QTemporaryDir dir;
};

// The date a day-number cell of 46000 stands for, counted from 1899-12-30 as spreadsheets count
// days; computed so the expectation follows the same rule as the import.
const QString Day46000 = QDate(1899, 12, 30).addDays(46000).toString(u"yyyy-MM-dd"_s);

// Of seven data rows three go in (A001, A003, A005), one is skipped and three are refused, each
// refusal carrying its sheet row and the field's description.
TEST_P(ImportRulesDb, CheckedRowsAreWrittenAndTheRestListed)
{
    const TImportResult r = importBooks(false);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.skipped, 1);   // a001 met earlier in the file as A001
    EXPECT_EQ(r.overwritten, 0);
    EXPECT_EQ(r.rejected, 3);
    ASSERT_EQ(r.rejects.size(), 3);
    // Row 4 is the blank key, row 5 the price 十元 and row 7 the day 2026-02-30; row 6 (A003) and
    // row 8 (A005) are accepted.
    EXPECT_EQ(r.rejects[0].sheetRow, 4);
    // Each field as the wizard shows it: its description.
    EXPECT_EQ(r.rejects[0].field, u"条码"_s);
    EXPECT_EQ(r.rejects[0].reason, u"关键字为空"_s);
    EXPECT_EQ(r.rejects[1].sheetRow, 5);
    EXPECT_EQ(r.rejects[1].field, u"价格"_s);
    EXPECT_EQ(r.rejects[2].sheetRow, 7);
    EXPECT_EQ(r.rejects[2].field, u"登记日期"_s);
    // The key with its prefix, trimmed; a day number and a date text both dates; the default
    // where the column is not mapped; a column the source lacks stays empty.
    EXPECT_EQ(books(), (QStringList{u"TSA001|红楼梦|12.5|"_s + Day46000 + u"|中文|"_s, u"TSA003|三国|0|2026-03-04|中文|"_s,
                                    u"TSA005||7||中文|"_s}));
    // Id was never written from the sheet.
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM Bookinfo WHERE Id = 999"_s).toInt(), 0);
}

// The second run finds A001, A003 and A005 already stored and a001 still a repeat, so all four are
// skipped, the same three rows are refused again and the table keeps three books.
TEST_P(ImportRulesDb, AReimportAddsNothing)
{
    importBooks(false);
    const TImportResult again = importBooks(false);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.skipped, 4);
    EXPECT_EQ(again.rejected, 3);
    EXPECT_EQ(bookCount(), 3);
}

TEST_P(ImportRulesDb, OverwriteReplacesMappedValuesOnly)
{
    // Names and publishers are then set by hand so the test can see which values the second import
    // replaces.
    importBooks(false);
    db().exec(u"UPDATE Bookinfo SET Name = ?, Publisher = ?"_s, {u"旧名"_s, u"出版社"_s});
    const TImportResult r = importBooks(true);
    EXPECT_EQ(r.added, 0);
    // Four: A001, then a001 over the same book, A003 and A005; a001's empty date cell leaves
    // A001's day-number date in place, just as its name and price replace A001's.
    EXPECT_EQ(r.overwritten, 4);
    // The last of the two A001 rows wins; A005 has no name in the sheet, so its name stays, and
    // so does every publisher (its source column is missing).
    EXPECT_EQ(books(), (QStringList{u"TSA001|重复|1|"_s + Day46000 + u"|中文|出版社"_s,
                                    u"TSA003|三国|0|2026-03-04|中文|出版社"_s, u"TSA005|旧名|7||中文|出版社"_s}));
}

// On an empty table a001 meets the book A001 wrote earlier in the same run, so with 覆盖 it counts
// as overwritten, not skipped, and its values win.
TEST_P(ImportRulesDb, OverwriteOnAnEmptyTableCountsTheRepeatAsOverwritten)
{
    const TImportResult r = importBooks(true);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.overwritten, 1);
    EXPECT_EQ(books().first(), u"TSA001|重复|1|"_s + Day46000 + u"|中文|"_s);
}

// A key cell with blanks before it is the same key as without: the second is a repeat, skipped
// (with 覆盖 it overwrites the first, as a row of the table would be), and the summary lists it.
TEST_P(ImportRulesDb, TheCellIsTrimmedBeforeItsPrefixAndARepeatIsSaidToBeOne)
{
    // Three rows whose keys are " 001", "002" and "001"; with prefix B the first and third both
    // become B001, because the cell is trimmed before the prefix goes on.
    TVxMemTable source;
    source.FieldDefs().Add(u"条码"_s, ftString, 20);
    source.FieldDefs().Add(u"书名"_s, ftString, 20);
    source.CreateTable();
    source.Open();
    for (const auto& [code, name] : {std::pair{u" 001"_s, u"一"_s}, {u"002"_s, u"二"_s}, {u"001"_s, u"三"_s}}) {
        source.Append();
        source.FieldByName(u"条码"_s)->SetAsString(code);
        source.FieldByName(u"书名"_s)->SetAsString(name);
        source.Post();
    }
    const QList<TImportMapRow> map{{u"Code"_s, u"条码"_s, u"B"_s, u"条码"_s, {}}, {u"Name"_s, u"书名"_s, {}, u"书名"_s, {}}};
    const auto codesAndNames = [&] {
        QStringList out;
        for (auto q = db().exec(u"SELECT Code, Name FROM Bookinfo ORDER BY Code"_s); q.next();)
            out << q.value(0).toString() + u'|' + q.value(1).toString();
        return out;
    };
    // Both passes start from an empty table, so the counts differ only by the overwrite flag;
    // repeated is 1 either way, as it counts repeats within the file.
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "覆盖" : "no overwrite");
        db().exec(u"DELETE FROM Bookinfo"_s);
        const TImportResult r = TImportRules(db()).Import(source, map, u"BookInfo"_s, u"Code"_s, overwrite);
        EXPECT_EQ(r.added, 2);
        EXPECT_EQ(r.skipped, overwrite ? 0 : 1);
        EXPECT_EQ(r.overwritten, overwrite ? 1 : 0);
        EXPECT_EQ(r.repeated, 1);
        EXPECT_EQ(codesAndNames(), (QStringList{overwrite ? u"B001|三"_s : u"B001|一"_s, u"B002|二"_s}));
        const QString summary = r.Summary();
        EXPECT_TRUE(summary.startsWith(overwrite ? u"导入完成：新增 2 条，覆盖 1 条，跳过 0 条，未导入 0 条。"_s
                                                 : u"导入完成：新增 2 条，覆盖 0 条，跳过 1 条，未导入 0 条。"_s))
            << summary.toStdString();
        // The repeat line names the later row (sheet row 4, the third data row) by its mapped key
        // and the earlier row it repeats (row 2).
        EXPECT_TRUE(summary.endsWith(u"\n文件中关键字重复的行 1 条：\n第 4 行 B001：与第 2 行重复"_s)) << summary.toStdString();
    }
}

// A reader whose type the library does not have could borrow nothing at the desk: such rows are
// refused with the reader editor's words, the type named; a known type matches in any case.
TEST_P(ImportRulesDb, AReaderOfATypeTheLibraryDoesNotHaveIsRefused)
{
    // The library has the types 学生 and Staff, and R9 is already stored as 学生, so the overwrite
    // below has a reader to keep.
    db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay) VALUES ('学生', 5, 30), ('Staff', 8, 60)"_s);
    db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R9', '老读者', '学生')"_s);
    TVxMemTable source;
    source.FieldDefs().Add(u"证号"_s, ftString, 20);
    source.FieldDefs().Add(u"类别"_s, ftString, 20);
    source.CreateTable();
    source.Open();
    // R1 学生 goes in; R2 教师 is refused as sheet row 3; R3 " staff " matches Staff and goes in; R4
    // has no type and goes in; R9 教师 is refused as row 6 although 覆盖 is on. Added 3, refused 2.
    for (const auto& [code, type] : {std::pair{u"R1"_s, u"学生"_s}, {u"R2"_s, u"教师"_s}, {u"R3"_s, u" staff "_s},
                                     {u"R4"_s, QString()}, {u"R9"_s, u"教师"_s}}) {
        source.Append();
        source.FieldByName(u"证号"_s)->SetAsString(code);
        // A null type leaves the cell unset, so R4 has no type at all rather than an empty text.
        if (!type.isNull())
            source.FieldByName(u"类别"_s)->SetAsString(type);
        source.Post();
    }
    // SortCode carries the description 读者类别, and that is the field the refusals report.
    const QList<TImportMapRow> map{{u"Code"_s, {}, {}, u"证号"_s, {}}, {u"SortCode"_s, u"读者类别"_s, {}, u"类别"_s, {}}};
    const TImportResult r = TImportRules(db()).Import(source, map, u"ReaderInfo"_s, u"Code"_s, true);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.rejected, 2);
    ASSERT_EQ(r.rejects.size(), 2);
    EXPECT_EQ(r.rejects[0].sheetRow, 3);
    EXPECT_EQ(r.rejects[0].field, u"读者类别"_s);
    EXPECT_EQ(r.rejects[0].reason, u"无此类别!（教师）"_s);
    EXPECT_EQ(r.rejects[1].sheetRow, 6);
    EXPECT_TRUE(r.Summary().contains(u"\n未导入的行：\n第 3 行 读者类别：无此类别!（教师）\n第 6 行 读者类别：无此类别!（教师）"_s))
        << r.Summary().toStdString();
    // R3 is stored as staff, its trimmed cell text, not in the case of the type Staff it matched.
    QStringList readers;
    for (auto q = db().exec(u"SELECT Code, SortCode FROM Readerinfo ORDER BY Code"_s); q.next();)
        readers << q.value(0).toString() + u'|' + q.value(1).toString();
    // The overwritten reader keeps his type; a row without a type leaves it empty.
    EXPECT_EQ(readers, (QStringList{u"R1|学生"_s, u"R3|staff"_s, u"R4|"_s, u"R9|学生"_s}));

    // A default type the library does not have refuses every row it fills.
    const QList<TImportMapRow> byDefault{{u"Code"_s, {}, {}, u"证号"_s, {}}, {u"SortCode"_s, {}, {}, {}, u"教师"_s}};
    // Each of the five rows takes the default 教师, so all are refused; even R9, already stored, is
    // refused rather than skipped.
    const TImportResult all = TImportRules(db()).Import(source, byDefault, u"ReaderInfo"_s, u"Code"_s, false);
    EXPECT_EQ(all.rejected, 5);
    EXPECT_EQ(all.added + all.skipped, 0);
}

namespace {
// A source of two text columns, one row per pair.
void pairs(TVxMemTable& source, const QString& first, const QString& second,
           const QList<std::pair<QString, QString>>& rows)
{
    // Both columns are 20 wide; the table is opened empty and each pair appended and posted as one
    // row.
    source.FieldDefs().Add(first, ftString, 20);
    source.FieldDefs().Add(second, ftString, 20);
    source.CreateTable();
    source.Open();
    for (const auto& [a, b] : rows) {
        source.Append();
        source.FieldByName(first)->SetAsString(a);
        source.FieldByName(second)->SetAsString(b);
        source.Post();
    }
}
} // namespace

// Another workstation deletes a type after the rows were checked, before they are written: the
// rows of that type are refused as rows of an unknown type are; the others go in.
TEST_P(ImportRulesDb, ATypeDeletedWhileTheReadersAreCheckedRefusesItsRows)
{
    // Three readers, two of type 教师, a type the other connection deletes during the import.
    db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay) VALUES ('学生', 5, 30), ('教师', 8, 60)"_s);
    TVxMemTable source;
    pairs(source, u"证号"_s, u"类别"_s, {{u"R1"_s, u"学生"_s}, {u"R2"_s, u"教师"_s}, {u"R3"_s, u"教师"_s}});
    // A second connection to the same test database, standing for another workstation.
    auto other = testDb().openAnother();
    // Import calls this with its progress counts; the delete runs only on the call where done
    // equals total, and the outcome shows it lands before the 教师 rows are written.
    const auto deleteType = [&](int done, int total) {
        if (done == total)
            other->exec(u"DELETE FROM ReaderType WHERE Code = '教师'"_s);
    };
    const QList<TImportMapRow> map{{u"Code"_s, {}, {}, u"证号"_s, {}}, {u"SortCode"_s, {}, {}, u"类别"_s, {}}};
    // R1 goes in; R2 and R3, sheet rows 3 and 4, are refused in the same words as a type the
    // library never had.
    const TImportResult r = TImportRules(db()).Import(source, map, u"ReaderInfo"_s, u"Code"_s, false, 2, deleteType);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.rejected, 2);
    ASSERT_EQ(r.rejects.size(), 2);
    EXPECT_EQ(r.rejects[0].sheetRow, 3);
    EXPECT_EQ(r.rejects[0].reason, u"无此类别!（教师）"_s);
    EXPECT_EQ(r.rejects[1].sheetRow, 4);
    // No 教师 reader exists afterwards, so the rows were refused rather than written with a type
    // that had just gone.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Readerinfo WHERE SortCode = '教师'"_s).toInt(), 0);
    EXPECT_EQ(db().scalar(u"SELECT SortCode FROM Readerinfo WHERE Code = 'R1'"_s).toString(), u"学生"_s);
}

// A publisher being deleted at another workstation when the import comes to it: the import waits,
// then refuses the books of the deleted publisher; a publisher not in the list is no refusal.
TEST_P(ImportRulesDb, TheBooksOfAPublisherDeletedWhileTheImportWaitedAreRefused)
{
    // SQLite takes the write lock when the import's transaction begins, so the ordering this test
    // needs can be set up only on PostgreSQL.
    if (engine() != TDbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite's import takes the write lock when its transaction begins";
    db().exec(u"INSERT INTO BookPub (Code) VALUES ('甲社'), ('乙社')"_s);
    TVxMemTable source;
    pairs(source, u"条码"_s, u"出版社"_s, {{u"B1"_s, u"甲社"_s}, {u"B2"_s, u"乙社"_s}, {u"B3"_s, u"丙社"_s}});
    auto other = testDb().openAnother();
    // The delete stays uncommitted in an open transaction, holding its lock until the commit
    // below, so the import must block when it comes to 乙社.
    other->beginTransaction();
    other->exec(u"DELETE FROM BookPub WHERE Code = '乙社'"_s);

    const QList<TImportMapRow> map{{u"Code"_s, {}, {}, u"条码"_s, {}},
                                   {u"Name"_s, {}, {}, {}, u"书"_s},
                                   {u"Publisher"_s, u"出版社名称"_s, {}, u"出版社"_s, {}}};
    const TDbParams params = testDb().params();
    std::atomic<bool> finished{false};
    TImportResult r;
    QString error;
    // The import blocks, so it runs on its own thread with its own connection; the inner braces
    // close that connection before finished is set, and an EDbError is kept as text for the main
    // thread to check.
    std::thread import([&] {
        {
            TDbConnection own;
            if (own.open(params, &error)) {
                try {
                    r = TImportRules(own).Import(source, map, u"BookInfo"_s, u"Code"_s, false);
                } catch (const EDbError& e) {
                    error = e.message();
                }
            }
        }
        finished = true;
    });
    // Waits until one session is waiting on a lock, or until the import has finished; finishing
    // first means it never waited, which the next line fails.
    WaitForLockWaiters(db(), 1, [&] { return finished.load(); });
    EXPECT_FALSE(finished.load()) << "the import did not wait for the delete";
    // Committing the delete releases the import, which then finds 乙社 gone.
    other->commit();
    import.join();

    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // B1 (甲社) and B3 (丙社, never in BookPub) go in; only B2, sheet row 3, is refused, under the
    // description 出版社名称 and with the deleted publisher named.
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.rejected, 1);
    ASSERT_EQ(r.rejects.size(), 1);
    EXPECT_EQ(r.rejects[0].sheetRow, 3);
    EXPECT_EQ(r.rejects[0].field, u"出版社名称"_s);
    EXPECT_EQ(r.rejects[0].reason, u"出版社已被删除（乙社）"_s);
    QStringList books;
    for (auto q = db().exec(u"SELECT Code, Publisher FROM Bookinfo ORDER BY Code"_s); q.next();)
        books << q.value(0).toString() + u'|' + q.value(1).toString();
    EXPECT_EQ(books, (QStringList{u"B1|甲社"_s, u"B3|丙社"_s}));
}

// The trigger refuses the third row after B1 and the A001 overwrite were sent; the throw must take
// both back, leaving the books as before with no transaction open.
TEST_P(ImportRulesDb, AnEngineErrorChangesNothing)
{
    importBooks(false);
    // AddRefusingTrigger makes the engine refuse a Bookinfo row whose Name is 三国演义, with boom as
    // its words.
    AddRefusingTrigger(db(), u"Bookinfo"_s, u"boom"_s, u"NEW.Name = '三国演义'"_s);
    TVxMemTable source;
    source.FieldDefs().Add(u"条码"_s, ftString, 20);
    source.FieldDefs().Add(u"书名"_s, ftString, 20);
    source.CreateTable();
    source.Open();
    for (const auto& [code, name] : {std::pair{u"B1"_s, u"水浒"_s}, {u"A001"_s, u"改名"_s}, {u"B2"_s, u"三国演义"_s}}) {
        source.Append();
        source.FieldByName(u"条码"_s)->SetAsString(code);
        source.FieldByName(u"书名"_s)->SetAsString(name);
        source.Post();
    }
    const QStringList before = books();
    EXPECT_THROW(TImportRules(db()).Import(source, bookMap(), u"Bookinfo"_s, u"Code"_s, true), EDbError);
    EXPECT_EQ(books(), before);
    EXPECT_FALSE(db().inTransaction());
}

// An engine error stops the import with the sheet row and key it met, in the program's words
// before the engine's cause; nothing of the file stays written.
TEST_P(ImportRulesDb, AnEngineErrorIsToldWithItsRowBeforeTheEnginesCause)
{
    // The sheet's books are imported first so that 三国 (A003) already exists for the unique-index
    // case.
    importBooks(false);
    const bool lite = engine() == TDbEngine::SQLite;
    struct Case {
        const char* what;
        std::function<void()> setup, teardown;
        QString name;
        QString cause;
    };
    // Each case sets up a way for the engine to refuse B2, and its teardown undoes it so the next
    // case starts from the same table.
    const QList<Case> cases{
        {"a trigger's refusal", [&] { AddRefusingTrigger(db(), u"Bookinfo"_s, u"不收此书"_s, u"NEW.Name = '三国演义'"_s); },
         [&] { DropRefusingTrigger(db(), u"Bookinfo"_s); }, u"三国演义"_s, u"不收此书"_s},
        // A title another book has, where a unique index of the site's own keeps titles apart.
        {"a key repeated", [&] { db().execDirect(u"CREATE UNIQUE INDEX ux_test_name ON Bookinfo (Name)"_s); },
         [&] { db().execDirect(u"DROP INDEX ux_test_name"_s); }, u"三国"_s,
         u"主键字段不得重复!（%1）"_s.arg(lite ? u"UNIQUE constraint failed: Bookinfo.Name"_s
                                                : u"duplicate key value violates unique constraint \"ux_test_name\""_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        TVxMemTable source;
        source.FieldDefs().Add(u"条码"_s, ftString, 20);
        source.FieldDefs().Add(u"书名"_s, ftString, 20);
        source.CreateTable();
        source.Open();
        // The source is built again per case because B2's name comes from the case.
        for (const auto& [code, name] : {std::pair{u"B1"_s, u"水浒"_s}, {u"A001"_s, u"改名"_s}, {u"B2"_s, c.name}}) {
            source.Append();
            source.FieldByName(u"条码"_s)->SetAsString(code);
            source.FieldByName(u"书名"_s)->SetAsString(name);
            source.Post();
        }
        const QStringList before = books();
        QString said;
        try {
            TImportRules(db()).Import(source, bookMap(), u"Bookinfo"_s, u"Code"_s, true);
        } catch (const EDbError& e) {
            said = e.message();
        }
        // The message names sheet row 4, the third data row, and its key with the prefix, TSB2,
        // then the engine's cause; the unique-index cause differs by engine and comes wrapped in
        // the program's duplicate-key words.
        EXPECT_EQ(said, u"导入第 4 行（条码“TSB2”）时出错，文件中的数据都没有导入。\n原因："_s + c.cause);
        EXPECT_EQ(books(), before);
        EXPECT_FALSE(db().inTransaction());
        c.teardown();
    }
}

// Each case imports one reader with one value in one ReaderInfo field, so that column's kind alone
// decides: RegDate takes a day number, an ISO date or date-time but not 15/06/2026, Isstop takes 是
// and 1, DepoSum wants a point, and Times a whole number, 3.0 included.
TEST_P(ImportRulesDb, ValuesAreCheckedByColumnKind)
{
    const struct {
        const char16_t* field;
        const char16_t* text;
        bool accepted;
    } cases[] = {
        {u"Code", u"R0001", true},          {u"Code", u"123456789012345678901", false},   // 21 of 20
        {u"RegDate", u"45000", true},       {u"RegDate", u"2026-06-15", true},
        {u"RegDate", u"2026-06-15 10:30:00", true}, {u"RegDate", u"15/06/2026", false},
        {u"Isstop", u"是", true},           {u"Isstop", u"1", true}, {u"Isstop", u"也许", false},
        {u"DepoSum", u"12.5", true},        {u"DepoSum", u"12,5", false},
        {u"Times", u"3", true},             {u"Times", u"3.0", true}, {u"Times", u"3.5", false},
    };
    // n gives every non-Code case a fresh key K1, K2 and so on, so no case is skipped as a repeat
    // of one before it.
    int n = 0;
    for (const auto& c : cases) {
        const QString field = QString::fromUtf16(c.field);
        SCOPED_TRACE(field.toStdString() + " " + QString::fromUtf16(c.text).toStdString());
        TVxMemTable source;
        source.FieldDefs().Add(u"K"_s, ftString, 40);
        source.FieldDefs().Add(u"V"_s, ftString, 300);
        source.CreateTable();
        source.Open();
        source.Append();
        // For a Code case the text under test is itself the key, and no second mapping is added.
        const QString code = field == u"Code"_s ? QString::fromUtf16(c.text) : u"K%1"_s.arg(++n);
        source.Fields(0)->SetAsString(code);
        source.Fields(1)->SetAsString(QString::fromUtf16(c.text));
        source.Post();
        QList<TImportMapRow> map{{u"Code"_s, {}, {}, u"K"_s, {}}};
        if (field != u"Code"_s)
            map.append({field, {}, {}, u"V"_s, {}});
        const TImportResult r = TImportRules(db()).Import(source, map, u"ReaderInfo"_s, u"Code"_s, false);
        EXPECT_EQ(r.added, c.accepted ? 1 : 0);
        EXPECT_EQ(r.rejected, c.accepted ? 0 : 1);
        // The map rows carry no description, so the refusal names the field itself; the comparison
        // ignores case.
        if (!c.accepted && !r.rejects.isEmpty()) {
            EXPECT_EQ(r.rejects[0].field.compare(field, Qt::CaseInsensitive), 0);
        }
    }
}

// R2 is marked deleted in the file and must not be imported, so two of three records go in; a DBF
// date, a logical T and an N(10,2) value must arrive as a date, true and 10.5.
TEST_P(ImportRulesDb, ADBaseTableImportsReaders)
{
    const QString path = dir.filePath(u"readers.dbf"_s);
    WriteReaderDbf(path, {{"R1", "张三", QDate(2026, 5, 1), 'T', 10.5},
                          {"R2", "删掉", QDate(2026, 5, 2), 'F', 0, true},
                          {"R3", "李四", {}, 0, 0}});
    TVxMemTable source;
    ASSERT_TRUE(LoadTableToMemTable(path, &source));
    const QList<TImportMapRow> map{{u"Code"_s, {}, {}, u"CODE"_s, {}},   {u"Name"_s, {}, {}, u"NAME"_s, {}},
                                   {u"RegDate"_s, {}, {}, u"DAY"_s, {}}, {u"Isstop"_s, {}, {}, u"STOP"_s, {}},
                                   {u"DepoSum"_s, {}, {}, u"DEPO"_s, {}}};
    const TImportResult r = TImportRules(db()).Import(source, map, u"ReaderInfo"_s, u"Code"_s, false, 1);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.rejected, 0);
    auto q = db().exec(u"SELECT Name, RegDate, Isstop, DepoSum FROM Readerinfo WHERE Code = ?"_s, {u"R1"_s});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"张三"_s);
    EXPECT_EQ(TDbConnection::toDate(q.value(1)), QDate(2026, 5, 1));
    EXPECT_TRUE(TDbConnection::toBool(q.value(2)));
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 10.5);
}

// Perl's Spreadsheet::WriteExcel writes the old .xls format; without perl and that module the
// script fails and so does the test.
TEST_P(ImportRulesDb, AnOldWorkbookImportsLikeANewOne)
{
    const QString perl = QStandardPaths::findExecutable(u"perl"_s);
    ASSERT_FALSE(perl.isEmpty());
    const QString path = dir.filePath(u"old.xls"_s);
    const QString script = uR"(
use strict; use utf8; use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die;
my $ws = $wb->add_worksheet('Sheet1');
my $date = $wb->add_format(num_format => 'yyyy-mm-dd');
$ws->write_string(0, 0, '条码'); $ws->write_string(0, 1, '书名'); $ws->write_string(0, 2, '价格');
$ws->write_string(0, 3, '登记日期');
$ws->write_string(1, 0, 'A001'); $ws->write_string(1, 1, '西游记'); $ws->write_number(1, 2, 30.5);
$ws->write_date_time(1, 3, '2026-03-04T', $date);
$wb->close();
)"_s;
    QProcess p;
    // The script goes inline with -e, and the output path follows as its first argument, $ARGV[0].
    p.start(perl, {u"-e"_s, script, path});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    TScriptedSeam seam;
    TVxMemTable source;
    // The same reading and the same map as for the .xlsx sheet must store the same kind of book,
    // the formatted date cell read as 2026-03-04.
    ASSERT_EQ(ImportExcelSheet(path, 1, 1, 10, 100, &source), QString());
    ASSERT_TRUE(source.Active());
    const TImportResult r = TImportRules(db()).Import(source, bookMap(), u"BookInfo"_s, u"Code"_s, false);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(books(), (QStringList{u"TSA001|西游记|30.5|2026-03-04|中文|"_s}));
}

// Imported names are found by their search codes as saved names are, also a name longer than
// the code columns; a file that brings its own codes keeps them.
TEST_P(ImportRulesDb, ImportedNamesGetTheirSearchCodesUnlessTheFileGivesThem)
{
    // Each ImeLine gives a character three code letters; as the expectations show, the first goes
    // to Wb, the second to Wbh and the third to Py, so 红楼梦 yields Wb xss, Wbh ghh and Py hlm.
    const QString ime = dir.filePath(u"Ime.DCT"_s);
    ASSERT_TRUE(WriteImeTable(ime, {ImeLine(u"红"_s, 'x', 'g', 'h'), ImeLine(u"楼"_s, 's', 'h', 'l'),
                                    ImeLine(u"梦"_s, 's', 'h', 'm'), ImeLine(u"语"_s, 'y', 'n', 'y')}));
    SetImeTablePath(ime);
    // The guard restores the empty table path even when an assertion ends the test early, so later
    // tests do not see this table.
    const auto back = qScopeGuard([] { SetImeTablePath({}); });
    const QString longName(60, QChar(0x8BED));   // 语 sixty times
    const QString path = dir.filePath(u"codes.xlsx"_s);
    // C1 has a short name, C2 sixty 语, C3 no name, and C4 a name plus its own code own in the 拼音
    // column.
    WriteXlsx(path, {{u"条码"_s, u"书名"_s, u"拼音"_s}, {u"C1"_s, u"红楼梦"_s, {}}, {u"C2"_s, longName, {}},
                     {u"C3"_s, {}, {}}, {u"C4"_s, u"红楼梦"_s, u"own"_s}});
    TVxMemTable source;
    ASSERT_EQ(ImportExcelSheet(path, 1, 1, 3, 10, &source), QString());
    ASSERT_EQ(source.RecordCount(), 4);
    const auto codes = [&] {
        QStringList out;
        auto q = db().exec(u"SELECT Code, Py, Wbh, Wb FROM Bookinfo ORDER BY Code"_s);
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(u'|');
        return out;
    };
    // Py is mapped with no source column, so every code comes from the name: C2's sixty characters
    // give 50 letters per code, C3 gets none, and C4's 拼音 column, unmapped, is ignored.
    const QList<TImportMapRow> nameOnly{{u"Code"_s, u"条码"_s, {}, u"条码"_s, {}}, {u"Name"_s, u"书名"_s, {}, u"书名"_s, {}},
                                        {u"Py"_s, u"拼音码"_s, {}, {}, {}}};
    TImportResult r = TImportRules(db()).Import(source, nameOnly, u"BookInfo"_s, u"Code"_s, false);
    EXPECT_EQ(r.added, 4);
    const QString y50(50, u'y'), n50(50, u'n');
    EXPECT_EQ(codes(), (QStringList{u"C1|hlm|ghh|xss"_s, u"C2|"_s + y50 + u'|' + n50 + u'|' + y50, u"C3|||"_s,
                                    u"C4|hlm|ghh|xss"_s}));

    db().exec(u"DELETE FROM Bookinfo"_s);
    QList<TImportMapRow> withCodes = nameOnly;
    // Now Py reads the 拼音 column: C4 keeps own, and with Py given by the file no row gets derived
    // Wbh or Wb codes either.
    withCodes[2].SFieldName = u"拼音"_s;
    r = TImportRules(db()).Import(source, withCodes, u"BookInfo"_s, u"Code"_s, false);
    EXPECT_EQ(r.added, 4);
    EXPECT_EQ(codes(), (QStringList{u"C1|||"_s, u"C2|||"_s, u"C3|||"_s, u"C4|own||"_s}));
}

// Code is mapped only to a default, with no source column, so the import writes nothing, not even
// one row under the default key, and all three counts stay 0.
TEST_P(ImportRulesDb, NoKeyColumnImportsNothing)
{
    TVxMemTable source;
    source.FieldDefs().Add(u"A"_s, ftString, 20);
    source.CreateTable();
    source.Open();
    source.Append();
    source.Fields(0)->SetAsString(u"x"_s);
    source.Post();
    const TImportResult r =
        TImportRules(db()).Import(source, {{u"Code"_s, {}, {}, {}, u"默认"_s}}, u"BookInfo"_s, u"Code"_s, false);
    EXPECT_EQ(r.added + r.rejected + r.skipped, 0);
    EXPECT_EQ(bookCount(), 0);
}

// Run takes two file-and-table pairs and a procedure name and answers with an error text; a
// missing first or second table name and a name with a blank must be refused before both files are
// copied.
TEST_P(ImportRulesDb, ImportToSqlCopiesTablesAndCallsTheProcedure)
{
    const QString path = dir.filePath(u"readers.dbf"_s);
    WriteReaderDbf(path, {{"R1", "张三", QDate(2026, 5, 1), 'T', 10.5}, {"R3", "李四", {}, 0, 0}});
    TImportToSql step(db());
    TImportToSqlPair pairs[2] = {{path, {}}, {}};
    // The second pair is still empty here, yet only the first table's missing name is reported.
    EXPECT_EQ(step.Run(pairs, {}), u"目标一表名请先输入！"_s);
    pairs[0].table = u"first_one"_s;
    pairs[1] = {path, {}};
    EXPECT_EQ(step.Run(pairs, {}), u"目标二表名请先输入！"_s);
    pairs[1].table = u"bad name"_s;
    EXPECT_FALSE(step.Run(pairs, {}).isEmpty());
    pairs[1].table = u"second_one"_s;
    // written collects the index of each pair as its table is written.
    QList<int> written;
    // Only PostgreSQL gets the procedure, which copies the codes of second_one into Bookinfo; on
    // SQLite the call must fail and its message name mark_import, while both tables are still
    // copied.
    if (engine() == TDbEngine::PostgreSQL)
        db().execDirect(u"CREATE PROCEDURE mark_import() LANGUAGE plpgsql AS $$ BEGIN "
                        "INSERT INTO Bookinfo (Code) SELECT CODE FROM second_one; END $$"_s);
    const QString message = step.Run(pairs, u"mark_import"_s, [&written](int i) { written << i; });
    EXPECT_EQ(written, (QList<int>{0, 1}));
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM first_one"_s).toInt(), 2);
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM second_one"_s).toInt(), 2);
    if (engine() == TDbEngine::PostgreSQL) {
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_EQ(bookCount(), 2);
    } else {
        EXPECT_TRUE(message.contains(u"mark_import"_s)) << message.toStdString();
    }
    // The step works through the connection it was given and leaves the global dmDatabase unset.
    EXPECT_EQ(dmDatabase, nullptr);
}

// Runs every TEST_P of the fixture once per engine, the one engine() reports inside each test.
ZERDO_INSTANTIATE_ENGINES(ImportRulesDb);

}   // namespace
