// The grid printer: what a table view shows, on pages with the page header and the column
// titles, each row once, the footer after the last row; and the same document as a PDF file.

#include "RecordingDevice.h"
#include "ScriptedPrintSeam.h"
#include "ScriptedSeam.h"
#include "uGridPrinter.h"
#include "uVXRptPrev.h"

#include "QtPrinters.h"
#include "LookShots.h"

#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

#include <algorithm>

namespace {
// Codes B001.., names, prices (right-aligned) and a hidden note column; the view shows
// 编号 80, 书名 160, 价格 60.
struct Grid {
    QStandardItemModel model;
    QTableView view;

    explicit Grid(int rows = 3)
    {
        model.setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("书名"), QStringLiteral("备注"), QStringLiteral("价格")});
        for (int r = 0; r < rows; ++r) {
            auto* price = new QStandardItem(QStringLiteral("%1.50").arg(r + 1));
            price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model.appendRow({new QStandardItem(QStringLiteral("B%1").arg(r + 1, 3, 10, QLatin1Char('0'))),
                             new QStandardItem(QStringLiteral("书%1").arg(r + 1)), new QStandardItem(QStringLiteral("不印")),
                             price});
        }
        view.setModel(&model);
        view.setColumnHidden(2, true);
        view.setColumnWidth(0, 80);
        view.setColumnWidth(1, 160);
        view.setColumnWidth(3, 60);
    }
};

const TRecordingDevice::TText* find(const QList<TRecordingDevice::TText>& items, const QString& text)
{
    for (const auto& t : items)
        if (t.text == text)
            return &t;
    return nullptr;
}

int render(const TGridPrinter& printer, TRecordingDevice& device)
{
    return printer.Render(&device, [&device] { device.newPage(); });
}
} // namespace

