// The print grid: span pages, rows per page with blank rows, two title levels, sums, groups and
// page numbers, laid out on A4 and painted on a recording device; its text copy; printing
// through the print seam.

#include "RecordingDevice.h"
#include "RtfReader.h"
#include "ScriptedPrintSeam.h"
#include "ScriptedSeam.h"
#include "uVXPrintGrid.h"
#include "uVXDBGrid.h"
#include "uVxMemTable.h"

#include "QtPrinters.h"

#include <QDialog>
#include <QFile>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Books: code, name, kind, price (right-aligned), and six wide columns A..F.
struct Books {
    TVxMemTable table;
    // Every field is a string, Price included. Row r gets the code B plus r padded to three
    // digits, the name 书r, the kind 文学 for r up to rows/2 and 历史 after that, the price r.50, and
    // the letters a to f each followed by r. For 6 rows that makes three of each kind.
    explicit Books(int rows)
    {
        table.FieldDefs().Add(u"Code"_s, ftString, 6);
        table.FieldDefs().Add(u"Name"_s, ftString, 8);
        table.FieldDefs().Add(u"Kind"_s, ftString, 4);
        table.FieldDefs().Add(u"Price"_s, ftString, 6);
        for (const QString& f : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s})
            table.FieldDefs().Add(f, ftString, 4);
        table.Open();
        table.FieldByName(u"Code"_s)->SetDisplayLabel(u"编号"_s);
        table.FieldByName(u"Name"_s)->SetDisplayLabel(u"书名"_s);
        table.FieldByName(u"Kind"_s)->SetDisplayLabel(u"类别"_s);
        table.FieldByName(u"Price"_s)->SetDisplayLabel(u"价格"_s);
        table.FieldByName(u"Price"_s)->SetAlignment(Qt::AlignRight);
        for (int r = 1; r <= rows; ++r)
            table.AppendRecord({u"B%1"_s.arg(r, 3, 10, QLatin1Char('0')), u"书%1"_s.arg(r), r <= rows / 2 ? u"文学"_s : u"历史"_s,
                                u"%1.50"_s.arg(r), u"a%1"_s.arg(r), u"b%1"_s.arg(r), u"c%1"_s.arg(r), u"d%1"_s.arg(r),
                                u"e%1"_s.arg(r), u"f%1"_s.arg(r)});
    }
};

// Code, name and price at their display widths, no page numbers.
void plain(TVXPrintGrid& grid, Books& books)
{
    // Hides the kind and the six letter columns before the data set is attached, leaving Code,
    // Name and Price. Clearing GridFootExpr removes the footer the grid starts with.
    for (const QString& f : {u"Kind"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s})
        books.table.FieldByName(f)->SetVisible(false);
    grid.SetDataSet(&books.table);
    grid.GridFootExpr.clear();
}

QStringList textsOf(const QList<TPGItem>& items)
{
    // Drops items whose text is blank, so empty cells and blank rows do not appear in the lists
    // compared.
    QStringList out;
    for (const TPGItem& i : items)
        if (!i.text.trimmed().isEmpty())
            out << i.text;
    return out;
}

int countStarting(const QStringList& texts, QChar c)
{
    // Counts texts that begin with c and are exactly four characters long, such as the codes B001
    // to B999.
    return int(std::count_if(texts.begin(), texts.end(), [c](const QString& t) { return t.startsWith(c) && t.size() == 4; }));
}
} // namespace

