#pragma once

// The print grid: the shown columns of a data-aware grid, the fields of a data set or the
// columns of a table view, printed as a report. Page titles, header and footer lines, column
// titles with an optional second level, a row per record, page, group and total sums, groups,
// a fixed number of rows per page padded with blank rows, and span pages for grids wider than
// the paper (fixed columns on every span, columns stretched to the page width, landscape when
// the columns do not fit a portrait page). The report is laid out once into pages of framed
// texts, painted on any device and exported as text.
//
// Header, footer and sum lines are report expressions, evaluated by the report engine: fields
// read the scope's row, PAGENUM, PAGECOUNT, SPANPAGENUM and SPANPAGECOUNT its page, and the
// aggregates SUM, COUNT, MAX, MIN and AVERAGE of a field run over the scope's rows.

#include "uPrintSeam.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFontMetricsF;
class QTableView;
class QWidget;
class TDataSet;
class TVXCustomDBGrid;

enum class TQRPaperSize { Default, A3, A4, A5, B4, B5, Letter, Legal, Custom };

// Page setup in millimetres.
class TPGPage {
public:
    TQRPaperSize PaperSize() const { return m_paperSize; }
    // Another size than Default and Custom takes its width and length (swapped for landscape).
    void SetPaperSize(TQRPaperSize value);
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation value);
    double Width() const { return m_width; }
    double Length() const { return m_length; }
    // Only a custom paper takes a width or length of its own.
    void SetWidth(double value);
    void SetLength(double value);
    double TopMargin = 20;
    double BottomMargin = 20;
    double LeftMargin = 15;
    double RightMargin = 15;

    // Millimetres on the screen's 96 pixels per inch, rounded.
    static int MmToPixels(double mm);

private:
    TQRPaperSize m_paperSize = TQRPaperSize::A4;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    double m_width = 210;
    double m_length = 297;
};

// The three parts of an expression line: "<<" left, "||" centred, ">>" right.
struct TAlignedExpr {
    QString left;
    QString center;
    QString right;
    bool operator==(const TAlignedExpr&) const = default;
};
TAlignedExpr SplitAlignedExpr(const QString& line);

// What an expression of the grid printer can read: the page variables and the rows it sums.
struct TGridExprScope {
    int pageNum = 1;
    int pageCount = 1;
    int spanPageNum = 1;
    int spanPageCount = 1;
    // fn is SUM, COUNT, MAX, MIN or AVERAGE (upper case); the result over the scope's rows.
    std::function<double(const QString& fn, const QString& field)> aggregate;
    // Decimals a field's values are written with (a sum is written alike).
    std::function<int(const QString& field)> decimals;
    // A field's display text in the scope's current row.
    std::function<QString(const QString& field)> fieldText;
};
// The expression's text in the scope; an expression that does not parse throws
// std::runtime_error (the report is not built), an empty one gives an empty text.
QString EvaluateGridExpr(const QString& expr, const TGridExprScope& scope);

// The text of a printed cell as it fits `width`: whole when it fits, else cut at the right with
// "…" as the grids on screen show it, never through a character.
QString FittedCellText(const QString& text, const QFontMetricsF& metrics, qreal width);

// The columns of one span page: placed left to right from x = 0.
struct TGridSpanColumn {
    int column;   // index into the printed columns
    int x;
    int width;
    bool fixed;
    bool operator==(const TGridSpanColumn&) const = default;
};
using TGridSpan = QList<TGridSpanColumn>;
// Spreads columns of the given widths over spans of the available width (see the class
// comment). fixedCols becomes 0 when the fixed columns do not fit.
QList<TGridSpan> SplitSpans(const QList<int>& widths, int fixedCols, int available, bool allowSpanPage,
                            bool zoomToPageWidth);

// One thing painted on a page, in pixels at 96 per inch from the printable area's top left.
struct TPGItem {
    enum Frame : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    QRectF box;
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    unsigned frame = 0;
    QColor fill;        // invalid: none
    QColor lineColor;   // valid: the item is a line across the box's top
};

// A text a panel shows, where it shows it (pixels from the panel's top left).
struct TPanelText {
    int top = 0;
    int left = 0;
    int height = 0;
    QString text;
    QFont font;
    bool operator==(const TPanelText&) const = default;
};

class TPrintCustomGrid : public TPrintDocument {
public:
    TPrintCustomGrid();
    ~TPrintCustomGrid() override;

    int FixedCols = 0;
    QColor FixedColor = Qt::white;   // white: none
    bool PrintGridLine = true;
    double RowSpace = 0.5;
    // Panels printed as they show instead of the grid header or footer lines; the part from
    // StartY to EndY (both 0: the whole panel).
    QPointer<QWidget> GridHeadPanel;
    QPointer<QWidget> GridFootPanel;
    int GridHeadPanelStartY = 0;
    int GridHeadPanelEndY = 0;
    int GridFootPanelStartY = 0;
    int GridFootPanelEndY = 0;
    QStringList PageHeadExpr;
    QStringList PageFootExpr;
    QStringList GridHeadExpr;
    QStringList GridFootExpr;
    QString PageTitle1;
    QString PageTitle2;
    QFont PageHeadFont;
    QFont PageFootFont;
    QFont PageTitle1Font;
    QFont PageTitle2Font;
    QFont GridHeadExprFont;
    QFont GridFootExprFont;
    QFont GridHeadFont;
    QFont DataFont;
    QColor GridHeadBColor = Qt::white;
    // Text colours of the fonts above, as the Word copy writes them.
    QColor PageHeadFontColor = Qt::black;
    QColor PageFootFontColor = Qt::black;
    QColor PageTitle1FontColor = Qt::black;
    QColor PageTitle2FontColor = Qt::black;
    QColor GridHeadExprFontColor = Qt::black;
    QColor GridFootExprFontColor = Qt::black;
    QColor GridHeadFontColor = Qt::black;
    QColor DataFontColor = Qt::black;
    bool ZoomToPageWidth = false;
    bool AllowSpanPage = true;
    bool AutoPageVertToHorz = true;
    bool TwoPassReport = false;
    bool PrintLastPageFooter = true;
    TPGPage Page;

