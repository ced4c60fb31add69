/*
 * Lays out grid printouts and writes them out. readSource copies the rows of a grid, a dataset or
 * a table view into a TTable. SplitSpans divides the columns into spans. layout builds one item
 * list per page, measured in pixels at 96 per inch, and Render paints those lists. Header, footer,
 * group and sum texts are report expressions evaluated through TGridExprContext. Expressions that
 * show page numbers are evaluated only after layout knows the page total. Print builds the pages
 * with SetPrepared(true), hands the object to PrintSeam, then drops the pages. ExportToText and
 * ExportToRtf read the source again and page by a row count.
 */
#include "uVXPrintGrid.h"

#include "uDataSet.h"
#include "uDataSetModel.h"
#include "uMsgSeam.h"
#include "uReportExpr.h"
#include "uRtfWriter.h"
#include "uSaveFile.h"
#include "uVXDBGrid.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStringConverter>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// The unit of the whole layout is a pixel at 96 per inch. MmToPixels, metricsDevice, pixelFont and
// Render's scale all assume this value.
constexpr int kDpi = 96;

// Metrics on a device of 96 pixels per inch, whatever the screen.
const QPaintDevice* metricsDevice()
{
    // 3780 dots per metre is about 96 per inch (96 / 0.0254 ≈ 3779.5). QFontMetricsF built on this
    // image therefore gives the same widths on any screen. It is built once, on first use.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return &image;
}

QFont songTi(int points)
{
    QFont f(u"宋体"_s);
    f.setPointSize(points);
    return f;
}

// A font as pixels at 96 per inch, so a painter's scale carries it to any device.
QFont pixelFont(QFont f)
{
    // Converts a point size to pixels at 96 dpi: 9 pt → 12 px, never below 1. A font already set
    // in pixels is kept as it is.
    if (f.pixelSize() <= 0 && f.pointSizeF() > 0)
        f.setPixelSize(std::max(1, int(std::lround(f.pointSizeF() * kDpi / 72.0))));
    return f;
}

int roundEven(double v)
{
    // In the default rounding mode, nearbyint sends halves to the even neighbour: 2.5 → 2, 3.5 →
    // 4.
    return int(std::nearbyint(v));
}

// Decimals of a written number: "12.50" has 2.
int decimalsOf(const QString& text)
{
    // Counts from the last dot: "1.2.34" gives 2, and text with no dot gives 0.
    const int dot = int(text.lastIndexOf(u'.'));
    return dot < 0 ? 0 : int(text.size()) - dot - 1;
}

// Cut to at most width display columns, a double-width character counting whole.
QString gbCut(const QString& text, int width)
{
    // Takes a surrogate pair as one character and measures each piece with TextColumns. It stops
    // at the first piece that would pass width. For example, width 5 and "ab中文": a, b and 中 use 4
    // columns, 文 would make 6, so the result is "ab中".
    QString out;
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, len);
        const int w = TextColumns(c);
        if (n + w > width)
            break;
        out += c;
        n += w;
        i += len - 1;
    }
    return out;
}

// The expression of a "FieldName,Expression" sum line, without its alignment mark.
QString sumExprOf(const QString& line)
{
    // section(',', 1) keeps everything after the first comma, so commas inside the expression
    // stay.
    QString expr = line.section(u',', 1).trimmed();
    if (expr.startsWith(u"<<"_s) || expr.startsWith(u"||"_s) || expr.startsWith(u">>"_s))
        expr = expr.mid(2).trimmed();
    return expr;
}

QString gbPad(const QString& text, int width, Qt::Alignment alignment)
{
    // Centring puts the odd space on the right: a room of 3 gives 1 space before the text and 2
    // after.
    const QString t = gbCut(text, width);
    const int room = width - TextColumns(t);
    if (alignment & Qt::AlignRight)
        return QString(room, u' ') + t;
    if (alignment & Qt::AlignHCenter)
        return QString(room / 2, u' ') + t + QString(room - room / 2, u' ');
    return t + QString(room, u' ');
}
} // namespace

// ---- Page setup --------------------------------------------------------------------------

namespace {
// Portrait sizes in millimetres. Default, Custom and any size not listed fall back to A4.
QSizeF paperMm(TQRPaperSize size)
{
    switch (size) {
    case TQRPaperSize::A3: return {297, 420};
    case TQRPaperSize::A5: return {148, 210};
    case TQRPaperSize::B4: return {250, 353};
    case TQRPaperSize::B5: return {176, 250};
    case TQRPaperSize::Letter: return {215.9, 279.4};
    case TQRPaperSize::Legal: return {215.9, 355.6};
    default: return {210, 297};
    }
}

// The same mapping as paperMm, for the printer's page-size id.
QPageSize::PageSizeId pageSizeId(TQRPaperSize size)
{
    switch (size) {
    case TQRPaperSize::A3: return QPageSize::A3;
    case TQRPaperSize::A5: return QPageSize::A5;
    case TQRPaperSize::B4: return QPageSize::B4;
    case TQRPaperSize::B5: return QPageSize::B5;
    case TQRPaperSize::Letter: return QPageSize::Letter;
    case TQRPaperSize::Legal: return QPageSize::Legal;
    default: return QPageSize::A4;
    }
}
} // namespace

void TPGPage::SetPaperSize(TQRPaperSize value)
{
    // Only named sizes replace the stored width and length, transposed for landscape. Default and
    // Custom keep the dimensions already set.
    if (value != TQRPaperSize::Default && value != TQRPaperSize::Custom) {
        m_paperSize = TQRPaperSize::Custom;
        QSizeF mm = paperMm(value);
        if (m_orientation == QPageLayout::Landscape)
            mm.transpose();
        m_width = mm.width();
        m_length = mm.height();
    }
    m_paperSize = value;
}

void TPGPage::SetOrientation(QPageLayout::Orientation value)
{
    m_orientation = value;
    // A custom page is swapped when its shape does not match the orientation. Landscape with width
    // < length swaps, and so does portrait with width ≥ length. A named size is rebuilt from its
    // table.
    if (m_paperSize == TQRPaperSize::Custom) {
        if ((value == QPageLayout::Landscape) == (m_width < m_length))
            std::swap(m_width, m_length);
    } else {
        SetPaperSize(m_paperSize);
    }
}

void TPGPage::SetWidth(double value)
{
    // Width and length can be set only on a Custom page; for any other size the call is ignored.
    if (m_paperSize == TQRPaperSize::Custom)
        m_width = value;
}

void TPGPage::SetLength(double value)
{
    if (m_paperSize == TQRPaperSize::Custom)
        m_length = value;
}

int TPGPage::MmToPixels(double mm)
{
    // 25.4 mm is 96 px; an A4 width of 210 mm gives 793.7, rounded to 794.
    return int(std::lround(mm / 25.4 * kDpi));
}

// ---- Expressions -------------------------------------------------------------------------

TAlignedExpr SplitAlignedExpr(const QString& line)
{
    // A "<<", "||" or ">>" mark sends the text that follows to the left, centre or right part.
    // Text before the first mark goes to the left part, and a later mark of the same kind replaces
    // the earlier text. For example, "'A'||'B'>>PAGENUM" gives left "'A'", centre "'B'" and right
    // "PAGENUM".
    const QString text = line.trimmed();
    TAlignedExpr out;
    QString* target = &out.left;
    int start = 0;
    int i = 0;
    auto flush = [&](int end) { *target = text.mid(start, end - start); };
    while (i + 1 < text.size()) {
        const QString mark = text.mid(i, 2);
        QString* next = mark == u"<<"_s ? &out.left : mark == u"||"_s ? &out.center : mark == u">>"_s ? &out.right : nullptr;
        if (!next) {
            ++i;
            continue;
        }
        flush(i);
        target = next;
        i += 2;
        start = i;
    }
    flush(int(text.size()));
    out.left = out.left.trimmed();
    out.center = out.center.trimmed();
    out.right = out.right.trimmed();
    // When every part is empty, a quoted space goes to the left part, so callers always have an
    // expression to evaluate.
    if (out.left.isEmpty() && out.center.isEmpty() && out.right.isEmpty())
        out.left = u"' '"_s;
    return out;
}

namespace {
// The grid printer's scope seen by the report engine's evaluator: fields of the scope's row,
// its page numbers, and aggregates over the scope's rows.
class TGridExprContext : public TRptContext {
public:
    explicit TGridExprContext(const TGridExprScope& scope) : m_scope(scope)
    {
        // Turns the scope's one-based numbers into the base's counts. spanCount is the number of
        // extra spans and currentSpan is zero-based. pageCount covers every span: 3 pages per span
        // over 2 spans is 6.
        spanCount = std::max(0, scope.spanPageCount - 1);
        currentSpan = std::max(0, scope.spanPageNum - 1);
        page = scope.pageNum;
        pageCount = scope.pageCount * (spanCount + 1);
    }
    bool FieldValue(const QString&, const QString& field, QVariant* value) const override
    {
        // Without a row a field prints nothing, as an unknown field does.
        *value = m_scope.fieldText ? m_scope.fieldText(field) : QString();
        return true;
    }
    bool AggregateValue(const QString& function, const QString& field, TRptValue* value) const override
    {
        // With no aggregate function in the scope, returns false and leaves the aggregate
        // unresolved.
        if (!m_scope.aggregate)
            return false;
        const double v = m_scope.aggregate(function, field);
        // COUNT always has 0 decimals; any other function takes the most decimals among the values
        // it covers.
        const int decimals = function == u"COUNT" || !m_scope.decimals ? 0 : m_scope.decimals(field);
        // A whole result with no decimals becomes an integer: SUM of "3" and "4" gives 7. 9e15
        // stays below 2^53, where doubles still hold integers exactly. A fraction such as AVERAGE
        // of 1 and 2, which is 1.5, stays real with at least 2 decimals, so it prints as "1.50".
        if (decimals <= 0 && std::abs(v - std::round(v)) < 1e-9 && std::abs(v) < 9e15) {
            *value = TRptValue::integer(qint64(std::llround(v)));
        } else {
            *value = TRptValue::real(v);
            // mutable because Evaluate receives the context as const. It keeps the largest decimal
            // count over every aggregate in one expression.
            m_decimals = std::max(m_decimals, std::max(decimals, 2));
        }
        return true;
    }
    // A sum is written with the decimals of the values it sums, two at least.
    int Decimals() const { return m_decimals; }

private:
    const TGridExprScope& m_scope;
    // -1 means no real aggregate has been seen, so EvaluateGridExpr leaves the number's format to
    // toText.
    mutable int m_decimals = -1;
};
} // namespace

