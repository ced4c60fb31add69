/*
 * Checks TVXComboBox keyboard and IME handling, its focus colour, its frame lines and item images,
 * plus a refused style change on TVXDBComboBox. The fixture places a line edit after the combo so
 * the effect of Enter's focus move can be observed. It fills the combo with three items and
 * focuses it.
 */
#include "GuiScript.h"
#include "uVXColors.h"
#include "uVXDBComboBoxs.h"
#include "LookShots.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
struct TComboFixture {
    QWidget form;
    TVXComboBox* combo = new TVXComboBox(&form);
    QLineEdit* next = new QLineEdit(&form);

    explicit TComboFixture(TComboBoxStyle style)
    {
        form.resize(300, 200);
        combo->setGeometry(10, 10, 150, 24);
        next->setGeometry(10, 50, 150, 22);
        combo->SetStyle(style);
        combo->addItems({u"图书"_s, u"期刊"_s, u"报纸"_s});
        ShowActive(form);
        combo->setFocus();
    }
    // Styles with an editor take keys through their line edit; the others take them on the combo
    // itself.
    QWidget* keys() { return combo->lineEdit() ? static_cast<QWidget*>(combo->lineEdit()) : combo; }
};
} // namespace

// For each style, keypad plus opens the list and a second keypad plus on the open view closes it.
// With csDropDown, typing "a+b" leaves "ab", and an IME commit loses its plus as well.
TEST(VXComboBox, KeypadPlusTogglesTheListAndPlusIsNeverTyped)
{
    for (TComboBoxStyle style : {csDropDown, csDropDownList, csOwnerDrawFixed}) {
        SCOPED_TRACE(int(style));
        TComboFixture f(style);
        QTest::keyClick(f.keys(), Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_TRUE(f.combo->view()->isVisible());
        QTest::keyClick(f.combo->view(), Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_FALSE(f.combo->view()->isVisible());
        EXPECT_FALSE(f.combo->DroppedDown());
        if (style == csDropDown) {
            f.combo->lineEdit()->clear();
            QTest::keyClicks(f.combo->lineEdit(), u"a+b"_s);
            QInputMethodEvent commit;
            commit.setCommitString(u"书+"_s);
            QApplication::sendEvent(f.combo->lineEdit(), &commit);
            EXPECT_EQ(f.combo->currentText(), u"ab书"_s);
        }
        EXPECT_EQ(f.combo->currentText().contains(u'+'), false);
    }
}

// Enter with text that is not in the list moves focus on to the next edit. The list is not
// dropped, the count stays 3 and the typed text remains.
TEST(VXComboBox, EnterMovesOnWithoutDroppingOrAddingAnItem)
{
    TComboFixture f(csDropDown);
    f.combo->lineEdit()->setText(u"新类"_s);
    QTest::keyClick(f.combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(f.next->hasFocus());
    EXPECT_FALSE(f.combo->view()->isVisible());
    EXPECT_EQ(f.combo->count(), 3) << "no item added";
    EXPECT_EQ(f.combo->currentText(), u"新类"_s);

    f.combo->setFocus();
    // With a preedit composition open, Enter stays in the edit instead of moving focus.
    QInputMethodEvent preedit(u"shu"_s, {});
    QApplication::sendEvent(f.combo->lineEdit(), &preedit);
    QTest::keyClick(f.combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(f.combo->lineEdit()->hasFocus()) << "Enter belongs to the open composition";
    // imClose switches off input-method handling on the line edit.
    f.combo->SetImeMode(imClose);
    EXPECT_FALSE(f.combo->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST(VXComboBox, FocusColourAndFrameLines)
{
    TComboFixture f(csDropDownList);
    // The focused combo paints clInfoBk, and it goes back to clWindow once focus leaves.
    EXPECT_EQ(f.combo->Color(), clInfoBk);
    f.next->setFocus();
    EXPECT_EQ(f.combo->Color(), clWindow);

    f.combo->SetFrameStyle(fsBottom | fsTop);
    f.combo->SetLineColor(clRed);
    // Samples at x = 30 on the bottom and top rows, where the lines would be, and on the left edge
    // halfway down.
    QImage shot = f.combo->grab().toImage();
    // While Ctl3D is on, the chosen frame lines are not drawn at all.
    EXPECT_NE(shot.pixelColor(30, shot.height() - 1), clRed) << "Ctl3D on: no lines";
    f.combo->SetCtl3D(false);
    shot = f.combo->grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, shot.height() - 1), clRed);
    EXPECT_EQ(shot.pixelColor(30, 0), clRed);
    EXPECT_NE(shot.pixelColor(0, shot.height() / 2), clRed) << "no left line";
    SaveLook(f.form, u"combo.png"_s);
}

// Items without their own image index use image 0. Pixel (3, row middle) falls inside the 8x8
// image of each 20 px row, so all three rows show green.
TEST(VXComboBox, ImagesBeforeItemsDefaultToImageZero)
{
    TComboFixture f(csOwnerDrawFixed);
    QPixmap green(8, 8);
    green.fill(Qt::green);
    QPixmap blue(8, 8);
    blue.fill(Qt::blue);
    f.combo->SetImageList({green, blue});
    QImage canvas(120, 20 * 3, QImage::Format_RGB32);
    QPainter p(&canvas);
    for (int i = 0; i < 3; ++i)
        f.combo->DrawItem(p, i, QRect(0, i * 20, 120, 20), false);
    p.end();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(canvas.pixelColor(3, i * 20 + 10), QColor(Qt::green)) << i;
    EXPECT_EQ(f.combo->ImageIndex(2), 0);
    // Item 1 now points at image 1, and its redrawn row shows blue at y = 30.
    f.combo->SetImageIndex(1, 1);
    QPainter again(&canvas);
    f.combo->DrawItem(again, 1, QRect(0, 20, 120, 20), false);
    again.end();
    EXPECT_EQ(canvas.pixelColor(3, 30), QColor(Qt::blue));
    f.combo->setCurrentIndex(1);
    SaveLook(f.form, u"combo-images.png"_s);
}

// With a fixed data source, asking for csSimple throws EDatabaseError and the style stays
// csOwnerDrawFixed.
TEST(VXDBComboBox, SimpleStyleIsRefusedOnAFixedSource)
{
    TVXDBComboBox combo;
    combo.DataSourceFixed = true;
    try {
        combo.SetStyle(csSimple);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), u"不能替换！！"_s);
    }
    EXPECT_EQ(combo.Style(), csOwnerDrawFixed);
}
