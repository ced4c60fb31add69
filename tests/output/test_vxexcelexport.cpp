// The Excel export as the windows run it: the save dialog it asks, what it says about a
// refusal, a failed write and cut texts, and the file it opens afterwards.

#include "ListColumns.h"
#include "ScriptedSeam.h"
#include "uSheet.h"
#include "uSheetReader.h"
#include "uVXExcelExport.h"
#include "uVxMemTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class ExcelExportWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.FieldDefs().Add(u"Name"_s, ftString, 20);
        table.FieldDefs().Add(u"Note"_s, ftMemo);
        table.Open();
        table.AppendRecord({u"甲"_s, u"短"_s});
        table.AppendRecord({u"乙"_s, u"备注"_s});
        table.First();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    TExcelColumnSource source() { return {&table, {ListColumn(u"Name"_s, u"书名"_s), ListColumn(u"Note"_s, u"备注"_s)}}; }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    TScriptedSeam seam;
    TVxMemTable table;
    QTemporaryDir dir;
};

TSheetData readBack(const QString& path)
{
    TWorkbookData book;
    QString error;
    EXPECT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    return book.sheets.value(0);
}

// Each window's entry asks for the name once, writes its kind of sheet, says nothing and opens
// the file.
TEST_F(ExcelExportWindows, EachEntryAsksForTheNameWritesAndOpensTheFile)
{
    const QString title = u"借书统计"_s;
    const QString footer = u"合计"_s;
    const struct {
        const char* what;
        std::function<bool()> run;
        int captionRow;   // 2 below a title
        int rows;         // the sheet's rows
    } entries[] = {
        {"the export dialog", [&] { return ExportGridToExcel(title, footer, source()); }, 2, 5},
        {"a query window", [&] { return TVXExcelExportEh::ExportGrid(title, footer, source()); }, 2, 5},
        {"a list window", [&] { return TVXExcelExport::ExportGrid(source()); }, 1, 3},
    };
    int n = 0;
    for (const auto& e : entries) {
        SCOPED_TRACE(e.what);
        seam.clear();
        const QString file = path(u"导出%1.xlsx"_s.arg(++n));
        seam.fileNames = {file};
        table.Last();
        ASSERT_TRUE(e.run());
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
        EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        ASSERT_EQ(seam.fileRequests.size(), 1);
        const TFileRequest& asked = seam.fileRequests.first();
        EXPECT_EQ(asked.kind, TFileKind::Export);
        EXPECT_EQ(asked.caption, u"导出Excel"_s);
        EXPECT_EQ(asked.filter, u"Excel 文件 (*.xlsx);;所有文件 (*)"_s);
        EXPECT_EQ(asked.defaultSuffix, u"xlsx"_s);
        const TSheetData sheet = readBack(file);
        EXPECT_EQ(sheet.rows, e.rows);
        EXPECT_EQ(sheet.Text(e.captionRow, 1), u"书名"_s);
        EXPECT_EQ(sheet.Text(e.captionRow + 2, 2), u"备注"_s);
        EXPECT_EQ(table.RecNo(), 1);
    }
}

TEST_F(ExcelExportWindows, ACancelledSaveDialogWritesSaysAndOpensNothing)
{
    EXPECT_FALSE(TVXExcelExport::ExportGrid(source()));
    EXPECT_EQ(seam.fileRequests.size(), 1);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_TRUE(seam.opened.isEmpty());
    EXPECT_TRUE(files().isEmpty());
    // A name already chosen but empty is the same cancel: nothing asked, nothing said.
    seam.clear();
    EXPECT_FALSE(ExportColumnsToExcelFile({}, {}, source(), TExcelFinish::Framed, QString()));
    EXPECT_TRUE(seam.fileRequests.isEmpty());
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_TRUE(seam.opened.isEmpty());
}

