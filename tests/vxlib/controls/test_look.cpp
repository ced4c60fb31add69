// The look-and-feel parts: colour functions, the flat painting of a form's controls, the
// restyled controls and their keys, the base dialog, the localiser and its code-set conversion,
// the typed INI reader, the hint window and the outlook bar.

#include "GuiScript.h"
#include "uBase.h"
#include "uVXColors.h"
#include "uVXConventions.h"
#include "uVXOutBar.h"
#include "uVXStdCtrls.h"
#include "uVXXPMenu.h"
#include "uVxHint.h"
#include "udlgBase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QFile>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStringDecoder>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Counts pixels whose RGB equals colour, with alpha ignored. A null area, the default QRect, means
// the whole image. The rectangle's right and bottom pixels are included.
int CountPixels(const QImage& image, const QColor& colour, const QRect& area = {})
{
    const QRect r = area.isNull() ? image.rect() : area;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                ++n;
    return n;
}

// The bounding box of the pixels of one colour.
template <class F>
QRect BoxOf(const QImage& image, F matches)
{
    // box starts null, and QRect's union with a null rectangle yields the other one. So the result
    // stays null when no pixel matches, which callers check with isNull.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (matches(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// What the timer runs when it expires, without waiting for it.
void Fire(QTimer* timer)
{
    // A single-shot timer that had expired would be inactive, so it is stopped first, while a
    // repeating timer stays active. timeout is invoked by name, and since the timer lives in this
    // thread its connected slots run before Fire returns.
    if (timer->isSingleShot())
        timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Casts the int to Qt::Key so the case tables can hold plain key codes with their modifiers.
    QTest::keyClick(w, Qt::Key(key), mods);
}
} // namespace

// ---- Colour functions ---------------------------------------------------------------------------

TEST(XPColours, ShadeNewAndGrayFollowTheirRules)
{
    // n goes to GetShadeColor as given and to NewColor as its absolute value. NewColor adds (255 -
    // c) * n / 100, rounded, to each component, e.g. 10 + 245 * 20 / 100 = 59.
    struct Case { QColor in; int n; QColor shade; QColor fresh; };
    const Case cases[] = {
        // GetShadeColor keeps components in 0..255 and adds 2 to green.
        {QColor(10, 10, 10), 20, QColor(0, 0, 0), QColor(59, 59, 59)},
        {QColor(250, 254, 250), -10, QColor(255, 255, 255), QColor(250, 254, 250)},
        // NewColor: 5 * 10 / 100 = 0.5 rounds to 0; 15 * 10 / 100 = 1.5 rounds to 2.
        {QColor(250, 240, 0), 10, QColor(240, 232, 0), QColor(250, 242, 26)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetShadeColor(c.in, c.n), c.shade) << c.in.name().toStdString();
        EXPECT_EQ(NewColor(c.in, std::abs(c.n)), c.fresh) << c.in.name().toStdString();
    }
    // 10 * 25 / 100 = 2.5 rounds to 2 (even); 30 * 5 / 100 = 1.5 rounds to 2.
    EXPECT_EQ(NewColor(QColor(245, 225, 245), 25).red(), 247);
    EXPECT_EQ(NewColor(QColor(245, 225, 245), 5).green(), 227);
    // P is limited to 100: white.
    EXPECT_EQ(NewColor(QColor(1, 2, 3), 250), QColor(255, 255, 255));
    // GrayColor: the mean plus N, at most 240.
    EXPECT_EQ(GrayColor(QColor(30, 60, 90), 10), QColor(70, 70, 70));
    EXPECT_EQ(GrayColor(QColor(255, 255, 255), 10), QColor(240, 240, 240));
}

TEST(XPColours, TheMainWindowsSettingsDrawInTheSystemColoursAndPlainOnSixteenBits)
{
    QWidget form;
    TVXXPMenu menu(&form);
    // A 32-bit image counts as true colour and gets NewColor blends of the system colours. A
    // 16-bit image gets plain colours such as white and clBtnShadow instead.
    QImage deep(4, 4, QImage::Format_ARGB32);
    const TXPDrawColors c = menu.SetGlobalColor(&deep);
    EXPECT_TRUE(c.trueColour);
    EXPECT_EQ(c.menuBack, NewColor(clBtnFace, 86));
    EXPECT_EQ(c.iconBack, NewColor(clBtnFace, 16));
    EXPECT_EQ(c.selectFill, NewColor(clHighlight, 68));
    EXPECT_EQ(c.selectBorder, clHighlight);
    EXPECT_EQ(c.disabled, NewColor(clBtnShadow, 10));
    EXPECT_EQ(c.separator, NewColor(clBtnShadow, 25));
    EXPECT_EQ(c.checkLight, NewColor(clHighlight, 80));
    EXPECT_EQ(c.checkLighter, NewColor(clHighlight, 50));
    EXPECT_EQ(c.flatShadow1, GetShadeColor(clBtnFace, 90));

    QImage shallow(4, 4, QImage::Format_RGB16);
    const TXPDrawColors s = menu.SetGlobalColor(&shallow);
    EXPECT_FALSE(s.trueColour);
    EXPECT_EQ(s.menuBack, clWhite);
    EXPECT_EQ(s.selectFill, clWhite);
    EXPECT_EQ(s.separator, clBtnShadow);
    EXPECT_EQ(s.flatShadow2, clBtnShadow);

    // With system colours off, SelectColor takes the place of clHighlight. It is blended at 68
    // percent on the true-colour image and used unchanged on the 16-bit one, where checkLighter
    // becomes clSilver.
    menu.SetUseSystemColors(false);
    menu.SelectColor = QColor(0, 0, 200);
    EXPECT_EQ(menu.SetGlobalColor(&deep).selectFill, NewColor(QColor(0, 0, 200), 68));
    EXPECT_EQ(menu.SetGlobalColor(&shallow).selectFill, QColor(0, 0, 200));
    EXPECT_EQ(menu.SetGlobalColor(&shallow).checkLighter, clSilver);
}

