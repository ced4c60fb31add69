#include "uGridPrinter.h"

#include "uDataSetModel.h"
#include "uReport.h"
#include "uReportExpr.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPaintDevice>
#include <QPainter>
#include <QScopeGuard>
#include <QTableView>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr qreal kScreenDpi = 96.0;
// A cell's text stands this far from its frame on either side.
constexpr qreal kPad = 3;
// Room a measured text keeps beyond its width, so its last glyph is whole on every device.
constexpr qreal kSlack = 4;
// The font shrinks with the columns to this share of the view's, no further: wider tables
// continue on span pages.
constexpr double kMinZoom = 0.75;

qreal pixelsOfMm(double mm)
{
    return mm / 25.4 * kScreenDpi;
}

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

// A cell's text on one line: line breaks become spaces.
QString oneLine(QString text)
{
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

QString cellText(const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty())
        return oneLine(text);
    // A check box column prints a tick for the ticked rows.
    const QVariant check = index.data(Qt::CheckStateRole);
    return check.isValid() && check.toInt() == Qt::Checked ? QStringLiteral("√") : QString();
}

// The body font at a size in pixels (96 per inch): measured and painted alike on every device.
TRptFont sized(TRptFont font, int pixels)
{
    font.pointSize = pixels * 72.0 / kScreenDpi;
    return font;
}

qreal textPixels(const TRptFont& font, const QString& text)
{
    return text.isEmpty() ? 0 : pixelsOfMm(TextWidthMm(font, text));
}
} // namespace

// What the view shows, read once: the shown columns with the room their texts need, and every
// row's texts.
struct TGridPrintSnapshot {
    struct TCell {
        QString text;
        Qt::Alignment alignment;
    };
    struct TColumn {
        int section = 0;
        QString title;
        Qt::Alignment titleAlignment;
        qreal screenWidth = 0;   // as the view shows it
        qreal need = 0;          // the widest of its texts with the padding, at basePixels
        TPrintFooterCell footer;
    };
    QList<TColumn> columns;
    QList<QList<TCell>> rows;
    TRptFont font;               // the view's font
    int basePixels = 12;         // its size in pixels at 96 per inch
    bool footer = false;

    qreal naturalWidth() const
    {
        qreal total = 0;
        for (const TColumn& c : columns)
            total += std::max(c.screenWidth, c.need);
        return total;
    }
};

