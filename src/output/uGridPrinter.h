#pragma once

// The query windows' printout: the print grid over a QTableView, with a page layout of its own.
// It prints what the view shows, as a table over as many pages as it needs.
// Every page starts with the page header (centred lines and, on the same rows, lines at the
// left) and the column titles; then the rows follow in the model's order, each printed once,
// and after the last row the footer row, when there is one.
//
// The columns are the view's shown columns in its visual order, titled as the view's header
// titles them; their widths keep the proportions of the view's (screen pixels on the page's
// scale), narrowed together when they are wider than the page. Cells print the model's display
// text with its alignment. A model that reads its rows a page at a time (canFetchMore) reads
// the rest before the printout.

#include "uVXPrintGrid.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStringList>

class QTableView;

struct TPrintFooterCell {
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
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
    bool PageSetup(QPageSize*, QPageLayout::Orientation*) const override { return false; }
    // The text copy carries the page header lines above the table.
    bool ExportToText(const QString& fileName, QString* cause = nullptr) const override;
    int Render(QPaintDevice* device, const std::function<void()>& newPage) const override;

    // Through the print seam: the print dialog, then printing; false when cancelled.
    bool Print(QWidget* parent) const { return PrintSeam().print(*this, parent); }
    // Through the print seam: the preview window.
    void Preview(QWidget* parent) const { PrintSeam().preview(*this, parent); }
};
