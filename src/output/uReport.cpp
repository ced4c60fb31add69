/*
 * Lays out banded reports and label sheets into pages of placed items: text lines, frames, fills,
 * lines, pictures and bars, in millimetres on the paper. Text is measured on one fixed 1200-dpi
 * image, and WrapText's lines decide both how tall a band grows and what each text item holds.
 * TReportRun walks the main data set and its detail sets as a small state machine, moving through
 * Start, Body, Footers, Summary and Done, so NextPage can stop when a page is full and resume at
 * the same step on the next call. TPreparedReport owns a run and makes pages one at a time. When
 * an expression needs the page count, it first runs the whole report once to count the pages, then
 * starts again.
 */
#include "uReport.h"

#include "uBarcode.h"
#include "uDataSet.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <map>

// --- measuring
namespace {
// One fixed high-resolution device for every measurement, so line breaks do not depend on the
// screen or the printer.
constexpr double layoutDpi = 1200;

// A 1×1 image that is never painted and serves only as the device for font metrics. Its resolution
// is 1200 / 0.0254 + 0.5, which truncates to 47244 dots per metre.
const QImage& layoutDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = int(layoutDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

// One cache entry per family, point size, weight and slant. Any other font property does not
// change the key.
struct TFontKey {
    QString family;
    double size;
    bool bold, italic;
    bool operator<(const TFontKey& o) const
    {
        return std::tie(family, size, bold, italic) < std::tie(o.family, o.size, o.bold, o.italic);
    }
};

// Metrics are made on first use for each key and kept for the life of the program. Because each
// one is held through a unique_ptr, the reference returned stays valid as the map grows.
const QFontMetricsF& metrics(const TRptFont& f)
{
    static std::map<TFontKey, std::unique_ptr<QFontMetricsF>> cache;
    const TFontKey key{f.family, f.pointSize, f.bold, f.italic};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, std::make_unique<QFontMetricsF>(f.toFont(), &layoutDevice())).first;
    return *it->second;
}

// About 0.0212 mm per dot; a width of 600 dots is 12.7 mm.
constexpr double mmPerDot = 25.4 / layoutDpi;
} // namespace

double TextWidthMm(const TRptFont& font, const QString& text)
{
    return metrics(font).horizontalAdvance(text) * mmPerDot;
}

double LineHeightMm(const TRptFont& font)
{
    return metrics(font).height() * mmPerDot;
}

// Line feeds are dropped and carriage returns split paragraphs, so CR LF makes one break. With
// autoSize, each paragraph is one line, however wide. Otherwise words keep their trailing space or
// hyphen. For example, when only "one " fits the width, "one two" gives the lines "one " and
// "two". Without wordWrap, output ends at the first line that overflows, and later paragraphs are
// dropped.
QStringList WrapText(const QString& text, const TRptFont& font, double width, bool wordWrap, bool autoSize)
{
    QStringList out;
    QString t = text;
    t.remove(QLatin1Char('\n'));
    const QStringList parts = t.split(QLatin1Char('\r'));
    for (const QString& part : parts) {
        if (autoSize) {
            out << part;
            continue;
        }
        // Words end with a space or a hyphen.
        QStringList words;
        QString word;
        for (const QChar c : part) {
            word += c;
            if (c == QLatin1Char(' ') || c == QLatin1Char('-')) {
                words << word;
                word.clear();
            }
        }
        // A paragraph ending in a space adds no empty word. An empty paragraph gives one empty
        // word, so it still yields a blank line.
        if (!word.isEmpty() || words.isEmpty())
            words << word;
        QString line;
        bool overflowed = false;
        auto push = [&](const QString& l) {
            out << l;
        };
        for (int w = 0; w < words.size() && !overflowed; ++w) {
            const QString& wd = words[w];
            // The tolerance lets a text exactly as wide as the space count as fitting, despite
            // rounding in the mm conversion.
            if (TextWidthMm(font, line + wd) <= width + 1e-9) {
                line += wd;
                continue;
            }
            // A word that does not fit ends the current line. If the line is empty, nothing is
            // pushed and the word goes on to be fitted alone.
            if (!line.isEmpty()) {
                push(line);
                line.clear();
                if (!wordWrap) {
                    overflowed = true;
                    break;
                }
            }
            if (TextWidthMm(font, wd) <= width + 1e-9) {
                line = wd;
                continue;
            }
            // A word wider than the printable: break it between characters.
            QString piece;
            // A surrogate pair is taken as one character, so a character outside the basic plane
            // is never split. Each piece takes at least one character, even when that character
            // alone is wider than the space.
            for (qsizetype i = 0; i < wd.size(); ++i) {
                QString ch(wd[i]);
                if (wd[i].isHighSurrogate() && i + 1 < wd.size())
                    ch += wd[++i];
                if (!piece.isEmpty() && TextWidthMm(font, piece + ch) > width + 1e-9) {
                    push(piece);
                    piece.clear();
                    if (!wordWrap) {
                        overflowed = true;
                        break;
                    }
                }
                piece += ch;
            }
            // The last piece starts the next line, so following words may join it.
            line = piece;
        }
        // The line still open is pushed; after an overflow without wordWrap, the lines already
        // pushed are all there are.
        if (!overflowed)
            push(line);
        if (!wordWrap && overflowed)
            break;
    }
    return out;
}

