// The main window over a database: each right and the entries and buttons it enables, operators
// without rights, the change of operator, shortcut keys of disabled entries, the first show with
// its overdue lists and clock, and the exit maintenance of a local database.

#include "GuiScript.h"
#include "StartDayFixture.h"
#include "uAppSession.h"
#include "uLogin.h"
#include "uMain.h"
#include "uSysDate.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "uVXGifButton.h"

#include <QEnterEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
// What each right enables: menu entries, sub-menus and picture buttons.
struct TRightCase {
    // This is the ModuleId of the UserModule row that grants the right.
    int moduleId;
    // The names are in the order AllBound lists them. enabledOf keeps its input order, so a single
    // granted right yields exactly this list. Ids 8 and 11 enable nothing.
    QStringList enabled;
};

const QList<TRightCase>& ExpectedRights()
{
    // The static local is built on the first call and shared by every test after that.
    static const QList<TRightCase> cases{
        {0, {u"NBookSet"_s, u"GbtBookSet"_s, u"GbtBookSet1"_s}},
        {1, {u"NBookSortSet"_s}},
        {2, {u"NBookWordSet"_s}},
        {3, {u"NReaderSet"_s, u"GbtReaderSet"_s}},
        {4, {u"NReaderSortSet"_s}},
        {5, {u"NReaderWordSet"_s}},
        {6, {u"NBookReject"_s}},
        {7, {u"NBookShort"_s}},
        {8, {}},
        {9, {u"NBorrow"_s, u"GbtBorrow"_s, u"GbtQryBorrow1"_s}},
        {10, {u"NFine"_s}},
        {11, {}},
        {12, {u"NQryBorrow"_s, u"GbtQryBorrow"_s}},
        {13, {u"NQtyLent"_s}},
        {14, {u"NQryExcced"_s, u"GbtQryExceed"_s}},
        {15, {u"NQrystat"_s, u"NBorrowList"_s, u"NBorrowList1"_s}},
        {16, {u"NDayCheck"_s, u"NDayIn"_s, u"NDayBorrow"_s, u"NDayLent"_s, u"NDayReject"_s, u"GbtDayCheck"_s}},
        {17, {u"NOperatorRight"_s}},
        {18, {u"NParameter"_s}},
        {19, {u"NBackup"_s}},
        {20, {u"NRestore"_s, u"Nupdate"_s}},
        {21, {u"NClearData"_s}},
        {22, {u"NQryOperator"_s}},
        {23, {u"NMagzSet"_s, u"GbtMagzSet"_s, u"GbtMagzSet1"_s}},
        {24, {u"NMagzOrder"_s}},
        {25, {u"NMagzReject"_s}},
        {26, {u"NBorrowMagz"_s, u"GbtBorrowq"_s, u"GbtQryBorrowq1"_s}},
        {27, {u"NFineMagz"_s}},
        {28, {u"NQryBorrow1"_s}},
        {29, {u"NQryLent1"_s}},
        {30, {u"NQryExceed1"_s, u"GbtQryExceed1"_s}},
        {31, {u"NQryStat1"_s, u"NBorrowListq"_s, u"NBorrowListq1"_s}},
        {32, {u"NDayCheck1"_s, u"N37"_s, u"N38"_s, u"N40"_s, u"N39"_s}},
        {33, {u"NQryOperator1"_s}},
        {34, {u"NBookPreSet"_s}},
    };
    return cases;
}

// Entries and buttons that need no right.
const QStringList kFree{u"N21"_s, u"NBarcode"_s, u"NExit"_s, u"NQryBookSort"_s, u"GbtQryBookSort"_s,
                        u"NQryBorrows"_s, u"NDest"_s, u"NQryMagzSort"_s, u"GbtQryMagzSort"_s, u"NQryBorrowqs"_s,
                        u"NDest1"_s, u"NChangeOperator"_s, u"NChangePassword"_s, u"NCopa"_s, u"MenuItemContents"_s,
                        u"NChkMenu"_s, u"N9"_s, u"N6"_s, u"MenuItemAbout"_s, u"tVXGifButton8"_s};