TEST(PrintGrid, SplitsAlignedExpressionLines)
{
    // By the cases, text before any marker is the first part, text after || the second and text
    // after >> the third, while << returns to the first. Each part is trimmed, a later || replaces
    // an earlier one, and an empty line becomes the quoted blank ' '.
    const struct {
        const char* line;
        TAlignedExpr parts;
    } cases[] = {
        {"  'a'  ", {u"'a'"_s, {}, {}}},
        {"'a' || 'b' >> 'c'", {u"'a'"_s, u"'b'"_s, u"'c'"_s}},
        {">>PAGENUM<<'x'", {u"'x'"_s, {}, u"PAGENUM"_s}},
        {"||'one'||'two'", {{}, u"'two'"_s, {}}},
        {"", {u"' '"_s, {}, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitAlignedExpr(QString::fromUtf8(c.line)), c.parts) << c.line;
}

TEST(PrintGrid, SpreadsColumnsOverSpanPages)
{
    // 100 + 6 × 165 = 1090, which is 1.6 times the width of 680 used below.
    const QList<int> wide{100, 165, 165, 165, 165, 165, 165};   // 1.6 pages of 680
    const struct {
        const char* what;
        QList<int> widths;
        int fixed;
        bool allowSpan;
        bool zoomToWidth;
        QList<TGridSpan> spans;
    } cases[] = {
        {"1.6 pages: two spans, the fixed column on both, both filling the width", wide, 1, true, true,
         {{{0, 0, 100, true}, {1, 100, 193, false}, {2, 293, 193, false}, {3, 486, 193, false}},
          {{0, 0, 100, true}, {4, 100, 193, false}, {5, 293, 193, false}, {6, 486, 193, false}}}},
        {"the last span keeps its widths without zoom to width", wide, 1, true, false,
         {{{0, 0, 100, true}, {1, 100, 193, false}, {2, 293, 193, false}, {3, 486, 193, false}},
          {{0, 0, 100, true}, {4, 100, 165, false}, {5, 265, 165, false}, {6, 430, 165, false}}}},
        {"one column wider than the page is shrunk to it", {2000}, 0, true, false, {{{0, 0, 680, false}}}},
        {"without span pages the rest is dropped", wide, 1, false, false,
         {{{0, 0, 100, true}, {1, 100, 193, false}, {2, 293, 193, false}, {3, 486, 193, false}}}},
        {"fixed columns wider than the page are not fixed", {700, 100}, 1, true, false, {{{0, 0, 680, false}}, {{1, 0, 100, false}}}},
    };
    // Tracing the first case: 680 − 100 fixed leaves 580. That takes three 165 columns (495) but
    // not four (660). Stretched to fill, 580 / 3 gives 193 each, at 100, 293 and 486, and each
    // span repeats column 0. Without zoom, the last span keeps 165 each, at 100, 265 and 430,
    // while the first span is still stretched. A column of 2000 is cut to 680. When the fixed
    // columns are wider than the page, column 0 is neither fixed nor repeated.
    for (const auto& c : cases)
        EXPECT_EQ(SplitSpans(c.widths, c.fixed, 680, c.allowSpan, c.zoomToWidth), c.spans) << c.what;
}

TEST(PrintGrid, SpanPagesRepeatTheFixedColumnsAndNumberPagesWithinTheSpan)
{
    Books books(3);
    TVXPrintGrid grid;
    grid.SetDataSet(&books.table);
    // Orientation is kept, so the seven columns need two spans.
    grid.AutoPageVertToHorz = false;
    grid.ZoomToPageWidth = true;
    grid.FixedCols = 1;
    grid.ColumnsLayout = QStringList{u"Code,100"_s, u"A,165"_s, u"B,165"_s, u"C,165"_s, u"D,165"_s, u"E,165"_s, u"F,165"_s};
    grid.GridFootExpr = QStringList{u"'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页, 拼页 '+SPANPAGENUM+'/'+SPANPAGECOUNT"_s};
    TRecordingDevice device;
    // Render calls the lambda for a new page and returns the page count. The three rows fit one
    // page, which is drawn once per span.
    ASSERT_EQ(grid.Render(&device, [&device] { device.newPage(); }), 2);
    const QStringList first = device.texts(0);
    const QStringList second = device.texts(1);
    for (const QString& code : {u"B001"_s, u"B002"_s, u"B003"_s}) {
        EXPECT_TRUE(first.contains(code));
        EXPECT_TRUE(second.contains(code));
    }
    // The first span carries A, B and C, and the second D, E and F. The fixed Code column appears
    // on both.
    EXPECT_TRUE(first.contains(u"c3"_s) && !first.contains(u"d1"_s));
    EXPECT_TRUE(second.contains(u"f2"_s) && !second.contains(u"a1"_s));
    // PAGENUM and PAGECOUNT count within a span, giving 1 of 1 here. SPANPAGENUM and SPANPAGECOUNT
    // give the span, 1/2 and 2/2.
    EXPECT_TRUE(first.contains(u"第 1 页 共 1 页, 拼页 1/2"_s)) << first.join(u'|').toStdString();
    EXPECT_TRUE(second.contains(u"第 1 页 共 1 页, 拼页 2/2"_s)) << second.join(u'|').toStdString();

    // A portrait page too narrow for the columns turns to landscape: one span.
    grid.AutoPageVertToHorz = true;
    // Without F the columns add up to 925. With AutoPageVertToHorz the page turns to landscape,
    // and the columns fit one span.
    grid.ColumnsLayout = QStringList{u"Code,100"_s, u"A,165"_s, u"B,165"_s, u"C,165"_s, u"D,165"_s, u"E,165"_s};
    ASSERT_TRUE(grid.BuildReport());
    EXPECT_EQ(grid.SpanCount(), 1);
    QPageSize size;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    ASSERT_TRUE(grid.PageSetup(&size, &orientation));
    EXPECT_EQ(orientation, QPageLayout::Landscape);
}

TEST(PrintGrid, TheDefaultFooterMarksTheFollowingSpanPages)
{
    Books books(3);
    TVXPrintGrid grid;   // the footer it starts with is kept
    grid.SetDataSet(&books.table);
    grid.AutoPageVertToHorz = false;
    grid.FixedCols = 1;
    grid.ColumnsLayout = QStringList{u"Code,100"_s, u"A,165"_s, u"B,165"_s, u"C,165"_s, u"D,165"_s, u"E,165"_s, u"F,165"_s};
    TRecordingDevice device;
    // The default footer shows the page number, and the second span's page adds (续页).
    ASSERT_EQ(grid.Render(&device, [&device] { device.newPage(); }), 2);
    EXPECT_TRUE(device.texts(0).contains(u"第 1 页 "_s)) << device.texts(0).join(u'|').toStdString();
    EXPECT_TRUE(device.texts(1).contains(u"第 1 页 (续页)"_s)) << device.texts(1).join(u'|').toStdString();
}

TEST(PrintGrid, SumLinesAreReportExpressions)
{
    const struct {
        const char* expr;
        const char* text;
    } cases[] = {
        {"SUM(Price)", "17.50"},   // 1.50 + ... + 5.50, with the decimals of its values
        {"'共 '+COUNT(Price)+' 册'", "共 5 册"},
        {"IF(SUM(Price) > 10, '多', '少')", "多"},
        {"'''首''' + Name", "'首'书1"},
    };
    // Each expression runs on a fresh five-book grid as the total line under Price. COUNT gives 5,
    // the sum passes 10 so the IF takes its first branch, and a doubled quote inside a quoted
    // string stands for one quote.
    for (const auto& c : cases) {
        Books books(5);
        TVXPrintGrid grid;
        plain(grid, books);
        grid.SumTotalColumn = QStringList{u"Price,"_s + QString::fromUtf8(c.expr)};
        ASSERT_TRUE(grid.BuildReport()) << c.expr;
        EXPECT_TRUE(textsOf(grid.PageItems(0)).contains(QString::fromUtf8(c.text)))
            << c.expr << " | " << textsOf(grid.PageItems(0)).join(u'|').toStdString();
    }
}

TEST(PrintGrid, RowsPerPageFillsTheLastPageWithBlankRows)
{
    Books books(23);
    TVXPrintGrid grid;
    plain(grid, books);
    grid.RowsPerPage = 10;
    // A bold head font makes the titles differ from DataFont, so the count below sees data cells
    // only.
    grid.GridHeadFont.setBold(true);
    grid.GridFootExpr = QStringList{u"'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'"_s};
    ASSERT_TRUE(grid.BuildReport());
    // 23 records at 10 a page give 10, 10 and 3.
    ASSERT_EQ(grid.PageCount(), 3);
    const int expected[] = {10, 10, 3};
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = textsOf(grid.PageItems(p));
        EXPECT_EQ(countStarting(texts, u'B'), expected[p]) << p;
        EXPECT_TRUE(texts.contains(u"第 %1 页 共 3 页"_s.arg(p + 1))) << texts.join(u'|').toStdString();
        // Every page holds ten framed rows of three cells below its titles.
        int blank = 0;
        int data = 0;
        for (const TPGItem& i : grid.PageItems(p))
            if (i.font == grid.DataFont && i.frame) {
                ++data;
                blank += i.text.isEmpty();
            }
        EXPECT_EQ(data, 30) << p;
        // The last page is filled out to ten rows: 7 blank rows of 3 cells make 21 empty framed
        // cells.
        EXPECT_EQ(blank, p == 2 ? 21 : 0) << p;
    }
}

TEST(PrintGrid, TitleGroupsSumsAndGroups)
{
    Books books(6);
    TVXPrintGrid grid;
    grid.SetDataSet(&books.table);
    // Four columns, 430 wide in all: Code 0–100, Name 100–250, Kind 250–330 and Price 330–430.
    grid.ColumnsLayout = QStringList{u"Code,100"_s, u"Name,150"_s, u"Kind,80"_s, u"Price,100"_s};
    grid.GridFootExpr.clear();
    // The second entry, kind with a leading space in its title, reaches the Kind column too. Both
    // name the same group, so they become one cell over Name and Kind.
    grid.TitleGroup = QStringList{u"Name,书目"_s, u"kind, 书目"_s};
    // >> puts SUM(Price) at the right, and 1.50 to 6.50 add up to 24.00.
    grid.SumTotalColumn = QStringList{u"Code,'合计'"_s, u"Price,>>SUM(Price)"_s};
    ASSERT_TRUE(grid.BuildReport());
    ASSERT_EQ(grid.PageCount(), 1);
    const QList<TPGItem>& items = grid.PageItems(0);
    const TPGItem* group = nullptr;
    const TPGItem* name = nullptr;
    const TPGItem* code = nullptr;
    const TPGItem* sum = nullptr;
    int groups = 0;
    for (const TPGItem& i : items) {
        if (i.text == u"书目") {
            group = &i;
            ++groups;
        }
        if (i.text == u"书名")
            name = &i;
        if (i.text == u"编号")
            code = &i;
        if (i.text == u"24.00")
            sum = &i;
    }
    ASSERT_TRUE(group && name && code && sum) << textsOf(items).join(u'|').toStdString();
    // One upper cell over 书名 and 类别; 编号 without a group takes both rows.
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(group->box.left(), 100);
    EXPECT_EQ(group->box.right(), 100 + 150 + 80 + 1);
    // The lower titles start one pixel above the group cell's bottom. 编号 runs from the group's top
    // down to the lower titles' bottom.
    EXPECT_EQ(name->box.top(), group->box.bottom() - 1);
    EXPECT_EQ(code->box.top(), group->box.top());
    EXPECT_EQ(code->box.bottom(), name->box.bottom());
    EXPECT_TRUE(sum->alignment & Qt::AlignRight);
    EXPECT_TRUE(textsOf(items).contains(u"合计"_s));

    // Groups by kind: a title and a sum per group.
    grid.TitleGroup.clear();
    grid.SumTotalColumn.clear();
    // The records group by Kind, three 文学 then three 历史. Each group stands under its title and
    // closes with 小计, the price subtotal and the group sum line.
    grid.GroupExpr = u"Kind"_s;
    grid.GroupTitleExpr = u"'类别: '+Kind"_s;
    grid.SumPageColumn = QStringList{u"Code,'小计'"_s, u"Price,SUM(Price)"_s};
    grid.GroupSumExpr = QStringList{u"'本类 '+COUNT(Code)+' 种'"_s};
    ASSERT_TRUE(grid.BuildReport());
    const QStringList texts = textsOf(grid.PageItems(0));
    const QStringList expected{u"类别: 文学"_s, u"编号"_s, u"书名"_s, u"类别"_s, u"价格"_s};
    EXPECT_EQ(texts.mid(0, 5), expected);
    // Index 20 is the group title and four captions (5), then three rows of four cells (12), then
    // the three subtotal texts.
    EXPECT_EQ(texts.indexOf(u"类别: 历史"_s), 5 + 3 * 4 + 3);
    // 1.5 + 2.5 + 3.5 = 7.5; 4.5 + 5.5 + 6.5 = 16.5
    EXPECT_EQ(texts.mid(5 + 3 * 4, 3), (QStringList{u"小计"_s, u"7.50"_s, u"本类 3 种"_s}));
    EXPECT_EQ(texts.mid(texts.size() - 3), (QStringList{u"小计"_s, u"16.50"_s, u"本类 3 种"_s}));
}

TEST(PrintGrid, AskingForThePageTotalCountsThePagesFirst)
{
    const struct {
        const char* line;
        bool counts;
    } cases[] = {
        {"'共 '+PAGECOUNT+' 页'", true},
        {"'拼页 '+SPANPAGECOUNT", false},
        {"'x'+pagecount", true},
        {"PAGENUM", false},
    };
    // NeedsPageCount is true for PAGECOUNT in any letter case, and false for SPANPAGECOUNT and for
    // PAGENUM alone.
    for (const auto& c : cases) {
        TVXPrintGrid grid;
        grid.GridFootExpr = QStringList{QString::fromUtf8(c.line)};
        EXPECT_EQ(grid.NeedsPageCount(), c.counts) << c.line;
    }

    TScriptedSeam seam;
    TScriptedPrintSeam printSeam;
    Books books(23);
    TVXPrintGrid grid;
    plain(grid, books);
    grid.RowsPerPage = 10;
    grid.GridFootExpr = QStringList{u"'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'"_s};
    QString shown;
    // The hook sees the notice shown while the pages are counted. It is reset right after printing
    // so later runs do not call into this test's captured variable.
    TVXPrintGrid::PreRunShown() = [&shown](QWidget* w) {
        shown = w->windowTitle() + u'|' + w->findChild<QLabel*>()->text();
    };
    // A preview run: one preview call and three pages, and the last footer already knows the total
    // of three.
    grid.Print(true);
    TVXPrintGrid::PreRunShown() = nullptr;
    EXPECT_EQ(shown, u"信息|正在预处理报表..."_s);
    EXPECT_EQ(printSeam.calls, QStringList{u"preview"_s});
    ASSERT_EQ(printSeam.pages, 3);
    EXPECT_TRUE(printSeam.page->texts(2).contains(u"第 3 页 共 3 页"_s));
    // After printing, the grid is no longer prepared and RowsPerPage keeps its value.
    EXPECT_FALSE(grid.Prepared());
    EXPECT_EQ(grid.RowsPerPage, 10);

    // An empty source prints nothing and says nothing.
    Books none(0);
    TVXPrintGrid empty;
    plain(empty, none);
    printSeam.calls.clear();
    empty.Print(false);
    EXPECT_TRUE(printSeam.calls.isEmpty());
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST(PrintGrid, ExportsFramedCellsAsGb18030Text)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"grid.txt"_s);
    Books books(2);
    books.table.Edit();
    books.table.FieldByName(u"Name"_s)->SetAsString(u"红楼梦"_s);
    books.table.Post();
    TVXPrintGrid grid;
    plain(grid, books);
    // 80 columns a line. The title 馆藏 takes four, two per Chinese character, so (80 − 4) / 2 = 38
    // spaces put it in the middle.
    grid.ExportTxtColsPerRow = 80;
    grid.RowsPerPage = 10;
    grid.PageTitle1 = u"馆藏"_s;
    // A longer file already there is replaced whole.
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    ASSERT_TRUE(grid.ExportToText(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringDecoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    const QString text = gb.decode(f.readAll());
    // Chinese characters and box-drawing signs count two columns each. Code's six columns hold 编号
    // with a space on each side, or B001 plus two spaces. Name's eight columns hold four ─ signs,
    // and Price is right-aligned.
    const QStringList expected{
        QString(38, u' ') + u"馆藏"_s,
        u"┌───┬────┬───┐"_s,
        u"│ 编号 │  书名  │ 价格 │"_s,
        u"├───┼────┼───┤"_s,
        u"│B001  │书1     │  1.50│"_s,
        u"├───┼────┼───┤"_s,
        u"│B002  │红楼梦  │  2.50│"_s,
        u"└───┴────┴───┘"_s,
        u" "_s,
        u" "_s,
    };
    // Compared whole, so any leftover of the 5000 bytes written before would make it fail.
    EXPECT_EQ(text, expected.join(u"\r\n"_s) + u"\r\n"_s);

    // A page of 250 rows keeps all of them.
    Books many(250);
    TVXPrintGrid big;
    plain(big, many);
    big.RowsPerPage = 300;
    big.PrintGridLine = false;
    ASSERT_TRUE(big.ExportToText(file));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString all = gb.decode(f.readAll());
    const QStringList lines = all.split(u"\r\n"_s);
    // One line before the rows, 250 row lines, two lines after them, and the empty piece after the
    // final CRLF.
    EXPECT_EQ(lines.size(), 1 + 250 + 2 + 1);
    EXPECT_TRUE(lines.value(250).startsWith(u"B250"_s)) << lines.value(250).toStdString();
}

TEST(PrintGrid, PrintsTheShownColumnsOfADataAwareGrid)
{
    Books books(3);
    TDataSource source(&books.table);
    TVXDBGrid view;
    view.SetDataSource(&source);
    view.resize(900, 300);
    view.show();
    // The operator hid the six letter columns and the kind.
    for (TVXColumn* c : view.Columns())
        if (c->FieldName().size() == 1 || c->FieldName() == u"Kind")
            c->SetVisible(false);
    TVXPrintGrid grid;
    grid.SetDBGrid(&view);
    grid.GridFootExpr.clear();
    ASSERT_TRUE(grid.BuildReport());
    // A FieldName of length one is one of the letter columns A to F. Only the columns still
    // visible in the view print, with their display labels as titles.
    EXPECT_EQ(textsOf(grid.PageItems(0)),
              (QStringList{u"编号"_s, u"书名"_s, u"价格"_s, u"B001"_s, u"书1"_s, u"1.50"_s, u"B002"_s, u"书2"_s, u"2.50"_s, u"B003"_s,
                           u"书3"_s, u"3.50"_s}));
}

TEST(PrintGrid, ATextWiderThanItsCellEndsInAnEllipsisNotInHalfACharacter)
{
    // The grid on screen shows such a cell with "…"; the printout showed the last character cut
    // through by the cell's edge.
    Books books(2);
    // As long as the column holds, wider than the column is shown.
    const QString longName = u"马克思主义列宁主"_s;
    // A display width of 4 makes the Name column narrower than the eight-character name written
    // into record 1.
    books.table.FieldByName(u"Name"_s)->SetDisplayWidth(4);
    books.table.First();
    books.table.Edit();
    books.table.FieldByName(u"Name"_s)->SetAsString(longName);
    books.table.Post();
    TVXPrintGrid grid;
    plain(grid, books);
    ASSERT_TRUE(grid.BuildReport());
    TRecordingDevice page;
    ASSERT_GE(grid.Render(&page, [&page] { page.newPage(); }), 1);
    const QString all = page.texts(0).join(u'|');
    EXPECT_FALSE(all.contains(longName)) << all.toStdString();
    const QStringList texts = page.texts(0);
    // Some text must be a leading part of the name followed by …, with at least one character
    // before the ellipsis.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
        return t.size() > 1 && t.endsWith(u'…') && longName.startsWith(t.chopped(1));
    })) << all.toStdString();
    // A text that fits is drawn whole.
    EXPECT_TRUE(all.contains(u"书2"_s)) << all.toStdString();
}

