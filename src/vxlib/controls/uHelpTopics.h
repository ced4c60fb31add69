#pragma once

// The help of the program: HTML pages in the help folder, one page per topic. A window names
// its page by a THelpTopic, never by a file name, so that this list holds every page the
// windows open and a test can check that each one is there.

#include <QList>
#include <QString>

#include <functional>

enum class THelpTopic {
    None,           // no page of its own: F1 does nothing
    Index,          // 帮助主题: the contents
    Start,          // login and business date
    Rights,         // operators, rights and passwords
    Parameters,     // 系统设置
    Backup,         // backup, restore, repair, clearing and upgrade
    Import,         // the import wizard (Excel导入)
    Exports,        // 数据输出 of a grid, Excel and Word exports
    Classes,        // the classification tree
    DataTables,     // publishers and the lookup tables
    BookData,       // 图书编目
    BookPre,        // 图书预编, 套录, 转库 and MARC import
    MagzData,       // 期刊编目
    Orders,         // 图书征订, 期刊征订
    Reject,         // 图书报废, 期刊报废
    Labels,         // 打印条码书标
    Readers,        // 读者管理
    ReaderCards,    // reader cards
    ReaderTypes,    // 读者类别
    BookDesk,       // 借还图书
    MagzDesk,       // 借还期刊
    Fines,          // 图书罚款, 期刊罚款
    Reservations,   // reservation lists
    Overdue,        // overdue lists
    Queries,        // circulation queries, rankings and day lists
    Statistics,     // statistics by class
    Faq,            // 常见问题
    Support,        // 技术支持
    Count           // not a topic: the number of the values above
};

// The page of a topic in the help folder ("readers.html"); empty for None.
QString HelpTopicPage(THelpTopic topic);
// Every topic that has a page, in the order above.
QList<THelpTopic> HelpTopics();

// The folder of the help pages: help/ in the program's folder unless set otherwise (tests).
QString HelpFolder();
// Points the help at another folder; an empty path restores the program's own.
void SetHelpFolder(const QString& path);
// Shows a help page in the program's help window: <folder>/<topic>, ".html" added to a topic
// without an extension; `folder` empty means HelpFolder(). A topic that is empty, is not a plain
// page name (letters, digits, '_' and '-', optionally ".html" or ".htm") or has no page there
// shows index.html; when that page is missing too the operator is told so.
void OpenHelpTopic(const QString& topic, const QString& folder = {});
// The page of a topic; None shows nothing.
void OpenHelpTopic(THelpTopic topic, const QString& folder = {});
// What shows a help page (the folder and the page's file). The program installs its help
// window (InstallHelpWindow); without a viewer the page goes to the message seam's openUrl,
// where a test's scripted seam records it.
void SetHelpViewer(std::function<void(const QString& folder, const QString& page)> viewer);
