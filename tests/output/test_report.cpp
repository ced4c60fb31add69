// The report engine: word wrap, bands over records with groups, sums and page numbers, label
// sheets, bar codes that cannot be encoded, the shipped list templates printed, .QRP files and
// the preview.

#include "RecordingDevice.h"
#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uVXRptPrev.h"
#include "uBarcode.h"
#include "uReport.h"
#include "uReportTemplate.h"
#include "uVXPrintGrid.h"
#include "uVxMemTable.h"
#include "LookShots.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Records as field maps.
class TRows : public TRptData {
public:
    // A forward and backward cursor over a list of rows, each row a map from field name to value;
    // it starts on row 0 and is not at end until it runs off the last row.
    explicit TRows(QList<QVariantHash> rows) : m_rows(std::move(rows)) {}
    QString Name() const override { return QStringLiteral("Rows"); }
    void First() override
    {
        m_at = 0;
        m_eof = false;
    }
    // At the last row Next sets the end flag instead of moving, so the index always stays on a
    // real row; with two rows, First, Next, Next leaves the index on 1 and Eof true.
    void Next() override
    {
        if (m_at + 1 < m_rows.size())
            ++m_at;
        else
            m_eof = true;
    }
    // Clears the end flag and steps back unless on row 0; after running off two rows, Prior lands
    // on row 0, not row 1.
    void Prior() override
    {
        m_eof = false;
        if (m_at > 0)
            --m_at;
    }
    // An empty list is at end from the start, before any call to First.
    bool Eof() const override { return m_eof || m_rows.isEmpty(); }
    // Returns false and leaves the value untouched when there are no rows or the row lacks the
    // field.
    bool FieldValue(const QString& field, QVariant* value) const override
    {
        if (m_rows.isEmpty() || !m_rows[m_at].contains(field))
            return false;
        *value = m_rows[m_at].value(field);
        return true;
    }

private:
    QList<QVariantHash> m_rows;
    // Index of the current row; it stays 0 on an empty list, where FieldValue refuses before
    // indexing.
    qsizetype m_at = 0;
    bool m_eof = false;
};

// Builds a band from kind, height in millimetres and printables; the group expression is set only
// for group headers in these tests.
TRptBand band(TRptBand::Kind kind, double height, QList<TRptPrintable> items, QString group = {})
{
    TRptBand b;
    b.kind = kind;
    b.height = height;
    b.items = std::move(items);
    b.groupExpr = std::move(group);
    return b;
}

// Path of a shipped template: the report folder under ZERDO_SOURCE_DIR, then the name.
QString shipped(const char* name)
{
    return QStringLiteral(ZERDO_SOURCE_DIR "/report/") + QLatin1String(name);
}

// Runs the report to its end before taking the pages, so the list holds all of them rather than
// only those made so far.
QList<TReportPage> allPages(TPreparedReport& r)
{
    r.ProduceAll();
    return r.Pages();
}
} // namespace

