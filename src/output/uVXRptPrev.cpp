/*
 * Shows a print document's pages in a preview dialog. Generate renders them as pictures in one
 * pass, and its callback shows each new page and pumps events, so the window keeps responding and
 * the stop request can be read. TPreviewPage draws the current picture in the scroll area at the
 * scale that applyZoom works out from the zoom mode, the screen's resolution and the scroll area's
 * size. While pages are being made, closing is held off, the close button stops the making, and
 * print, save and open do nothing. Opening a report file swaps the document and runs Generate
 * again.
 */
#include "uVXRptPrev.h"

#include "uVXQrprogress.h"
#include "uVXRrtPrDlg.h"

#include "uMsgSeam.h"
#include "uPageHtml.h"
#include "uReport.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// One page on the screen, white on grey, at the window's zoom.
class TPreviewPage : public QWidget {
public:
    explicit TPreviewPage(QWidget* parent) : QWidget(parent) {}

    // Points into the window's page list; it is replaced whenever ShowPage runs, and null draws an
    // empty white sheet.
    const QPicture* picture = nullptr;
    QSize pageSize;   // the sheet, at the pages' resolution
    QPoint origin;    // the printable area's top left on the sheet
    qreal scale = 1;  // screen pixels per page pixel
    // Passed on to PaintPicture when the picture is drawn.
    int dpi = kPreviewDpi;

    // Rounds up so a fractional scale never cuts off the last pixel: a width of 1000 at scale
    // 0.3333 gives 333.3, so 334.
    QSize pixelSize() const
    {
        return QSize(int(std::ceil(pageSize.width() * scale)), int(std::ceil(pageSize.height() * scale)));
    }
    // The fixed size, with a kGap margin on each side, is what makes the scroll area show scroll
    // bars once the sheet outgrows it.
    void refit()
    {
        setFixedSize(pixelSize() + QSize(2 * kGap, 2 * kGap));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const QRect sheet(QPoint(kGap, kGap), pixelSize());
        // A black copy shifted 3 pixels down and right, partly covered by the sheet, acts as its
        // shadow.
        p.fillRect(sheet.translated(3, 3), Qt::black);
        p.fillRect(sheet, Qt::white);
        if (!picture)
            return;
        // The transforms are applied in order: move to the sheet's corner on screen, scale to
        // screen pixels, then shift by the printable area's offset, because the picture is drawn
        // relative to the printable area and not the paper's edge.
        p.setClipRect(sheet);
        p.translate(sheet.topLeft());
        p.scale(scale, scale);
        p.translate(origin);
        PaintPicture(p, *picture, dpi, 1, 1);
    }

private:
    // The grey margin in screen pixels around the sheet; paintEvent and refit must agree on it.
    static constexpr int kGap = 10;
};