// --- printables
namespace {
TRptPrintable textPrintable(TRptPrintable::Kind kind, const QString& text, const QRectF& box, int alignment)
{
    TRptPrintable p;
    p.kind = kind;
    p.text = text;
    p.box = box;
    p.alignment = alignment;
    return p;
}
} // namespace

// For a label the text is the caption, for an expression its source, and for a data field the
// field name, optionally qualified as set.field.
TRptPrintable TsQRLabel(const QString& caption, const QRectF& box, int alignment)
{
    return textPrintable(TRptPrintable::Label, caption, box, alignment);
}

TRptPrintable TsQRExpr(const QString& expression, const QRectF& box, int alignment)
{
    return textPrintable(TRptPrintable::Expr, expression, box, alignment);
}

TRptPrintable TsQRDBText(const QString& field, const QRectF& box, int alignment)
{
    return textPrintable(TRptPrintable::DBText, field, box, alignment);
}

// --- the label sheet
QPointF TReportDef::labelPosition(int n) const
{
    const int cols = qMax(1, labels.columns);
    const int slot = n % labelsPerPage();
    return QPointF(margins.left() + (slot % cols) * (labels.width + labels.columnGap),
                   margins.top() + (slot / cols) * (labels.height + labels.rowGap));
}

// --- data
TRptDataSet::TRptDataSet(TDataSet* dataSet, QString name) : m_ds(dataSet), m_name(std::move(name))
{
    // Without a name of its own, the report data takes the data set's name.
    if (m_name.isEmpty() && m_ds)
        m_name = m_ds->Name();
}

void TRptDataSet::First()
{
    m_ds->First();
}

void TRptDataSet::Next()
{
    m_ds->Next();
}

void TRptDataSet::Prior()
{
    m_ds->Prior();
}

bool TRptDataSet::Eof() const
{
    // An inactive set counts as ended, so it gives no rows.
    return !m_ds->Active() || m_ds->Eof();
}

// False for an unknown field, and *value is then left as it was.
bool TRptDataSet::FieldValue(const QString& field, QVariant* value) const
{
    const TField* f = m_ds->FindField(field);
    if (!f)
        return false;
    *value = f->Value();
    return true;
}

// --- the run
struct TReportRun::TBandRun {
    const TRptBand* band = nullptr;
    // The children are the Child bands that follow this band, held as pointers into the run's
    // other entries. Those entries are heap objects, so the pointers stay valid as the list grows.
    std::vector<std::unique_ptr<TRptExpr>> exprs;   // per printable; null for fixed ones
    TRptExpr group;
    TRptExpr printIf;
    bool conditional = false;
    std::vector<TBandRun*> children;
};

