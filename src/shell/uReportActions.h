#pragma once

// Running the program's report templates (report/ beside the program): prepared over report
// data and printed or previewed through the print seam, or opened in the template dialog.

#include "uMDIBaseData.h"
#include "uReport.h"

#include <QHash>
#include <QVariant>

class QWidget;

// The folder of the templates: report/ in the program's folder unless set otherwise (tests).
QString ReportFolder();
void SetReportFolder(const QString& path);

// The variables every template may use: CorpName and BusinessDate.
QHash<QString, QVariant> ReportVariables();

// Loads `templateName` from the report folder and prints or previews it over `data` (the
// variables added to ReportVariables), or opens the template dialog. A template that cannot
// be loaded is named in an error box; data without records is refused with `emptyMessage`.
void RunReportTemplate(QWidget* parent, const QString& templateName, TRptData* data, TReportAction action,
                       const QHash<QString, QVariant>& variables = {},
                       const QString& emptyMessage = QStringLiteral("没有可以打印的数据！"));

// Puts the printing of a list window's report template over every row of its list into
// ListOutputs (at start-up). The list keeps its current row and its grid is not redrawn per row.
void InstallListReports();