// The names of all cases are joined in id order. Each case's list is therefore a contiguous run of
// this list, which is why enabledOf(AllBound()) can be compared directly with a single case's
// list.
QStringList AllBound()
{
    QStringList all;
    for (const TRightCase& c : ExpectedRights())
        all += c.enabled;
    return all;
}

// Working windows opened by the overdue openers.
class TBookExceedList : public QWidget {
public:
    // Each window has its own size, and the placement check reads each frame's size.
    TBookExceedList() { resize(320, 180); }
};
class TMagzExceedList : public QWidget {
public:
    TMagzExceedList() { resize(280, 150); }
};

// The fixture adds two operators and a main window to the database fixture. Every entry that has
// no opener gets one that records the entry's name into `opened`, so a test can see what was run
// without real windows.
class MainRightsTest : public StartDayTest {
protected:
    void SetUp() override
    {
        StartDayTest::SetUp();
        // When the database fixture was skipped or failed, no operators or window are set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        addOperator(QStringLiteral("zhang"), QStringLiteral("张三"), QString());
        addOperator(QStringLiteral("li"), QStringLiteral("李四"), QString());
        // zhang gets one row for each module id from 0 to 34, all of them ungranted. li gets no
        // rows at all.
        for (int id = 0; id < 35; ++id)
            db().exec(QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES (?, ?, ?)"),
                      {QStringLiteral("zhang"), id, false});
        main = std::make_unique<TFrmMain>();
        main->resize(1000, 700);
        // Every entry gets an opener that records it.
        for (const QString& name : main->OpenerNames())
            if (!main->HasOpener(name))
                main->RegisterOpener(name, [this, name] { opened << name; });
    }
    void TearDown() override
    {
        // The window is destroyed before the login code is cleared and before the database fixture
        // is torn down.
        main.reset();
        LoginUserCode.clear();
        StartDayTest::TearDown();
    }

    // zhang holds exactly the rights in `ids`.
    void grantZhang(const QList<int>& ids)
    {
        // Every one of the 35 rows is rewritten, so a grant from an earlier call is removed. Ids
        // outside 0–34 match no row.
        for (int id = 0; id < 35; ++id)
            db().exec(QStringLiteral("UPDATE UserModule SET Ifcheck = ? WHERE Usecode = ? AND ModuleId = ?"),
                      {ids.contains(id), QStringLiteral("zhang"), id});
    }

    bool enabled(const QString& name) const
    {
        // A menu entry is looked up first, then a picture button with that object name. A name
        // that matches neither fails the test and counts as disabled.
        if (const QAction* a = main->Entry(name))
            return a->isEnabled();
        if (const tVXGifButton* b = main->findChild<tVXGifButton*>(name))
            return b->isEnabled();
        ADD_FAILURE() << "no entry or button " << name.toStdString();
        return false;
    }
    QStringList enabledOf(const QStringList& names) const
    {
        // The enabled names are returned in the order of `names`, which the list comparisons rely
        // on.
        QStringList on;
        for (const QString& n : names)
            if (enabled(n))
                on << n;
        return on;
    }

    void loginIn(TModalScript& script, const QString& code)
    {
        // The step waits for the next login dialog, selects the operator whose text is `code`, and
        // presses BitBtn1 to confirm.
        script.then<TFrmLogin>([code](TFrmLogin* dlg) {
            dlg->CmbId->setCurrentIndex(dlg->CmbId->findText(code));
            QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        });
    }

    std::unique_ptr<TFrmMain> main;
    QStringList opened;
};
} // namespace

TEST_P(MainRightsTest, EachRightEnablesItsEntriesAndButtonsAndNothingElse)
{
    // One right is granted at a time. The entries of that right must be the only bound ones
    // enabled, and the free entries must stay on throughout.
    const QStringList bound = AllBound();
    AppSession().operatorCode = QStringLiteral("zhang");
    for (const TRightCase& c : ExpectedRights()) {
        grantZhang({c.moduleId});
        main->ApplyUserRights();
        EXPECT_EQ(enabledOf(bound), c.enabled) << "ModuleId " << c.moduleId;
        EXPECT_EQ(enabledOf(kFree), kFree) << "ModuleId " << c.moduleId;
    }
    // The table in the code covers the same entries.
    QStringList coded;
    for (const TRightEntries& r : MainWindowRights())
        coded += r.names;
    for (const QString& name : bound) {
        // Names starting with "Gbt" are not looked up in MainWindowRights(); only entry names are
        // compared with that table.
        if (!name.startsWith(QStringLiteral("Gbt"))) {
            EXPECT_TRUE(coded.contains(name)) << name.toStdString();
        }
    }
}

