/*
 * The main window builds the menus, the picture tool bar and the status bar, and gates every menu
 * entry behind an opener and a right. Each entry is a QAction stored by name in m_entries.
 * RegisterOpener attaches the function it runs, and m_rightOf maps entry names to the module ids
 * from MainWindowRights. updateEntries enables an entry only when it has an opener and the granted
 * set allows it, and RunOpener checks both again. Working windows open through OpenMdiChild inside
 * a TMdiFrame that remembers its entry, so changing operator can close those the new rights bar.
 * The first show schedules InitForm, which starts the day, loads rights, opens the overdue lists
 * and starts the clock.
 */
#include "uMain.h"

#include "uVXGifButton.h"
#include "uVXColors.h"
#include "uVXXPMenu.h"
#include "uVxHint.h"

#include "about.h"
#include "uAppSession.h"
#include "uBaseD.h"
#include "uDMData.h"
#include "uIniFile.h"
#include "uKeyPassword.h"
#include "uLogin.h"
#include "uMessages.h"
#include "uMsgSeam.h"
#include "uOperators.h"
#include "uPubRoutines.h"
#include "uPublic.h"
#include "uShortCut.h"
#include "uStartup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

// Set by the constructor. The destructor clears it only while it still points at this window.
TFrmMain* FrmMain = nullptr;

namespace {
// Opener names without a menu entry. RegisterOpener and OpenerNames accept them besides the
// entries.
const QString kBookExceedList = QStringLiteral("BookExceedList");
const QString kMagzExceedList = QStringLiteral("MagzExceedList");
// The screen-lock entry is created with no menu (addEntry with null) and is reached only through
// its picture button.
const QString kLockAction = QStringLiteral("AtLockSystem");
// Window states in which the frame places a child itself.
constexpr Qt::WindowStates kPlacedStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The client area: white, with the program's picture stretched over it.
class TMdiClient : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    // Paints white, then a white-to-light-blue gradient, then a faint open book 40% of the
    // viewport wide and high, centred. For a 1000x600 viewport the book is 400x240 at (300,180),
    // drawn with a pen of max(2, 400/60) ≈ 6.7.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        const QRectF r = viewport()->rect();
        p.fillRect(r, Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient band(r.topLeft(), r.bottomLeft());
        band.setColorAt(0.0, QColor(255, 255, 255));
        band.setColorAt(1.0, QColor(214, 233, 250));
        p.fillRect(r, band);
        // An open book, faint, over the middle of the area.
        const qreal w = r.width() * 0.4;
        const qreal h = r.height() * 0.4;
        const QRectF book(r.center().x() - w / 2, r.center().y() - h / 2, w, h);
        p.setPen(QPen(QColor(190, 214, 238), std::max<qreal>(2.0, w / 60.0)));
        const qreal mid = book.center().x();
        // side -1 draws the left page and +1 mirrors it to the right around the spine x.
        for (int side : {-1, 1}) {
            QPainterPath page;
            page.moveTo(mid, book.top() + h * 0.15);
            page.quadTo(mid + side * w * 0.25, book.top(), mid + side * w * 0.48, book.top() + h * 0.1);
            page.lineTo(mid + side * w * 0.48, book.bottom() - h * 0.1);
            page.quadTo(mid + side * w * 0.25, book.bottom() - h * 0.2, mid, book.bottom());
            p.drawPath(page);
        }
        p.drawLine(QPointF(mid, book.top() + h * 0.15), QPointF(mid, book.bottom()));
    }
};

// The frame of a working window, and the entry that opened it. The window may close or hide
// itself (its own close button, Esc, F4, a dialog's accept or reject): the frame then closes
// with it, so no empty frame stays behind. Closing the frame (its close box, the main window)
// asks the window as usual.
class TMdiFrame : public QMdiSubWindow {
public:
    // The frame deletes itself once closed. OpenMdiChild also marks the child for deletion.
    explicit TMdiFrame(const QString& entry) : Entry(entry) { setAttribute(Qt::WA_DeleteOnClose); }

    const QString Entry;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // m_closing stays set while QMdiSubWindow closes the child, so the filter below passes the
        // child's Close and HideToParent events straight through instead of handling them again.
        const QScopedValueRollback<bool> closing(m_closing, true);
        QMdiSubWindow::closeEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A dialog's accept or reject only hides the window: the frame goes all the same. The
        // frame hides the window itself while minimised, and then stays.
        if (watched == widget() && event->type() == QEvent::HideToParent && !m_closing && !isHidden() && !isMinimized()
            && !isShaded()) {
            // The base filter sees the hide first so QMdiSubWindow keeps its own state; then the
            // frame closes.
            const bool filtered = QMdiSubWindow::eventFilter(watched, event);
            close();
            return filtered;
        }
        // Everything except the child's own Close passes through, and so does that Close when the
        // frame is closing or is re-sending it.
        if (watched != widget() || event->type() != QEvent::Close || m_closing || m_passing)
            return QMdiSubWindow::eventFilter(watched, event);
        // The window decides first: it may ask about unsaved work and refuse.
        {
            const QScopedValueRollback<bool> passing(m_passing, true);
            // With m_passing set, the re-sent event reaches the child's closeEvent through the
            // branch above. That closeEvent may ignore it to keep unsaved work.
            QCoreApplication::sendEvent(watched, event);
        }
        // It closes: the frame goes with it, unless its hiding took the frame already. The
        // window, closing already, is not asked again.
        if (event->isAccepted() && !isHidden())
            close();
        // Returning true ends the original delivery, so the child is not asked a second time.
        return true;
    }

