// The main window's look: its menus drawn in the XP style (selection box, separators, kept
// items, items and menus added later, deactivation) and its hints in the flat hint window.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uAppSession.h"
#include "uMain.h"
#include "uPublic.h"
#include "uVXColors.h"
#include "uVXConventions.h"
#include "uVXXPMenu.h"
#include "uVxHint.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QToolBar>

#include "uVXGifButton.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Each test gets a new main window that is resized, shown and active. The shared session's
// operator code is cleared first, so no operator from an earlier test carries over. Members are
// built in the order they are declared, so the seam and the temporary folder exist before SetUp
// makes the window.
class MainLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppSession().operatorCode.clear();
        main = std::make_unique<TFrmMain>();
        main->StartDayOnFirstShow = false;   // no database here
        main->resize(1000, 700);
        // The program folder is an empty temporary directory, which is removed together with the
        // fixture.
        main->ProgramFolder = folder.path();
        ShowActive(*main);
    }
    // The window is destroyed here, before the folder and the seam it may still use.
    void TearDown() override { main.reset(); }

    QMenu* basicMenu() const { return main->findChild<QMenu*>(u"MenuBasic"_s); }

    // The menu opened, `action` selected, and its picture.
    QImage selected(QMenu* menu, QAction* action)
    {
        // The menu has to be open before setActiveAction can draw the item as selected; grab then
        // captures the picture as it is drawn at that moment.
        menu->popup(QPoint(50, 50));
        menu->setActiveAction(action);
        return menu->grab().toImage();
    }

    TScriptedSeam seam;
    QTemporaryDir folder;
    std::unique_ptr<TFrmMain> main;
};
} // namespace

TEST_F(MainLookTest, TheMainWindowCarriesAnActiveXPMenuAndTheHintComponent)
{
    ASSERT_NE(main->XPMenu, nullptr);
    EXPECT_TRUE(main->XPMenu->Active());
    EXPECT_EQ(FindXPMenu(main.get()), main->XPMenu);
    EXPECT_EQ(main->XPMenu->IconWidth, 24);
    EXPECT_TRUE(main->XPMenu->UseSystemColors());
    EXPECT_TRUE(main->XPMenu->IsTakenOver(main->menuBar()));
    EXPECT_TRUE(main->XPMenu->IsTakenOver(basicMenu()));
    EXPECT_TRUE(main->XPMenu->IsTakenOver(main->PopupMenu1));
    // The picture-button bar holds no plain tool buttons: it keeps its look.
    EXPECT_FALSE(main->XPMenu->IsTakenOver(main->ToolBar1));
    ASSERT_NE(main->VxHint, nullptr);
    EXPECT_EQ(main->VxHint->MaxHintWidth, 200);
}

TEST_F(MainLookTest, ASelectedItemIsFilledAndFramedAndASeparatorIsFourPixelsHigh)
{
    QMenu* menu = basicMenu();
    QAction* first = menu->actions().first();
    first->setEnabled(true);
    const QImage image = selected(menu, first);
    const QRect r = menu->actionGeometry(first);
    const TXPDrawColors c = main->XPMenu->SetGlobalColor(menu);
    // These three points test the selection box. Three pixels inside the right edge lies the fill,
    // the right edge itself is frame, and one pixel below the top, at the same x, is frame too.
    EXPECT_EQ(image.pixelColor(r.right() - 3, r.center().y()), c.selectFill);
    EXPECT_EQ(image.pixelColor(r.right(), r.center().y()), c.selectBorder);
    EXPECT_EQ(image.pixelColor(r.right() - 3, r.top() + 1), c.selectBorder);
    // The icon strip of an unselected item.
    const QRect second = menu->actionGeometry(menu->actions().at(1));
    // Two pixels inside the left edge lies the icon strip; near the right edge lies the plain menu
    // background of an unselected item.
    EXPECT_EQ(image.pixelColor(second.left() + 2, second.center().y()), c.iconBack);
    EXPECT_EQ(image.pixelColor(second.right() - 3, second.center().y()), c.menuBack);

    QAction* separator = nullptr;
    // The loop keeps the last separator in the menu; any separator serves for the height check.
    for (QAction* a : menu->actions())
        if (a->isSeparator())
            separator = a;
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(menu->actionGeometry(separator).height(), 4);
    menu->hide();
}