QString EvaluateGridExpr(const QString& expr, const TGridExprScope& scope)
{
    // A blank expression prints nothing and is never parsed.
    if (expr.trimmed().isEmpty())
        return {};
    TRptExpr parsed;
    if (!parsed.Parse(expr))
        throw std::runtime_error(parsed.Error().toStdString());
    const TGridExprContext ctx(scope);
    const TRptValue value = parsed.Evaluate(ctx);
    // Only a float result after a real aggregate gets the fixed decimals. For example, SUM of
    // "1.5" and "2.25" prints "3.75".
    if (value.kind == TRptValue::Float && ctx.Decimals() >= 0)
        return QString::number(value.f, 'f', ctx.Decimals());
    return value.toText();
}

// ---- Spans -------------------------------------------------------------------------------

QList<TGridSpan> SplitSpans(const QList<int>& widths, int fixedCols, int available, bool allowSpanPage, bool zoomToPageWidth)
{
    // Each span lists its columns with their x and width in pixels, or in characters for the text
    // export. Fixed columns start every span. Columns that do not fit begin a new span, or are
    // left out when allowSpanPage is false.
    const int n = int(widths.size());
    QList<TGridSpan> spans;
    if (n == 0 || available <= 0)
        return spans;
    fixedCols = std::clamp(fixedCols, 0, n);
    int fixedWidth = 0;
    for (int c = 0; c < fixedCols; ++c)
        fixedWidth += widths[c];
    // Fixed columns are dropped when they alone fill the width or make up every column, because no
    // other column would fit beside them.
    if (fixedCols > 0 && (fixedWidth >= available || fixedCols == n)) {
        fixedCols = 0;
        fixedWidth = 0;
    }
    // room is the width left for the columns that scroll.
    const int room = available - fixedWidth;
    // The zoom of a span starting at column start: the columns that fit fill the room.
    auto zoomFrom = [&](int start) {
        // The zoom widens the columns that fit so they fill room exactly. For example, with room
        // 700 and widths 300, 300, 300, the first two fit, so the zoom is 700/600 and each becomes
        // 350. On the last span the zoom is 1.0, unless zoomToPageWidth stretches it too. A single
        // column wider than room is shrunk to room.
        double sum = 0;
        int c = start;
        while (c < n && fixedWidth + sum + widths[c] <= available) {
            sum += widths[c];
            ++c;
        }
        if (c == n)
            return zoomToPageWidth && sum > 0 ? room / sum : 1.0;
        if (c == start)
            return room / double(std::max(1, widths[start]));
        return room / sum;
    };
    // Starts a span with the fixed columns from x = 0 and returns the x where the next column
    // starts.
    auto openSpan = [&] {
        TGridSpan span;
        int x = 0;
        for (int c = 0; c < fixedCols; ++c) {
            span.append({c, x, widths[c], true});
            x += widths[c];
        }
        spans.append(span);
        return x;
    };
    int x = openSpan();
    double zoom = zoomFrom(fixedCols);
    bool placed = false;   // a non-fixed column on the current span
    for (int c = fixedCols; c < n; ++c) {
        // Subtracting 0.49 before lround rounds down unless the fraction is 0.99 or more: 120.7 →
        // 120. This keeps the zoomed widths from going past room. Every column gets at least 1.
        int w = std::max(1, int(std::lround(widths[c] * zoom - 0.49)));
        // placed lets the first column after the fixed ones onto a span even when it is too wide.
        // Otherwise such a column would open new spans without end.
        if (placed && x + w > available) {
            if (!allowSpanPage)
                break;
            x = openSpan();
            zoom = zoomFrom(c);
            w = std::max(1, int(std::lround(widths[c] * zoom - 0.49)));
        }
        spans.last().append({c, x, w, false});
        x += w;
        placed = true;
    }
    return spans;
}

// ---- The custom grid ---------------------------------------------------------------------

TPrintCustomGrid::TPrintCustomGrid()
    : PageHeadFont(songTi(9))
    , PageFootFont(songTi(9))
    , PageTitle1Font(songTi(12))
    , PageTitle2Font(songTi(12))
    , GridHeadExprFont(songTi(9))
    , GridFootExprFont(songTi(9))
    , GridHeadFont(songTi(9))
    , DataFont(songTi(9))
{
}

TPrintCustomGrid::~TPrintCustomGrid() = default;

double TPrintCustomGrid::TextHeight(const QFont& font)
{
    // Measured on metricsDevice, so heights are in 96-dpi pixels whatever the screen.
    return QFontMetricsF(font, metricsDevice()).height();
}

double TPrintCustomGrid::TextWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font, metricsDevice()).horizontalAdvance(text);
}

QList<TPanelText> TPrintCustomGrid::PanelTexts(const QWidget* panel, int startY, int endY, bool asText)
{
    QList<TPanelText> out;
    // Returns only the panel's direct children whose top lies in [startY, endY]; startY and endY
    // both 0 means every child. asText picks vertical offsets for the text export; otherwise texts
    // are centred as the control shows them.
    if (!panel || endY < startY)
        return out;
    const bool whole = startY == 0 && endY == 0;
    for (QObject* child : panel->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Hidden children and child windows, such as dialogs owned by the panel, print nothing.
        if (!w || w->isHidden() || w->isWindow())
            continue;
        const int top = w->y();
        if (!whole && (top < startY || top > endY))
            continue;
        TPanelText t{top, w->x(), w->height(), QString(), w->font()};
        // The "Wg" height stands for a line of text. A control 21 px high with 14 px text gets its
        // text 3 px lower.
        const int wg = int(std::lround(QFontMetricsF(w->font(), metricsDevice()).boundingRect(u"Wg"_s).height()));
        const int centred = std::max(0, (w->height() - wg) / 2);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            t.text = label->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            t.text = edit->text();
            t.top += asText ? 0 : centred;
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            t.text = combo->currentText();
            t.top += asText ? 2 : centred;
        } else if (auto* picker = qobject_cast<QDateTimeEdit*>(w)) {
            const bool timeOnly = !(picker->displayedSections() & QDateTimeEdit::DateSections_Mask);
            t.text = timeOnly && !asText ? picker->time().toString(u"hh:mm:ss"_s) : picker->date().toString(u"yyyy-MM-dd"_s);
            t.top += asText ? 2 : centred;
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            // Check boxes and radio buttons print a mark for their state. The '&' that marks a
            // shortcut letter in Qt is removed.
            t.text = (check->isChecked() ? u"√ "_s : u"□ "_s) + check->text().remove(u'&');
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            t.text = (radio->isChecked() ? u"⊙ "_s : u"○ "_s) + radio->text().remove(u'&');
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // A group of radio buttons prints its title and the chosen one.
            QString chosen;
            // findChildren searches every level below the group. The last checked radio button
            // found gives the chosen text.
            for (const QRadioButton* r : group->findChildren<QRadioButton*>())
                if (r->isChecked())
                    chosen = r->text().remove(u'&');
            t.text = group->title() + u' ' + chosen;
            t.top += asText ? 2 : 3;
        } else {
            // Controls of any other kind print nothing.
            continue;
        }
        out.append(t);
    }
    return out;
}

