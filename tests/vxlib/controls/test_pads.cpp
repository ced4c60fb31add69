/*
 * Drives the numeric calculator pad and the candidate pad through real key presses, mouse clicks
 * and hovering on shown widgets. TCalcFixture opens a TVXNumPad under a line edit, mirrors the
 * pad's display into the edit through OnDisplayChange, and counts OnAccept and OnCancel calls.
 * Play turns a string into keystrokes and pad clicks. The calculator table runs each case on a
 * fresh fixture; later tests check focus, the pad's parent after accept and cancel, hit-testing
 * with KeyAt, and placement against the screen edges. TImeFixture shows a TVxIMEPad bound to its
 * edit with SetEditControl, and Fill replaces the candidates before each Popup.
 */
#include "GuiScript.h"
#include "uVxIMEPad.h"
#include "uVxNumPad.h"
#include "LookShots.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// An edit with the calculator open under it; counts the pad's accepts and cancels.
struct TCalcFixture {
    // Members are built in declaration order, so form exists before the edit and pad are created
    // under it; deleting form also deletes them as its Qt children.
    QWidget form;
    QLineEdit* edit = new QLineEdit(&form);
    // The pad's parent is the edit; the tests below check that it stays there after an accept and
    // is cleared after a cancel.
    TVXNumPad* pad = new TVXNumPad(edit);
    int accepted = 0;
    int cancelled = 0;

    TCalcFixture()
    {
        form.resize(300, 200);
        edit->setGeometry(20, 20, 120, 22);
        ShowActive(form);
        pad->OnAccept = [this] { ++accepted; };
        pad->OnCancel = [this] { ++cancelled; };
        // Keeps the edit's text equal to the display, which is how the accept test reads 16 from
        // the edit.
        pad->OnDisplayChange = [this] { edit->setText(pad->DisplayText()); };
        // Opens at the edit's bottom, 3 pixels in from its right side, in the edit's coordinates.
        pad->PopupAt(edit->width() - 3, edit->height());
    }

    // Clicks the centre of the key's rectangle in pad coordinates; index 18 is the = key, 8 is the
    // 1 and 12 is the 0.
    void ClickKey(int index) { QTest::mouseClick(pad, Qt::LeftButton, {}, TVXNumPad::KeyRect(index).center()); }

    // Plays keys on the pad: characters as typed, and the tokens
    // '\n' Enter, '\x1b' Esc, '\b' Backspace, '#' the pad's own "=" key clicked.
    void Play(const QString& keys)
    {
        for (QChar c : keys) {
            if (c == u'\n')
                QTest::keyClick(pad, Qt::Key_Return);
            else if (c == u'\x1b')
                QTest::keyClick(pad, Qt::Key_Escape);
            else if (c == u'\b')
                QTest::keyClick(pad, Qt::Key_Backspace);
            else if (c == u'#')
                ClickKey(18);
            else
                QTest::keyClick(pad, c.toLatin1());
        }
    }
};
} // namespace