TEST_P(MainRightsTest, AnOperatorWithoutGrantedRowsSeesEveryBoundEntryDisabled)
{
    const QStringList bound = AllBound();
    struct Case {
        const char* code;
        const char* how;
    };
    // zhang has 35 rows, none granted; li has no rows at all; nobody is no operator.
    const Case cases[] = {{"zhang", "rows not granted"}, {"li", "no rows"}, {"nobody", "unknown operator"}};
    for (const Case& c : cases) {
        AppSession().operatorCode = QString::fromLatin1(c.code);
        main->ApplyUserRights();
        EXPECT_EQ(enabledOf(bound), QStringList()) << c.how;
        EXPECT_EQ(enabledOf(kFree), kFree) << c.how;
    }
}

TEST_P(MainRightsTest, AChangeOfOperatorStartsFromNoRights)
{
    // zhang is granted rights 0 and 20 before anyone logs in. The administrator's first login must
    // not depend on these grants.
    grantZhang({0, 20});
    {
        TModalScript first;
        loginIn(first, QStringLiteral("Admin"));
        first.then<TFrmSysDate>([](TFrmSysDate* d) { QTest::mouseClick(d->BitBtn1, Qt::LeftButton); });
        // InitForm runs the first login and then the date dialog. Both steps must have run before
        // the check.
        main->InitForm();
        ASSERT_TRUE(first.finished());
    }
    EXPECT_EQ(enabledOf(AllBound()), AllBound());   // the administrator holds every right
    EXPECT_EQ(main->PanelText(1), QStringLiteral("管理员：系统管理员"));
    const QDate date = AppSession().businessDate;

    {
        TModalScript change;
        loginIn(change, QStringLiteral("zhang"));
        // The first change goes through the menu entry. Later changes call the handler directly.
        main->Entry(QStringLiteral("NChangeOperator"))->trigger();
        EXPECT_TRUE(change.finished());
    }
    EXPECT_EQ(AppSession().operatorCode, QStringLiteral("zhang"));
    EXPECT_EQ(AppSession().operatorName, QStringLiteral("张三"));
    EXPECT_EQ(main->PanelText(1), QStringLiteral("管理员：张三"));
    // These are the entries of rights 0 and 20 exactly, in AllBound order.
    EXPECT_EQ(enabledOf(AllBound()),
              (QStringList{u"NBookSet"_s, u"GbtBookSet"_s, u"GbtBookSet1"_s, u"NRestore"_s, u"Nupdate"_s}));

    // li has no rows: nothing of zhang's is left.
    {
        TModalScript again;
        loginIn(again, QStringLiteral("li"));
        main->NChangeOperatorClick();
        EXPECT_TRUE(again.finished());
    }
    EXPECT_EQ(AppSession().operatorCode, QStringLiteral("li"));
    // None of zhang's entries remains enabled once li, who has no rows, logs in.
    EXPECT_EQ(enabledOf(AllBound()), QStringList());

    // Cancel keeps the operator and the rights; the business date stays throughout.
    {
        TModalScript again;
        // zhang logs in again first, so that the cancelled change has an operator and rights to
        // keep.
        loginIn(again, QStringLiteral("zhang"));
        main->NChangeOperatorClick();
    }
    {
        TModalScript cancel;
        cancel.then<TFrmLogin>([](TFrmLogin* dlg) { QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton); });
        main->NChangeOperatorClick();
        EXPECT_TRUE(cancel.finished());
    }
    EXPECT_EQ(AppSession().operatorCode, QStringLiteral("zhang"));
    EXPECT_EQ(main->PanelText(1), QStringLiteral("管理员：张三"));
    EXPECT_TRUE(enabled(QStringLiteral("NBookSet")));
    EXPECT_EQ(AppSession().businessDate, date);
    // No step of an operator change may end the program or show a message box.
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(MainRightsTest, TheKeysAndButtonsOfADisabledEntryOpenNothing)
{
    AppSession().operatorCode = QStringLiteral("zhang");
    // Only right 3 is granted. Of Ctrl+F2 to Ctrl+F7, only the key bound to NReaderSet may open
    // anything.
    grantZhang({3});
    main->StartDayOnFirstShow = false;
    main->ApplyUserRights();
    ShowActive(*main);
    const int keys[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7};
    for (int key : keys)
        QTest::keyClick(main.get(), Qt::Key(key), Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{QStringLiteral("NReaderSet")});

    opened.clear();
    // Of these buttons, only GbtReaderSet belongs to a granted right, and it runs NReaderSet.
    for (const char* button : {"GbtBookSet", "GbtBookSet1", "GbtBorrow", "GbtQryExceed1", "GbtReaderSet"})
        QTest::mouseClick(main->findChild<tVXGifButton*>(QLatin1String(button)), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("NReaderSet")});
    // GbtDayCheck belongs to right 16, which is not granted, so the click must not open
    // PopupMenu1.
    QTest::mouseClick(main->GbtDayCheck, Qt::LeftButton);
    EXPECT_FALSE(main->PopupMenu1->isVisible());

    // Granted, the same keys and buttons open their windows; the day-list button drops the pop-up.
    opened.clear();
    // With rights 0, 9, 16 and 30 granted, Ctrl+F2 opens NBookSet and Ctrl+F5 opens NBorrow.
    // GbtQryExceed1 opens NQryExceed1, and GbtQryBorrow1, which falls under right 9, runs NBorrow
    // a second time.
    grantZhang({0, 9, 16, 30});
    main->ApplyUserRights();
    QTest::keyClick(main.get(), Qt::Key_F2, Qt::ControlModifier);
    QTest::keyClick(main.get(), Qt::Key_F5, Qt::ControlModifier);
    QTest::mouseClick(main->findChild<tVXGifButton*>(QStringLiteral("GbtQryExceed1")), Qt::LeftButton);
    QTest::mouseClick(main->findChild<tVXGifButton*>(QStringLiteral("GbtQryBorrow1")), Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{u"NBookSet"_s, u"NBorrow"_s, u"NQryExceed1"_s, u"NBorrow"_s}));
    QTest::mouseClick(main->GbtDayCheck, Qt::LeftButton);
    EXPECT_TRUE(main->PopupMenu1->isVisible());
    main->PopupMenu1->hide();

    // Running a disabled entry directly does nothing either.
    opened.clear();
    // Right 23 is not granted, so neither RunOpener nor a direct trigger of NMagzSet may record
    // anything.
    main->RunOpener(QStringLiteral("NMagzSet"));
    main->Entry(QStringLiteral("NMagzSet"))->trigger();
    EXPECT_EQ(opened, QStringList());
}

