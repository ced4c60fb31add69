// Errors raised while the operator works: the root form's guard around its events, filters, key
// handler and guarded signals, and the application's last-resort catch. Each ends in the error
// box with the window left as it was; a silent abort shows nothing.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uBaseD.h"
#include "uDataSet.h"
#include "uDbEngine.h"
#include "uPublic.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// What a handler throws.
enum class TFault { None, Abort, Engine, Dataset, Other };

void raiseFault(TFault fault)
{
    switch (fault) {
    case TFault::None: return;
    case TFault::Abort: throw EAbort();
    case TFault::Engine: throw EDbError(QStringLiteral("no such table: Bookinfo"));
    case TFault::Dataset: throw EDatabaseError(QStringLiteral("字段 Code 不存在"));
    case TFault::Other: break;
    }
    throw std::runtime_error("connection lost");
}

struct TFaultCase {
    TFault fault;
    const char* box;   // the error box's text; null: no box
};
const TFaultCase kFaults[] = {
    {TFault::Abort, nullptr},
    {TFault::Engine, "no such table: Bookinfo"},
    {TFault::Dataset, "字段 Code 不存在"},
    {TFault::Other, "connection lost"},
};

QStringList expectedBoxes(const TFaultCase& c)
{
    return c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList();
}

// A window whose handlers fail as told.
class TFaultyForm : public TFrmBaseD {
public:
    TFaultyForm()
    {
        Edit = new QLineEdit(this);
        Edit->setText(QStringLiteral("B1"));
        Button = new QPushButton(QStringLiteral("保存"), this);
        Button->setAutoDefault(false);
        Typed = new QLineEdit(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Edit);
        layout->addWidget(Typed);
        layout->addWidget(Button);
        AttachKeyHandler(Edit);
        Typed->installEventFilter(this);
        ConnectGuarded(Button, &QPushButton::clicked, &TFaultyForm::ButtonClick);
        // A handler that takes the signal's argument, and one that takes none.
        ConnectGuarded(Typed, &QLineEdit::textEdited, &TFaultyForm::TypedEdited);
        ConnectGuarded(Typed, &QLineEdit::returnPressed, [this] { raiseFault(fault); });
    }

    void InitForm() override
    {
        TFrmBaseD::InitForm();
        ++shown;
        if (failShow)
            raiseFault(fault);
    }
    bool FormKeyDown(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F5)
            raiseFault(fault);
        return TFrmBaseD::FormKeyDown(event);
    }
    bool CloseQuery() override
    {
        raiseFault(fault);
        return true;
    }
    void ButtonClick()
    {
        ++clicks;
        raiseFault(fault);
    }
    void TypedEdited(const QString& text)
    {
        edited = text;
        raiseFault(fault);
    }

    QLineEdit* Edit;
    QLineEdit* Typed;
    QPushButton* Button;
    TFault fault = TFault::None;
    bool failShow = false;
    int shown = 0;
    int clicks = 0;
    QString edited;

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Typed && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F6)
            raiseFault(fault);
        return TFrmBaseD::FormEventFilter(watched, event);
    }
};
} // namespace

TEST(HandlerGuard, EveryKindOfHandlerEndsInTheErrorBoxAndLeavesTheWindowAsItWas)
{
    for (const TFaultCase& c : kFaults) {
        SCOPED_TRACE(c.box ? c.box : "abort");
        TScriptedSeam seam;
        TFaultyForm form;
        form.fault = c.fault;
        ShowActive(form);

        // A button connected through the guard.
        QTest::mouseClick(form.Button, Qt::LeftButton);
        EXPECT_EQ(form.clicks, 1);
        EXPECT_EQ(seam.texts(), expectedBoxes(c));
        if (c.box) {
            EXPECT_EQ(seam.shown.last().icon, TMsgIcon::Error);
        }

        // The key handler of an attached control: the failed key does not reach the control.
        seam.clear();
        form.Edit->setFocus();
        QTest::keyClick(form.Edit, Qt::Key_F5);
        EXPECT_EQ(seam.texts(), expectedBoxes(c));
        EXPECT_EQ(form.Edit->text(), QStringLiteral("B1"));

        // The window's own event filter, and signals with and without their argument.
        seam.clear();
        form.Typed->setFocus();
        QTest::keyClick(form.Typed, Qt::Key_F6);
        QTest::keyClicks(form.Typed, QStringLiteral("x"));
        QTest::keyClick(form.Typed, Qt::Key_Return);
        EXPECT_EQ(form.edited, QStringLiteral("x"));
        QStringList three;
        for (int i = 0; i < 3; ++i)
            three += expectedBoxes(c);
        EXPECT_EQ(seam.texts(), three);

        // A close whose question fails is refused.
        seam.clear();
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(seam.texts(), expectedBoxes(c));
        form.fault = TFault::None;
        form.hide();
    }
}

TEST(HandlerGuard, AFailedShowLeavesTheWindowOpenAndItsNextShowRunsAgain)
{
    for (const TFaultCase& c : kFaults) {
        SCOPED_TRACE(c.box ? c.box : "abort");
        TScriptedSeam seam;
        TFaultyForm form;
        form.fault = c.fault;
        form.failShow = true;
        ShowActive(form);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(seam.texts(), expectedBoxes(c));
        form.hide();
        form.failShow = false;
        ShowActive(form);
        EXPECT_EQ(form.shown, 2);
        form.hide();
    }
}

TEST(HandlerGuard, RunGuardedTellsWhetherTheHandlerRanToItsEnd)
{
    TScriptedSeam seam;
    EXPECT_TRUE(RunGuarded([] {}));
    for (const TFaultCase& c : kFaults) {
        seam.clear();
        EXPECT_FALSE(RunGuarded([&c] { raiseFault(c.fault); }));
        EXPECT_EQ(seam.texts(), expectedBoxes(c));
    }
}

// A handler outside the root form, connected the plain way, is caught by the application.
TEST(HandlerGuard, TheApplicationCatchesWhatAHandlerLetThrough)
{
    ASSERT_NE(dynamic_cast<TApplication*>(QCoreApplication::instance()), nullptr);
    for (const TFaultCase& c : kFaults) {
        SCOPED_TRACE(c.box ? c.box : "abort");
        TScriptedSeam seam;
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("查询"), &window);
        auto* edit = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] {
            ++clicks;
            raiseFault(c.fault);
        });
        ShowActive(window);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, 2);   // the program and the button still work after the first
        EXPECT_EQ(seam.texts(), expectedBoxes(c) + expectedBoxes(c));
        EXPECT_TRUE(window.isVisible());
    }
}
