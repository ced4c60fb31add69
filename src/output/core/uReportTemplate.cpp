/*
 * Builds printable items, places labels on a label sheet, and turns a report definition into a
 * JSON template and back, including loading and saving the template file. ReportToJson and
 * ReportFromJson mirror each other: item and band kinds are written as names and read back as
 * indexes in itemNames and bandNames, and options left at their defaults are omitted on write and
 * restored on read. In label mode the detail band's items sit at the top level beside a "labels"
 * object, and reading rebuilds that band ahead of the listed bands. A failed read puts a message
 * in the caller's error string and leaves the output definition unchanged.
 */
#include "uReportTemplate.h"

#include "uSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

// --- printables
namespace {
// Sets only kind, text, box and alignment; every other field keeps TRptPrintable's default.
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

// The caption is stored as the item's text and printed as it stands.
TRptPrintable TsQRLabel(const QString& caption, const QRectF& box, int alignment)
{
    return textPrintable(TRptPrintable::Label, caption, box, alignment);
}

// The expression is stored as the item's text.
TRptPrintable TsQRExpr(const QString& expression, const QRectF& box, int alignment)
{
    return textPrintable(TRptPrintable::Expr, expression, box, alignment);
}

// The field name is stored as the item's text.
TRptPrintable TsQRDBText(const QString& field, const QRectF& box, int alignment)
{
    return textPrintable(TRptPrintable::DBText, field, box, alignment);
}

// --- the label sheet
QPointF TReportDef::labelPosition(int n) const
{
    // A column count below 1 is treated as one, so the divisions below never divide by zero.
    const int cols = qMax(1, labels.columns);
    // Numbering restarts on each sheet. With 3 columns, slot 4 sits at column 1, row 1: one label
    // width plus gap to the right of, and one label height plus gap below, the top-left margin.
    const int slot = n % labelsPerPage();
    return QPointF(margins.left() + (slot % cols) * (labels.width + labels.columnGap),
                   margins.top() + (slot / cols) * (labels.height + labels.rowGap));
}

// --- the JSON file
namespace {
// Each band kind is written as the name at its index here and read back as that name's index, so
// this order must follow TRptBand::Kind.
const char* const bandNames[] = {"title",   "pageHeader", "columnHeader", "groupHeader", "detail",   "groupFooter",
                                 "summary", "pageFooter", "subHeader",    "subDetail",   "subFooter",   "child"};
// Item kinds map to names here in the same way, by index in TRptPrintable::Kind.
const char* const itemNames[] = {"label", "expr", "field", "rect", "ellipse", "line", "image", "barcode"};

// Stored as [x, y, width, height], the order readRect expects.
QJsonArray rectJson(const QRectF& r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

QString alignName(int a)
{
    // Right takes precedence over center, and anything else is written as left.
    return (a & Qt::AlignRight) ? QStringLiteral("right") : (a & Qt::AlignHCenter) ? QStringLiteral("center") : QStringLiteral("left");
}

QString frameName(int f)
{
    // For example, left and bottom give "lb", and all four sides give "all".
    if (f == rfAll)
        return QStringLiteral("all");
    QString s;
    if (f & rfLeft)
        s += QLatin1Char('l');
    if (f & rfTop)
        s += QLatin1Char('t');
    if (f & rfRight)
        s += QLatin1Char('r');
    if (f & rfBottom)
        s += QLatin1Char('b');
    return s;
}

QJsonObject itemJson(const TRptPrintable& p)
{
    QJsonObject o;
    o[QStringLiteral("kind")] = QLatin1String(itemNames[p.kind]);
    o[QStringLiteral("box")] = rectJson(p.box);
    if (!p.text.isEmpty())
        o[QStringLiteral("text")] = p.text;
    o[QStringLiteral("font")] = QJsonObject{{QStringLiteral("family"), p.font.family},
                                            {QStringLiteral("size"), p.font.pointSize},
                                            {QStringLiteral("bold"), p.font.bold}};
    o[QStringLiteral("align")] = alignName(p.alignment);
    // Of the vertical flags, only AlignTop is written, and readItem restores only that one.
    if (p.alignment & Qt::AlignTop)
        o[QStringLiteral("valign")] = QStringLiteral("top");
    if (p.frame != rfNone)
        o[QStringLiteral("frame")] = frameName(p.frame);
    if (!p.mask.isEmpty())
        o[QStringLiteral("mask")] = p.mask;
    if (p.kind == TRptPrintable::Barcode) {
        o[QStringLiteral("symbology")] = p.symbology;
        o[QStringLiteral("showText")] = p.showText;
    }
    // Options are written only when they differ from readItem's defaults: wordWrap only when
    // false, and the other flags only when true.
    if (!p.wordWrap)
        o[QStringLiteral("wordWrap")] = false;
    if (p.autoStretch)
        o[QStringLiteral("autoStretch")] = true;
    if (p.autoSize)
        o[QStringLiteral("autoSize")] = true;
    if (p.alignToBand)
        o[QStringLiteral("alignToBand")] = true;
    if (p.resetAfterPrint)
        o[QStringLiteral("resetAfterPrint")] = true;
    return o;
}

// Requires exactly four numbers and a size no smaller than zero. r is assigned before the size
// check, so it can be changed even when the result is false.
bool readRect(const QJsonValue& v, QRectF* r)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return false;
    for (const auto& x : a)
        if (!x.isDouble())
            return false;
    *r = QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
    return r->width() >= 0 && r->height() >= 0;
}

bool readItem(const QJsonObject& o, TRptPrintable* p, QString* error)
{
    // A missing kind reads as an empty name, which matches no entry and fails.
    const QString kind = o.value(QStringLiteral("kind")).toString();
    int k = -1;
    for (int i = 0; i < int(std::size(itemNames)); ++i)
        if (kind == QLatin1String(itemNames[i]))
            k = i;
    if (k < 0) {
        *error = QStringLiteral("未知的项目类型 '%1'").arg(kind);
        return false;
    }
    p->kind = TRptPrintable::Kind(k);
    if (!readRect(o.value(QStringLiteral("box")), &p->box)) {
        *error = QStringLiteral("项目的位置有误");
        return false;
    }
    p->text = o.value(QStringLiteral("text")).toString();
    const QJsonObject f = o.value(QStringLiteral("font")).toObject();
    // Missing font values fall back to a default family, 9 points and not bold.
    p->font.family = f.value(QStringLiteral("family")).toString(QStringLiteral("宋体"));
    p->font.pointSize = f.value(QStringLiteral("size")).toDouble(9);
    p->font.bold = f.value(QStringLiteral("bold")).toBool(false);
    // The point size must lie above 0 and at most 200.
    if (p->font.pointSize <= 0 || p->font.pointSize > 200) {
        *error = QStringLiteral("字号有误");
        return false;
    }
    const QString align = o.value(QStringLiteral("align")).toString();
    p->alignment = align == QLatin1String("right") ? Qt::AlignRight : align == QLatin1String("center") ? Qt::AlignHCenter : Qt::AlignLeft;
    if (o.value(QStringLiteral("valign")).toString() == QLatin1String("top"))
        p->alignment |= Qt::AlignTop;
    const QString frame = o.value(QStringLiteral("frame")).toString();
    p->frame = rfNone;
    // "all" sets every side. Otherwise each l, t, r or b adds its side and other characters are
    // ignored, so "lx" means only the left side.
    if (frame == QLatin1String("all"))
        p->frame = rfAll;
    else
        for (const QChar c : frame)
            p->frame |= c == QLatin1Char('l') ? rfLeft : c == QLatin1Char('t') ? rfTop : c == QLatin1Char('r') ? rfRight : c == QLatin1Char('b') ? rfBottom : 0;
    p->mask = o.value(QStringLiteral("mask")).toString();
    // Missing values give Code128 with its text shown, word wrap on and the other options off.
    p->symbology = o.value(QStringLiteral("symbology")).toString(QStringLiteral("Code128"));
    p->showText = o.value(QStringLiteral("showText")).toBool(true);
    p->wordWrap = o.value(QStringLiteral("wordWrap")).toBool(true);
    p->autoStretch = o.value(QStringLiteral("autoStretch")).toBool(false);
    p->autoSize = o.value(QStringLiteral("autoSize")).toBool(false);
    p->alignToBand = o.value(QStringLiteral("alignToBand")).toBool(false);
    p->resetAfterPrint = o.value(QStringLiteral("resetAfterPrint")).toBool(false);
    return true;
}

bool readItems(const QJsonValue& v, QList<TRptPrintable>* items, QString* error)
{
    // A missing or non-array value gives no items and still succeeds.
    for (const auto& x : v.toArray()) {
        TRptPrintable p;
        if (!x.isObject() || !readItem(x.toObject(), &p, error)) {
            // readItem's own message is kept; an entry that is not an object gets the generic one.
            if (error->isEmpty())
                *error = QStringLiteral("项目有误");
            return false;
        }
        items->append(p);
    }
    return true;
}
} // namespace

QJsonObject ReportToJson(const TReportDef& def)
{
    QJsonObject o;
    // ReportFromJson checks this marker and version first.
    o[QStringLiteral("format")] = QStringLiteral("zerdo-report");
    o[QStringLiteral("version")] = ReportTemplateVersion;
    o[QStringLiteral("name")] = def.name;
    o[QStringLiteral("page")] = QJsonObject{
        {QStringLiteral("width"), def.paper.width()},
        {QStringLiteral("height"), def.paper.height()},
        {QStringLiteral("landscape"), def.landscape},
        {QStringLiteral("margins"), QJsonArray{def.margins.left(), def.margins.top(), def.margins.right(), def.margins.bottom()}}};
    QJsonArray bands;
    for (const TRptBand& b : def.bands) {
        // In label mode, the detail band is left out of "bands" and its items go to the top-level
        // "items". On reading, the band's height is taken from the label height.
        if (def.labels.enabled && b.kind == TRptBand::Detail) {
            QJsonArray items;
            for (const auto& p : b.items)
                items.append(itemJson(p));
            o[QStringLiteral("items")] = items;
            continue;
        }
        QJsonObject bo{{QStringLiteral("kind"), QLatin1String(bandNames[b.kind])}, {QStringLiteral("height"), b.height}};
        if (!b.groupExpr.isEmpty())
            bo[QStringLiteral("group")] = b.groupExpr;
        if (!b.dataName.isEmpty())
            bo[QStringLiteral("data")] = b.dataName;
        if (!b.printIf.isEmpty())
            bo[QStringLiteral("printIf")] = b.printIf;
        QJsonArray items;
        for (const auto& p : b.items)
            items.append(itemJson(p));
        bo[QStringLiteral("items")] = items;
        bands.append(bo);
    }
    // The label sheet settings are written only in label mode, and their presence is what turns
    // label mode on when reading.
    if (def.labels.enabled)
        o[QStringLiteral("labels")] = QJsonObject{{QStringLiteral("width"), def.labels.width},
                                                  {QStringLiteral("height"), def.labels.height},
                                                  {QStringLiteral("columns"), def.labels.columns},
                                                  {QStringLiteral("rows"), def.labels.rows},
                                                  {QStringLiteral("columnGap"), def.labels.columnGap},
                                                  {QStringLiteral("rowGap"), def.labels.rowGap}};
    // An empty band list is not written; reading treats a missing list as no bands.
    if (!bands.isEmpty())
        o[QStringLiteral("bands")] = bands;
    return o;
}

bool ReportFromJson(const QJsonObject& o, TReportDef* out, QString* error)
{
    auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };
    if (o.value(QStringLiteral("format")).toString() != QLatin1String("zerdo-report"))
        return fail(QStringLiteral("不是报表模板"));
    // A missing version reads as -1 and is rejected, as is any version newer than
    // ReportTemplateVersion.
    const int version = o.value(QStringLiteral("version")).toInt(-1);
    if (version < 1 || version > ReportTemplateVersion)
        return fail(QStringLiteral("模板版本 %1 无法读取").arg(version));
    TReportDef def;
    def.name = o.value(QStringLiteral("name")).toString();
    const QJsonObject page = o.value(QStringLiteral("page")).toObject();
    // Missing sizes default to 210 by 297. Margins are taken only when all four are given;
    // otherwise TReportDef's default stays.
    def.paper = QSizeF(page.value(QStringLiteral("width")).toDouble(210), page.value(QStringLiteral("height")).toDouble(297));
    def.landscape = page.value(QStringLiteral("landscape")).toBool(false);
    const QJsonArray m = page.value(QStringLiteral("margins")).toArray();
    if (m.size() == 4)
        def.margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
    if (def.paper.width() < 10 || def.paper.height() < 10 || def.paper.width() > 2000 || def.paper.height() > 2000)
        return fail(QStringLiteral("纸张大小有误"));
    QString why;
    // The key's presence alone turns on label mode; missing sizes or counts then read as zero and
    // fail the checks below.
    if (o.contains(QStringLiteral("labels"))) {
        const QJsonObject l = o.value(QStringLiteral("labels")).toObject();
        def.labels.enabled = true;
        def.labels.width = l.value(QStringLiteral("width")).toDouble();
        def.labels.height = l.value(QStringLiteral("height")).toDouble();
        def.labels.columns = l.value(QStringLiteral("columns")).toInt();
        def.labels.rows = l.value(QStringLiteral("rows")).toInt();
        def.labels.columnGap = l.value(QStringLiteral("columnGap")).toDouble();
        def.labels.rowGap = l.value(QStringLiteral("rowGap")).toDouble();
        if (def.labels.width <= 0 || def.labels.height <= 0 || def.labels.columns < 1 || def.labels.rows < 1
            || def.labels.columns > 50 || def.labels.rows > 100)
            return fail(QStringLiteral("标签的大小或行列数有误"));
        // The label detail band is built first, at label height, ahead of any bands listed in the
        // file.
        TRptBand detail;
        detail.kind = TRptBand::Detail;
        detail.height = def.labels.height;
        if (!readItems(o.value(QStringLiteral("items")), &detail.items, &why))
            return fail(why);
        def.bands.append(detail);
    }
    // Each band must have a known kind name. A missing height reads as -1 and fails the range
    // check.
    for (const auto& v : o.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject bo = v.toObject();
        const QString kind = bo.value(QStringLiteral("kind")).toString();
        int k = -1;
        for (int i = 0; i < int(std::size(bandNames)); ++i)
            if (kind == QLatin1String(bandNames[i]))
                k = i;
        if (k < 0)
            return fail(QStringLiteral("未知的栏类型 '%1'").arg(kind));
        TRptBand b;
        b.kind = TRptBand::Kind(k);
        b.height = bo.value(QStringLiteral("height")).toDouble(-1);
        if (b.height < 0 || b.height > 2000)
            return fail(QStringLiteral("栏的高度有误"));
        b.groupExpr = bo.value(QStringLiteral("group")).toString();
        b.dataName = bo.value(QStringLiteral("data")).toString();
        b.printIf = bo.value(QStringLiteral("printIf")).toString();
        if (!readItems(bo.value(QStringLiteral("items")), &b.items, &why))
            return fail(why);
        def.bands.append(b);
    }
    *out = std::move(def);
    // out is assigned just before this return, so it is written only once everything has parsed.
    return true;
}

