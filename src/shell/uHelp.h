#pragma once

// The program's own help window: the HTML pages of the help folder in a text browser, so help
// works on a machine without a browser. Links between the pages are followed; a link that
// leaves the folder is not, and its address is shown so that the operator can copy it.

#include "uBaseD.h"

class QTextBrowser;
class QToolButton;
class QUrl;

class TFrmHelp : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmHelp(const QString& folder, QWidget* parent = nullptr);

    // Shows a page of the help folder; false, with the page shown before, for any other file.
    bool ShowPage(const QString& path);
    // The file of the page shown; empty before the first.
    QString CurrentPage() const;
    // A link of the page shown: followed within the folder, otherwise refused with its address.
    void FollowLink(const QUrl& link);
    const QString& Folder() const { return m_folder; }

    QTextBrowser* Browser;
    QToolButton* BtHome;      // 目录
    QToolButton* BtBack;      // 后退
    QToolButton* BtForward;   // 前进
    QToolButton* BtClose;     // 关闭

private:
    QString m_folder;   // canonical path of the help folder
};

// Shows `page` of the help folder `folder` in the help window, which one window serves; over a
// modal window the help window belongs to it, so that it can be used while that is open.
TFrmHelp* ShowHelpWindow(const QString& folder, const QString& page);
// The help window, null when none is open.
TFrmHelp* HelpWindow();
// Makes the help window what shows the help pages of OpenHelpTopic (called once at start-up).
void InstallHelpWindow();
