#include "uReportActions.h"

#include "uPrintSeam.h"
#include "uPublic.h"
#include "uReportDesign.h"
#include "uReportTemplate.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_reportFolder;
}

QString ReportFolder()
{
    if (!g_reportFolder.isEmpty())
        return g_reportFolder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("report"));
}

void SetReportFolder(const QString& path)
{
    g_reportFolder = path;
}

QHash<QString, QVariant> ReportVariables()
{
    return {{QStringLiteral("CorpName"), CorpName}, {QStringLiteral("BusinessDate"), DateText(BusinessDate)}};
}

void RunReportTemplate(QWidget* parent, const QString& templateName, TRptData* data, TReportAction action,
                       const QHash<QString, QVariant>& variables, const QString& emptyMessage)
{
    const QString path = QDir(ReportFolder()).filePath(templateName);
    if (action == TReportAction::Design) {
        TFrmReportDesign dlg(path, parent);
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
    if (data) {
        data->First();
        if (data->Eof()) {
            ShowInfo(emptyMessage);
            return;
        }
    }
    QHash<QString, QVariant> vars = ReportVariables();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        vars.insert(it.key(), it.value());
    TPreparedReport report(def, data, vars);
    if (action == TReportAction::Preview)
        PrintSeam().preview(report, parent);
    else
        PrintSeam().print(report, parent);
}
