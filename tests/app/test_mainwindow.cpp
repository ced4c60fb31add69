// The main window without a database: menus and keys, openers, MDI children and their
// placement, the clock text, Esc, closing before a login and with a refusing working window,
// help and the addresses of the help menu, the shortcut and about boxes.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "about.h"
#include "uAppSession.h"
#include "uBaseD.h"
#include "uKeyPassword.h"
#include "uMain.h"
#include "uPublic.h"
#include "uShortCut.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include "uVXGifButton.h"

#include <gtest/gtest.h>

namespace {
// Working windows of the tests.
class TListWindow : public QWidget {
public:
    TListWindow() { resize(300, 200); }
};
class TDerivedListWindow : public TListWindow {};
class TOtherWindow : public QWidget {
public:
    TOtherWindow() { resize(240, 120); }
};
class TMaximisedWindow : public QWidget {
public:
    TMaximisedWindow() { setWindowState(Qt::WindowMaximized); }
};
// A window with unsaved work that refuses to close.
class TRefusingWindow : public QWidget {
public:
    TRefusingWindow() { resize(200, 100); }
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++asked;
        event->ignore();
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no operator code the session counts as not logged in, so the closing tests below
        // can tell closing before a login from closing after one.
        AppSession().operatorCode.clear();
        // The terminate action only counts calls into `terminated`, so an ending that would stop
        // the program can be checked here and the test run goes on.
        SetTerminateAction([this] { ++terminated; });
        // The window is made only after the session and the terminate action are set, so it starts
        // with no operator and the counting action.
        main = std::make_unique<TFrmMain>();
        main->StartDayOnFirstShow = false;   // no database here
        main->resize(1000, 700);
        // Help pages and ConSQL.ini are looked up under ProgramFolder, so pointing it at the
        // temporary folder lets each test decide which of those files exist.
        main->ProgramFolder = folder.path();
    }
    void TearDown() override
    {
        // The window is destroyed first, while the counting action still holds `this`; the action
        // is cleared only afterwards, so no later call can reach a fixture that is gone.
        main.reset();
        SetTerminateAction({});
        AppSession().operatorCode.clear();
    }

