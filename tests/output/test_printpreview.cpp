// The preview window, the print dialog and the progress window: pages recorded once and
// painted again in any order; ranges, copies and collation as one page sequence.

#include "FileSizeLimit.h"
#include "RecordingDevice.h"
#include "ScriptedSeam.h"
#include "uPrintSeam.h"
#include "uVXQrprogress.h"
#include "uVXRptPrev.h"
#include "uVXPrintGrid.h"
#include "uVXRrtPrDlg.h"
#include "uVxMemTable.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringDecoder>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Pages that say "Page n", one text each.
class TPagesDoc : public TPrintDocument {
public:
    explicit TPagesDoc(int pages) : m_pages(pages) {}
    QString DocumentName() const override { return u"测试"_s; }
    QMarginsF PageMargins() const override { return {10, 10, 10, 10}; }
    // Opens one painter on the device for all pages and calls newPage only between pages, so three
    // pages make two calls; each page gets a 100 by 40 frame and its text at (20, 40) in the
    // device's own units, and the return is the page count.
    int Render(QPaintDevice* device, const std::function<void()>& newPage) const override
    {
        QPainter p(device);
        for (int n = 1; n <= m_pages; ++n) {
            if (n > 1)
                newPage();
            p.drawRect(10, 10, 100, 40);
            p.drawText(20, 40, u"Page %1"_s.arg(n));
        }
        return m_pages;
    }

private:
    // How many pages Render paints; zero paints none and returns 0.
    int m_pages;
};

// Replays the recorded pages in the order the sequence names onto a recording device of the pages'
// size at resolution 192, adding a device page whenever PaintPages asks for one, and returns one
// string per device page: that page's texts joined by commas.
QStringList paintedTexts(const TPrintedPages& pages, const QList<int>& sequence)
{
    TRecordingDevice device(pages.pageSize, 192);
    PaintPages(pages, sequence, &device, [&device] { device.newPage(); });
    QStringList out;
    for (int p = 0; p < device.pageCount(); ++p)
        out << device.texts(p).join(u',');
    return out;
}
} // namespace

// PageSequence takes page count, from, to, copies and collation; the cases show that 0 to 0 means
// every page, a range past the end is cut at the last page (8 to 12 of 10 gives 8, 9, 10), a
// reversed range or zero copies gives nothing, and collated copies repeat the whole range while
// uncollated ones repeat each page.
TEST(PrintPages, RangeCopiesAndCollationMakeOneSequence)
{
    const struct {
        int pages, from, to, copies;
        bool collate;
        QList<int> sequence;
    } cases[] = {
        {10, 3, 4, 2, false, {3, 3, 4, 4}},
        {10, 3, 4, 2, true, {3, 4, 3, 4}},
        {3, 0, 0, 1, true, {1, 2, 3}},
        {3, 0, 0, 2, false, {1, 1, 2, 2, 3, 3}},
        {10, 8, 12, 1, true, {8, 9, 10}},
        {10, 5, 4, 1, true, {}},
        {10, 1, 2, 0, true, {}},
    };
    // The failure message names the case, as in "3-4 x2 collated", since the cases carry no names.
    for (const auto& c : cases)
        EXPECT_EQ(PageSequence(c.pages, c.from, c.to, c.copies, c.collate), c.sequence)
            << c.from << "-" << c.to << " x" << c.copies << (c.collate ? " collated" : "");
}

TEST(PrintPages, RecordedPagesPaintAgainInAnyOrderAndScale)
{
    const TPagesDoc doc(3);
    // Records each page of the three-page document as a picture for a 700 by 1000 page at 96 per
    // inch.
    const TPrintedPages pages = RenderPictures(doc, QSize(700, 1000), 96);
    ASSERT_EQ(pages.pages.size(), 3);
    EXPECT_FALSE(pages.cancelled);
    // A sequence may repeat and reorder pages: page 3 twice, then page 1.
    EXPECT_EQ(paintedTexts(pages, {3, 3, 1}), (QStringList{u"Page 3"_s, u"Page 3"_s, u"Page 1"_s}));
    // On a device of twice the resolution the text stands twice as far in.
    TRecordingDevice device(QSize(1400, 2000), 192);
    // Only page 2 is painted, so the new-page callback is never needed and does nothing.
    PaintPages(pages, {2}, &device, [] {});
    ASSERT_EQ(device.items(0).size(), 1);
    // Drawn at (20, 40) at 96 per inch, the text lands near (40, 80) on the 192 device.
    EXPECT_NEAR(device.items(0)[0].pos.x(), 40, 1.0);
    EXPECT_NEAR(device.items(0)[0].pos.y(), 80, 1.0);

    // The recording stops when asked to.
    const TPrintedPages some = RenderPictures(doc, QSize(700, 1000), 96, [](const QList<QPicture>& so) { return so.size() < 2; });
    // The predicate sees the pictures made so far and returns false once there are two, so two of
    // the three pages are kept and the result is flagged cancelled.
    EXPECT_EQ(some.pages.size(), 2);
    EXPECT_TRUE(some.cancelled);
}