    // The texts of the panel's shown controls whose top lies from startY to endY (all when both
    // are 0); for a text copy (asText) dates are always written as dates and the boxes that
    // sit lower in their frame count 2 pixels lower.
    static QList<TPanelText> PanelTexts(const QWidget* panel, int startY, int endY, bool asText = false);
    // The panel's texts as lines of characters, placed by their columns.
    static QStringList PanelToTextLines(const QWidget* panel, int startY, int endY);
    // GridHeadExpr or GridFootExpr become the panel's text lines, when a panel is set.
    void GridHeadPanelToText();
    void GridFootPanelToText();
    // Rows a page holds with the fonts, lines and paper set (the RTF document's page length).
    int EstimateRowsPerPage() const;
    // The report is laid out and kept until unprepared; false when the source gives nothing.
    bool Prepared() const { return m_prepared; }
    virtual void SetPrepared(bool value);

    QString DocumentName() const override;
    QMarginsF PageMargins() const override;
    bool PageSetup(QPageSize* size, QPageLayout::Orientation* orientation) const override;
    int Render(QPaintDevice* device, const std::function<void()>& newPage) const override;

    virtual bool BuildReport() = 0;
    // Height of a text line in a font, in pixels at 96 per inch.
    static double TextHeight(const QFont& font);
    static double TextWidth(const QFont& font, const QString& text);

protected:
    // The laid-out pages.
    QList<QList<TPGItem>> m_pages;
    QPageLayout::Orientation m_printOrientation = QPageLayout::Portrait;
    bool m_prepared = false;
    bool m_textExport = false;
};

class TVXPrintGrid : public TPrintCustomGrid {
public:
    TVXPrintGrid();
    ~TVXPrintGrid() override;

    // The source: setting one clears the others.
    void SetDBGrid(TVXCustomDBGrid* grid);
    void SetDataSet(TDataSet* dataSet);
    void SetTableView(QTableView* view);
    TDataSet* DataSet() const { return m_dataSet; }

    // With a master, the rows of the source are printed for each master record in turn (the
    // source follows its master), each from a new page unless MasterForceNewPage is off.
    TDataSet* MasterDataSet = nullptr;
    bool MasterForceNewPage = true;
    int RowsPerPage = 0;   // 0: as many as fit
    bool SumOnEachPage = false;
    QStringList SumTotalColumn;   // "FieldName,Expression"
    QStringList SumPageColumn;
    QString GroupExpr;
    QString GroupTitleExpr;
    QStringList GroupSumExpr;
    QFont GroupFont;
    QFont SumFont;
    QColor SumBColor = Qt::white;
    QStringList TitleGroup;       // "FieldName,GroupCaption"
    QStringList ColumnsLayout;    // "FieldName,Width"
    int ExportTxtColsPerRow = 0;  // 0: the page width
    static QString ColumnsLayoutHint();

    // Whether any line asks for the page total, so the report is counted before it is shown.
    bool NeedsPageCount() const;
    // Preview (true) or print through the print seam, with the messages of a failed build.
    void Print(bool preview, QWidget* parent = nullptr);
    // The text copy: a GB18030 file with framed cells, written whole or not at all; false when
    // nothing was written, with the cause in *cause when the file could not be. Like the Word
    // copy it holds the library's rows and is readable by its owner only.
    bool ExportToText(const QString& fileName, QString* cause = nullptr) const override;
    bool HasTextExport() const override { return true; }
    // The Word copy (RTF): per span of columns a table, broken into pages of the rows a page
    // holds, each page with its head and foot lines; written whole or not at all. False when
    // nothing was written; a failure is told ("生成文件:...出错！" and the cause).
    bool ExportToRtf(const QString& fileName) const;

    bool BuildReport() override;
    // Pages made by the last build, and how many spans each row is printed over.
    int PageCount() const { return int(m_pages.size()); }
    int SpanCount() const { return m_spanCount; }
    const QList<TPGItem>& PageItems(int page) const { return m_pages[page]; }

    // The window that says "正在预处理报表..." while the pages are counted; tests watch it.
    static std::function<void(QWidget*)>& PreRunShown();

protected:
    // The source read once: the printed columns and every field's display text per row.
    struct TTable {
        struct Col {
            QString field;
            QString title;
            int width = 0;   // pixels
            int chars = 0;   // characters of a text line
            Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
            Qt::Alignment titleAlignment = Qt::AlignCenter;
            int fieldIndex = -1;
        };
        QList<Col> cols;
        QStringList fields;
        QList<QStringList> rows;   // every field's display text, per row
        QStringList masterFields;  // with a master: its fields and the current record's texts
        QStringList masterRow;

        int fieldIndex(const QString& name) const
        {
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
    };
    // What the text copy writes: the source as the printout reads it; a printer whose printout
    // differs gives its own.
    virtual bool readTextSource(TTable& table) const;

private:
    static TGridExprScope rowsScope(const TTable* table, int first, int last);
    bool readSource(TTable& table) const;
    void layout(const QList<TTable>& sections);

    QPointer<QObject> m_gridObject;
    TVXCustomDBGrid* m_grid = nullptr;
    TDataSet* m_dataSet = nullptr;
    QPointer<QTableView> m_view;
    int m_spanCount = 1;
    bool m_printing = false;
};