TEST(PrintGrid, AFailedBuildSaysSoAndPrintsNothing)
{
    // Both footers are broken. The one without PAGECOUNT fails while the report is built. The one
    // with PAGECOUNT fails in the page count done first, which gives the pre-processing message.
    const struct {
        const char* footer;
        const char* message;
    } cases[] = {
        {"'第 '+PAGENUM+' 页'+(", "建立报表时，发生错误！"},
        {"'共 '+PAGECOUNT+' 页' +", "预处理报表时，发生错误！"},
    };
    for (const auto& c : cases) {
        TScriptedSeam seam;
        TScriptedPrintSeam printSeam;
        Books books(3);
        TVXPrintGrid grid;
        plain(grid, books);
        grid.GridFootExpr = QStringList{QString::fromUtf8(c.footer)};
        grid.Print(true);
        // Nothing reaches the print seam, one error box is shown, and the grid is left unprepared.
        EXPECT_TRUE(printSeam.calls.isEmpty());
        ASSERT_EQ(seam.shown.size(), 1);
        EXPECT_EQ(seam.shown[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(seam.shown[0].caption, u"错误"_s);
        EXPECT_FALSE(grid.Prepared());
        // The next run works again.
        grid.GridFootExpr = QStringList{u"'第 '+PAGENUM+' 页'"_s};
        grid.Print(true);
        // The failed run added no call, so the successful one is the only preview recorded.
        EXPECT_EQ(printSeam.calls, QStringList{u"preview"_s});
    }
}

TEST(PrintGrid, AMasterPrintsItsDetailRowsUnderItsOwnHeader)
{
    TVxMemTable readers;
    readers.FieldDefs().Add(u"Id"_s, ftInteger);
    readers.FieldDefs().Add(u"Name"_s, ftString, 10);
    readers.Open();
    readers.AppendRecord({1, u"张三"_s});
    readers.AppendRecord({2, u"李四"_s});
    readers.AppendRecord({3, u"王五"_s});
    TDataSource source(&readers);
    TVxMemTable loans;
    loans.FieldDefs().Add(u"Reader"_s, ftInteger);
    loans.FieldDefs().Add(u"Book"_s, ftString, 10);
    // The loans are indexed on Reader, which SetMasterFields links to the readers' Id through
    // source, so each reader sees only its own loans.
    loans.IndexDefs().Add(u"ixReader"_s, u"Reader"_s);
    loans.SetIndexName(u"ixReader"_s);
    loans.Open();
    for (const auto& [reader, book] : {std::pair{1, u"红楼梦"_s}, std::pair{1, u"水浒传"_s}, std::pair{2, u"西游记"_s}})
        loans.AppendRecord({reader, book});
    loans.SetMasterFields(u"Id"_s);
    loans.SetMasterSource(&source);
    loans.FieldByName(u"Reader"_s)->SetVisible(false);
    loans.FieldByName(u"Book"_s)->SetDisplayLabel(u"书名"_s);

    TVXPrintGrid grid;
    grid.SetDataSet(&loans);
    grid.MasterDataSet = &readers;
    grid.GridHeadExpr = QStringList{u"'读者: '+Readers.Name"_s};
    grid.GridFootExpr = QStringList{u"'第 '+PAGENUM+' 页'"_s};
    const struct {
        bool newPage;
        QList<QStringList> pages;
    } cases[] = {
        {true,
         {{u"读者: 张三"_s, u"书名"_s, u"红楼梦"_s, u"水浒传"_s, u"第 1 页"_s},
          {u"读者: 李四"_s, u"书名"_s, u"西游记"_s, u"第 2 页"_s},
          {u"读者: 王五"_s, u"书名"_s, u"第 3 页"_s}}},
        {false,
         {{u"读者: 张三"_s, u"书名"_s, u"红楼梦"_s, u"水浒传"_s, u"读者: 李四"_s, u"书名"_s, u"西游记"_s, u"读者: 王五"_s, u"书名"_s,
           u"第 1 页"_s}}},
    };
    // With MasterForceNewPage, each reader starts a page under its own head line, and 王五, who has
    // no loans, still gets a page with the caption only. Without it, all three readers share one
    // page and one footer.
    for (const auto& c : cases) {
        grid.MasterForceNewPage = c.newPage;
        ASSERT_TRUE(grid.BuildReport());
        ASSERT_EQ(grid.PageCount(), c.pages.size()) << c.newPage;
        for (int p = 0; p < grid.PageCount(); ++p)
            EXPECT_EQ(textsOf(grid.PageItems(p)), c.pages[p]) << c.newPage;
        // After building, the master cursor is back on the first reader.
        EXPECT_EQ(readers.RecNo(), 1);
    }
}

TEST(PrintGrid, APanelPrintsAsItShowsAndAsTextLines)
{
    QWidget panel;
    panel.resize(600, 70);
    QFont font(u"宋体"_s);
    font.setPixelSize(12);
    panel.setFont(font);
    auto place = [&panel](QWidget* w, int x, int y, int width, int height) {
        w->setParent(&panel);
        w->setGeometry(x, y, width, height);
    };
    auto* caption = new QLabel(u"读者:"_s);
    place(caption, 10, 5, 40, 16);
    auto* name = new QLineEdit(u"张三"_s);
    place(name, 120, 2, 80, 22);
    auto* returned = new QCheckBox(u"已还(&R)"_s);
    returned->setChecked(true);
    place(returned, 300, 5, 80, 16);
    auto* date = new QLabel(u"日期"_s);
    place(date, 10, 40, 40, 16);
    auto* hidden = new QLabel(u"不印"_s);
    place(hidden, 200, 40, 40, 16);
    hidden->hide();
    panel.show();

    // 3780 dots per metre is 96 dots per inch, and the text-column metrics are taken at that
    // resolution.
    QImage ref(1, 1, QImage::Format_ARGB32);
    ref.setDotsPerMeterX(3780);
    ref.setDotsPerMeterY(3780);
    // Columns count in heights of "H".
    const double unit = QFontMetricsF(font, &ref).boundingRect(u"H"_s).height();
    // The caption's x of 10 pixels, in units of the H height, gives the number of leading spaces
    // expected.
    const int column = int(10 / unit);
    // 0, 0 takes the whole panel. The three controls at the top form one line and 日期 another, and
    // the hidden label is left out.
    const QStringList lines = TPrintCustomGrid::PanelToTextLines(&panel, 0, 0);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QString(column > 0 ? column + 1 : 0, u' ') + u"读者:"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u"张三"_s));
    // The checkbox prints as √, and its label loses the & that marks the shortcut.
    EXPECT_TRUE(lines[0].endsWith(u"√ 已还(R)"_s) || lines[0].endsWith(u"√ 已还R"_s)) << lines[0].toStdString();
    EXPECT_LT(lines[0].indexOf(u"读者"_s), lines[0].indexOf(u"张三"_s));
    EXPECT_EQ(lines[1].trimmed(), u"日期"_s);
    // Only the first row of controls.
    EXPECT_EQ(TPrintCustomGrid::PanelToTextLines(&panel, 0, 30).size(), 1);
    // With 30 and 10, no control is taken.
    EXPECT_TRUE(TPrintCustomGrid::PanelToTextLines(&panel, 30, 10).isEmpty());

    // In the printout the panel stands above the titles, its texts where they show.
    Books books(2);
    TVXPrintGrid grid;
    plain(grid, books);
    grid.GridHeadPanel = &panel;
    ASSERT_TRUE(grid.BuildReport());
    const TPGItem* readerItem = nullptr;
    const TPGItem* dateItem = nullptr;
    const TPGItem* title = nullptr;
    for (const TPGItem& i : grid.PageItems(0)) {
        if (i.text == u"读者:")
            readerItem = &i;
        if (i.text == u"日期")
            dateItem = &i;
        if (i.text == u"编号")
            title = &i;
        EXPECT_NE(i.text, u"不印"_s);
    }
    ASSERT_TRUE(readerItem && dateItem && title);
    // The panel keeps its own layout: 日期 at y 40 is 35 below 读者: at y 5, and the x of 10 is kept.
    EXPECT_EQ(dateItem->box.top() - readerItem->box.top(), 35);
    EXPECT_EQ(readerItem->box.left(), 10);
    // The panel is 70 high and starts 5 above the caption's top, so the column titles must start
    // at or below its bottom.
    EXPECT_GE(title->box.top(), readerItem->box.top() - 5 + 70);
}

