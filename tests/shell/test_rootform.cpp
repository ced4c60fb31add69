// The root form: InitForm on every show, Esc from the controls that carry the key handler,
// the form font; the message boxes of the shared-routine unit; the program's date text.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uBaseD.h"
#include "uMessages.h"
#include "uPublic.h"

#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// This form counts its InitForm calls and writes the count into the title. Only one of its two
// edits gets the key handler, which lets the Esc tests compare the two.
class TCountingForm : public TFrmBaseD {
public:
    TCountingForm()
    {
        // The form gets a layout here, and the cancel-button test later adds its button through
        // form.layout().
        auto* layout = new QVBoxLayout(this);
        withHandler = new QLineEdit(this);
        withoutHandler = new QLineEdit(this);
        layout->addWidget(withHandler);
        layout->addWidget(withoutHandler);
        AttachKeyHandler(withHandler);
    }
    void InitForm() override
    {
        // The base InitForm runs first, so the form keeps the base behaviour and only adds
        // counting to it.
        TFrmBaseD::InitForm();
        ++inits;
        // The title carries the count, so a test can see which show ran last; the second show
        // gives "第2次".
        setWindowTitle(QStringLiteral("第%1次").arg(inits));
        // The abort test shows that Abort stops InitForm before reachedEnd is set, while the
        // window stays shown.
        if (abortAfterTitle)
            Abort();
        reachedEnd = true;
    }

    QLineEdit* withHandler;
    QLineEdit* withoutHandler;
    int inits = 0;
    bool abortAfterTitle = false;
    bool reachedEnd = false;
};
} // namespace

// Construction does not run InitForm; each show does, including a show after hide.
TEST(RootForm, InitFormRunsOnEveryShow)
{
    TCountingForm form;
    EXPECT_EQ(form.inits, 0);
    form.show();
    EXPECT_EQ(form.inits, 1);
    form.hide();
    form.show();
    EXPECT_EQ(form.inits, 2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("第2次"));
}

// An abort leaves the window visible, keeps the title set before it and never reaches the end of
// InitForm.
TEST(RootForm, AnAbortInInitFormLeavesTheWindowOpen)
{
    TCountingForm form;
    form.abortAfterTitle = true;
    form.show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("第1次"));
    EXPECT_FALSE(form.reachedEnd);
}