TEST(ReportWrap, BreaksWordsAndCharacters)
{
    // hello is the width of "hello " with its space, three that of three Chinese characters;
    // widths a hair above these force breaks right after them.
    const TRptFont f;
    const double hello = TextWidthMm(f, QStringLiteral("hello "));
    const double three = TextWidthMm(f, QStringLiteral("图书馆"));
    struct TCase {
        QString text;
        double width;
        bool wordWrap;
        bool autoSize;
        QStringList lines;
    };
    // A word wrap keeps the space on the first line; without word wrap only the first line stays
    // and the rest is dropped; text without spaces breaks between characters, seven into 3, 3 and
    // 1; CR LF starts a new line; auto size ignores a width of 1; empty text gives one empty line.
    const TCase cases[] = {
        {QStringLiteral("hello world"), hello + 0.1, true, false, {QStringLiteral("hello "), QStringLiteral("world")}},
        {QStringLiteral("hello world"), 1000, true, false, {QStringLiteral("hello world")}},
        {QStringLiteral("hello world again"), hello + 0.1, false, false, {QStringLiteral("hello ")}},
        {QStringLiteral("图书馆管理系统"), three + 0.01, true, false, {QStringLiteral("图书馆"), QStringLiteral("管理系"), QStringLiteral("统")}},
        {QStringLiteral("图书馆管理系统"), three + 0.01, false, false, {QStringLiteral("图书馆")}},
        {QStringLiteral("a\r\nb"), 1000, true, false, {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("hello world"), 1, true, true, {QStringLiteral("hello world")}},
        {QString(), 10, true, false, {QString()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapText(c.text, f, c.width, c.wordWrap, c.autoSize), c.lines) << c.text.toStdString();
}

TEST(ReportRun, BandsGroupsSumsAndPageNumbers)
{
    QList<QVariantHash> rows;
    // The first 30 rows are of one kind and the last 20 of the other, each with a quantity of 2,
    // so the group sums are 60 and 40.
    for (int i = 0; i < 50; ++i)
        rows << QVariantHash{{QStringLiteral("Kind"), i < 30 ? QStringLiteral("甲") : QStringLiteral("乙")}, {QStringLiteral("Qty"), 2}};
    TRows data(rows);
    TReportDef def;
    def.name = QStringLiteral("test");
    TRptPrintable groupSum = TsQRExpr(QStringLiteral("Kind + ' ' + SUM(Qty)"), {0, 0, 100, 6});
    // Makes SUM start again from zero after each group footer prints, else the second group would
    // show 100.
    groupSum.resetAfterPrint = true;
    def.bands = {
        band(TRptBand::PageHeader, 10, {TsQRLabel(QStringLiteral("表头"), {0, 0, 100, 8})}),
        band(TRptBand::GroupHeader, 8, {TsQRExpr(QStringLiteral("'组 ' + Kind"), {0, 0, 100, 6})},
             QStringLiteral("Kind")),
        band(TRptBand::Detail, 10, {TsQRExpr(QStringLiteral("Qty"), {0, 0, 30, 6})}),
        band(TRptBand::GroupFooter, 8, {groupSum}),
        band(TRptBand::Summary, 8, {TsQRExpr(QStringLiteral("'共 ' + COUNT + ' 条'"), {0, 0, 100, 6})}),
        band(TRptBand::PageFooter, 8,
             {TsQRExpr(QStringLiteral("'第 ' + PAGENUM + '/' + PAGECOUNT + ' 页'"), {0, 0, 100, 6})}),
    };
    TPreparedReport report(def, &data);
    const QList<TReportPage> pages = allPages(report);
    // 297 - 40 margins - 8 footer - 10 header = 239 mm: 23 rows a page with the group bands.
    ASSERT_EQ(pages.size(), 3);
    QStringList all;
    for (int i = 0; i < pages.size(); ++i) {
        const QStringList t = pages[i].texts();
        EXPECT_EQ(t.first(), QStringLiteral("表头"));
        // The page footer's text is last on every page and already shows the count of 3 on page 1,
        // so the total is known before the first page is printed.
        EXPECT_EQ(t.last(), QStringLiteral("第 %1/3 页").arg(i + 1));
        all << t;
    }
    // Every detail prints its quantity "2", once per row, 50 in all across the pages.
    EXPECT_EQ(all.count(QStringLiteral("2")), 50);
    // A group footer reads the last record of its group; its sum restarts after it.
    EXPECT_TRUE(all.contains(QStringLiteral("甲 60"))) << all.join(u'|').toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("乙 40")));
    // The first group's header comes before the second's.
    EXPECT_EQ(all.indexOf(QStringLiteral("组 甲")) < all.indexOf(QStringLiteral("组 乙")), true);
    EXPECT_EQ(all.last(), QStringLiteral("第 3/3 页"));
    // The summary counts all 50 rows.
    EXPECT_TRUE(all.contains(QStringLiteral("共 50 条")));
}

TEST(ReportRun, PagesComeOneAtATime)
{
    // 200 identical rows under a 10 mm detail band and no other bands.
    QList<QVariantHash> rows(200, QVariantHash{{QStringLiteral("Code"), QStringLiteral("B1")}});
    TRows data(rows);
    TReportDef def;
    def.bands = {band(TRptBand::Detail, 10, {TsQRDBText(QStringLiteral("Code"), {0, 0, 30, 6})})};
    TPreparedReport report(def, &data);
    // ProduceNext makes a single page while more remain.
    ASSERT_TRUE(report.ProduceNext());
    EXPECT_EQ(report.PagesReady(), 1);
    EXPECT_FALSE(report.Finished());
    // The page size in millimetres, A4 upright.
    EXPECT_EQ(report.PageSizeMm(0), QSizeF(210, 297));
    // A preview that records the pages and wants no more after the second stops their making.
    const TPrintedPages some = RenderPictures(report, QSize(700, 1000), 96, [](const QList<QPicture>& so) { return so.size() < 2; });
    EXPECT_EQ(some.pages.size(), 2);
    EXPECT_TRUE(some.cancelled);
    // Recording stopped after two pages, and the report made at most one page past them.
    EXPECT_LE(report.PagesReady(), 3);
    // 200 rows at 25 a page make 8 pages.
    report.ProduceAll();
    EXPECT_TRUE(report.Finished());
    EXPECT_EQ(report.PagesReady(), 8);   // 25 rows of 10 mm on 257 mm

    TRecordingDevice device;
    // Rendering the finished report paints all 8 pages, turning a device page between them, with
    // 25 codes on the first.
    EXPECT_EQ(report.Render(&device, [&device] { device.newPage(); }), 8);
    EXPECT_EQ(device.pageCount(), 8);
    EXPECT_EQ(device.texts(0).count(QStringLiteral("B1")), 25);
}

TEST(ReportLabels, ThirtyLabelsFillASheetAcrossThenDown)
{
    TReportDef def;
    QString error;
    // PrintBar.rmf is a label template of 3 columns by 8 rows, 24 labels a sheet, so 30 records
    // fill one sheet and 6 labels of the next.
    ASSERT_TRUE(LoadReportTemplate(shipped("PrintBar.rmf"), &def, &error)) << error.toStdString();
    ASSERT_TRUE(def.labels.enabled);
    ASSERT_EQ(def.labels.columns, 3);
    ASSERT_EQ(def.labels.rows, 8);
    QList<QVariantHash> rows;
    for (int i = 0; i < 30; ++i)
        rows << QVariantHash{{QStringLiteral("Barcode"), QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0'))}};
    TRows data(rows);
    // The third argument gives the value for CorpName, found printed on the first sheet below.
    TPreparedReport report(def, &data, {{QStringLiteral("CorpName"), QStringLiteral("图书馆")}});
    const QList<TReportPage> pages = allPages(report);
    ASSERT_EQ(pages.size(), 2);
    QRectF barBox;
    // The bar code's box inside one label, added to each label's corner.
    for (const auto& p : def.bands[0].items)
        if (p.kind == TRptPrintable::Barcode)
            barBox = p.box;
    int n = 0;
    for (int page = 0; page < 2; ++page) {
        int onPage = 0;
        for (const TRptItem& it : pages[page].items) {
            if (it.kind != TRptItem::Bars)
                continue;
            // Labels run across then down, and the row count starts again on each sheet: label 4
            // is column 1, row 1, at x = 7.25 + 66.5 + the box's x and y = 12.9 + 33.9 + its y;
            // label 24 is back at column 0, row 0 on sheet two.
            const int col = n % 3, row = (n / 3) % 8;
            const QPointF expected(7.25 + col * (64 + 2.5) + barBox.x(), 12.9 + row * 33.9 + barBox.y());
            EXPECT_NEAR(it.box.x(), expected.x(), 0.1) << n;
            EXPECT_NEAR(it.box.y(), expected.y(), 0.1) << n;
            ++n;
            ++onPage;
        }
        // 24 bar codes on the first sheet, the other 6 on the second.
        EXPECT_EQ(onPage, page == 0 ? 24 : 6);
    }
    EXPECT_TRUE(pages[1].texts().contains(QStringLiteral("A030")));
    // At 4 pixels per millimetre, 840 by 1188 holds the 210 by 297 page.
    QImage sheet(840, 1188, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    PaintReportPage(painter, pages[0], 4);
    painter.end();
    // A picture of the sheet to look at; the test checks nothing in it.
    SaveLook(sheet, QStringLiteral("labels.png"));
    EXPECT_TRUE(pages[0].texts().contains(QStringLiteral("图书馆")));
}

TEST(ReportBarcode, AnEncodingErrorPrintsTheCodeAndTheReason)
{
    TReportDef def;
    // An EAN13 bar code fed "ABC", which it cannot encode.
    TRptPrintable code = TsQRExpr(QStringLiteral("Code"), {0, 0, 60, 20});
    code.kind = TRptPrintable::Barcode;
    code.symbology = QStringLiteral("EAN13");
    def.bands = {band(TRptBand::Detail, 20, {code})};
    TRows data({QVariantHash{{QStringLiteral("Code"), QStringLiteral("ABC")}}});
    TPreparedReport report(def, &data);
    const QList<TReportPage> pages = allPages(report);
    ASSERT_EQ(pages.size(), 1);
    const QString shown = pages[0].texts().join(QString());
    // The code prints followed by a space and the reason, so more than the four characters "ABC "
    // must show.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("ABC "))) << shown.toStdString();
    EXPECT_GT(shown.size(), 5);
}

// The list windows' templates print a value longer than its column whole, on more lines of a
// taller row whose cells all grow with it, framed alike.
TEST(ReportTemplates, ListTemplatesPrintLongValuesWholeOnTallerRows)
{
    // Appended to every plain field's value so it outruns its column.
    const QString tail = QStringLiteral("：马克思主义、列宁主义、毛泽东思想、邓小平理论与当代中国");
    for (const char* name : {"BookData.rmf", "BookDataPre.rmf", "BookPubData.rmf", "BookRejectData.rmf", "BookShortData.rmf",
                             "MagzData.rmf", "MagzOrderData.rmf", "MagzRejectData.rmf", "ReaderData.rmf", "ReadertypeData.rmf"}) {
        SCOPED_TRACE(name);
        TReportDef def;
        QString error;
        ASSERT_TRUE(LoadReportTemplate(shipped(name), &def, &error)) << error.toStdString();
        QVariantHash row;
        QStringList whole;   // the values that must print whole
        double designed = 0;
        // Builds one row from the detail band: a printable without a mask takes its own text as
        // the field name and gets that name plus the tail; a masked one gets 1234.5 and is not
        // checked.
        for (const TRptBand& b : def.bands) {
            if (b.kind != TRptBand::Detail)
                continue;
            // The designed height of the detail band, which the printed row must exceed.
            designed = b.height;
            for (const TRptPrintable& p : b.items) {
                if (p.mask.isEmpty()) {
                    row.insert(p.text, p.text + tail);
                    whole << p.text + tail;
                } else {
                    row.insert(p.text, 1234.5);
                }
            }
        }
        ASSERT_FALSE(whole.isEmpty());
        TRows data({row});
        TPreparedReport report(def, &data, {{QStringLiteral("CorpName"), QStringLiteral("城东图书馆")}});
        const QList<TReportPage> pages = allPages(report);
        ASSERT_EQ(pages.size(), 1);
        QList<double> heights;
        for (const QString& value : whole) {
            const TRptItem* cell = nullptr;
            // The cell whose lines join back into the whole value, proving nothing was cut; if
            // several match, the last is kept.
            for (const TRptItem& it : pages[0].items)
                if (it.kind == TRptItem::Text && it.lines.join(QString()) == value)
                    cell = &it;
            ASSERT_TRUE(cell) << value.toStdString();
            // Every line stands inside the cell.
            EXPECT_LE(cell->textTop + cell->lines.size() * cell->lineHeight, cell->box.height() + 1e-6);
            // Each line fits the cell's width less its left and right padding.
            for (const QString& line : cell->lines)
                EXPECT_LE(TextWidthMm(cell->font, line), cell->box.width() - cell->padLeft - cell->padRight + 1e-6);
            heights << cell->box.height();
        }
        // The row grew, and its cells with it.
        EXPECT_GT(heights.first(), designed);
        for (const double h : heights)
            EXPECT_NEAR(h, heights.first(), 1e-6);
        // A look at the page, at 150 per inch.
        QImage image(QSize(1240, 1754), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // 1240 by 1754 is the 210 by 297 mm page at 150 per inch: 210 × 150 / 25.4 ≈ 1240, and the
        // scale passed is pixels per millimetre.
        PaintReportPage(painter, pages[0], 150 / 25.4);
        painter.end();
        // Named after the template without its extension, as list_BookData.png for BookData.rmf.
        SaveLook(image, QStringLiteral("list_%1.png").arg(QString::fromLatin1(name).section(u'.', 0, 0)));
    }
}

TEST(ReportQrp, PagesSurviveTheFileAndDamageIsRefused)
{
    TReportDef def;
    QString error;
    ASSERT_TRUE(LoadReportTemplate(shipped("PrintBar.rmf"), &def, &error));
    TRows data({QVariantHash{{QStringLiteral("Barcode"), QStringLiteral("A001")}},
                QVariantHash{{QStringLiteral("Barcode"), QStringLiteral("A002")}}});
    TPreparedReport report(def, &data);
    const QList<TReportPage> pages = allPages(report);
    // Two labels' pages written to bytes and read back must give the same items.
    const QByteArray bytes = SaveQrp(pages);
    QList<TReportPage> back;
    ASSERT_TRUE(LoadQrp(bytes, &back, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), pages.size());
    EXPECT_EQ(back[0].items, pages[0].items);

    // Each copy is changed in one way; a refused load must start its reason with the message
    // paired with it.
    QByteArray wrongMagic = bytes;
    wrongMagic[0] = 'X';
    QByteArray future = bytes;
    future[11] = char(9);
    QByteArray longer = bytes;
    longer[19] = char(0x7f);
    const std::pair<QByteArray, const char*> damaged[] = {
        {wrongMagic, "不是报表文件"},
        {future, "报表文件的版本"},
        {bytes.left(bytes.size() - 3), "报表文件已损坏"},
        {longer, "报表文件已损坏"},
        {bytes + "x", "报表文件已损坏"},
        {QByteArray(), "不是报表文件"},
    };
    for (const auto& [b, message] : damaged) {
        // A failed load must leave the list it was given at its old size.
        QList<TReportPage> kept = back;
        EXPECT_FALSE(LoadQrp(b, &kept, &error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(message))) << error.toStdString();
        EXPECT_EQ(kept.size(), back.size());
    }
    // Any single damaged byte is read as damage or as a page, never as a crash.
    TReportDef small;
    small.bands = {band(TRptBand::Detail, 10, {TsQRLabel(QStringLiteral("第一页"), {0, 0, 30, 6})})};
    // A one-label page with no data source, small enough to damage every byte in turn.
    TPreparedReport one(small, nullptr);
    const QByteArray oneBytes = SaveQrp(allPages(one));
    for (int i = 0; i < oneBytes.size(); ++i) {
        QByteArray b = oneBytes;
        // XOR with 0xA5 always changes the byte; a load that fails must say why, and one that
        // succeeds is accepted.
        b[i] = char(b[i] ^ 0xA5);
        QList<TReportPage> read;
        QString why;
        if (!LoadQrp(b, &read, &why)) {
            EXPECT_FALSE(why.isEmpty()) << i;
        }
    }

    QTemporaryDir dir;
    // A file that is not there is refused with its name in the reason.
    EXPECT_FALSE(LoadQrpFile(dir.filePath(QStringLiteral("none.QRP")), &back, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("none.QRP")));
}

TEST(ReportRun, SubDetailsPrintTheirRowsAfterEachMasterRecord)
{
    // Two readers; the loans follow the reader under the master's cursor, as a detail dataset
    // follows its master.
    TRows master({{{QStringLiteral("Name"), QStringLiteral("张三")}}, {{QStringLiteral("Name"), QStringLiteral("李四")}}});
    // The sub-detail dataset: First rebuilds its rows from the master's current Name, giving two
    // loans to the first reader and none to the second.
    struct TLoans : TRptData {
        TRows* master = nullptr;
        std::unique_ptr<TRows> rows;
        QString Name() const override { return QStringLiteral("Loans"); }
        void First() override
        {
            QVariant name;
            master->FieldValue(QStringLiteral("Name"), &name);
            QList<QVariantHash> loans;
            if (name.toString() == QStringLiteral("张三"))
                loans = {{{QStringLiteral("Book"), QStringLiteral("书一")}, {QStringLiteral("Price"), 10}},
                         {{QStringLiteral("Book"), QStringLiteral("书二")}, {QStringLiteral("Price"), 5}}};
            rows = std::make_unique<TRows>(loans);
            rows->First();
        }
        void Next() override { rows->Next(); }
        void Prior() override { rows->Prior(); }
        // Before the first call to First there are no rows, which counts as at end.
        bool Eof() const override { return !rows || rows->Eof(); }
        bool FieldValue(const QString& f, QVariant* v) const override { return rows && rows->FieldValue(f, v); }
    } loans;
    loans.master = &master;

    TReportDef def;
    TRptBand subHeader = band(TRptBand::SubHeader, 6, {TsQRLabel(QStringLiteral("借阅"), {0, 0, 30, 6})});
    TRptBand subRows = band(TRptBand::SubDetail, 6, {TsQRExpr(QStringLiteral("Name + ':' + Book"), {0, 0, 60, 6})});
    TRptBand subFooter = band(TRptBand::SubFooter, 6, {TsQRExpr(QStringLiteral("'合计 ' + SUM(Price)"), {0, 0, 60, 6})});
    // These bands read the dataset whose Name is Loans, the one passed to the report below.
    for (TRptBand* b : {&subHeader, &subRows, &subFooter})
        b->dataName = QStringLiteral("Loans");
    def.bands = {band(TRptBand::Detail, 8, {TsQRDBText(QStringLiteral("Name"), {0, 0, 30, 6})}), subHeader,
                 subRows, subFooter,
                 band(TRptBand::Summary, 6, {TsQRExpr(QStringLiteral("'读者 ' + COUNT"), {0, 0, 30, 6})})};
    // The fourth argument lists the datasets that sub-detail bands can name.
    TPreparedReport report(def, &master, {}, {&loans});
    const QList<TReportPage> pages = allPages(report);
    // One page: the first reader, the loans header, two loans and their sum of 10 + 5 = 15, then
    // the second reader and the count.
    ASSERT_EQ(pages.size(), 1);
    // A reader without loans prints no sub-detail header or footer; the count is of readers.
    EXPECT_EQ(pages[0].texts(), (QStringList{QStringLiteral("张三"), QStringLiteral("借阅"), QStringLiteral("张三:书一"),
                                             QStringLiteral("张三:书二"), QStringLiteral("合计 15"), QStringLiteral("李四"),
                                             QStringLiteral("读者 2")}));
}

TEST(ReportRun, ConditionalBandsAndTheirChildren)
{
    QList<QVariantHash> rows;
    // Rows 1 to 60; Even is true for 30 of them.
    for (int i = 1; i <= 60; ++i)
        rows << QVariantHash{{QStringLiteral("No"), i}, {QStringLiteral("Even"), i % 2 == 0}};
    TRows data(rows);
    TReportDef def;
    TRptBand continued = band(TRptBand::Child, 6, {TsQRLabel(QStringLiteral("(续)"), {0, 0, 30, 6})});
    // This child band comes after the page header and prints only from page 2 on.
    continued.printIf = QStringLiteral("PAGENUM > 1");
    TRptBand even = band(TRptBand::Detail, 10, {TsQRExpr(QStringLiteral("No"), {0, 0, 30, 6})});
    // The detail prints for even rows only; odd rows produce nothing.
    even.printIf = QStringLiteral("Even");
    TRptBand note = band(TRptBand::Child, 5, {TsQRExpr(QStringLiteral("'注 ' + No"), {0, 0, 30, 5})});
    // This child comes after the detail and prints once, after row 10.
    note.printIf = QStringLiteral("No = 10");
    def.bands = {band(TRptBand::PageHeader, 8, {TsQRLabel(QStringLiteral("表头"), {0, 0, 30, 6})}), continued, even, note,
                 band(TRptBand::Summary, 6, {TsQRExpr(QStringLiteral("'共 ' + COUNT"), {0, 0, 30, 6})})};
    TPreparedReport report(def, &data);
    const QList<TReportPage> pages = allPages(report);
    // 257 mm a page less 8 of header: 24 even rows and the 5 mm note; then "(续)" and the other 6.
    ASSERT_EQ(pages.size(), 2);
    // 24 even rows of 10 mm and the 5 mm note take 245 of the 249 mm left under the header; a 25th
    // row would need 255.
    EXPECT_FALSE(pages[0].texts().contains(QStringLiteral("(续)")));
    // On page 2 the continued line comes right after the header.
    EXPECT_EQ(pages[1].texts().value(1), QStringLiteral("(续)"));
    QStringList all = pages[0].texts() + pages[1].texts();
    // No odd number prints, so "1" is absent; the last even row, 60, is there.
    EXPECT_FALSE(all.contains(QStringLiteral("1")));
    EXPECT_TRUE(all.contains(QStringLiteral("60")));
    // The note comes right after the row whose number is 10.
    EXPECT_EQ(all.indexOf(QStringLiteral("注 10")), all.indexOf(QStringLiteral("10")) + 1);
    EXPECT_EQ(all.last(), QStringLiteral("共 30"));   // only the rows printed count
}

// A printable's colours (ARGB, a transparent ground for none) and its picture's file reach the
// page as the painter takes them; a picture that does not decode prints nothing but its frame.
TEST(ReportRun, ColoursAndPicturesReachThePage)
{
    QImage picture(QSize(4, 2), QImage::Format_ARGB32);
    // An opaque colour filled into a 4 by 2 picture, encoded to PNG bytes inside the block.
    picture.fill(QColor(10, 20, 30));
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    TRptPrintable plain = TsQRLabel(QStringLiteral("黑字"), {0, 0, 30, 6});
    TRptPrintable shaded = TsQRLabel(QStringLiteral("红底"), {0, 6, 30, 6});
    // Colours are ARGB numbers: 0xFF0000FF is opaque blue, 0x80FF0000 red at alpha 0x80.
    shaded.color = 0xFF0000FF;
    shaded.background = 0x80FF0000;
    TRptPrintable image;
    image.kind = TRptPrintable::Image;
    image.box = {40, 0, 20, 10};
    image.image = png;
    TRptPrintable broken = image;
    // Bytes that decode to no picture.
    broken.image = "not a picture";
    TRptPrintable code = TsQRExpr(QStringLiteral("'A001'"), {0, 20, 50, 15});
    code.kind = TRptPrintable::Barcode;
    // Opaque green, 0, 128, 0, which both the bars and their text take.
    code.color = 0xFF008000;
    TReportDef def;
    def.bands = {band(TRptBand::Detail, 40, {plain, shaded, image, broken, code})};
    TPreparedReport report(def, nullptr);
    const QList<TReportPage> pages = allPages(report);
    ASSERT_EQ(pages.size(), 1);
    const QList<TRptItem>& items = pages[0].items;
    ASSERT_EQ(items.size(), 6);   // the bar code's bars and its text
    // Items follow the printables' order: the two labels, the two images, then the bars and the
    // code's text; a label without colours prints black on no ground.
    EXPECT_EQ(items[0].color, QColor(Qt::black));
    EXPECT_FALSE(items[0].background.isValid());
    EXPECT_EQ(items[1].color, QColor(0, 0, 255));
    EXPECT_EQ(items[1].background, QColor(255, 0, 0, 0x80));
    EXPECT_EQ(items[2].kind, TRptItem::Image);
    EXPECT_EQ(items[2].image.size(), QSize(4, 2));
    EXPECT_EQ(items[2].image.pixelColor(3, 1), QColor(10, 20, 30));
    // The broken picture leaves an item with a null image.
    EXPECT_TRUE(items[3].image.isNull());
    EXPECT_EQ(items[4].kind, TRptItem::Bars);
    EXPECT_EQ(items[4].color, QColor(0, 128, 0));
    EXPECT_FALSE(items[4].background.isValid());
    EXPECT_EQ(items[5].color, QColor(0, 128, 0));
    EXPECT_EQ(items[5].lines, QStringList{QStringLiteral("A001")});
}

TEST(ReportPreview, SavesAReportFileAndOpensItAgain)
{
    TScriptedSeam seam;
    QList<QVariantHash> rows;
    for (int i = 1; i <= 60; ++i)
        rows.append({{QStringLiteral("Code"), QStringLiteral("B%1").arg(i)}});
    TRows data(rows);
    TReportDef def;
    def.bands = {band(TRptBand::Detail, 10, {TsQRDBText(QStringLiteral("Code"), {0, 0, 30, 6})})};
    // 60 codes at 25 to a page make 3 pages.
    TPreparedReport report(def, &data);
    TfrmNetScapePreview preview(report);
    preview.show();
    preview.Generate();
    ASSERT_EQ(preview.PageCount(), 3);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("books.QRP"));
    // Saved as .QRP through the scripted file name, with no message.
    seam.fileNames.push_back(file);
    preview.btnSave->click();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(seam.shown.isEmpty());

    // Opened in the preview of another document: the saved pages take its place.
    TReportDef other;
    other.bands = {band(TRptBand::Detail, 10, {TsQRLabel(QStringLiteral("别的"), {0, 0, 30, 6})})};
    TPreparedReport otherReport(other, nullptr);
    // A preview of another report, whose pages the opened file replaces.
    TfrmNetScapePreview second(otherReport);
    second.show();
    second.Generate();
    // ToolButton1 opens a saved file; it must be enabled once the pages are made.
    ASSERT_TRUE(second.ToolButton1->isEnabled());
    seam.fileNames.push_back(file);
    second.ToolButton1->click();
    EXPECT_EQ(second.PageCount(), 3);
    // The caption names the opened file and its page count instead of the report.
    EXPECT_EQ(second.windowTitle(), QStringLiteral("查看已保存文件 - books.QRP - 共 3 页"));
    // The preview's document is now a prepared report holding the saved pages, text for text.
    const auto* opened = dynamic_cast<const TPreparedReport*>(&second.Document());
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->Pages().size(), report.Pages().size());
    for (int i = 0; i < report.Pages().size(); ++i)
        EXPECT_EQ(opened->Pages()[i].texts(), report.Pages()[i].texts()) << i;

    // A damaged file is named, and the pages shown stay.
    const QString damaged = dir.filePath(QStringLiteral("damaged.QRP"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a report");
    f.close();
    seam.fileNames.push_back(damaged);
    second.ToolButton1->click();
    // One message naming the damaged file; the three opened pages stay.
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_TRUE(seam.shown[0].text.contains(QStringLiteral("damaged.QRP"))) << seam.shown[0].text.toStdString();
    EXPECT_EQ(second.PageCount(), 3);
}

namespace {
// A report of 60 codes, three pages, in a preview already made.
struct TCodesPreview {
    // Members are built in order, the data and definition before the report that reads them and
    // the preview that shows it; unique pointers let the report and preview be made in the body
    // once the definition is filled, and, declared last, the preview is destroyed first, before
    // the report it refers to.
    TRows data;
    TReportDef def;
    std::unique_ptr<TPreparedReport> report;
    std::unique_ptr<TfrmNetScapePreview> preview;

    TCodesPreview() : data(codeRows())
    {
        def.name = QStringLiteral("书标");
        def.bands = {band(TRptBand::Detail, 10, {TsQRDBText(QStringLiteral("Code"), {0, 0, 30, 6})})};
        report = std::make_unique<TPreparedReport>(def, &data);
        preview = std::make_unique<TfrmNetScapePreview>(*report);
        preview->show();
        preview->Generate();
    }
    // Static so it can fill the data member in the initialiser list, before the body runs.
    static QList<QVariantHash> codeRows()
    {
        QList<QVariantHash> rows;
        for (int i = 1; i <= 60; ++i)
            rows.append({{QStringLiteral("Code"), QStringLiteral("B%1").arg(i)}});
        return rows;
    }
};

// The first bytes of a file, or nothing when it cannot be opened.
QByteArray head(const QString& path, int bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}
} // namespace

namespace {
// What a saved file is, by its first bytes: "PDF", "QRP", "HTML", "text" (the list's framed
// cells) or "none".
QString formatOf(const QString& path)
{
    // A file that cannot be opened reads as none, one matching no test as unknown; the report
    // format is known by the first four bytes an empty save writes, and the text copy by a framed
    // cell starting B1 once decoded from GB18030.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("none");
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("%PDF-"))
        return QStringLiteral("PDF");
    if (bytes.startsWith(SaveQrp({}).left(4)))
        return QStringLiteral("QRP");
    if (bytes.startsWith("<!DOCTYPE html>"))
        return QStringLiteral("HTML");
    if (QString(QStringDecoder("GB18030").decode(bytes)).contains(QStringLiteral("│B1")))
        return QStringLiteral("text");
    return QStringLiteral("unknown");
}

mode_t modeOf(const QString& path)
{
    // Only the permission bits, as 0600; 0 when stat fails.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}
} // namespace

// The name typed decides the format when it ends in the extension of one (.QRP, .pdf, .txt,
// .htm, .html, in any letter case), whatever the filter; only a name without one takes the
// filter's format and extension. A format the document has not is refused in a message and
// nothing is written. Every file is its owner's only.
TEST(ReportPreview, ANameWithAKnownExtensionIsSavedInThatFormatElseTheFiltersWithItsExtension)
{
    TScriptedSeam seam;
    TCodesPreview report;
    ASSERT_EQ(report.preview->PageCount(), 3);
    // A list through the print grid: a text copy, no report file.
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("Code"), ftString, 6);
    t.Open();
    t.FieldByName(QStringLiteral("Code"))->SetDisplayLabel(QStringLiteral("编号"));
    for (int i = 1; i <= 3; ++i)
        t.AppendRecord({QStringLiteral("B%1").arg(i)});
    TVXPrintGrid grid;
    grid.SetDataSet(&t);
    grid.GridFootExpr.clear();
    TfrmNetScapePreview list(grid);
    list.show();
    list.Generate();

    QTemporaryDir dir;
    // With a mask of 022 a file made with the default 0666 would come out 0644, so finding 0600
    // shows the save sets the mode itself; the guard puts the old mask back.
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    const QString pdf = QStringLiteral("PDF 文件 (*.pdf)");
    const QString qrp = QStringLiteral("报表文件 (*.QRP)");
    const QString txt = QStringLiteral("文本文件 (*.txt)");
    const QString htm = QStringLiteral("网页文件 (*.htm)");
    const QString none;   // the dialog does not tell its filter
    const QString noText = QStringLiteral("此报表不能保存为文本文件，请选择其他文件类型。");
    const QString noQrp = QStringLiteral("此报表不能保存为报表文件，请选择其他文件类型。");
    // "v1.2" with the PDF filter becomes v1.2.pdf, as .2 is no known extension; "list3.TXT" with
    // the web filter stays text, as a typed extension wins in any case; a typed .txt on the report
    // or .QRP on the list is refused.
    const struct {
        bool isReport;   // the report's preview, else the list's
        QString typed;
        QString filter;
        QString written;   // empty: nothing
        QString format;
        QString told;
    } cases[] = {
        {true, QStringLiteral("cards.pdf"), qrp, QStringLiteral("cards.pdf"), QStringLiteral("PDF"), {}},
        {true, QStringLiteral("caps.PDF"), qrp, QStringLiteral("caps.PDF"), QStringLiteral("PDF"), {}},
        {true, QStringLiteral("spine"), pdf, QStringLiteral("spine.pdf"), QStringLiteral("PDF"), {}},
        {true, QStringLiteral("upper.PDF"), pdf, QStringLiteral("upper.PDF"), QStringLiteral("PDF"), {}},
        {true, QStringLiteral("v1.2"), pdf, QStringLiteral("v1.2.pdf"), QStringLiteral("PDF"), {}},
        {true, QStringLiteral("spine"), qrp, QStringLiteral("spine.QRP"), QStringLiteral("QRP"), {}},
        {true, QStringLiteral("lower.qrp"), pdf, QStringLiteral("lower.qrp"), QStringLiteral("QRP"), {}},
        {true, QStringLiteral("page.htm"), qrp, QStringLiteral("page.htm"), QStringLiteral("HTML"), {}},
        {true, QStringLiteral("page2.HTML"), pdf, QStringLiteral("page2.HTML"), QStringLiteral("HTML"), {}},
        {true, QStringLiteral("web"), htm, QStringLiteral("web.htm"), QStringLiteral("HTML"), {}},
        {true, QStringLiteral("named.pdf"), none, QStringLiteral("named.pdf"), QStringLiteral("PDF"), {}},
        {true, QStringLiteral("named.QRP"), none, QStringLiteral("named.QRP"), QStringLiteral("QRP"), {}},
        {true, QStringLiteral("plain"), none, QStringLiteral("plain.pdf"), QStringLiteral("PDF"), {}},
        {true, QStringLiteral("codes.txt"), qrp, {}, {}, noText},
        {false, QStringLiteral("list.txt"), pdf, QStringLiteral("list.txt"), QStringLiteral("text"), {}},
        {false, QStringLiteral("list2"), txt, QStringLiteral("list2.txt"), QStringLiteral("text"), {}},
        {false, QStringLiteral("list3.TXT"), htm, QStringLiteral("list3.TXT"), QStringLiteral("text"), {}},
        {false, QStringLiteral("list.pdf"), txt, QStringLiteral("list.pdf"), QStringLiteral("PDF"), {}},
        {false, QStringLiteral("list.htm"), txt, QStringLiteral("list.htm"), QStringLiteral("HTML"), {}},
        {false, QStringLiteral("list.QRP"), pdf, {}, {}, noQrp},
    };
    QStringList written;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.typed + QStringLiteral(" / ") + c.filter).toStdString());
        seam.clear();
        seam.fileNames.push_back(dir.filePath(c.typed));
        // A filter is queued only when the case has one; otherwise the seam reports none.
        if (!c.filter.isEmpty())
            seam.fileFilters.push_back(c.filter);
        QTest::mouseClick(c.isReport ? report.preview->btnSave : list.btnSave, Qt::LeftButton);
        // The save must have taken the queued filter.
        EXPECT_TRUE(seam.fileFilters.empty());
        if (c.written.isEmpty()) {
            // A refused format shows exactly the one message and the loop moves on; the listing at
            // the end shows nothing was written.
            EXPECT_EQ(seam.texts(), QStringList{c.told});
            continue;
        }
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
        EXPECT_EQ(formatOf(dir.filePath(c.written)), c.format);
        // Readable and writable by the owner only.
        EXPECT_EQ(modeOf(dir.filePath(c.written)), 0600u);
        written << c.written;
    }
    // The report's dialog offers the report file first, then PDF and the web page; the list's
    // PDF, its text copy and the web page.
    seam.clear();
    // An empty name ends each dialog without a file; the two clicks serve only to record the
    // filters offered.
    seam.fileNames.push_back(QString());
    QTest::mouseClick(report.preview->btnSave, Qt::LeftButton);
    seam.fileNames.push_back(QString());
    QTest::mouseClick(list.btnSave, Qt::LeftButton);
    ASSERT_EQ(seam.fileRequests.size(), 2);
    EXPECT_EQ(seam.fileRequests[0].filter, qrp + QStringLiteral(";;") + pdf + QStringLiteral(";;") + htm);
    EXPECT_EQ(seam.fileRequests[1].filter, pdf + QStringLiteral(";;") + txt + QStringLiteral(";;") + htm);
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    written.sort();
    // The folder holds exactly the files the cases wrote, so no refused save left one.
    EXPECT_EQ(files, written);
}

// "打开" takes any name typed: a missing file is told in the program's own message, and the
// pages shown stay.
TEST(ReportPreview, OpeningAMissingFileSaysSoAndKeepsThePages)
{
    TScriptedSeam seam;
    // Three pages already made, under the title the report's name gives.
    TCodesPreview p;
    QTemporaryDir dir;
    seam.fileNames.push_back(dir.filePath(QStringLiteral("none.QRP")));
    QTest::mouseClick(p.preview->ToolButton1, Qt::LeftButton);
    ASSERT_EQ(seam.fileRequests.size(), 1);
    // The open request does not insist the file exists, so the program's own message is what tells
    // of it.
    EXPECT_FALSE(seam.fileRequests[0].mustExist);
    EXPECT_EQ(seam.fileRequests[0].caption, QStringLiteral("打开报表"));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("文件不存在！")});
    // The pages and title are those from before the failed open.
    EXPECT_EQ(p.preview->PageCount(), 3);
    EXPECT_EQ(p.preview->windowTitle(), QStringLiteral("书标 - 共 3 页"));
}