namespace {
std::shared_ptr<const TGridPrintSnapshot> readView(QTableView* view, bool footerVisible,
                                                    const QHash<int, TPrintFooterCell>& footer)
{
    auto s = std::make_shared<TGridPrintSnapshot>();
    s->footer = footerVisible;
    const QFont viewFont = view ? view->font() : QFont(QStringLiteral("宋体"), 9);
    const double points = viewFont.pointSizeF() > 0 ? viewFont.pointSizeF() : viewFont.pixelSize() * 72.0 / kScreenDpi;
    s->basePixels = std::max(6, int(std::lround(points * kScreenDpi / 72.0)));
    s->font.family = viewFont.family();
    s->font.bold = viewFont.bold();
    s->font.italic = viewFont.italic();
    s->font = sized(s->font, s->basePixels);
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        return s;
    // Every row is printed: a model that reads its rows a page at a time reads the rest first.
    FetchAllRows(model);
    const QHeaderView* header = view->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int section = header->logicalIndex(v);
        if (header->isSectionHidden(section))
            continue;
        TGridPrintSnapshot::TColumn c;
        c.section = section;
        c.title = oneLine(model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
        c.titleAlignment = alignmentOf(model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole), Qt::AlignCenter);
        c.screenWidth = std::max(1, header->sectionSize(section));
        if (footerVisible && footer.contains(section)) {
            c.footer = footer.value(section);
            c.footer.text = oneLine(c.footer.text);
            c.footer.alignment = alignmentOf(int(c.footer.alignment), Qt::AlignLeft | Qt::AlignVCenter);
        }
        s->columns.append(c);
    }
    const int rows = s->columns.isEmpty() ? 0 : model->rowCount();
    s->rows.reserve(rows);
    QList<qreal> widest(s->columns.size(), 0.0);
    for (int i = 0; i < s->columns.size(); ++i)
        widest[i] = std::max(textPixels(s->font, s->columns[i].title), textPixels(s->font, s->columns[i].footer.text));
    for (int r = 0; r < rows; ++r) {
        QList<TGridPrintSnapshot::TCell> row;
        row.reserve(s->columns.size());
        for (int i = 0; i < s->columns.size(); ++i) {
            const QModelIndex index = model->index(r, s->columns[i].section);
            TGridPrintSnapshot::TCell cell{cellText(index), alignmentOf(index.data(Qt::TextAlignmentRole), Qt::AlignLeft | Qt::AlignVCenter)};
            widest[i] = std::max(widest[i], textPixels(s->font, cell.text));
            row.append(std::move(cell));
        }
        s->rows.append(std::move(row));
    }
    for (int i = 0; i < s->columns.size(); ++i)
        s->columns[i].need = std::ceil(widest[i] + 2 * kPad + kSlack);
    return s;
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

std::shared_ptr<const TGridPrintSnapshot> TGridPrinter::snapshot() const
{
    return m_kept ? m_kept : readView(DBGrid, FooterVisible, Footer);
}

bool TGridPrinter::PageSetup(QPageSize* size, QPageLayout::Orientation* orientation) const
{
    TPrintCustomGrid::PageSetup(size, orientation);
    *orientation = Page.Orientation();
    if (AutoPageVertToHorz && *orientation == QPageLayout::Portrait) {
        const double paper = std::min(Page.Width(), Page.Length());
        const qreal portrait = pixelsOfMm(paper - Margins.left() - Margins.right());
        if (snapshot()->naturalWidth() > portrait)
            *orientation = QPageLayout::Landscape;
    }
    return true;
}

namespace {
// The size a table prints at on a page of that width: the view's font, or a smaller one down to
// kMinZoom when the columns do not fit; narrower still, the columns go on span pages.
struct TTableSize {
    int pixels;
    double zoom;
    bool spanning;
};

TTableSize tableSize(const TGridPrintSnapshot& snap, qreal pageWidth)
{
    const qreal natural = snap.naturalWidth();
    TTableSize size{snap.basePixels, 1, false};
    if (!snap.columns.isEmpty() && natural > pageWidth) {
        const double fit = pageWidth / natural;
        const int least = int(std::ceil(snap.basePixels * kMinZoom - 1e-9));
        size.pixels = int(std::floor(snap.basePixels * fit + 1e-9));
        if (size.pixels >= least) {
            size.zoom = fit;
        } else {
            size.pixels = least;
            size.zoom = double(least) / snap.basePixels;
            size.spanning = true;
        }
    }
    return size;
}
} // namespace

TGridPrintLayout TGridPrinter::Layout(QSizeF page) const
{
    const std::shared_ptr<const TGridPrintSnapshot> snap = snapshot();
    const QList<TGridPrintSnapshot::TColumn>& cols = snap->columns;
    const int n = int(cols.size());
    const qreal pageWidth = std::max<qreal>(1, std::floor(page.width()));
    const qreal pageHeight = page.height();

    // The size the table prints at: the view's, smaller when the columns do not fit.
    const TTableSize size = tableSize(*snap, pageWidth);
    const int pixels = size.pixels;
    const double zoom = size.zoom;
    const bool spanning = size.spanning;
    const TRptFont font = sized(snap->font, pixels);
    const QFont bodyFont = ReportQFont(font);
    const qreal lineHeight = pixelsOfMm(LineHeightMm(font));
    const qreal rowHeight = std::ceil(lineHeight + 2 * kPad);

    // The columns' widths at that size; spans when they do not fit, the first column again on
    // each when it is narrow, and a column wider than a page keeps a page's width and wraps.
    QList<qreal> widths;
    for (const auto& c : cols)
        widths << std::max(c.screenWidth, c.need) * zoom;
    QList<TGridSpan> spans;
    QList<bool> wraps(n, false);
    if (!spanning) {
        TGridSpan span;
        qreal x = 0;
        for (int i = 0; i < n; ++i) {
            span.append({i, int(std::lround(x)), int(std::lround(x + widths[i])) - int(std::lround(x)), false});
            x += widths[i];
        }
        spans.append(span);
    } else {
        const int fixed = n > 1 && widths[0] <= pageWidth / 3 ? 1 : 0;
        const int cap = int(pageWidth) - (fixed ? int(std::ceil(widths[0])) : 0);
        QList<int> whole;
        for (int i = 0; i < n; ++i) {
            int w = int(std::ceil(widths[i]));
            if (i >= fixed && w > cap) {
                w = cap;
                wraps[i] = true;
            }
            whole << w;
        }
        spans = SplitSpans(whole, fixed, int(pageWidth), true, true);
    }

    TGridPrintLayout out;
    out.fontPixels = pixels;
    out.spans = int(std::max<qsizetype>(1, spans.size()));

    QFont headerFont = HeaderFont;
    const qreal headerLine = std::ceil(TextHeight(headerFont) + kPad);
    const int headerRows = int(std::max(CenterLines.size(), LeftLines.size()));
    const qreal tableTop = headerRows > 0 ? headerRows * headerLine + 2 * kPad : 0;
    constexpr unsigned kFramed = TPGItem::Left | TPGItem::Top | TPGItem::Right | TPGItem::Bottom;

    QList<TPGItem>* items = nullptr;
    auto text = [&](const QRectF& box, const QString& t, const QFont& f, Qt::Alignment a) {
        TPGItem item;
        item.box = box;
        item.text = t;
        item.font = f;
        item.alignment = a;
        items->append(item);
    };
    // A framed cell; its text on lines of its own when the column wraps and it needs them.
    auto cell = [&](const TGridSpanColumn& sc, qreal y, qreal height, const QStringList& lines, Qt::Alignment a, QColor fill) {
        TPGItem frame;
        frame.box = QRectF(sc.x, y, sc.width, height);
        frame.frame = kFramed;
        frame.fill = fill;
        frame.font = bodyFont;
        frame.alignment = a;
        if (lines.size() == 1) {
            frame.text = lines.first();
            items->append(frame);
            return;
        }
        items->append(frame);
        const qreal top = y + (height - lines.size() * lineHeight) / 2;
        for (int i = 0; i < lines.size(); ++i)
            text(QRectF(sc.x, top + i * lineHeight, sc.width, lineHeight), lines[i], bodyFont,
                 (a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    };
    auto linesOf = [&](const TGridSpanColumn& sc, const QString& t) {
        if (!wraps[sc.column] || textPixels(font, t) <= sc.width - 2 * kPad - kSlack)
            return QStringList{t};
        QStringList lines = WrapText(t, font, (sc.width - 2 * kPad - kSlack) * 25.4 / kScreenDpi, true);
        return lines.isEmpty() ? QStringList{t} : lines;
    };
    auto heightOf = [&](const QList<QStringList>& cells) {
        qsizetype most = 1;
        for (const QStringList& l : cells)
            most = std::max(most, l.size());
        return most == 1 ? rowHeight : std::ceil(most * lineHeight + 2 * kPad);
    };

    // The page header and the column titles; gives where the rows start.
    auto startPage = [&](const TGridSpan& span) -> qreal {
        out.pages.append(QList<TPGItem>());
        items = &out.pages.last();
        for (int i = 0; i < headerRows; ++i) {
            const QRectF line(0, i * headerLine, pageWidth, headerLine);
            if (const QString t = CenterLines.value(i); !t.isEmpty())
                text(line.adjusted(-kPad, 0, kPad, 0), t, headerFont, Qt::AlignHCenter | Qt::AlignVCenter);
            if (const QString t = LeftLines.value(i); !t.isEmpty())
                text(line.adjusted(-kPad, 0, kPad, 0), t, headerFont, Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (span.isEmpty())
            return tableTop;
        QList<QStringList> titles;
        for (const TGridSpanColumn& sc : span)
            titles << linesOf(sc, cols[sc.column].title);
        const qreal h = heightOf(titles);
        for (int i = 0; i < span.size(); ++i)
            cell(span[i], tableTop, h, titles[i], cols[span[i].column].titleAlignment, QColor(235, 235, 235));
        return tableTop + h;
    };

    for (const TGridSpan& span : spans.isEmpty() ? QList<TGridSpan>{TGridSpan()} : spans) {
        qreal y = startPage(span);
        int rowsOnPage = 0;
        // A row that does not fit goes to the next page; a page holds at least one row.
        auto place = [&](const QList<QStringList>& cells, const QList<Qt::Alignment>& aligns) {
            const qreal h = heightOf(cells);
            if (y + h > pageHeight && rowsOnPage > 0) {
                y = startPage(span);
                rowsOnPage = 0;
            }
            for (int i = 0; i < span.size(); ++i)
                cell(span[i], y, h, cells[i], aligns[i], QColor());
            y += h;
            ++rowsOnPage;
        };
        if (span.isEmpty())
            continue;
        for (const auto& row : snap->rows) {
            QList<QStringList> cells;
            QList<Qt::Alignment> aligns;
            for (const TGridSpanColumn& sc : span) {
                cells << linesOf(sc, row[sc.column].text);
                aligns << row[sc.column].alignment;
            }
            place(cells, aligns);
        }
        if (snap->footer) {
            QList<QStringList> cells;
            QList<Qt::Alignment> aligns;
            for (const TGridSpanColumn& sc : span) {
                cells << linesOf(sc, cols[sc.column].footer.text);
                aligns << cols[sc.column].footer.alignment;
            }
            place(cells, aligns);
        }
    }
    return out;
}

int TGridPrinter::Render(QPaintDevice* device, const std::function<void()>& newPage) const
{
    QPainter p;
    if (!p.begin(device))
        return 0;
    const qreal sx = device->logicalDpiX() / kScreenDpi;
    const qreal sy = device->logicalDpiY() / kScreenDpi;
    const TGridPrintLayout layout = Layout(QSizeF(device->width() / sx, device->height() / sy));

    QPen gridPen(Qt::black);
    gridPen.setWidthF(sx);
    int painted = 0;
    for (int n = 0; n < layout.pages.size(); ++n) {
        if (n > 0)
            newPage();
        if (PageRecordingStopped(device))
            break;
        ++painted;
        for (const TPGItem& item : layout.pages[n]) {
            const QRectF box(item.box.x() * sx, item.box.y() * sy, item.box.width() * sx, item.box.height() * sy);
            if (item.fill.isValid())
                p.fillRect(box, item.fill);
            if (item.frame) {
                p.setPen(gridPen);
                p.drawRect(box);
            }
            if (item.text.isEmpty())
                continue;
            // Fonts in pixels (the header's) are sized for the device; the body's, in points,
            // the device sizes itself.
            QFont f = item.font;
            if (f.pixelSize() > 0)
                f.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * sx))));
            p.setFont(f);
            p.setPen(Qt::black);
            // The layout gave the text room for its whole width: nothing is cut.
            p.drawText(box.adjusted(kPad * sx, 0, -kPad * sx, 0), int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                       item.text);
        }
    }
    p.end();
    return painted;
}

bool TGridPrinter::Print(QWidget* parent) const
{
    m_kept.reset();
    m_kept = snapshot();
    const auto release = qScopeGuard([this] { m_kept.reset(); });
    return PrintSeam().print(*this, parent);
}

void TGridPrinter::Preview(QWidget* parent) const
{
    m_kept.reset();
    m_kept = snapshot();
    const auto release = qScopeGuard([this] { m_kept.reset(); });
    PrintSeam().preview(*this, parent);
}

namespace {
// The characters a column of the text copy needs for its widest text.
int textChars(const TGridPrintSnapshot& s, int column)
{
    const TGridPrintSnapshot::TColumn& c = s.columns[column];
    int chars = std::max({1, TextColumns(c.title), TextColumns(c.footer.text)});
    for (const auto& row : s.rows)
        chars = std::max(chars, TextColumns(row[column].text));
    return chars;
}

// The text copy of a grid printout: the print grid's framed text table over what the printout
// prints, read once (its columns, their titles, every cell's text and the footer row), each
// column as wide as its widest text so that every value is whole.
class TGridTextCopy : public TVXPrintGrid {
public:
    TGridTextCopy(const TVXPrintGrid& settings, std::shared_ptr<const TGridPrintSnapshot> snap)
        : TVXPrintGrid(settings), m_snap(std::move(snap))
    {
    }

protected:
    bool readTextSource(TTable& table) const override
    {
        const TGridPrintSnapshot& s = *m_snap;
        for (int i = 0; i < s.columns.size(); ++i) {
            const TGridPrintSnapshot::TColumn& c = s.columns[i];
            TTable::Col col;
            col.field = QString::number(i);
            col.title = c.title;
            col.titleAlignment = c.titleAlignment;
            if (!s.rows.isEmpty())
                col.alignment = s.rows.first()[i].alignment;
            col.chars = textChars(s, i);
            col.fieldIndex = i;
            table.fields << col.field;
            table.cols << col;
        }
        for (const auto& row : s.rows) {
            QStringList texts;
            texts.reserve(row.size());
            for (const auto& cell : row)
                texts << cell.text;
            table.rows << texts;
        }
        return !table.cols.isEmpty();
    }

private:
    std::shared_ptr<const TGridPrintSnapshot> m_snap;
};
} // namespace

bool TGridPrinter::ExportToText(const QString& fileName, QString* cause) const
{
    // What the printout prints, kept while the copy is made (as it is while a preview shows it).
    const bool kept = bool(m_kept);
    const std::shared_ptr<const TGridPrintSnapshot> snap = snapshot();
    m_kept = snap;
    const auto release = qScopeGuard([this, kept] {
        if (!kept)
            m_kept.reset();
    });
    TGridTextCopy copy(*this, snap);
    // The header lines enter as quoted texts, so nothing typed is read as an expression; so do
    // the footer row's texts, as the sums under their columns.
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
    copy.SumTotalColumn.clear();
    if (snap->footer)
        for (int i = 0; i < snap->columns.size(); ++i)
            if (const QString t = snap->columns[i].footer.text; !t.isEmpty())
                copy.SumTotalColumn << QString::number(i) + u',' + QuotedReportText(t);
    // The columns stand side by side as on the printout's pages; only when the printout has to
    // continue them on span pages do they continue on tables of a page's width.
    const qreal pageWidth = std::max<qreal>(1, std::floor(PrintableSize(*this, int(kScreenDpi)).width()));
    if (!tableSize(*snap, pageWidth).spanning) {
        int chars = 1;
        for (int i = 0; i < snap->columns.size(); ++i)
            chars += textChars(*snap, i) + 2;
        copy.ExportTxtColsPerRow = std::max(chars, 10);
    }
    return copy.TVXPrintGrid::ExportToText(fileName, cause);
}