TEST_P(MainRightsTest, TheRefusedPictureButtonsLookDisabledAndDoNotLightUp)
{
    // How a button looks: "up" its own picture, "grey" the picture grayed (every pixel a grey,
    // not its own picture), "other" anything else.
    auto look = [](tVXGifButton* b) {
        // Drawing the up glyph over white builds the picture that an enabled button must show
        // within the glyph's rectangle.
        QImage own(b->UpGlyph().size(), QImage::Format_RGB32);
        own.fill(Qt::white);
        {
            QPainter p(&own);
            p.drawImage(0, 0, b->UpGlyph());
        }
        const QImage shown = b->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(own.rect());
        if (shown == own)
            return QStringLiteral("up");
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb c = shown.pixel(x, y);
                // A single pixel whose red, green and blue differ means the picture is not greyed.
                if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                    return QStringLiteral("other");
            }
        return QStringLiteral("grey");
    };
    auto enter = [](tVXGifButton* b) {
        // The synthetic enter event lands 5 pixels inside the button, as a pointer move would.
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(b, &e);
    };
    auto leave = [](tVXGifButton* b) {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(b, &e);
    };

    AppSession().operatorCode = QStringLiteral("zhang");
    main->StartDayOnFirstShow = false;
    ShowActive(*main);
    const QList<tVXGifButton*> buttons = main->ToolBar1->findChildren<tVXGifButton*>();
    // The toolbar carries 16 picture buttons.
    ASSERT_EQ(buttons.size(), 16);
    // Enabled by the right of the entry it belongs to, or by none.
    auto expectOn = [](const QString& name, const QList<int>& granted) {
        // A button follows the right whose list contains it. A button found in no right's list is
        // enabled only when it is in kFree.
        for (const TRightCase& c : ExpectedRights())
            if (c.enabled.contains(name))
                return granted.contains(c.moduleId);
        return kFree.contains(name);
    };
    // Three rounds are run: a few rights, no rights, and a wide set. This way each button is seen
    // both enabled and refused.
    for (const QList<int>& granted : {QList<int>{3, 9}, QList<int>{}, QList<int>{0, 9, 12, 14, 16, 23, 26, 30}}) {
        grantZhang(granted);
        main->ApplyUserRights();
        for (tVXGifButton* b : buttons) {
            const std::string name = b->objectName().toStdString();
            SCOPED_TRACE(name);
            const bool on = b->isEnabled();
            EXPECT_EQ(on, expectOn(b->objectName(), granted));
            EXPECT_EQ(look(b), on ? QStringLiteral("up") : QStringLiteral("grey"));
            // Only an enabled button shows the pointing-hand cursor.
            EXPECT_EQ(b->cursor().shape() == Qt::PointingHandCursor, on);
            // The pointer over a refused button lights nothing.
            enter(b);
            // Entering an enabled button starts its fade timer; a refused button starts nothing.
            EXPECT_EQ(b->FadeTimerActive(), on);
            leave(b);
            // The fade is run to its end by hand, so the next check starts from a still button.
            while (b->FadeTimerActive())
                b->TimerExpired();
        }
    }
    // The free buttons stay usable whatever the rights.
    for (const char* name : {"GbtQryBookSort", "GbtQryMagzSort", "tVXGifButton8"})
        EXPECT_TRUE(main->findChild<tVXGifButton*>(QLatin1String(name))->isEnabled()) << name;
}

