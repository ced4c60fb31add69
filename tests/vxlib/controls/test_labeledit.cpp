/*
 * Drives the VX data-aware controls as real widgets and checks their geometry, events and data
 * flow. The label-edit test checks that a caption label follows its control's position, state and
 * parent. The wizard-tree test sends clicks through the OnChanging veto and the OnChange
 * notification. The DBEdit tests bind an edit to an in-memory table through a TDataSource, then
 * follow key presses and input-method commits back into the field. Where geometry, focus or
 * painting is checked, ShowActive runs first.
 */
#include "GuiScript.h"
#include "LookShots.h"
#include "uVXColors.h"
#include "uVXLabelEdit.h"
#include "uVXWizardTree.h"

#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(LabelEdit, TheLabelSitsLeftOfTheControlAndFollowsIt)
{
    QWidget form;
    form.resize(300, 200);
    auto* edit = new tVXDBLabelEdit(&form);
    auto* combo = new TVXDBLabelComboBox(&form);
    edit->SetLabelCaption(u"读者"_s);
    combo->SetLabelCaption(u"性别"_s);
    ShowActive(form);
    // Both control kinds go through the same checks. Each pass sets the label to 40 wide before
    // moving the control, so the label's left edge is 100 - 40 = 60 and its top sits 2 below the
    // control's 50.
    for (QWidget* control : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo)}) {
        QLabel* label = control == edit ? edit->EditLabel() : combo->EditLabel();
        ASSERT_NE(label, nullptr);
        label->resize(40, label->height());
        control->setGeometry(100, 50, 120, 22);
        EXPECT_EQ(label->pos(), QPoint(60, 52));
        EXPECT_EQ(label->height(), control->height());
        EXPECT_EQ(label->buddy(), control);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), clGreen);
        // The label mirrors the control's enabled state and visibility. Each change is undone
        // before the next, so the control ends the pass as it began.
        control->setEnabled(false);
        EXPECT_FALSE(label->isEnabled());
        control->setEnabled(true);
        control->hide();
        EXPECT_FALSE(label->isVisible());
        control->show();
        EXPECT_TRUE(label->isVisible());
    }
    // A longer caption widens the label, which grows to the left: its right edge plus one still
    // equals the control's x.
    edit->SetLabelCaption(u"读者证号码"_s);
    EXPECT_EQ(edit->EditLabel()->geometry().right() + 1, edit->x()) << "the right edge stays on the control";
    edit->setGeometry(150, 100, 120, 22);
    combo->setGeometry(150, 130, 120, 22);
    SaveLook(form, u"labeledit.png"_s);

    // Reparenting the control also moves its label to the new parent.
    QWidget other;
    edit->setParent(&other);
    EXPECT_EQ(edit->EditLabel()->parentWidget(), &other);
    // Once the label is deleted, the edit still answers LabelColor with its default and ignores a
    // new caption, so LabelCaption comes back empty.
    delete edit->EditLabel();
    EXPECT_EQ(edit->LabelColor(), clGreen) << "without a label";
    edit->SetLabelCaption(u"无"_s);
    EXPECT_EQ(edit->LabelCaption(), QString());
    delete edit;
}