// Variable names are stored upper-cased, so lookups ignore case. Each expression and barcode item
// is parsed once here. m_needsCount records whether any of them, or any print condition, uses the
// page count. The run keeps pointers into def's bands, so def must outlive it.
TReportRun::TReportRun(const TReportDef& def, TRptData* data, QHash<QString, QVariant> variables, QList<TRptData*> details)
    : m_def(def), m_data(data), m_details(std::move(details))
{
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        m_vars.insert(it.key().toUpper(), it.value());
    for (const TRptBand& b : def.bands) {
        auto run = std::make_unique<TBandRun>();
        run->band = &b;
        for (const TRptPrintable& p : b.items) {
            std::unique_ptr<TRptExpr> e;
            if (p.kind == TRptPrintable::Expr || p.kind == TRptPrintable::Barcode) {
                e = std::make_unique<TRptExpr>();
                e->Parse(p.text);
                m_needsCount = m_needsCount || e->UsesPageCount();
            }
            run->exprs.push_back(std::move(e));
        }
        if (b.kind == TRptBand::GroupHeader)
            run->group.Parse(b.groupExpr);
        if (!b.printIf.trimmed().isEmpty()) {
            run->conditional = true;
            run->printIf.Parse(b.printIf);
            m_needsCount = m_needsCount || run->printIf.UsesPageCount();
        }
        // A Child band attaches to the nearest band before it that is not itself a Child. Child
        // bands are placed only through that parent.
        if (b.kind == TRptBand::Child) {
            for (auto it = m_bands.rbegin(); it != m_bands.rend(); ++it)
                if ((*it)->band->kind != TRptBand::Child) {
                    (*it)->children.push_back(run.get());
                    break;
                }
        }
        m_bands.push_back(std::move(run));
    }
    page = 0;
}

TReportRun::~TReportRun() = default;

// Lookup order: the sub-detail row being printed, when the name is empty or names it; then a named
// detail set other than the main one; then the main set; then, for unqualified names only, the
// variables. An unqualified field inside a sub-detail block therefore reads the sub-detail row
// first.
bool TReportRun::FieldValue(const QString& dataSet, const QString& field, QVariant* value) const
{
    if (m_activeDetail && (dataSet.isEmpty() || dataSet.compare(m_activeDetail->Name(), Qt::CaseInsensitive) == 0)
        && m_activeDetail->FieldValue(field, value))
        return true;
    if (!dataSet.isEmpty())
        if (TRptData* d = detailData(dataSet); d && d != m_data)
            return d->FieldValue(field, value);
    if (m_data && (dataSet.isEmpty() || dataSet.compare(m_data->Name(), Qt::CaseInsensitive) == 0)
        && m_data->FieldValue(field, value))
        return true;
    if (dataSet.isEmpty()) {
        const auto it = m_vars.constFind(field.toUpper());
        if (it != m_vars.cend()) {
            *value = *it;
            return true;
        }
    }
    return false;
}

QString TReportRun::printableText(const TRptPrintable& p, TRptExpr* expr) const
{
    switch (p.kind) {
    case TRptPrintable::Label: return p.text;
    case TRptPrintable::Expr:
    // Expressions are formatted with their mask and barcodes without one. Without a parsed
    // expression the text is empty.
    case TRptPrintable::Barcode: return expr ? expr->Evaluate(*this).toText(p.kind == TRptPrintable::Expr ? p.mask : QString()) : QString();
    case TRptPrintable::DBText: {
        // The name splits at its first dot: "Loans.Title" reads field Title of set Loans. A
        // missing field prints as empty text.
        const qsizetype dot = p.text.indexOf(QLatin1Char('.'));
        QVariant v;
        if (!FieldValue(dot < 0 ? QString() : p.text.left(dot), dot < 0 ? p.text : p.text.mid(dot + 1), &v))
            return {};
        return TRptValue::fromVariant(v).toText();
    }
    default: return {};
    }
}

namespace {
double padLeftOf(const TRptPrintable& p)
{
    return (p.frame & rfLeft) ? 0.7 + p.frameWidth : 0.2;
}
double padRightOf(const TRptPrintable& p)
{
    return (p.frame & rfRight) ? 1.1 + p.frameWidth : 0.2;
}
bool isText(const TRptPrintable& p)
{
    return p.kind == TRptPrintable::Label || p.kind == TRptPrintable::Expr || p.kind == TRptPrintable::DBText;
}
} // namespace

// Only stretching text items can make a band taller than its design height. For example, a box at
// y 2 mm, 6 mm high, with 4-mm lines and 3 wrapped lines needs 2 + 12 + 2 = 16 mm. That beats a
// 10-mm band.
double TReportRun::bandHeight(const TBandRun& run) const
{
    double h = run.band->height;
    for (qsizetype i = 0; i < run.band->items.size(); ++i) {
        const TRptPrintable& p = run.band->items[i];
        if (!p.autoStretch || !isText(p))
            continue;
        const QString text = printableText(p, run.exprs[size_t(i)].get());
        const QStringList lines = WrapText(text, p.font, p.box.width() - padLeftOf(p) - padRightOf(p), p.wordWrap, p.autoSize);
        // The lines keep the room the box gives one line above and below them.
        const double line = LineHeightMm(p.font);
        h = qMax(h, p.box.y() + lines.size() * line + qMax(0.0, p.box.height() - line));
    }
    return h;
}