private:
    bool m_closing = false;
    bool m_passing = false;
};

// The picture of a button: a coloured tile with one character.
QIcon tileIcon(const QString& glyph, const QColor& colour)
{
    // A 48x48 transparent pixmap with a 44x44 rounded tile inset by 2 and the glyph centred on it.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    QFont f = FormFont();
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// The picture of a picture button: its icon and caption, lit up while the pointer is over it.
QImage buttonGlyph(const QIcon& icon, const QString& text, bool active)
{
    const int width = 76;
    // An empty icon or caption takes no space. Height is icon + text + 8: 70 with both, 52 for an
    // icon only, 26 for a caption only. The width is always 76.
    const int iconSize = icon.isNull() ? 0 : 44;
    const int textHeight = text.isEmpty() ? 0 : 18;
    QImage img(width, iconSize + textHeight + 8, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (active) {
        p.setPen(QColor(120, 160, 220));
        p.setBrush(QColor(225, 236, 252));
        p.drawRoundedRect(QRectF(0.5, 0.5, img.width() - 1, img.height() - 1), 6, 6);
    }
    if (!icon.isNull())
        p.drawPixmap((width - iconSize) / 2, 4, icon.pixmap(iconSize, iconSize));
    if (!text.isEmpty()) {
        QFont f = FormFont();
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(active ? QColor(20, 60, 140) : QColor(40, 40, 40));
        p.drawText(QRect(0, iconSize + 4, width, textHeight), Qt::AlignCenter, text);
    }
    return img;
}

// A settings address that may be opened: an http or https address with a host.
bool isWebAddress(const QUrl& url)
{
    // Only absolute http or https addresses with a host pass. Anything else, including an empty
    // setting, sends OpenAddress to the local help page.
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}
} // namespace

// Names left out of this list, such as NExit or NBackup's neighbour NCopa, need no right. A
// sub-menu name is listed beside its entries, so its menu action and the pop-ups reusing the same
// actions are both gated.
const QList<TRightEntries>& MainWindowRights()
{
    // ModuleId -> the entries it enables. 8 and 11 guard nothing. A rights-bound sub-menu is
    // listed with its entries, so neither the menu nor a pop-up of the same entries opens them.
    static const QList<TRightEntries> rights{
        {0, {QStringLiteral("NBookSet")}},
        {kBookClassRightId, {QStringLiteral("NBookSortSet")}},
        {2, {QStringLiteral("NBookWordSet")}},
        {3, {QStringLiteral("NReaderSet")}},
        {kReaderTypeRightId, {QStringLiteral("NReaderSortSet")}},
        {5, {QStringLiteral("NReaderWordSet")}},
        {6, {QStringLiteral("NBookReject")}},
        {7, {QStringLiteral("NBookShort")}},
        {9, {QStringLiteral("NBorrow")}},
        {10, {QStringLiteral("NFine")}},
        {12, {QStringLiteral("NQryBorrow")}},
        {13, {QStringLiteral("NQtyLent")}},
        {14, {QStringLiteral("NQryExcced")}},
        {15, {QStringLiteral("NQrystat"), QStringLiteral("NBorrowList"), QStringLiteral("NBorrowList1")}},
        {16, {QStringLiteral("NDayCheck"), QStringLiteral("NDayIn"), QStringLiteral("NDayBorrow"),
              QStringLiteral("NDayLent"), QStringLiteral("NDayReject")}},
        {17, {QStringLiteral("NOperatorRight")}},
        {18, {QStringLiteral("NParameter")}},
        {19, {QStringLiteral("NBackup")}},
        {20, {QStringLiteral("NRestore"), QStringLiteral("Nupdate")}},
        {21, {QStringLiteral("NClearData")}},
        {22, {QStringLiteral("NQryOperator")}},
        {23, {QStringLiteral("NMagzSet")}},
        {24, {QStringLiteral("NMagzOrder")}},
        {25, {QStringLiteral("NMagzReject")}},
        {26, {QStringLiteral("NBorrowMagz")}},
        {27, {QStringLiteral("NFineMagz")}},
        {28, {QStringLiteral("NQryBorrow1")}},
        {29, {QStringLiteral("NQryLent1")}},
        {30, {QStringLiteral("NQryExceed1")}},
        {31, {QStringLiteral("NQryStat1"), QStringLiteral("NBorrowListq"), QStringLiteral("NBorrowListq1")}},
        {32, {QStringLiteral("NDayCheck1"), QStringLiteral("N37"), QStringLiteral("N38"), QStringLiteral("N40"),
              QStringLiteral("N39")}},
        {33, {QStringLiteral("NQryOperator1")}},
        {34, {QStringLiteral("NBookPreSet")}},
    };
    return rights;
}

QPoint MdiChildPosition(const QSize& client, const QSize& window, int topDivisor)
{
    // Integer division in C++ rounds toward zero, also for a window larger than the area.
    return {(client.width() - window.width()) / 2, (client.height() - window.height()) / topDivisor};
}

QString ClockText(const QDate& date)
{
    if (!date.isValid())
        return {};
    QString week;
    // dayOfWeek() gives 1 to 7 with Sunday as 7. The remainder maps Sunday to 0 and leaves Monday
    // to Saturday as 1 to 6.
    GetWeekChar(date.dayOfWeek() % 7, week);
    // An invalid date returns an empty text, so the clock panel is cleared.
    return QStringLiteral("今天是 %1年%2月%3日  星期%4")
        .arg(QString::number(date.year()), QString::number(date.month()), QString::number(date.day()), week);
}

TFrmMain::TFrmMain(QWidget* parent)
    : QMainWindow(parent)
    , ProgramFolder(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(kAppTitle);
    ApplyFormLook(this);
    FrmMain = this;
    // The session object is a member. The destructor uninstalls it only if it is still the
    // installed one.
    InstallAppSession(&m_session);

    MdiClient = new TMdiClient(this);
    MdiClient->setObjectName(QStringLiteral("MdiClient"));
    // A window larger than the area may be placed partly outside it; the area then scrolls.
    MdiClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MdiClient);

    for (const TRightEntries& r : MainWindowRights())
        for (const QString& name : r.names)
            m_rightOf.insert(name, r.moduleId);

    // The menus must come first: buildButtons and registerOwnEntries look entries up by name, and
    // buildButtons dereferences two of them directly.
    buildMenus();
    buildButtons();
    buildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);

    registerOwnEntries();
    // m_granted is still empty here, so only entries with an opener and no right start enabled
    // until ApplyUserRights runs.
    updateEntries();

    // The XP-style menus, with the settings the main window keeps, and the flat hint window.
    XPMenu = new TVXXPMenu(this);
    QFont menuFont(QStringLiteral("微软雅黑"));
    menuFont.setPixelSize(12);
    XPMenu->SetFont(menuFont, clMenuText);
    XPMenu->DimLevel = 30;
    XPMenu->GrayLevel = 10;
    XPMenu->IconWidth = 24;
    XPMenu->DrawSelect = true;
    XPMenu->SetUseSystemColors(true);
    XPMenu->OverrideOwnerDraw = false;
    XPMenu->Gradient = false;
    XPMenu->FlatMenu = false;
    XPMenu->AutoDetect = false;
    XPMenu->SetControlUseTrueXPStyle(true);
    XPMenu->BtnRoundArc = 5;
    XPMenu->SetActive(true);
    VxHint = new TVxHint(this);
}