// A refusal is said as a warning before any name is asked; nothing is written or opened.
TEST_F(ExcelExportWindows, ARefusalIsSaidBeforeAnyNameIsAsked)
{
    TClaimedRowsTable big;
    big.FieldDefs().Add(u"Name"_s, ftString, 10);
    big.Open();
    big.AppendRecord({u"x"_s});
    big.claimed = TSheet::MaxRows - 2;
    TVxMemTable closed;
    closed.FieldDefs().Add(u"Name"_s, ftString, 10);
    const QList<TListColumn> columns{ListColumn(u"Name"_s, u"书名"_s)};
    const struct {
        const char* what;
        TExcelColumnSource source;
        QString said;
    } cases[] = {
        {"too many rows", {&big, columns}, u"记录数超过 Excel 工作表的上限 1048576 行，不能导出。"_s},
        {"no grid", {nullptr, columns}, u"网格参数不存在"_s},
        {"closed", {&closed, columns}, u"数据集未打开，不能导出！"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seam.clear();
        seam.fileNames = {path(u"refused.xlsx"_s)};
        EXPECT_FALSE(ExportGridToExcel({}, {}, c.source));
        EXPECT_EQ(seam.texts(), QStringList{c.said});
        EXPECT_EQ(seam.shown.value(0).icon, TMsgIcon::Warning);
        EXPECT_TRUE(seam.fileRequests.isEmpty());
        EXPECT_EQ(seam.fileNames.size(), 1u);
        // Into a name already chosen: said the same way.
        seam.clear();
        EXPECT_FALSE(ExportColumnsToExcelFile({}, {}, c.source, TExcelFinish::Framed, path(u"refused.xlsx"_s)));
        EXPECT_EQ(seam.texts(), QStringList{c.said});
        EXPECT_TRUE(seam.opened.isEmpty());
        EXPECT_TRUE(files().isEmpty());
    }
}

TEST_F(ExcelExportWindows, AFailedWriteSaysTheFileAndItsCauseAndOpensNothing)
{
    const QString nowhere = path(u"无此文件夹/借书.xlsx"_s);
    seam.fileNames = {nowhere};
    table.Last();
    EXPECT_FALSE(TVXExcelExportEh::ExportGrid(u"借书"_s, QString(), source()));
    EXPECT_EQ(seam.texts(), QStringList{u"生成文件:"_s + nowhere + u"出错！\n文件夹不存在"_s});
    EXPECT_EQ(seam.shown.value(0).icon, TMsgIcon::Warning);
    EXPECT_TRUE(seam.opened.isEmpty());
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(files().isEmpty());
}

// Texts longer than a cell holds are cut and counted; the file is still opened.
TEST_F(ExcelExportWindows, CutTextsAreSaidAndTheFileIsOpenedAllTheSame)
{
    table.AppendRecord({u"丙"_s, QString(40000, u'文')});
    const QString file = path(u"长.xlsx"_s);
    ASSERT_TRUE(ExportColumnsToExcelFile({}, {}, source(), TExcelFinish::Plain, file));
    EXPECT_TRUE(seam.fileRequests.isEmpty());
    EXPECT_EQ(seam.texts(), QStringList{u"有 1 个单元格的文字超过 32767 个字符，已截断。"_s});
    EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_EQ(readBack(file).Text(4, 2).size(), TSheet::MaxTextLength);
}

// On a machine where no program opens the workbook (no office program), the operator is told
// where it was written, after what the export itself had to say.
TEST_F(ExcelExportWindows, AWorkbookNothingOpensIsToldWhereItWasWritten)
{
    seam.browserOpens = false;
    const QString file = path(u"读者.xlsx"_s);
    const QString told = u"本机没有可以打开此文件的程序。文件已保存在：\n"_s + QDir::toNativeSeparators(file);
    seam.fileNames = {file};
    ASSERT_TRUE(TVXExcelExport::ExportGrid(source()));
    EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_EQ(seam.texts(), QStringList{told});
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Information);
    EXPECT_EQ(readBack(file).rows, 3);

    seam.clear();
    table.AppendRecord({u"丙"_s, QString(40000, u'文')});
    ASSERT_TRUE(ExportColumnsToExcelFile({}, {}, source(), TExcelFinish::Plain, file));
    EXPECT_EQ(seam.texts(), (QStringList{u"有 1 个单元格的文字超过 32767 个字符，已截断。"_s, told}));
}

} // namespace
