// The working windows the main window opens: each registered entry opens its window once; every
// way a window closes takes its frame with it; the exit and the change of operator ask the
// windows with unsaved work and keep everything open when one refuses; help at the main window
// and at a desk.

#include "MainWindowFixture.h"
#include "ProgressWatch.h"
#include "uAppSession.h"
#include "uBackupExit.h"
#include "uBookData.h"
#include "uMagzData.h"
#include "uOrderData.h"
#include "uRejectData.h"
#include "uBookExccedlist.h"
#include "uBookPubData.h"
#include "uBookPreData.h"
#include "uBorrowBill.h"
#include "uBorrowBill1.h"
#include "uHelp.h"
#include "uLogin.h"
#include "uMagzExccedlist.h"
#include "uFirstData.h"
#include "uReaderFirstData.h"
#include "uReaderData.h"
#include "uReaderTypeData.h"
#include "uSortSet.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QToolButton>

namespace {
// Shown when a desk with scanned lines that are not saved is asked to close.
const QString kUnsaved = QStringLiteral("数据未存盘，是否退出？");
// The exit's confirmation question, asked before any window is asked.
const QString kExit = QStringLiteral("确定退出鸿川图书馆管理系统？");

class MainWindowsTest : public MainWindowTest {
protected:
    void seed() override
    {
        // One reader type; R1 belongs to it, so the desk can accept R1's loan of B1.
        db().exec(QStringLiteral("INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit) VALUES ('学生', 5, 30, 1, ?)"),
                  {false});
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R1', '张三', '学生')"));
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('B1', '数据库原理')"));
        // The second operator for the change-of-operator test.
        addOperator(QStringLiteral("zhang"), QStringLiteral("张三"), QString());
        // Ifcheck is true only for module 26 and false for module 9.
        for (int id : {9, 26})   // zhang may not lend books; he may lend periodicals
            db().exec(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES ('zhang', ?, ?)"), {id, id == 26});
    }
    void TearDown() override
    {
        // The main window closes first, then the global LoginUserCode is cleared so the next test
        // starts with no operator, and the base teardown runs last.
        closeMain();
        LoginUserCode.clear();
        MainWindowTest::TearDown();
    }

    // The frames in the MDI area, in the order subWindowList gives them.
    QList<QMdiSubWindow*> frames() const { return main->MdiClient->subWindowList(); }
    template <class T>
    T* open(const QString& entry)
    {
        // Returns the active frame's widget cast to T, or null when no frame is active or the
        // window is of another class.
        main->RunOpener(entry);
        QMdiSubWindow* active = main->MdiClient->activeSubWindow();
        return active ? qobject_cast<T*>(active->widget()) : nullptr;
    }
    // The book desk with one scanned loan of R1 that is not saved.
    TFrmBorrowBill* deskWithUnsavedLine()
    {
        auto* desk = open<TFrmBorrowBill>(QStringLiteral("NBorrow"));
        if (!desk)
            return nullptr;
        // Types R1 into the reader box, then B1 into the book box, each followed by Return, which
        // leaves one unsaved line in the desk's rules.
        for (auto [box, text] : {std::pair{desk->EditRCode, "R1"}, std::pair{desk->EditBCode, "B1"}}) {
            box->setFocus();
            QTest::keyClicks(box, QString::fromLatin1(text));
            QTest::keyClick(box, Qt::Key_Return);
        }
        EXPECT_EQ(desk->rules().lines().size(), 1);
        return desk;
    }
    void loginIn(TModalScript& script, const QString& code)
    {
        script.then<TFrmLogin>([code](TFrmLogin* dlg) {
            // findText gives -1 when the code is not listed, and setCurrentIndex(-1) leaves no
            // operator selected.
            dlg->CmbId->setCurrentIndex(dlg->CmbId->findText(code));
            QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        });
    }
};

// The ways a working window is closed.
enum class TCloseWay { OwnButton, Esc, F4, FrameCloseBox, MainWindow };

// Labels the close ways for SCOPED_TRACE.
const char* wayName(TCloseWay way)
{
    switch (way) {
    case TCloseWay::OwnButton: return "own button";
    case TCloseWay::Esc: return "Esc";
    case TCloseWay::F4: return "F4";
    case TCloseWay::FrameCloseBox: return "frame close box";
    case TCloseWay::MainWindow: return "main window";
    }
    // Reached only for a value outside the enum.
    return "";
}

// The close entry of the frame's window menu: what its close box runs.
QAction* frameCloseAction(QMdiSubWindow* frame)
{
    // Returns the first action with the standard Close shortcut or with "Close" in its text, or
    // null when there is none.
    for (QAction* a : frame->systemMenu()->actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Close) || a->text().contains(QStringLiteral("Close")))
            return a;
    return nullptr;
}
} // namespace