TFrmMain::~TFrmMain()
{
    if (FrmMain == this)
        FrmMain = nullptr;
    if (&AppSession() == &m_session)
        InstallAppSession(nullptr);
}

// ---- Building ---------------------------------------------------------------------------------

QAction* TFrmMain::addEntry(QMenu* menu, const QString& caption, const QString& name, const QKeySequence& key)
{
    // Every entry starts disabled and is keyed by name. The trigger calls RunOpener by name, so
    // the opener and rights checks run at trigger time and not at build time.
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!key.isEmpty())
        action->setShortcut(key);
    action->setEnabled(false);
    if (menu)
        menu->addAction(action);
    m_entries.insert(name, action);
    connect(action, &QAction::triggered, this, [this, name] { RunOpener(name); });
    return action;
}

QMenu* TFrmMain::addSubMenu(QMenu* menu, const QString& caption, const QString& name)
{
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    // The sub-menu and its action share the name that m_rightOf and Entry look up. updateEntries
    // enables the action from the right alone.
    sub->menuAction()->setObjectName(name);
    sub->menuAction()->setEnabled(false);
    m_subMenus.insert(name, sub);
    return sub;
}

void TFrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto top = [bar](const QString& caption, const char* name) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };

    QMenu* m = top(QStringLiteral("【基本资料】"), "MenuBasic");
    addEntry(m, QStringLiteral("图书分类"), QStringLiteral("NBookSortSet"));
    addEntry(m, QStringLiteral("图书词库"), QStringLiteral("NBookWordSet"));
    addEntry(m, QStringLiteral("出版社设置"), QStringLiteral("N21"));
    m->addSeparator();
    addEntry(m, QStringLiteral("图书预编"), QStringLiteral("NBookPreSet"));
    addEntry(m, QStringLiteral("图书编目"), QStringLiteral("NBookSet"), ctrl(Qt::Key_F2));
    addEntry(m, QStringLiteral("图书征订"), QStringLiteral("NBookShort"));
    addEntry(m, QStringLiteral("图书报废"), QStringLiteral("NBookReject"));
    m->addSeparator();
    addEntry(m, QStringLiteral("期刊编目"), QStringLiteral("NMagzSet"), ctrl(Qt::Key_F3));
    addEntry(m, QStringLiteral("期刊征订"), QStringLiteral("NMagzOrder"));
    addEntry(m, QStringLiteral("期刊报废"), QStringLiteral("NMagzReject"));
    m->addSeparator();
    addEntry(m, QStringLiteral("打印条码书标"), QStringLiteral("NBarcode"));
    m->addSeparator();
    addEntry(m, QStringLiteral("读者管理"), QStringLiteral("NReaderSet"), ctrl(Qt::Key_F4));
    addEntry(m, QStringLiteral("读者类别"), QStringLiteral("NReaderSortSet"));
    addEntry(m, QStringLiteral("读者词库"), QStringLiteral("NReaderWordSet"));
    m->addSeparator();
    addEntry(m, QStringLiteral("退出"), QStringLiteral("NExit"));

    m = top(QStringLiteral("【借还管理】"), "MenuCirculation");
    addEntry(m, QStringLiteral("借还图书"), QStringLiteral("NBorrow"), ctrl(Qt::Key_F5));
    addEntry(m, QStringLiteral("图书罚款"), QStringLiteral("NFine"));
    m->addSeparator();
    addEntry(m, QStringLiteral("借还期刊"), QStringLiteral("NBorrowMagz"), ctrl(Qt::Key_F6));
    addEntry(m, QStringLiteral("期刊罚款"), QStringLiteral("NFineMagz"));

    m = top(QStringLiteral("【图书报表】"), "MenuBookReports");
    addEntry(m, QStringLiteral("借阅查询"), QStringLiteral("NQryBorrow"), ctrl(Qt::Key_F7));
    addEntry(m, QStringLiteral("还书及罚款查询"), QStringLiteral("NQtyLent"));
    addEntry(m, QStringLiteral("逾期列表"), QStringLiteral("NQryExcced"));
    NQrystat = addSubMenu(m, QStringLiteral("借阅排名"), QStringLiteral("NQrystat"));
    QAction* borrowList = addEntry(NQrystat, QStringLiteral("借阅读者排行榜"), QStringLiteral("NBorrowList"));
    QAction* borrowList1 = addEntry(NQrystat, QStringLiteral("借阅图书排行榜"), QStringLiteral("NBorrowList1"));
    addEntry(m, QStringLiteral("图书分类统计"), QStringLiteral("NQryBookSort"));
    addEntry(m, QStringLiteral("图书借还分类统计"), QStringLiteral("NQryBorrows"));
    addEntry(m, QStringLiteral("操作员查询"), QStringLiteral("NQryOperator"));
    m->addSeparator();
    NDayCheck = addSubMenu(m, QStringLiteral("每日盘点"), QStringLiteral("NDayCheck"));
    QAction* dayIn = addEntry(NDayCheck, QStringLiteral("每日进书"), QStringLiteral("NDayIn"));
    QAction* dayBorrow = addEntry(NDayCheck, QStringLiteral("每日借书"), QStringLiteral("NDayBorrow"));
    QAction* dayLent = addEntry(NDayCheck, QStringLiteral("每日还书"), QStringLiteral("NDayLent"));
    QAction* dayReject = addEntry(NDayCheck, QStringLiteral("每日报损"), QStringLiteral("NDayReject"));
    addEntry(m, QStringLiteral("预约查询"), QStringLiteral("NDest"));

    m = top(QStringLiteral("【期刊报表】"), "MenuMagzReports");
    addEntry(m, QStringLiteral("借阅查询"), QStringLiteral("NQryBorrow1"));
    addEntry(m, QStringLiteral("还书及罚款查询"), QStringLiteral("NQryLent1"));
    addEntry(m, QStringLiteral("逾期列表"), QStringLiteral("NQryExceed1"));
    NQryStat1 = addSubMenu(m, QStringLiteral("借阅排名"), QStringLiteral("NQryStat1"));
    addEntry(NQryStat1, QStringLiteral("借阅读者排行榜"), QStringLiteral("NBorrowListq"));
    addEntry(NQryStat1, QStringLiteral("借阅期刊排行榜"), QStringLiteral("NBorrowListq1"));
    addEntry(m, QStringLiteral("期刊分类统计"), QStringLiteral("NQryMagzSort"));
    addEntry(m, QStringLiteral("期刊借还分类统计"), QStringLiteral("NQryBorrowqs"));
    addEntry(m, QStringLiteral("操作员查询"), QStringLiteral("NQryOperator1"));
    m->addSeparator();
    NDayCheck1 = addSubMenu(m, QStringLiteral("每日盘点"), QStringLiteral("NDayCheck1"));
    addEntry(NDayCheck1, QStringLiteral("每日进书"), QStringLiteral("N37"));
    addEntry(NDayCheck1, QStringLiteral("每日借书"), QStringLiteral("N38"));
    addEntry(NDayCheck1, QStringLiteral("每日还书"), QStringLiteral("N40"));
    addEntry(NDayCheck1, QStringLiteral("每日报损"), QStringLiteral("N39"));
    addEntry(m, QStringLiteral("预约查询"), QStringLiteral("NDest1"));

    m = top(QStringLiteral("【系统 管理】"), "MenuSystem");
    addEntry(m, QStringLiteral("更换操作员"), QStringLiteral("NChangeOperator"));
    addEntry(m, QStringLiteral("更换口令"), QStringLiteral("NChangePassword"));
    addEntry(m, QStringLiteral("操作员及权限"), QStringLiteral("NOperatorRight"));
    addEntry(m, QStringLiteral("系统设置"), QStringLiteral("NParameter"));
    m->addSeparator();
    addEntry(m, QStringLiteral("数据修复"), QStringLiteral("NCopa"));
    addEntry(m, QStringLiteral("数据备份"), QStringLiteral("NBackup"));
    addEntry(m, QStringLiteral("数据恢复"), QStringLiteral("NRestore"));
    addEntry(m, QStringLiteral("数据清理"), QStringLiteral("NClearData"));
    m->addSeparator();
    addEntry(m, QStringLiteral("数据升级"), QStringLiteral("Nupdate"));

    m = top(QStringLiteral("【系统帮助】"), "MenuHelp");
    addEntry(m, QStringLiteral("帮助主题"), QStringLiteral("MenuItemContents"), QKeySequence(Qt::Key_F1));
    NChkMenu = addEntry(m, QStringLiteral("快捷菜单"), QStringLiteral("NChkMenu"));
    NChkMenu->setCheckable(true);
    NChkMenu->setChecked(true);
    m->addSeparator();
    addEntry(m, QStringLiteral("技术支持"), QStringLiteral("N9"));
    addEntry(m, QStringLiteral("常见问题"), QStringLiteral("N6"));
    addEntry(m, QStringLiteral("关于本软件"), QStringLiteral("MenuItemAbout"));

    // The pop-ups offer the same entries (and so follow the same rights).
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The pop-ups hold the same QAction objects as the sub-menus, so they share enabled state and
    // openers.
    PopupMenu1->addActions({dayIn, dayBorrow, dayLent, dayReject});
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addActions({borrowList, borrowList1});

    // The screen lock has a picture button and no menu entry.
    addEntry(nullptr, QStringLiteral("锁定"), kLockAction);
}

