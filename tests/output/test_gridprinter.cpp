// The grid printer: what a table view shows, on pages with the page header and the column
// titles, each row once, the footer after the last row; and the same document as a PDF file.

#include "RecordingDevice.h"
#include "ScriptedPrintSeam.h"
#include "uGridPrinter.h"

#include "QtPrinters.h"

#include <QFile>
#include <QHeaderView>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST(GridPrinter, ScalesToTheDeviceAndNarrowsColumnsWiderThanThePage)
{
    struct Case {
        QSize page;
        int dpi;
        int headerPixels;
        double nameX;   // where the second column's text starts
    };
    const Case cases[] = {
        {{794, 1123}, 96, 16, 80 + 3},
        {{1588, 2246}, 192, 32, 160 + 6},
        // 80 + 160 + 60 = 300 pixels on a page 150 wide: every column at half its width.
        {{150, 1123}, 96, 16, 40 + 3},
    };
    for (const Case& c : cases) {
        Grid g;
        TGridPrinter printer(&g.view);
        printer.CenterLines[0] = QStringLiteral("鸿川图书馆");
        TRecordingDevice device(c.page, c.dpi);
        ASSERT_EQ(render(printer, device), 1);
        const auto items = device.items(0);
        EXPECT_EQ(find(items, QStringLiteral("鸿川图书馆"))->font.pixelSize(), c.headerPixels) << c.dpi;
        EXPECT_NEAR(find(items, QStringLiteral("书1"))->pos.x(), c.nameX, 1.0) << c.page.width();
    }
}

TEST(GridPrinter, ATextWiderThanItsCellEndsInAnEllipsisNotInHalfACharacter)
{
    // The table on screen shows such a cell with "…"; the printout showed the last character
    // cut through by the cell's edge.
    const QString longName = QStringLiteral("马克思主义、列宁主义、毛泽东思想、邓小平理论");
    for (const int dpi : {96, 192}) {
        Grid g;
        g.model.item(0, 1)->setText(longName);
        TGridPrinter printer(&g.view);
        TRecordingDevice device(QSize(794, 1123) * dpi / 96, dpi);
        ASSERT_EQ(render(printer, device), 1);
        const QStringList texts = device.texts(0);
        EXPECT_FALSE(texts.contains(longName)) << dpi;
        const auto cut = std::find_if(texts.begin(), texts.end(), [&](const QString& t) {
            return t.size() > 1 && t.endsWith(u'…') && longName.startsWith(t.chopped(1));
        });
        ASSERT_NE(cut, texts.end()) << texts.join(u'|').toStdString();
        // It stays inside the name's column, 160 pixels at 96 dpi.
        EXPECT_LE(find(device.items(0), *cut)->width, 160.0 * dpi / 96) << dpi;
        EXPECT_TRUE(texts.contains(QStringLiteral("书2"))) << dpi;
    }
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