// Esc in the edit without the handler does nothing. In the edit with the handler, ordinary keys
// still type, and Esc closes the form with a Rejected result.
TEST(RootForm, EscClosesOnlyFromControlsWithTheKeyHandler)
{
    TCountingForm form;
    ShowActive(form);
    form.withoutHandler->setFocus();
    QTest::keyClick(form.withoutHandler, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(form.withHandler, Qt::Key_A);
    EXPECT_EQ(form.withHandler->text(), QStringLiteral("a"));
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(form.withHandler, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(RootForm, EscClosesAWindowWithoutFocusableControls)
{
    TFrmBaseD form;
    ShowActive(form);
    // With no focused widget, the key goes to the form itself, which must close on Esc.
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST(RootForm, EscPressesTheCancelButtonWhereverTheFocusIs)
{
    TCountingForm form;
    auto* cancel = new QPushButton(QStringLiteral("取消"), &form);
    form.layout()->addWidget(cancel);
    int pressed = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++pressed; });
    // Once a cancel button is set, Esc clicks it even from an edit without the handler. A disabled
    // button is not clicked, so the count stays at 1.
    form.setCancelButton(cancel);
    form.show();
    QTest::keyClick(form.withoutHandler, Qt::Key_Escape);
    EXPECT_EQ(pressed, 1);
    cancel->setEnabled(false);
    QTest::keyClick(form.withoutHandler, Qt::Key_Escape);
    EXPECT_EQ(pressed, 1);
}

// Forms use 9-point 宋体. Its substitutes name installed CJK fonts so the family resolves to a real
// font.
TEST(RootForm, UsesSongTiNinePointMappedToAnInstalledCjkFont)
{
    TCountingForm form;
    EXPECT_EQ(form.font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(form.font().pointSize(), 9);
    const QStringList subs = QFont::substitutes(QStringLiteral("宋体"));
    EXPECT_TRUE(subs.contains(QStringLiteral("WenQuanYi Zen Hei"), Qt::CaseInsensitive))
        << subs.join(u',').toStdString();
    EXPECT_TRUE(subs.contains(QStringLiteral("Noto Sans CJK SC"), Qt::CaseInsensitive));
}

TEST(MessageBoxes, InformationAndExitQuestionLookAsTheProgramShowsThem)
{
    // The scripted seam records each box instead of showing it and answers from its answers list
    // in order.
    TScriptedSeam seam;
    ShowInfo(QStringLiteral("读者已停借！"));
    ASSERT_EQ(seam.shown.size(), 1);
    const TMsgBox info = seam.shown[0];
    EXPECT_EQ(info.text, QStringLiteral("读者已停借！"));
    EXPECT_EQ(info.caption, QStringLiteral("信息"));
    EXPECT_EQ(info.icon, TMsgIcon::Information);
    EXPECT_EQ(info.buttons, unsigned(mbOk));

    seam.answers = {mbYes};
    EXPECT_TRUE(ConfirmExitUnsaved());
    EXPECT_FALSE(ConfirmExitUnsaved());   // the script ran out: Enter, the default answer
    const TMsgBox q = seam.shown.last();
    EXPECT_EQ(q.text, QStringLiteral("数据未存盘，是否退出？"));
    EXPECT_EQ(q.caption, QStringLiteral("提示！"));
    EXPECT_EQ(q.icon, TMsgIcon::Question);
    EXPECT_EQ(q.buttons, unsigned(mbYes | mbNo));
    EXPECT_EQ(q.defaultButton, mbNo);
}

// What a rule decided is said as the program's boxes say it: a notice, a warning and a refusal
// in the information box, a question with its caption, buttons and default; the answer gives
// the consent the rule is called again with.
TEST(MessageBoxes, ADecisionIsSaidInTheBoxOfItsKind)
{
    struct Case {
        const char* what;
        TDecision decision;
        TMsgButton answer;    // mbNone: the default, what Enter answers
        TMsgIcon icon;
        QString caption;
        unsigned buttons;
        TMsgButton defaultButton;
        unsigned consent;
    };
    // This question's Yes gives consent 4. Setting defaultYes to false makes No the default, so
    // Enter gives onNo, which is 8.
    TDecision noByDefault = TDecision::question(QStringLiteral("是否删除？"), QStringLiteral("提示！"), 4);
    noByDefault.defaultYes = false;
    noByDefault.onNo = 8;
    const Case cases[] = {
        {"notice", TDecision::notice(QStringLiteral("罚款成功!")), mbNone, TMsgIcon::Information, QStringLiteral("信息"), mbOk, mbOk, 0},
        {"warning", TDecision::warning(QStringLiteral("此书照常归还!")), mbNone, TMsgIcon::Information, QStringLiteral("信息"), mbOk,
         mbOk, 0},
        {"refusal", TDecision::refusal(QStringLiteral("不能借出!")), mbNone, TMsgIcon::Information, QStringLiteral("信息"), mbOk, mbOk,
         0},
        {"yes", TDecision::question(QStringLiteral("是否预约？"), QStringLiteral("确认"), 1), mbYes, TMsgIcon::Question,
         QStringLiteral("确认"), mbYes | mbNo, mbYes, 1},
        {"no", TDecision::question(QStringLiteral("是否预约？"), QStringLiteral("确认"), 1), mbNo, TMsgIcon::Question,
         QStringLiteral("确认"), mbYes | mbNo, mbYes, 0},
        {"OK", TDecision::question(QStringLiteral("是否再借？"), QStringLiteral("提示！"), 2, true), mbOk, TMsgIcon::Question,
         QStringLiteral("提示！"), mbOk | mbCancel, mbOk, 2},
        {"cancel", TDecision::question(QStringLiteral("是否再借？"), QStringLiteral("提示！"), 2, true), mbCancel, TMsgIcon::Question,
         QStringLiteral("提示！"), mbOk | mbCancel, mbOk, 0},
        {"Enter on No", noByDefault, mbNone, TMsgIcon::Question, QStringLiteral("提示！"), mbYes | mbNo, mbNo, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedSeam seam;
        if (c.answer != mbNone)
            seam.answers = {c.answer};
        // SayDecision returns the consent for the answer. Yes or OK gives the question's value (1
        // or 2), No or Cancel gives 0, and Enter on the last case gives 8.
        EXPECT_EQ(SayDecision(c.decision), c.consent);
        ASSERT_EQ(seam.shown.size(), 1);
        EXPECT_EQ(seam.shown[0].text, c.decision.text);
        EXPECT_EQ(seam.shown[0].icon, c.icon);
        EXPECT_EQ(seam.shown[0].caption, c.caption);
        EXPECT_EQ(seam.shown[0].buttons, c.buttons);
        EXPECT_EQ(seam.shown[0].defaultButton, c.defaultButton);
    }
    TScriptedSeam seam;
    // An empty decision shows nothing and gives consent 0.
    EXPECT_EQ(SayDecision(TDecision()), 0u);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST(MessageBoxes, EnterOnTheRealExitQuestionAnswersNo)
{
    // The widget seam's own box, answered by a key as an operator would.
    SetMsgSeam(nullptr);
    QString caption;
    TModalScript script;
    script.then<QMessageBox>([&](QMessageBox* box) {
        caption = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Return on the real box picks its default, No, so the exit is refused.
    EXPECT_FALSE(ConfirmExitUnsaved());
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(caption, QStringLiteral("提示！"));
}

// SetupDateFormat makes Chinese the default locale. DateText pads the year to four digits, so year
// 987 gives "0987-12-31", and an invalid date gives empty text.
TEST(Dates, TheProgramWritesDatesAsYearMonthDay)
{
    SetupDateFormat();
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(DateText(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(DateText(QDate(987, 12, 31)), QStringLiteral("0987-12-31"));
    EXPECT_EQ(DateText(QDate()), QString());
}

TEST(Dates, TheComputerDateCanBeFixed)
{
    // A fixed date is returned as given, even 29 February. Passing an invalid date lifts the fix,
    // and ComputerDate is valid again.
    SetComputerDate(QDate(2024, 2, 29));
    EXPECT_EQ(ComputerDate(), QDate(2024, 2, 29));
    SetComputerDate({});
    EXPECT_TRUE(ComputerDate().isValid());
}
