/*
 * Checks the message dialog in three ways: MsgDlgLayout's geometry under fixed fake metrics,
 * TVXMsgdlg's modal Execute answers for Enter, Esc, clicks and closing, and the box helpers that
 * either go through TScriptedSeam or, without one, show the real dialog. A test that runs a modal
 * dialog arms WhenShown before calling Execute. Its zero-delay timer fires inside the dialog's own
 * event loop, acts on the dialog, and rejects it if it is still open, so Execute returns. The seam
 * tests read back seam.shown, one record per box shown, and take answers in order from
 * seam.answers.
 */
#include "ScriptedSeam.h"
#include "uVxMsgDlg.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Ten pixels a character, twelve a line, a screen 1000 pixels wide.
TMsgDlgMetrics FakeMetrics(bool icon)
{
    // With these metrics "Hello" measures 50 by 12. A 1000-pixel line wrapped at width 574 takes
    // ceil(1000 / 574) = 2 lines, which is 24 pixels.
    TMsgDlgMetrics m;
    m.textWidth = [](const QString& t) { return int(t.size()) * 10; };
    m.lineHeight = 12;
    m.wrappedHeight = [](const QString& t, int width) { return int(std::ceil(t.size() * 10.0 / width)) * 12; };
    // Without an icon, iconSize stays default-constructed; the layout test then expects an empty
    // imageRect.
    if (icon)
        m.iconSize = QSize(32, 32);
    m.screenWidth = 1000;
    return m;
}

// Runs action on the dialog as soon as it is shown modally; rejects it should the action
// not close it.
void WhenShown(const std::function<void(QDialog*)>& action)
{
    // With zero delay the timer fires once an event loop runs, and that loop is the modal one
    // inside Execute, so the dialog is already the active modal widget.
    QTimer::singleShot(0, [action] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT here returns only from this lambda, skipping both the action and the
        // reject.
        ASSERT_NE(dlg, nullptr);
        action(dlg);
        // Rejecting an action's leftover dialog lets Execute return instead of blocking the test.
        if (dlg->isVisible())
            dlg->reject();
    });
}

QPushButton* Button(QDialog* dlg, int i)
{
    // Buttons are found by object name, btn0, btn1 and so on, counted from 0; the result is null
    // when no button has that index.
    return dlg->findChild<QPushButton*>(QStringLiteral("btn%1").arg(i));
}
} // namespace