QStringList TPrintCustomGrid::PanelToTextLines(const QWidget* panel, int startY, int endY)
{
    QStringList lines;
    if (!panel || endY < startY)
        return lines;
    // The height of "H" is the width of one character column. The floor of 1 keeps the division
    // from being by zero.
    const double unit = std::max(1.0, QFontMetricsF(panel->font(), metricsDevice()).boundingRect(u"H"_s).height());
    // Records sorted as text, top first: "%4d,%4d;%4d\text".
    QStringList records;
    QList<TPanelText> texts = PanelTexts(panel, startY, endY, true);
    for (const TPanelText& t : texts)
        records << u"%1,%2;%3\\%4"_s.arg(t.top, 4).arg(t.left, 4).arg(t.height, 4).arg(t.text);
    records.sort();
    while (!records.isEmpty()) {
        // Each pass takes the topmost record. Every record whose top lies above that record's top
        // plus its height joins the same printed line.
        const int top = records.first().left(4).trimmed().toInt();
        const int height = records.first().mid(10, 4).trimmed().toInt();
        QList<std::pair<int, QString>> pieces;
        for (int i = 0; i < records.size();) {
            const QString& r = records[i];
            if (r.left(4).trimmed().toInt() < top + height) {
                // A control's left edge in pixels becomes a character column: left 120 with unit
                // 12 is column 10.
                const int column = int(r.mid(5, 4).trimmed().toInt() / unit);
                pieces.append({column, r.mid(r.indexOf(u'\\') + 1)});
                records.removeAt(i);
            } else {
                ++i;
            }
        }
        std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QString line;
        for (const auto& [column, text] : pieces) {
            // Pads until the text starts one column after its place: after "Name:" (5 columns), a
            // piece at column 10 gets 6 spaces. An overlapping piece is joined with one space.
            if (TextColumns(line) < column)
                line += QString(column + 1 - TextColumns(line), u' ');
            else if (!line.isEmpty())
                line += u' ';
            line += text;
        }
        // Lines that hold only spaces are dropped.
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

namespace {
QStringList quotedLines(const QStringList& lines)
{
    // Each line is passed through QuotedReportText, because GridHeadExpr and GridFootExpr are
    // evaluated as expressions.
    QStringList out;
    for (const QString& line : lines)
        out << QuotedReportText(line);
    return out;
}
} // namespace

void TPrintCustomGrid::GridHeadPanelToText()
{
    // Replaces the head expressions with the panel's lines; with no panel, GridHeadExpr is left as
    // it is.
    if (GridHeadPanel)
        GridHeadExpr = quotedLines(PanelToTextLines(GridHeadPanel, GridHeadPanelStartY, GridHeadPanelEndY));
}

void TPrintCustomGrid::GridFootPanelToText()
{
    if (GridFootPanel)
        GridFootExpr = quotedLines(PanelToTextLines(GridFootPanel, GridFootPanelStartY, GridFootPanelEndY));
}

int TPrintCustomGrid::EstimateRowsPerPage() const
{
    // Heights come from the "Wg" box: page lines ×1.25, grid head and foot lines ×1.5, the title
    // row ×1.5 and data rows ×1.8.
    auto h = [](const QFont& f) { return QFontMetricsF(f, metricsDevice()).boundingRect(u"Wg"_s).height(); };
    double s = PageHeadExpr.size() * roundEven(h(PageHeadFont) * 1.25) + PageFootExpr.size() * roundEven(h(PageFootFont) * 1.25);
    if (!PageTitle1.trimmed().isEmpty())
        s += roundEven(h(PageTitle1Font) * 1.25);
    if (!PageTitle2.trimmed().isEmpty())
        s += roundEven(h(PageTitle2Font) * 1.25);
    s += GridHeadExpr.size() * roundEven(h(GridHeadExprFont) * 1.5) + GridFootExpr.size() * roundEven(h(GridFootExprFont) * 1.5);
    // The longer side of the paper is used whatever the orientation. For example, A4 gives 1123
    // px; with 10 mm margins (38 px each) and a 12 px "Wg", the title row takes 18, leaving 1029
    // for rows of 22, which is 46 rows.
    const double length = std::max(Page.Width(), Page.Length());
    const int usable = roundEven(length / 25.4 * kDpi) - int(s) - roundEven(h(GridHeadFont) * 1.5)
                       - TPGPage::MmToPixels(Page.TopMargin) - TPGPage::MmToPixels(Page.BottomMargin);
    return std::max(0, usable / std::max(1, roundEven(h(DataFont) * 1.8)));
}

void TPrintCustomGrid::SetPrepared(bool value)
{
    // Building happens only on a change from false to true. A failed build, or a false value,
    // clears the pages. Exceptions from BuildReport pass to the caller.
    if (value == m_prepared)
        return;
    if (value && BuildReport()) {
        m_prepared = true;
        return;
    }
    m_pages.clear();
    m_prepared = false;
}

QString TPrintCustomGrid::DocumentName() const
{
    // The second title is preferred when it is set.
    return PageTitle2.isEmpty() ? PageTitle1 : PageTitle2;
}

QMarginsF TPrintCustomGrid::PageMargins() const
{
    return {Page.LeftMargin, Page.TopMargin, Page.RightMargin, Page.BottomMargin};
}

bool TPrintCustomGrid::PageSetup(QPageSize* size, QPageLayout::Orientation* orientation) const
{
    const bool landscape = m_printOrientation == QPageLayout::Landscape;
    // A custom size is passed in portrait shape, width ≤ height. The orientation comes from
    // m_printOrientation, which layout may have switched to landscape.
    if (Page.PaperSize() == TQRPaperSize::Custom) {
        QSizeF mm(Page.Width(), Page.Length());
        if (mm.width() > mm.height())
            mm.transpose();
        *size = QPageSize(mm, QPageSize::Millimeter);
    } else {
        *size = QPageSize(pageSizeId(Page.PaperSize()));
    }
    *orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    return true;
}

int TPrintCustomGrid::Render(QPaintDevice* device, const std::function<void()>& newPage) const
{
    // A build needs to fill m_pages, which this const method must change.
    auto* self = const_cast<TPrintCustomGrid*>(this);
    const bool wasPrepared = m_prepared;
    // When not prepared, the pages are built just for this call and cleared before it returns, on
    // failure too, so the object stays unprepared.
    if (!wasPrepared && !self->BuildReport())
        return 0;
    QPainter p;
    if (!p.begin(device)) {
        if (!wasPrepared)
            self->m_pages.clear();
        return 0;
    }
    // Scales 96-dpi pixels to the device: a 600-dpi printer gives 6.25.
    const qreal sx = device->logicalDpiX() / qreal(kDpi);
    const qreal sy = device->logicalDpiY() / qreal(kDpi);
    const int count = int(m_pages.size());
    const QPen black(Qt::black, 1);
    int painted = 0;
    for (int page = 0; page < count; ++page) {
        // newPage is called between pages, never before the first.
        if (page > 0)
            newPage();
        if (PageRecordingStopped(device))
            break;
        ++painted;
        p.save();
        p.scale(sx, sy);
        p.setPen(black);
        // Fonts and pens change only between kinds of items, so they are set only then.
        const QFont* lastFont = nullptr;
        bool blackPen = true;
        for (const TPGItem& item : m_pages[page]) {
            // An item with a line colour is only a horizontal line along the top of its box;
            // nothing else of it is drawn. Black is restored only when the next normal item needs
            // it.
            if (item.lineColor.isValid()) {
                p.setPen(QPen(item.lineColor, 1));
                blackPen = false;
                p.drawLine(item.box.topLeft(), item.box.topRight());
                continue;
            }
            if (!blackPen) {
                p.setPen(black);
                blackPen = true;
            }
            if (item.fill.isValid())
                p.fillRect(item.box, item.fill);
            if (item.frame) {
                // A cell reaches one pixel into its neighbours, so shared edges are drawn once.
                const QRectF b = item.box.adjusted(0, 0, -1, -1);
                constexpr unsigned all = TPGItem::Left | TPGItem::Top | TPGItem::Right | TPGItem::Bottom;
                if (item.frame == all) {
                    const QLineF lines[] = {{b.topLeft(), b.topRight()}, {b.topRight(), b.bottomRight()},
                                            {b.bottomLeft(), b.bottomRight()}, {b.topLeft(), b.bottomLeft()}};
                    p.drawLines(lines, 4);
                } else {
                    if (item.frame & TPGItem::Left)
                        p.drawLine(b.topLeft(), b.bottomLeft());
                    if (item.frame & TPGItem::Right)
                        p.drawLine(b.topRight(), b.bottomRight());
                    if (item.frame & TPGItem::Top)
                        p.drawLine(b.topLeft(), b.topRight());
                    if (item.frame & TPGItem::Bottom)
                        p.drawLine(b.bottomLeft(), b.bottomRight());
                }
            }
            if (item.text.trimmed().isEmpty())
                continue;
            // Fonts are compared by value and set only on a change. pixelFont makes the size
            // follow the painter's scale.
            if (!lastFont || *lastFont != item.font) {
                p.setFont(pixelFont(item.font));
                lastFont = &item.font;
            }
            // 3 px of padding on each side.
            const QRectF textBox = item.box.adjusted(3, 0, -3, 0);
            // One line only, elided on the right when it is too wide for the padded box.
            p.drawText(textBox, int(item.alignment) | Qt::TextSingleLine,
                       FittedCellText(item.text, QFontMetricsF(p.font(), device), textBox.width()));
        }
        p.restore();
    }
    p.end();
    if (!wasPrepared)
        self->m_pages.clear();
    return painted;
}

QString FittedCellText(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    // Text that fits is returned as it is, so only text that is too wide changes.
    return metrics.horizontalAdvance(text) > width ? metrics.elidedText(text, Qt::ElideRight, width) : text;
}

// ---- The print grid ----------------------------------------------------------------------

TVXPrintGrid::TVXPrintGrid()
    : GroupFont(songTi(9))
    , SumFont(songTi(9))
{
    // The default footer shows the page number, with an extra note when SPANPAGENUM is above 1.
    GridFootExpr << u"'第 '+PAGENUM+' 页'+IF(SPANPAGENUM>1,' (续页)',' ')"_s;
}

TVXPrintGrid::~TVXPrintGrid() = default;

QString TVXPrintGrid::ColumnsLayoutHint()
{
    return u"ColumnsLayout属性主要用于手工设置字段的显示顺序和宽度\r格式为：字段名,显示宽度 ;如果定义此值，则打印时将按照此顺序和宽度打印\r如果不定义，则按DBGird实际显示,动态设置字段顺序和宽度"_s;
}

void TVXPrintGrid::SetDBGrid(TVXCustomDBGrid* grid)
{
    // readSource uses the grid only when both of these are set.
    m_grid = grid;
    m_gridObject = grid;
    // Each setter clears the other sources, so only one source is ever active. readSource looks at
    // the grid, then the dataset, then the view.
    m_dataSet = nullptr;
    m_view = nullptr;
}

void TVXPrintGrid::SetDataSet(TDataSet* dataSet)
{
    m_dataSet = dataSet;
    m_grid = nullptr;
    m_gridObject = nullptr;
    m_view = nullptr;
}

void TVXPrintGrid::SetTableView(QTableView* view)
{
    m_view = view;
    m_grid = nullptr;
    m_gridObject = nullptr;
    m_dataSet = nullptr;
}

std::function<void(QWidget*)>& TVXPrintGrid::PreRunShown()
{
    // One hook shared by all instances. Print calls it with the pre-run dialog after showing it.
    static std::function<void(QWidget*)> hook;
    return hook;
}

bool TVXPrintGrid::readSource(TTable& table) const
{
    // The width of "X" in DataFont, at least 1, turns pixel widths into character counts.
    const double charWidth = std::max(1.0, TextWidth(DataFont, u"X"_s));
    auto readDataSet = [&](TDataSet* ds) {
        for (TField* f : ds->FieldList())
            table.fields << f->FieldName();
        // The scan moves the dataset's cursor. It is put back on the first record before controls
        // are enabled again.
        ds->DisableControls();
        ds->First();
        while (!ds->Eof()) {
            QStringList row;
            row.reserve(ds->FieldCount());
            for (TField* f : ds->FieldList())
                row << f->DisplayText();
            table.rows.append(row);
            ds->Next();
        }
        ds->First();
        ds->EnableControls();
    };
    QList<TTable::Col> source;
    if (m_grid && m_gridObject) {
        TDataSet* ds = m_grid->HostDataSet();
        // An inactive dataset fails. An empty one fails only without a master; with a master, an
        // empty section is still laid out.
        if (!ds || !ds->Active() || (ds->IsEmpty() && !MasterDataSet))
            return false;
        // Visible columns of positive width are printed at the grid's pixel widths; their
        // character counts are worked out below.
        for (TVXColumn* c : m_grid->Columns())
            if (c->Visible() && c->Width() > 0)
                source.append({c->FieldName(), c->Title()->Caption(), c->Width(), 0, c->Alignment(), c->Title()->Alignment(), -1});
        readDataSet(ds);
    } else if (m_dataSet) {
        if (!m_dataSet->Active() || (m_dataSet->IsEmpty() && !MasterDataSet))
            return false;
        for (TField* f : m_dataSet->FieldList())
            if (f->Visible())
                source.append({f->FieldName(), f->DisplayLabel(), int(f->DisplayWidth() * (charWidth + 1)), f->DisplayWidth(),
                               f->Alignment(), Qt::AlignCenter, -1});
        readDataSet(m_dataSet);
    } else if (m_view && m_view->model()) {
        QAbstractItemModel* model = m_view->model();
        // Fetches every row first, so a model that loads rows lazily reports them all to rowCount.
        FetchAllRows(model);
        if (model->rowCount() == 0)
            return false;
        for (int c = 0; c < model->columnCount(); ++c)
            table.fields << model->headerData(c, Qt::Horizontal).toString();
        const QHeaderView* header = m_view->horizontalHeader();
        // Walks visual positions and maps each to its model column, so moved sections print in the
        // order shown.
        for (int v = 0; v < header->count(); ++v) {
            const int s = header->logicalIndex(v);
            if (header->isSectionHidden(s))
                continue;
            // Takes the alignment from the first row's data, keeping only its horizontal part.
            const QVariant a = model->index(0, s).data(Qt::TextAlignmentRole);
            Qt::Alignment alignment = a.isValid() ? Qt::Alignment(a.toInt()) : Qt::AlignLeft;
            alignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
            source.append({table.fields[s], table.fields[s], header->sectionSize(s), 0, alignment, Qt::AlignCenter, -1});
        }
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < model->columnCount(); ++c)
                row << model->index(r, c).data(Qt::DisplayRole).toString();
            table.rows.append(row);
        }
    } else {
        return false;
    }
    // The hand-made layout, when it names known fields with widths.
    if (!ColumnsLayout.isEmpty()) {
        QList<TTable::Col> chosen;
        for (const QString& line : ColumnsLayout) {
            const QString name = line.section(u',', 0, 0).trimmed();
            bool ok = false;
            const int width = line.section(u',', 1).trimmed().toInt(&ok);
            if (!ok || width <= 0)
                continue;
            for (const TTable::Col& c : source)
                if (c.field == name) {
                    TTable::Col col = c;
                    col.width = width;
                    // Zeroing chars makes it be worked out again from the new width.
                    col.chars = 0;
                    chosen.append(col);
                    break;
                }
        }
        source = chosen;
    }
    for (TTable::Col& c : source) {
        // fieldIndex links a column to its position in each row. -1 prints an empty cell.
        c.fieldIndex = table.fieldIndex(c.field);
        if (c.chars <= 0)
            c.chars = std::max(1, int(std::lround(c.width / charWidth)));
    }
    table.cols = source;
    return !table.cols.isEmpty();
}