TEST(GridPrinter, PrintsTheShownColumnsInTheirOrderUnderThePageHeader)
{
    Grid g;
    // The operator dragged the price to the front.
    g.view.horizontalHeader()->moveSection(g.view.horizontalHeader()->visualIndex(3), 0);
    TGridPrinter printer(&g.view);
    printer.CenterLines[0] = QStringLiteral("鸿川图书馆");
    printer.LeftLines[4] = QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15");
    printer.FooterVisible = true;
    printer.Footer.insert(0, {QStringLiteral("合计"), Qt::AlignLeft | Qt::AlignVCenter});
    printer.Footer.insert(3, {QStringLiteral("7.50"), Qt::AlignRight | Qt::AlignVCenter});

    TRecordingDevice device;
    ASSERT_EQ(render(printer, device), 1);
    EXPECT_EQ(device.texts(0), (QStringList{QStringLiteral("鸿川图书馆"), QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"),
                                            QStringLiteral("价格"), QStringLiteral("编号"), QStringLiteral("书名"),
                                            QStringLiteral("1.50"), QStringLiteral("B001"), QStringLiteral("书1"),
                                            QStringLiteral("2.50"), QStringLiteral("B002"), QStringLiteral("书2"),
                                            QStringLiteral("3.50"), QStringLiteral("B003"), QStringLiteral("书3"),
                                            QStringLiteral("7.50"), QStringLiteral("合计")}));

    const auto items = device.items(0);
    // The header: "宋体" 16 pixels, line 1 centred, line 5 at the left below it.
    const auto* corp = find(items, QStringLiteral("鸿川图书馆"));
    const auto* cond = find(items, QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
    ASSERT_TRUE(corp && cond);
    EXPECT_EQ(corp->font.family(), QStringLiteral("宋体"));
    EXPECT_EQ(corp->font.pixelSize(), 16);
    EXPECT_NEAR(corp->pos.x() + corp->width / 2, device.width() / 2.0, 2.0);
    EXPECT_LT(cond->pos.x(), 5.0);
    EXPECT_GT(cond->pos.y(), corp->pos.y() + 3 * 16);
    // Columns at the view's widths: 价格 60 | 编号 80 | 书名 160; the price stands right.
    const auto* code = find(items, QStringLiteral("B001"));
    const auto* name = find(items, QStringLiteral("书1"));
    const auto* price = find(items, QStringLiteral("1.50"));
    const auto* sum = find(items, QStringLiteral("7.50"));
    ASSERT_TRUE(code && name && price && sum);
    EXPECT_NEAR(code->pos.x(), 60 + 3, 1.0);
    EXPECT_NEAR(name->pos.x(), 140 + 3, 1.0);
    EXPECT_NEAR(price->pos.x() + price->width, 60 - 3, 1.0);
    EXPECT_NEAR(sum->pos.x() + sum->width, 60 - 3, 1.0);
    EXPECT_GT(cond->pos.y(), 0);
    EXPECT_LT(cond->pos.y(), find(items, QStringLiteral("价格"))->pos.y());
}

// Every text of the layout fits its cell whole: its width in its font within the cell's
// padding. Gives the texts, page by page.
QList<QStringList> wholeTexts(const TGridPrintLayout& layout)
{
    QList<QStringList> out;
    for (const auto& page : layout.pages) {
        QStringList texts;
        for (const TPGItem& item : page) {
            if (item.text.isEmpty())
                continue;
            texts << item.text;
            if (item.frame) {
                EXPECT_LE(TPrintCustomGrid::TextWidth(item.font, item.text), item.box.width() - 6) << item.text.toStdString();
            }
            EXPECT_FALSE(item.text.contains(u'…')) << item.text.toStdString();
        }
        out << texts;
    }
    return out;
}

TEST(GridPrinter, ScalesToTheDeviceAndShrinksTheFontWithColumnsWiderThanThePage)
{
    struct Case {
        QSize page;
        int dpi;
        int headerPixels;
        double nameX;     // where the second column's text starts, at 96 per inch
        int bodyPixels;   // the rows' font, at 96 per inch
    };
    const Case cases[] = {
        {{794, 1123}, 96, 16, 80 + 3, 12},
        {{1588, 2246}, 192, 32, 80 + 3, 12},
        // 80 + 160 + 60 = 300 pixels on a page 260 wide: columns and font at 26/30, the font
        // at the whole pixel below (10 of 12).
        {{260, 1123}, 96, 16, 80 * 26.0 / 30 + 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.width());
        Grid g;
        g.view.setFont(QFont(QStringLiteral("宋体"), 9));
        TGridPrinter printer(&g.view);
        printer.CenterLines[0] = QStringLiteral("鸿川图书馆");
        TRecordingDevice device(c.page, c.dpi);
        ASSERT_EQ(render(printer, device), 1);
        const auto items = device.items(0);
        EXPECT_EQ(find(items, QStringLiteral("鸿川图书馆"))->font.pixelSize(), c.headerPixels);
        const auto* name = find(items, QStringLiteral("书1"));
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->pos.x(), c.nameX * c.dpi / 96, 1.0);
        EXPECT_NEAR(name->font.pointSizeF() * 96 / 72, c.bodyPixels, 0.01);
        const TGridPrintLayout layout = printer.Layout(QSizeF(c.page) * 96 / c.dpi);
        EXPECT_EQ(layout.fontPixels, c.bodyPixels);
        EXPECT_EQ(layout.spans, 1);
        EXPECT_EQ(wholeTexts(layout).value(0), device.texts(0));
    }
}

TEST(GridPrinter, AValueWiderThanItsColumnOnScreenPrintsWholeInAWiderColumn)
{
    // The table on screen shows such a cell with "…"; the printout shows it whole.
    const QString longName = QStringLiteral("马克思主义、列宁主义、毛泽东思想、邓小平理论");
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        Grid g;
        g.model.item(0, 1)->setText(longName);
        TGridPrinter printer(&g.view);
        TRecordingDevice device(QSize(794, 1123) * dpi / 96, dpi);
        ASSERT_EQ(render(printer, device), 1);
        const QStringList texts = device.texts(0);
        EXPECT_TRUE(texts.contains(longName));
        EXPECT_TRUE(texts.contains(QStringLiteral("书2")));
        // The price column moved right by what the name's column grew.
        const auto* name = find(device.items(0), longName);
        const auto* price = find(device.items(0), QStringLiteral("1.50"));
        ASSERT_TRUE(name && price);
        EXPECT_GT(price->pos.x(), name->pos.x() + name->width);
        EXPECT_EQ(wholeTexts(printer.Layout(QSizeF(794, 1123))).value(0), texts);
    }
}

