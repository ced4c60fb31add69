/*
 * Maps help topics to page files and opens pages of the help folder. Two file-level values, set by
 * SetHelpFolder and SetHelpViewer, steer every later OpenHelpTopic call: the folder used when the
 * caller gives none, and the function that shows a page. The string overload of OpenHelpTopic does
 * the work. It checks the topic against a page-name pattern, falls back to index.html, tells the
 * operator when even that is missing, and hands the page to the viewer or, without one, to the
 * message seam's openUrl. The enum overload only turns a topic into its page name.
 */
#include "uHelpTopics.h"

#include "uMsgSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {
// Empty means the program's own help folder, as HelpFolder works out.
QString g_helpFolder;
// Empty until SetHelpViewer installs one; OpenHelpTopic then uses the message seam's openUrl.
std::function<void(const QString&, const QString&)> g_helpViewer;
} // namespace

QString HelpTopicPage(THelpTopic topic)
{
    // No default: a topic added without its page does not build.
    switch (topic) {
    case THelpTopic::None: return {};
    case THelpTopic::Index: return QStringLiteral("index.html");
    case THelpTopic::Start: return QStringLiteral("start.html");
    case THelpTopic::Rights: return QStringLiteral("rights.html");
    case THelpTopic::Parameters: return QStringLiteral("parameters.html");
    case THelpTopic::Backup: return QStringLiteral("backup.html");
    case THelpTopic::Import: return QStringLiteral("import.html");
    case THelpTopic::Exports: return QStringLiteral("exports.html");
    case THelpTopic::Classes: return QStringLiteral("classes.html");
    case THelpTopic::DataTables: return QStringLiteral("tszl.html");
    case THelpTopic::BookData: return QStringLiteral("bookdata.html");
    case THelpTopic::BookPre: return QStringLiteral("bookpre.html");
    case THelpTopic::MagzData: return QStringLiteral("magzdata.html");
    case THelpTopic::Orders: return QStringLiteral("orders.html");
    case THelpTopic::Reject: return QStringLiteral("reject.html");
    case THelpTopic::Labels: return QStringLiteral("labels.html");
    case THelpTopic::Readers: return QStringLiteral("readers.html");
    case THelpTopic::ReaderCards: return QStringLiteral("readercards.html");
    case THelpTopic::ReaderTypes: return QStringLiteral("readertypes.html");
    case THelpTopic::BookDesk: return QStringLiteral("bookdesk.html");
    case THelpTopic::MagzDesk: return QStringLiteral("magzdesk.html");
    case THelpTopic::Fines: return QStringLiteral("fines.html");
    case THelpTopic::Reservations: return QStringLiteral("reservations.html");
    case THelpTopic::Overdue: return QStringLiteral("overdue.html");
    case THelpTopic::Queries: return QStringLiteral("040301.html");
    case THelpTopic::Statistics: return QStringLiteral("statistics.html");
    case THelpTopic::Faq: return QStringLiteral("faq.html");
    case THelpTopic::Support: return QStringLiteral("support.html");
    // Count only marks the end of the list; like None it gives an empty name, which the enum
    // OpenHelpTopic never passes on.
    case THelpTopic::Count: return {};
    }
    // Reached only for a value outside the enumerators, such as THelpTopic(99).
    return {};
}

QList<THelpTopic> HelpTopics()
{
    QList<THelpTopic> topics;
    // Starts after None and stops before Count, so the list holds exactly Index through Support,
    // each of which has a page name above.
    for (int t = int(THelpTopic::None) + 1; t < int(THelpTopic::Count); ++t)
        topics.append(THelpTopic(t));
    return topics;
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
    // Example: "readers" passes and becomes "readers.html", and "Readers.HTM" passes unchanged.
    // "../x.html" and "a b" fail, which clears the page so that index.html is shown instead.
    if (!pageName.match(page).hasMatch())
        page.clear();
    else if (!page.contains(u'.'))
        page += QStringLiteral(".html");
    QString path = page.isEmpty() ? QString() : folder.filePath(page);
    // A rejected name and a page that is not there both fall back to the contents page of the same
    // folder.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        path = folder.filePath(QStringLiteral("index.html"));
    if (!QFileInfo(path).isFile()) {
        // The program's information box (ShowInfo of the shell).
        MsgBox(QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(path), QStringLiteral("信息"),
               TMsgIcon::Information, mbOk, mbOk, mbOk);
        return;
    }
    // The viewer gets the folder's path and the full path of the page file, not the page name
    // alone.
    if (g_helpViewer)
        g_helpViewer(folder.path(), path);
    else
        MsgSeam().openUrl(QUrl::fromLocalFile(path));
}

void OpenHelpTopic(THelpTopic topic, const QString& folder)
{
    if (topic != THelpTopic::None && topic != THelpTopic::Count)
        OpenHelpTopic(HelpTopicPage(topic), folder);
}
