/*
 * These tests cover tVXGifButton: its fade from the up picture to the active picture, its sounds,
 * its clicks, its disabled look and its transparency. The fixture installs a recording wave output
 * for the whole test. It shows a 40×30 button with a red up picture and a blue active picture, and
 * it wires in two sound players and a click counter. runFade calls TimerExpired by hand until the
 * fade timer stops, so fade steps are counted without waiting on real time.
 */
#include "uVXColors.h"
#include "uVXGifButton.h"
#include "uVXXPMenu.h"

#include <QEnterEvent>
#include <QTest>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
class TRecordingOutput : public TWaveOutput {
public:
    // The output is registered in the constructor and removed in the destructor. Because sounds is
    // declared before button in the fixture, it is built first and destroyed last, so the button
    // never plays through a missing output.
    TRecordingOutput() { SetWaveOutput(this); }
    ~TRecordingOutput() override { SetWaveOutput(nullptr); }
    QList<QByteArray> waves;
    void PlayWave(const QByteArray& w, unsigned) override { waves << w; }
    void StopWave() override {}
    void PlaySystemSound(TSystemSound) override {}
};

// Counts the paints of its picture.
class TCountingButton : public tVXGifButton {
public:
    int paints = 0;

protected:
    void PaintBuffer(QPainter& p) override
    {
        // This counts every repaint of the picture buffer; tests reset paints just before a fade
        // so only that fade's redraws are counted.
        ++paints;
        tVXGifButton::PaintBuffer(p);
    }
};

QImage Filled(const QColor& c)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class GifButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        button.SetUpGlyph(Filled(clRed));
        button.SetActiveGlyph(Filled(QColor(0, 0, 255)));
        button.resize(40, 30);
        button.show();
        // Grabbing pixels needs an exposed window, and an ASSERT in SetUp stops the test before
        // any check runs on an unshown button.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
        clickSound.Wave().SetData(QByteArray("click"));
        activeSound.Wave().SetData(QByteArray("active"));
        button.SetClickSound(&clickSound);
        button.SetActiveSound(&activeSound);
        button.OnClick = [this](QObject*) { ++clicks; };
        // The platform may have put the pointer over the new window: start from outside.
        leave();
        runFade();
        // The sound from the settling fade is cleared, so each test sees only the sounds it
        // causes.
        sounds.waves.clear();
    }
    void enter()
    {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&button, &e);
    }
    void leave()
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &e);
    }
    // Ticks until the timer stops; the number of ticks.
    int runFade()
    {
        int ticks = 0;
        // The loop stops after 100 ticks, so a timer that never stops ends the loop instead of
        // hanging, and the returned count then shows 100.
        while (button.FadeTimerActive() && ticks < 100) {
            button.TimerExpired();
            ++ticks;
        }
        return ticks;
    }

    TRecordingOutput sounds;
    TCountingButton button;
    TepWavePlayer clickSound;
    TepWavePlayer activeSound;
    int clicks = 0;
};
} // namespace

TEST_F(GifButton, FadesInWithElevenRedrawsAndStopsOnTheActivePicture)
{
    EXPECT_EQ(button.Interval(), 100);
    enter();
    EXPECT_TRUE(button.FadeTimerActive());
    EXPECT_EQ(sounds.waves, QList<QByteArray>{QByteArray("active")});
    button.paints = 0;
    // Five ticks move the factor by 0.5, so each tick adds 0.1; a full fade takes twelve ticks and
    // eleven paints, and both counts are pinned here.
    EXPECT_EQ(runFade(), 12);
    EXPECT_EQ(button.paints, 11);
    EXPECT_EQ(button.Factor(), 1.0);
    EXPECT_EQ(QColor(button.grab().toImage().pixel(10, 10)), QColor(0, 0, 255));

    leave();
    button.paints = 0;
    EXPECT_EQ(runFade(), 12);
    EXPECT_EQ(button.paints, 11);
    EXPECT_EQ(button.Factor(), 0.0);
    EXPECT_EQ(QColor(button.grab().toImage().pixel(10, 10)), clRed);
}