TEST(MsgDlgLayout, SizesTheDialogToItsTextAndButtons)
{
    struct Case {
        const char* what;
        QStringList message;
        QStringList buttons;
        bool icon;
        QSize form;
        QRect label;
        QStringList captions;
        int firstButtonLeft;
        bool wrap;
    };
    const QString ok = QStringLiteral("确定");
    const QString longLine(100, u'x');
    // Button rows are checked below as 80 by 25 rectangles, 85 apart and 60 pixels above the
    // form's bottom. For example, three buttons from x 8 end at 8 + 2*85 + 80 = 258 in a 271-wide
    // form, the same 13-pixel margin as one button's 88 in 101. In the wrapping case, 100
    // characters make 1000 pixels, above 60% of the 1000-pixel screen, so the form is 600 wide and
    // its single button sits at 8 + (600 - 101) / 2 = 257.
    const Case cases[] = {
        {"one line, no buttons", {u"Hello"_s}, {}, false, {101, 112}, {8, 8, 50, 12}, {ok}, 8, false},
        {"with an icon the text moves right and the button centres", {u"Hello"_s}, {u"好"_s}, true, {120, 132},
         {52, 8, 50, 12}, {u"好"_s}, 17, false},
        {"only trailing empty captions go", {u"a"_s, u"bb"_s}, {u"是"_s, u""_s, u"否"_s, u""_s}, false, {271, 124},
         {8, 8, 20, 24}, {u"是"_s, u""_s, u"否"_s}, 8, false},
        {"only empty captions give one OK button", {u"abc"_s}, {u""_s, u""_s}, false, {101, 112}, {8, 8, 30, 12},
         {ok}, 8, false},
        {"a line wider than 60% of the screen wraps", {longLine}, {u"好"_s}, false, {600, 124}, {8, 8, 574, 24},
         {u"好"_s}, 8 + (600 - 101) / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets fresh metrics, and only the icon flag differs between them.
        const TMsgDlgLayout l = MsgDlgLayout(c.message, c.buttons, FakeMetrics(c.icon));
        EXPECT_EQ(l.formSize, c.form);
        EXPECT_EQ(l.labelRect, c.label);
        EXPECT_EQ(l.wordWrap, c.wrap);
        EXPECT_EQ(l.buttonCaptions, c.captions);
        ASSERT_EQ(l.buttonRects.size(), c.captions.size());
        for (int i = 0; i < l.buttonRects.size(); ++i)
            EXPECT_EQ(l.buttonRects[i], QRect(c.firstButtonLeft + i * 85, l.formSize.height() - 60, 80, 25));
        EXPECT_EQ(l.imageRect.isEmpty(), !c.icon);
    }
}

TEST(MsgDlg, AnswersThePressedButtonAndCancelledWhenClosedWithout)
{
    TVXMsgdlg dlg;
    // Result is 0 before any Execute.
    EXPECT_EQ(dlg.Result(), 0);
    dlg.Message = QStringList{QStringLiteral("是否继续？")};
    // A null middle caption still makes a button, btn1, with empty text.
    dlg.Buttons = QStringList{QStringLiteral("是"), QString(), QStringLiteral("否")};
    dlg.Default = 1;

    WhenShown([](QDialog* form) {
        ASSERT_NE(Button(form, 2), nullptr);
        EXPECT_EQ(Button(form, 1)->text(), QString());
        QTest::keyClick(form, Qt::Key_Return);   // the default button: the blank middle one
    });
    EXPECT_EQ(dlg.Execute(), 1);
    // Once Execute returns, no form is left behind.
    EXPECT_EQ(dlg.Form(), nullptr);

    // Esc after an answered dialog: no answer, not the previous one.
    WhenShown([](QDialog* form) { QTest::keyClick(form, Qt::Key_Escape); });
    // Esc rejects the dialog, and the answer is Cancelled rather than the 1 kept from the previous
    // run.
    EXPECT_EQ(dlg.Execute(), TVXMsgdlg::Cancelled);

    WhenShown([](QDialog* form) { Button(form, 2)->click(); });
    EXPECT_EQ(dlg.Execute(), 2);
    WhenShown([](QDialog* form) { form->close(); });
    // Closing the window without a button also gives Cancelled, and Result keeps that value after
    // Execute.
    EXPECT_EQ(dlg.Execute(), TVXMsgdlg::Cancelled);
    EXPECT_EQ(dlg.Result(), TVXMsgdlg::Cancelled);
}

TEST(MsgDlg, ADefaultOutsideTheButtonsLeavesEnterOnTheFirst)
{
    TVXMsgdlg dlg;
    dlg.Buttons = QStringList{QStringLiteral("甲"), QStringLiteral("乙")};
    // Default 5 is past the two buttons, so Enter on btn0 answers 0.
    dlg.Default = 5;
    WhenShown([](QDialog* form) { QTest::keyClick(Button(form, 0), Qt::Key_Return); });
    EXPECT_EQ(dlg.Execute(), 0);
}

TEST(MsgDlgHelpers, QuestionsAndInformationGoThroughTheSeam)
{
    // While the seam exists, boxes are recorded in seam.shown rather than shown on screen.
    TScriptedSeam seam;
    // AskYesNo with an empty caption is expected to take this display name as its caption.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("鸿川图书馆管理系统"));

    ShowInfoBox(icInformation, QStringLiteral("提示"), QStringLiteral("列不能离开"));
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(seam.shown[0].text, QStringLiteral("列不能离开"));
    EXPECT_EQ(seam.shown[0].icon, TMsgIcon::Information);
    EXPECT_EQ(seam.shown[0].buttons, unsigned(mbOk));

    // Answers are consumed in order: mbOk for the first ConfirmBox and mbCancel for the second.
    seam.answers = {mbOk, mbCancel};
    // Type 1 makes OK the default button and type 2 makes Cancel the default; both types show OK
    // and Cancel.
    EXPECT_TRUE(ConfirmBox(QStringLiteral("询问"), QStringLiteral("您是否确定删除?"), 1));
    EXPECT_FALSE(ConfirmBox(QStringLiteral("询问"), QStringLiteral("您是否确定删除?"), 2));
    EXPECT_EQ(seam.shown[1].defaultButton, mbOk);
    EXPECT_EQ(seam.shown[2].defaultButton, mbCancel);
    EXPECT_EQ(seam.shown[2].buttons, unsigned(mbOk | mbCancel));
    EXPECT_EQ(seam.shown[2].caption, QStringLiteral("询问"));
    // Another type shows nothing.
    EXPECT_FALSE(ConfirmBox(QStringLiteral("询问"), QStringLiteral("x"), 3));
    // Type 3 showed no box, so the count stays at the info box plus the two confirms.
    EXPECT_EQ(seam.shown.size(), 3);

    TVXMsgdlg dlg;
    seam.answers = {mbYes};
    // Type 2 here makes No the default.
    EXPECT_EQ(dlg.AskYesNo(QStringLiteral("继续？"), QString(), 2), mbYes);
    EXPECT_EQ(seam.shown.last().caption, QStringLiteral("鸿川图书馆管理系统"));
    EXPECT_EQ(seam.shown.last().defaultButton, mbNo);
    dlg.ShowErrorBox(QStringLiteral("出错"), QStringLiteral("错误"));
    EXPECT_EQ(seam.shown.last().icon, TMsgIcon::Error);
}

TEST(MsgDlgHelpers, TextAndFontMeasures)
{
    // What holds whatever font the machine has: a surrogate pair is measured as the one
    // character it is, widths add up along a text, a lone half of a pair is measured rather
    // than dropped, and a line is taller than the font's own height.
    const QFontMetrics fm(QApplication::font());
    // A single code point outside the basic plane, held as two UTF-16 units.
    const QString pair = QString::fromUcs4(U"\U0001F4D6");
    EXPECT_EQ(TextWidthDBCS(fm, QString()), 0);
    EXPECT_EQ(TextWidthDBCS(fm, pair), fm.horizontalAdvance(pair));
    const QString book = QStringLiteral("书");
    const QString latin = QStringLiteral("a");
    EXPECT_GT(TextWidthDBCS(fm, book), 0);
    EXPECT_EQ(TextWidthDBCS(fm, book + latin + pair), TextWidthDBCS(fm, book) + TextWidthDBCS(fm, latin) + TextWidthDBCS(fm, pair));
    // 0xD83D is a high surrogate with no low half after it.
    EXPECT_GT(TextWidthDBCS(fm, book + latin + QChar(0xD83D)), TextWidthDBCS(fm, book + latin));
    EXPECT_GT(FontLineHeight(QApplication::font()), fm.height());
    // QRect(3, 4, 10, 20) has right() 12 and bottom() 23, so results of 10 and 20 show that these
    // helpers give sizes, not far edges.
    EXPECT_EQ(RectWidth(QRect(3, 4, 10, 20)), 10);
    EXPECT_EQ(RectHeight(QRect(3, 4, 10, 20)), 20);
    quint16 a = 1, b = 2;
    SwapWord(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(MsgDlgHelpers, WithoutAScriptedSeamTheInformationBoxIsTheLibraryDialog)
{
    bool seen = false;
    WhenShown([&seen](QDialog* form) {
        seen = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("提示"));
        // The \r\n in the message shows as a single \n in the label.
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("第一行\n第二行"));
        EXPECT_NE(form->findChild<QLabel*>(QStringLiteral("image")), nullptr);
        EXPECT_EQ(Button(form, 0)->text(), QStringLiteral("确定"));
        // There is only one button, the OK that the info box uses.
        EXPECT_EQ(Button(form, 1), nullptr);
        QTest::keyClick(form, Qt::Key_Return);
    });
    // icWarning gives the dialog an image label next to the text.
    ShowInfoBox(icWarning, QStringLiteral("提示"), QStringLiteral("第一行\r\n第二行"));
    EXPECT_TRUE(seen);
}