TEST_P(MainWindowsTest, DesksOpenOnceFromTheirKeys)
{
    // The periodical desk first: it is no book desk, and does not stand in for one.
    QTest::keyClick(main.get(), Qt::Key_F6, Qt::ControlModifier);
    QTest::keyClick(main.get(), Qt::Key_F5, Qt::ControlModifier);
    QTest::keyClick(main.get(), Qt::Key_F5, Qt::ControlModifier);
    QTest::keyClick(main.get(), Qt::Key_F6, Qt::ControlModifier);
    const QList<QMdiSubWindow*> windows = frames();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(qobject_cast<TFrmBorrowBill1*>(windows[0]->widget()), nullptr);
    EXPECT_NE(qobject_cast<TFrmBorrowBill*>(windows[1]->widget()), nullptr);
    EXPECT_EQ(windows[0]->widget()->windowTitle(), QStringLiteral("借还期刊"));
    EXPECT_EQ(windows[1]->widget()->windowTitle(), QStringLiteral("借还图书"));
    EXPECT_EQ(main->MdiEntryOf(windows[0]->widget()), QStringLiteral("NBorrowMagz"));
    EXPECT_EQ(main->MdiEntryOf(windows[1]->widget()), QStringLiteral("NBorrow"));
    EXPECT_EQ(main->MdiClient->activeSubWindow(), windows[0]);
    // Triggering an entry whose window is already open activates that frame instead of opening a
    // second one.
    main->Entry(QStringLiteral("NBorrow"))->trigger();
    EXPECT_EQ(main->MdiClient->activeSubWindow(), windows[1]);
}

