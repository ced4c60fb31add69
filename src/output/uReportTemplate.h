#pragma once

// Report templates: JSON files under report/ beside the program. A template holds a version,
// the page, either a label sheet with the items of one label or bands with their items.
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

#include "uReport.h"

#include <QJsonObject>

constexpr int ReportTemplateVersion = 1;

QJsonObject ReportToJson(const TReportDef& def);
// False, with the reason in *error, when the JSON is no template this program can read.
bool ReportFromJson(const QJsonObject& json, TReportDef* def, QString* error);

// The messages name the file: "报表模板 X 不存在", "... 已损坏: reason".
bool LoadReportTemplate(const QString& fileName, TReportDef* def, QString* error);
// Written whole or not at all (a temporary file renamed over the old one); false with the file's
// name and the cause in *error.
bool SaveReportTemplate(const TReportDef& def, const QString& fileName, QString* error);