// ---- Flat painting of a form's controls ---------------------------------------------------------

namespace {
// form is declared first, so it is built before the controls that take it as parent and deletes
// them itself. The constructor tags keptBox with -1 and plainButton with kTagPlainStyle, then
// activates the menu before showing the form.
struct TFlatForm {
    QWidget form;
    QCheckBox* box = new QCheckBox(u"选中"_s, &form);
    QCheckBox* keptBox = new QCheckBox(u"保留"_s, &form);
    QPushButton* button = new QPushButton(u"确定"_s, &form);
    QPushButton* plainButton = new QPushButton(u"取消"_s, &form);
    QLineEdit* edit = new QLineEdit(&form);
    TVXXPMenu* xp = new TVXXPMenu(&form);

    TFlatForm()
    {
        form.resize(300, 160);
        box->setGeometry(10, 10, 120, 22);
        box->setChecked(true);
        keptBox->setGeometry(150, 10, 120, 22);
        keptBox->setChecked(true);
        SetTag(keptBox, -1);
        button->setGeometry(10, 50, 80, 26);
        plainButton->setGeometry(110, 50, 80, 26);
        SetTag(plainButton, kTagPlainStyle);
        edit->setGeometry(10, 100, 120, 22);
        xp->SetActive(true);
        form.show();
    }
};
} // namespace

TEST(FlatPainting, TrueStyleMarksAndButtonsWhileNegativeTagsKeepTheBaseDrawing)
{
    TFlatForm f;
    // A taken-over check box shows the mark colour. keptBox, tagged -1, is still taken over but
    // keeps the base drawing, so none of its pixels use that colour. kTagPlainStyle likewise keeps
    // the outline colour off plainButton.
    const QColor mark = f.xp->RdoChkControlChkColor;
    EXPECT_GT(CountPixels(f.box->grab().toImage(), mark), 5);
    EXPECT_TRUE(f.xp->IsTakenOver(f.keptBox));
    EXPECT_EQ(CountPixels(f.keptBox->grab().toImage(), mark), 0);

    const QColor outline = f.xp->BtnOutLineBorderColor;
    EXPECT_GT(CountPixels(f.button->grab().toImage(), outline), 20);
    EXPECT_EQ(CountPixels(f.plainButton->grab().toImage(), outline), 0);
}

TEST(FlatPainting, DeactivationGivesEveryControlItsOldStyleAndTag999IsNeverTaken)
{
    QWidget form;
    auto* kept = new QCheckBox(&form);
    // kTagKeepLook excludes a control and, on a container, everything inside it. own starts with
    // its own Fusion style, which the active menu replaces and gives back on deactivation.
    SetTag(kept, kTagKeepLook);
    auto* panel = new QFrame(&form);
    panel->setFrameShape(QFrame::Panel);
    SetTag(panel, kTagKeepLook);
    auto* inside = new QCheckBox(panel);
    auto* own = new QCheckBox(&form);
    QStyle* ownStyle = QStyleFactory::create(u"Fusion"_s);
    own->setStyle(ownStyle);
    TVXXPMenu xp(&form);
    xp.SetActive(true);
    EXPECT_FALSE(xp.IsTakenOver(kept));
    EXPECT_FALSE(xp.IsTakenOver(panel));
    EXPECT_FALSE(xp.IsTakenOver(inside));
    EXPECT_TRUE(xp.IsTakenOver(own));
    EXPECT_EQ(own->style(), xp.Style());
    xp.SetActive(false);
    EXPECT_EQ(own->style(), ownStyle);
    EXPECT_TRUE(xp.TakenOver().isEmpty());
    // setStyle does not take ownership of the style, so the style is freed by hand after the
    // widget that used it.
    delete own;
    delete ownStyle;
}

TEST(FlatPainting, ChangingTheControlOrContainerSetOfAnActiveMenuTakesTheFormOverAgain)
{
    QWidget form;
    auto* box = new QCheckBox(&form);
    auto* group = new QGroupBox(&form);
    auto* inGroup = new QCheckBox(group);
    TVXXPMenu xp(&form);
    xp.SetActive(true);
    ASSERT_TRUE(xp.IsTakenOver(box));
    ASSERT_TRUE(xp.IsTakenOver(inGroup));

    // Removing xcCheckBox releases every check box, including the one inside the group box. Each
    // released box gets back a style other than the menu's.
    xp.SetXPControls(kAllXPControls & ~xcCheckBox);
    EXPECT_FALSE(xp.IsTakenOver(box));
    EXPECT_FALSE(xp.IsTakenOver(inGroup));
    EXPECT_NE(box->style(), xp.Style());
    xp.SetXPControls(kAllXPControls);
    EXPECT_TRUE(xp.IsTakenOver(box));
    EXPECT_TRUE(xp.IsTakenOver(inGroup));

    // Removing only xccGroupBox releases the controls inside group boxes. A check box placed
    // directly on the form stays taken over.
    xp.SetXPContainers(kAllXPContainers & ~xccGroupBox);
    EXPECT_TRUE(xp.IsTakenOver(box));
    EXPECT_FALSE(xp.IsTakenOver(inGroup));
    xp.SetXPContainers(kAllXPContainers);
    EXPECT_TRUE(xp.IsTakenOver(inGroup));

    // An inactive menu only remembers the set.
    xp.SetActive(false);
    xp.SetXPControls(kAllXPControls & ~xcCheckBox);
    EXPECT_TRUE(xp.TakenOver().isEmpty());
}