// The maintenance windows open once from their menu entries, on their rows, and close with
// their frames.
TEST_P(MainWindowsTest, TheMaintenanceEntriesOpenTheirWindowsOnce)
{
    // Gives the publisher list a row, which is checked as its current row at the end.
    db().exec(QStringLiteral("INSERT INTO BookPub (Code, Isbn) VALUES ('科学出版社', '7-03')"));
    struct Entry {
        const char* entry;
        const char* title;
        // qobject_cast also accepts subclasses, so these checks cannot tell the book list from a
        // list derived from it.
        std::function<bool(QWidget*)> isOfClass;
    };
    const Entry entries[] = {
        {"N21", "出版社设置", [](QWidget* w) { return qobject_cast<TFrmBookPubData*>(w) != nullptr; }},
        {"NBookWordSet", "图书词库", [](QWidget* w) { return qobject_cast<TFrmFirstData*>(w) != nullptr; }},
        {"NReaderSortSet", "读者类别", [](QWidget* w) { return qobject_cast<TFrmReaderTypeData*>(w) != nullptr; }},
        {"NReaderWordSet", "读者词库", [](QWidget* w) { return qobject_cast<TFrmReaderFirstData*>(w) != nullptr; }},
        {"NReaderSet", "读者管理", [](QWidget* w) { return qobject_cast<TFrmReaderData*>(w) != nullptr; }},
        {"NBookSet", "图书编目", [](QWidget* w) { return qobject_cast<TFrmBookData*>(w) != nullptr; }},
        {"NBookPreSet", "图书预编", [](QWidget* w) { return qobject_cast<TFrmBookPreData*>(w) != nullptr; }},
        {"NMagzSet", "期刊编目", [](QWidget* w) { return qobject_cast<TFrmMagzData*>(w) != nullptr; }},
        {"NBookShort", "图书征订", [](QWidget* w) { return qobject_cast<TFrmBookShortData*>(w) != nullptr; }},
        {"NMagzOrder", "期刊征订", [](QWidget* w) { return qobject_cast<TFrmMagzOrderData*>(w) != nullptr; }},
        {"NBookReject", "图书报废", [](QWidget* w) { return qobject_cast<TFrmBookRejectData*>(w) != nullptr; }},
        {"NMagzReject", "期刊报废", [](QWidget* w) { return qobject_cast<TFrmMagzRejectData*>(w) != nullptr; }},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.entry);
        const QString entry = QString::fromLatin1(e.entry);
        ASSERT_TRUE(main->HasOpener(entry));
        EXPECT_TRUE(main->Entry(entry)->isEnabled());
        main->Entry(entry)->trigger();
        // Triggered twice, yet exactly one frame must exist afterwards.
        main->Entry(entry)->trigger();
        ASSERT_EQ(frames().size(), 1);
        QWidget* window = frames().first()->widget();
        EXPECT_TRUE(e.isOfClass(window));
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(e.title));
        EXPECT_EQ(main->MdiEntryOf(window), entry);
        // Esc goes to the focused widget when there is one, otherwise to the window, and must take
        // the frame with it.
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
        EXPECT_TRUE(frames().isEmpty());
        // Runs the pending deleteLater calls so the closed window is gone before the next entry
        // opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The twin lists derive from the book list, yet each entry opens its own window beside them.
    main->Entry(QStringLiteral("NMagzSet"))->trigger();
    main->Entry(QStringLiteral("NBookPreSet"))->trigger();
    main->Entry(QStringLiteral("NBookSet"))->trigger();
    ASSERT_EQ(frames().size(), 3);
    // The exact metaObject is compared here, because qobject_cast would also accept the derived
    // lists opened before it.
    EXPECT_EQ(frames().last()->widget()->metaObject(), &TFrmBookData::staticMetaObject);
    for (QMdiSubWindow* frame : frames())
        frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frames().isEmpty());
    // The reader list also from its key.
    QTest::keyClick(main.get(), Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(frames().size(), 1);
    EXPECT_NE(qobject_cast<TFrmReaderData*>(frames().first()->widget()), nullptr);
    frames().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The book catalogue from its key.
    QTest::keyClick(main.get(), Qt::Key_F2, Qt::ControlModifier);
    ASSERT_EQ(frames().size(), 1);
    EXPECT_NE(qobject_cast<TFrmBookData*>(frames().first()->widget()), nullptr);
    frames().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The publisher list must open on the seeded row.
    if (auto* list = open<TFrmBookPubData>(QStringLiteral("N21")))
        EXPECT_EQ(list->CurrentCode(), QStringLiteral("科学出版社"));
    else
        ADD_FAILURE() << "no publisher list";
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(MainWindowsTest, EveryWayAWindowClosesTakesItsFrameAndReopeningShowsOneWindow)
{
    struct Child {
        const char* entry;
        bool desk;
    };
    // The desks have an F4 close; the two overdue lists do not, so the F4 way is skipped for them.
    const Child children[] = {{"NBorrow", true}, {"NBorrowMagz", true}, {"BookExceedList", false}, {"MagzExceedList", false}};
    const TCloseWay ways[] = {TCloseWay::OwnButton, TCloseWay::Esc, TCloseWay::F4, TCloseWay::FrameCloseBox,
                              TCloseWay::MainWindow};
    for (const Child& c : children) {
        const QString entry = QString::fromLatin1(c.entry);
        for (TCloseWay way : ways) {
            if (way == TCloseWay::F4 && !c.desk)
                continue;
            SCOPED_TRACE(std::string(c.entry) + " / " + wayName(way));
            main->RunOpener(entry);
            ASSERT_EQ(frames().size(), 1);
            QMdiSubWindow* frame = frames().first();
            // The QPointer goes null once the widget is deleted, so the later check proves the
            // window was destroyed and not only hidden.
            QPointer<QWidget> window = frame->widget();
            ASSERT_TRUE(window);
            auto* desk = qobject_cast<TBorrowDesk*>(window.data());
            auto* list = qobject_cast<TFrmBookExceedList*>(window.data());
            ASSERT_TRUE(c.desk ? desk != nullptr : list != nullptr);
            // Cleared so that the main-window way compares only the exit's text.
            seam.clear();
            switch (way) {
            case TCloseWay::OwnButton:
                // The static_cast gives both branches of the conditional the common type QWidget*.
                QTest::mouseClick(desk ? static_cast<QWidget*>(desk->BtExit) : list->BtClose, Qt::LeftButton);
                break;
            case TCloseWay::Esc:
                QTest::keyClick(desk ? static_cast<QWidget*>(desk->EditRCode) : list->DBGrid1, Qt::Key_Escape);
                break;
            case TCloseWay::F4:
                QTest::keyClick(desk->EditRCode, Qt::Key_F4);
                break;
            case TCloseWay::FrameCloseBox: {
                QAction* close = frameCloseAction(frame);
                ASSERT_NE(close, nullptr);
                close->trigger();
                break;
            }
            case TCloseWay::MainWindow: {
                // Yes to the exit question. On SQLite the exit also offers TFrmBackupExit, which
                // is left through its BtExit.
                seam.answers = {mbYes};
                TModalScript offer;
                if (engine() == TDbEngine::SQLite)
                    offer.then<TFrmBackupExit>([](TFrmBackupExit* d) { d->BtExit->click(); });
                main->close();
                EXPECT_TRUE(offer.finished());
                EXPECT_EQ(seam.texts(), QStringList{kExit});
                break;
            }
            }
            EXPECT_TRUE(frames().isEmpty());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The deferred deletion has run, so the window must no longer exist.
            EXPECT_FALSE(window);

            if (way == TCloseWay::MainWindow)
                ShowActive(*main);   // the test's program does not end
            main->RunOpener(entry);
            ASSERT_EQ(frames().size(), 1);
            EXPECT_TRUE(frames().first()->isVisible());
            EXPECT_TRUE(frames().first()->widget()->isVisible());
            // Back to an empty area for the next way.
            frames().first()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(frames().isEmpty());
            if (way == TCloseWay::MainWindow)
                makeMain();
        }
    }
}

TEST_P(MainWindowsTest, ADeskThatKeepsItsUnsavedLinesKeepsItsFrameAndContent)
{
    // The desk with R1's unsaved line; each way below is answered No and must leave everything as
    // it was.
    TFrmBorrowBill* desk = deskWithUnsavedLine();
    ASSERT_NE(desk, nullptr);
    QMdiSubWindow* frame = main->MdiFrameOf(desk);
    const TCloseWay ways[] = {TCloseWay::OwnButton, TCloseWay::Esc, TCloseWay::F4, TCloseWay::FrameCloseBox};
    for (TCloseWay way : ways) {
        SCOPED_TRACE(wayName(way));
        seam.clear();
        seam.answers = {mbNo};
        switch (way) {
        case TCloseWay::OwnButton: QTest::mouseClick(desk->BtExit, Qt::LeftButton); break;
        case TCloseWay::Esc: QTest::keyClick(desk->EditBCode, Qt::Key_Escape); break;
        case TCloseWay::F4: QTest::keyClick(desk->EditBCode, Qt::Key_F4); break;
        // frameCloseAction looks the close entry up through the frame's system menu.
        case TCloseWay::FrameCloseBox: frameCloseAction(frame)->trigger(); break;
        // Not in the list above; this case keeps the switch covering the whole enum.
        case TCloseWay::MainWindow: break;
        }
        EXPECT_EQ(seam.texts(), QStringList{kUnsaved});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the same frame may remain, still holding the same desk.
        ASSERT_EQ(frames(), QList<QMdiSubWindow*>{frame});
        EXPECT_EQ(frame->widget(), desk);
        EXPECT_TRUE(desk->isVisible());
        EXPECT_EQ(desk->rules().lines().size(), 1);
        // The reader's name from the seed stays in the desk.
        EXPECT_EQ(desk->EditRName->text(), QStringLiteral("张三"));
    }
    // Answered Yes, the desk and its frame go.
    seam.answers = {mbYes};
    // With Yes, F4 closes the desk and its frame.
    QTest::keyClick(desk->EditBCode, Qt::Key_F4);
    EXPECT_TRUE(frames().isEmpty());
}

TEST_P(MainWindowsTest, ExitAsksFirstThenTheWindowsAndARefusingWindowKeepsEverythingOpen)
{
    // The overdue list has no unsaved work, so only the desk asks a question.
    main->RunOpener(QStringLiteral("BookExceedList"));
    TFrmBorrowBill* desk = deskWithUnsavedLine();
    ASSERT_NE(desk, nullptr);
    ASSERT_EQ(frames().size(), 2);

    // No: nothing closes and no window is asked.
    seam.clear();
    seam.answers = {mbNo};
    // With No, only kExit is shown: the desk is never asked.
    main->Entry(QStringLiteral("NExit"))->trigger();
    EXPECT_EQ(seam.texts(), QStringList{kExit});
    EXPECT_EQ(frames().size(), 2);
    EXPECT_EQ(desk->rules().lines().size(), 1);
    EXPECT_TRUE(main->isVisible());

    // Yes, then the desk keeps its lines: the program runs on with both windows as they were.
    seam.clear();
    // Yes to the exit, then No at the desk: both questions are shown, both frames stay, and
    // terminated stays 0.
    seam.answers = {mbYes, mbNo};
    main->Entry(QStringLiteral("NExit"))->trigger();
    EXPECT_EQ(seam.texts(), (QStringList{kExit, kUnsaved}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frames().size(), 2);
    EXPECT_TRUE(desk->isVisible());
    EXPECT_EQ(desk->rules().lines().size(), 1);
    EXPECT_EQ(terminated, 0);

    // Yes to both: every window closes, once asked, and the program ends.
    seam.clear();
    // Yes to both: every frame closes and terminated becomes 1.
    seam.answers = {mbYes, mbYes};
    TModalScript offer;
    if (engine() == TDbEngine::SQLite)
        offer.then<TFrmBackupExit>([](TFrmBackupExit* d) { d->BtExit->click(); });
    main->Entry(QStringLiteral("NExit"))->trigger();
    EXPECT_TRUE(offer.finished());
    EXPECT_EQ(seam.texts(), (QStringList{kExit, kUnsaved}));
    EXPECT_TRUE(frames().isEmpty());
    EXPECT_EQ(terminated, 1);
}

TEST_P(MainWindowsTest, TheExitOffersABackupAndCompactsOnlyALocalDatabase)
{
    // Points the global DBPath at the test database so the exit can back it up and compact it; it
    // is cleared at the end.
    DBPath = testDb().params().path;
    if (engine() == TDbEngine::SQLite) {
        // On SQLite, 500 rows of 1000 characters (500,000 in all) are written, then the table is
        // dropped and the WAL is truncated into the main file. This leaves free pages, so
        // compaction must make the file smaller than before.
        db().exec(QStringLiteral("CREATE TABLE Scratch (t TEXT)"));
        for (int i = 0; i < 500; ++i)
            db().exec(QStringLiteral("INSERT INTO Scratch (t) VALUES (?)"), {QString(1000, u'x')});
        db().execDirect(QStringLiteral("DROP TABLE Scratch"));
        db().execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const qint64 before = QFileInfo(DBPath).size();
    QTemporaryDir folder;
    const QString backup = QDir(folder.path()).filePath(QStringLiteral("exit.HCB"));
    seam.answers = {mbYes};
    // The file name answered when the backup asks where to save.
    seam.fileNames = {backup};
    TModalScript offer;
    offer.then<TFrmBackupExit>([](TFrmBackupExit* d) { d->BtBackup->click(); });
    main->Entry(QStringLiteral("NExit"))->trigger();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(seam.texts(), QStringList{kExit});
    if (engine() == TDbEngine::SQLite) {
        EXPECT_TRUE(offer.finished());
        EXPECT_TRUE(QFileInfo::exists(backup));
        EXPECT_LT(QFileInfo(DBPath).size(), before);
    } else {
        // On other engines no backup is offered and no file is asked for, so the script's step
        // never runs.
        EXPECT_FALSE(offer.finished());
        EXPECT_TRUE(seam.prompts.isEmpty());
    }
    DBPath.clear();
}

// 数据修复 from the menu, by the mouse: the progress box moves on a step at a time, the file's
// check, compaction and second check (a local library), then the counts by class a kind of items
// at a time, to its end before the result is said; a library on a server has its counts checked
// alone.
TEST_P(MainWindowsTest, TheRepairShowsEachOfItsStepsInTheProgressBox)
{
    // Sets the global DBPath so the repair can check and compact the local file.
    DBPath = testDb().params().path;
    QMenuBar* bar = main->menuBar();
    QMenu* system = bar->findChild<QMenu*>(QStringLiteral("MenuSystem"));
    ASSERT_NE(system, nullptr);
    // Opens MenuSystem by clicking its title in the menu bar, waits until the menu is shown, then
    // clicks the NCopa entry inside it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(system->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(system));
    // Created before the click, so it records every (text, value) pair the progress box shows
    // during the repair.
    TProgressWatch watch;
    QTest::mouseClick(system, Qt::LeftButton, {}, system->actionGeometry(main->Entry(QStringLiteral("NCopa"))).center());

    const QString tidying = QStringLiteral("正在整理数据，请稍候... ...");
    const QString counting = QStringLiteral("正在核对分类统计，请稍候... ...");
    // Books, then periodicals.
    const QList<TProgressWatch::TShown> expected =
        engine() == TDbEngine::SQLite
            ? QList<TProgressWatch::TShown>{{tidying, 0}, {tidying, 26}, {tidying, 53}, {tidying, 80},
                                            {counting, 80}, {counting, 90}, {counting, 100}}
            : QList<TProgressWatch::TShown>{{counting, 0}, {counting, 50}, {counting, 100}};
    EXPECT_EQ(watch.shown, expected);
    EXPECT_FALSE(TProgressWatch::BoxVisible());
    // The first line depends on the engine, and the second line on the counts check is the same
    // for both.
    EXPECT_EQ(seam.texts(), QStringList{(engine() == TDbEngine::SQLite
                                             ? QStringLiteral("数据整理成功！")
                                             : QStringLiteral("共享数据库的备份、恢复和修复请由服务器管理员进行！"))
                                        + QStringLiteral("\n分类统计与记录相符。")});
    DBPath.clear();
}

TEST_P(MainWindowsTest, AChangeOfOperatorClosesTheWindowsTheNewOperatorMayNotUse)
{
    // Three frames: the overdue list, the periodical desk and the book desk with an unsaved line.
    main->RunOpener(QStringLiteral("BookExceedList"));
    main->RunOpener(QStringLiteral("NBorrowMagz"));
    TFrmBorrowBill* desk = deskWithUnsavedLine();
    ASSERT_NE(desk, nullptr);
    ASSERT_EQ(frames().size(), 3);

    // Cancel at the login changes nothing.
    {
        TModalScript cancel;
        cancel.then<TFrmLogin>([](TFrmLogin* dlg) { QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton); });
        // BitBtn2 cancels the login, and no message may follow.
        main->NChangeOperatorClick();
        EXPECT_TRUE(cancel.finished());
    }
    EXPECT_EQ(frames().size(), 3);
    EXPECT_TRUE(seam.texts().isEmpty());

    // zhang may not lend books: the book desk must close. Its lines are kept (No), so the change
    // is refused and Admin stays, with every window and right.
    seam.clear();
    // No at the book desk keeps its lines. A second box then names the window and refuses the
    // change, so Admin stays with every window and right.
    seam.answers = {mbNo};
    {
        TModalScript change;
        loginIn(change, QStringLiteral("zhang"));
        main->NChangeOperatorClick();
        EXPECT_TRUE(change.finished());
    }
    ASSERT_EQ(seam.texts().size(), 2);
    EXPECT_EQ(seam.texts()[0], kUnsaved);
    EXPECT_EQ(seam.texts()[1], QStringLiteral("“借还图书”窗口中的数据未存盘，不能更换操作员。"));
    EXPECT_EQ(AppSession().operatorCode, QStringLiteral("Admin"));
    EXPECT_EQ(frames().size(), 3);
    EXPECT_EQ(desk->rules().lines().size(), 1);
    EXPECT_TRUE(main->Entry(QStringLiteral("NBorrow"))->isEnabled());

    // Answered Yes, the book desk closes; the periodical desk and the overdue list stay.
    seam.clear();
    // With Yes, the book desk closes and the operator becomes zhang, whose name appears in panel
    // 1.
    seam.answers = {mbYes};
    {
        TModalScript change;
        loginIn(change, QStringLiteral("zhang"));
        main->NChangeOperatorClick();
        EXPECT_TRUE(change.finished());
    }
    EXPECT_EQ(seam.texts(), QStringList{kUnsaved});
    EXPECT_EQ(AppSession().operatorCode, QStringLiteral("zhang"));
    EXPECT_EQ(main->PanelText(1), QStringLiteral("管理员：张三"));
    QStringList open;
    for (QMdiSubWindow* f : frames())
        open << QString::fromLatin1(f->widget()->metaObject()->className());
    // The frames left, in subWindowList order.
    EXPECT_EQ(open, (QStringList{QStringLiteral("TFrmBookExceedList"), QStringLiteral("TFrmBorrowBill1")}));
    // The entries follow the new operator's seeded rights: the book desk's entry is disabled and
    // the periodical desk's entry stays enabled.
    EXPECT_FALSE(main->Entry(QStringLiteral("NBorrow"))->isEnabled());
    EXPECT_TRUE(main->Entry(QStringLiteral("NBorrowMagz"))->isEnabled());
}

TEST_P(MainWindowsTest, F1ShowsTheHelpOfTheMainWindowAndOfTheDeskInTheHelpWindow)
{
    // A temporary program folder with a help folder of three pages; each page's body is its own
    // file name, so the browser text shows which page is loaded.
    QTemporaryDir program;
    const QDir help(QDir(program.path()).filePath(QStringLiteral("help")));
    ASSERT_TRUE(QDir().mkpath(help.path()));
    for (const char* page : {"index.html", "bookdesk.html", "magzdesk.html"}) {
        QFile f(help.filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<html><head><title>") + page + "</title></head><body>" + page + "</body></html>");
    }
    main->ProgramFolder = program.path();
    SetHelpFolder(help.path());
    InstallHelpWindow();   // the real help window

    QTest::keyClick(main.get(), Qt::Key_F1);
    ASSERT_NE(HelpWindow(), nullptr);
    // Compared as a canonical path, so the link parts or relative parts of the temporary path
    // cannot make the two differ.
    EXPECT_EQ(HelpWindow()->CurrentPage(), QFileInfo(help.filePath(QStringLiteral("index.html"))).canonicalFilePath());
    EXPECT_TRUE(HelpWindow()->Browser->toPlainText().contains(QStringLiteral("index.html")));

    for (const char* entry : {"NBorrow", "NBorrowMagz"}) {
        auto* desk = open<TBorrowDesk>(QString::fromLatin1(entry));
        ASSERT_NE(desk, nullptr);
        desk->EditRCode->setFocus();
        QTest::keyClick(desk->EditRCode, Qt::Key_F1);
        ASSERT_NE(HelpWindow(), nullptr);
        // F1 in a desk shows the page of that desk's HelpTopic.
        EXPECT_EQ(QFileInfo(HelpWindow()->CurrentPage()).fileName(), HelpTopicPage(desk->HelpTopic)) << entry;
    }
    EXPECT_TRUE(seam.shown.isEmpty());
    HelpWindow()->close();
    // Resets the global help folder and viewer so later tests do not use this temporary folder.
    SetHelpFolder({});
    SetHelpViewer({});
}

TEST_P(MainWindowsTest, TheShippedHelpHasEachDesksPageAndNoBrokenLink)
{
    const QDir help(QStringLiteral(ZERDO_HELP_DIR));
    TFrmBorrowBill books;
    TFrmBorrowBill1 periodicals;
    // Both desks are built without a parent; each must name a topic whose page exists in the
    // shipped help.
    for (const TBorrowDesk* desk : {static_cast<TBorrowDesk*>(&books), static_cast<TBorrowDesk*>(&periodicals)}) {
        EXPECT_NE(desk->HelpTopic, THelpTopic::None);
        EXPECT_TRUE(QFileInfo(help.filePath(HelpTopicPage(desk->HelpTopic))).isFile()) << HelpTopicPage(desk->HelpTopic).toStdString();
    }
    // Group 1 takes the target up to any '#' and excludes ':', so links with a scheme never match.
    // E.g. href="bookdesk.html#scan" gives "bookdesk.html", while href="#top" gives an empty
    // target, which is skipped below.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#:]*)(#[^\"]*)?\""));
    const QStringList pages = help.entryList({QStringLiteral("*.html")});
    // Guards against an empty or wrong help folder, in which the link loop would check nothing.
    EXPECT_GE(pages.size(), 10);
    for (const QString& page : pages) {
        QFile f(help.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (!target.isEmpty()) {
                EXPECT_TRUE(QFileInfo(help.filePath(target)).isFile()) << page.toStdString() << " -> " << target.toStdString();
            }
        }
    }
}

// The help pages of the windows: F1 in a working window shows its own page, also inside the main
// window, whose F1 shows the contents; a modal window's page opens over it.
TEST_P(MainWindowsTest, F1InEachWorkingWindowShowsItsOwnPage)
{
    SetHelpFolder(QStringLiteral(ZERDO_HELP_DIR));
    InstallHelpWindow();   // the real help window
    // The file name of the help window's current page, or an empty string when there is no help
    // window.
    auto shownPage = [] { return HelpWindow() ? QFileInfo(HelpWindow()->CurrentPage()).fileName() : QString(); };
    struct Case {
        const char* entry;
        THelpTopic topic;
    };
    // Working windows inside the main window: F1 where the focus is after opening, and in the grid.
    const Case mdi[] = {{"NReaderSet", THelpTopic::Readers},    {"NReaderSortSet", THelpTopic::ReaderTypes},
                        {"NBookSet", THelpTopic::BookData},     {"NBookPreSet", THelpTopic::BookPre},
                        {"NMagzSet", THelpTopic::MagzData},     {"NBookShort", THelpTopic::Orders},
                        {"NBookReject", THelpTopic::Reject},    {"N21", THelpTopic::DataTables},
                        {"NReaderWordSet", THelpTopic::DataTables}};
    for (const Case& c : mdi) {
        // Closes the last case's help window so that a page left from it cannot be read as this
        // one's.
        if (HelpWindow())
            HelpWindow()->close();
        auto* window = open<TFrmBaseD>(QString::fromLatin1(c.entry));
        ASSERT_NE(window, nullptr) << c.entry;
        EXPECT_EQ(window->HelpTopic, c.topic) << c.entry;
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << c.entry;
        // The focused widget lies in the main window, which shows that the working window opens
        // inside it.
        EXPECT_EQ(focus->window(), main.get()) << c.entry;
        QTest::keyClick(focus, Qt::Key_F1);
        EXPECT_EQ(shownPage(), HelpTopicPage(c.topic)) << c.entry;
        // The grid is found by the name DBGrid1, and only windows that have one get the second
        // check.
        if (auto* grid = window->findChild<QTableView*>(QStringLiteral("DBGrid1"))) {
            HelpWindow()->close();
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_F1);
            EXPECT_EQ(shownPage(), HelpTopicPage(c.topic)) << c.entry << " grid";
        }
    }
    // Modal windows of the menus.
    const Case modal[] = {{"NParameter", THelpTopic::Parameters}, {"NFine", THelpTopic::Fines},
                          {"NFineMagz", THelpTopic::Fines},       {"NBarcode", THelpTopic::Labels},
                          {"NOperatorRight", THelpTopic::Rights}, {"NClearData", THelpTopic::Backup},
                          {"NBookSortSet", THelpTopic::Classes}};
    for (const Case& c : modal) {
        QString page;
        TModalScript script;
        // Matches any modal window derived from TFrmBaseD. The page is read before the help window
        // closes, and reject() then ends the modal window.
        script.then<TFrmBaseD>([&](TFrmBaseD* dlg) {
            QWidget* focus = dlg->focusWidget() ? dlg->focusWidget() : dlg;
            QTest::keyClick(focus, Qt::Key_F1);
            page = shownPage();
            if (HelpWindow())
                HelpWindow()->close();
            dlg->reject();
        });
        main->RunOpener(QString::fromLatin1(c.entry));
        EXPECT_TRUE(script.finished()) << c.entry;
        EXPECT_EQ(page, HelpTopicPage(c.topic)) << c.entry;
    }
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    if (HelpWindow())
        HelpWindow()->close();
    SetHelpFolder({});
    SetHelpViewer({});
}

// Every page a window opens is shipped and reachable from the contents.
TEST(ShippedHelp, EveryTopicHasItsPageLinkedFromTheIndex)
{
    // A plain TEST that runs once and needs no database.
    const QDir help(QStringLiteral(ZERDO_HELP_DIR));
    QFile f(help.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString index = QString::fromUtf8(f.readAll());
    ASSERT_FALSE(HelpTopics().isEmpty());
    for (THelpTopic topic : HelpTopics()) {
        const QString page = HelpTopicPage(topic);
        ASSERT_FALSE(page.isEmpty()) << int(topic);
        EXPECT_TRUE(QFileInfo(help.filePath(page)).isFile()) << page.toStdString();
        // The index is not required to link to itself.
        if (topic != THelpTopic::Index) {
            EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1\"").arg(page))) << page.toStdString() << " is not in the index";
        }
    }
}

TEST_P(MainWindowsTest, TheClassTreeOpensModallyFromItsMenuEntry)
{
    bool shown = false;
    TModalScript script;
    script.then<TFrmSortSet>([&shown, this](TFrmSortSet* tree) {
        shown = true;
        EXPECT_EQ(tree->windowTitle(), QStringLiteral("中图分类简表"));
        EXPECT_EQ(tree->parentWidget(), main.get());
        // The first top-level item must have children.
        EXPECT_GT(tree->Tvtemp->topLevelItem(0)->childCount(), 0);   // the seeded classes
        QTest::mouseClick(tree->TbtExit, Qt::LeftButton);
    });
    main->RunOpener(QStringLiteral("NBookSortSet"));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(script.forcedClose());
    // The tree is modal, so no MDI frame is left behind.
    EXPECT_TRUE(frames().isEmpty());
}

// Each TEST_P above runs once for every engine this macro instantiates.
ZERDO_INSTANTIATE_ENGINES(MainWindowsTest);