tVXGifButton* TFrmMain::addButton(const QString& name, const QString& entry, const QIcon& icon,
                                  Qt::ToolButtonStyle style, const QString& caption)
{
    QAction* action = m_entries.value(entry);
    // The caption is the entry's icon text, or the passed caption when the entry is unknown or
    // empty. Icon-only buttons drop it.
    QString text = action ? action->iconText() : caption;
    if (style == Qt::ToolButtonIconOnly)
        text.clear();
    auto* button = new tVXGifButton(ToolBar1);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->SetTransparent(true);
    // The book-catalogue buttons fade a little slower than the others.
    button->SetInterval(entry == QStringLiteral("NBookSet") ? 2 : 1);
    button->SetUpGlyph(buttonGlyph(icon, text, false));
    button->SetActiveGlyph(buttonGlyph(icon, text, true));
    button->SetCaption(text);
    // The fixed size is the unlit glyph's size, which matches the lit glyph drawn from the same
    // inputs.
    button->setFixedSize(button->UpGlyph().size());
    if (action) {
        // The button follows its entry's action: caption, enabled state, and what it runs.
        button->setToolTip(action->text());
        button->setEnabled(action->isEnabled());
        // The enabled state follows every change to the action. A click triggers the action, so it
        // goes through RunOpener's checks.
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        connect(button, &tVXGifButton::clicked, action, &QAction::trigger);
    }
    ToolBar1->addWidget(button);
    return button;
}