TEST_P(MainRightsTest, TheFirstShowStartsTheDayAppliesRightsOpensTheOverdueListsAndStartsTheClock)
{
    // The computer date is 6 May, while the date dialog sets 5 May. The status panel must show the
    // dialog's date.
    SetComputerDate(QDate(2024, 5, 6));
    grantZhang({0});
    QStringList order;
    // Both openers record the order they ran in and open a real MDI child, so placement and count
    // can be checked.
    main->RegisterOpener(QStringLiteral("BookExceedList"), [&] {
        order << QStringLiteral("book");
        main->OpenMdiChild<TBookExceedList>();
    });
    main->RegisterOpener(QStringLiteral("MagzExceedList"), [&] {
        order << QStringLiteral("magz");
        main->OpenMdiChild<TMagzExceedList>();
    });

    TModalScript script;
    loginIn(script, QStringLiteral("zhang"));
    script.then<TFrmSysDate>([&](TFrmSysDate* d) {
        // No overdue list may open before the business date is confirmed.
        EXPECT_TRUE(order.isEmpty());
        d->DTPDate->setDate(QDate(2024, 5, 5));   // a Sunday
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    main->show();
    // The clock starts last on the first show, so its running timer marks the end of the start-up
    // sequence. The wait gives up after 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->Timer1->isActive(); }, 5000));
    EXPECT_TRUE(script.finished());
    // forcedClose() is false, so the scripted steps closed the dialogs themselves.
    EXPECT_FALSE(script.forcedClose());

    EXPECT_EQ(main->windowTitle(), QStringLiteral("鸿川图书馆管理系统"));
    EXPECT_EQ(enabledOf(AllBound()), (QStringList{u"NBookSet"_s, u"GbtBookSet"_s, u"GbtBookSet1"_s}));
    EXPECT_EQ(order, (QStringList{QStringLiteral("book"), QStringLiteral("magz")}));
    const QSize client = main->MdiClient->viewport()->size();
    for (QMdiSubWindow* frame : main->MdiClient->subWindowList())
        EXPECT_EQ(frame->pos(), MdiChildPosition(client, frame->size(), 2));
    EXPECT_EQ(main->MdiClient->subWindowList().size(), 2);

    EXPECT_EQ(main->PanelText(0), QStringLiteral("鸿川图书馆管理系统"));
    EXPECT_EQ(main->PanelText(1), QStringLiteral("管理员：张三"));
    EXPECT_EQ(main->PanelText(2), QStringLiteral("今天是 2024年5月5日  星期日"));
    EXPECT_EQ(main->Timer1->interval(), 500);
    // The clock follows the business date, not the computer's.
    AppSession().businessDate = QDate(2024, 5, 7);
    main->Timer1Timer();
    EXPECT_EQ(main->PanelText(2), QStringLiteral("今天是 2024年5月7日  星期二"));
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(MainRightsTest, WithTheOverdueWarningOffOrWithoutTheirWindowsNoListOpens)
{
    // The account row turns the overdue warning (IfExcced) off and names the library. The name
    // must become the window title.
    db().exec(QStringLiteral("INSERT INTO AcctInfo (CorpName, IfFine, IfExcced, Ifrepeat, PerFine) VALUES (?, ?, ?, ?, ?)"),
              {QStringLiteral("城东图书馆"), false, false, true, QVariant::fromValue(TMoney())});
    auto startDay = [this](TFrmMain& window) {
        TModalScript script;
        loginIn(script, QStringLiteral("Admin"));
        script.then<TFrmSysDate>([](TFrmSysDate* d) { QTest::mouseClick(d->BitBtn1, Qt::LeftButton); });
        window.InitForm();
        EXPECT_TRUE(script.finished());
    };
    // A book list opener is registered, yet with the warning off it must open no window.
    main->RegisterOpener(QStringLiteral("BookExceedList"), [&] { main->OpenMdiChild<TBookExceedList>(); });
    startDay(*main);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("城东图书馆"));
    EXPECT_TRUE(main->MdiClient->subWindowList().isEmpty());
    EXPECT_TRUE(main->Timer1->isActive());

    // With the warning on, only the list whose window exists opens.
    TFrmMain second;
    second.RegisterOpener(QStringLiteral("BookExceedList"), [&] { second.OpenMdiChild<TBookExceedList>(); });
    db().exec(QStringLiteral("UPDATE AcctInfo SET IfExcced = ?"), {true});
    startDay(second);
    EXPECT_EQ(second.MdiClient->subWindowList().size(), 1);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(MainRightsTest, CancelAtTheFirstLoginEndsTheProgramAndLeavesEverythingDisabled)
{
    TModalScript script;
    // The first login is cancelled with BitBtn2.
    script.then<TFrmLogin>([](TFrmLogin* dlg) { QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton); });
    main->InitForm();
    // The program is ended once; the clock never starts; no right is applied; and the operator
    // panel stays empty.
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(main->Timer1->isActive());
    EXPECT_EQ(enabledOf(AllBound()), QStringList());
    EXPECT_EQ(main->PanelText(1), QString());
    // The close that follows asks nothing.
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(MainRightsTest, OnlyALocalDatabaseIsLookedAfterOnExit)
{
    AppSession().operatorCode = QStringLiteral("Admin");
    int maintenance = 0;
    main->SetExitMaintenance([&maintenance] { ++maintenance; });
    // The seam answers Yes to the question asked on close, so the window closes and ends the
    // program once.
    seam.answers = {mbYes};
    EXPECT_TRUE(main->close());
    EXPECT_EQ(terminated, 1);
    // SQLite is the file on this computer; PostgreSQL is the shared server.
    EXPECT_EQ(maintenance, engine() == TDbEngine::SQLite ? 1 : 0);
}

ZERDO_INSTANTIATE_ENGINES(MainRightsTest);