// The box is moved by the band's origin on the page. Text goes through sizing, band alignment and
// stretching, in that order, and the other kinds become a single item, except that a barcode adds
// a text line.
void TReportRun::emitItem(const TRptPrintable& p, TRptExpr* expr, TReportPage* page, QPointF origin, double bandWidth)
{
    QRectF box = p.box.translated(origin);
    TRptItem it;
    it.color = p.color;
    it.background = p.background;
    it.frame = p.frame;
    it.frameWidth = p.frameWidth;
    switch (p.kind) {
    case TRptPrintable::Label:
    case TRptPrintable::Expr:
    case TRptPrintable::DBText: {
        it.kind = TRptItem::Text;
        it.font = p.font;
        it.alignment = int(p.alignment & Qt::AlignHorizontal_Mask);
        it.padLeft = padLeftOf(p);
        it.padRight = padRightOf(p);
        const QString text = printableText(p, expr);
        it.lines = WrapText(text, p.font, box.width() - it.padLeft - it.padRight, p.wordWrap, p.autoSize);
        // An auto-sized box shrinks or grows to its widest line plus padding. It keeps its right
        // edge when right-aligned, its centre when centred, and its left edge otherwise.
        if (p.autoSize) {
            double w = 0;
            for (const QString& l : it.lines)
                w = qMax(w, TextWidthMm(p.font, l));
            w += it.padLeft + it.padRight;
            if (it.alignment & Qt::AlignRight)
                box.setLeft(box.right() - w);
            else if (it.alignment & Qt::AlignHCenter)
                box = QRectF(box.center().x() - w / 2, box.y(), w, box.height());
            else
                box.setWidth(w);
        }
        if (p.alignToBand) {
            const double w = box.width();
            if (it.alignment & Qt::AlignRight)
                box.moveLeft(origin.x() + bandWidth - w);
            else if (it.alignment & Qt::AlignHCenter)
                box.moveLeft(origin.x() + (bandWidth - w) / 2);
            else
                box.moveLeft(origin.x());
        }
        it.lineHeight = LineHeightMm(p.font);
        const double textHeight = it.lines.size() * it.lineHeight;
        if (p.autoStretch && textHeight > box.height())
            box.setHeight(textHeight);
        // Text not aligned to the top is centred vertically: 4 mm of text in a 10-mm box starts 3
        // mm down.
        it.textTop = (p.alignment & Qt::AlignTop) ? 0.0 : qMax(0.0, (box.height() - textHeight) / 2);
        it.box = box;
        page->items.append(std::move(it));
        // The reset comes after the text was taken, so this print still shows the total before it
        // restarts.
        if (expr && p.resetAfterPrint)
            expr->ResetAggregates();
        return;
    }
    case TRptPrintable::Shape:
    case TRptPrintable::Ellipse:
        it.kind = p.kind == TRptPrintable::Shape ? TRptItem::Rect : TRptItem::Ellipse;
        // A shape with no frame is drawn with all four sides, so it does not vanish.
        if (it.frame == rfNone)
            it.frame = rfAll;
        it.box = box;
        page->items.append(std::move(it));
        return;
    case TRptPrintable::Line:
        it.kind = TRptItem::Line;
        it.box = box;
        page->items.append(std::move(it));
        return;
    case TRptPrintable::Image:
        it.kind = TRptItem::Image;
        it.image = p.image;
        it.box = box;
        page->items.append(std::move(it));
        return;
    case TRptPrintable::Barcode: {
        const QString data = printableText(p, expr);
        // With the text shown, the bars leave one text line at the bottom: a 20-mm box with 4-mm
        // lines gets 16 mm of bars. The text starts at the bottom of the bars.
        const double textHeight = p.showText ? LineHeightMm(p.font) : 0;
        const QRectF barBox(box.x(), box.y(), box.width(), qMax(0.0, box.height() - textHeight));
        const TBarcodeDrawing drawing = DrawBarcode(p.symbology, data, barBox);
        TRptItem text;
        text.kind = TRptItem::Text;
        text.font = p.font;
        text.color = p.color;
        text.alignment = Qt::AlignHCenter;
        text.lineHeight = LineHeightMm(p.font);
        // A code that cannot be drawn prints as wrapped text in the whole box, and no bars are
        // drawn.
        if (!drawing.error.isEmpty()) {
            // The code and the reason, so the operator sees which label failed.
            text.lines = WrapText(data + QLatin1Char(' ') + drawing.error, p.font, box.width(), true);
            text.box = box;
            page->items.append(std::move(text));
            return;
        }
        it.kind = TRptItem::Bars;
        it.box = barBox;
        it.bars = drawing.bars;
        it.frame = rfNone;
        it.background = QColor();
        page->items.append(std::move(it));
        if (p.showText) {
            text.lines = QStringList{data};
            text.box = QRectF(box.x(), barBox.bottom(), box.width(), textHeight);
            page->items.append(std::move(text));
        }
        return;
    }
    }
}