void TFrmMain::buildButtons()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setOrientation(Qt::Vertical);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setIconSize(QSize(32, 32));
    addToolBar(Qt::LeftToolBarArea, ToolBar1);
    // Under a picture the two overdue lists need telling apart.
    m_entries.value(QStringLiteral("NQryExcced"))->setIconText(QStringLiteral("图书逾期"));
    m_entries.value(QStringLiteral("NQryExceed1"))->setIconText(QStringLiteral("期刊逾期"));

    const QColor book(40, 110, 180), magz(150, 90, 170), reader(40, 150, 110), desk(210, 120, 40),
        query(60, 140, 190), overdue(200, 70, 60), stats(110, 130, 60), lock(90, 90, 90);
    const auto icon = Qt::ToolButtonIconOnly;
    const auto text = Qt::ToolButtonTextOnly;
    const auto both = Qt::ToolButtonTextUnderIcon;

    // A pair is a picture and its caption, both opening the same window.
    addButton(QStringLiteral("GbtBookSet"), QStringLiteral("NBookSet"), tileIcon(QStringLiteral("书"), book), icon);
    addButton(QStringLiteral("GbtBookSet1"), QStringLiteral("NBookSet"), {}, text);
    addButton(QStringLiteral("GbtMagzSet"), QStringLiteral("NMagzSet"), tileIcon(QStringLiteral("刊"), magz), icon);
    addButton(QStringLiteral("GbtMagzSet1"), QStringLiteral("NMagzSet"), {}, text);
    addButton(QStringLiteral("GbtReaderSet"), QStringLiteral("NReaderSet"), tileIcon(QStringLiteral("读"), reader), both);
    ToolBar1->addSeparator();
    addButton(QStringLiteral("GbtBorrow"), QStringLiteral("NBorrow"), tileIcon(QStringLiteral("借"), desk), icon);
    addButton(QStringLiteral("GbtQryBorrow1"), QStringLiteral("NBorrow"), {}, text);
    addButton(QStringLiteral("GbtBorrowq"), QStringLiteral("NBorrowMagz"), tileIcon(QStringLiteral("还"), desk), icon);
    addButton(QStringLiteral("GbtQryBorrowq1"), QStringLiteral("NBorrowMagz"), {}, text);
    ToolBar1->addSeparator();
    addButton(QStringLiteral("GbtQryBorrow"), QStringLiteral("NQryBorrow"), tileIcon(QStringLiteral("查"), query), both);
    addButton(QStringLiteral("GbtQryExceed"), QStringLiteral("NQryExcced"), tileIcon(QStringLiteral("逾"), overdue), both);
    addButton(QStringLiteral("GbtQryExceed1"), QStringLiteral("NQryExceed1"), tileIcon(QStringLiteral("逾"), magz), both);
    addButton(QStringLiteral("GbtQryBookSort"), QStringLiteral("NQryBookSort"), tileIcon(QStringLiteral("统"), stats), both);
    addButton(QStringLiteral("GbtQryMagzSort"), QStringLiteral("NQryMagzSort"), tileIcon(QStringLiteral("统"), magz), both);

    // The day lists: a pop-up of the same entries at the mouse, under the right of the sub-menu.
    GbtDayCheck = addButton(QStringLiteral("GbtDayCheck"), QString(), tileIcon(QStringLiteral("日"), stats), both,
                            QStringLiteral("每日盘点"));
    GbtDayCheck->setEnabled(false);
    connect(NDayCheck->menuAction(), &QAction::changed, GbtDayCheck,
            [this] { GbtDayCheck->setEnabled(NDayCheck->menuAction()->isEnabled()); });
    connect(GbtDayCheck, &tVXGifButton::clicked, this, [this] {
        // The click checks the right again and opens the day-list pop-up at the pointer.
        if (NDayCheck->menuAction()->isEnabled())
            PopupMenu1->popup(QCursor::pos());
    });

    ToolBar1->addSeparator();
    addButton(QStringLiteral("tVXGifButton8"), kLockAction, tileIcon(QStringLiteral("锁"), lock), both);
}