bool TVXPrintGrid::NeedsPageCount() const
{
    auto asks = [](const QString& line) {
        // Looks for PAGECOUNT in any case. A match right after 'N', as in SPANPAGECOUNT, does not
        // count.
        const int at = int(line.indexOf(u"PAGECOUNT"_s, 0, Qt::CaseInsensitive));
        return at >= 0 && (at == 0 || line.at(at - 1).toUpper() != u'N');
    };
    for (const QStringList* lines : {&GridFootExpr, &GridHeadExpr, &GroupSumExpr, &PageHeadExpr, &PageFootExpr, &SumPageColumn, &SumTotalColumn})
        for (const QString& line : *lines)
            if (asks(line))
                return true;
    return asks(GroupTitleExpr);
}

TGridExprScope TVXPrintGrid::rowsScope(const TTable* cur, int first, int last)
{
    TGridExprScope scope;
    // The lambdas hold the table by pointer, so a scope is usable only while that table lives.
    // COUNT is last − first even for an unknown field. An unknown field or an empty range gives 0.
    scope.aggregate = [cur, first, last](const QString& fn, const QString& field) -> double {
        const int f = cur->fieldIndex(field);
        if (fn == u"COUNT")
            return last - first;
        if (f < 0 || last <= first)
            return 0;
        double sum = 0;
        double lo = std::numeric_limits<double>::max();
        double hi = std::numeric_limits<double>::lowest();
        for (int r = first; r < last; ++r) {
            // Non-numeric text converts to 0. For example, "1.5", "2" and "x" give SUM 3.5, MIN 0
            // and AVERAGE ≈1.17.
            const double v = cur->rows[r][f].toDouble();
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (fn == u"MAX")
            return hi;
        if (fn == u"MIN")
            return lo;
        if (fn == u"AVERAGE")
            return sum / (last - first);
        // Any function name other than MAX, MIN or AVERAGE gives the sum.
        return sum;
    };
    // The most decimals in the range: "1.5" and "2.25" give 2.
    scope.decimals = [cur, first, last](const QString& field) {
        const int f = cur->fieldIndex(field);
        int d = 0;
        for (int r = first; f >= 0 && r < last; ++r)
            d = std::max(d, decimalsOf(cur->rows[r][f]));
        return d;
    };
    scope.fieldText = [cur, first](const QString& name) {
        // "DataSet.Field" names the field alone here: the detail's first, then the master's.
        const QString field = name.section(u'.', -1).trimmed();
        const int f = cur->fieldIndex(field);
        if (f >= 0)
            return first < cur->rows.size() ? cur->rows[first][f] : QString();
        for (int m = 0; m < cur->masterFields.size(); ++m)
            if (cur->masterFields[m].compare(field, Qt::CaseInsensitive) == 0)
                return cur->masterRow[m];
        return QString();
    };
    return scope;
}

bool TVXPrintGrid::BuildReport()
{
    QList<TTable> sections;
    // With a master, readSource is called once per master record, with MasterDataSet on that
    // record. Every record becomes one section, and any failure fails the whole report.
    if (MasterDataSet) {
        if (!MasterDataSet->Active())
            return false;
        MasterDataSet->First();
        while (!MasterDataSet->Eof()) {
            TTable table;
            if (!readSource(table))
                return false;
            for (TField* f : MasterDataSet->FieldList()) {
                table.masterFields << f->FieldName();
                table.masterRow << f->DisplayText();
            }
            sections.append(table);
            MasterDataSet->Next();
        }
        // The master's cursor goes back to its first record after the scan.
        MasterDataSet->First();
    } else {
        TTable table;
        if (!readSource(table))
            return false;
        sections.append(table);
    }
    // A master with no records gives no sections, and so no report.
    if (sections.isEmpty())
        return false;
    layout(sections);
    return !m_pages.isEmpty();
}

namespace {
// A page of the layout under construction, with the expressions that wait for the page total.
struct TPendingExpr {
    // Index into m_pages.
    int page;
    // Index of the placeholder text item within that page.
    int item;
    QString expr;
    // One-based page number within the span.
    int spanPage;
    // Zero-based span index.
    int span;
    // Index into sections, so the expression is evaluated over its own section's rows.
    int section;
};
} // namespace

void TVXPrintGrid::layout(const QList<TTable>& sections)
{
    m_pages.clear();
    // The section being laid out: the one table, or the details of one master record.
    const TTable* cur = &sections.first();
    const bool master = MasterDataSet != nullptr;
    // Paper: landscape when the columns do not fit a portrait page.
    int totalWidth = 0;
    for (const auto& c : cur->cols)
        totalWidth += c.width;
    QSizeF paper(Page.Width(), Page.Length());
    m_printOrientation = Page.Orientation();
    auto usableWidth = [&] { return TPGPage::MmToPixels(paper.width()) - TPGPage::MmToPixels(Page.LeftMargin) - TPGPage::MmToPixels(Page.RightMargin); };
    // Landscape is chosen only for a portrait page whose paper size is not Default. For example,
    // on A4 portrait with 10 mm margins the usable width is 794 − 38 − 38 = 718 px. Columns
    // totalling 900 px then swap the paper, giving 1123 − 76 = 1047 px.
    if (AutoPageVertToHorz && Page.Orientation() == QPageLayout::Portrait && Page.PaperSize() != TQRPaperSize::Default
        && totalWidth > usableWidth()) {
        paper.transpose();
        m_printOrientation = QPageLayout::Landscape;
    }
    // W and H are the printable area inside the margins in pixels, and item boxes are placed
    // within it.
    const int W = usableWidth();
    const int H = TPGPage::MmToPixels(paper.height()) - TPGPage::MmToPixels(Page.TopMargin) - TPGPage::MmToPixels(Page.BottomMargin);

    QList<int> widths;
    for (const auto& c : cur->cols)
        widths << c.width;
    const QList<TGridSpan> spans = SplitSpans(widths, FixedCols, W, AllowSpanPage, ZoomToPageWidth);
    m_spanCount = int(spans.size());

    const int titleH = roundEven((RowSpace + 1) * TextHeight(GridHeadFont));
    const int dataH = roundEven((RowSpace + 1) * TextHeight(DataFont));
    // Each row moves down one pixel less than its height, so neighbouring rows share a frame line.
    // A text height of 12 with RowSpace 0.5 gives dataH 18 and a step of 17.
    const int rowStep = std::max(1, dataH - 1);
    const bool grouping = !GroupExpr.trimmed().isEmpty();
    const bool groupTitles = grouping && !GroupTitleExpr.trimmed().isEmpty();
    // TitleGroup lines "field,caption" put a shared caption over adjacent columns, in a second
    // title row.
    const bool twoLevels = !TitleGroup.isEmpty();

    auto lineH = [](const QFont& f) { return roundEven(TextHeight(f)); };
    // The footer lines at the bottom of each page.
    int footerH = 0;
    // A panel prints as it shows: its controls' texts where they stand.
    auto panelHeight = [](const QWidget* panel, int startY, int endY) {
        return startY == 0 && endY == 0 ? panel->height() : endY - startY;
    };
    // footerH is kept free at the bottom of each page. It holds the foot panel, or the foot
    // expression lines at 1.5 lines each plus 3 px, then the page foot lines.
    if (GridFootPanel)
        footerH += panelHeight(GridFootPanel, GridFootPanelStartY, GridFootPanelEndY);
    else if (!GridFootExpr.isEmpty())
        footerH += int(GridFootExpr.size()) * roundEven(TextHeight(GridFootExprFont) * 1.5) + 3;
    footerH += int(PageFootExpr.size()) * lineH(PageFootFont);

    QList<TPendingExpr> pending;
    // Both lists run parallel to m_pages. The pending expressions read them when they are
    // evaluated.
    QList<int> pageSpan;       // per page: its span, and its number within the span
    QList<int> pageSpanPage;
    QList<TPGItem>* page = nullptr;
    int y = 0;
    int pageInSpan = 0;
    int span = 0;

    // Appends to the current page, so startPage must have run first.
    auto addText = [&](const QRectF& box, const QString& text, const QFont& font, Qt::Alignment alignment) {
        TPGItem item;
        item.box = box;
        item.text = text;
        item.font = font;
        item.alignment = alignment;
        page->append(item);
    };
    // An expression line: evaluated now, or once the page total is known.
    auto addExprLine = [&](const QString& line, const QFont& font, int top, int height) {
        // Each non-empty part adds an empty full-width text item with its alignment. The item's
        // position is queued so the expression can be evaluated once the totals are known.
        const TAlignedExpr parts = SplitAlignedExpr(line);
        const std::pair<const QString*, Qt::Alignment> all[] = {
            {&parts.left, Qt::AlignLeft}, {&parts.center, Qt::AlignHCenter}, {&parts.right, Qt::AlignRight}};
        for (const auto& [expr, align] : all) {
            if (expr->isEmpty())
                continue;
            addText(QRectF(0, top, W, height), QString(), font, align | Qt::AlignVCenter);
            const int at = int(m_pages.size()) - 1;
            // The section's index comes from cur's offset within sections, which works because cur
            // always points into that list.
            pending.append({at, int(page->size()) - 1, *expr, pageSpanPage[at], pageSpan[at], int(cur - sections.data())});
        }
    };
    auto cellFrame = [&](bool top) {
        unsigned f = 0;
        // Without grid lines a cell has no frame. top adds the top edge as well.
        if (PrintGridLine)
            f |= TPGItem::Left | TPGItem::Right | TPGItem::Bottom | (top ? TPGItem::Top : 0u);
        return f;
    };
    const TGridSpan* spanCols = nullptr;

    auto titles = [&] {
        // For example, with columns A (no group) and B, C (group "Amount"): A takes both rows; B
        // adds an "Amount" caption in the first row and its own title below; C widens that caption
        // to its right edge and puts its title below.
        const int rows = twoLevels ? 2 : 1;
        QString lastGroup;
        TPGItem* groupCell = nullptr;
        int groupIndex = -1;
        for (const TGridSpanColumn& sc : *spanCols) {
            const auto& col = cur->cols[sc.column];
            QString group;
            if (twoLevels)
                for (const QString& line : TitleGroup)
                    if (line.section(u',', 0, 0).trimmed().compare(col.field, Qt::CaseInsensitive) == 0)
                        group = line.section(u',', 1).trimmed();
            TPGItem cell;
            cell.text = col.title;
            cell.font = GridHeadFont;
            cell.alignment = (col.titleAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
            cell.frame = (PrintGridLine ? TPGItem::Left | TPGItem::Right : 0u) | TPGItem::Top | TPGItem::Bottom;
            if (GridHeadBColor != QColor(Qt::white))
                cell.fill = GridHeadBColor;
            if (!twoLevels) {
                cell.box = QRectF(sc.x, y, sc.width + 1, titleH);
            } else if (group.isEmpty()) {
                cell.box = QRectF(sc.x, y, sc.width + 1, 2 * titleH - 1);
                lastGroup.clear();
                // A column without a group ends a run, so a later column of the same group starts
                // a new caption.
                groupIndex = -1;
            } else {
                cell.box = QRectF(sc.x, y + titleH - 1, sc.width + 1, titleH);
                if (group == lastGroup && groupIndex >= 0) {
                    // The pointer into the page is used at once, before the next append can move
                    // the list's storage.
                    groupCell = &(*page)[groupIndex];
                    groupCell->box.setRight(sc.x + sc.width + 1);
                } else {
                    TPGItem g = cell;
                    g.text = group;
                    g.alignment = Qt::AlignCenter;
                    g.frame = (PrintGridLine ? TPGItem::Left | TPGItem::Right : 0u) | TPGItem::Top;
                    g.box = QRectF(sc.x, y, sc.width + 1, titleH);
                    page->append(g);
                    groupIndex = int(page->size()) - 1;
                    lastGroup = group;
                }
            }
            page->append(cell);
        }
        // Each title row advances one pixel less than its height, as data rows do.
        y += rows * (titleH - 1);
    };

    // The grid header: titles and header lines, on every page, or with a master at the start of
    // each master record's rows.
    auto gridHeader = [&] {
        // Titles go first, centred, and each advances 1.25 lines. Then come the head panel's
        // controls at their places, or the head expression lines, each a quarter line below the
        // top of its 1.5-line step.
        const int gridTop = y;
        for (const auto& [title, font, colour] : {std::tuple{&PageTitle1, &PageTitle1Font, &PageTitle1FontColor}, std::tuple{&PageTitle2, &PageTitle2Font, &PageTitle2FontColor}}) {
            if (title->trimmed().isEmpty())
                continue;
            addText(QRectF(0, y, W, lineH(*font)), *title, *font, Qt::AlignHCenter | Qt::AlignVCenter);
            y += roundEven(TextHeight(*font) * 1.25);
        }
        if (GridHeadPanel) {
            // A control's text keeps its offset from the panel's startY and may reach the right
            // edge of the printable width.
            for (const TPanelText& t : PanelTexts(GridHeadPanel, GridHeadPanelStartY, GridHeadPanelEndY))
                addText(QRectF(t.left, y + t.top - GridHeadPanelStartY, W - t.left, t.height), t.text, t.font, Qt::AlignLeft | Qt::AlignVCenter);
            y += panelHeight(GridHeadPanel, GridHeadPanelStartY, GridHeadPanelEndY);
        } else {
            for (const QString& line : GridHeadExpr) {
                const int h = lineH(GridHeadExprFont);
                addExprLine(line, GridHeadExprFont, y + roundEven(h * 0.5 / 2), h);
                y += roundEven(h * 1.5);
            }
        }
        // A 3 px gap follows the header only when anything was added.
        if (y > gridTop)
            y += 3;
    };
    auto startPage = [&](bool withTitles) {
        m_pages.append(QList<TPGItem>());
        page = &m_pages.last();
        ++pageInSpan;
        // These appends must come before the page head lines, because addExprLine reads this
        // page's entries.
        pageSpan.append(span);
        pageSpanPage.append(pageInSpan);
        y = 0;
        for (const QString& line : PageHeadExpr) {
            addExprLine(line, PageHeadFont, y, lineH(PageHeadFont));
            y += lineH(PageHeadFont);
        }
        if (y > 0)
            y += 5;
        // Without a master the grid header repeats on every page; with one, it is added once per
        // master record.
        if (!master)
            gridHeader();
        if (withTitles)
            titles();
    };
    auto endPage = [&] {
        // Footers always start at H − footerH, however full the page is. Their expressions are
        // queued as pending.
        int top = H - footerH;
        if (GridFootPanel) {
            for (const TPanelText& t : PanelTexts(GridFootPanel, GridFootPanelStartY, GridFootPanelEndY))
                addText(QRectF(t.left, top + t.top - GridFootPanelStartY, W - t.left, t.height), t.text, t.font, Qt::AlignLeft | Qt::AlignVCenter);
            top += panelHeight(GridFootPanel, GridFootPanelStartY, GridFootPanelEndY);
        } else {
            for (const QString& line : GridFootExpr) {
                const int h = lineH(GridFootExprFont);
                addExprLine(line, GridFootExprFont, top + roundEven(h * 0.5 / 2), h);
                top += roundEven(h * 1.5);
            }
            if (!GridFootExpr.isEmpty())
                top += 3;
        }
        for (const QString& line : PageFootExpr) {
            addExprLine(line, PageFootFont, top, lineH(PageFootFont));
            top += lineH(PageFootFont);
        }
    };

    // Aggregates over a range of rows.
    auto scopeOf = [&](int first, int last) { return rowsScope(cur, first, last); };
    // A row of sum cells from "FieldName,Expression" lines; adjacent equal expressions share a cell.
    auto sumRow = [&](const QStringList& lines, int first, int last, bool framed) {
        // For each column, the line naming its field gives the expression, and the last matching
        // line wins. A "<<", "||" or ">>" prefix sets the alignment and is removed. Columns
        // without a line get a quoted space. The scope covers rows [first, last).
        const TGridExprScope scope = scopeOf(first, last);
        TPGItem* previous = nullptr;
        QString previousExpr;
        for (const TGridSpanColumn& sc : *spanCols) {
            const auto& col = cur->cols[sc.column];
            QString expr = u"' '"_s;
            Qt::Alignment alignment = col.alignment;
            for (const QString& line : lines)
                if (line.section(u',', 0, 0).trimmed().compare(col.field, Qt::CaseInsensitive) == 0) {
                    expr = line.section(u',', 1).trimmed();
                    if (expr.startsWith(u"<<"_s))
                        alignment = Qt::AlignLeft;
                    else if (expr.startsWith(u"||"_s))
                        alignment = Qt::AlignHCenter;
                    else if (expr.startsWith(u">>"_s))
                        alignment = Qt::AlignRight;
                    if (expr.startsWith(u"<<"_s) || expr.startsWith(u"||"_s) || expr.startsWith(u">>"_s))
                        expr = expr.mid(2).trimmed();
                }
            // Adjacent equal expressions share one widened cell. The blank "' '" never merges, so
            // each empty column keeps its own cell.
            if (previous && expr == previousExpr && expr != u"' '") {
                previous->box.setRight(sc.x + sc.width + 1);
                continue;
            }
            TPGItem cell;
            cell.box = QRectF(sc.x, y, sc.width + 1, dataH);
            cell.text = EvaluateGridExpr(expr, scope);
            cell.font = SumFont;
            cell.alignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
            // Total rows (framed) get the full grid frame when grid lines are on. Otherwise the
            // cell gets top and bottom edges, plus sides when grid lines are on.
            cell.frame = framed && PrintGridLine ? cellFrame(true) : TPGItem::Top | TPGItem::Bottom | (PrintGridLine ? TPGItem::Left | TPGItem::Right : 0u);
            if (SumBColor != QColor(Qt::white))
                cell.fill = SumBColor;
            page->append(cell);
            previous = &page->last();
            previousExpr = expr;
        }
        y += rowStep;
    };
    auto dataRow = [&](int r) {
        for (const TGridSpanColumn& sc : *spanCols) {
            const auto& col = cur->cols[sc.column];
            TPGItem cell;
            cell.box = QRectF(sc.x, y, sc.width + 1, dataH);
            // r = −1 makes an empty row, used to fill a page up to RowsPerPage.
            cell.text = r >= 0 && col.fieldIndex >= 0 ? cur->rows[r][col.fieldIndex] : QString();
            cell.font = DataFont;
            cell.alignment = (col.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
            cell.frame = cellFrame(true);
            if (sc.fixed && FixedColor != QColor(Qt::white))
                cell.fill = FixedColor;
            page->append(cell);
        }
        y += rowStep;
    };

    int rowCount = 0;
    // The total row is printed only when SumTotalColumn is set and, under grouping, GroupSumExpr
    // is empty.
    const bool totals = !SumTotalColumn.isEmpty() && (!grouping || GroupSumExpr.isEmpty());
    // With grouping, SumPageColumn sums each group after its rows. Otherwise it sums each page,
    // and only when SumOnEachPage is set.
    const bool pageSums = (SumOnEachPage || grouping) && !SumPageColumn.isEmpty();
    const int bottom = H - footerH;
    // Keeps room under the rows for the page sum and the total, so they land on the page where the
    // rows end. With dataH 18 and both set, the reserve is 36.
    const int reserve = (pageSums && SumOnEachPage ? dataH : 0) + (totals ? dataH : 0);
    bool pageOpen = false;
    for (const TTable& section : sections) {
        cur = &section;
        rowCount = int(section.rows.size());
        for (span = 0; span < m_spanCount; ++span) {
            spanCols = &spans[span];
            // A span, and with a master each master record (unless it may share the page),
            // begins a page.
            if (!master || !pageOpen || MasterForceNewPage || m_spanCount > 1) {
                if (pageOpen)
                    endPage();
                // Page numbering within a span restarts for each span only without a master.
                if (!master)
                    pageInSpan = 0;
                // The titles come with the page unless a master places them after its header, or
                // group titles print them with each group.
                startPage(!master && !groupTitles);
                pageOpen = true;
            }
            if (master) {
                // A master record starts on a new page unless there is room for two title rows and
                // one data row.
                if (y + 2 * titleH + dataH > bottom) {
                    endPage();
                    startPage(false);
                }
                gridHeader();
                if (!groupTitles)
                    titles();
            }
            if (grouping) {
                int r = 0;
                // Groups are runs of consecutive rows with the same key; the rows are not sorted.
                // Keys A, A, B, A make three groups.
                while (r < rowCount) {
                    // The rows of one group: the same value of the group's field or expression.
                    auto keyOf = [&](int row) { return EvaluateGridExpr(GroupExpr, scopeOf(row, row + 1)); };
                    const QString key = keyOf(r);
                    int end = r + 1;
                    while (end < rowCount && keyOf(end) == key)
                        ++end;
                    // A group with a caption needs room for the caption, two title rows and one
                    // row. Otherwise it starts on a new page.
                    const int groupTitleH = groupTitles ? roundEven(TextHeight(GroupFont) * 1.5) + 2 * (titleH - 1) : 0;
                    if (y + groupTitleH + rowStep > bottom) {
                        endPage();
                        // When a group prints its own titles, the new page leaves them out.
                        startPage(!groupTitles);
                    }
                    if (groupTitles) {
                        const int h = roundEven(TextHeight(GroupFont) * 1.5);
                        addText(QRectF(0, y, W, h), EvaluateGridExpr(GroupTitleExpr, scopeOf(r, end)), GroupFont, Qt::AlignLeft | Qt::AlignVCenter);
                        y += h;
                        titles();
                    }
                    for (int row = r; row < end; ++row) {
                        if (y + dataH > bottom) {
                            endPage();
                            // A group that carries on to a new page gets the column titles again,
                            // without its caption.
                            startPage(true);
                        }
                        dataRow(row);
                    }
                    // The group's sum row follows its rows without a check against the bottom.
                    if (pageSums)
                        sumRow(SumPageColumn, r, end, false);
                    // Each GroupSumExpr line prints left-aligned over the whole width, evaluated
                    // over the group's rows.
                    for (const QString& line : GroupSumExpr) {
                        const int h = roundEven(TextHeight(GroupFont) * 1.25);
                        addText(QRectF(0, y, W, h), EvaluateGridExpr(line, scopeOf(r, end)), GroupFont, Qt::AlignLeft | Qt::AlignVCenter);
                        y += h;
                    }
                    r = end;
                }
                if (totals) {
                    if (y + dataH > bottom) {
                        endPage();
                        startPage(true);
                    }
                    // The total covers every row of the section.
                    sumRow(SumTotalColumn, 0, rowCount, true);
                }
                continue;
            }
            // Rows per page: as set, or as many as fit above the footer and the sums.
            int first = 0;
            int onPage = 0;
            // With RowsPerPage set, a page is full after that many rows. Otherwise it is full when
            // the next row plus the reserve would pass the footer.
            auto full = [&] { return RowsPerPage >= 1 ? onPage >= RowsPerPage : y + dataH + reserve > bottom; };
            for (int r = 0; r < rowCount; ++r) {
                // onPage > 0 puts at least one row on every page, so a row that never fits cannot
                // open pages without end.
                if (onPage > 0 && full()) {
                    // The page sum covers the rows on the page that is ending, [first, r).
                    if (pageSums && SumOnEachPage)
                        sumRow(SumPageColumn, first, r, false);
                    endPage();
                    startPage(true);
                    onPage = 0;
                    first = r;
                }
                dataRow(r);
                ++onPage;
            }
            // The last page is filled with empty rows up to RowsPerPage. A section with no rows
            // gets RowsPerPage empty rows.
            if (RowsPerPage >= 1)
                for (; onPage < RowsPerPage; ++onPage)
                    dataRow(-1);
            if (pageSums && SumOnEachPage)
                sumRow(SumPageColumn, first, rowCount, false);
            if (totals) {
                // The total moves to a new page only when it does not fit under the rows.
                if (y + dataH > bottom) {
                    endPage();
                    startPage(true);
                }
                sumRow(SumTotalColumn, 0, rowCount, true);
            }
        }
    }
    if (pageOpen)
        endPage();

    // The expressions that wait for the totals: page numbers within the span.
    const int total = int(m_pages.size());
    // Pages per span is the total divided by the number of spans: 6 pages over 2 spans is 3.
    const int perSpan = std::max(1, total / std::max(1, m_spanCount));
    for (const TPendingExpr& e : pending) {
        cur = &sections[e.section];
        // Placeholders are evaluated over all of their section's rows, so an aggregate in a header
        // or footer covers the whole section, not just its page.
        TGridExprScope scope = scopeOf(0, int(cur->rows.size()));
        // With a master and several spans, consecutive pages share a number: pages 0 and 1 are
        // page 1, pages 2 and 3 page 2. Without a master, several spans use the number within the
        // span. A single span uses the page's position + 1.
        if (master)
            scope.pageNum = m_spanCount > 1 ? e.page / m_spanCount + 1 : e.page + 1;
        else
            scope.pageNum = m_spanCount > 1 ? e.spanPage : e.page + 1;
        scope.pageCount = std::max(1, m_spanCount > 1 ? perSpan : total);
        // One-based here; TGridExprContext turns it back to zero-based.
        scope.spanPageNum = e.span + 1;
        scope.spanPageCount = m_spanCount;
        // Fills the empty text item that addExprLine placed.
        m_pages[e.page][e.item].text = EvaluateGridExpr(e.expr, scope);
    }
}

void TVXPrintGrid::Print(bool preview, QWidget* parent)
{
    // Ignores a call made while a print or preview is already running.
    if (m_printing)
        return;
    const int savedRows = RowsPerPage;
    m_printing = true;
    m_textExport = false;
    // TwoPassReport only decides whether the pre-run dialog shows and which error message is used.
    TwoPassReport = NeedsPageCount();
    // The counting of the pages says so while it runs.
    std::unique_ptr<QDialog> preRun;
    if (TwoPassReport) {
        preRun = std::make_unique<QDialog>(parent);
        preRun->setWindowTitle(u"信息"_s);
        preRun->setFixedSize(180, 70);
        auto* label = new QLabel(u"正在预处理报表..."_s, preRun.get());
        QFont f(u"宋体"_s);
        f.setPointSize(9);
        label->setFont(f);
        label->move(35, 13);
        preRun->show();
        // Lets the dialog paint before the build takes over the thread.
        QApplication::processEvents();
        if (PreRunShown())
            PreRunShown()(preRun.get());
    }
    bool built = false;
    try {
        SetPrepared(true);
        built = m_prepared;
    } catch (const std::exception&) {
        // On an expression error the dialog closes, the pages are dropped, and RowsPerPage and the
        // flag are restored before the message.
        preRun.reset();
        SetPrepared(false);
        RowsPerPage = savedRows;
        m_printing = false;
        MsgBox(TwoPassReport ? u"预处理报表时，发生错误！"_s : u"建立报表时，发生错误！"_s, u"错误"_s, TMsgIcon::Error, mbOk, mbOk);
        return;
    }
    // The pre-run dialog closes before the preview or print starts.
    preRun.reset();
    if (built) {
        if (preview)
            PrintSeam().preview(*this, parent);
        else
            PrintSeam().print(*this, parent);
    }
    // The pages are dropped afterwards; Render builds them again if it is called while unprepared.
    SetPrepared(false);
    RowsPerPage = savedRows;
    m_printing = false;
    // Focus goes back to the calling window after the preview or print dialog.
    if (parent)
        parent->activateWindow();
}

bool TVXPrintGrid::readTextSource(TTable& table) const
{
    return readSource(table);
}

bool TVXPrintGrid::ExportToText(const QString& fileName, QString* cause) const
{
    // A blank name returns false and leaves cause unset.
    if (fileName.trimmed().isEmpty())
        return false;
    TTable table;
    if (!readTextSource(table))
        return false;
    // Character columns: the set count, or the page width in "X"s.
    const int W = TPGPage::MmToPixels(Page.Width()) - TPGPage::MmToPixels(Page.LeftMargin) - TPGPage::MmToPixels(Page.RightMargin);
    // Character columns per line: a printable width of 718 px with an "X" 7 px wide gives 102, and
    // never fewer than 10.
    const int columns = ExportTxtColsPerRow > 0 ? ExportTxtColsPerRow : std::max(10, int(W / std::max(1.0, TextWidth(DataFont, u"X"_s))));
    QList<int> chars;
    for (const auto& c : table.cols)
        chars << c.chars + (PrintGridLine ? 2 : 1);
    const QList<TGridSpan> spans = SplitSpans(chars, FixedCols, columns, AllowSpanPage, false);
    const int rowCount = int(table.rows.size());
    const int perPage = RowsPerPage > 0 ? RowsPerPage : std::max(1, EstimateRowsPerPage());
    // Rounds up: 95 rows at 40 per page is 3 pages, and each span repeats them.
    const int pagesPerSpan = std::max(1, (rowCount + perPage - 1) / perPage);

    QStringList out;
    const QStringList headLines = GridHeadPanel ? quotedLines(PanelToTextLines(GridHeadPanel, GridHeadPanelStartY, GridHeadPanelEndY)) : GridHeadExpr;
    const QStringList footLines = GridFootPanel ? quotedLines(PanelToTextLines(GridFootPanel, GridFootPanelStartY, GridFootPanelEndY)) : GridFootExpr;
    auto centred = [&](const QString& text) {
        // Pads on the left only; the right side is not filled.
        const int room = std::max(0, columns - TextColumns(text));
        return QString(room / 2, u' ') + text;
    };
    // An expression line on the width of the text: left, centred and right parts.
    auto exprLines = [&](const QStringList& lines, const TGridExprScope& scope) {
        for (const QString& line : lines) {
            const TAlignedExpr parts = SplitAlignedExpr(line);
            // The left part is always evaluated, since SplitAlignedExpr gives it a quoted space
            // when every part is empty.
            QString text = EvaluateGridExpr(parts.left, scope);
            const QString centre = parts.center.isEmpty() ? QString() : EvaluateGridExpr(parts.center, scope);
            const QString right = parts.right.isEmpty() ? QString() : EvaluateGridExpr(parts.right, scope);
            auto place = [&](const QString& piece, int at) {
                if (piece.isEmpty())
                    return;
                const int used = TextColumns(text);
                // A piece starts at its column. If the text already reaches past it, one space
                // separates them, or none when the text is blank.
                text += used < at ? QString(at - used, u' ') : (text.trimmed().isEmpty() ? QString() : u" "_s);
                text += piece;
            };
            // Centred within the line: "第 1 页" is 7 columns, so on 80 columns it starts at column
            // 36.
            place(centre, (columns - TextColumns(centre)) / 2);
            place(right, columns - TextColumns(right));
            if (!text.trimmed().isEmpty())
                out << text;
        }
    };
    // A frame line over the cells of a span: kind 0 top, 1 between rows, 2 bottom.
    auto frameLine = [&](const TGridSpan& s, int kind) {
        static const QString left[] = {u"┌"_s, u"├"_s, u"└"_s};
        static const QString mid[] = {u"┬"_s, u"┼"_s, u"┴"_s};
        static const QString right[] = {u"┐"_s, u"┤"_s, u"┘"_s};
        QString line = left[kind];
        for (int i = 0; i < s.size(); ++i) {
            // Matches the cell width in cellLine, ((chars + 1) / 2) × 2 columns, with each ─
            // counting as two columns.
            const int w = (table.cols[s[i].column].chars + 1) / 2;
            line += QString(w, u'─');
            line += i + 1 < s.size() ? mid[kind] : right[kind];
        }
        return line;
    };
    auto cellLine = [&](const TGridSpan& s, const std::function<QString(int)>& text, const std::function<Qt::Alignment(int)>& align) {
        QString line = PrintGridLine ? u"│"_s : QString();
        for (int i = 0; i < s.size(); ++i) {
            const auto& col = table.cols[s[i].column];
            const int w = PrintGridLine ? ((col.chars + 1) / 2) * 2 : col.chars;
            // gbPad cuts or pads every cell to exactly w display columns.
            line += gbPad(text(s[i].column), w, align(s[i].column));
            line += PrintGridLine ? u"│"_s : u" "_s;
        }
        return line;
    };
    // Covers every row, so expression lines and totals in the text give whole-table aggregates on
    // every page.
    const TGridExprScope all = rowsScope(&table, 0, rowCount);
    // A line that is no expression leaves the file as it was.
    try {
        int pageNo = 0;
        for (int s = 0; s < spans.size(); ++s) {
            const TGridSpan& span = spans[s];
            for (int p = 0; p < pagesPerSpan; ++p) {
                ++pageNo;
                TGridExprScope scope = all;
                // With several spans, pages are numbered within their span; with one span, the
                // numbering runs on.
                scope.pageNum = spans.size() > 1 ? p + 1 : pageNo;
                scope.pageCount = pagesPerSpan;
                scope.spanPageNum = s + 1;
                scope.spanPageCount = int(spans.size());
                exprLines(PageHeadExpr, scope);
                for (const QString* title : {&PageTitle1, &PageTitle2})
                    if (!title->trimmed().isEmpty())
                        out << centred(*title);
                exprLines(headLines, scope);
                if (PrintGridLine)
                    out << frameLine(span, 0);
                out << cellLine(span, [&](int c) { return table.cols[c].title; }, [&](int c) { return table.cols[c].titleAlignment; });
                // Page p shows the same slice of rows in every span.
                const int first = p * perPage;
                const int last = std::min(rowCount, first + perPage);
                for (int r = first; r < last; ++r) {
                    if (PrintGridLine)
                        out << frameLine(span, 1);
                    out << cellLine(span, [&](int c) { return table.cols[c].fieldIndex >= 0 ? table.rows[r][table.cols[c].fieldIndex] : QString(); },
                                    [&](int c) { return table.cols[c].alignment; });
                }
                // The total row closes the last page of each span.
                if (p + 1 == pagesPerSpan && !SumTotalColumn.isEmpty()) {
                    if (PrintGridLine)
                        out << frameLine(span, 1);
                    out << cellLine(span, [&](int c) {
                        for (const QString& line : SumTotalColumn)
                            if (line.section(u',', 0, 0).trimmed().compare(table.cols[c].field, Qt::CaseInsensitive) == 0)
                                return EvaluateGridExpr(sumExprOf(line), all);
                        return QString();
                    }, [&](int c) { return table.cols[c].alignment; });
                }
                if (PrintGridLine)
                    out << frameLine(span, 2);
                exprLines(footLines, scope);
                exprLines(PageFootExpr, scope);
                // Two lines holding one space separate the pages.
                out << u" "_s << u" "_s;
            }
        }
    } catch (const std::exception&) {
        // An expression error returns false without setting cause, and no file is written.
        return false;
    }
    // Encoded as GB18030 with CRLF line ends. SaveFileData writes with access for the owner only,
    // and a failure fills cause.
    QStringEncoder gb("GB18030");
    QByteArray bytes;
    for (const QString& line : out) {
        bytes += gb.encode(line);
        bytes += "\r\n";
    }
    TSaveError error;
    if (!SaveFileData(fileName, bytes, &error, TFileAccess::OwnerOnly)) {
        if (cause)
            *cause = error.cause;
        return false;
    }
    return true;
}

// ---- The Word copy -------------------------------------------------------------------------

namespace {
// The colour table of the Word copy; a font colour refers to the first entry from 1 on that
// equals it (black and colours not in the table to none).
const QList<QColor>& rtfColours()
{
    static const QList<QColor> colours{
        QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),     QColor(128, 128, 0), QColor(0, 0, 128),
        QColor(128, 0, 128),   QColor(0, 128, 128), QColor(128, 128, 128), QColor(192, 192, 192), QColor(255, 0, 0),
        QColor(0, 255, 0),     QColor(255, 255, 0), QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255),
        QColor(192, 192, 192), QColor(128, 128, 128), QColor(255, 255, 255)};
    // 192,192,192 and 128,128,128 appear twice, so a font in either colour takes the earlier
    // index.
    return colours;
}

QByteArray rtfColourTable()
{
    // Every entry is written as \redN\greenN\blueN followed by a semicolon.
    QByteArray out = "{\\colortbl";
    for (const QColor& c : rtfColours())
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) + ';';
    return out + '}';
}

int twips(double mm)
{
    // 1440 twips per inch: 210 mm gives 11906.
    return int(std::lround(mm / 25.4 * 1440));
}

// The font as control words: size, style and colour (the text is always in font 0).
QByteArray rtfFont(const QFont& font, const QColor& colour)
{
    // \fs counts half-points: 9 pt → 18. A size of 0 or below, as for a font set in pixels,
    // becomes 1 pt → 2.
    QByteArray out = "\\f0\\fs" + QByteArray::number(int(std::lround(std::max(1.0, font.pointSizeF()) * 2)));
    if (font.bold())
        out += "\\b";
    if (font.italic())
        out += "\\i";
    if (font.underline())
        out += "\\ul";
    if (font.strikeOut())
        out += "\\strike";
    const QList<QColor>& colours = rtfColours();
    for (int n = 1; n < colours.size(); ++n)
        if (colours[n].rgb() == colour.rgb()) {
            out += "\\cf" + QByteArray::number(n) + ' ';
            break;
        }
    return out;
}

// A cell's text placed by spaces in a cell of `chars` characters.
QString rtfCellText(const QString& text, int chars, Qt::Alignment alignment)
{
    // Text wider than the cell is left as it is.
    const int room = chars - TextColumns(text);
    if (room <= 0)
        return text;
    // Right alignment pads with room − 1 spaces: "123.45" in 10 characters gets 3. Centring pads
    // with room / 2, and left text is unpadded.
    if (alignment & Qt::AlignRight)
        return QString(room - 1, u' ') + text;
    if (alignment & Qt::AlignHCenter)
        return QString(room / 2, u' ') + text;
    return text;
}
} // namespace