TEST(WizardTree, ClicksSelectStepsUnlessRefused)
{
    QWidget form;
    form.resize(200, 200);
    auto* tree = new TVXWizardTree(&form);
    ShowActive(form);
    SaveLook(*tree, u"wizard.png"_s);
    ASSERT_TRUE(tree->StepRect(3).isValid());
    EXPECT_EQ(tree->StepRect(0).left(), tree->StepRect(3).left()) << "first and last on the left";
    EXPECT_GT(tree->StepRect(1).left(), tree->StepRect(0).left()) << "the pages indented";

    // asked and changes are never reset, so the asks and changes columns of the case table are
    // running totals across the clicks.
    QList<int> asked;
    int changes = 0;
    bool allow = false;
    // OnChanging receives the step being moved to and can refuse it through ok. OnChange fires
    // only after a move that was allowed.
    tree->OnChanging = [&](QObject*, int step, bool& ok) {
        asked << step;
        ok = allow;
    };
    tree->OnChange = [&](QObject*) { ++changes; };
    struct Case {
        const char* what;
        QPoint at;
        bool allowed;
        int index;
        int asks;
        int changes;
    };
    // Clicking the selected step or empty space reaches neither handler. The refused click on step
    // 2 asks once and keeps index 0. The allowed click asks again and selects 2.
    const Case cases[] = {
        {"the selected step raises nothing", tree->StepRect(0).center(), true, 0, 0, 0},
        {"outside every step", QPoint(tree->width() - 2, tree->height() - 2), true, 0, 0, 0},
        {"a refused change", tree->StepRect(2).center(), false, 0, 1, 0},
        {"an allowed change", tree->StepRect(2).center(), true, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        allow = c.allowed;
        QTest::mouseClick(tree, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(tree->ItemIndex(), c.index);
        EXPECT_EQ(asked.size(), c.asks);
        EXPECT_EQ(changes, c.changes);
    }
    // StepRect(3) is the last step, so 4 is out of range and leaves the selection at 2. -1 clears
    // the selection, while -2 is ignored.
    tree->SetItemIndex(4);
    EXPECT_EQ(tree->ItemIndex(), 2) << "one past the last is ignored";
    tree->SetItemIndex(-1);
    EXPECT_EQ(tree->ItemIndex(), -1);
    tree->SetItemIndex(-2);
    EXPECT_EQ(tree->ItemIndex(), -1);
}

#include "uVXTools.h"
#include "uVXDatePad.h"
#include "uVxMemTable.h"

TEST(DBEdit, TakesTheStringFieldsSizeAndOpensTheFieldPicker)
{
    TVxMemTable table;
    // Name is a 6-character string field and Code a 12-character one. The edit copies the bound
    // field's size into maxLength and reads it again whenever the field changes.
    table.FieldDefs().Add(u"Name"_s, ftString, 6);
    table.FieldDefs().Add(u"Code"_s, ftString, 12);
    table.Open();
    table.Append();
    table.FieldByName(u"Name"_s)->SetValue(u"甲"_s);
    table.Post();
    TDataSource source(&table);
    QWidget form;
    auto* edit = new TVXDBEDIT(&form);
    // next only takes focus later, which makes the edit store its text in the field.
    auto* next = new QLineEdit(&form);
    next->move(0, 40);
    edit->SetDataSource(&source);
    edit->SetDataField(u"Name"_s);
    EXPECT_EQ(edit->maxLength(), 6);
    edit->SetDataField(u"Code"_s);
    EXPECT_EQ(edit->maxLength(), 12) << "the size follows the field";
    edit->SetDataField(u"Name"_s);
    ShowActive(form);

    // VXTools() is shared by all controls, so its value is copied first and assigned back once the
    // picker hook has been checked.
    const TVXTools saved = VXTools();
    QWidget* picked = nullptr;
    VXTools().ShowFieldPicker = [&](QWidget* control) { picked = control; };
    // ButtonClick reaches the picker only while the edit's button is visible, so this first call
    // leaves picked null.
    edit->ButtonClick();
    EXPECT_EQ(picked, nullptr) << "a text edit without a button";
    edit->Button().SetGlyph(EditButtonGlyph(u"VXFINDBMP"_s));
    edit->Button().SetVisible(true);
    edit->ButtonClick();
    EXPECT_EQ(picked, edit);
    VXTools() = saved;

    // The cursor goes to the end, so the typed z and its backspace act after the stored text.
    // Typing a character is enough to put the table into dsEdit.
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, u"z"_s);
    EXPECT_EQ(table.State(), dsEdit) << "a typed character edits";
    QTest::keyClick(edit, Qt::Key_Backspace);
    // An input-method commit inserts its string like typed text. Moving focus to next stores the
    // edit's text in the field, and Post writes it, giving 甲乙丙.
    QInputMethodEvent commit;
    commit.setCommitString(u"乙丙"_s);
    QApplication::sendEvent(edit, &commit);
    next->setFocus();
    table.Post();
    EXPECT_EQ(table.FieldByName(u"Name"_s)->AsString(), u"甲乙丙"_s);
}

TEST(TransControl, FillsWithItsColourOrShowsTheParentsBackground)
{
    QWidget form;
    form.resize(120, 80);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, clDeskBlue);
    form.setPalette(pal);
    // autoFillBackground makes the form paint clDeskBlue, which the calendar must show once it is
    // transparent. The same pixel, 3 in from the bottom-right corner, is read before and after.
    form.setAutoFillBackground(true);
    TVXCalendar* cal = new TVXCalendar(&form);
    cal->SetOptions(coShowPopups);
    cal->SetBevel(bvNone);
    cal->move(0, 0);
    ShowActive(form);
    QImage shot = cal->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), clBtnFace);
    cal->SetTransparent(true);
    shot = cal->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), clDeskBlue) << "the parent's background";
}

TEST(Calendar, MonthMenuSetsTheMonth)
{
    QWidget form;
    form.resize(200, 200);
    auto* cal = new TVXCalendar(&form);
    // Index 6 of the month menu keeps day 14 and year 2021 and gives 14 July 2021. The menu is
    // hidden by hand after the trigger.
    cal->Date().SetDate(QDate(2021, 2, 14));
    ShowActive(form);
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->MonthRect().center());
    // MonthPopup() returns the one popup that a click on the calendar's month rectangle opens.
    TVxMonthPopup& menu = MonthPopup();
    ASSERT_TRUE(menu.isVisible());
    ASSERT_EQ(menu.actions().size(), 12);
    EXPECT_EQ(menu.actions().at(11)->text(), u"十二月"_s);
    menu.actions().at(6)->trigger();
    menu.hide();
    EXPECT_EQ(cal->Date().AsDate(), QDate(2021, 7, 14));
    EXPECT_EQ(cal->TitleText(), u" 七月, 2021 "_s);
}

TEST(DBEdit, AFreedSourceLeavesTheEditEmpty)
{
    TVxMemTable table;
    table.FieldDefs().Add(u"Name"_s, ftString, 6);
    table.Open();
    table.Append();
    table.FieldByName(u"Name"_s)->SetValue(u"甲"_s);
    table.Post();
    auto source = std::make_unique<TDataSource>(&table);
    TVXDBEDIT edit;
    edit.SetDataSource(source.get());
    edit.SetDataField(u"Name"_s);
    EXPECT_EQ(edit.text(), u"甲"_s);
    // Destroying the data source clears the edit's text and its DataSource pointer, instead of
    // leaving the edit pointing at the freed source.
    source.reset();
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(edit.DataSource(), nullptr);
}