void TFrmMain::buildStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[3] = {250, 200, 180};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // A fixed size: texts coming and going do not move the client area.
        panel->setFixedSize(widths[i], panel->fontMetrics().height() + 2 * panel->frameWidth() + 4);
        panel->setAlignment(i < 2 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        panel->setFrameShape(QFrame::StyledPanel);
        StatusBar1->addWidget(panel);
        StatusPanels[i] = panel;
    }
}

void TFrmMain::registerOwnEntries()
{
    RegisterOpener(QStringLiteral("NExit"), [this] { close(); });
    RegisterOpener(QStringLiteral("NChangeOperator"), [this] { NChangeOperatorClick(); });
    RegisterOpener(QStringLiteral("MenuItemContents"), [this] { ShowHelp(); });
    RegisterOpener(QStringLiteral("NChkMenu"), [this] { ShowShortCut(); });
    RegisterOpener(QStringLiteral("N9"), [this] { OpenAddress(QStringLiteral("Support"), THelpTopic::Support); });
    RegisterOpener(QStringLiteral("N6"), [this] { OpenAddress(QStringLiteral("Questions"), THelpTopic::Faq); });
    RegisterOpener(QStringLiteral("MenuItemAbout"), [this] { ShowAboutBox(this); });
    // The lock gets the live session, which holds the current operator's login password.
    RegisterOpener(kLockAction, [this] { LockSystem(m_session); });
}

// ---- Openers and rights -----------------------------------------------------------------------

QStringList TFrmMain::OpenerNames() const
{
    QStringList names = m_entries.keys();
    // The two overdue lists have no QAction but still count as opener names. The list is sorted.
    names << kBookExceedList << kMagzExceedList;
    names.sort();
    return names;
}

bool TFrmMain::RegisterOpener(const QString& name, std::function<void()> opener)
{
    // Unknown names are refused with false. A null opener removes the registration. Either way the
    // entries are updated.
    if (!m_entries.contains(name) && name != kBookExceedList && name != kMagzExceedList)
        return false;
    if (opener)
        m_openers.insert(name, std::move(opener));
    else
        m_openers.remove(name);
    updateEntries();
    return true;
}

void TFrmMain::RunOpener(const QString& name)
{
    // Without an opener nothing runs. A disabled entry also stops it, but the two overdue lists
    // have no entry and depend on the rights check alone.
    const auto it = m_openers.constFind(name);
    if (it == m_openers.constEnd())
        return;
    if (const QAction* entry = m_entries.value(name); entry && !entry->isEnabled())
        return;
    if (!rightAllows(name))
        return;
    // A copy is kept because the opener may register others, which would invalidate the iterator
    // into m_openers.
    const std::function<void()> opener = it.value();   // an opener may register others
    // The working window it opens remembers the entry, and so the right it needs.
    const QScopedValueRollback<QString> running(m_runningEntry, name);
    RunGuarded(opener);
}

bool TFrmMain::rightAllows(const QString& name) const
{
    return rightAllows(name, m_granted);
}

bool TFrmMain::rightAllows(const QString& name, const QSet<int>& granted) const
{
    const auto it = m_rightOf.constFind(name);
    // A name with no module id is always allowed. For example, NBorrow needs id 9 in the set,
    // while NExit needs nothing.
    return it == m_rightOf.constEnd() || granted.contains(it.value());
}

void TFrmMain::updateEntries()
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        it.value()->setEnabled(m_openers.contains(it.key()) && rightAllows(it.key()));
    for (auto it = m_subMenus.cbegin(); it != m_subMenus.cend(); ++it)
        it.value()->menuAction()->setEnabled(rightAllows(it.key()));
}

QSet<int> TFrmMain::readGrantedRights(const QString& operatorCode) const
{
    // Every operator starts with no right; only a granted row gives one.
    QSet<int> granted;
    // No operator or no data module gives the empty set, which leaves only right-free entries
    // usable.
    if (operatorCode.isEmpty() || !DMData)
        return granted;
    const TRightFlags flags = TOperators(Db()).LoadRights(operatorCode);
    for (int id = 0; id < TSeedData::RightCount; ++id)
        if (flags[static_cast<size_t>(id)])
            granted.insert(id);
    return granted;
}