// ---- Restyled controls --------------------------------------------------------------------------

TEST(RestyledControls, CheckBoxMovesOnWithEnterAndArrowsAndTogglesWithTheActionKey)
{
    QWidget form;
    auto* before = new QLineEdit(&form);
    auto* box = new TVXCheckBox(u"借出"_s, &form);
    auto* after = new QLineEdit(&form);
    before->move(0, 0);
    box->move(0, 30);
    after->move(0, 60);
    ShowActive(form);
    struct Case { int key; Qt::KeyboardModifiers mods; QWidget* focus; bool checked; };
    // The checked column is cumulative: keypad Plus turns the box on and the Control key alone
    // turns it off again. Return and Down move focus to the next control and Up to the previous
    // one.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, after, false},
        {Qt::Key_Down, Qt::NoModifier, after, false},
        {Qt::Key_Up, Qt::NoModifier, before, false},
        {Qt::Key_Plus, Qt::KeypadModifier, box, true},
        {Qt::Key_Control, Qt::NoModifier, box, false},
    };
    for (const Case& c : cases) {
        box->setFocus();
        Key(box, c.key, c.mods);
        EXPECT_EQ(QApplication::focusWidget(), c.focus) << c.key;
        box->setChecked(box->isChecked());   // keep
        EXPECT_EQ(box->isChecked(), c.checked) << c.key;
    }
}

TEST(RestyledControls, ListBoxCyclesThroughGrayedAndTogglesOnlyInItsCheckZone)
{
    QWidget form;
    auto* list = new TVXListBox(&form);
    list->resize(200, 120);
    list->addItems({u"一"_s, u"二"_s, u"三"_s});
    // With AllowGrayed, Space steps unchecked to grayed to checked to unchecked. Each step fires
    // OnClickCheck once, hence 3 calls.
    list->AllowGrayed = true;
    int clicks = 0;
    list->OnClickCheck = [&](TVXListBox*) { ++clicks; };
    ShowActive(form);
    list->setFocus();
    list->setCurrentRow(0);
    const TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked};
    for (TCheckBoxState expected : cycle) {
        Key(list, Qt::Key_Space);
        EXPECT_EQ(list->GetState(0), expected);
    }
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(list->GetChecked(0));

    // Without grayed, a click 5 pixels into row 1 lands in the check zone and checks it. The click
    // 40 pixels in does not toggle it back.
    list->AllowGrayed = false;
    const QRect r = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 5, r.center().y()));
    EXPECT_EQ(list->GetState(1), cbChecked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
    EXPECT_EQ(list->GetState(1), cbChecked);
    // A disabled item ignores ToggleClickCheck.
    list->SetItemEnabled(2, false);
    list->ToggleClickCheck(2);
    EXPECT_EQ(list->GetState(2), cbUnchecked);

    // An index with no item reads as image 0.
    EXPECT_EQ(list->GetImageIndex(7), 0);
    list->SetImageIndex(1, 4);
    EXPECT_EQ(list->GetImageIndex(1), 4);
}

TEST(RestyledControls, NormalButtonsClickAndButtonMenusPopTheirMenu)
{
    QWidget form;
    form.resize(200, 100);
    QMenu menu;
    menu.addAction(u"全部"_s);
    struct Case { TVxButtonStyle style; QPoint at; bool clicks; bool pops; };
    const Case cases[] = {
        {sbsNormal, {70, 10}, true, false},          // no drop part: every press is on the main part
        {sbsButtonMenu, {10, 10}, false, true},      // anywhere pops, never clicks
        {sbsRightButton, {10, 10}, true, false},
        {sbsRightButton, {75, 10}, false, true},     // the 9-pixel drop part
    };
    for (const Case& c : cases) {
        // Each case builds its own 80x30 button and deletes it afterwards, and the shared menu is
        // hidden between cases. For sbsRightButton the drop part spans x 71 to 79, so x 75 pops
        // the menu and x 10 clicks.
        auto* button = new TVxButton(&form);
        button->setGeometry(0, 0, 80, 30);
        button->SetButtonStyle(c.style);
        button->SetPopupMenu(&menu);
        int clicked = 0;
        button->OnClick = [&] { ++clicked; };
        button->show();
        ShowActive(form);
        QTest::mouseMove(button, c.at);
        QTest::mouseClick(button, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicked > 0, c.clicks) << c.style;
        EXPECT_EQ(menu.isVisible(), c.pops) << c.style;
        menu.hide();
        delete button;
    }
}