bool LoadReportTemplate(const QString& fileName, TReportDef* def, QString* error)
{
    // Messages name only the file, not its folder.
    const QString shown = QFileInfo(fileName).fileName();
    QFile f(fileName);
    if (!f.exists()) {
        *error = QStringLiteral("报表模板 %1 不存在").arg(shown);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("报表模板 %1 无法打开").arg(shown);
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    // Both a parse failure and valid JSON that is not an object end here. The position is
    // pe.offset counted from 1, or 1 when the document parsed but is not an object.
    if (doc.isNull() || !doc.isObject()) {
        // The parser's own reason is English; the operator is told where the file goes wrong.
        *error = QStringLiteral("报表模板 %1 已损坏: 第 %2 个字符处格式有误").arg(shown).arg(doc.isNull() ? pe.offset + 1 : 1);
        return false;
    }
    QString why;
    // ReportFromJson's reason is appended after the file name.
    if (!ReportFromJson(doc.object(), def, &why)) {
        *error = QStringLiteral("报表模板 %1 已损坏: %2").arg(shown, why);
        return false;
    }
    return true;
}

bool SaveReportTemplate(const TReportDef& def, const QString& fileName, QString* error)
{
    TSaveError failure;
    // The template is written as indented JSON through SaveFileData, and its failure cause is
    // appended to the message.
    if (!SaveFileData(fileName, QJsonDocument(ReportToJson(def)).toJson(QJsonDocument::Indented), &failure)) {
        *error = QStringLiteral("报表模板 %1 无法保存: %2").arg(QFileInfo(fileName).fileName(), failure.cause);
        return false;
    }
    return true;
}
