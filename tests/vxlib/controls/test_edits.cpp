/*
 * Drives TVXEdit through real key, mouse and input-method events. The areas covered are its
 * character filter, Enter/Up/Down moves, the keypad-plus action chosen by data type, the
 * calculator and date pads, find lookups through the shared VXTools table, focus colour and hint,
 * button geometry, and the candidate pad. Each case builds a fresh TEditFixture. The shared pads
 * outlive fixtures, so tests hide them again, and TToolsGuard puts back any VXTools entries a test
 * replaced. Commit and Preedit act as an input method finishing or holding a composition.
 */
#include "GuiScript.h"
#include "uVXColors.h"
#include "uVXDatePad.h"
#include "uVXEdits.h"
#include "uVXTools.h"
#include "uVxIMEPad.h"
#include "uVxNumPad.h"
#include "LookShots.h"

#include <QInputMethodEvent>

#include <functional>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Three edits in a row on a form.
struct TEditFixture {
    // The form owns the three edits. It is declared first, so it exists when the member
    // initializers hand it to them as parent.
    QWidget form;
    TVXEdit* before = new TVXEdit(&form);
    TVXEdit* edit = new TVXEdit(&form);
    TVXEdit* after = new TVXEdit(&form);

    // The edits are stacked top to bottom and the middle one gets focus, so moves forward and back
    // both land on another edit.
    TEditFixture()
    {
        form.resize(320, 120);
        before->setGeometry(10, 10, 140, 22);
        edit->setGeometry(10, 40, 140, 22);
        after->setGeometry(10, 70, 140, 22);
        ShowActive(form);
        edit->setFocus();
    }
};

// A commit string with no preedit, as an input method sends when a composition is finished.
void Commit(QWidget* w, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// Preedit text with no attributes, so a composition is open and nothing is committed yet.
void Preedit(QWidget* w, const QString& text)
{
    QInputMethodEvent e(text, {});
    QApplication::sendEvent(w, &e);
}

// Restores the shared table's entries a test registers.
struct TToolsGuard {
    // Copies the whole table when created and assigns it back when destroyed. Lambdas that capture
    // a test's locals, such as selections, therefore do not stay registered after the test.
    TVXTools saved = VXTools();
    ~TToolsGuard() { VXTools() = saved; }
};
} // namespace