    // Writes `text` under the temporary folder, making any missing parent folders first, and
    // returns the full path so a test can build the expected local URL from it.
    QString writeFile(const QString& relative, const QByteArray& text = "<html></html>")
    {
        const QString path = QDir(folder.path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT rather than ASSERT because this helper returns a value; a failed open is recorded
        // and the write then does nothing.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // The seam stands between the window and the operator: it records each message shown and each
    // URL opened, and gives back the answers queued in `answers`.
    TScriptedSeam seam;
    // The folder and everything written into it are removed when the fixture is destroyed.
    QTemporaryDir folder;
    int terminated = 0;
    // Declared last, so it is the first member destroyed, although TearDown has already reset it.
    std::unique_ptr<TFrmMain> main;
};
} // namespace

// ---- Pure parts -----------------------------------------------------------------------------

TEST(MdiPlacement, CentresAcrossAndPlacesDownByTheDivisorRoundingTowardZero)
{
    struct Case {
        QSize client, window;
        int divisor;
        QPoint at;
    };
    // Across is (client − window) / 2 and down is (client − window) / divisor, in C++ integer
    // division; e.g. 1000×700 with 300×200 and 4 gives (700/2, 500/4) = (350, 125), and 500×400
    // with 601×407 gives (−101/2, −7/4) = (−50, −1).
    const Case cases[] = {
        {{1000, 700}, {300, 200}, 4, {350, 125}},
        {{1001, 703}, {300, 200}, 4, {350, 125}},   // 701/2, 503/4 rounded down
        {{800, 600}, {800, 600}, 4, {0, 0}},
        {{800, 600}, {300, 200}, 2, {250, 200}},
        {{500, 400}, {601, 407}, 4, {-50, -1}},     // larger than the area: toward zero
        {{500, 400}, {503, 410}, 2, {-1, -5}},
    };
    // The streamed sizes name the failing case, since a QPoint mismatch alone does not show which
    // row it came from.
    for (const Case& c : cases)
        EXPECT_EQ(MdiChildPosition(c.client, c.window, c.divisor), c.at)
            << c.client.width() << "x" << c.client.height() << " " << c.window.width() << "x" << c.window.height();
}

TEST(StatusClock, ShowsTheDateAndTheWeekdayWithSundayAsRi)
{
    struct Case {
        QDate date;
        const char* text;
    };
    // Sunday is written as 日; the other days follow 一 to 六. An invalid QDate yields an empty text
    // rather than a date.
    const Case cases[] = {
        {QDate(2024, 5, 5), "今天是 2024年5月5日  星期日"},
        {QDate(2024, 5, 6), "今天是 2024年5月6日  星期一"},
        {QDate(2023, 12, 30), "今天是 2023年12月30日  星期六"},
        {QDate(2024, 2, 29), "今天是 2024年2月29日  星期四"},
        {QDate(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClockText(c.date), QString::fromUtf8(c.text)) << c.text;
}

// ---- Menus, keys and openers ----------------------------------------------------------------

TEST_F(MainWindowTest, MenusCarryTheirCaptionsNamesAndKeys)
{
    QStringList tops;
    for (QAction* a : main->menuBar()->actions())
        tops << a->text();
    // The order of the top-level menus is part of what is checked, not just their captions.
    EXPECT_EQ(tops, (QStringList{QStringLiteral("【基本资料】"), QStringLiteral("【借还管理】"), QStringLiteral("【图书报表】"),
                                 QStringLiteral("【期刊报表】"), QStringLiteral("【系统 管理】"), QStringLiteral("【系统帮助】")}));

    struct Key {
        const char* name;
        const char* caption;
        QKeySequence key;
    };
    // An empty QKeySequence means the entry must carry no shortcut at all.
    const Key keys[] = {
        {"NBookSet", "图书编目", QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {"NMagzSet", "期刊编目", QKeySequence(Qt::CTRL | Qt::Key_F3)},
        {"NReaderSet", "读者管理", QKeySequence(Qt::CTRL | Qt::Key_F4)},
        {"NBorrow", "借还图书", QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {"NBorrowMagz", "借还期刊", QKeySequence(Qt::CTRL | Qt::Key_F6)},
        {"NQryBorrow", "借阅查询", QKeySequence(Qt::CTRL | Qt::Key_F7)},
        {"MenuItemContents", "帮助主题", QKeySequence(Qt::Key_F1)},
        {"NQtyLent", "还书及罚款查询", QKeySequence()},
        {"Nupdate", "数据升级", QKeySequence()},
        {"N39", "每日报损", QKeySequence()},
    };
    // ASSERT_NE ends the test at a missing entry, so the lines that use `a` never run on null.
    for (const Key& k : keys) {
        const QAction* a = main->Entry(QString::fromLatin1(k.name));
        ASSERT_NE(a, nullptr) << k.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(k.caption)) << k.name;
        EXPECT_EQ(a->shortcut(), k.key) << k.name;
    }

    // Separators are written as "-" so their places inside the menu are compared too.
    auto captions = [](const QMenu* m) {
        QStringList list;
        for (const QAction* a : m->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    EXPECT_EQ(captions(main->NDayCheck1), (QStringList{QStringLiteral("每日进书"), QStringLiteral("每日借书"),
                                                       QStringLiteral("每日还书"), QStringLiteral("每日报损")}));
    EXPECT_EQ(captions(main->NQryStat1), (QStringList{QStringLiteral("借阅读者排行榜"), QStringLiteral("借阅期刊排行榜")}));
    EXPECT_EQ(captions(main->menuBar()->findChild<QMenu*>(QStringLiteral("MenuSystem"))),
              (QStringList{QStringLiteral("更换操作员"), QStringLiteral("更换口令"), QStringLiteral("操作员及权限"),
                           QStringLiteral("系统设置"), QStringLiteral("-"), QStringLiteral("数据修复"),
                           QStringLiteral("数据备份"), QStringLiteral("数据恢复"), QStringLiteral("数据清理"),
                           QStringLiteral("-"), QStringLiteral("数据升级")}));
    // The day-list pop-up offers the very entries of the sub-menu.
    EXPECT_EQ(main->PopupMenu1->actions(), main->NDayCheck->actions());
    // The shortcut entry starts checked.
    EXPECT_TRUE(main->NChkMenu->isChecked());
    EXPECT_EQ(main->StatusBar1->objectName(), QStringLiteral("StatusBar1"));
}

TEST_F(MainWindowTest, AnEntryWithoutAnOpenerOrWithoutItsRightStaysDisabled)
{
    // Before any login no right is held, whatever is registered.
    for (const QString& name : main->OpenerNames()) {
        // Only names without an opener are filled in, so the window's own openers stay as they
        // were; each of these registrations must succeed.
        if (!main->HasOpener(name)) {
            EXPECT_TRUE(main->RegisterOpener(name, [] {})) << name.toStdString();
        }
    }
    // Registration fails for an unknown name and for a sub-menu name, since neither has anything
    // to open.
    EXPECT_FALSE(main->RegisterOpener(QStringLiteral("NNoSuchEntry"), [] {}));
    EXPECT_FALSE(main->RegisterOpener(QStringLiteral("NDayCheck"), [] {}));   // a sub-menu opens nothing

    // Even with an opener, an entry guarded by a right stays disabled before any login, and so
    // does its picture button.
    EXPECT_FALSE(main->Entry(QStringLiteral("NBookSet"))->isEnabled());
    EXPECT_FALSE(main->Entry(QStringLiteral("NDayCheck"))->isEnabled());
    EXPECT_FALSE(main->findChild<tVXGifButton*>(QStringLiteral("GbtBookSet"))->isEnabled());
    EXPECT_FALSE(main->GbtDayCheck->isEnabled());
    // Entries without a right open once registered.
    EXPECT_TRUE(main->Entry(QStringLiteral("N21"))->isEnabled());
    // The picture button follows the same state as its menu entry.
    EXPECT_TRUE(main->findChild<tVXGifButton*>(QStringLiteral("GbtQryBookSort"))->isEnabled());

    // Taking an opener away disables its entry again.
    main->RegisterOpener(QStringLiteral("N21"), {});
    // Registering an empty function removes the opener, which disables the entry again.
    EXPECT_FALSE(main->Entry(QStringLiteral("N21"))->isEnabled());
    EXPECT_FALSE(main->HasOpener(QStringLiteral("N21")));
}

TEST_F(MainWindowTest, TheMainWindowsOwnEntriesAreThereFromTheStart)
{
    // The eight entries the main window handles itself; every other entry starts without an
    // opener.
    const QStringList own{QStringLiteral("NExit"), QStringLiteral("NChangeOperator"), QStringLiteral("MenuItemContents"),
                          QStringLiteral("NChkMenu"), QStringLiteral("N9"), QStringLiteral("N6"),
                          QStringLiteral("MenuItemAbout"), QStringLiteral("AtLockSystem")};
    // For each name, having an opener and being enabled must both match membership in `own`.
    for (const QString& name : main->OpenerNames()) {
        EXPECT_EQ(main->HasOpener(name), own.contains(name)) << name.toStdString();
        // Entry can return null, so it is tested before isEnabled is called.
        EXPECT_EQ(main->Entry(name) && main->Entry(name)->isEnabled(), own.contains(name)) << name.toStdString();
    }
    // This is the lock button clicked in the last test; it is usable before any login.
    EXPECT_TRUE(main->findChild<tVXGifButton*>(QStringLiteral("tVXGifButton8"))->isEnabled());
}

// ---- MDI children ---------------------------------------------------------------------------

TEST_F(MainWindowTest, OpeningAWindowTwiceBringsTheFirstToTheFront)
{
    // The window is shown and activated so the MDI area has an active subwindow to compare
    // against.
    ShowActive(*main);
    int made = 0;
    // `made` counts calls to the factory, so the test can tell whether a window was built or an
    // open one was reused.
    auto makeList = [&made] {
        ++made;
        return new TListWindow;
    };
    TListWindow* first = main->OpenMdiChild<TListWindow>(makeList);
    ASSERT_NE(first, nullptr);
    // Without a factory the window is built by its default constructor.
    TOtherWindow* other = main->OpenMdiChild<TOtherWindow>();
    EXPECT_EQ(main->MdiClient->activeSubWindow(), main->MdiFrameOf(other));

    // The second open for the same type returns the window already open and brings it to the
    // front; the factory is not called again.
    EXPECT_EQ(main->OpenMdiChild<TListWindow>(makeList), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(main->MdiClient->subWindowList().size(), 2);
    EXPECT_EQ(main->MdiClient->activeSubWindow(), main->MdiFrameOf(first));

    // A minimised one comes back too.
    main->MdiFrameOf(other)->showMinimized();
    // An open request also restores a minimised window, not only activates it.
    EXPECT_EQ(main->OpenMdiChild<TOtherWindow>(), other);
    EXPECT_FALSE(main->MdiFrameOf(other)->isMinimized());
    EXPECT_EQ(main->MdiClient->activeSubWindow(), main->MdiFrameOf(other));

    // Once closed, the next open makes a new window.
    main->MdiFrameOf(first)->close();
    // After its frame closed the first window no longer counts, so the factory runs a second time.
    TListWindow* second = main->OpenMdiChild<TListWindow>(makeList);
    EXPECT_EQ(made, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(main->MdiFrameOf(second), nullptr);
}

TEST_F(MainWindowTest, AWindowOfADerivedClassCountsAsOpen)
{
    ShowActive(*main);
    TDerivedListWindow* derived = main->OpenMdiChild<TDerivedListWindow>();
    // The lookup accepts a window of a derived class when the base class is asked for, so no
    // second frame appears.
    EXPECT_EQ(main->OpenMdiChild<TListWindow>(), derived);
    EXPECT_EQ(main->MdiClient->subWindowList().size(), 1);
    // The other way round a base-class window is not the derived one.
    main->MdiFrameOf(derived)->close();
    // Deleting the closed frame is deferred; flushing it here makes sure the old window is really
    // gone before the next open looks for one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TListWindow* base = main->OpenMdiChild<TListWindow>();
    // A base-class window does not satisfy a request for the derived class, so a second frame is
    // made.
    EXPECT_NE(main->OpenMdiChild<TDerivedListWindow>(), base);
    EXPECT_EQ(main->MdiClient->subWindowList().size(), 2);
}

TEST_F(MainWindowTest, ANewWindowIsCentredAcrossAndAQuarterDownAMaximisedOneKeepsItsState)
{
    ShowActive(*main);
    TListWindow* list = main->OpenMdiChild<TListWindow>();
    const QMdiSubWindow* frame = main->MdiFrameOf(list);
    ASSERT_NE(frame, nullptr);
    // The viewport is the area children are placed in, so its size is the client size for the
    // placement rule.
    const QSize client = main->MdiClient->viewport()->size();
    // The frame adds decorations around the 300-pixel window, so it is at least that wide.
    EXPECT_GE(frame->width(), 300);
    // Same rule as MdiChildPosition with divisor 4: centred across, a quarter of the spare height
    // down.
    EXPECT_EQ(frame->pos(), QPoint((client.width() - frame->width()) / 2, (client.height() - frame->height()) / 4));

    // A window that is maximised before it is opened keeps that state in its frame instead of
    // being placed.
    TMaximisedWindow* big = main->OpenMdiChild<TMaximisedWindow>();
    EXPECT_TRUE(main->MdiFrameOf(big)->isMaximized());
}

TEST_F(MainWindowTest, AWindowThatEndsItselfTakesItsFrame)
{
    ShowActive(*main);
    // Each case ends the dialog in a different way; every one of them must also take the frame out
    // of the MDI area.
    struct Case {
        const char* how;
        std::function<void(TFrmBaseD*)> end;
    };
    const Case cases[] = {
        {"close", [](TFrmBaseD* w) { w->close(); }},
        {"reject", [](TFrmBaseD* w) { w->reject(); }},
        {"accept", [](TFrmBaseD* w) { w->accept(); }},
        {"Esc", [](TFrmBaseD* w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        // Sized like the other test windows so it fits in the client area.
        TFrmBaseD* window = main->OpenMdiChild<TFrmBaseD>([] {
            auto* w = new TFrmBaseD;
            w->resize(200, 120);
            return w;
        });
        ASSERT_EQ(main->MdiClient->subWindowList().size(), 1) << c.how;
        // Focus is set so the Esc key event reaches the dialog.
        window->setFocus();
        c.end(window);
        // The frame leaves the list at once, before any deferred deletion runs.
        EXPECT_TRUE(main->MdiClient->subWindowList().isEmpty()) << c.how;
        // Pending deletions are flushed so the next case starts with an empty area and a count of
        // one after opening.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A minimised window is hidden by its frame, and stays.
    TFrmBaseD* window = main->OpenMdiChild<TFrmBaseD>();
    // Minimising hides the dialog inside its frame but must not count as ending it, so the frame
    // stays in the list.
    main->MdiFrameOf(window)->showMinimized();
    EXPECT_EQ(main->MdiClient->subWindowList().size(), 1);
    main->MdiFrameOf(window)->showNormal();
    EXPECT_TRUE(window->isVisible());
}

// ---- Keys and closing -------------------------------------------------------------------------

TEST_F(MainWindowTest, EscDoesNothingOnTheMainWindow)
{
    // With an operator logged in, closing would ask the exit question; Esc must not even get that
    // far.
    AppSession().operatorCode = QStringLiteral("Admin");
    ShowActive(*main);
    QTest::keyClick(main.get(), Qt::Key_Escape);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(terminated, 0);
}

TEST_F(MainWindowTest, ClosingBeforeALoginEndsWithoutAQuestion)
{
    ShowActive(*main);
    // Before a login close succeeds at once: no question is shown and the terminate action runs
    // exactly once.
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(terminated, 1);
}

TEST_F(MainWindowTest, AWorkingWindowThatRefusesToCloseKeepsTheProgramRunning)
{
    // Logged in, so NExit asks the exit question before closing anything.
    AppSession().operatorCode = QStringLiteral("Admin");
    ShowActive(*main);
    TListWindow* list = main->OpenMdiChild<TListWindow>();
    QPointer<QMdiSubWindow> listFrame = main->MdiFrameOf(list);
    TRefusingWindow* refusing = main->OpenMdiChild<TRefusingWindow>();

    // The exit question first; then the windows close, and the refusing one keeps the program running.
    seam.answers = {mbYes};
    // The queued Yes answers the exit question, after which the working windows are closed one by
    // one.
    main->Entry(QStringLiteral("NExit"))->trigger();
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("确定退出鸿川图书馆管理系统？")});
    EXPECT_TRUE(main->isVisible());
    // The refusing window was asked exactly once and its frame survived, so the program neither
    // ended nor hid the main window.
    EXPECT_EQ(refusing->asked, 1);
    EXPECT_NE(main->MdiFrameOf(refusing), nullptr);
    EXPECT_EQ(terminated, 0);
    // A plain window cannot be asked before it closes: the list had closed already.
    EXPECT_FALSE(main->MdiClient->subWindowList().contains(listFrame.data()));
}

TEST_F(MainWindowTest, TheExitQuestionDecides)
{
    AppSession().operatorCode = QStringLiteral("Admin");
    ShowActive(*main);
    int maintenance = 0;
    main->SetExitMaintenance([&maintenance] { ++maintenance; });
    TListWindow* list = main->OpenMdiChild<TListWindow>();
    QPointer<QMdiSubWindow> listFrame = main->MdiFrameOf(list);

    // Answering No makes close return false and leaves the working windows untouched.
    seam.answers = {mbNo};
    EXPECT_FALSE(main->close());
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].text, QStringLiteral("确定退出鸿川图书馆管理系统？"));
    EXPECT_EQ(seam.shown[0].caption, QStringLiteral("提示！"));
    EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Question);
    // The buttons are compared as the unsigned OR of Yes and No.
    EXPECT_EQ(seam.shown[0].buttons, unsigned(mbYes | mbNo));
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(listFrame);   // No leaves the working windows as they were
    EXPECT_TRUE(listFrame->isVisible());
    EXPECT_EQ(terminated, 0);

    // The timer is started so the test can see that a confirmed close stops it.
    main->Timer1->start();
    seam.answers = {mbYes};
    // A second close asks again; with Yes the program ends once.
    EXPECT_TRUE(main->close());
    EXPECT_EQ(seam.shown.size(), 2);
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(main->Timer1->isActive());
    EXPECT_EQ(maintenance, 0);   // no data module: no database to look after
}

// ---- Help menu and the small boxes --------------------------------------------------------------

TEST_F(MainWindowTest, F1OpensTheHelpContentsThroughTheSeam)
{
    ShowActive(*main);
    // With no help file the seam opens nothing and shows the message plus the expected path in
    // native separators.
    QTest::keyClick(main.get(), Qt::Key_F1);
    EXPECT_TRUE(seam.opened.isEmpty());
    EXPECT_EQ(seam.lastText(), QStringLiteral("找不到帮助文件：")
                                   + QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("help/index.html"))));

    // Once help/index.html exists, F1 opens it as a local file URL and shows no message.
    const QString index = writeFile(QStringLiteral("help/index.html"));
    // Cleared so the second F1 is checked on its own.
    seam.clear();
    QTest::keyClick(main.get(), Qt::Key_F1);
    EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(index)});
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_F(MainWindowTest, SupportAndQuestionsOpenTheSetAddressOrTheLocalPage)
{
    const QString support = writeFile(QStringLiteral("help/support.html"));
    const QString faq = writeFile(QStringLiteral("help/faq.html"));
    // Each case pairs a ConSQL.ini text with the two URLs the support and questions entries must
    // open.
    struct Case {
        const char* ini;   // null: no ConSQL.ini
        QUrl support, questions;
    };
    const Case cases[] = {
        {nullptr, QUrl::fromLocalFile(support), QUrl::fromLocalFile(faq)},
        {"[Server]\nPath=\n", QUrl::fromLocalFile(support), QUrl::fromLocalFile(faq)},
        {"[Help]\nSupport=https://lib.example.org/support\nQuestions= http://lib.example.org/faq \n",
         QUrl(QStringLiteral("https://lib.example.org/support")), QUrl(QStringLiteral("http://lib.example.org/faq"))},
        // Anything but a web address falls back to the local page: no files, programs or scripts.
        {"[Help]\nSupport=file:///etc/passwd\nQuestions=C:\\tools\\run.exe\n", QUrl::fromLocalFile(support),
         QUrl::fromLocalFile(faq)},
        {"[help]\nsupport=javascript:alert(1)\nquestions=https://\n", QUrl::fromLocalFile(support),
         QUrl::fromLocalFile(faq)},
    };
    // The ini file sits directly in the program folder.
    const QString ini = QDir(folder.path()).filePath(QStringLiteral("ConSQL.ini"));
    for (const Case& c : cases) {
        // Removed before each case so one case's file cannot leak into the next; when no file
        // exists there is nothing to remove.
        QFile::remove(ini);
        if (c.ini)
            writeFile(QStringLiteral("ConSQL.ini"), c.ini);
        seam.clear();
        // N9 opens the support address and N6 the questions address, so `opened` must hold them in
        // that order.
        main->Entry(QStringLiteral("N9"))->trigger();
        main->Entry(QStringLiteral("N6"))->trigger();
        EXPECT_EQ(seam.opened, (QList<QUrl>{c.support, c.questions})) << (c.ini ? c.ini : "(none)");
        EXPECT_TRUE(seam.shown.isEmpty());
    }
}

TEST_F(MainWindowTest, AnAddressNoBrowserOpensIsShownToCopy)
{
    // The addresses here come from the ini file rather than from the local pages.
    writeFile(QStringLiteral("ConSQL.ini"), "[Help]\nSupport=https://lib.example.org/support\nQuestions=http://lib.example.org/faq\n");
    // The seam reports that the browser failed, so each address must be shown in a message for
    // copying.
    seam.browserOpens = false;
    main->Entry(QStringLiteral("N9"))->trigger();
    main->Entry(QStringLiteral("N6"))->trigger();
    EXPECT_EQ(seam.texts(), (QStringList{QStringLiteral("无法打开网页，请在浏览器中打开下面的地址：\nhttps://lib.example.org/support"),
                                         QStringLiteral("无法打开网页，请在浏览器中打开下面的地址：\nhttp://lib.example.org/faq")}));
}

TEST_F(MainWindowTest, TheShortcutBoxListsTheKeysAndEscClosesIt)
{
    // The box is first checked on its own, outside the main window.
    TFrmShortCut box;
    ShowActive(box);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("快捷键提示"));
    EXPECT_EQ(box.Label1->text(), QStringLiteral(" 图书编目 Ctrl+F2   期刊编目 Ctrl+F3  读者管理 Ctrl+F4 "));
    EXPECT_EQ(box.Label2->text(), QStringLiteral("借还图书 Ctrl+F5   借还期刊 Ctrl+F6  借阅查询 Ctrl+F7"));
    // Esc hides the standalone box.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());

    // From the menu: shown modally, and the entry stays checked.
    TModalScript script;
    // Esc is the box's own key once it is the active window, as the operator sees it.
    script.then<TFrmShortCut>([](TFrmShortCut* b) {
        (void)QTest::qWaitForWindowActive(b);
        // The script waits until the box is the active window, so the key goes where an operator's
        // key would.
        QTest::keyClick(b, Qt::Key_Escape);
    });
    // The entry shows the box modally; the script runs inside that modal loop and closes it.
    main->NChkMenu->trigger();
    EXPECT_TRUE(script.finished());
    // Not forced means the box was closed by the script's Esc, not by the script closing it after
    // failing to do so.
    EXPECT_FALSE(script.forcedClose());
    // Triggering a checkable entry could toggle it; after closing the box the entry must still be
    // checked.
    EXPECT_TRUE(main->NChkMenu->isChecked());
}

TEST_F(MainWindowTest, TheAboutBoxClosesOnAClickOrEsc)
{
    {
        Taboutform box;
        ShowActive(box);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("关于本软件"));
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(box.LbDate->text(), QStringLiteral("2017-06-01"));
        EXPECT_EQ(box.LbDate->palette().color(QPalette::WindowText), QColor(101, 192, 183));
        // A click on the picture closes the box.
        QTest::mouseClick(box.Image1, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_FALSE(box.isVisible());
    }
    {
        Taboutform box;
        ShowActive(box);
        // A click on the date label closes it too.
        QTest::mouseClick(box.LbDate, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
    }
    TModalScript script;
    // From the menu, Esc closes the modal box.
    script.then<Taboutform>([](Taboutform* b) { QTest::keyClick(b, Qt::Key_Escape); });
    main->Entry(QStringLiteral("MenuItemAbout"))->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
}

TEST_F(MainWindowTest, TheLockButtonLocksTheScreen)
{
    // The session password is cleared before the lock dialog opens; the script only presses OK.
    AppSession().loginPassword.clear();
    TModalScript script;
    script.then<TFrmKeyPassword>([](TFrmKeyPassword* lock) { QTest::mouseClick(lock->BtOK, Qt::LeftButton); });
    ShowActive(*main);
    // The lock button opens the lock dialog modally; after OK it must not end the program.
    QTest::mouseClick(main->findChild<tVXGifButton*>(QStringLiteral("tVXGifButton8")), Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(terminated, 0);
}
