/*
 * Turns report fonts into Qt fonts, paints a made page's items onto a painter, and stores pages as
 * .QRP bytes and reads them back. Item boxes and sizes are in millimetres; PaintReportPage
 * multiplies every coordinate by the scale s, so one page paints at any zoom. A .QRP is an
 * eight-byte magic, a format version and a page count, then each page as a length-prefixed blob
 * written by pageBytes in the Qt 6.0 stream format. LoadQrp checks each of these in turn and
 * replaces the caller's list only when every page and the end of the data check out.
 */
#include "uReportPage.h"

#include "uSaveFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>

// Hinting and kerning are turned off, so glyph advances don't depend on the device's pixel grid or
// on letter pairs.
QFont ReportQFont(const TRptFont& font)
{
    QFont f(font.family);
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

// Compares the same fields, in the same order, that pageBytes writes; a field added to TRptItem
// needs adding to both.
bool TRptItem::operator==(const TRptItem& o) const
{
    return kind == o.kind && box == o.box && color == o.color && background == o.background && frame == o.frame
           && frameWidth == o.frameWidth && lines == o.lines && font == o.font && alignment == o.alignment
           && textTop == o.textTop && lineHeight == o.lineHeight && padLeft == o.padLeft && padRight == o.padRight
           && bars == o.bars && image == o.image;
}

// One entry per text line of each Text item, in item order; other kinds of item add nothing.
QStringList TReportPage::texts() const
{
    QStringList out;
    for (const TRptItem& it : items)
        if (it.kind == TRptItem::Text)
            out << it.lines;
    return out;
}

namespace {
QRectF scaled(const QRectF& r, double s)
{
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

void paintFrame(QPainter& p, const TRptItem& it, double s)
{
    if (it.frame == rfNone)
        return;
    QPen pen(it.color);
    pen.setWidthF(std::max(it.frameWidth * s, 0.5));
    p.setPen(pen);
    const QRectF r = scaled(it.box, s);
    if (it.frame & rfTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (it.frame & rfBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (it.frame & rfLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (it.frame & rfRight)
        p.drawLine(r.topRight(), r.bottomRight());
}

// Fonts are sized for the device: point sizes become device units through the scale, so a
// page looks the same at every zoom.
QFont deviceFont(const TRptFont& f, double s)
{
    QFont font = ReportQFont(f);
    // Millimetres of the point size times the scale, rounded, and never below 1 pixel: 10 pt at s
    // = 4 gives 10 × 25.4 / 72 ≈ 3.53 mm × 4 ≈ 14.1, so 14 px.
    font.setPixelSize(std::max(1, int(f.pointSize * 25.4 / 72.0 * s + 0.5)));
    return font;
}
} // namespace

// The whole page is drawn between save and restore, so the pen, brush and antialiasing set here
// don't leak into the caller's painter.
void PaintReportPage(QPainter& p, const TReportPage& page, double s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const TRptItem& it : page.items) {
        const QRectF r = scaled(it.box, s);
        switch (it.kind) {
        case TRptItem::Text: {
            if (it.background.isValid())
                p.fillRect(r, it.background);
            if (!it.lines.isEmpty()) {
                p.save();
                // The clip is the box widened by half a unit on each side, and drawText gets
                // TextDontClip, so this clip alone bounds the text.
                p.setClipRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
                p.setFont(deviceFont(it.font, s));
                p.setPen(it.color);
                const double left = (it.box.x() + it.padLeft) * s;
                const double width = (it.box.width() - it.padLeft - it.padRight) * s;
                for (int i = 0; i < it.lines.size(); ++i) {
                    // Row i starts textTop plus i line heights below the box top: box.y 20,
                    // textTop 1, lineHeight 5, i = 2 gives 31 mm, 62 units at s = 2. Each line is
                    // centred vertically in its row and aligned horizontally by the item.
                    const QRectF line(left, (it.box.y() + it.textTop + i * it.lineHeight) * s, width, it.lineHeight * s);
                    p.drawText(line, int(it.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextDontClip,
                               it.lines[i]);
                }
                p.restore();
            }
            // The frame is drawn after the text so it sits on top of it.
            paintFrame(p, it, s);
            break;
        }
        case TRptItem::Line: {
            QPen pen(it.color);
            pen.setWidthF(std::max(it.frameWidth * s, 0.5));
            p.setPen(pen);
            // A line runs from the box's top-left to its bottom-right corner, so a horizontal line
            // is a box of zero height.
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case TRptItem::Rect:
        case TRptItem::Ellipse: {
            QPen pen(it.color);
            pen.setWidthF(std::max(it.frameWidth * s, 0.5));
            // For shapes frame only switches the outline on or off; the set sides don't matter,
            // and the outline goes all round.
            p.setPen(it.frame == rfNone ? QPen(Qt::NoPen) : pen);
            p.setBrush(it.background.isValid() ? QBrush(it.background) : QBrush(Qt::NoBrush));
            if (it.kind == TRptItem::Rect)
                p.drawRect(r);
            else
                p.drawEllipse(r);
            // The brush is reset so the fill doesn't carry over to the shapes drawn after.
            p.setBrush(Qt::NoBrush);
            break;
        }
        case TRptItem::Image:
            if (!it.image.isNull())
                p.drawImage(r, it.image);
            paintFrame(p, it, s);
            break;
        case TRptItem::Bars:
            // Bars are rectangles in millimetres filled with the item's colour; the item's own box
            // is not painted.
            for (const QRectF& b : it.bars)
                p.fillRect(scaled(b, s), it.color);
            break;
        }
    }
    p.restore();
}

// --- .QRP
namespace {
const char qrpMagic[8] = {'Z', 'E', 'R', 'D', 'O', 'Q', 'R', 'P'};
constexpr quint32 qrpVersion = 1;
constexpr quint32 maxPages = 1000000;

QDataStream& operator<<(QDataStream& s, const TRptFont& f)
{
    return s << f.family << f.pointSize << f.bold << f.italic << f.underline;
}
QDataStream& operator>>(QDataStream& s, TRptFont& f)
{
    return s >> f.family >> f.pointSize >> f.bold >> f.italic >> f.underline;
}

// QDataStream writes no field tags, so this order has to match readPage exactly; the stream
// version is pinned so the bytes don't change with the Qt version.
QByteArray pageBytes(const TReportPage& page)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << page.size << quint32(page.items.size());
    for (const TRptItem& it : page.items) {
        s << qint32(it.kind) << it.box << it.color << it.background << qint32(it.frame) << it.frameWidth << it.lines
          << it.font << qint32(it.alignment) << it.textTop << it.lineHeight << it.padLeft << it.padRight << it.bars
          << it.image;
    }
    return bytes;
}

bool readPage(const QByteArray& bytes, TReportPage* page)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    s >> page->size >> count;
    // Each item takes at least one byte, so a count larger than the blob is corrupt; this also
    // keeps reserve from taking a huge count.
    if (s.status() != QDataStream::Ok || count > quint32(bytes.size()))
        return false;
    page->items.clear();
    page->items.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        TRptItem it;
        qint32 kind = 0, frame = 0, alignment = 0;
        s >> kind >> it.box >> it.color >> it.background >> frame >> it.frameWidth >> it.lines >> it.font >> alignment
            >> it.textTop >> it.lineHeight >> it.padLeft >> it.padRight >> it.bars >> it.image;
        // Kind has to lie between Text and Bars and frame between 0 and rfAll before they are cast
        // back.
        if (s.status() != QDataStream::Ok || kind < TRptItem::Text || kind > TRptItem::Bars || frame < 0 || frame > rfAll)
            return false;
        it.kind = TRptItem::Kind(kind);
        it.frame = frame;
        it.alignment = alignment;
        page->items.append(std::move(it));
    }
    // A page has to use up its blob exactly; leftover bytes mean the data is not a page.
    return s.atEnd();
}
} // namespace

QByteArray SaveQrp(const QList<TReportPage>& pages)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    // The magic goes out raw, with no length prefix, so LoadQrp reads exactly its eight bytes.
    s.writeRawData(qrpMagic, sizeof qrpMagic);
    s << qrpVersion << quint32(pages.size());
    for (const TReportPage& page : pages) {
        const QByteArray bytes = pageBytes(page);
        // The length prefix lets the loader cut out each page's blob, parse it on its own and name
        // the page that fails.
        s << quint32(bytes.size());
        s.writeRawData(bytes.constData(), int(bytes.size()));
    }
    return out;
}

// On failure returns false with the reason in *error when error is set; *pages is left as it was.
bool LoadQrp(const QByteArray& bytes, QList<TReportPage>* pages, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    char magic[sizeof qrpMagic] = {};
    if (s.readRawData(magic, sizeof magic) != int(sizeof magic) || memcmp(magic, qrpMagic, sizeof magic) != 0)
        return fail(QStringLiteral("不是报表文件"));
    quint32 version = 0, count = 0;
    s >> version >> count;
    if (s.status() != QDataStream::Ok)
        return fail(QStringLiteral("报表文件已损坏"));
    if (version != qrpVersion)
        return fail(QStringLiteral("报表文件的版本 %1 无法读取").arg(version));
    if (count > maxPages)
        return fail(QStringLiteral("报表文件已损坏"));
    QList<TReportPage> read;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        s >> length;
        // The length is checked against the whole input before the buffer is allocated; a short
        // read is caught just after.
        if (s.status() != QDataStream::Ok || length > quint32(bytes.size()))
            return fail(QStringLiteral("报表文件已损坏(第 %1 页)").arg(i + 1));
        QByteArray page(int(length), Qt::Uninitialized);
        if (s.readRawData(page.data(), int(length)) != int(length))
            return fail(QStringLiteral("报表文件已损坏(第 %1 页)").arg(i + 1));
        TReportPage p;
        if (!readPage(page, &p))
            return fail(QStringLiteral("报表文件已损坏(第 %1 页)").arg(i + 1));
        read.append(std::move(p));
    }
    // Bytes after the last page make the file corrupt.
    if (!s.atEnd())
        return fail(QStringLiteral("报表文件已损坏"));
    *pages = std::move(read);
    return true;
}

bool SaveQrpFile(const QList<TReportPage>& pages, const QString& fileName, QString* error)
{
    TSaveError failure;
    // SaveFileData is asked for owner-only access; the message names the file without its folder
    // and gives the cause.
    if (!SaveFileData(fileName, SaveQrp(pages), &failure, TFileAccess::OwnerOnly)) {
        if (error)
            *error = QStringLiteral("无法写入报表文件 %1: %2").arg(QFileInfo(fileName).fileName(), failure.cause);
        return false;
    }
    return true;
}

bool LoadQrpFile(const QString& fileName, QList<TReportPage>* pages, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开报表文件 %1").arg(QFileInfo(fileName).fileName());
        return false;
    }
    QString why;
    // The whole file is read into memory; the load error is prefixed with the file's name.
    if (!LoadQrp(f.readAll(), pages, &why)) {
        if (error)
            *error = QFileInfo(fileName).fileName() + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}
