#pragma once

// The query windows' printout: the print grid over a QTableView, with a page layout of its own.
// It prints what the view shows, as a table over as many pages as it needs.
// Every page starts with the page header (centred lines and, on the same rows, lines at the
// left) and the column titles; then the rows follow in the model's order, each printed once,
// and after the last row the footer row, when there is one.
//
// The columns are the view's shown columns in its visual order, titled as the view's header
// titles them. Every value prints whole: a column is as wide as the view shows it, or as its
// widest title, value or footer text when that is wider. Columns that do not fit a portrait
// page turn it to landscape; still too wide, the columns and the font shrink together down to
// three quarters of the view's font; wider still, the columns continue on span pages, each
// starting again with the first column when it is narrow, and a value wider than a whole page
// is wrapped onto more lines of its cell. Cells print the model's display text with its
// alignment. A model that reads its rows a page at a time (canFetchMore) reads the rest before
// the printout.

#include "uReportPage.h"
#include "uVXPrintGrid.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <memory>

class QTableView;
struct TGridPrintSnapshot;

struct TPrintFooterCell {
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The printout laid out: its pages of framed texts, in pixels at 96 per inch from the printable
// area's top left. A text item's box includes its cell's padding; a cell's text lines are
// items of their own when it needed more than one.
struct TGridPrintLayout {
    QList<QList<TPGItem>> pages;
    int fontPixels = 0;   // the size the titles, rows and footer print at (96 per inch)
    int spans = 1;        // span pages each row is printed over
};

class TGridPrinter : public TVXPrintGrid {
public:
    // Five empty centred and five empty left header lines, the header font "宋体" 16 pixels
    // and margins of 2 mm on every side.
    explicit TGridPrinter(QTableView* grid = nullptr);

    QPointer<QTableView> DBGrid;
    QString Title;                    // the document's name
    QStringList CenterLines;          // page header, centred, top down
    QStringList LeftLines;            // page header at the left, on the rows of the centred lines
    QFont HeaderFont;
    QMarginsF Margins{2, 2, 2, 2};    // millimetres
    bool FooterVisible = false;
    QHash<int, TPrintFooterCell> Footer;   // footer row cells by model column

    QString DocumentName() const override { return Title; }
    QMarginsF PageMargins() const override { return Margins; }
    // A4 (the page setup's paper), landscape when the columns are wider than a portrait page.
    bool PageSetup(QPageSize* size, QPageLayout::Orientation* orientation) const override;
    // The text copy carries the page header lines above the table.
    bool ExportToText(const QString& fileName, QString* cause = nullptr) const override;
    int Render(QPaintDevice* device, const std::function<void()>& newPage) const override;

    // The printout on pages whose printable area is `page` (pixels at 96 per inch).
    TGridPrintLayout Layout(QSizeF page) const;

    // Through the print seam: the print dialog, then printing; false when cancelled.
    bool Print(QWidget* parent) const;
    // Through the print seam: the preview window.
    void Preview(QWidget* parent) const;

private:
    // The rows and columns as the view shows them now: the ones kept while the print seam has
    // the document (its pages and paper are asked for many times), else read afresh.
    std::shared_ptr<const TGridPrintSnapshot> snapshot() const;

    mutable std::shared_ptr<const TGridPrintSnapshot> m_kept;
};
