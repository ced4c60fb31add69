#include "uPublic.h"

#include "uHelp.h"
#include "uMsgSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

QString AppTitle;
QString OperatorCode;
QString OperatorName;
QString LoginPassword;
QDate BusinessDate;
QString CorpName;
TMoney BookFinePerDay;
TMoney MagzFinePerDay;
bool FineEnabled = false;
bool OverdueWarning = false;
bool RepeatBorrowWarning = false;
int NewBookDays = 30;

namespace {
QDate g_fixedToday;
QString g_helpFolder;
std::function<void(const QString&, const QString&)> g_helpViewer;
std::function<void()> g_terminate;

QString titleOrDefault()
{
    return AppTitle.isEmpty() ? kAppTitle : AppTitle;
}
} // namespace

void ShowInfo(const QString& message)
{
    MsgBox(message, QStringLiteral("信息"), TMsgIcon::Information, mbOk, mbOk, mbOk);
}

bool ConfirmExitUnsaved()
{
    return MsgBox(QStringLiteral("数据未存盘，是否退出？"), QStringLiteral("提示！"), TMsgIcon::Question,
                  mbYes | mbNo, mbNo, mbNo) == mbYes;
}

void ShowError(const QString& message)
{
    MsgBox(message, titleOrDefault(), TMsgIcon::Error, mbOk, mbOk, mbOk);
}

void ShowPlain(const QString& message)
{
    MsgBox(message, titleOrDefault(), TMsgIcon::None, mbOk, mbOk, mbOk);
}

bool QueryYesNo(const QString& message, const QString& caption, bool defaultYes)
{
    return MsgBox(message, caption, TMsgIcon::Question, mbYes | mbNo, defaultYes ? mbYes : mbNo, mbNo) == mbYes;
}

bool QueryOkCancel(const QString& message, const QString& caption)
{
    return MsgBox(message, caption, TMsgIcon::Question, mbOk | mbCancel, mbOk, mbCancel) == mbOk;
}

QString DateText(const QDate& date)
{
    return date.isValid() ? date.toString(kDateFormat) : QString();
}

void SetupDateFormat()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

QDate ComputerDate()
{
    return g_fixedToday.isValid() ? g_fixedToday : QDate::currentDate();
}

void SetComputerDate(const QDate& date)
{
    g_fixedToday = date;
}

void TerminateApplication()
{
    if (g_terminate)
        g_terminate();
    else
        QCoreApplication::exit(0);
}

void SetTerminateAction(std::function<void()> action)
{
    g_terminate = std::move(action);
}

void Abort()
{
    throw EAbort();
}

QString HelpFolder()
{
    if (!g_helpFolder.isEmpty())
        return g_helpFolder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

void SetHelpFolder(const QString& path)
{
    g_helpFolder = path;
}

void SetHelpViewer(std::function<void(const QString& folder, const QString& page)> viewer)
{
    g_helpViewer = std::move(viewer);
}

void OpenHelpTopic(const QString& topic, const QString& folderPath)
{
    // A topic names a page of the help folder and nothing else: no folders, no way out of it.
    static const QRegularExpression pageName(QStringLiteral("^[A-Za-z0-9_-]+(\\.html?)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QDir folder(folderPath.isEmpty() ? HelpFolder() : folderPath);
    QString page = topic.trimmed();
    if (!pageName.match(page).hasMatch())
        page.clear();
    else if (!page.contains(u'.'))
        page += QStringLiteral(".html");
    QString path = page.isEmpty() ? QString() : folder.filePath(page);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        path = folder.filePath(QStringLiteral("index.html"));
    if (!QFileInfo(path).isFile()) {
        ShowInfo(QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(path));
        return;
    }
    if (g_helpViewer)
        g_helpViewer(folder.path(), path);
    else
        ShowHelpWindow(folder.path(), path);
}