TEST_F(GifButton, LeavingHalfWayFadesBackFromWhereItWas)
{
    enter();
    for (int i = 0; i < 5; ++i)
        button.TimerExpired();
    EXPECT_NEAR(button.Factor(), 0.5, 1e-9);
    // At factor 0.5, red (255,0,0) and blue (0,0,255) each blend to 127.5 in two channels, and the
    // expected value 128 shows the halves rounding up.
    EXPECT_EQ(QColor(button.grab().toImage().pixel(10, 10)), QColor(128, 0, 128));
    leave();
    button.TimerExpired();
    // Leaving in the middle of a fade turns it back from where it was: one tick takes it from 0.5
    // to 0.4, and six more ticks reach 0.0.
    EXPECT_NEAR(button.Factor(), 0.4, 1e-9);
    EXPECT_EQ(runFade(), 6);
    EXPECT_EQ(button.Factor(), 0.0);
}

TEST_F(GifButton, ClicksOnlyWhenReleasedInsideAndShowsTheDownPictureWhilePressed)
{
    button.SetDownGlyph(Filled(QColor(0, 255, 0)));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button.Pressed());
    EXPECT_EQ(QColor(button.grab().toImage().pixel(10, 10)), QColor(0, 255, 0));
    QTest::mouseMove(&button, QPoint(200, 200));
    // The press started inside, but the release happens outside at (200,200), so no click is
    // counted and no click sound plays.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(sounds.waves.contains(QByteArray("click")));

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(sounds.waves.contains(QByteArray("click")));
    // Right after a click inside the button, with no timer ticks run, the factor is expected to be
    // fully on the active picture.
    EXPECT_EQ(button.Factor(), 1.0);
}

TEST_F(GifButton, WithoutAnActivePictureOnlyTheBackgroundIsPainted)
{
    button.SetActiveGlyph(QImage());
    button.SetColor(clInfoBk);
    // With no active picture set, the grab shows only the colour given by SetColor.
    EXPECT_EQ(QColor(button.grab().toImage().pixel(10, 10)), clInfoBk);
    // Transparent: the picture's bottom-left colour lets the parent show through.
    QWidget parent;
    QPalette pal;
    pal.setColor(QPalette::Window, clNavy);
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    parent.resize(60, 60);
    tVXGifButton onParent(&parent);
    onParent.resize(40, 30);
    QImage up = Filled(clWhite);
    up.setPixel(10, 10, qRgb(255, 0, 0));
    onParent.SetUpGlyph(up);
    onParent.SetActiveGlyph(up);
    // SetGlyphsTransparent lets the bottom-left pixel's colour (white here) drop out, so the navy
    // parent shows at (20,20) while the single red pixel still paints.
    onParent.SetGlyphsTransparent(true);
    onParent.SetTransparent(true);
    parent.show();
    const QImage shot = parent.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(10, 10)), clRed);
    EXPECT_EQ(QColor(shot.pixel(20, 20)), clNavy);
}

TEST_F(GifButton, DisabledItShowsItsUpPictureGrayedAndNeitherLightsUpNorClicks)
{
    button.setCursor(Qt::PointingHandCursor);
    // Disabled half-way through a fade: the fade stops on the up picture.
    enter();
    for (int i = 0; i < 5; ++i)
        button.TimerExpired();
    sounds.waves.clear();
    // Disabling the button halfway through a fade stops the timer and puts the factor back to 0.0
    // at once.
    button.setEnabled(false);
    EXPECT_FALSE(button.FadeTimerActive());
    EXPECT_EQ(button.Factor(), 0.0);

    // The up picture as a disabled menu entry's icon is drawn: grayed, then dimmed.
    QImage menuLook = Filled(clRed).convertToFormat(QImage::Format_ARGB32);
    // The grey is built with the same DisableBitmap call and level 10 that a disabled menu icon
    // uses, so the two must match pixel for pixel.
    DisableBitmap(menuLook, 10);
    const QColor grey(button.grab().toImage().pixel(10, 10));
    EXPECT_EQ(grey, QColor(menuLook.pixel(0, 0)));
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_GT(grey.red(), 128);   // lighter than the red it stands for
    EXPECT_NE(button.cursor().shape(), Qt::PointingHandCursor);

    // The pointer over it lights nothing and sounds nothing; a click does nothing.
    leave();
    enter();
    EXPECT_FALSE(button.FadeTimerActive());
    EXPECT_EQ(button.Factor(), 0.0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(sounds.waves.isEmpty());
    // The failed click leaves the look unchanged, still the same grey.
    EXPECT_EQ(QColor(button.grab().toImage().pixel(10, 10)), grey);

    // Enabled again: its own colours, its hand, and the fade under the pointer.
    button.setEnabled(true);
    EXPECT_EQ(QColor(button.grab().toImage().pixel(10, 10)), clRed);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    leave();
    enter();
    EXPECT_TRUE(button.FadeTimerActive());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}