void TReportRun::printBand(TBandRun& run, TReportPage* page, QPointF origin, double height)
{
    // A detail band on a label sheet is one label wide. Every other band spans the paper between
    // the left and right margins.
    const double bandWidth = m_def.labels.enabled && run.band->kind == TRptBand::Detail
                                 ? m_def.labels.width
                                 : m_def.pageSize().width() - m_def.margins.left() - m_def.margins.right();
    // A band grown for the lines of a long text grows its framed cells of the band's whole
    // height with it, so a table's row stays one row of equal cells.
    const double grown = height - run.band->height;
    for (qsizetype i = 0; i < run.band->items.size(); ++i) {
        const TRptPrintable& p = run.band->items[i];
        // Only framed text cells running from the band's top to its bottom grow. If an 8-mm band
        // grows to 14 mm, a cell from 0 to 8 becomes 0 to 14, while a cell from 2 to 6 stays as it
        // is.
        if (grown > 1e-9 && isText(p) && p.frame != rfNone && p.box.top() < 1e-6 && p.box.bottom() > run.band->height - 1e-6) {
            TRptPrintable cell = p;
            cell.box.setHeight(p.box.height() + grown);
            emitItem(cell, run.exprs[size_t(i)].get(), page, origin, bandWidth);
            continue;
        }
        emitItem(p, run.exprs[size_t(i)].get(), page, origin, bandWidth);
    }
}

bool TReportRun::printsNow(const TBandRun& run) const
{
    if (!run.conditional)
        return true;
    const TRptValue v = run.printIf.Evaluate(*this);
    // Only a Boolean true prints. Any other result, of whatever type, keeps the band back.
    return v.kind == TRptValue::Boolean && v.b;
}

// The band together with the children that print now, so a band is never separated from its
// children by a page break.
double TReportRun::unitHeight(const TBandRun& run) const
{
    double h = bandHeight(run);
    for (const TBandRun* child : run.children)
        if (printsNow(*child))
            h += bandHeight(*child);
    return h;
}

// A band that does not print now counts as placed.
bool TReportRun::placeBand(TBandRun& run, TReportPage* page, double* y, double limit, bool force)
{
    if (!printsNow(run))
        return true;
    // A band that does not fit places nothing and leaves y unchanged. A forced band is placed even
    // past the limit.
    if (*y + unitHeight(run) > limit + 1e-9 && !force)
        return false;
    const double h = bandHeight(run);
    printBand(run, page, QPointF(m_def.margins.left(), *y), h);
    *y += h;
    for (TBandRun* child : run.children) {
        if (!printsNow(*child))
            continue;
        const double ch = bandHeight(*child);
        printBand(*child, page, QPointF(m_def.margins.left(), *y), ch);
        *y += ch;
    }
    return true;
}

void TReportRun::recordPrinted()
{
    // Each printed main row feeds the aggregates of every band except the sub-footers. Those count
    // sub-detail rows through subRecordPrinted instead.
    for (auto& b : m_bands)
        if (b->band->kind != TRptBand::SubFooter)
            for (auto& e : b->exprs)
                if (e && e->HasAggregates())
                    e->UpdateAggregates(*this);
}

void TReportRun::subRecordPrinted(const QString& dataName)
{
    // Only the sub-footer of that data set takes in the row.
    if (TBandRun* footer = subBand(TRptBand::SubFooter, dataName))
        for (auto& e : footer->exprs)
            if (e && e->HasAggregates())
                e->UpdateAggregates(*this);
}