TEST(RestyledControls, ShadowLabelDrawsItsShadowExactlyTheDepthBelowAndRight)
{
    TVXLabel label(u"I"_s);
    label.resize(60, 60);
    QFont font = label.font();
    font.setPixelSize(24);
    label.setFont(font);
    label.SetTextStyle(tsShadow);
    label.ShadowDepth = 3;
    label.ShadowColor = QColor(255, 0, 0);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(pal);
    const QImage image = label.grab().toImage();
    // Black text passes the first test and the red shadow the second, while the white background
    // matches neither. So each box covers one layer, and their top-left corners differ by
    // ShadowDepth on both axes.
    const QRect text = BoxOf(image, [](const QColor& c) { return c.red() < 90 && c.green() < 90; });
    const QRect shadow = BoxOf(image, [](const QColor& c) { return c.red() > 200 && c.green() < 90; });
    ASSERT_FALSE(text.isNull());
    ASSERT_FALSE(shadow.isNull());
    EXPECT_EQ(shadow.topLeft() - text.topLeft(), QPoint(3, 3));
}

TEST(RestyledControls, ANestedPanelWithoutPictureContinuesItsAncestorsTiling)
{
    // Each of the 49 tile pixels has its own colour, so a match pins down the exact offset within
    // the tile.
    QImage tile(7, 7, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            tile.setPixelColor(x, y, QColor(x * 30, y * 30, 77));
    TVXPanel outer;
    outer.resize(80, 80);
    outer.SetPicture(QPixmap::fromImage(tile));
    auto* inner = new TVXPanel(&outer);
    inner->setGeometry(13, 17, 40, 40);
    outer.show();
    // For example, (20, 25) on the inner panel must show tile pixel (19 % 7, 24 % 7) = (5, 3), as
    // if the outer tiling ran under it. (5, 5) lies on the outer panel itself.
    const QImage image = outer.grab().toImage();
    // The outer panel tiles from 1 (its bevel); the inner continues the same grid.
    for (const QPoint p : {QPoint(20, 25), QPoint(33, 40), QPoint(47, 50), QPoint(5, 5)})
        EXPECT_EQ(image.pixelColor(p), tile.pixelColor((p.x() - 1) % 7, (p.y() - 1) % 7)) << p.x() << "," << p.y();
}

// ---- Base forms ---------------------------------------------------------------------------------

TEST(BaseForms, TheDialogClosesAndDeletesItselfOnEscAndOnItsCloseButton)
{
    // Both ways of closing are tried. The deletion arrives as a posted DeferredDelete event, so
    // those events are sent before QPointer is checked for null.
    for (const bool byButton : {false, true}) {
        QPointer<TFrmDlgBase> dlg = new TFrmDlgBase;
        auto* edit = new QLineEdit(dlg->Pnlcenter);
        ShowActive(*dlg);
        edit->setFocus();
        EXPECT_EQ(dlg->BtnClose->Caption(), u"退出"_s);
        EXPECT_EQ(dlg->BtnClose->toolTip(), u"退出当前模块"_s);
        if (byButton)
            QTest::mouseClick(dlg->BtnClose, Qt::LeftButton, {}, QPoint(20, 20));
        else
            Key(edit, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dlg.isNull()) << byButton;
        // Frees a dialog that survived the close; when it was deleted, data() is null and the
        // delete does nothing.
        delete dlg.data();
    }
}

TEST(BaseForms, AButtonOfAnotherEditionIsHiddenAfterLoading)
{
    TFrmBase form;
    QList<TVxButton*> buttons;
    for (int version = 0; version <= 3; ++version) {
        auto* b = new TVxButton(&form);
        // Editions 0 to 2 stay visible once the form is shown, and edition 3 is hidden.
        SetVersionIndex(b, version);
        buttons << b;
    }
    form.show();
    for (int version = 0; version <= 3; ++version)
        EXPECT_EQ(buttons[version]->isVisible(), version <= 2) << version;
}

namespace {
// A conversion table with one entry: 国 (B9FA) becomes 國 (B0EA in Big5).
QByteArray SmallTable()
{
    // A two-byte code's entry sits at 2 * ((code + 24159) mod 65536). 0xB9FA is 47610, plus 24159
    // gives 71769, which wraps to 6233 and offset 12466. The table ends right after that entry.
    const int pos = 2 * ((0xB9 * 256 + 0xFA + 24159) % 65536);
    QByteArray table(pos + 2, '\0');
    table[pos] = char(0xB0);
    table[pos + 1] = char(0xEA);
    return table;
}

// Installs a fresh settings object for one test. Its destructor removes it and resets the display
// language to 0, even after a failed check, so later tests start from the defaults.
struct TSettingsScope {
    TLibSettings settings;
    TSettingsScope() { SetLibSettings(&settings); }
    ~TSettingsScope()
    {
        SetLibSettings(nullptr);
        SetDisplayLanguage(0);
    }
};
} // namespace

TEST(Localiser, ConvertDBCSTextReadsNeitherPastTheTextNorPastTheTable)
{
    const QByteArray table = SmallTable();
    struct Case { QByteArray in; QByteArray out; };
    const Case cases[] = {
        {"abc 123", "abc 123"},                          // single bytes stay
        {"\xB9\xFA", "\xB0\xEA"},                        // a character with an entry
        {"a\xB9", "a\xB9"},                              // a lead byte at the end is copied
        {"\xFE\xFE", "\xFE\xFE"},                        // an entry beyond the table is copied
        {"\xA1\xA1", ""},                                // an empty entry writes nothing
    };
    // 0xFEFE wraps to offset 47802, past the 12468-byte table, so its bytes are copied. 0xA1A1 +
    // 24159 is exactly 65536, which wraps to offset 0.
    for (const Case& c : cases)
        EXPECT_EQ(ConvertDBCSText(table, c.in), c.out) << c.in.toHex().toStdString();
    // With the entry's second byte zeroed, only its first byte is written.
    QByteArray half = table;
    half[half.size() - 1] = '\0';
    EXPECT_EQ(ConvertDBCSText(half, "\xB9\xFA"), QByteArray("\xB0"));
}

TEST(Localiser, FormTextsChangeOnlyAtDisplayLanguageThree)
{
    // The test runs only when QStringDecoder offers a Big5 decoder in this Qt build.
    if (!QStringDecoder("Big5").isValid())
        GTEST_SKIP() << "no Big5 codec";
    TSettingsScope scope;
    scope.settings.Gb2Big = SmallTable();
    // At language 0 all three texts stay as they are. At 3, LocalizeForm converts the window
    // title, the QLabel's text and the TVXPanel caption through the table.
    for (const int language : {0, 3}) {
        SetDisplayLanguage(language);
        QWidget form;
        form.setWindowTitle(u"国"_s);
        auto* label = new QLabel(u"国"_s, &form);
        auto* panel = new TVXPanel(&form);
        panel->SetCaption(u"国"_s);
        LocalizeForm(&form);
        const QString expected = language == 3 ? u"國"_s : u"国"_s;
        EXPECT_EQ(form.windowTitle(), expected) << language;
        EXPECT_EQ(label->text(), expected) << language;
        EXPECT_EQ(panel->Caption(), expected) << language;
    }
    EXPECT_EQ(ConvertText(u"ab"_s), u"ab"_s);
    SetLibSettings(nullptr);
    EXPECT_EQ(ConvertText(u"国"_s), u"国"_s);   // no table, no change
}

TEST(Localiser, CycleImeModeNamesTheModeOnlyOnATVxButtonCalledBtnIme)
{
    TSettingsScope scope;
    QWidget main;
    auto* button = new TVxButton(&main);
    button->setObjectName(u"BtnIme"_s);
    const QString names[] = {u"五笔"_s, u"五笔划"_s, u"标准"_s, u"拼音"_s};
    for (const QString& name : names) {
        // Each call advances the shared input mode and writes the mode's name on the TVxButton
        // named BtnIme in the form passed.
        CycleImeMode(&main);
        EXPECT_EQ(button->Caption(), name);
    }
    QWidget other;
    auto* edit = new QLineEdit(&other);
    edit->setObjectName(u"BtnIme"_s);
    // The fifth call is on a form whose BtnIme is a line edit: InputCodeMode ends at 1, and no
    // text is written into the edit.
    CycleImeMode(&other);
    EXPECT_EQ(scope.settings.InputCodeMode, 1);
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST(IniValues, TypedValuesAreCutAtTheirCommentAndConvertedByTheDefault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"t.ini"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[S]\nCount=5 # five\nBoth=7*x#y\nHashFirst=ab#c*d\nOn=1\nOff=2\nRate=2.5*\nBad=x5\nEmpty=\n"
            "Url=http://a/b#top\n");
    f.close();
    // For these defaults a value ends at the first # or *, whichever comes first, and takes the
    // default's type. Count gives 5, Both 7, HashFirst ab and Rate 2.5. On = 1 reads true and Off
    // = 2 false. An empty value or a missing key returns the default.
    struct Case { const char* key; QVariant def; QVariant expected; };
    const Case cases[] = {
        {"Count", 0, 5},
        {"Both", 0, 7},
        {"HashFirst", u"z"_s, u"ab"_s},
        {"On", false, true},
        {"Off", false, false},
        {"Rate", 0.0, 2.5},
        {"Empty", 9, 9},
        {"Missing", u"d"_s, u"d"_s},
    };
    for (const Case& c : cases) {
        const QVariant v = ReadIniValue(file, u"S"_s, QString::fromLatin1(c.key), c.def);
        EXPECT_EQ(v, c.expected) << c.key;
        // The type must match as well, e.g. an int 5 rather than the text read from the file.
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.key;
    }
    // x5 cannot be converted to the int default, so EConvertError is thrown.
    EXPECT_THROW(ReadIniValue(file, u"S"_s, u"Bad"_s, QVariant(0)), EConvertError);
    // The plain reader keeps an address whole.
    EXPECT_EQ(ReadIniValue(file, u"S"_s, u"Url"_s, QString()), u"http://a/b#top"_s);
    EXPECT_TRUE(AppFilePath(u"x.ini"_s).endsWith(u"/x.ini"_s));
    EXPECT_EQ(CopyString(u"文"_s), u"文"_s);
}

// ---- Hint window --------------------------------------------------------------------------------

TEST(HintWindow, TheQuadrantIsOppositeThePointerAndTheMiddleLinesCountRightAndLower)
{
    const QRect screen(0, 0, 800, 600);
    struct Case { QPoint pointer; int quadrant; QRect box; };
    const QSize size(100, 40);
    // The screen's middle is (400, 300). Quadrant 1 puts the box 12 below and right of the
    // pointer. The others place it 5 pixels away on the side opposite the pointer, e.g. at (700,
    // 500) the box starts at 700 - 5 - 100 = 595 and 500 - 5 - 40 = 455.
    const Case cases[] = {
        {{100, 100}, 1, QRect(112, 112, 100, 40)},   // top-left: 12 below and right
        {{400, 100}, 0, QRect(295, 105, 100, 40)},   // the vertical middle counts right
        {{399, 300}, 3, QRect(404, 255, 100, 40)},   // the horizontal middle counts lower
        {{700, 500}, 2, QRect(595, 455, 100, 40)},
    };
    for (const Case& c : cases) {
        const int q = TFlatHintWindow::QuadrantOf(c.pointer, screen);
        EXPECT_EQ(q, c.quadrant) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(TFlatHintWindow::Placement(c.pointer, size, q), c.box) << q;
    }
    // The arrow points to the corner nearest the pointer.
    const QSize client(100, 40);
    // In a 100x40 client the arrow's first point lies 3 pixels in from the chosen corner: (3, 3),
    // (96, 3) or (96, 36). Quadrant 3's second point is (3, 30).
    EXPECT_EQ(TFlatHintWindow::ArrowPoints(client, 1).first(), QPoint(3, 3));
    EXPECT_EQ(TFlatHintWindow::ArrowPoints(client, 0).first(), QPoint(96, 3));
    EXPECT_EQ(TFlatHintWindow::ArrowPoints(client, 2).first(), QPoint(96, 36));
    EXPECT_EQ(TFlatHintWindow::ArrowPoints(client, 3)[1], QPoint(3, 30));
    EXPECT_EQ(TFlatHintWindow::ArrowPoints(client, 1).size(), 18);
}

TEST(HintWindow, ALongHintWrapsAndGrowsUpwardsInTheLowerQuarters)
{
    THintSettings settings;
    settings.Font = QApplication::font();
    TFlatHintWindow window;
    const QString shortText = u"短"_s;
    const QString longText = QString(u"图书馆管理系统的提示文字 "_s).repeated(8);
    // Measure keeps the width within MaxHintWidth. A height above twice one line minus 6 shows
    // that the long text wrapped.
    const QSize one = TFlatHintWindow::Measure(shortText, settings);
    const QSize many = TFlatHintWindow::Measure(longText, settings);
    EXPECT_LE(many.width(), settings.MaxHintWidth);
    EXPECT_GT(many.height(), 2 * one.height() - 6);
    // Shown at (600, 500), the hint lands in quadrant 2 and grows upward: its bottom edge sits 5
    // pixels above the pointer, at 495.
    window.ActivateHint({}, longText, QPoint(600, 500), settings);
    EXPECT_EQ(window.Quadrant(), 2);
    EXPECT_EQ(window.geometry().bottom() + 1, 500 - 5);
    EXPECT_EQ(window.geometry().height(), many.height());
    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(window.width() - 5, 5), settings.ColorArrowBackground);
    EXPECT_EQ(image.pixelColor(0, 0), settings.ColorBorder);
    EXPECT_EQ(image.pixelColor(3, window.height() / 2), settings.ColorBackground);
}