bool TVXPrintGrid::ExportToRtf(const QString& fileName) const
{
    // A blank name, or a source that cannot be read, returns false with no message. Expression and
    // save errors show one.
    if (fileName.trimmed().isEmpty())
        return false;
    TTable table;
    if (!readSource(table))
        return false;
    const int rowCount = int(table.rows.size());
    const int perPage = RowsPerPage > 0 ? RowsPerPage : std::max(1, EstimateRowsPerPage());
    // Takes off one more millimetre on each side than the margins.
    const int usable = TPGPage::MmToPixels(Page.Width()) - TPGPage::MmToPixels(Page.LeftMargin + 1) - TPGPage::MmToPixels(Page.RightMargin + 1);
    QList<int> widths;
    for (const auto& c : table.cols)
        widths << c.width;
    // Always lets columns continue onto further spans.
    const QList<TGridSpan> spans = SplitSpans(widths, FixedCols, usable, true, ZoomToPageWidth);
    const QStringList headLines = GridHeadPanel ? quotedLines(PanelToTextLines(GridHeadPanel, GridHeadPanelStartY, GridHeadPanelEndY)) : GridHeadExpr;
    const QStringList footLines = GridFootPanel ? quotedLines(PanelToTextLines(GridFootPanel, GridFootPanelStartY, GridFootPanelEndY)) : GridFootExpr;
    const int pagesPerSpan = std::max(1, (rowCount + perPage - 1) / perPage);
    const TGridExprScope all = rowsScope(&table, 0, rowCount);

    // The paper is written in portrait shape, with \landscape added when the page is wider than it
    // is long.
    const QSizeF portrait = Page.Width() <= Page.Length() ? QSizeF(Page.Width(), Page.Length()) : QSizeF(Page.Length(), Page.Width());
    QByteArray out = RtfHeader(21, rtfColourTable());
    out += "\\deftab720\\paperw" + QByteArray::number(twips(portrait.width())) + "\\paperh" + QByteArray::number(twips(portrait.height()));
    out += "\\margl" + QByteArray::number(twips(Page.LeftMargin)) + "\\margr" + QByteArray::number(twips(Page.RightMargin));
    out += "\\margt" + QByteArray::number(twips(Page.TopMargin)) + "\\margb" + QByteArray::number(twips(Page.BottomMargin));
    if (Page.Width() > Page.Length())
        out += "\\landscape";
    out += "\\deflang2052\\viewkind4\\uc1\r\n";

    // Resets paragraph and character formatting before each paragraph.
    const QByteArray plain = "\\pard\\nowidctlpar\\cf0\\i0\\b0\\ul0\\strike0";
    // An expression line as a paragraph: its parts joined, aligned as the only part is.
    auto exprParagraphs = [&](const QStringList& lines, const QFont& font, const QColor& colour, const TGridExprScope& scope) {
        for (const QString& line : lines) {
            const TAlignedExpr parts = SplitAlignedExpr(line);
            QStringList texts;
            for (const QString& part : {parts.left, parts.center, parts.right})
                if (!part.isEmpty())
                    texts << EvaluateGridExpr(part, scope);
            // Centres a line that has only a centre part and right-aligns one with only a right
            // part. Otherwise it is left-aligned. Its parts are joined with four spaces.
            const QByteArray align = parts.left.isEmpty() && parts.right.isEmpty() ? "\\qc"
                                     : parts.left.isEmpty() && parts.center.isEmpty() ? "\\qr" : "";
            out += plain + align + rtfFont(font, colour) + ' ' + RtfText(texts.join(u"    "_s)) + "\\par\r\n";
        }
    };
    try {
        for (int s = 0; s < spans.size(); ++s) {
            const TGridSpan& span = spans[s];
            // The row definition is repeated before each page's table. Every cell has single
            // 15-twip borders on all four sides.
            QByteArray rowHead = "\\trowd\\trgaph108\\trleft-108\r\n";
            QList<int> chars;
            const double xWidth = TextWidth(DataFont, u"X"_s) + 1;
            for (const TGridSpanColumn& sc : span) {
                rowHead += "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs\\cellx";
                // A cell's right edge in twips is its pixel edge × 15: x + width = 300 px gives
                // 4500.
                rowHead += QByteArray::number(int(std::lround((sc.x + sc.width) * 1440.0 / kDpi)));
                // Character count for padding: a 120 px cell with an "X" 7 px wide (8 with the
                // extra pixel) gives 15.
                chars << int(sc.width / xWidth);
            }
            rowHead += "\r\n";
            auto cells = [&](const std::function<QString(int)>& text, const std::function<Qt::Alignment(int)>& align) {
                QByteArray row = "\\intbl";
                for (int i = 0; i < span.size(); ++i) {
                    const QString t = text(span[i].column);
                    // A blank text writes an empty cell.
                    row += t.trimmed().isEmpty() ? QByteArray("\\cell") : ' ' + RtfText(rtfCellText(t, chars[i], align(span[i].column))) + "\\cell";
                }
                return row + "\\row\r\n";
            };
            for (int p = 0; p < pagesPerSpan; ++p) {
                TGridExprScope scope = all;
                scope.pageNum = p + 1;
                scope.pageCount = pagesPerSpan;
                scope.spanPageNum = s + 1;
                scope.spanPageCount = int(spans.size());
                exprParagraphs(PageHeadExpr, PageHeadFont, PageHeadFontColor, scope);
                for (const auto& [title, font, colour] : {std::tuple{&PageTitle1, &PageTitle1Font, &PageTitle1FontColor}, std::tuple{&PageTitle2, &PageTitle2Font, &PageTitle2FontColor}})
                    if (!title->trimmed().isEmpty())
                        out += plain + "\\qc" + rtfFont(*font, *colour) + ' ' + RtfText(*title) + "\\par\r\n";
                exprParagraphs(headLines, GridHeadExprFont, GridHeadExprFontColor, scope);
                out += rowHead;
                // The title row uses the grid head font; the data rows switch to the data font
                // after it.
                out += "\\pard\\nowidctlpar\\cf0\\lang2052\\i0\\b0\\ul0\\strike0" + rtfFont(GridHeadFont, GridHeadFontColor);
                out += cells([&](int c) { return table.cols[c].title; }, [&](int c) { return table.cols[c].titleAlignment; });
                out += "\\i0\\b0\\ul0\\strike0" + rtfFont(DataFont, DataFontColor) + "\r\n";
                const int first = p * perPage;
                const int last = std::min(rowCount, first + perPage);
                for (int r = first; r < last; ++r)
                    out += cells([&](int c) { return table.cols[c].fieldIndex >= 0 ? table.rows[r][table.cols[c].fieldIndex] : QString(); },
                                 [&](int c) { return table.cols[c].alignment; });
                if (p + 1 == pagesPerSpan && !SumTotalColumn.isEmpty())
                    out += cells([&](int c) {
                        for (const QString& line : SumTotalColumn)
                            if (line.section(u',', 0, 0).trimmed().compare(table.cols[c].field, Qt::CaseInsensitive) == 0)
                                return EvaluateGridExpr(sumExprOf(line), all);
                        return QString();
                    }, [&](int c) { return table.cols[c].alignment; });
                // \pard ends the table before the footer paragraphs.
                out += "\\pard";
                exprParagraphs(footLines, GridFootExprFont, GridFootExprFontColor, scope);
                exprParagraphs(PageFootExpr, PageFootFont, PageFootFontColor, scope);
                // Every page, the last one included, ends with a page break.
                out += "{\\page}\r\n";
            }
        }
    } catch (const std::exception&) {
        MsgBox(u"生成文件:"_s + fileName + u"出错！"_s, u"错误"_s, TMsgIcon::Error, mbOk, mbOk);
        return false;
    }
    // Closes the group opened by RtfHeader.
    out += "}\r\n";
    TSaveError error;
    if (!SaveFileData(fileName, out, &error, TFileAccess::OwnerOnly)) {
        MsgBox(u"生成文件:"_s + fileName + u"出错！\n"_s + error.cause, u"错误"_s, TMsgIcon::Error, mbOk, mbOk);
        return false;
    }
    return true;
}
