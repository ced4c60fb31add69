// The program's help window: the pages of the help folder, links followed only inside it, an
// outside address shown to copy, a missing page falling back to the index, and help over a
// modal window.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uHelp.h"
#include "uPublic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
// Builds a help folder in a temporary directory with an index, a FAQ page and a stylesheet. It
// also places secret.html one level above the folder, so links and direct requests can try to
// leave it.
class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assert in SetUp ends SetUp at once, so no page is written into a missing folder.
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("help")));
        folder = QDir(QDir(root.path()).filePath(QStringLiteral("help")));
        write(folder.filePath(QStringLiteral("index.html")),
              "<html><head><title>帮助主题</title><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
              "<p>目录页</p><a href=\"faq.html\">常见问题</a></body></html>");
        write(folder.filePath(QStringLiteral("faq.html")),
              "<html><head><title>常见问题</title></head><body><p>问答页</p><a name=\"late\">逾期</a></body></html>");
        write(folder.filePath(QStringLiteral("style.css")), "body { color: #123456; }");
        write(QDir(root.path()).filePath(QStringLiteral("secret.html")), "<html><body>帮助以外</body></html>");
        SetHelpFolder(folder.path());
        InstallHelpWindow();   // the help window itself, not the seam's record
    }
    void TearDown() override
    {
        // Close the window, then flush deferred deletions so the window is gone before the next
        // test; afterwards the folder and viewer settings are reset to empty.
        if (TFrmHelp* help = HelpWindow())
            help->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetHelpFolder({});
        SetHelpViewer({});
    }
    static void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        // In a void helper this assert returns only from write. It marks the test failed, but
        // SetUp goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // canonicalFilePath resolves the path to the form CurrentPage is compared in, and it is empty
    // for a file that does not exist.
    QString page(const char* name) const { return QFileInfo(folder.filePath(QString::fromLatin1(name))).canonicalFilePath(); }

    TScriptedSeam seam;
    QTemporaryDir root;
    QDir folder;
};
} // namespace

TEST_F(HelpWindowTest, ShowsTheTopicAndFallsBackToTheIndexForAMissingPage)
{
    OpenHelpTopic(QStringLiteral("faq"));
    TFrmHelp* help = HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->CurrentPage(), page("faq.html"));
    EXPECT_TRUE(help->Browser->toPlainText().contains(QStringLiteral("问答页")));
    // The title is the page's own title element plus a fixed suffix.
    EXPECT_EQ(help->windowTitle(), QStringLiteral("常见问题 - 帮助"));

    // One window serves every request.
    OpenHelpTopic(QStringLiteral("nosuch"));
    // The fallback to the index reuses the same window and shows no message.
    EXPECT_EQ(HelpWindow(), help);
    EXPECT_EQ(help->CurrentPage(), page("index.html"));
    EXPECT_TRUE(help->Browser->toPlainText().contains(QStringLiteral("目录页")));
    EXPECT_TRUE(seam.shown.isEmpty());

    // Esc closes it.
    QTest::keyClick(help->Browser, Qt::Key_Escape);
    // Closing the window clears what HelpWindow returns.
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(HelpWindowTest, FollowsLinksInsideTheFolderAndShowsAnyOtherAddressToCopy)
{
    OpenHelpTopic(QStringLiteral("index"));
    TFrmHelp* help = HelpWindow();
    ASSERT_NE(help, nullptr);

    // The fragment does not change the page recorded: the window reports faq.html.
    emit help->Browser->anchorClicked(QUrl(QStringLiteral("faq.html#late")));
    EXPECT_EQ(help->CurrentPage(), page("faq.html"));
    EXPECT_TRUE(help->BtBack->isEnabled());
    QTest::mouseClick(help->BtBack, Qt::LeftButton);
    EXPECT_EQ(help->CurrentPage(), page("index.html"));

    struct Case {
        QString link;
        QString shown;   // the address in the message
    };
    // Each link leaves the folder, uses another scheme, or names a missing page inside the folder.
    // Each is refused, the index stays, and the message shows the address, with local files in
    // native separators.
    const QList<Case> cases{
        {QStringLiteral("https://lib.example.org/faq"), QStringLiteral("https://lib.example.org/faq")},
        {QStringLiteral("../secret.html"), QDir::toNativeSeparators(QDir(root.path()).filePath(QStringLiteral("secret.html")))},
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("/etc/passwd")},
        {QStringLiteral("mailto:help@example.org"), QStringLiteral("mailto:help@example.org")},
        {QStringLiteral("nosuch.html"), QDir::toNativeSeparators(folder.filePath(QStringLiteral("nosuch.html")))},
    };
    for (const Case& c : cases) {
        seam.clear();
        emit help->Browser->anchorClicked(QUrl(c.link));
        // Streaming the link names the failing case in the report.
        EXPECT_EQ(help->CurrentPage(), page("index.html")) << c.link.toStdString();
        EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("此链接不在帮助文件中，帮助窗口不打开它。如需访问，请复制下面的地址：\n") + c.shown})
            << c.link.toStdString();
    }
    // Nor does the window show a file beside the folder when asked directly.
    EXPECT_FALSE(help->ShowPage(QDir(root.path()).filePath(QStringLiteral("secret.html"))));
    EXPECT_EQ(help->CurrentPage(), page("index.html"));
}

TEST_F(HelpWindowTest, OverAModalWindowTheHelpWindowBelongsToIt)
{
    TFrmBaseD dialog;
    // QPointer becomes null if the help window is deleted along with the modal window, so it is
    // never left dangling.
    QPointer<TFrmHelp> help;
    TModalScript script;
    // The step runs inside dialog.exec(), while the dialog is the active modal window.
    script.then<TFrmBaseD>([&](TFrmBaseD* modal) {
        OpenHelpTopic(QStringLiteral("faq"));
        help = HelpWindow();
        ASSERT_NE(help, nullptr);
        // The help window is parented to the modal window so it stays usable over it.
        EXPECT_EQ(help->parentWidget(), modal);
        EXPECT_TRUE(help->isVisible());
        modal->reject();
    });
    dialog.exec();
    EXPECT_TRUE(script.finished());
    // The step closed the dialog itself, so the script did not have to force it.
    EXPECT_FALSE(script.forcedClose());
}