TEST(HintWindow, TheComponentTakesEveryToolTipWithItsOwnPauses)
{
    QWidget main;
    main.resize(300, 100);
    auto* a = new QPushButton(u"甲"_s, &main);
    a->setGeometry(10, 10, 80, 30);
    a->setToolTip(u"第一个"_s);
    auto* b = new QPushButton(u"乙"_s, &main);
    b->setGeometry(100, 10, 80, 30);
    b->setToolTip(u"第二个"_s);
    TVxHint hint(&main);
    ShowActive(main);
    // A TVxHint on the form takes over tool tips, with a 500 ms pause before showing and 5000 ms
    // before hiding.
    EXPECT_EQ(hint.PauseTimer()->interval(), 500);
    EXPECT_EQ(hint.HideTimer()->interval(), 5000);

    // Qt's own tool tip never shows.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), a->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(a, &help);
    EXPECT_FALSE(QToolTip::isVisible());
    // A widget without a hint of its own makes up its tip as the event comes: it gets it.
    struct TOwnTip : QWidget {
        using QWidget::QWidget;
        int tips = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::ToolTip)
                ++tips;
            return QWidget::event(e);
        }
    };
    auto* own = new TOwnTip(&main);
    QApplication::sendEvent(own, &help);
    EXPECT_EQ(own->tips, 1);

    // Entering a widget that has a tool tip arms the pause timer for that widget. Firing the timer
    // shows the widget's text and arms the hide timer.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(a, &enter);
    EXPECT_TRUE(hint.PauseTimer()->isActive());
    EXPECT_EQ(hint.Target(), a);
    Fire(hint.PauseTimer());
    EXPECT_TRUE(hint.HintWindow()->isVisible());
    EXPECT_EQ(hint.HintWindow()->Text(), u"第一个"_s);
    EXPECT_TRUE(hint.HideTimer()->isActive());

    // From one hint to the next: the short pause.
    QApplication::sendEvent(b, &enter);
    // While a hint is showing, entering another widget uses the 25 ms pause.
    EXPECT_EQ(hint.PauseTimer()->interval(), 25);
    Fire(hint.PauseTimer());
    EXPECT_EQ(hint.HintWindow()->Text(), u"第二个"_s);

    // A cancelling OnShowHint; then one that changes the text.
    hint.CancelHint();
    hint.OnShowHint = [](QString&, bool& canShow, THintInfo&) { canShow = false; };
    // ShowHintFor goes through OnShowHint, which can refuse the hint through canShow or edit its
    // text. The handler receives the cursor position passed in.
    hint.ShowHintFor(a, QPoint(50, 50));
    EXPECT_FALSE(hint.HintWindow()->isVisible());
    hint.OnShowHint = [](QString& text, bool&, THintInfo& info) {
        text += u"!"_s;
        EXPECT_EQ(info.CursorPos, QPoint(50, 50));
    };
    hint.ShowHintFor(a, QPoint(50, 50));
    EXPECT_EQ(hint.HintWindow()->Text(), u"第一个!"_s);
    // A mouse click in the widget hides the hint.
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_FALSE(hint.HintWindow()->isVisible());

    // A hint whose time ran out comes again only after the pointer has left its widget.
    hint.OnShowHint = {};
    QApplication::sendEvent(b, &enter);
    Fire(hint.PauseTimer());
    // Firing the hide timer lets the hint time out. Entering the same widget again does not arm
    // the pause timer until a Leave has arrived, and the next pause is the full 500 ms.
    Fire(hint.HideTimer());
    EXPECT_FALSE(hint.HintWindow()->isVisible());
    QApplication::sendEvent(b, &enter);
    EXPECT_FALSE(hint.PauseTimer()->isActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(hint.PauseTimer()->isActive());
    EXPECT_EQ(hint.PauseTimer()->interval(), 500);
}