// Through Qt's own file dialogs (not the desktop's), driven by keys: the PDF filter chosen and
// "spine" typed write spine.pdf; a missing file typed into the open dialog gets the program's
// message, a saved report opens with its name in the caption.
TEST(ReportPreview, QtsFileDialogsGiveTheFilterChosenAndTakeAnyNameToOpen)
{
    // Qt's own dialogs have the named child widgets the steps below look up; the guard turns the
    // setting back off.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto native = qScopeGuard([] { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); });
    TCodesPreview p;
    QTemporaryDir dir;
    // Types a full path into the dialog's name field and presses Return to accept it.
    auto typeName = [](QFileDialog* d, const QString& name) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };

    QStringList offered;
    QString chosen;
    {
        TModalScript script;
        // Runs on the save dialog once it opens: keeps the filters offered, moves one down from
        // the first with the Down key and types a name with no extension.
        script.then<QFileDialog>([&](QFileDialog* d) {
            offered = d->nameFilters();
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_TRUE(types);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down);
            chosen = d->selectedNameFilter();
            typeName(d, dir.filePath(QStringLiteral("spine")));
        });
        QTest::mouseClick(p.preview->btnSave, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("报表文件 (*.QRP)"), QStringLiteral("PDF 文件 (*.pdf)"),
                                    QStringLiteral("网页文件 (*.htm)")}));
    // Down from the report filter lands on PDF.
    EXPECT_EQ(chosen, QStringLiteral("PDF 文件 (*.pdf)"));
    EXPECT_EQ(head(dir.filePath(QStringLiteral("spine.pdf")), 5), QByteArray("%PDF-"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("spine.QRP"))));
    // The name got the PDF extension and nothing else was written.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("spine"))));

    QString told;
    {
        TModalScript script;
        // The open dialog takes a name of a file that is not there, then the message box that
        // follows is read and closed with Return.
        script.then<QFileDialog>([&](QFileDialog* d) { typeName(d, dir.filePath(QStringLiteral("none.QRP"))); })
            .then<QMessageBox>([&](QMessageBox* box) {
                told = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            });
        QTest::mouseClick(p.preview->ToolButton1, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
    }
    EXPECT_EQ(told, QStringLiteral("文件不存在！"));
    // The caption is still the report's own.
    EXPECT_EQ(p.preview->windowTitle(), QStringLiteral("书标 - 共 3 页"));

    QString error;
    // Writes the report's pages to a file directly, for the open dialog to load.
    ASSERT_TRUE(SaveQrpFile(p.report->Pages(), dir.filePath(QStringLiteral("books.QRP")), &error)) << error.toStdString();
    {
        TModalScript script;
        script.then<QFileDialog>([&](QFileDialog* d) { typeName(d, dir.filePath(QStringLiteral("books.QRP"))); });
        QTest::mouseClick(p.preview->ToolButton1, Qt::LeftButton);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
    }
    // The opened file's name and its 3 pages now stand in the caption.
    EXPECT_EQ(p.preview->windowTitle(), QStringLiteral("查看已保存文件 - books.QRP - 共 3 页"));
    // A picture of the preview to look at; nothing in it is checked.
    SaveLook(*p.preview, QStringLiteral("preview_opened.png"));
}