void TFrmMain::ApplyUserRights()
{
    m_granted.clear();
    // On a database error the rights stay empty, and the entries are updated before the error box,
    // so nothing the operator lacks stays enabled.
    if (!m_session.operatorCode.isEmpty() && DMData) {
        try {
            m_granted = readGrantedRights(m_session.operatorCode);
        } catch (const EDbError& e) {
            m_granted.clear();
            updateEntries();
            ShowError(e.message());
            return;
        }
    }
    updateEntries();
}

QAction* TFrmMain::Entry(const QString& name) const
{
    if (QAction* a = m_entries.value(name))
        return a;
    if (QMenu* m = m_subMenus.value(name))
        return m->menuAction();
    return nullptr;
}

QString TFrmMain::PanelText(int panel) const
{
    // Panel indices outside 0 to 2 give an empty text.
    return panel >= 0 && panel < 3 ? StatusPanels[panel]->text() : QString();
}

// ---- MDI children -----------------------------------------------------------------------------

QWidget* TFrmMain::OpenMdiChild(const std::function<bool(const QWidget*)>& isOfClass,
                                const std::function<QWidget*()>& create)
{
    TWaitCursor wait;

    // An open window of the same class is brought back (restored, shown, activated) instead of
    // creating a second one. Hidden frames that are waiting for deletion are skipped.
    for (QMdiSubWindow* sub : MdiClient->subWindowList(QMdiArea::CreationOrder)) {
        QWidget* child = sub->widget();
        // A closed window waiting for its deletion is no longer open.
        if (!child || sub->isHidden() || !isOfClass(child))
            continue;
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        MdiClient->setActiveSubWindow(sub);
        sub->raise();
        m_lastOpened = sub;
        return child;
    }

    QWidget* child = create();
    // A null from create() opens nothing and leaves m_lastOpened unchanged.
    if (!child)
        return nullptr;
    child->setAttribute(Qt::WA_DeleteOnClose);
    // The window keeps the size it was given (else the size its layout asks for); the frame
    // adds its title bar and borders around it.
    const QSize inner = child->testAttribute(Qt::WA_Resized) ? child->size() : child->sizeHint();
    const Qt::WindowStates state = child->windowState() & kPlacedStates;
    // The frame records the entry being run, so an operator change can check the right it needs.
    // Outside RunOpener this is empty.
    auto* sub = new TMdiFrame(m_runningEntry);
    sub->setWidget(child);
    MdiClient->addSubWindow(sub);
    if (state == Qt::WindowNoState) {
        const QMargins frame = sub->contentsMargins();
        // The frame's margins are added around the inner size. An invalid size hint leaves the
        // frame at its default size.
        if (inner.isValid())
            sub->resize(inner.grownBy(frame));
        sub->move(MdiChildPosition(MdiClient->viewport()->size(), sub->size(), 4));
        sub->show();
    } else {
        // A maximised (or minimised) window keeps the frame's own placement.
        sub->setWindowState(state);
        sub->show();
    }
    MdiClient->setActiveSubWindow(sub);
    m_lastOpened = sub;
    return child;
}

QMdiSubWindow* TFrmMain::MdiFrameOf(const QWidget* child) const
{
    for (QMdiSubWindow* sub : MdiClient->subWindowList())
        if (sub->widget() == child)
            return sub;
    return nullptr;
}

QString TFrmMain::MdiEntryOf(const QWidget* child) const
{
    // Frames that are not TMdiFrame, and children with no frame, give an empty entry.
    const auto* frame = dynamic_cast<const TMdiFrame*>(MdiFrameOf(child));
    return frame ? frame->Entry : QString();
}

QList<QMdiSubWindow*> TFrmMain::openFrames() const
{
    QList<QMdiSubWindow*> frames;
    for (QMdiSubWindow* sub : MdiClient->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isHidden() && sub->widget())
            frames << sub;
    return frames;
}

QWidget* TFrmMain::closeMdiChildren(const QList<QMdiSubWindow*>& frames)
{
    // Every window is asked before any closes, so a refusal leaves them all as they were.
    for (QMdiSubWindow* sub : frames) {
        auto* form = qobject_cast<TFrmBaseD*>(sub->widget());
        bool mayClose = true;
        // Only TFrmBaseD forms are asked. A guarded call that fails counts as a refusal, and that
        // window is returned with nothing closed.
        if (form && (!RunGuarded([&] { mayClose = form->CloseQuery(); }) || !mayClose))
            return form;
    }
    // Guarded pointers, because closing one window may delete another in the list; deleted frames
    // are skipped.
    QList<QPointer<QMdiSubWindow>> closing(frames.cbegin(), frames.cend());
    for (const QPointer<QMdiSubWindow>& sub : closing) {
        if (!sub)
            continue;
        QPointer<QWidget> child = sub->widget();
        if (auto* form = qobject_cast<TFrmBaseD*>(child.data()))
            form->CloseQueried();
        // A window that cannot be asked beforehand may still refuse here.
        if (!sub->close())
            return child;
    }
    return nullptr;
}

void TFrmMain::centreStartupChild(QMdiSubWindow* child)
{
    // Minimised, maximised and full-screen windows are left where they are. Others are centred in
    // both directions with divisor 2.
    if (child && !(child->windowState() & kPlacedStates))
        child->move(MdiChildPosition(MdiClient->viewport()->size(), child->size(), 2));
}

// ---- Steps of a run -----------------------------------------------------------------------------

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The day starts only on the first show and only when StartDayOnFirstShow is set.
    if (m_started || !StartDayOnFirstShow)
        return;
    m_started = true;
    // Once the event loop runs, so that ending the program ends that loop.
    QTimer::singleShot(0, this, &TFrmMain::InitForm);
}

