/*
 * Finds report templates in a folder beside the program, or in one set by SetReportFolder, and
 * runs them. RunReportTemplate either opens the design dialog on a template, or loads it, refuses
 * data without records, merges the caller's variables over the session's CorpName and
 * BusinessDate, prepares the report and hands it to the print seam to preview or print.
 * InstallListReports plugs this into ListOutputs so that a list window reports over its own query
 * and keeps that query's current row.
 */
#include "uReportActions.h"

#include "uAppSession.h"
#include "uMessages.h"
#include "uPrintSeam.h"
#include "uPublic.h"
#include "uReportDesign.h"
#include "uReportTemplate.h"
#include "uSqlDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {
QString g_reportFolder;
}

QString ReportFolder()
{
    // An empty override, as SetReportFolder with an empty path leaves it, falls back to the
    // default folder.
    if (!g_reportFolder.isEmpty())
        return g_reportFolder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("report"));
}

void SetReportFolder(const QString& path)
{
    g_reportFolder = path;
}

// Built anew on each call, so it reflects the session's values at the time the report runs.
QHash<QString, QVariant> ReportVariables()
{
    return {{QStringLiteral("CorpName"), AppSession().params.corpName},
            {QStringLiteral("BusinessDate"), DateText(AppSession().businessDate)}};
}

void RunReportTemplate(QWidget* parent, const QString& templateName, TRptData* data, TReportAction action,
                       const QHash<QString, QVariant>& variables, const QString& emptyMessage)
{
    const QString path = QDir(ReportFolder()).filePath(templateName);
    if (action == TReportAction::Design) {
        TFrmReportDesign dlg(path, parent);
        // A template that fails to load gets no dialog, because LoadTemplate has already shown the
        // error.
        if (dlg.LoadTemplate())
            dlg.exec();
        return;
    }
    TReportDef def;
    QString error;
    if (!LoadReportTemplate(path, &def, &error)) {
        ShowError(error);
        return;
    }
    // Without data the report is prepared with no records and the empty check is skipped. With
    // data, the check leaves it on its first record for the report.
    if (data) {
        data->First();
        if (data->Eof()) {
            ShowInfo(emptyMessage);
            return;
        }
    }
    QHash<QString, QVariant> vars = ReportVariables();
    // Caller values replace session values of the same key, so a CorpName passed in wins over the
    // session's.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        vars.insert(it.key(), it.value());
    TPreparedReport report(def, data, vars);
    if (action == TReportAction::Preview)
        PrintSeam().preview(report, parent);
    else
        PrintSeam().print(report, parent);
}

void InstallListReports()
{
    ListOutputs().RunReport = [](TMDIBaseData& list, const QString& templatePath, TReportAction action) {
        // The template is named by the list; it is looked for in the report folder.
        const QString name = QFileInfo(templatePath).fileName();
        // Designing needs no rows, so the list's query is left untouched.
        if (action == TReportAction::Design) {
            RunReportTemplate(&list, name, nullptr, action);
            return;
        }
        TDataSet* rows = list.ADOqData;
        // An inactive query has no row to return to, so NullBookmark skips the restore.
        const TBookmark keep = rows->Active() ? rows->GetBookmark() : NullBookmark;
        rows->DisableControls();
        // Runs on every way out, including an exception from the report, so controls are always
        // re-enabled. The saved row is returned to only while the query is open and the bookmark
        // is still valid.
        const auto back = qScopeGuard([&] {
            if (keep != NullBookmark && rows->Active() && rows->BookmarkValid(keep))
                rows->GotoBookmark(keep);
            rows->EnableControls();
        });
        TRptDataSet data(rows);
        RunReportTemplate(&list, name, &data, action);
    };
}