TRptData* TReportRun::detailData(const QString& name) const
{
    for (TRptData* d : m_details)
        if (d && d->Name().compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

TReportRun::TBandRun* TReportRun::subBand(TRptBand::Kind kind, const QString& dataName) const
{
    // The first band of that kind whose data name matches, ignoring case, or null when there is
    // none.
    for (const auto& b : m_bands)
        if (b->band->kind == kind && b->band->dataName.compare(dataName, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

bool TReportRun::NextPage(TReportPage* out)
{
    if (m_phase == Done)
        return false;
    // Group header i pairs with group footer i, in band order, and level 0 is the outermost group.
    QList<TBandRun*> groupHeaders, groupFooters;
    for (auto& b : m_bands) {
        if (b->band->kind == TRptBand::GroupHeader)
            groupHeaders << b.get();
        else if (b->band->kind == TRptBand::GroupFooter)
            groupFooters << b.get();
    }
    auto groupValues = [&] {
        QList<QString> v;
        for (TBandRun* g : groupHeaders)
            v << g->group.Evaluate(*this).toText();
        return v;
    };
    // On the first call the main set is rewound. A report without a data set has one pending
    // record, so its detail prints once. An empty set goes straight to the summary.
    if (m_phase == Start) {
        if (m_data)
            m_data->First();
        m_recordPending = !m_data || !m_data->Eof();
        m_phase = m_recordPending ? Body : Summary;
        if (m_recordPending) {
            m_groupValues = groupValues();
            m_pendingHeaders = int(groupHeaders.size());
        }
        m_footerIndex = 0;
    }
    // The page number that expressions read.
    ++page;
    TReportPage pg;
    pg.size = m_def.pageSize();

    // Moves to the next row. At the end of the data every group level closes and the footers phase
    // begins. Otherwise the first level whose value changed closes and reopens together with all
    // levels inside it.
    auto advance = [&] {
        if (m_data)
            m_data->Next();
        if (!m_data || m_data->Eof()) {
            m_footerIndex = int(groupHeaders.size());
            m_closeFrom = 0;
            m_phase = Footers;
            return;
        }
        const QList<QString> now = groupValues();
        int changed = int(now.size());
        for (int i = 0; i < now.size(); ++i)
            if (now[i] != m_groupValues.value(i)) {
                changed = i;
                break;
            }
        m_groupValues = now;
        m_closeFrom = changed;
        // For example, with 3 groups where level 1 changed, levels 2 and then 1 close, and
        // afterwards headers 1 and 2 print again.
        m_footerIndex = int(now.size()) - changed;   // footers to close, innermost first
        m_pendingHeaders = int(now.size()) - changed;
        m_recordPending = true;
        if (m_footerIndex > 0) {
            // Stepping back lets footers read the last row of the group that is closing; the step
            // forward comes after the last of those footers.
            m_data->Prior();
            m_stepAfterFooters = true;
        }
    };

    // A label sheet places only detail bands, one per label slot, up to a page's worth of labels.
    // A record whose detail does not print takes no slot. The run ends as soon as the data ends.
    if (m_def.labels.enabled) {
        TBandRun* detail = nullptr;
        for (auto& b : m_bands)
            if (b->band->kind == TRptBand::Detail)
                detail = b.get();
        const int perPage = m_def.labelsPerPage();
        int placed = 0;
        while (m_phase == Body && placed < perPage) {
            if (m_recordPending) {
                if (!detail || printsNow(*detail)) {
                    if (detail)
                        printBand(*detail, &pg, m_def.labelPosition(m_labelIndex), m_def.labels.height);
                    recordPrinted();
                    ++m_labelIndex;
                    ++placed;
                }
                m_recordPending = false;
            }
            advance();
            if (m_phase != Body)
                m_phase = Done;
        }
        if (m_phase != Body)
            m_phase = Done;
        *out = std::move(pg);
        return true;
    }

    const double top = m_def.margins.top();
    double footerHeight = 0;
    for (auto& b : m_bands)
        if (b->band->kind == TRptBand::PageFooter && printsNow(*b))
            footerHeight += unitHeight(*b);
    // The body stops above the page footers that print on this page.
    const double limit = m_def.pageSize().height() - m_def.margins.bottom() - footerHeight;
    double y = top;
    // Page headers, the title on the first page only, and column headers are forced, whatever room
    // is left.
    for (auto& b : m_bands)
        if (b->band->kind == TRptBand::PageHeader)
            placeBand(*b, &pg, &y, limit, true);
    if (!m_titleDone) {
        for (auto& b : m_bands)
            if (b->band->kind == TRptBand::Title)
                placeBand(*b, &pg, &y, limit, true);
        m_titleDone = true;
    }
    for (auto& b : m_bands)
        if (b->band->kind == TRptBand::ColumnHeader)
            placeBand(*b, &pg, &y, limit, true);
    const double bodyTop = y;
    // The first band in the body is forced. Otherwise a band taller than the whole body area would
    // never be placed, and every page would come out empty.
    auto place = [&](TBandRun& b) { return placeBand(b, &pg, &y, limit, y == bodyTop); };

    TBandRun* detail = nullptr;
    QList<TBandRun*> subDetails;
    for (auto& b : m_bands) {
        if (b->band->kind == TRptBand::Detail)
            detail = b.get();
        else if (b->band->kind == TRptBand::SubDetail)
            subDetails << b.get();
    }
    bool full = false;
    // In the body, each pass does one step: a pending footer, a pending header, the record's
    // detail, a sub-detail step, or moving on. A page that fills during any step resumes at that
    // same step on the next call.
    while (!full && m_phase != Done) {
        if (m_phase == Body || m_phase == Footers) {
            if (m_footerIndex > 0) {
                // Footers close innermost first: with closeFrom 1 and 2 footers to go, level 2 is
                // placed, then level 1.
                const int level = m_closeFrom + m_footerIndex - 1;
                TBandRun* f = level < groupFooters.size() ? groupFooters[level] : nullptr;
                if (f && !place(*f)) {
                    full = true;
                    break;
                }
                --m_footerIndex;
                if (m_footerIndex == 0 && m_stepAfterFooters) {
                    m_data->Next();
                    m_stepAfterFooters = false;
                }
                continue;
            }
            if (m_phase == Footers) {
                m_phase = Summary;
                continue;
            }
            if (m_pendingHeaders > 0) {
                // Headers open outermost first: with 3 headers and 2 pending, header 1 is placed,
                // then header 2.
                TBandRun* h = groupHeaders[groupHeaders.size() - m_pendingHeaders];
                if (!place(*h)) {
                    full = true;
                    break;
                }
                --m_pendingHeaders;
                continue;
            }
            if (m_recordPending) {
                const bool prints = !detail || printsNow(*detail);
                if (detail && prints && !place(*detail)) {
                    full = true;
                    break;
                }
                // A record counts toward aggregates only when its detail prints, or when there is
                // no detail band at all.
                if (prints)
                    recordPrinted();
                m_recordPending = false;
                m_subIndex = subDetails.isEmpty() ? -1 : 0;
                m_subState = SubStart;
                continue;
            }
            // Each sub-detail block goes through its steps: rewind, heading, rows, closing. While
            // it places bands, unqualified fields read that block's row.
            if (m_subIndex >= 0) {
                TBandRun* rows = subDetails[m_subIndex];
                const QString name = rows->band->dataName;
                TRptData* d = detailData(name);
                auto nextSub = [&] {
                    m_subIndex = m_subIndex + 1 < subDetails.size() ? m_subIndex + 1 : -1;
                    m_subState = SubStart;
                };
                // A block whose data set is not among the details is skipped.
                if (!d) {
                    nextSub();
                    continue;
                }
                m_activeDetail = d;
                bool placed = true;
                switch (m_subState) {
                case SubStart:
                    d->First();
                    // An empty set skips the whole block, header and footer included.
                    if (d->Eof()) {
                        nextSub();
                        break;
                    }
                    // The sub-footer's totals restart for each main record.
                    if (TBandRun* footer = subBand(TRptBand::SubFooter, name))
                        for (auto& e : footer->exprs)
                            if (e)
                                e->ResetAggregates();
                    m_subState = SubHeading;
                    break;
                case SubHeading:
                    if (TBandRun* header = subBand(TRptBand::SubHeader, name))
                        placed = place(*header);
                    if (placed)
                        m_subState = SubRows;
                    break;
                case SubRows:
                    if (d->Eof()) {
                        m_subState = SubClosing;
                        break;
                    }
                    // A row that does not fit is neither counted nor stepped past, so it heads the
                    // next page.
                    placed = place(*rows);
                    if (placed) {
                        subRecordPrinted(name);
                        d->Next();
                    }
                    break;
                case SubClosing:
                    // Past the end the fields still read the last row.
                    if (TBandRun* footer = subBand(TRptBand::SubFooter, name))
                        placed = place(*footer);
                    if (placed)
                        nextSub();
                    break;
                }
                m_activeDetail = nullptr;
                if (!placed) {
                    full = true;
                    break;
                }
                continue;
            }
            advance();
            continue;
        }
        if (m_phase == Summary) {
            bool ok = true;
            for (auto& b : m_bands)
                if (b->band->kind == TRptBand::Summary && !(ok = place(*b)))
                    break;
            if (!ok) {
                full = true;
                break;
            }
            m_phase = Done;
        }
    }
    // Page footers are forced, stacked upward from the bottom margin by their total height.
    double fy = m_def.pageSize().height() - m_def.margins.bottom() - footerHeight;
    for (auto& b : m_bands)
        if (b->band->kind == TRptBand::PageFooter)
            placeBand(*b, &pg, &fy, fy, true);
    *out = std::move(pg);
    return true;
}

// --- the prepared report
TPreparedReport::TPreparedReport(TReportDef def, TRptData* data, QHash<QString, QVariant> variables, QList<TRptData*> details)
    : m_name(def.name), m_margins(def.margins), m_def(std::move(def)), m_data(data), m_vars(std::move(variables)),
      m_details(std::move(details))
{
    // The run reads the report's own copy of the definition, so the definition lives as long as
    // the report.
    startRun();
}

// Pages made elsewhere: there is no run, so the report counts as finished from the start.
TPreparedReport::TPreparedReport(QString name, QList<TReportPage> pages, QMarginsF margins)
    : m_name(std::move(name)), m_margins(margins), m_counted(true), m_pages(std::move(pages))
{
}

TPreparedReport::~TPreparedReport() = default;

void TPreparedReport::startRun()
{
    m_run = std::make_unique<TReportRun>(m_def, m_data, m_vars, m_details);
    // The run reads the page count made by the counting pass.
    m_run->pageCount = m_pageCount;
}

bool TPreparedReport::ProduceNext()
{
    if (!m_run)
        return false;
    // On the first call only, a report whose expressions use the page count runs once through
    // scratch pages to count them, with at least 1. It then starts again from the first row with
    // that count.
    if (!m_counted) {
        m_counted = true;
        if (m_run->NeedsPageCount()) {
            TReportPage scratch;
            int n = 0;
            while (m_run->NextPage(&scratch))
                ++n;
            m_pageCount = qMax(1, n);
            startRun();
        }
    }
    TReportPage page;
    if (!m_run->NextPage(&page)) {
        m_run.reset();
        return false;
    }
    m_pages.append(std::move(page));
    // The run is released right after the last page, so Finished is true without a further call.
    if (m_run->AtEnd())
        m_run.reset();
    return true;
}

bool TPreparedReport::Finished() const
{
    return !m_run;
}

void TPreparedReport::ProduceAll()
{
    while (ProduceNext()) {
    }
}

void TPreparedReport::PaintPage(int page, QPainter& painter, double scale) const
{
    // A page number that has not been made yet paints nothing.
    if (page >= 0 && page < m_pages.size())
        PaintReportPage(painter, m_pages[page], scale);
}

int TPreparedReport::Render(QPaintDevice* device, const std::function<void()>& newPage) const
{
    // Pages are made as they are painted, so a preview recording them shows the first while the
    // rest are still to come, and a recording that wants no more ends the making too.
    auto* self = const_cast<TPreparedReport*>(this);
    QPainter p;
    // Device units per millimetre: 96 dpi gives about 3.78.
    const double s = device->logicalDpiX() / 25.4;
    int painted = 0;
    // The loop runs over the pages already made, then asks for one more page per pass until the
    // run ends. The painter begins only with the first page, so a report with no pages returns 0
    // without touching the device.
    for (int i = 0; i < m_pages.size() || self->ProduceNext(); ++i) {
        if (i == 0 && !p.begin(device))
            return 0;
        if (i > 0) {
            newPage();
            if (PageRecordingStopped(device))
                break;
        }
        p.save();
        // Page items stand in paper millimetres, margins included, while the device's origin is
        // the corner of the printable area. Hence the shift back by the margins.
        p.translate(-m_margins.left() * s, -m_margins.top() * s);
        PaintReportPage(p, m_pages[i], s);
        p.restore();
        ++painted;
    }
    if (p.isActive())
        p.end();
    return painted;
}
