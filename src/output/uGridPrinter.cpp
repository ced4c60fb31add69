#include "uGridPrinter.h"

#include "uReportExpr.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPaintDevice>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr qreal kScreenDpi = 96.0;

struct TPrintColumn {
    int section;
    qreal x;
    qreal width;
};

Qt::Alignment alignmentOf(const QVariant& v, Qt::Alignment fallback)
{
    if (!v.isValid())
        return fallback;
    Qt::Alignment a = Qt::Alignment(v.toInt());
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    if (!(a & Qt::AlignHorizontal_Mask))
        a |= Qt::AlignLeft;
    return a;
}

QString cellText(const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty())
        return text;
    // A check box column prints a tick for the ticked rows.
    const QVariant check = index.data(Qt::CheckStateRole);
    return check.isValid() && check.toInt() == Qt::Checked ? QStringLiteral("√") : QString();
}
} // namespace

TGridPrinter::TGridPrinter(QTableView* grid)
    : DBGrid(grid)
    , CenterLines(5)
    , LeftLines(5)
    , HeaderFont(QStringLiteral("宋体"))
{
    HeaderFont.setPixelSize(16);
    // Its text copy is the print grid's, over the same view, without page numbers.
    SetTableView(grid);
    GridFootExpr.clear();
}

int TGridPrinter::Render(QPaintDevice* device, const std::function<void()>& newPage) const
{
    QPainter p;
    if (!p.begin(device))
        return 0;
    const qreal scale = device->logicalDpiX() / kScreenDpi;
    const qreal pageWidth = device->width();
    const qreal pageHeight = device->height();
    const qreal pad = 3 * scale;

    // The shown columns, left to right, on the page's scale.
    QAbstractItemModel* model = DBGrid ? DBGrid->model() : nullptr;
    // Every row is printed: a model that reads its rows a page at a time reads the rest first.
    while (model && model->canFetchMore(QModelIndex())) {
        const int before = model->rowCount();
        model->fetchMore(QModelIndex());
        if (model->rowCount() == before)
            break;
    }
    QList<TPrintColumn> columns;
    if (model) {
        const QHeaderView* header = DBGrid->horizontalHeader();
        qreal total = 0;
        for (int v = 0; v < header->count(); ++v) {
            const int s = header->logicalIndex(v);
            if (header->isSectionHidden(s))
                continue;
            const qreal w = std::max(1, header->sectionSize(s)) * scale;
            columns.append({s, total, w});
            total += w;
        }
        if (total > pageWidth) {
            const qreal narrow = pageWidth / total;
            for (TPrintColumn& c : columns) {
                c.x *= narrow;
                c.width *= narrow;
            }
        }
    }

    const QFont bodyFont = DBGrid ? DBGrid->font() : QFont();
    QFont headerFont = HeaderFont;
    if (headerFont.pixelSize() > 0)
        headerFont.setPixelSize(std::max(1, int(std::lround(headerFont.pixelSize() * scale))));
    const qreal rowHeight = std::ceil(QFontMetricsF(bodyFont, device).height() + 2 * pad);
    const qreal lineHeight = std::ceil(QFontMetricsF(headerFont, device).height() + pad);
    const int headerRows = int(std::max(CenterLines.size(), LeftLines.size()));
    const qreal tableTop = headerRows > 0 ? headerRows * lineHeight + 2 * pad : 0;
    const qreal tableWidth = columns.isEmpty() ? 0 : columns.last().x + columns.last().width;

    QPen gridPen(Qt::black);
    gridPen.setWidthF(scale);

    auto drawCell = [&](const TPrintColumn& c, qreal y, const QString& text, Qt::Alignment alignment) {
        const QRectF cell(c.x, y, c.width, rowHeight);
        p.setPen(gridPen);
        p.drawRect(cell);
        if (!text.isEmpty()) {
            const QRectF textBox = cell.adjusted(pad, 0, -pad, 0);
            p.drawText(textBox, int(alignment) | Qt::TextSingleLine,
                       FittedCellText(text, QFontMetricsF(p.font(), device), textBox.width()));
        }
    };

    // The page header and the column titles; gives where the rows start.
    auto startPage = [&]() -> qreal {
        p.setFont(headerFont);
        p.setPen(Qt::black);
        for (int i = 0; i < headerRows; ++i) {
            const QRectF line(0, i * lineHeight, pageWidth, lineHeight);
            if (const QString t = CenterLines.value(i); !t.isEmpty())
                p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, t);
            if (const QString t = LeftLines.value(i); !t.isEmpty())
                p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
        }
        p.setFont(bodyFont);
        if (columns.isEmpty())
            return tableTop;
        p.fillRect(QRectF(0, tableTop, tableWidth, rowHeight), QColor(235, 235, 235));
        for (const TPrintColumn& c : columns)
            drawCell(c, tableTop, model->headerData(c.section, Qt::Horizontal, Qt::DisplayRole).toString(),
                     alignmentOf(model->headerData(c.section, Qt::Horizontal, Qt::TextAlignmentRole), Qt::AlignCenter));
        return tableTop + rowHeight;
    };

    int pages = 1;
    qreal y = startPage();
    int rowsOnPage = 0;
    // A row that does not fit goes to the next page; a page holds at least one row.
    auto makeRoom = [&] {
        if (y + rowHeight <= pageHeight || rowsOnPage == 0)
            return;
        newPage();
        ++pages;
        y = startPage();
        rowsOnPage = 0;
    };

    const int rows = columns.isEmpty() ? 0 : model->rowCount();
    for (int r = 0; r < rows; ++r) {
        makeRoom();
        for (const TPrintColumn& c : columns) {
            const QModelIndex index = model->index(r, c.section);
            drawCell(c, y, cellText(index), alignmentOf(index.data(Qt::TextAlignmentRole), Qt::AlignLeft | Qt::AlignVCenter));
        }
        y += rowHeight;
        ++rowsOnPage;
    }
    if (FooterVisible && !columns.isEmpty()) {
        makeRoom();
        for (const TPrintColumn& c : columns) {
            const TPrintFooterCell cell = Footer.value(c.section);
            drawCell(c, y, cell.text, alignmentOf(int(cell.alignment), Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
    p.end();
    return pages;
}

bool TGridPrinter::ExportToText(const QString& fileName, QString* cause) const
{
    // The header lines enter as quoted texts, so nothing typed is read as an expression.
    TVXPrintGrid copy(*this);
    copy.GridHeadExpr.clear();
    const int rows = int(std::max(CenterLines.size(), LeftLines.size()));
    for (int i = 0; i < rows; ++i) {
        const QString left = LeftLines.value(i);
        const QString centre = CenterLines.value(i);
        if (left.isEmpty() && centre.isEmpty())
            continue;
        QString line;
        if (!left.isEmpty())
            line += u"<<"_s + QuotedReportText(left);
        if (!centre.isEmpty())
            line += u"||"_s + QuotedReportText(centre);
        copy.GridHeadExpr << line;
    }
    return copy.TVXPrintGrid::ExportToText(fileName, cause);
}