// ---- Outlook bar --------------------------------------------------------------------------------

namespace {
// Builds a 150x300 bar with one yellow 32x32 image and the given numbers of panels and buttons,
// all using image 0. The handlers capture this, so they count into this fixture's fields.
// PanelsChanged runs after the list is filled, so the layout exists before the bar is shown.
struct TBarFixture {
    TVXOutBar bar;
    int panelClicks = 0;
    int buttonClicks = 0;
    TBarFixture(int panels, int buttons)
    {
        bar.resize(150, 300);
        QPixmap icon(32, 32);
        icon.fill(Qt::yellow);
        bar.Images = {icon};
        for (int i = 0; i < panels; ++i) {
            TSWOutPanel panel;
            panel.Text = u"面板%1"_s.arg(i);
            panel.onClick = [this] { ++panelClicks; };
            for (int k = 0; k < buttons; ++k) {
                TSWOutButton b;
                b.Text = u"按钮%1"_s.arg(k);
                b.ImageIndex = 0;
                b.onClick = [this] { ++buttonClicks; };
                panel.Buttons << b;
            }
            bar.Panels() << panel;
        }
        bar.PanelsChanged();
        bar.show();
    }
};
} // namespace

TEST(OutlookBar, TabsStackAroundTheOpenPanelWhoseButtonsAreLaidOutInRows)
{
    TBarFixture f(3, 2);
    const auto& panels = f.bar.Panels();
    // Free height = 300 - 3 * 23 - 2 = 229.
    EXPECT_EQ(panels[0].TabRect, QRect(1, 1, 147, 22));
    EXPECT_EQ(panels[1].TabRect.top(), 1 + 23 + 229);
    EXPECT_EQ(panels[2].TabRect.top(), 1 + 46 + 229);
    EXPECT_EQ(f.bar.PanelArea(), QRect(1, 24, 147, 228));
    // Large icons: rows of 32 + 28; the image 42 wide, centred.
    const TSWOutButton& b = panels[0].Buttons[1];
    // Button 1 starts one 60-pixel row below button 0's top at 26. Its 42-wide image is centred in
    // the 147 width: 3 + 105 / 2 = 55. The image starts 4 below the row, at 90.
    EXPECT_EQ(b.ItemRect, QRect(3, 26 + 60, 143, 59));
    EXPECT_EQ(b.ImageRect, QRect(3 + (147 - 42) / 2, 86 + 4, 42, 40));
    EXPECT_FALSE(f.bar.UpArrowVisible());
    EXPECT_FALSE(f.bar.DownArrowVisible());
    QTest::mouseClick(&f.bar, Qt::LeftButton, {}, b.ImageRect.center());
    EXPECT_EQ(f.buttonClicks, 1);
}

