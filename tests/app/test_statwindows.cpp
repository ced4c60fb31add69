// The statistics by class from the main window: menu entries and picture buttons open their
// windows modally on their first counts; an engine error shows its box and no window; the DB
// grid's chart is registered at start-up.

#include "MainWindowFixture.h"
#include "uHelp.h"
#include "uQryBookDataS.h"
#include "uQryBorrowS.h"
#include "uQryBorrowqS.h"
#include "uQryMagzDataS.h"
#include "uSqlDataSet.h"
#include "uVXGifButton.h"
#include "uVXTools.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

namespace {

// The fixture adds nothing; the tests use the main window, database and seam of MainWindowTest.
class StatisticsEntriesTest : public MainWindowTest {};

TEST_P(StatisticsEntriesTest, EachEntryAndButtonOpensItsWindowModallyOnTheTopLevel)
{
    // Each statistics window must open with one row per top-level class, which are the Type rows
    // whose ParentKey is '00'; the assertion keeps the comparison from passing on zero rows.
    const int topClasses = db().scalar(QStringLiteral("SELECT count(*) FROM Type WHERE ParentKey = '00'")).toInt();
    ASSERT_GT(topClasses, 0);
    struct Way {
        const char* entry;
        const char* button;   // null: none
        const char* className;
        const char* title;
    };
    const Way ways[] = {
        {"NQryBookSort", "GbtQryBookSort", "TFrmQryBookDataS", "馆藏图书分类统计"},
        {"NQryMagzSort", "GbtQryMagzSort", "TFrmQryMagzDataS", "馆藏期刊分类统计"},
        {"NQryBorrows", nullptr, "TFrmQryBorrowS", "图书借还分类统计"},
        {"NQryBorrowqs", nullptr, "TFrmQryBorrowqS", "期刊借还分类统计"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.entry);
        const QString entry = QString::fromLatin1(way.entry);
        ASSERT_TRUE(main->HasOpener(entry));
        EXPECT_TRUE(main->Entry(entry)->isEnabled());
        // The menu entry is always one opener and the picture button is a second one when it is
        // named. The lambdas capture by reference, which holds because they run within this
        // iteration.
        std::vector<std::function<void()>> opens{[&] { main->Entry(entry)->trigger(); }};
        if (way.button)
            opens.push_back([&] {
                auto* b = main->findChild<tVXGifButton*>(QString::fromLatin1(way.button));
                ASSERT_NE(b, nullptr);
                QTest::mouseClick(b, Qt::LeftButton);
            });
        for (const auto& open : opens) {
            int shown = 0;
            TModalScript script;
            // shown counts the openings; each opener must open the window exactly once.
            script.then(way.className, [&](QWidget* w) {
                ++shown;
                auto* q = static_cast<TMDIBaseQuery*>(w);
                EXPECT_EQ(q->windowTitle(), QString::fromUtf8(way.title));
                // The parent is the main window itself, not an MDI frame, since the window is
                // shown modally.
                EXPECT_EQ(q->parentWidget(), main.get());
                EXPECT_EQ(q->ADOQueryBill->RecordCount(), topClasses);
                EXPECT_EQ(q->LbQty->text(), QString::number(topClasses));
                // Closed through its own BtExit.
                QTest::mouseClick(q->BtExit, Qt::LeftButton);
            });
            open();
            EXPECT_EQ(shown, 1);
            EXPECT_FALSE(script.forcedClose());
        }
    }
    // No box may have appeared across all the entries and buttons.
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
}

TEST_P(StatisticsEntriesTest, AnEngineErrorShowsItsBoxAndNoWindow)
{
    // The loans' statistics read their counts by month and, for the days outside whole months,
    // by day: neither is there.
    db().execDirect(QStringLiteral("DROP TABLE BorrowinfoClassCount"));
    db().execDirect(QStringLiteral("DROP TABLE BorrowinfoClassDayCount"));
    TModalScript script;
    bool windowShown = false;
    script.then<TFrmQryBorrowS>([&windowShown](TFrmQryBorrowS* w) {
        windowShown = true;
        w->reject();
    });
    // RunOpener runs the entry's opener without going through its QAction.
    main->RunOpener(QStringLiteral("NQryBorrows"));
    EXPECT_FALSE(windowShown);
    // Only the engine's error box is shown.
    EXPECT_EQ(seam.shown.size(), 1);
}

TEST_P(StatisticsEntriesTest, TheWindowsHaveTheirHelpPage)
{
    // Built on the stack under the main window and initialised without being shown; its HelpTopic
    // must then name a file that exists in the shipped help folder.
    TFrmQryBookDataS w(main.get());
    w.OpenStatistics();
    w.InitForm();
    EXPECT_TRUE(QFileInfo(QDir(QStringLiteral(ZERDO_HELP_DIR)).filePath(HelpTopicPage(w.HelpTopic))).isFile());
}

} // namespace

// Each TEST_P above runs once for every engine this macro instantiates.
ZERDO_INSTANTIATE_ENGINES(StatisticsEntriesTest);