TEST(NumPad, CalculatesOnTheKeysItIsGiven)
{
    // This is a 1 followed by two hundred zeros; squaring it goes beyond a double's range, which
    // the overflow case expects as Error.
    const auto Huge = [] { return u"1"_s + QString(200, u'0'); }; // 1e200
    struct Case {
        const char* what;
        QString keys;
        QString display;
        bool open;
        int accepted;
        int cancelled;
    };
    // In the keys, _ changes the sign and c clears: 7_ then Backspace gives 0, and 1/3=_*3= gives
    // -1. Only the pad's own = (#) and Enter accept and close; the keyboard's = computes and
    // leaves the pad open. A first Esc while typing clears, and a second cancels.
    const Case cases[] = {
        {"the pad's = closes and hands the result", u"12+3#"_s, u"15"_s, false, 1, 0},
        {"the keyboard's = keeps the pad open", u"12+3="_s, u"15"_s, true, 0, 0},
        {"Enter accepts like the pad's =", u"12+3\n"_s, u"15"_s, false, 1, 0},
        {"a percentage of the operand", u"50+10%"_s, u"55"_s, true, 0, 0},
        {"a percentage as a factor", u"50*10%"_s, u"5"_s, true, 0, 0},
        {"digits after a result start a new number", u"2*3=7"_s, u"7"_s, true, 0, 0},
        {"division by zero stays on Error", u"5/0\n"_s, u"Error"_s, true, 0, 0},
        {"only C leaves the error", u"5/0\n12c"_s, u"0"_s, true, 0, 0},
        {"an overflow is an error too", Huge() + u'*' + Huge() + u"\n"_s, u"Error"_s, true, 0, 0},
        {"Backspace on a negative digit", u"7_\b"_s, u"0"_s, true, 0, 0},
        {"Backspace drops the last digit", u"12\b"_s, u"1"_s, true, 0, 0},
        {"a second separator is ignored", u"1.5.2"_s, u"1.52"_s, true, 0, 0},
        {"a comma types the separator", u"1,5"_s, u"1.5"_s, true, 0, 0},
        {"no binary noise in a sum", u"0.1+0.2="_s, u"0.3"_s, true, 0, 0},
        {"nor in a difference", u"100-0.01="_s, u"99.99"_s, true, 0, 0},
        {"nor in a product", u"1.1*3="_s, u"3.3"_s, true, 0, 0},
        {"fifteen significant digits, as the edit takes them", u"1/3="_s, u"0.333333333333333"_s, true, 0, 0},
        // A desk calculator's results: the next operation takes the value computed, not the
        // digits shown.
        {"a third times three is one", u"1/3*3="_s, u"1"_s, true, 0, 0},
        {"ten thirds times three", u"10/3*3="_s, u"10"_s, true, 0, 0},
        {"a hundred thirds times three", u"100/3*3="_s, u"100"_s, true, 0, 0},
        {"after =, the result computed goes on", u"1/3=*3="_s, u"1"_s, true, 0, 0},
        {"the pad's = hands on the result computed", u"1/3*3#"_s, u"1"_s, false, 1, 0},
        {"a sign change keeps the value computed", u"1/3=_*3="_s, u"-1"_s, true, 0, 0},
        {"no binary error in a difference", u"12.5-12.4="_s, u"0.1"_s, true, 0, 0},
        {"nor after it", u"12.5-12.4*10="_s, u"1"_s, true, 0, 0},
        {"a small number written out", u"1/100000="_s, u"0.00001"_s, true, 0, 0},
        {"a very small one with its exponent", u"1/100000/100000/100000="_s, u"1e-15"_s, true, 0, 0},
        {"no digit after a number shown with its exponent", Huge() + u"_5"_s, u"-1e+200"_s, true, 0, 0},
        {"Esc while typing clears", u"12\x1b"_s, u"0"_s, true, 0, 0},
        {"a second Esc closes without a result", u"12\x1b\x1b"_s, u"0"_s, false, 0, 1},
        {"other characters are ignored", u"1x2"_s, u"12"_s, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so the counters start at zero and no earlier key carries
        // over.
        TCalcFixture f;
        f.Play(c.keys);
        EXPECT_EQ(f.pad->DisplayText(), c.display);
        EXPECT_EQ(f.pad->isVisible(), c.open);
        EXPECT_EQ(f.accepted, c.accepted);
        EXPECT_EQ(f.cancelled, c.cancelled);
    }
}

TEST(NumPad, AcceptAndCancelGiveTheFocusBackToTheEdit)
{
    TCalcFixture f;
    // The 16 reaches the edit through OnDisplayChange, and GetValue returns it as a number.
    f.Play(u"4*4#"_s);
    EXPECT_EQ(f.edit->text(), u"16"_s);
    EXPECT_EQ(f.pad->GetValue(), 16);
    EXPECT_EQ(f.pad->parentWidget(), f.edit) << "an accepted pad stays with its edit";
    EXPECT_TRUE(f.edit->hasFocus());

    // Reopened after the accept with nothing typed, one Esc cancels at once instead of clearing
    // first.
    f.pad->PopupAt(0, 0);
    f.Play(u"\x1b"_s);
    EXPECT_EQ(f.cancelled, 1);
    EXPECT_EQ(f.pad->parentWidget(), nullptr) << "a cancelled pad leaves its edit";
    EXPECT_TRUE(f.edit->hasFocus());
}

TEST(NumPad, AClickOutsideCancels)
{
    TCalcFixture f;
    f.Play(u"9"_s);
    ASSERT_TRUE(f.pad->isVisible());
    f.pad->close(); // what the platform does for a click outside a popup
    // Lets whatever the close posted run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.pad->isVisible());
    EXPECT_EQ(f.cancelled, 1);
    EXPECT_EQ(f.accepted, 0);
    EXPECT_EQ(f.pad->parentWidget(), nullptr);
}

TEST(NumPad, MouseKeysFireOnlyWhenReleasedOnTheKeyPressed)
{
    TCalcFixture f;
    f.ClickKey(8);  // 1
    f.ClickKey(12); // 0
    EXPECT_EQ(f.pad->DisplayText(), u"10"_s);
    // Pressed on key 9 and released on key 10, so neither key fires and the display keeps 10.
    QTest::mousePress(f.pad, Qt::LeftButton, {}, TVXNumPad::KeyRect(9).center());
    QTest::mouseRelease(f.pad, Qt::LeftButton, {}, TVXNumPad::KeyRect(10).center());
    EXPECT_EQ(f.pad->DisplayText(), u"10"_s) << "released on another key";
    // A hover over key 5 and a held press on = put both looks into the saved picture; releasing at
    // (1,1), outside every key, fires nothing.
    Hover(f.pad, TVXNumPad::KeyRect(5).center());
    QTest::mousePress(f.pad, Qt::LeftButton, {}, TVXNumPad::KeyRect(18).center());
    SaveLook(*f.pad, u"numpad.png"_s);
    QTest::mouseRelease(f.pad, Qt::LeftButton, {}, QPoint(1, 1));

    struct Case {
        QPoint at;
        int key;
    };
    // In pad coordinates, (1,1) and (81,10) fall outside the keys of the 84-wide pad, while
    // (79,99) and (45,85) both land on key 18, the = key.
    const Case keys[] = {{{1, 1}, TVXNumPad::kNoKey}, {{3, 3}, 0}, {{79, 99}, 18}, {{45, 85}, 18},
                         {{81, 10}, TVXNumPad::kNoKey}, {{70, 50}, 11}};
    for (const Case& k : keys)
        EXPECT_EQ(TVXNumPad::KeyAt(k.at), k.key) << k.at.x() << "," << k.at.y();
}

TEST(NumPad, StaysOnTheScreen)
{
    QWidget form;
    form.setGeometry(0, 0, 200, 100);
    ShowActive(form);
    TVXNumPad pad(&form);
    const QRect screen = form.screen()->geometry();
    struct Case {
        QPoint at;
        QRect expected;
    };
    // The pad is 84 by 104. Asked for (100,50), it opens with its right side at x 100 (17 + 84 -
    // 1) and its top one pixel lower, at 51. Near the bottom it moves up until its bottom is the
    // screen's bottom (bottom - 103 + 103). Past the right edge, its right side becomes the
    // screen's right.
    const Case cases[] = {
        {{100, 50}, QRect(17, 51, 84, 104)},
        {{100, screen.bottom() - 20}, QRect(17, screen.bottom() - 103, 84, 104)},
        {{screen.right() + 50, 10}, QRect(screen.right() - 83, 11, 84, 104)},
    };
    for (const Case& c : cases) {
        // Global points are turned into form coordinates, which is what PopupAt takes for this
        // pad.
        pad.PopupAt(c.at.x() - form.mapToGlobal(QPoint()).x(), c.at.y() - form.mapToGlobal(QPoint()).y());
        EXPECT_EQ(pad.geometry(), c.expected);
        // The pad is hidden between cases so each popup starts from closed.
        pad.HidePad();
    }
}

namespace {
struct TImeFixture {
    QWidget form;
    QLineEdit* edit = new QLineEdit(&form);
    // Parented to the edit, and bound to it again with SetEditControl once the edit has the focus.
    TVxIMEPad* pad = new TVxIMEPad(edit);

    explicit TImeFixture(const QRect& editAt = QRect(20, 20, 120, 22))
    {
        form.setGeometry(0, 0, 400, 300);
        edit->setGeometry(editAt);
        ShowActive(form);
        edit->setFocus();
        pad->SetEditControl(edit);
        pad->SetCaption(u"拼音"_s);
    }
    void Fill(int n)
    {
        // Items() is changed in place, so clearing first makes Fill replace the list rather than
        // append to it.
        pad->Items().clear();
        for (int i = 0; i < n; ++i)
            pad->Items() << u"候选%1"_s.arg(i + 1);
    }
};
} // namespace

TEST(ImePad, ShowsUpToEightCandidatesAndHidesWhenEmpty)
{
    struct Case {
        int count;
        bool shown;
        int lastRow;
    };
    // LastRow counts from 0. Twelve candidates show rows 0 to 7, three show rows 0 to 2, and none
    // gives -1 with no pad shown. The height is kHeight whatever the count.
    for (const Case& c : {Case{12, true, 7}, Case{3, true, 2}, Case{0, false, -1}}) {
        TImeFixture f;
        f.Fill(c.count);
        f.pad->Popup(0, f.edit->height());
        EXPECT_EQ(f.pad->isVisible(), c.shown) << c.count;
        EXPECT_EQ(f.pad->LastRow(), c.lastRow) << c.count;
        EXPECT_EQ(f.pad->height(), TVxIMEPad::kHeight);
    }
    TImeFixture f;
    f.Fill(2);
    f.pad->Popup(0, f.edit->height());
    // A pad that was shown, then emptied and popped up again, stays hidden.
    f.pad->Items().clear();
    f.pad->hide();
    f.pad->Popup(0, f.edit->height());
    EXPECT_FALSE(f.pad->isVisible()) << "an empty pop-up hides";
}

TEST(ImePad, OpensUnderItsEditOrAboveItAtTheScreensEdge)
{
    TImeFixture probe;
    const QRect screen = probe.form.screen()->geometry();
    struct Case {
        const char* what;
        QRect editOnScreen;
        bool above;
        bool atRightEdge;
    };
    const Case cases[] = {
        {"room below", QRect(20, 20, 120, 22), false, false},
        {"bottom edge", QRect(20, screen.bottom() - 60, 120, 22), true, false},
        {"right edge", QRect(screen.right() - 60, 20, 50, 22), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A frameless form covering the screen makes the edit's rectangle in the form equal to its
        // place on the screen.
        QWidget form(nullptr, Qt::FramelessWindowHint);
        form.setGeometry(screen);
        QLineEdit edit(&form);
        edit.setGeometry(c.editOnScreen.translated(-screen.topLeft()));
        ShowActive(form);
        TVxIMEPad pad(&edit);
        pad.SetEditControl(&edit);
        pad.Items() << u"甲"_s << u"乙"_s;
        pad.Popup(0, edit.height());
        const QPoint under = edit.mapToGlobal(QPoint(0, edit.height()));
        // Above means the pad's bottom meets the edit's top: the point under the edit, less the
        // pad's height and the edit's height.
        EXPECT_EQ(pad.y(), c.above ? under.y() - pad.height() - edit.height() : under.y());
        // At the right edge, the pad's left is right() + 1 - width, so its right side is the
        // screen's last column.
        EXPECT_EQ(pad.x(), c.atRightEdge ? screen.right() + 1 - pad.width() : under.x());
    }
}

TEST(ImePad, PointingPicksWithoutTakingTheFocus)
{
    TImeFixture f;
    f.Fill(3);
    f.pad->Popup(0, f.edit->height());
    QSignalSpy picks(f.pad, &TVxIMEPad::MouseDown);
    struct Case {
        int y;
        int hot;
    };
    // Rows follow the caption; the hot entry never names a row without a candidate.
    for (const Case& c : {Case{50, 2}, Case{65, 3}, Case{95, 3}, Case{30, 1}}) {
        // HotIndex counts from 1: y 30, 50 and 65 give rows 1, 2 and 3.
        Hover(f.pad, QPoint(20, c.y));
        EXPECT_EQ(f.pad->HotIndex(), c.hot) << c.y;
    }
    Hover(f.pad, QPoint(20, 50));
    // The click emits MouseDown once, keeps hot row 2, and hides the pad without taking the focus
    // from the edit.
    QTest::mouseClick(f.pad, Qt::LeftButton, {}, QPoint(20, 50));
    EXPECT_EQ(picks.count(), 1);
    EXPECT_EQ(f.pad->HotIndex(), 2);
    EXPECT_FALSE(f.pad->isVisible());
    EXPECT_TRUE(f.edit->hasFocus()) << "the edit keeps the focus";

    // The 3 holds until the next Popup, which clamps it to the single row filled.
    f.pad->SetHotIndex(3);
    f.Fill(1);
    f.pad->Popup(0, f.edit->height());
    EXPECT_EQ(f.pad->HotIndex(), 1) << "clamped to the rows shown";
}

TEST(ImePad, WidthFollowsTheWidestCandidate)
{
    TImeFixture f;
    f.pad->Items() << u"中"_s << u"中华人民共和国"_s << u"zhong 中文"_s;
    f.pad->Popup(0, 22);
    const QFontMetrics m(f.pad->font());
    // The pad is 50 pixels wider than the widest candidate's advance in the pad's own font.
    EXPECT_EQ(f.pad->width(), m.horizontalAdvance(u"中华人民共和国"_s) + 50);
    SaveLook(*f.pad, u"imepad.png"_s);
}
