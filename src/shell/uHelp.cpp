/*
 * Shows the help folder's HTML pages in one application-wide help window. fileInside is the single
 * gate: the browser's resource loader, ShowPage and FollowLink each test paths with it against the
 * window's canonical folder. As a result, pages, pictures and links outside the folder are
 * refused. ShowHelpWindow keeps the one window in g_help and makes it anew when the owning modal
 * window or the folder changes. InstallHelpWindow hands ShowHelpWindow to SetHelpViewer.
 */
#include "uHelp.h"

#include "uMessages.h"
#include "uPublic.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// QPointer turns null once the window is deleted, which WA_DeleteOnClose causes after closing, so
// a deleted window is not reused.
QPointer<TFrmHelp> g_help;

QString canonicalFolder(const QString& folder)
{
    // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path then
    // stands in, so the folder can still be compared as text.
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
}

// The file a URL names when it is a file inside the folder; empty otherwise. Links cannot climb
// out with "..", nor through a symbolic link.
QString fileInside(const QString& folder, const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QFileInfo info(url.toLocalFile());
    const QString path = info.canonicalFilePath();
    // canonicalFilePath has already resolved ".." and symbolic links. The added slash keeps a
    // sibling folder out: with folder /h, the path /h2/a.html does not start with "/h/".
    if (path.isEmpty() || !info.isFile() || !path.startsWith(folder + u'/'))
        return {};
    return path;
}

// The browser of the help window: pages, style sheets and pictures come from the folder only.
class THelpBrowser : public QTextBrowser {
public:
    THelpBrowser(const QString& folder, QWidget* parent) : QTextBrowser(parent), m_folder(folder) {}

    QVariant loadResource(int type, const QUrl& name) override
    {
        // Relative names are resolved against the page shown; before any page is shown, the name
        // is taken as it is.
        const QUrl url = source().isEmpty() ? name : source().resolved(name);
        // Returning an empty QVariant means the resource is not loaded.
        if (fileInside(m_folder, url).isEmpty())
            return {};
        return QTextBrowser::loadResource(type, url);
    }

private:
    // Holds a reference to the folder string it was given, not a copy.
    const QString& m_folder;
};

} // namespace

// The folder is made canonical here so that it compares equal with the canonical paths fileInside
// returns.
TFrmHelp::TFrmHelp(const QString& folder, QWidget* parent)
    : TFrmBaseD(parent), m_folder(canonicalFolder(folder))
{
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("帮助"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    resize(760, 560);

    BtHome = NewToolButton(this, "BtHome", QStringLiteral("目录"));
    BtBack = NewToolButton(this, "BtBack", QStringLiteral("后退"));
    BtForward = NewToolButton(this, "BtForward", QStringLiteral("前进"));
    BtClose = NewToolButton(this, "BtClose", QStringLiteral("关闭"));
    // Both buttons stay off until the browser reports history through backwardAvailable and
    // forwardAvailable.
    BtBack->setEnabled(false);
    BtForward->setEnabled(false);
    auto* tools = new QHBoxLayout;
    for (QToolButton* b : {BtHome, BtBack, BtForward})
        tools->addWidget(b);
    tools->addStretch();
    tools->addWidget(BtClose);

    Browser = new THelpBrowser(m_folder, this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Every link goes through FollowLink, which keeps the window inside the folder.
    Browser->setOpenLinks(false);
    Browser->setOpenExternalLinks(false);
    AttachKeyHandler(Browser);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(Browser, 1);

    connect(Browser, &QTextBrowser::anchorClicked, this, &TFrmHelp::FollowLink);
    connect(Browser, &QTextBrowser::backwardAvailable, BtBack, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, BtForward, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle().trimmed();
        // A page without a title leaves the plain window title.
        setWindowTitle(title.isEmpty() ? QStringLiteral("帮助") : title + QStringLiteral(" - 帮助"));
    });
    connect(BtBack, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(BtForward, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    // The home page is index.html of the folder, and like any page it must pass fileInside.
    connect(BtHome, &QToolButton::clicked, this, [this] { ShowPage(QDir(m_folder).filePath(QStringLiteral("index.html"))); });
    connect(BtClose, &QToolButton::clicked, this, &QWidget::close);
}

bool TFrmHelp::ShowPage(const QString& path)
{
    // The path is made absolute first, so a relative path resolves against the working directory.
    // On refusal, the page shown before stays.
    const QString page = fileInside(m_folder, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    if (page.isEmpty())
        return false;
    Browser->setSource(QUrl::fromLocalFile(page));
    return true;
}

QString TFrmHelp::CurrentPage() const
{
    const QUrl source = Browser->source();
    return source.isLocalFile() ? source.toLocalFile() : QString();
}

void TFrmHelp::FollowLink(const QUrl& link)
{
    // Links are resolved against the page shown, so relative links between help pages work.
    const QUrl target = Browser->source().resolved(link);
    const QString page = fileInside(m_folder, target);
    if (page.isEmpty()) {
        const QString address = target.isLocalFile() ? QDir::toNativeSeparators(target.toLocalFile()) : target.toString();
        ShowInfo(QStringLiteral("此链接不在帮助文件中，帮助窗口不打开它。如需访问，请复制下面的地址：\n") + address);
        return;
    }
    // A link with a fragment into the page already shown only scrolls; the page is not reloaded.
    if (page == CurrentPage() && target.hasFragment()) {
        Browser->scrollToAnchor(target.fragment());
        return;
    }
    QUrl url = QUrl::fromLocalFile(page);
    // The canonical file is shown with the link's fragment kept, so the target anchor is reached
    // on load.
    url.setFragment(target.fragment());
    Browser->setSource(url);
}

TFrmHelp* ShowHelpWindow(const QString& folder, const QString& page)
{
    // Over a modal window the help window must belong to it, or the modal window blocks it.
    QWidget* owner = QApplication::activeModalWidget();
    // When the help window is itself the active modal window, its own parent stays the owner, so
    // it is not made anew under itself.
    if (g_help && owner == g_help.data())
        owner = g_help->parentWidget();
    // A window with another owner or another folder is closed and forgotten, and a fresh one is
    // made below.
    if (g_help && (g_help->parentWidget() != owner || g_help->Folder() != canonicalFolder(folder))) {
        g_help->close();
        g_help = nullptr;
    }
    if (!g_help)
        g_help = new TFrmHelp(folder, owner);
    // A refused page is not reported here; the window keeps showing whatever it showed.
    g_help->ShowPage(page);
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
    return g_help;
}

TFrmHelp* HelpWindow()
{
    // A hidden help window counts as none.
    return g_help && g_help->isVisible() ? g_help.data() : nullptr;
}

void InstallHelpWindow()
{
    SetHelpViewer([](const QString& folder, const QString& page) { ShowHelpWindow(folder, page); });
}