TEST(PrintDialog, RangeFieldsCopiesAndCollation)
{
    TScriptedSeam seam;
    // Five pages: the range opens as every page, 1 to 5, and copies run from 1 to 50.
    TRptPrintForm form(5, 4);
    form.show();
    EXPECT_EQ(form.windowTitle(), u"打印..."_s);
    EXPECT_TRUE(form.RB1->isChecked());
    EXPECT_EQ(form.FromEdt->text(), u"1"_s);
    EXPECT_EQ(form.ToEdt->text(), u"5"_s);
    EXPECT_EQ(form.E1->minimum(), 1);
    EXPECT_EQ(form.E1->maximum(), 50);

    // A letter empties the field at once and the range is chosen.
    form.FromEdt->setFocus();
    form.FromEdt->selectAll();
    // Select-all first so the typed keys replace the "1" rather than add to it.
    QTest::keyClicks(form.FromEdt, u"2a"_s);
    EXPECT_EQ(form.FromEdt->text(), QString());
    EXPECT_TRUE(form.RB3->isChecked());

    const struct {
        const char* what;
        QRadioButton* range;
        const char* from;
        const char* to;
        int copies;
        bool collate;
        bool accepted;
        QList<int> sequence;
    } cases[] = {
        {"pages 2 to 3, two copies apart", form.RB3, "2", "3", 2, false, true, {2, 2, 3, 3}},
        {"pages 2 to 3, two collated copies", form.RB3, "2", "3", 2, true, true, {2, 3, 2, 3}},
        {"the current page", form.RB2, "1", "5", 1, false, true, {4}},
        {"every page, uncollated", form.RB1, "1", "5", 2, false, true, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
        {"from above to", form.RB3, "3", "2", 1, false, false, {}},
        {"past the end", form.RB3, "3", "9", 1, false, false, {}},
    };
    for (const auto& c : cases) {
        seam.clear();
        // Clearing the result keeps an acceptance from the case before from passing for this one.
        form.setResult(0);
        c.range->setChecked(true);
        form.FromEdt->setText(QString::fromUtf8(c.from));
        form.ToEdt->setText(QString::fromUtf8(c.to));
        form.E1->setValue(c.copies);
        form.chkCollate->setChecked(c.collate);
        form.Button1->click();
        // A case is accepted exactly when no message was shown; the two refused ranges, 3 to 2 and
        // 3 to 9 of five pages, each draw a message, so unlike PageSequence, which cuts 8 to 12
        // down to 10, the dialog refuses a range past the last page.
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.what;
        EXPECT_EQ(seam.shown.isEmpty(), c.accepted) << c.what;
        if (c.accepted) {
            // Sequence takes the page count and the current page; with the second choice it gives
            // just page 4 whatever the fields hold.
            EXPECT_EQ(form.Sequence(5, 4), c.sequence) << c.what;
        }
        // Shown again so each case clicks on a visible dialog, even after an accepted one.
        form.show();
    }
}

TEST(PrintPreview, PagesKeysZoomAndStop)
{
    TScriptedSeam seam;
    const TPagesDoc doc(3);
    TfrmNetScapePreview preview(doc);
    preview.show();
    // Makes every page before the checks; the caption then carries the document name and the count
    // of 3.
    preview.Generate();
    EXPECT_EQ(preview.windowTitle(), u"测试 - 共 3 页"_s);
    EXPECT_EQ(preview.StatusText(), u" 预览处理完成"_s);
    EXPECT_EQ(preview.btnClose->text(), u"退出"_s);
    EXPECT_TRUE(preview.btnPageWidth->isChecked());

    const struct {
        Qt::Key key;
        int page;
    } steps[] = {{Qt::Key_PageDown, 2}, {Qt::Key_End, 3}, {Qt::Key_PageDown, 3}, {Qt::Key_PageUp, 2}, {Qt::Key_Home, 1}};
    // From page 1: PageDown to 2, End to 3, PageDown on the last page stays on 3, PageUp to 2,
    // Home back to 1.
    for (const auto& s : steps) {
        QTest::keyClick(&preview, s.key);
        EXPECT_EQ(preview.PageNumber(), s.page) << s.key;
        EXPECT_EQ(preview.Panel1->text(), u"    第 %1 页 / 共 3 页"_s.arg(s.page));
        // The first and previous buttons work only past page 1, the next and last buttons only
        // before page 3.
        EXPECT_EQ(preview.btnTop->isEnabled(), s.page > 1);
        EXPECT_EQ(preview.btnPrevPage->isEnabled(), s.page > 1);
        EXPECT_EQ(preview.btnNextPage->isEnabled(), s.page < 3);
        EXPECT_EQ(preview.btnLast->isEnabled(), s.page < 3);
    }
    preview.btn100->click();
    EXPECT_EQ(preview.Zoom(), 100);
    preview.ProcMenu->actions().at(4)->trigger();   // 50%
    EXPECT_EQ(preview.Zoom(), 50);
    // A menu zoom drops the check from the 100% button.
    EXPECT_FALSE(preview.btn100->isChecked());
    preview.btnOnePage->click();
    // Fitting a whole page in the window zooms below 100 here.
    EXPECT_LT(preview.Zoom(), 100);

    // "保存" writes a PDF of the pages.
    QTemporaryDir dir;
    // The scripted seam answers the next file request with this name, so the save runs without a
    // dialog.
    seam.fileNames.push_back(dir.filePath(u"p.pdf"_s));
    preview.btnSave->click();
    QFile pdf(dir.filePath(u"p.pdf"_s));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));

    QTest::keyClick(&preview, Qt::Key_Escape);
    // Escape closes the preview.
    EXPECT_FALSE(preview.isVisible());

    // "停止" while the pages are being made keeps those made so far.
    const TPagesDoc many(50);
    TfrmNetScapePreview stopped(many);
    stopped.show();
    // A zero-delay timer fires only once the event loop runs, which happens inside Generate while
    // pages are still being made; by then only page 1 exists and the close button reads stop, and
    // clicking it ends the run.
    QTimer::singleShot(0, stopped.btnClose, [&stopped] {
        EXPECT_EQ(stopped.btnClose->text(), u"停止"_s);
        EXPECT_EQ(stopped.PageNumber(), 1);
        stopped.btnClose->click();
    });
    stopped.Generate();
    // Generate returns with the one page made, the status telling of the user's stop, the button
    // back to its exit text and the window still open.
    EXPECT_EQ(stopped.PageCount(), 1);
    EXPECT_EQ(stopped.StatusText(), u" 用户终止"_s);
    EXPECT_EQ(stopped.btnClose->text(), u"退出"_s);
    EXPECT_TRUE(stopped.isVisible());
    // Stopping shows no message.
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST(PrintProgress, PrintsTheSequenceAndCancelAborts)
{
    QTemporaryDir dir;
    const TPagesDoc doc(4);
    const TPrintedPages pages = RenderPictures(doc, QSize(700, 1000), 96);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"out.pdf"_s));
    // Prints pages 1 to 4 to a PDF file and returns true; the file is checked only for being
    // non-empty.
    EXPECT_TRUE(PrintReportWithProgress(pages, {1, 2, 3, 4}, &printer));
    EXPECT_GT(QFile(dir.filePath(u"out.pdf"_s)).size(), 0);

    QPrinter second;
    second.setOutputFormat(QPrinter::PdfFormat);
    second.setOutputFileName(dir.filePath(u"cancelled.pdf"_s));
    QString caption;
    // Fires once the printing lets events run, finds the visible progress window among the
    // top-level widgets, keeps its caption and cancel text, and clicks cancel, which makes the
    // print return false.
    QTimer::singleShot(0, [&caption] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TPrintProgressForm*>(w); form && form->isVisible()) {
                caption = form->windowTitle() + u'|' + form->CancelButton->text();
                form->CancelButton->click();
            }
    });
    EXPECT_FALSE(PrintReportWithProgress(pages, {1, 2, 3, 4}, &second));
    EXPECT_EQ(caption, u"正在打印...|取 消"_s);
}