TfrmNetScapePreview::TfrmNetScapePreview(const TPrintDocument& doc, QWidget* parent)
    : QDialog(parent)
    , m_doc(&doc)
{
    setObjectName(QStringLiteral("frmNetScapePreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    const QString title = doc.DocumentName();
    setWindowTitle(title.isEmpty() ? QStringLiteral("无标题") : title);

    // The zoom menu's entries carry a tag: a percentage, or 1 for page width and 2 for whole page.
    // ZoomToWidth and ZoomToFit find their entries by position 7 and 8, so the table's order
    // matters.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ProcMenu = new QMenu(this);
    auto* zoomGroup = new QActionGroup(this);
    const struct {
        const char16_t* caption;
        int tag;
    } zooms[] = {{u"200%", 200}, {u"150%", 150}, {u"100%", 100}, {u"75%", 75}, {u"50%", 50}, {u"25%", 25}, {u"10%", 10},
                 {u"页宽", 1},   {u"整页", 2}};
    for (const auto& z : zooms) {
        QAction* a = ProcMenu->addAction(QString::fromUtf16(z.caption));
        a->setCheckable(true);
        a->setData(z.tag);
        zoomGroup->addAction(a);
        m_zoomActions << a;
        connect(a, &QAction::triggered, this, [this, tag = z.tag] {
            if (tag == 1)
                ZoomToWidth();
            else if (tag == 2)
                ZoomToFit();
            else
                SetZoom(tag);
        });
    }
    // Only 100%, 整页 and 页宽 are checkable, so addButton makes just those three mutually exclusive.
    btnZoom = addButton(QStringLiteral("缩放"), QStringLiteral("按比例缩放"));
    btnZoom->setMenu(ProcMenu);
    btnZoom->setPopupMode(QToolButton::InstantPopup);
    btn100 = addButton(QStringLiteral("100%"), QStringLiteral("缩放到100%"), true);
    btnOnePage = addButton(QStringLiteral("整页"), QStringLiteral("缩放到整页"), true);
    btnPageWidth = addButton(QStringLiteral("页宽"), QStringLiteral("缩放到页宽"), true);
    ToolBar1->addSeparator();
    btnPrint = addButton(QStringLiteral("打印"), QStringLiteral("输出到打印机"));
    ToolBar1->addSeparator();
    btnTop = addButton(QStringLiteral("首页"), QStringLiteral("第一页"));
    btnPrevPage = addButton(QStringLiteral("前页"), QStringLiteral("上一页"));
    btnNextPage = addButton(QStringLiteral("后页"), QStringLiteral("下一页"));
    btnLast = addButton(QStringLiteral("末页"), QStringLiteral("最后一页"));
    ToolBar1->addSeparator();
    ToolButton1 = addButton(QStringLiteral("打开"), QStringLiteral("打开已存的报表文件 "));
    btnSave = addButton(QStringLiteral("保存"), QStringLiteral("保存报表"));
    btnClose = addButton(QStringLiteral("退出"), QStringLiteral("关闭预览窗口"));
    const QStyle* st = style();
    btnPrint->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnTop->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    btnPrevPage->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
    btnNextPage->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    btnLast->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    ToolButton1->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    btnSave->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    btnClose->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    QRPreview1 = new QScrollArea(this);
    QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
    QRPreview1->setFocusPolicy(Qt::NoFocus);
    QRPreview1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QRPreview1->setBackgroundRole(QPalette::Dark);
    // The page widget is owned by the scroll area, and its fixed size, set by refit, drives the
    // scrolling.
    m_view = new TPreviewPage(QRPreview1);
    QRPreview1->setWidget(m_view);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    Panel0 = new QLabel(StatusBar1);
    Panel0->setFixedWidth(100);
    Panel1 = new QLabel(StatusBar1);
    Panel1->setFixedWidth(150);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setFixedWidth(50);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    StatusBar1->addWidget(Panel0);
    StatusBar1->addWidget(Panel1);
    StatusBar1->addWidget(ProgressBar1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(QRPreview1, 1);
    layout->addWidget(StatusBar1);
    resize(900, 700);

    connect(btn100, &QToolButton::clicked, this, [this] { SetZoom(100); });
    connect(btnOnePage, &QToolButton::clicked, this, [this] { ZoomToFit(); });
    connect(btnPageWidth, &QToolButton::clicked, this, [this] { ZoomToWidth(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintClick(); });
    connect(btnTop, &QToolButton::clicked, this, [this] { ShowPage(1); });
    connect(btnPrevPage, &QToolButton::clicked, this, [this] { ShowPage(m_page - 1); });
    connect(btnNextPage, &QToolButton::clicked, this, [this] { ShowPage(m_page + 1); });
    connect(btnLast, &QToolButton::clicked, this, [this] { ShowPage(PageCount()); });
    connect(ToolButton1, &QToolButton::clicked, this, [this] { OpenClick(); });
    connect(btnSave, &QToolButton::clicked, this, [this] { SaveClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { CloseClick(); });
    // Nothing has been made yet, so every paging button starts disabled with 0 pages shown.
    updateNavigation();
}

TfrmNetScapePreview::~TfrmNetScapePreview() = default;

// Auto-exclusive buttons exclude one another only among siblings, and the three checkable buttons
// share ToolBar1 as their parent.
QToolButton* TfrmNetScapePreview::addButton(const QString& caption, const QString& hint, bool checkable)
{
    auto* b = new QToolButton(ToolBar1);
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoExclusive(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addWidget(b);
    return b;
}

// The zero-delay timer lets the window paint before Generate runs, because Generate blocks until
// all pages are made.
void TfrmNetScapePreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_generated)
        QTimer::singleShot(0, this, &TfrmNetScapePreview::Generate);
}

// Sets m_generated first, so a call that arrives during its own event pumping, such as another
// show, returns at once. The close button turns into 停止 and printing is disabled until the pass
// ends.
void TfrmNetScapePreview::Generate()
{
    if (m_generated)
        return;
    m_generated = true;
    m_generating = true;
    m_status = QStringLiteral(" 正在准备...");
    setCloseButton(true);
    btnPrint->setEnabled(false);
    updateNavigation();
    // The page size is worked out before rendering because it is passed into RenderPictures. The
    // returned page set then replaces m_pages as a whole, including the pages the callback stored
    // along the way.
    m_pages.pageSize = PrintableSize(*m_doc, kPreviewDpi);
    m_pages.dpi = kPreviewDpi;
    // The callback's return value tells RenderPictures whether to go on; CloseClick sets
    // m_stopRequested while this runs. Events are only pumped when the window is visible, because
    // Generate is public and may run unshown.
    m_pages = RenderPictures(*m_doc, m_pages.pageSize, kPreviewDpi, [this](const QList<QPicture>& pages) {
        // The pages so far are shown while the rest are made; "停止" is read in between.
        m_pages.pages = pages;
        pageMade(int(pages.size()));
        if (isVisible())
            QApplication::processEvents();
        return !m_stopRequested;
    });
    m_generating = false;
    setCloseButton(false);
    btnPrint->setEnabled(true);
    ProgressBar1->setValue(0);
    m_status = m_stopRequested ? QStringLiteral(" 用户终止") : QStringLiteral(" 预览处理完成");
    // When no page was shown while making, such as with a hidden window, the first page is shown
    // now at page width.
    if (m_page == 0 && PageCount() > 0) {
        m_page = 1;
        ZoomToWidth();
    }
    setWindowTitle(captionOf(PageCount()));
    ShowPage(m_page);
}

// Called after each page is made. The first page selects page 1 and page width; later pages keep
// the operator's page and zoom and only refresh the counts.
void TfrmNetScapePreview::pageMade(int pages)
{
    m_status = QStringLiteral(" 正在生成...");
    if (pages == 1) {
        m_page = 1;
        ZoomToWidth();
    }
    ShowPage(m_page);
    setWindowTitle(captionOf(pages));
    // The bar restarts every hundred pages and stops at 99: 150 pages shows 50, and 100 pages
    // shows 0.
    ProgressBar1->setValue(std::min(99, pages % 100));
    Panel0->setText(m_status);
}

void TfrmNetScapePreview::setCloseButton(bool stop)
{
    btnClose->setText(stop ? QStringLiteral("停止") : QStringLiteral("退出"));
    btnClose->setToolTip(stop ? QStringLiteral("终止预览处理") : QStringLiteral("关闭预览窗口"));
}

// The first and previous buttons go with m_page above 1, and next and last with m_page below the
// count, so with 0 pages they are all disabled.
void TfrmNetScapePreview::updateNavigation()
{
    btnTop->setEnabled(m_page > 1);
    btnPrevPage->setEnabled(m_page > 1);
    btnNextPage->setEnabled(m_page < PageCount());
    btnLast->setEnabled(m_page < PageCount());
    Panel0->setText(m_status);
    Panel1->setText(QStringLiteral("    第 %1 页 / 共 %2 页").arg(m_page).arg(PageCount()));
}

// Pages are numbered from 1. Any request is clamped into range, so the previous button on page 1
// and PageDown on the last page stay where they are.
void TfrmNetScapePreview::ShowPage(int page)
{
    if (PageCount() == 0) {
        m_page = 0;
        m_view->picture = nullptr;
        updateNavigation();
        return;
    }
    m_page = std::clamp(page, 1, PageCount());
    m_view->picture = &m_pages.pages[m_page - 1];
    applyZoom();
    updateNavigation();
}

// Rounds the factor to a whole percentage: 0.8 gives 80, and a fitted 0.4567 gives 46.
int TfrmNetScapePreview::Zoom() const
{
    return int(std::lround(m_zoom * 100));
}

// Leaves page-width and whole-page fitting, so resizes no longer change the zoom. The zoom menu
// entry whose tag equals the percentage is checked.
void TfrmNetScapePreview::SetZoom(int percent)
{
    m_fit = TFit::None;
    m_zoom = percent / 100.0;
    for (QAction* a : m_zoomActions)
        if (a->data().toInt() == percent)
            a->setChecked(true);
    if (percent == 100)
        btn100->setChecked(true);
    else
        for (QToolButton* b : {btn100, btnOnePage, btnPageWidth}) {
            // A checked auto-exclusive button refuses to be unchecked, so exclusivity is turned
            // off around setChecked(false) to clear all three.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    applyZoom();
}

void TfrmNetScapePreview::ZoomToWidth()
{
    m_fit = TFit::Width;
    // Position 7 of the zoom table is the 页宽 entry, and position 8 the 整页 one.
    m_zoomActions[7]->setChecked(true);
    btnPageWidth->setChecked(true);
    applyZoom();
}

void TfrmNetScapePreview::ZoomToFit()
{
    m_fit = TFit::Page;
    m_zoomActions[8]->setChecked(true);
    btnOnePage->setChecked(true);
    applyZoom();
}

// Converts between page pixels and screen pixels with screen, the screen's logical dpi over
// kPreviewDpi. In width mode the zoom is the room's width divided by the page's on-screen width:
// room 800, page 2000 and screen 0.5 give 0.8. Whole-page mode takes the smaller of the width and
// height ratios. Neither goes below 0.05.
void TfrmNetScapePreview::applyZoom()
{
    const QSize page = PaperRect(*m_doc, kPreviewDpi).size();
    const qreal screen = m_view->logicalDpiX() / qreal(kPreviewDpi);
    // The sheet with its grey border, and room for a scroll bar that fitting may bring.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // 24 pixels cover the page widget's 2 × kGap margin plus a little, and the scroll-bar extent
    // keeps a fitted page from being pushed out by a bar appearing.
    const QSize room = QRPreview1->size() - QSize(24 + bar, 24 + bar);
    // A zero-sized paper skips fitting and keeps the last zoom, so the divisions never divide by
    // zero.
    if (m_fit == TFit::Width && page.width() > 0)
        m_zoom = std::max(0.05, room.width() / (page.width() * screen));
    else if (m_fit == TFit::Page && page.width() > 0 && page.height() > 0)
        m_zoom = std::max(0.05, std::min(room.width() / (page.width() * screen), room.height() / (page.height() * screen)));
    m_view->pageSize = page;
    m_view->origin = PrintableRect(*m_doc, kPreviewDpi).topLeft();
    m_view->scale = m_zoom * screen;
    m_view->refit();
}

void TfrmNetScapePreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only fitted modes follow the window's size; a fixed percentage keeps its scale.
    if (m_fit != TFit::None)
        applyZoom();
}

void TfrmNetScapePreview::scrollBy(int dx, int dy)
{
    QScrollBar* h = QRPreview1->horizontalScrollBar();
    QScrollBar* v = QRPreview1->verticalScrollBar();
    // One step is a tenth of the scroll range, at least one pixel: a range of 0 to 500 moves 50
    // per arrow press.
    h->setValue(h->value() + dx * std::max(1, (h->maximum() - h->minimum()) / 10));
    v->setValue(v->value() + dy * std::max(1, (v->maximum() - v->minimum()) / 10));
}

void TfrmNetScapePreview::keyPressEvent(QKeyEvent* event)
{
    // Any modifier other than keypad goes to QDialog, so Ctrl or Shift with these keys is not
    // taken for paging.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: scrollBy(-1, 0); break;
    case Qt::Key_Right: scrollBy(1, 0); break;
    case Qt::Key_Up: scrollBy(0, -1); break;
    case Qt::Key_Down: scrollBy(0, 1); break;
    case Qt::Key_PageUp: ShowPage(m_page - 1); break;
    case Qt::Key_PageDown: ShowPage(m_page + 1); break;
    case Qt::Key_Home: ShowPage(1); break;
    case Qt::Key_End: ShowPage(PageCount()); break;
    case Qt::Key_Escape: CloseClick(); break;
    default: QDialog::keyPressEvent(event); return;
    }
    event->accept();
}

// During generation this only asks for a stop; the window stays open and Generate notices the flag
// at its next page.
void TfrmNetScapePreview::CloseClick()
{
    if (m_generating) {
        m_stopRequested = true;
        return;
    }
    close();
}

// Escape and the title-bar close both end here, so they stop a running generation instead of
// dismissing the dialog.
void TfrmNetScapePreview::reject()
{
    CloseClick();
}

// Ignoring the event keeps the window and its pages alive while Generate still runs. Afterwards
// the base QDialog::reject, not the override, is called, which sets the Rejected result without
// looping back into CloseClick.
void TfrmNetScapePreview::closeEvent(QCloseEvent* event)
{
    if (m_generating) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    QDialog::reject();
}

void TfrmNetScapePreview::PrintClick()
{
    if (m_generating || PageCount() == 0)
        return;
    // Without an installed printer the print dialog is not opened and a shared message is shown.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        ShowNoPrinter();
        return;
    }
    // The dialog owns the QPrinter, and it is set up from the document before the dialog runs, so
    // the printer choice and its properties start from the document's settings.
    TRptPrintForm dialog(PageCount(), m_page, this);
    SetupPrintDevice(*m_doc, *dialog.Printer());
    dialog.Printer()->setDocName(m_doc->DocumentName());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Sequence returns the page numbers in printing order for the chosen range, copies and
    // collation.
    PrintReportWithProgress(m_pages, dialog.Sequence(PageCount(), m_page), dialog.Printer(), this);
}

void TfrmNetScapePreview::SaveClick()
{
    if (m_generating || PageCount() == 0)
        return;
    // Null for a document that is not a prepared report, which withholds the .QRP choice.
    const auto* report = dynamic_cast<const TPreparedReport*>(m_doc);
    enum TFormat { Qrp, Pdf, Text, Html };
    struct TChoice {
        QString filter;
        QStringList suffixes;   // the first is the one a name without any gets
        TFormat format;
        QString kind;
        bool offered;
    };
    // Each entry's offered flag decides whether its filter is listed and whether a typed extension
    // for it is accepted. PDF and web page are always offered.
    const QList<TChoice> formats = {
        {QStringLiteral("报表文件 (*.QRP)"), {QStringLiteral("QRP")}, Qrp, QStringLiteral("报表文件"), report != nullptr},
        {QStringLiteral("PDF 文件 (*.pdf)"), {QStringLiteral("pdf")}, Pdf, QStringLiteral("PDF 文件"), true},
        {QStringLiteral("文本文件 (*.txt)"), {QStringLiteral("txt")}, Text, QStringLiteral("文本文件"), m_doc->HasTextExport()},
        {QStringLiteral("网页文件 (*.htm)"), {QStringLiteral("htm"), QStringLiteral("html")}, Html, QStringLiteral("网页文件"), true},
    };
    QStringList filters;
    for (const TChoice& c : formats)
        if (c.offered)
            filters << c.filter;
    QString chosenFilter;
    TFileRequest request(TFileKind::Report);
    request.caption = QStringLiteral("保存报表");
    request.filter = filters.join(QStringLiteral(";;"));
    request.defaultSuffix = report ? QStringLiteral("QRP") : QStringLiteral("pdf");
    request.selectedFilter = &chosenFilter;
    QString file = MsgSeam().saveFileName(request);
    if (file.isEmpty())
        return;
    // A name that ends in the extension of a format is saved in that format, whatever the
    // filter; only a name without one takes the filter's format and its extension (a dialog
    // that does not tell its filter gives PDF).
    const QString suffix = QFileInfo(file).suffix();
    const TChoice* choice = nullptr;
    // Extensions are compared without regard to case: "a.HTML" picks the web page entry, and
    // "a.Pdf" the PDF one.
    for (const TChoice& c : formats)
        if (!suffix.isEmpty() && c.suffixes.contains(suffix, Qt::CaseInsensitive))
            choice = &c;
    if (choice && !choice->offered) {
        MsgBox(QStringLiteral("此报表不能保存为%1，请选择其他文件类型。").arg(choice->kind), QStringLiteral("提示"),
               TMsgIcon::Warning, mbOk, mbOk);
        return;
    }
    // A name without a known extension, such as "report" with the PDF filter, gets the first
    // extension of the chosen filter's format and becomes "report.pdf". An unmatched filter falls
    // back to the entry at index Pdf.
    if (!choice) {
        for (const TChoice& c : formats)
            if (c.offered && c.filter == chosenFilter)
                choice = &c;
        if (!choice)
            choice = &formats[Pdf];
        file += u'.' + choice->suffixes.first();
    }
    bool ok = false;
    QString why;   // the cause, told under the message when known
    switch (choice->format) {
    case Text: ok = m_doc->ExportToText(file, &why); break;
    case Qrp:
        // The file holds the whole report, also when the preview was stopped early.
        const_cast<TPreparedReport*>(report)->ProduceAll();
        // This case can only be reached when the .QRP entry is offered, which needs report to be
        // non-null.
        ok = SaveQrpFile(report->Pages(), file, &why);
        break;
    case Pdf: ok = WritePdfPages(*m_doc, m_pages, file, &why); break;
    case Html: ok = WriteHtmlPages(*m_doc, m_pages, file, &why); break;
    }
    // The cause is added on its own line only when the writer gave one.
    if (!ok)
        MsgBox(QStringLiteral("生成文件:") + file + QStringLiteral("出错！") + (why.isEmpty() ? QString() : u'\n' + why),
               QStringLiteral("错误"), TMsgIcon::Error, mbOk, mbOk);
}

void TfrmNetScapePreview::OpenClick()
{
    if (m_generating)
        return;
    TFileRequest request(TFileKind::Report);
    request.caption = QStringLiteral("打开报表");
    request.filter = QStringLiteral("报表文件 (*.QRP);;所有文件 (*)");
    request.defaultSuffix = QStringLiteral("QRP");
    // The request does not require the file to exist, so existence is checked here and told in the
    // program's own message.
    request.mustExist = false;
    const QString file = MsgSeam().openFileName(request);
    if (file.isEmpty())
        return;
    if (!QFileInfo(file).isFile()) {
        MsgBox(QStringLiteral("文件不存在！"), QStringLiteral("提示"), TMsgIcon::Warning, mbOk, mbOk);
        return;
    }
    QList<TReportPage> pages;
    QString error;
    if (!LoadQrpFile(file, &pages, &error)) {
        MsgBox(error, QStringLiteral("错误"), TMsgIcon::Error, mbOk, mbOk);
        return;
    }
    // The loaded pages become a new prepared report named after the file without its extension;
    // m_opened owns it, and m_doc points at it from here on.
    m_opened = std::make_unique<TPreparedReport>(QFileInfo(file).completeBaseName(), std::move(pages));
    m_openedCaption = QStringLiteral("查看已保存文件 - ") + QFileInfo(file).fileName();
    m_doc = m_opened.get();
    m_pages = TPrintedPages();
    m_page = 0;
    // The state is reset so the new document is made from page 1 as on a first show. Generate is
    // called directly because the window is already visible.
    m_generated = false;
    m_stopRequested = false;
    Generate();
}

// The name of an opened file takes precedence over the document's own name, and an unnamed
// document shows 无标题.
QString TfrmNetScapePreview::captionOf(int pages) const
{
    QString name = m_openedCaption;
    if (name.isEmpty())
        name = m_doc->DocumentName().isEmpty() ? QStringLiteral("无标题") : m_doc->DocumentName();
    return name + QStringLiteral(" - 共 %1 页").arg(pages);
}
