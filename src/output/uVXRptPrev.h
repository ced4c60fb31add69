#pragma once

// The preview window of a printout: its pages, made one at a time (the first shows while the
// rest are still being made, "停止" ends the making), zoom, paging by keys and buttons,
// printing through the program's print dialog, saving as a report file (.QRP, for a report),
// PDF, text or a web page, and opening a saved report file in its place.

#include "uPrintSeam.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;
class TPreviewPage;

class TfrmNetScapePreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNetScapePreview(const TPrintDocument& doc, QWidget* parent = nullptr);
    ~TfrmNetScapePreview() override;


    QToolBar* ToolBar1;
    QToolButton* btnZoom;   // 缩放
    QMenu* ProcMenu;
    QToolButton* btn100;
    QToolButton* btnOnePage;
    QToolButton* btnPageWidth;
    QToolButton* btnPrint;
    QToolButton* btnTop;
    QToolButton* btnPrevPage;
    QToolButton* btnNextPage;
    QToolButton* btnLast;
    QToolButton* ToolButton1;   // 打开
    QToolButton* btnSave;
    QToolButton* btnClose;
    QScrollArea* QRPreview1;
    QStatusBar* StatusBar1;
    QLabel* Panel0;
    QLabel* Panel1;
    QProgressBar* ProgressBar1;

    // Makes the pages, once; the window's first show does it.
    void Generate();
    bool Generating() const { return m_generating; }
    int PageNumber() const { return m_page; }
    int PageCount() const { return int(m_pages.pages.size()); }
    const TPrintedPages& Pages() const { return m_pages; }
    // The zoom in percent of the page's natural size on the screen.
    int Zoom() const;
    void SetZoom(int percent);
    void ZoomToWidth();
    void ZoomToFit();
    void ShowPage(int page);
    QString StatusText() const { return m_status; }

    // "打印": the print dialog, then the chosen pages.
    void PrintClick();
    // "保存": a report file (a report's), PDF, text (a document with a text copy) or a web
    // page. A name typed with the extension of one of them (.QRP, .pdf, .txt, .htm or .html, in
    // any letter case) is saved in that format whatever the filter chosen in the save dialog
    // (a format the document has not is refused in a message); a name without one is saved in
    // the filter's format with its extension added.
    void SaveClick();
    // "打开": a saved report file shown instead, its name in the caption; a missing or
    // damaged file is told in a message.
    void OpenClick();
    // The document shown: the one given, or the report file opened since.
    const TPrintDocument& Document() const { return *m_doc; }
    // "退出": stops the making of pages, else closes.
    void CloseClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class TFit { None, Width, Page };
    QToolButton* addButton(const QString& caption, const QString& hint, bool checkable = false);
    void pageMade(int pages);
    void setCloseButton(bool stop);
    void updateNavigation();
    void applyZoom();
    void scrollBy(int dx, int dy);
    // The window's caption: the document's name, or the saved file opened, and the pages.
    QString captionOf(int pages) const;

    const TPrintDocument* m_doc;
    std::unique_ptr<TPrintDocument> m_opened;
    QString m_openedCaption;
    TPreviewPage* m_view;
    TPrintedPages m_pages;
    QList<QAction*> m_zoomActions;
    QString m_status;
    int m_page = 0;
    qreal m_zoom = 1.0;
    TFit m_fit = TFit::None;
    bool m_generated = false;
    bool m_generating = false;
    bool m_stopRequested = false;
    bool m_firstShown = false;
};