TEST(OutlookBar, ArrowsScrollOneRowPerClickAndEveryRepeatWhileHeld)
{
    TBarFixture f(1, 10);
    EXPECT_TRUE(f.bar.DownArrowVisible());
    EXPECT_FALSE(f.bar.UpArrowVisible());
    EXPECT_EQ(f.bar.RepeatTimer()->interval(), 200);
    const QPoint down = f.bar.DownArrowRect().center();
    // A click scrolls one row when it is released.
    QTest::mouseClick(&f.bar, Qt::LeftButton, {}, down);
    EXPECT_EQ(f.bar.FirstVisible(), 1);
    EXPECT_TRUE(f.bar.UpArrowVisible());
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, down);
    EXPECT_TRUE(f.bar.RepeatTimer()->isActive());
    // Each repeat scrolls one more row, and the release adds the click's own row. So two repeats
    // take FirstVisible from 1 to 3, and the release takes it to 4.
    Fire(f.bar.RepeatTimer());
    Fire(f.bar.RepeatTimer());
    EXPECT_EQ(f.bar.FirstVisible(), 3);
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, down);
    EXPECT_FALSE(f.bar.RepeatTimer()->isActive());
    EXPECT_EQ(f.bar.FirstVisible(), 4);
    // Held until the arrow disappears: the timer stops by itself.
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, down);
    // The loop is capped at 20 repeats. The timer stops once the last of the 10 buttons, index 9,
    // is in view and the down arrow is gone.
    for (int i = 0; i < 20 && f.bar.RepeatTimer()->isActive(); ++i)
        Fire(f.bar.RepeatTimer());
    EXPECT_FALSE(f.bar.RepeatTimer()->isActive());
    EXPECT_FALSE(f.bar.DownArrowVisible());
    EXPECT_EQ(f.bar.LastVisible(), 9);
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, down);
}