TEST(PrintPreview, WithoutAPrinterThePreviewStillWorksAndPrintingSaysWhy)
{
    // The message under test appears only where no printer is installed, so the test skips
    // elsewhere.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    TScriptedSeam seam;
    const TPagesDoc doc(2);
    TWidgetPrintSeam widgets;
    // Printing without a printer returns false and shows exactly one message.
    EXPECT_FALSE(widgets.print(doc, nullptr));
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.lastText(), u"没有安装打印机，不能打印！"_s);

    TfrmNetScapePreview preview(doc);
    preview.show();
    preview.Generate();
    EXPECT_EQ(preview.PageCount(), 2);
    // The preview still made both pages; its print button draws the same message, the second one
    // shown.
    preview.btnPrint->click();
    EXPECT_EQ(seam.shown.size(), 2);
    EXPECT_EQ(seam.lastText(), u"没有安装打印机，不能打印！"_s);
}

TEST(PrintPreview, SavesTheTextCopyOfADocumentThatHasOne)
{
    TScriptedSeam seam;
    TVxMemTable t;
    // One string field six wide, whose display label becomes the column heading in the text copy.
    t.FieldDefs().Add(u"Code"_s, ftString, 6);
    t.Open();
    t.FieldByName(u"Code"_s)->SetDisplayLabel(u"编号"_s);
    t.AppendRecord({u"B001"_s});
    TVXPrintGrid grid;
    grid.SetDataSet(&t);
    // Cleared so the grid adds no footer row of its own.
    grid.GridFootExpr.clear();
    TfrmNetScapePreview preview(grid);
    preview.show();
    preview.Generate();
    QTemporaryDir dir;
    seam.fileNames.push_back(dir.filePath(u"grid.txt"_s));
    preview.btnSave->click();
    QFile f(dir.filePath(u"grid.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The text copy is read back as GB18030.
    QStringDecoder gb("GB18030");
    const QString text = gb.decode(f.readAll());
    EXPECT_TRUE(text.contains(u"│ 编号 │"_s)) << text.toStdString();
    // The value is padded to the field's width of six between the frame bars.
    EXPECT_TRUE(text.contains(u"│B001  │"_s)) << text.toStdString();
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST(PrintPreview, ASaveOnAFullDiskIsToldOnceWithItsCauseAndKeepsTheOldFile)
{
    TScriptedSeam seam;
    TVxMemTable t;
    t.FieldDefs().Add(u"Code"_s, ftString, 6);
    t.Open();
    t.FieldByName(u"Code"_s)->SetDisplayLabel(u"编号"_s);
    t.AppendRecord({u"B001"_s});
    TVXPrintGrid grid;
    grid.SetDataSet(&t);
    grid.GridFootExpr.clear();
    TfrmNetScapePreview preview(grid);
    preview.show();
    preview.Generate();
    QTemporaryDir dir;
    // Each format is saved once normally, then again under a 64-byte file size limit: the second
    // save must fail with one message naming the file and the cause, and leave the first file's
    // bytes as they were.
    for (const QString& name : {u"grid.txt"_s, u"grid.pdf"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = dir.filePath(name);
        seam.fileNames.push_back(file);
        preview.btnSave->click();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray old = f.readAll();
        f.close();
        // The first copy must exceed 64 bytes so the limited save is sure to hit the limit.
        ASSERT_GT(old.size(), 64);
        // Cleared so only the limited save's messages are counted.
        seam.clear();
        const TLimitedRun run = RunWithFileSizeLimit(64, [&] {
            seam.fileNames.push_back(file);
            preview.btnSave->click();
            // All messages shown, joined by "|", so a second message would show in the report.
            return seam.texts().join(u'|');
        });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.report, u"生成文件:"_s + file + u"出错！\n磁盘空间不足"_s);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == old);
    }
    // Hidden files are listed too, so a leftover temporary file from the failed saves would fail
    // this; only the two saved names remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"grid.pdf"_s, u"grid.txt"_s}));
}