TEST(PrintGrid, WritesAWordCopyWithPageBreaksColoursAndEscapedTexts)
{
    QTemporaryDir dir;
    Books books(25);
    books.table.First();
    books.table.Edit();
    // The braces and backslash in record 1's name must be escaped in the RTF and read back
    // unchanged.
    books.table.FieldByName(u"Name"_s)->SetAsString(u"{甲}\\乙"_s);
    books.table.Post();
    TVXPrintGrid grid;
    plain(grid, books);
    grid.RowsPerPage = 10;
    grid.DataFontColor = Qt::red;
    grid.PageTitle1 = u"图书清单"_s;
    grid.GridFootExpr = QStringList{u"'第 '+PAGENUM+' 页'"_s};
    grid.PageFootExpr = QStringList{u"'合计 '+COUNT(Code)"_s};
    const QString name = dir.filePath(u"books.rtf"_s);
    ASSERT_TRUE(grid.ExportToRtf(name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.contains("\\{\\'bc\\'d7\\}\\\\\\'d2\\'d2")) << "the braces, the backslash and 甲乙 escaped";
    const TRtfRead back = ReadRtf(rtf);
    EXPECT_TRUE(back.codePage936);
    // A title row and ten data rows a page; the break after each page's foot lines.
    ASSERT_EQ(back.rows.size(), 3 + 25);
    // Counting rows from 1: page one ends after row 11 (titles plus ten records), page two after
    // row 22, and the last page after row 28 with its five records.
    EXPECT_EQ(back.pageBreakRows, (QList<int>{11, 22, 28}));
    auto trimmed = [](QStringList cells) {
        for (QString& c : cells)
            c = c.trimmed();
        return cells;
    };
    EXPECT_EQ(trimmed(back.rows[0]), (QStringList{u"编号"_s, u"书名"_s, u"价格"_s}));
    EXPECT_EQ(trimmed(back.rows[1]), (QStringList{u"B001"_s, u"{甲}\\乙"_s, u"1.50"_s}));
    EXPECT_EQ(trimmed(back.rows[27]), (QStringList{u"B025"_s, u"书25"_s, u"25.50"_s}));
    EXPECT_TRUE(back.colours.contains(9)) << "red is colour 9";
    const QStringList paragraphs = [&] {
        QStringList out;
        for (const QString& p : back.paragraphs)
            out << p.trimmed();
        return out;
    }();
    // The title and the page footer appear on each of the three pages. The footer's COUNT(Code)
    // gives 25 on every page, not that page's own count.
    EXPECT_EQ(paragraphs.count(u"图书清单"_s), 3);
    for (const char* foot : {"第 1 页", "第 2 页", "第 3 页"})
        EXPECT_TRUE(paragraphs.contains(QString::fromUtf8(foot))) << foot;
    EXPECT_EQ(paragraphs.count(u"合计 25"_s), 3) << "every page, the last included, ends with the page footer";
}