void TFrmMain::InitForm()
{
    // If the start of day fails, the window stays with no rights applied, no status texts and no
    // clock.
    if (!RunStartOfDay(this, &m_session))
        return;
    ApplyUserRights();
    if (m_session.params.overdueWarning) {
        for (const QString& list : {kBookExceedList, kMagzExceedList}) {
            if (!HasOpener(list))
                continue;
            // Cleared so that centreStartupChild gets null, and moves nothing, when the opener
            // opens no window.
            m_lastOpened = nullptr;
            RunOpener(list);
            centreStartupChild(m_lastOpened);
        }
    }
    StatusPanels[0]->setText(kAppTitle);
    StatusPanels[1]->setText(QStringLiteral("管理员：") + m_session.operatorName);
    // Called once so the date shows at once, then every 500 ms by the timer.
    Timer1Timer();
    Timer1->start();
}

void TFrmMain::NChangeOperatorClick()
{
    // A login closed by its close box gives the last code again and leaves the password as it was.
    QString password = m_session.loginPassword;
    // The password is passed in and out. An empty code means the login was abandoned, and the
    // session is left as it was.
    const QString code = ExecuteLogin(&password);
    if (code.isEmpty())
        return;
    QString name;
    QSet<int> granted;
    try {
        name = ReadOperatorName(Db(), code);
        granted = readGrantedRights(code);
    } catch (const EDbError& e) {
        ShowError(e.message());
        return;
    }
    // The working windows the new operator has no right to close first. One that keeps its
    // unsaved work keeps the previous operator too: nobody may go on working in it without
    // the right, and its work is not thrown away.
    QList<QMdiSubWindow*> barred;
    for (QMdiSubWindow* sub : openFrames())
        if (const auto* frame = dynamic_cast<const TMdiFrame*>(sub); frame && !rightAllows(frame->Entry, granted))
            barred << sub;
    // A window keeping its unsaved work stops the change, and the session, rights and status panel
    // keep the previous operator.
    if (QWidget* refused = closeMdiChildren(barred)) {
        ShowInfo(QStringLiteral("“%1”窗口中的数据未存盘，不能更换操作员。").arg(refused->windowTitle()));
        return;
    }
    // The screen lock takes the new operator's password.
    m_session.operatorCode = code;
    m_session.operatorName = name;
    m_session.loginPassword = password;
    m_granted = granted;
    updateEntries();
    StatusPanels[1]->setText(QStringLiteral("管理员：") + m_session.operatorName);
}

void TFrmMain::Timer1Timer()
{
    StatusPanels[2]->setText(ClockText(m_session.businessDate));
}

bool TFrmMain::FormKeyDown(QKeyEvent* event)
{
    // Esc is swallowed, so it does nothing in the main window itself.
    return IsPlainKey(event, Qt::Key_Escape);
}

void TFrmMain::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyDown(event))
        return;
    QMainWindow::keyPressEvent(event);
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    // Once FormClose has passed, any later close is accepted without asking again.
    if (m_ending) {
        event->accept();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    m_ending = true;
    event->accept();
    TerminateApplication();
}

bool TFrmMain::FormClose()
{
    // Before a login there is nothing to ask.
    if (m_session.operatorCode.isEmpty())
        return true;
    if (!QueryYesNo(QStringLiteral("确定退出鸿川图书馆管理系统？"), QStringLiteral("提示！")))
        return false;
    // Then the working windows: one that keeps its unsaved work keeps the program running, with
    // every window as it was.
    if (closeMdiChildren(openFrames()))
        return false;
    Timer1->stop();
    // The exit maintenance runs only when one is set, a data module exists and the database is not
    // shared.
    if (m_exitMaintenance && DMData && !DMData->IsSharedDatabase())
        m_exitMaintenance();
    return true;
}

// ---- Help and small boxes -----------------------------------------------------------------------

void TFrmMain::ShowHelp()
{
    OpenHelpTopic(THelpTopic::Index, helpFolder());
}

QString TFrmMain::helpFolder() const
{
    return QDir(ProgramFolder).filePath(QStringLiteral("help"));
}

void TFrmMain::ShowShortCut()
{
    // The shortcut entry is a checkable action that a trigger would toggle, so it is set checked
    // again before the box opens.
    NChkMenu->setChecked(true);   // the entry stays shown checked
    TFrmShortCut box(this);
    box.exec();
}

void TFrmMain::OpenAddress(const QString& key, THelpTopic localPage)
{
    // [Help] in ConSQL.ini may name a web address; otherwise the page beside the help topics.
    const QString ini = QDir(ProgramFolder).filePath(QStringLiteral("ConSQL.ini"));
    // The setting is trimmed and parsed in strict mode. An address that fails isWebAddress falls
    // back to the local page for the topic.
    const QUrl address(ReadIniValue(ini, QStringLiteral("Help"), key).trimmed(), QUrl::StrictMode);
    if (!isWebAddress(address)) {
        OpenHelpTopic(localPage, helpFolder());
        return;
    }
    // Without a browser the operator gets the address to take elsewhere.
    if (!MsgSeam().openUrl(address))
        ShowInfo(QStringLiteral("无法打开网页，请在浏览器中打开下面的地址：\n") + address.toString());
}