TEST(GridPrinter, AValueWiderThanAWholePageWrapsOntoLinesOfItsCell)
{
    QString remark;
    for (int i = 0; i < 12; ++i)
        remark += QStringLiteral("本书为馆藏珍本，只限馆内阅览，不得外借。");
    Grid g;
    g.model.item(1, 1)->setText(remark);
    TGridPrinter printer(&g.view);
    const TGridPrintLayout layout = printer.Layout(QSizeF(794, 1123));
    // At the smallest font the name fills a page less the codes repeated at its left; the
    // price follows on a span page of its own, after the codes again.
    EXPECT_EQ(layout.fontPixels, 9);
    ASSERT_EQ(layout.spans, 2);
    ASSERT_EQ(layout.pages.size(), 2);
    const QList<QStringList> pages = wholeTexts(layout);
    EXPECT_EQ(pages[1], (QStringList{QStringLiteral("编号"), QStringLiteral("价格"), QStringLiteral("B001"), QStringLiteral("1.50"),
                                     QStringLiteral("B002"), QStringLiteral("2.50"), QStringLiteral("B003"), QStringLiteral("3.50")}));
    // Its lines, in order, make the whole text; each stands inside the cell.
    QString joined;
    const TPGItem* cell = nullptr;
    for (const TPGItem& item : layout.pages[0]) {
        if (item.frame && item.text.isEmpty())
            cell = &item;
        if (!item.frame && remark.contains(item.text) && item.text.size() > 2) {
            ASSERT_TRUE(cell);
            EXPECT_LE(TPrintCustomGrid::TextWidth(item.font, item.text), cell->box.width() - 6);
            EXPECT_GE(item.box.top(), cell->box.top());
            EXPECT_LE(item.box.bottom(), cell->box.bottom());
            joined += item.text;
        }
    }
    EXPECT_EQ(joined, remark);
    ASSERT_TRUE(cell);
    EXPECT_GT(cell->box.height(), 3 * TPrintCustomGrid::TextHeight(cell->font));
}

namespace {
// The loan list's eleven columns at their widths on screen, with dates, codes and titles of
// every length a library has.
struct LoanList {
    QStandardItemModel model;
    QTableView view;
    QStringList values;   // every title and value, each once

