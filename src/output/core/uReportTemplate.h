#pragma once

// Report templates: what a report prints (a page, an optional label sheet and bands of
// printables: fixed texts, expressions, data fields, shapes, lines, images and bar codes), and
// the JSON files under report/ beside the program that hold them. Every length is in
// millimetres. A file holds a version, the page, either a label sheet with the items of one
// label or bands with their items.
//
//   {"format": "zerdo-report", "version": 1, "name": "...",
//    "page": {"width": 210, "height": 297, "landscape": false, "margins": [l, t, r, b]},
//    "labels": {"width": 64, "height": 33.9, "columns": 3, "rows": 8, "columnGap": 2.5, "rowGap": 0},
//    "items": [ ...the label's items... ],
//    "bands": [{"kind": "pageHeader|title|columnHeader|groupHeader|detail|groupFooter|summary|pageFooter|
//                        subHeader|subDetail|subFooter|child",
//               "height": 10, "group": "expression", "data": "detail data name",
//               "printIf": "expression", "items": [...]}]}
//
// An item: {"kind": "label|expr|field|barcode|rect|ellipse|line", "box": [x, y, w, h],
//   "text": "...", "font": {"family": "宋体", "size": 9, "bold": false}, "align": "left|center|right",
//   "valign": "top" (lines from the top; else centred),
//   "frame": "ltrb" (any of the four sides, or "all"), "mask": "#,##0.00", "symbology": "Code128",
//   "showText": true, "wordWrap": true, "autoStretch": false, "autoSize": false,
//   "alignToBand": false, "resetAfterPrint": false}
// "text" is the caption of a label, the expression of expr and barcode, the field of field.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

struct TRptFont {
    QString family = QStringLiteral("宋体");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const TRptFont&) const = default;
};

// Which sides of a box carry a frame line.
enum TRptFrameSide : int { rfNone = 0, rfLeft = 1, rfTop = 2, rfRight = 4, rfBottom = 8, rfAll = 15 };

struct TRptPrintable {
    enum Kind { Label, Expr, DBText, Shape, Ellipse, Line, Image, Barcode };
    Kind kind = Label;
    QRectF box;                          // within the band (or the label)
    QString text;                        // Label: caption; Expr and Barcode: expression; DBText: field
    QString mask;                        // number format of an expression
    TRptFont font;
    int alignment = Qt::AlignLeft;       // with Qt::AlignTop the lines start at the top, else centred
    bool alignToBand = false;            // aligned within the band's width instead of the box
    bool autoSize = false;               // one line per text line, as wide as it needs
    bool wordWrap = true;
    bool autoStretch = false;            // the band grows to show every line
    bool resetAfterPrint = false;        // aggregates start afresh after each print
    int frame = rfNone;
    double frameWidth = 0.2;
    quint32 color = 0xFF000000;          // ARGB: text, frame, line and bar colour
    quint32 background = 0;              // ARGB; fully transparent: none
    QString symbology = QStringLiteral("Code128");
    bool showText = true;                // a bar code's text under its bars
    QByteArray image;                    // Image: the picture's file (PNG, JPEG, BMP ...), stretched into the box
};

// The three text printables: a fixed caption, an expression, a data field ("Field" or
// "DataSet.Field"); TsQRCustomLabel is what they share.
using TsQRCustomLabel = TRptPrintable;
TRptPrintable TsQRLabel(const QString& caption, const QRectF& box, int alignment = Qt::AlignLeft);
TRptPrintable TsQRExpr(const QString& expression, const QRectF& box, int alignment = Qt::AlignLeft);
TRptPrintable TsQRDBText(const QString& field, const QRectF& box, int alignment = Qt::AlignLeft);

struct TRptBand {
    // After each record of the detail (the master), every sub-detail prints its header, one row
    // per record of its own data and its footer, whose aggregates run over those rows.
    // A Child band prints right after the band before it, whenever that one prints.
    enum Kind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter,
                SubHeader, SubDetail, SubFooter, Child };
    Kind kind = Detail;
    double height = 10;
    QString groupExpr;                   // GroupHeader/GroupFooter: a new group when its value changes
    QString dataName;                    // Sub*: the name of the detail data the band belongs to
    QString printIf;                     // an expression: the band prints only when it is True
    QList<TRptPrintable> items;
};

// Labels on a sheet: the detail band is one label, placed across, then down.
struct TRptLabelSheet {
    bool enabled = false;
    double width = 60;
    double height = 30;
    int columns = 3;
    int rows = 8;
    double columnGap = 0;
    double rowGap = 0;
};

struct TReportDef {
    QString name;
    QSizeF paper{210, 297};              // portrait size
    bool landscape = false;
    QMarginsF margins{15, 20, 15, 20};
    TRptLabelSheet labels;
    QList<TRptBand> bands;

    QSizeF pageSize() const { return landscape ? paper.transposed() : paper; }
    // The label sheet's position of label n (from 0), relative to the page.
    QPointF labelPosition(int n) const;
    int labelsPerPage() const { return qMax(1, labels.columns) * qMax(1, labels.rows); }
};

constexpr int ReportTemplateVersion = 1;

QJsonObject ReportToJson(const TReportDef& def);
// False, with the reason in *error, when the JSON is no template this program can read.
bool ReportFromJson(const QJsonObject& json, TReportDef* def, QString* error);

// The messages name the file: "报表模板 X 不存在", "... 已损坏: reason".
bool LoadReportTemplate(const QString& fileName, TReportDef* def, QString* error);
// Written whole or not at all (a temporary file renamed over the old one); false with the file's
// name and the cause in *error.
bool SaveReportTemplate(const TReportDef& def, const QString& fileName, QString* error);