TEST(VXEdit, ValidCharsFilterTypedAndCommittedCharacters)
{
    struct Case {
        const char* what;
        std::function<void(TVXEdit*)> input;
        QString text;
    };
    // Each case starts from "5" with only digits allowed. For example, "a1-2.3x" keeps 1, 2 and 3
    // to give "5123", while Delete at the start removes the 5 and leaves an empty text.
    const Case cases[] = {
        {"letters, '-' and '.'", [](TVXEdit* e) { QTest::keyClicks(e, u"a1-2.3x"_s); }, u"5123"_s},
        {"Backspace does nothing", [](TVXEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }, u"5"_s},
        {"Ctrl+V pastes nothing",
         [](TVXEdit* e) {
             // Copying the text first gives the clipboard "5", so Ctrl+V has something it could
             // paste.
             e->selectAll();
             e->copy();
             e->end(false);
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         },
         u"5"_s},
        {"the Delete key edits",
         [](TVXEdit* e) {
             e->home(false);
             QTest::keyClick(e, Qt::Key_Delete);
         },
         QString()},
        {"a committed 一2 keeps the digit", [](TVXEdit* e) { Commit(e, u"一2"_s); }, u"52"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEditFixture f;
        f.edit->SetValidChars(u"1234567890"_s);
        f.edit->setText(u"5"_s);
        f.edit->end(false);
        c.input(f.edit);
        EXPECT_EQ(f.edit->text(), c.text);
    }
    TEditFixture f;
    // This fresh edit never had SetValidChars called. Letters and punctuation then pass
    // IsValidChar, while the control codes 13 and 27 do not.
    f.edit->setText(QString());
    for (QChar c : u"aZ-."_s)
        EXPECT_TRUE(f.edit->IsValidChar(c));
    EXPECT_FALSE(f.edit->IsValidChar(QChar(13))) << "Enter is never a character";
    EXPECT_FALSE(f.edit->IsValidChar(QChar(27)));
}

TEST(VXEdit, EnterAndDownMoveOnUpMovesBack)
{
    TEditFixture f;
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_TRUE(f.after->hasFocus());
    QTest::keyClick(f.after, Qt::Key_Up);
    EXPECT_TRUE(f.edit->hasFocus());
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_TRUE(f.after->hasFocus());

    f.edit->setFocus();
    // With a composition open, Enter goes to the input method and focus stays. After the commit
    // closes it, the same key moves on.
    Preedit(f.edit, u"zhong"_s);
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_TRUE(f.edit->hasFocus()) << "Enter belongs to an open composition";
    Commit(f.edit, u"中"_s);
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_TRUE(f.after->hasFocus());
}

TEST(VXEdit, KeypadPlusIsTheActionKeyByDataType)
{
    TToolsGuard guard;
    int selections = 0;
    // Counts each call and returns 张三 through value. The edtFind case expects one call and that
    // name as the text.
    VXTools().SelectValue = [&](const QString& field, const QString& code, QString& value) {
        ++selections;
        EXPECT_EQ(field, u"NAME"_s);
        EXPECT_EQ(code, u"READER"_s);
        value = u"张三"_s;
        return true;
    };
    struct Case {
        TEditDataType type;
        QString text;
        bool numPad;
        bool datePad;
        int selections;
    };
    // A text or pick-list edit types the "+". A number edit opens the calculator and a date edit
    // opens the date pad, each leaving the text empty. A find edit asks SelectValue.
    const Case cases[] = {
        {edtText, u"+"_s, false, false, 0},
        {edtNumber, QString(), true, false, 0},
        {edtDate, QString(), false, true, 0},
        {edtFind, u"张三"_s, false, false, 1},
        {edtPickList, u"+"_s, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        selections = 0;
        TEditFixture f;
        f.edit->SetDataType(c.type);
        f.edit->InPutType = u"READER"_s;
        f.edit->InPutField = u"NAME"_s;
        QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_EQ(f.edit->text(), c.text);
        EXPECT_EQ(SharedNumPad() && SharedNumPad()->isVisible(), c.numPad);
        EXPECT_EQ(SharedDatePad() && SharedDatePad()->isVisible(), c.datePad);
        EXPECT_EQ(selections, c.selections);
        // The pads are shared and outlive the fixture, so each is hidden before the next case
        // checks visibility.
        if (SharedNumPad())
            SharedNumPad()->HidePad();
        if (SharedDatePad())
            SharedDatePad()->HidePad();
    }
    TEditFixture f;
    f.edit->SetDataType(edtNumber);
    f.edit->setText(u"1"_s);
    f.edit->end(false);
    // The plain "+" from keyClicks is swallowed for a number edit, just as the keypad plus is, so
    // only the 2 is appended to "1".
    QTest::keyClicks(f.edit, u"+2"_s);
    EXPECT_EQ(f.edit->text(), u"12"_s) << "'+' is never typed while the button shows";
}

// While the calculator is open the edit shows the result as it takes it when the pad is
// accepted, never the binary noise of the double behind it.
TEST(VXEdit, TheCalculatorShowsTheNumberTheEditTakes)
{
    const struct {
        QString keys;
        QString shown;
    } cases[] = {
        {u"100-0.01="_s, u"99.99"_s},        {u"1.1*3="_s, u"3.3"_s},
        {u"0.1+0.2="_s, u"0.3"_s},           {u"1/3="_s, u"0.333333333333333"_s},
        {u"2/3="_s, u"0.666666666666667"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        TEditFixture f;
        f.edit->SetDataType(edtNumber);
        QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
        TVXNumPad* pad = SharedNumPad();
        ASSERT_TRUE(pad && pad->isVisible());
        // The keys go to the pad, not the edit. The edit only mirrors the pad's display.
        QTest::keyClicks(pad, c.keys);
        ASSERT_TRUE(pad->isVisible());
        EXPECT_EQ(f.edit->text(), c.shown) << "while the pad is open";
        QTest::keyClick(pad, Qt::Key_Return);
        EXPECT_FALSE(pad->isVisible());
        EXPECT_EQ(f.edit->text(), c.shown) << "once it is accepted";
    }
}

TEST(VXEdit, CalculatorWorksOnTheEditsNumber)
{
    TEditFixture f;
    f.edit->SetDataType(edtNumber);
    // The calculator starts from the edit's 12, so "*3" then Return gives 36. Before Return, the
    // edit shows the pad's display, "3".
    f.edit->setText(u"12"_s);
    int changes = 0;
    QObject::connect(f.edit, &QLineEdit::textChanged, [&] { ++changes; });
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    TVXNumPad* pad = SharedNumPad();
    ASSERT_TRUE(pad && pad->isVisible());
    EXPECT_EQ(pad->parentWidget(), f.edit);
    QTest::keyClicks(pad, u"*3"_s);
    EXPECT_EQ(f.edit->text(), u"3"_s) << "the edit shows the calculator's display";
    SaveLook(f.form, u"edit-calc.png"_s);
    QTest::keyClick(pad, Qt::Key_Return);
    EXPECT_EQ(f.edit->text(), u"36"_s);
    EXPECT_FALSE(pad->isVisible());
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_GT(changes, 0);

    // The pad reopens on 36. Typing "1" starts a new number, so "1/3" gives 0.333333333333333
    // rather than 36-based arithmetic.
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClicks(pad, u"1/3"_s);
    QTest::keyClick(pad, Qt::Key_Return);
    EXPECT_EQ(f.edit->text(), u"0.333333333333333"_s) << "fifteen significant digits";

    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClicks(pad, u"77"_s);
    // After both Escapes, the 77 typed on the pad is dropped and the text is the one the edit had
    // when the pad opened.
    QTest::keyClick(pad, Qt::Key_Escape);
    QTest::keyClick(pad, Qt::Key_Escape);
    EXPECT_EQ(f.edit->text(), u"0.333333333333333"_s) << "a cancel restores the text";
    EXPECT_FALSE(f.edit->PopupOpen());
}

// A click on the edit's own button while its pad is open closes the pad and brings back the
// text the edit had before the pad opened (not the pad's display the edit shows meanwhile).
TEST(VXEdit, AClickOnTheButtonWhileThePadIsOpenBringsTheTextBack)
{
    struct Case {
        const char* what;
        TEditDataType type;
        std::function<void()> work;   // on the open pad
    };
    const Case cases[] = {
        {"calculator", edtNumber, [] { QTest::keyClicks(SharedNumPad(), u"99"_s); }},
        {"date pad", edtDate, [] { SharedDatePad()->Date().SetDate(QDate(2024, 3, 5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEditFixture f;
        f.edit->SetDataType(c.type);
        f.edit->setText(u"12"_s);
        QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
        // Picks the shared pad that matches the case's data type, so both pads go through the same
        // checks.
        QWidget* pad = c.type == edtNumber ? static_cast<QWidget*>(SharedNumPad()) : static_cast<QWidget*>(SharedDatePad());
        ASSERT_TRUE(pad && pad->isVisible());
        c.work();
        ASSERT_NE(f.edit->text(), u"12"_s) << "the edit shows the pad's value while it is open";
        const QPoint button = f.edit->Button().GetButtonRect().center();
        QTest::mouseClick(f.edit, Qt::LeftButton, {}, button);
        // Lets the queued work from the click run before the pad's visibility is checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(pad->isVisible());
        EXPECT_EQ(f.edit->text(), u"12"_s);
        EXPECT_FALSE(f.edit->PopupOpen());
        // Called directly while open, the button's action closes the pad the same way.
        QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
        ASSERT_TRUE(pad->isVisible());
        c.work();
        // Calling ButtonClick directly with the pad open must close it and restore the text
        // exactly as a click does.
        f.edit->ButtonClick();
        EXPECT_FALSE(pad->isVisible());
        EXPECT_EQ(f.edit->text(), u"12"_s);
    }
}

TEST(VXEdit, DatePadWritesTheDateUnlessItIsTheZeroDate)
{
    TEditFixture f;
    f.edit->SetDataType(edtDate);
    f.edit->setText(u"old"_s);
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    TVXDatePad* pad = SharedDatePad();
    ASSERT_TRUE(pad && pad->isVisible());
    pad->Date().SetDate(QDate(2024, 3, 5));
    // While the pad is open, the edit shows the pad's own unpadded text. Accepting writes the
    // zero-padded form "2024-03-05".
    EXPECT_EQ(f.edit->text(), u"2024-3-5"_s) << "the pad's text while it is open";
    QTest::keyClick(pad, Qt::Key_Return);
    EXPECT_EQ(f.edit->text(), u"2024-03-05"_s);
    EXPECT_TRUE(f.edit->hasFocus());

    f.edit->setText(u"keep"_s);
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    // Date 0 is the zero date. The edit keeps "keep" both while the pad is open and after it is
    // accepted.
    pad->Date().SetDate(0);
    EXPECT_EQ(f.edit->text(), u"keep"_s) << "the zero date names no day";
    QTest::keyClick(pad, Qt::Key_Return);
    EXPECT_EQ(f.edit->text(), u"keep"_s) << "accepting the zero date leaves the text";
}

TEST(VXEdit, FindLookupsThroughTheSharedTable)
{
    TToolsGuard guard;
    // Both lookup entries are cleared, so the first ButtonClick has nothing registered to call.
    VXTools().SelectValue = nullptr;
    VXTools().ShowIMEInput = nullptr;
    TEditFixture f;
    f.edit->SetDataType(edtFind);
    f.edit->InPutType = u"READER"_s;
    f.edit->InPutField = u"NAME"_s;
    f.edit->setText(u"旧"_s);
    f.edit->ButtonClick();
    EXPECT_EQ(f.edit->text(), u"旧"_s) << "nothing registered: nothing happens";

    VXTools().SelectValue = [](const QString&, const QString&, QString& value) {
        value = u"ignored"_s;
        return false;
    };
    f.edit->ButtonClick();
    EXPECT_EQ(f.edit->text(), u"旧"_s) << "a cancelled selection leaves the text";

    QString key;
    VXTools().ShowIMEInput = [&](const QString& k, TField* field, const QString& start) {
        key = k;
        EXPECT_EQ(field, nullptr);
        EXPECT_TRUE(start.isEmpty());
        return u"王"_s;
    };
    f.edit->InPutType = u"bpywb"_s;
    f.edit->ButtonClick();
    EXPECT_EQ(key, u"INAME"_s);
    EXPECT_EQ(f.edit->text(), u"王"_s);

    // A read-only edit must not call the registered entry, so the 不该 it would return never reaches
    // the text.
    f.edit->setReadOnly(true);
    VXTools().ShowIMEInput = [](const QString&, TField*, const QString&) { return u"不该"_s; };
    f.edit->ButtonClick();
    EXPECT_EQ(f.edit->text(), u"王"_s) << "a read-only edit opens nothing";
}

TEST(VXEdit, FocusColourAndHint)
{
    TEditFixture f;
    f.after->SetDataType(edtDate);
    QStringList hints;
    f.after->OnHotKeyHint = [&](QObject*, const QString& hint) { hints << hint; };
    // The colour set while unfocused is the one restored on focus-out, except clInfoBk, which is
    // the focus colour. After this sequence, leaving restores clEditBlue.
    f.after->SetColor(clInfoBk); // set while unfocused: not the colour to restore
    f.after->SetColor(clEditBlue);
    f.after->SetColor(clInfoBk);
    f.after->setFocus();
    EXPECT_EQ(f.after->Color(), clInfoBk);
    f.edit->setFocus();
    EXPECT_EQ(f.after->Color(), clEditBlue);
    // Focusing a date edit sends its plus-key hint, and leaving sends an empty hint to clear it.
    EXPECT_EQ(hints, QStringList({u" [+键]: 弹出对话框选择 "_s, QString()}));

    EXPECT_EQ(f.edit->Color(), clInfoBk);
    // Set while focused, the colour is held back. The edit keeps showing clInfoBk until focus
    // leaves, then shows clDeskAmber.
    f.edit->SetColor(clDeskAmber); // set while focused: restored later
    EXPECT_EQ(f.edit->Color(), clInfoBk);
    f.before->setFocus();
    EXPECT_EQ(f.edit->Color(), clDeskAmber);
}

TEST(VXEdit, ButtonAreaAndFrameLines)
{
    TEditFixture f;
    f.edit->SetBorderStyle(bsNone);
    f.edit->SetCtl3D(false);
    f.edit->SetFrameStyle(fsBottom);
    f.edit->SetDataType(edtNumber);
    // The button sits flush right, is three pixels wider than the calculator glyph, and starts one
    // pixel down when the edit is flat with no border.
    const QRect button = f.edit->Button().GetButtonRect();
    EXPECT_EQ(button.right(), f.edit->rect().right());
    EXPECT_EQ(button.width(), EditButtonGlyph(u"VXCALBMP"_s).width() + 3);
    EXPECT_EQ(button.top(), 1) << "inset when flat";
    f.edit->SetDataType(edtPickList);
    EXPECT_EQ(f.edit->Button().GetButtonRect(), button) << "a pick list keeps the button";

    f.after->SetDataType(edtText);
    // A text edit has no glyph, so its button rect stays empty even after toggling enabled.
    f.after->setEnabled(false);
    f.after->setEnabled(true);
    EXPECT_TRUE(f.after->Button().GetButtonRect().isEmpty()) << "no glyph, no button";

    f.edit->SetDataType(edtNumber);
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, button.center());
    ASSERT_TRUE(SharedNumPad() && SharedNumPad()->isVisible()) << "a click on the button opens the pad";
    SharedNumPad()->HidePad();

    f.edit->setText(u"读者证号"_s);
    f.before->SetBorderStyle(bsNone);
    f.before->SetFrameStyle(0);
    f.before->setText(u"无边框"_s);
    SaveLook(f.form, u"edits.png"_s);
    const QImage shot = f.edit->grab().toImage();
    // With fsBottom, a black line is drawn along the bottom row only. Pixel 20 of the top row must
    // not be black.
    EXPECT_EQ(shot.pixelColor(20, shot.height() - 1), clBlack) << "the bottom line";
    EXPECT_NE(shot.pixelColor(20, 0), clBlack) << "no top line";
}

TEST(VXEdit, CandidatePadFollowsTheTypedText)
{
    TEditFixture f;
    f.edit->SetImePadVisible(true);
    QStringList asked;
    // Called with the whole text after each change ("a", "ab", "ab中"). It creates the pad on the
    // first call and refills its items on every call.
    f.edit->OnImeTextChange = [&](QObject*, const QString& text, TVxIMEPad*& pad) {
        asked << text;
        if (!pad)
            pad = new TVxIMEPad(f.edit);
        pad->Items() = {text + u"1"_s, text + u"2"_s};
    };
    f.edit->OnImeCode = [](QObject*, const QString& text, QString& code) { code = u"code:"_s + text; };
    QTest::keyClicks(f.edit, u"ab"_s);
    Commit(f.edit, u"中"_s);
    EXPECT_EQ(asked, QStringList({u"a"_s, u"ab"_s, u"ab中"_s}));
    ASSERT_TRUE(SharedImePad());
    EXPECT_TRUE(SharedImePad()->isVisible());
    // The candidate pad opens just under the edit's bottom-left corner, in global coordinates.
    EXPECT_EQ(SharedImePad()->pos(), f.edit->mapToGlobal(QPoint(0, f.edit->height())));
    EXPECT_TRUE(f.edit->hasFocus());
    // Return writes the code OnImeCode makes from the text, "code:" plus "ab中", and the shared pad
    // is gone afterwards.
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->text(), u"code:ab中"_s);
    EXPECT_FALSE(SharedImePad()) << "the pad is freed when the edit is left";

    f.edit->setFocus();
    // imDisable and imOpen switch the widget's input-method attribute off and on.
    f.edit->SetImeMode(imDisable);
    EXPECT_FALSE(f.edit->testAttribute(Qt::WA_InputMethodEnabled));
    f.edit->SetImeMode(imOpen);
    EXPECT_TRUE(f.edit->testAttribute(Qt::WA_InputMethodEnabled));
}