TEST(OutlookBar, AReleaseOffThePressedTabStillOpensItsPanel)
{
    TBarFixture f(3, 1);
    const QPoint tab = f.bar.Panels()[2].TabRect.center();
    // The press is on tab 2 and the release far from it. The tab still opens, and the panel's
    // onClick runs once.
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, tab);
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, QPoint(70, 100));
    EXPECT_EQ(f.bar.PanelIndex(), 2);
    EXPECT_EQ(f.panelClicks, 1);
}

TEST(OutlookBar, OnlyTheFirst128PanelsTakePartAndAStoredIndexBeyondThemIsKeptInside)
{
    // Of 129 panels only 128 are laid out, and a stored index of 200 is brought down to 127, the
    // last of them. grab paints the bar in that state.
    TBarFixture f(129, 0);
    EXPECT_EQ(f.bar.LaidOutPanels(), 128);
    f.bar.SetPanelIndex(200);
    EXPECT_EQ(f.bar.PanelIndex(), 127);
    (void)f.bar.grab();

    TBarFixture empty(2, 3);
    // With the image list emptied, the panel area paints clGray and no button counts as visible,
    // so LastVisible is -1.
    empty.bar.Images.clear();
    empty.bar.ImagesChanged();
    const QImage image = empty.bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(empty.bar.PanelArea().center()), clGray);
    EXPECT_EQ(empty.bar.LastVisible(), -1);
}

TEST(OutlookBar, OtherEditionsPanelsAndButtonsAreRemovedAfterLoading)
{
    TBarFixture f(4, 2);
    auto& panels = f.bar.Panels();
    // Loaded removes panel 1 (edition 3) and panel 2 (IsService 1) but keeps panel 3 (IsService
    // 2). It also drops panel 0's button 0 (edition 5), leaving panels 0 and 3 with one button in
    // the first.
    panels[1].VersionIndex = 3;
    panels[2].IsService = 1;
    panels[3].IsService = 2;
    panels[0].Buttons[0].versionIndex = 5;
    f.bar.Loaded();
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[1].Text, u"面板3"_s);
    EXPECT_EQ(panels[0].Buttons.size(), 1);
}

TEST(RestyledControls, ASplitterPanelsEdgeBandResizesItByDragging)
{
    QWidget form;
    form.resize(200, 200);
    auto* panel = new TVXPanel(&form);
    panel->setGeometry(0, 0, 200, 50);
    panel->SetAlign(alTop);
    panel->SetSplitter(true);
    ShowActive(form);
    // The band is 3 pixels wide without a border; the inner layers absent shrink the client.
    EXPECT_TRUE(panel->OnSplitterEdge(QPoint(100, 49)));
    EXPECT_TRUE(panel->OnSplitterEdge(QPoint(100, 47)));
    EXPECT_FALSE(panel->OnSplitterEdge(QPoint(100, 46)));
    EXPECT_EQ(panel->contentsMargins().bottom(), 1 + 2);
    // Pressing in the band at 48 and dragging to 68 grows the panel by 20, from 50 to 70. The move
    // event carries the held left button, as a real drag would.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(100, 48));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 68), panel->mapToGlobal(QPointF(100, 68)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(100, 68));
    EXPECT_EQ(panel->height(), 70);
    // With the splitter off, the edge band no longer exists.
    panel->SetSplitter(false);
    EXPECT_FALSE(panel->OnSplitterEdge(QPoint(100, 49)));
}

TEST(HintWindow, WithoutAComponentOnTheMainFormTheDefaultSettingsApply)
{
    QWidget main;
    // Without a TVxHint on the form, SettingsOf returns the defaults: width 200 and arrow colour
    // (255, 210, 83). Once a component exists its fields are used, and SetColor index 2 sets the
    // arrow background.
    const THintSettings s = TVxHint::SettingsOf(&main);
    EXPECT_EQ(s.MaxHintWidth, 200);
    EXPECT_EQ(s.ColorArrowBackground, QColor(255, 210, 83));
    TVxHint hint(&main);
    hint.SetColor(2, Qt::red);
    hint.MaxHintWidth = 300;
    EXPECT_EQ(TVxHint::SettingsOf(&main).ColorArrowBackground, QColor(Qt::red));
    EXPECT_EQ(TVxHint::SettingsOf(&main).MaxHintWidth, 300);
}