    explicit LoanList(int rows, int columnCopies = 1)
    {
        const QList<std::pair<QString, int>> columns{
            {u"读者编号"_s, 70}, {u"读者姓名"_s, 64}, {u"图书编号"_s, 90}, {u"图书名称"_s, 170}, {u"状态"_s, 40},
            {u"借书日期"_s, 80}, {u"应还日期"_s, 80}, {u"续借次数"_s, 56}, {u"ISBN号"_s, 130}, {u"部门"_s, 80},
            {u"电话"_s, 90}};
        QStringList titles;
        for (int copy = 0; copy < columnCopies; ++copy)
            for (const auto& c : columns)
                titles << (copy == 0 ? c.first : c.first + QString::number(copy + 1));
        model.setHorizontalHeaderLabels(titles);
        values = titles;
        const QStringList names{u"欧阳建国"_s, u"李明"_s, u"司马相如"_s};
        const QStringList books{u"计算机程序设计艺术 第1卷 基本算法(第3版)"_s, u"围城"_s, u"红楼梦(脂评汇校本)上下册"_s};
        for (int r = 0; r < rows; ++r) {
            QList<QStandardItem*> row;
            const QStringList cells{u"R%1"_s.arg(20260000 + r), names[r % 3], u"TS%1"_s.arg(100000 + r), books[r % 3],
                                    u"借出"_s, u"2026-12-%1"_s.arg(10 + r % 20), u"2027-01-%1"_s.arg(10 + r % 20),
                                    QString::number(r % 3), u"978-7-1112-%1-%2"_s.arg(3456 + r).arg(r % 10),
                                    u"计算机科学与技术学院"_s, u"0471-69%1"_s.arg(100000 + r)};
            for (int copy = 0; copy < columnCopies; ++copy)
                for (const QString& c : cells)
                    row << new QStandardItem(c);
            for (const QString& c : cells)
                if (!values.contains(c))
                    values << c;
            model.appendRow(row);
        }
        view.setFont(QFont(u"宋体"_s, 9));
        view.setModel(&model);
        for (int c = 0; c < model.columnCount(); ++c)
            view.setColumnWidth(c, columns[c % columns.size()].second);
    }
};

// The first page as the preview records it, painted at 150 per inch, for a look at it.
void savePage(const TGridPrinter& printer, const QString& file)
{
    if (LookShotPath(file).isEmpty())
        return;
    const TPrintedPages pages = RenderPictures(printer, PrintableSize(printer, 96), 96);
    QImage image(PrintableSize(printer, 150), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintPicture(p, pages.pages.value(0), 96, 150 / 96.0, 150 / 96.0);
    p.end();
    SaveLook(image, file);
}

// The texts a printer painted on a device of its own paper, page by page.
std::unique_ptr<TRecordingDevice> printed(const TGridPrinter& printer)
{
    auto device = std::make_unique<TRecordingDevice>(PrintableSize(printer, 96));
    render(printer, *device);
    return device;
}
} // namespace

// A loan list on A4: wider than a portrait page, so the page turns; every date, code, ISBN,
// name and title prints whole, none ends in "…".
TEST(GridPrinter, TheLoanListsElevenColumnsTurnThePageAndPrintEveryValueWhole)
{
    LoanList list(40);
    TGridPrinter printer(&list.view);
    printer.CenterLines[0] = u"城东图书馆"_s;
    printer.LeftLines[4] = u"借书日期: 从2026-06-01 到 2026-06-15"_s;
    QPageSize size;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    ASSERT_TRUE(printer.PageSetup(&size, &orientation));
    EXPECT_EQ(size.id(), QPageSize::A4);
    EXPECT_EQ(orientation, QPageLayout::Landscape);

    const QSize page = PrintableSize(printer, 96);
    EXPECT_GT(page.width(), page.height());
    const TGridPrintLayout layout = printer.Layout(page);
    EXPECT_EQ(layout.fontPixels, 12);   // landscape is enough: the font stays the view's
    EXPECT_EQ(layout.spans, 1);
    const QList<QStringList> texts = wholeTexts(layout);

    const auto device = printed(printer);
    ASSERT_EQ(device->pageCount(), texts.size());
    QStringList all;
    for (int p = 0; p < device->pageCount(); ++p) {
        EXPECT_EQ(device->texts(p), texts[p]) << p;
        all += device->texts(p);
    }
    for (const QString& v : list.values)
        EXPECT_TRUE(all.contains(v)) << v.toStdString();
    EXPECT_TRUE(all.contains(u"2026-12-10"_s));
    EXPECT_TRUE(all.contains(u"978-7-1112-3456-0"_s));
    savePage(printer, u"gridprint_loans.png"_s);
    // The preview shows the page turned.
    TfrmNetScapePreview preview(printer);
    preview.resize(1000, 700);
    preview.show();
    preview.Generate();
    EXPECT_EQ(preview.PageCount(), texts.size());
    EXPECT_GT(preview.Pages().pageSize.width(), preview.Pages().pageSize.height());
    SaveLook(preview, u"gridprint_preview.png"_s);

    // A table that fits a portrait page keeps it.
    Grid narrow;
    TGridPrinter small(&narrow.view);
    ASSERT_TRUE(small.PageSetup(&size, &orientation));
    EXPECT_EQ(orientation, QPageLayout::Portrait);
}

// Twice the loan list's columns: too wide for a landscape page even at the smallest font, so
// the columns continue on span pages, each starting again with the reader's code.
TEST(GridPrinter, ColumnsTooWideForALandscapePageContinueOnSpanPagesWhole)
{
    LoanList list(60, 2);
    TGridPrinter printer(&list.view);
    printer.FooterVisible = true;
    printer.Footer.insert(0, {u"合计 60 条"_s});
    printer.Footer.insert(21, {u"99"_s, Qt::AlignRight});
    const QSize page = PrintableSize(printer, 96);
    EXPECT_GT(page.width(), page.height());
    const TGridPrintLayout layout = printer.Layout(page);
    EXPECT_EQ(layout.fontPixels, 9);
    ASSERT_GE(layout.spans, 2);
    const QList<QStringList> texts = wholeTexts(layout);
    QStringList all;
    for (const QStringList& t : texts)
        all += t;
    for (const QString& v : list.values)
        EXPECT_TRUE(all.contains(v)) << v.toStdString();
    EXPECT_EQ(all.count(u"合计 60 条"_s), layout.spans);
    EXPECT_EQ(all.count(u"99"_s), 1);
    // Every page begins with the reader's code column, and every row's code is on each span
    // (and once more in the columns' second copy).
    for (const QStringList& t : texts)
        EXPECT_EQ(t.value(0), u"读者编号"_s);
    EXPECT_EQ(all.count(u"R20260007"_s), layout.spans + 1);
    EXPECT_EQ(printed(printer)->pageCount(), texts.size());
    savePage(printer, u"gridprint_spans.png"_s);

    // Its text copy continues the columns on tables of a page's width too, every value whole.
    QTemporaryDir dir;
    ASSERT_TRUE(printer.ExportToText(dir.filePath(u"spans.txt"_s)));
    QFile f(dir.filePath(u"spans.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString copy = QStringDecoder("GB18030").decode(f.readAll());
    EXPECT_GE(copy.count(u"┌"_s), 2);
    for (const QString& v : list.values)
        EXPECT_TRUE(copy.contains(v)) << v.toStdString();
    EXPECT_TRUE(copy.contains(u"合计 60 条"_s));
}

TEST(GridPrinter, ALongTableRepeatsHeaderAndTitlesOnEveryPageAndPrintsEachRowOnce)
{
    Grid g(80);
    TGridPrinter printer(&g.view);
    printer.CenterLines[0] = QStringLiteral("鸿川图书馆");
    printer.FooterVisible = true;
    printer.Footer.insert(0, {QStringLiteral("合计")});
    TRecordingDevice device(QSize(600, 400));
    const int pages = render(printer, device);
    ASSERT_GT(pages, 3);
    EXPECT_EQ(device.pageCount(), pages);

    QStringList codes;
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = device.texts(p);
        EXPECT_EQ(texts.value(0), QStringLiteral("鸿川图书馆")) << p;
        EXPECT_EQ(texts.mid(1, 3), (QStringList{QStringLiteral("编号"), QStringLiteral("书名"), QStringLiteral("价格")})) << p;
        EXPECT_EQ(texts.contains(QStringLiteral("合计")), p == pages - 1) << p;
        EXPECT_FALSE(texts.contains(QStringLiteral("不印"))) << p;
        for (const QString& t : texts)
            if (t.startsWith(u'B'))
                codes << t;
        // Nothing is painted below the page.
        for (const auto& item : device.items(p))
            EXPECT_LT(item.pos.y(), 400) << p;
    }
    QStringList expected;
    for (int r = 1; r <= 80; ++r)
        expected << QStringLiteral("B%1").arg(r, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(codes, expected);
}

TEST(GridPrinter, AnEmptyTablePrintsHeaderTitlesAndFooterOnOnePage)
{
    Grid g(0);
    TGridPrinter printer(&g.view);
    printer.CenterLines[1] = QStringLiteral("图书借阅分类统计");
    printer.FooterVisible = true;
    printer.Footer.insert(3, {QStringLiteral("0.00"), Qt::AlignRight});
    TRecordingDevice device;
    EXPECT_EQ(render(printer, device), 1);
    EXPECT_EQ(device.texts(0), (QStringList{QStringLiteral("图书借阅分类统计"), QStringLiteral("编号"), QStringLiteral("书名"),
                                            QStringLiteral("价格"), QStringLiteral("0.00")}));
}

TEST(GridPrinter, WritesAPdfFileWithItsPagesAndGoesThroughThePrintSeam)
{
    QTemporaryDir dir;
    Grid g(80);
    TGridPrinter printer(&g.view);
    printer.Title = QStringLiteral("借书查询");
    const QString file = dir.filePath(QStringLiteral("grid.pdf"));
    ASSERT_TRUE(WritePdf(printer, file));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // As many page objects as pages painted on the same writer.
    int pages = 0;
    {
        QPdfWriter writer(dir.filePath(QStringLiteral("again.pdf")));
        writer.setResolution(300);
        pages = RenderOnPages(printer, &writer);
    }
    EXPECT_GE(pages, 2);
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(bytes).count(pageObject), pages);
    EXPECT_FALSE(WritePdf(printer, dir.filePath(QStringLiteral("missing/grid.pdf"))));

    TScriptedPrintSeam seam;
    seam.printAnswer = false;
    EXPECT_FALSE(printer.Print(nullptr));
    EXPECT_FALSE(seam.page);
    seam.printAnswer = true;
    EXPECT_TRUE(printer.Print(nullptr));
    printer.Preview(nullptr);
    EXPECT_EQ(seam.calls, (QStringList{QStringLiteral("print"), QStringLiteral("print"), QStringLiteral("preview")}));
    EXPECT_EQ(seam.pages, 2);
}

TEST(GridPrinter, ItsTextCopyCarriesTheHeaderLinesAndTheShownColumns)
{
    QTemporaryDir dir;
    Grid g;
    TGridPrinter printer(&g.view);
    printer.CenterLines[0] = QStringLiteral("鸿川图书馆");
    printer.LeftLines[4] = QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15");
    ASSERT_TRUE(printer.HasTextExport());
    const QString file = dir.filePath(QStringLiteral("grid.txt"));
    ASSERT_TRUE(printer.ExportToText(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringDecoder gb("GB18030");
    const QString all = gb.decode(f.readAll());
    const QStringList lines = all.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 4);
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("鸿川图书馆"));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("   ")));
    EXPECT_EQ(lines[1], QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
    EXPECT_TRUE(all.contains(QStringLiteral("编号")) && all.contains(QStringLiteral("B003")));
    EXPECT_FALSE(all.contains(QStringLiteral("不印")));
}

// The preview's text copy of a query list is the printout's: a title of 38 characters, which the
// screen cuts at its column's width, stands whole in the text file as on the PDF page, each
// column as wide as its widest text; the footer row follows the rows. Both files are their
// owner's only.
TEST(GridPrinter, ThePreviewsTextCopyHoldsEveryValueWholeAsThePrintoutDoes)
{
    TScriptedSeam seam;
    Grid g;
    const QString title = QStringLiteral("中华人民共和国公共图书馆法实施条例释义与典型案例评析（二〇二六年修订本）上册");
    ASSERT_EQ(title.size(), 38);
    g.model.setItem(1, 1, new QStandardItem(title));
    TGridPrinter printer(&g.view);
    printer.Title = QStringLiteral("借书查询");
    printer.CenterLines[0] = QStringLiteral("鸿川图书馆");
    printer.FooterVisible = true;
    printer.Footer.insert(0, {QStringLiteral("合计"), Qt::AlignLeft | Qt::AlignVCenter});
    printer.Footer.insert(3, {QStringLiteral("7.50"), Qt::AlignRight | Qt::AlignVCenter});
    TfrmNetScapePreview preview(printer);
    preview.show();
    preview.Generate();
    ASSERT_EQ(preview.PageCount(), 1);

    QTemporaryDir dir;
    const mode_t oldMask = ::umask(022);
    seam.fileNames.push_back(dir.filePath(QStringLiteral("借书查询")));
    seam.fileFilters.push_back(QStringLiteral("文本文件 (*.txt)"));
    preview.btnSave->click();
    seam.fileNames.push_back(dir.filePath(QStringLiteral("借书查询.pdf")));
    preview.btnSave->click();
    seam.fileNames.push_back(dir.filePath(QStringLiteral("借书查询.htm")));
    preview.btnSave->click();
    ::umask(oldMask);
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();

    QFile f(dir.filePath(QStringLiteral("借书查询.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString all = QStringDecoder("GB18030").decode(f.readAll());
    const QStringList lines = all.split(QStringLiteral("\r\n"));
    for (const QString& name : {QStringLiteral("借书查询.txt"), QStringLiteral("借书查询.pdf"), QStringLiteral("借书查询.htm")})
        if (const QString look = LookShotPath(u"gridprint_"_s + name); !look.isEmpty()) {
            QFile::remove(look);
            QFile::copy(dir.filePath(name), look);
        }
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("鸿川图书馆"));
    // One table: titles, the three rows and the footer, each column as wide as its widest text
    // (the title's 76 columns).
    const QString rule = QString(38, QChar(0x2500));
    EXPECT_TRUE(lines.contains(QStringLiteral("┌──┬") + rule + QStringLiteral("┬──┐"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("│编号│") + QString(36, u' ') + QStringLiteral("书名") + QString(36, u' ')
                               + QStringLiteral("│价格│")))
        << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("│B002│") + title + QStringLiteral("│2.50│"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("│B001│书1") + QString(73, u' ') + QStringLiteral("│1.50│"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("│合计│") + QString(76, u' ') + QStringLiteral("│7.50│"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("不印")));

    // The PDF of the same preview: its page holds the title whole too.
    QFile pdf(dir.filePath(QStringLiteral("借书查询.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    TRecordingDevice device;
    ASSERT_EQ(render(printer, device), 1);
    EXPECT_TRUE(device.texts(0).contains(title));
    // And the web page of it, each text at its place.
    QFile htm(dir.filePath(QStringLiteral("借书查询.htm")));
    ASSERT_TRUE(htm.open(QIODevice::ReadOnly));
    const QString page = QStringDecoder("GB18030").decode(htm.readAll());
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>借书查询</title>")));
    EXPECT_TRUE(page.contains(u'>' + title + QStringLiteral("</span>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral(">合计</span>")));

    for (const QString& name : {QStringLiteral("借书查询.txt"), QStringLiteral("借书查询.pdf"), QStringLiteral("借书查询.htm")}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name.toStdString();
    }
}