TEST_F(MainLookTest, ATag999ItemKeepsTheBaseDrawingAndItemsAndMenusAddedLaterAreDrawnXP)
{
    QMenu* menu = basicMenu();
    const TXPDrawColors c = main->XPMenu->SetGlobalColor(menu);
    QAction* kept = menu->addAction(u"保留样式"_s);
    // An item tagged kTagKeepLook is drawn by the base style, so when selected it must not show
    // the XP fill colour.
    SetTag(kept, kTagKeepLook);
    QImage image = selected(menu, kept);
    QRect r = menu->actionGeometry(kept);
    EXPECT_NE(image.pixelColor(r.right() - 3, r.center().y()), c.selectFill);
    menu->hide();

    // This item is added after the window was built, yet it still gets the XP selection fill.
    QAction* later = menu->addAction(u"后加的项"_s);
    image = selected(menu, later);
    r = menu->actionGeometry(later);
    EXPECT_EQ(image.pixelColor(r.right() - 3, r.center().y()), c.selectFill);
    menu->hide();

    // A menu-bar menu, its sub-menu and a free pop-up, all created after start-up, must each be
    // taken over. The pop-up is parented to the window, so it is deleted along with it.
    QMenu* laterMenu = main->menuBar()->addMenu(u"后加菜单"_s);
    QMenu* laterSub = laterMenu->addMenu(u"子菜单"_s);
    auto* popup = new QMenu(main.get());
    popup->addAction(u"弹出"_s);
    popup->popup(QPoint(10, 10));
    EXPECT_TRUE(main->XPMenu->IsTakenOver(laterMenu));
    EXPECT_TRUE(main->XPMenu->IsTakenOver(laterSub));
    EXPECT_TRUE(main->XPMenu->IsTakenOver(popup));
    popup->hide();
}

TEST_F(MainLookTest, DeactivationGivesTheMenusTheirOldStyleBack)
{
    QMenu* menu = basicMenu();
    EXPECT_EQ(menu->style(), main->XPMenu->Style());
    main->XPMenu->SetActive(false);
    EXPECT_EQ(menu->style(), QApplication::style());
    EXPECT_EQ(main->menuBar()->style(), QApplication::style());
    // Once WA_SetStyle is cleared, the menu counts as never given a style of its own, so it
    // follows the application style again.
    EXPECT_FALSE(menu->testAttribute(Qt::WA_SetStyle));
    main->XPMenu->SetActive(true);
    EXPECT_EQ(menu->style(), main->XPMenu->Style());
}

TEST_F(MainLookTest, OnASixteenBitTargetIconsAreNotDimmedAndNoGradientIsDrawn)
{
    QMenu* menu = basicMenu();
    // Gradient is switched on so that its absence on the 16-bit target proves the suppression.
    main->XPMenu->Gradient = true;
    QPixmap icon(16, 16);
    icon.fill(QColor(0, 0, 255));
    {
        // The bottom-left colour is the transparent one.
        QPainter p(&icon);
        p.fillRect(0, 15, 16, 1, Qt::white);
    }
    QStyleOptionMenuItem opt;
    opt.initFrom(menu);
    opt.rect = QRect(0, 0, 160, 24);
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = u"图书分类"_s;
    opt.icon = QIcon(icon);
    opt.state = QStyle::State_Enabled;
    // The same item is drawn into an image of the given format. Both results are then converted to
    // RGB32, so the pixel comparisons run on one format.
    auto draw = [&](QImage::Format format) {
        QImage image(160, 24, format);
        image.fill(Qt::white);
        QPainter p(&image);
        main->XPMenu->Style()->drawControl(QStyle::CE_MenuItem, &opt, &p, menu);
        p.end();
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage deep = draw(QImage::Format_RGB32);
    const QImage shallow = draw(QImage::Format_RGB16);
    // The point (11, 11) falls inside the 16×16 icon. On the RGB32 target it must differ from pure
    // blue, because the icon is dimmed there; on RGB16 it must stay blue.
    const QPoint iconPixel(11, 11);
    EXPECT_NE(deep.pixelColor(iconPixel), QColor(0, 0, 255));      // dimmed
    EXPECT_EQ(shallow.pixelColor(iconPixel), QColor(0, 0, 255));   // as it is
    // With the gradient, the background at y = 2 changes between x = 30 and x = 150. Without it, x
    // = 60 and x = 150 carry the same colour.
    EXPECT_NE(deep.pixelColor(30, 2), deep.pixelColor(150, 2));    // the gradient
    EXPECT_EQ(shallow.pixelColor(60, 2), shallow.pixelColor(150, 2));
}

TEST_F(MainLookTest, TheToolBarsHintsShowInTheFlatWindow)
{
    tVXGifButton* button = nullptr;
    // The loop keeps the last picture button that has a tooltip, because the hint text is compared
    // with that tooltip.
    for (auto* b : main->ToolBar1->findChildren<tVXGifButton*>())
        if (!b->toolTip().isEmpty())
            button = b;
    ASSERT_NE(button, nullptr);
    // The hint is shown directly, at a point 5 pixels inside the button, without waiting for the
    // hover delay.
    main->VxHint->ShowHintFor(button, button->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(main->VxHint->HintWindow()->isVisible());
    EXPECT_EQ(main->VxHint->HintWindow()->Text(), button->toolTip());
    // The hint is cancelled so its window does not stay open after the test.
    main->VxHint->CancelHint();
}
