/*
 * These tests cover the drawing and sound helpers: TEffectBmp byte blending, drawing with a
 * transparent colour (plain and stretched), button cell edges, CopyParentImage, and
 * TepWave/TepWavePlayer. Filled and At build solid images and read back pixels. TRecordingOutput
 * registers itself as the wave output for its scope and records each play with its flags, each
 * stop and each system sound.
 */
#include "uVXColors.h"
#include "uVXGifUtils.h"
#include "uVXGifWavctrl.h"
#include "uVXGifffBmp.h"
#include "uVXGraphics.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QWidget>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
QImage Filled(int w, int h, const QColor& c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QColor At(const QImage& img, int x, int y)
{
    return QColor::fromRgb(img.pixel(x, y));
}
} // namespace

TEST(EffectBmp, BlendsByteByByteWithRoundingAndIgnoresOtherSizes)
{
    TEffectBmp a = TEffectBmp::CreateFromBitmap(Filled(5, 2, QColor(200, 0, 10)));
    const TEffectBmp b = TEffectBmp::CreateFromBitmap(Filled(5, 2, QColor(0, 255, 11)));
    // The row stride works out as 5 pixels × 3 bytes = 15, padded to 16; Size is 2 rows × 16 = 32.
    EXPECT_EQ(a.RowStride(), 16);   // 5 * 3 bytes padded to four
    EXPECT_EQ(a.Size(), 32);
    a.Blend(b, 0.5);
    // The blended bytes are 200·0.5 = 100, 255·0.5 = 127.5 → 128 and (10+11)/2 = 10.5 → 11.
    EXPECT_EQ(At(a.Image(), 4, 1), QColor(100, 128, 11));   // 127.5 and 10.5 round up

    TEffectBmp c = TEffectBmp::CreateFromBitmap(Filled(5, 2, QColor(200, 0, 10)));
    c.Blend(b, 7.0);   // clamped to 1
    EXPECT_EQ(At(c.Image(), 0, 0), QColor(0, 255, 11));

    TEffectBmp d = TEffectBmp::CreateFromBitmap(Filled(4, 2, QColor(1, 2, 3)));
    // d is 4 pixels wide and b is 5, so Blend leaves d's pixels untouched.
    d.Blend(b, 0.5);
    EXPECT_EQ(At(d.Image(), 0, 0), QColor(1, 2, 3));

    // Pixels are stored blue, green, red.
    const uchar* row = d.ScanLine(0);
    // Byte 0 of the row is blue (3) and byte 2 is red (1).
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[2], 1);
}

TEST(TransparentDrawing, LeavesTheTransparentColourUnpainted)
{
    QImage pic = Filled(4, 4, QColor(255, 0, 255));
    pic.setPixel(1, 1, qRgb(255, 0, 0));
    struct Case {
        const char* what;
        TTransparentColor transparent;
        QColor corner;
    };
    const Case cases[] = {
        {"bottom-left pixel", clDefault, clNavy},
        {"given colour", TTransparentColor(QColor(255, 0, 255)), clNavy},
        {"none", clNone, QColor(255, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage target = Filled(10, 10, clNavy);
        QPainter p(&target);
        DrawTransparentBitmap(p, 2, 2, c.transparent, pic);
        p.end();
        // The picture is drawn at (2,2), so its red pixel at (1,1) lands at (3,3).
        EXPECT_EQ(At(target, 3, 3), QColor(255, 0, 0));
        EXPECT_EQ(At(target, 2, 2), c.corner);
        EXPECT_EQ(At(target, 6, 6), clNavy);
    }
    // Stretched to twice the size.
    QImage target = Filled(10, 10, clNavy);
    QPainter p(&target);
    // The 4×4 picture is stretched to 8×8 at the origin, so source pixel (1,1) covers target 2..3
    // and (2,3) is red; the magenta corner is dropped, leaving navy.
    PaintGraphicRectTransparent(p, 0, 0, clDefault, pic, QRect(), 8, 8);
    p.end();
    EXPECT_EQ(At(target, 2, 3), QColor(255, 0, 0));
    EXPECT_EQ(At(target, 0, 0), clNavy);
}

TEST(ButtonCell, HasAOnePixelEdgeRaisedOrSunken)
{
    for (const bool down : {false, true}) {
        QImage img = Filled(20, 10, clWhite);
        QPainter p(&img);
        // The top and left edges share the lit colour and the bottom and right edges the shaded
        // one; down swaps which of the two is lighter, and the inside is clBtnFace.
        DrawButtonCell(p, QRect(0, 0, 20, 10), down);
        p.end();
        const QColor lit = At(img, 5, 0);
        const QColor shaded = At(img, 5, 9);
        EXPECT_EQ(At(img, 0, 5), lit);
        EXPECT_EQ(At(img, 19, 5), shaded);
        EXPECT_EQ(At(img, 5, 5), clBtnFace);
        if (down)
            EXPECT_LT(lit.lightness(), shaded.lightness());
        else
            EXPECT_GT(lit.lightness(), shaded.lightness());
    }
}

TEST(TransparentDrawing, CopyParentImageShowsTheParentAndEarlierSiblings)
{
    QWidget parent;
    parent.resize(100, 100);
    QPalette pal;
    pal.setColor(QPalette::Window, clRed);
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    QWidget below(&parent);
    below.setGeometry(0, 0, 30, 100);
    QPalette green;
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    below.setPalette(green);
    below.setAutoFillBackground(true);
    QWidget control(&parent);
    control.setGeometry(20, 20, 40, 40);
    parent.show();

    QImage img = Filled(40, 40, clBlack);
    QPainter p(&img);
    // The image uses the control's own coordinates, which start at parent (20,20): image x 5 is
    // parent x 25, inside the green sibling's 0..29, and image (20,20) is parent (40,40), which is
    // red.
    CopyParentImage(&control, p);
    p.end();
    EXPECT_EQ(At(img, 5, 5), QColor(0, 255, 0));   // the sibling beneath, x 20..29
    EXPECT_EQ(At(img, 20, 20), clRed);             // the parent
}

namespace {
// Records what would have been played.
class TRecordingOutput : public TWaveOutput {
public:
    TRecordingOutput() { SetWaveOutput(this); }
    ~TRecordingOutput() override { SetWaveOutput(nullptr); }
    QList<QByteArray> waves;
    QList<unsigned> flags;
    QList<TSystemSound> system;
    int stops = 0;
    void PlayWave(const QByteArray& w, unsigned f) override
    {
        waves << w;
        flags << f;
    }
    void StopWave() override { ++stops; }
    void PlaySystemSound(TSystemSound s) override { system << s; }
};
} // namespace

TEST(Wave, AssignedWavesAreIndependentCopiesAndFilesRoundTrip)
{
    TRecordingOutput out;
    auto* first = new TepWavePlayer;
    first->Wave().SetData(QByteArray("RIFF-one"));
    TepWavePlayer second;
    int changes = 0;
    second.Wave().OnChange = [&](TepWave*) { ++changes; };
    second.SetWave(first->Wave());
    // SetWave raised one change and Assign(nullptr) raises a second while keeping the data, which
    // makes two.
    second.Wave().Assign(nullptr);   // keeps the data, still notifies
    EXPECT_EQ(changes, 2);
    // first is deleted before second plays, yet second still plays "RIFF-one", so second holds its
    // own copy of the bytes.
    delete first;
    second.Play();
    ASSERT_EQ(out.waves.size(), 1);
    EXPECT_EQ(out.waves[0], QByteArray("RIFF-one"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("click.wav"));
    ASSERT_TRUE(second.Wave().SaveToFile(path));
    TepWave loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.Data(), QByteArray("RIFF-one"));
}

TEST(Wave, PlayerFlagsFollowTheOptionsAndADisabledPlayerIsSilent)
{
    TRecordingOutput out;
    TepWavePlayer player;
    player.Wave().SetData(QByteArray("x"));
    // By default only sndMemory is set; each wpo option adds exactly one matching snd flag.
    EXPECT_EQ(player.PlayFlags(), unsigned(sndMemory));
    player.SetOptions(wpoAsync | wpoLoop | wpoNoStop | wpoNoDefault);
    EXPECT_EQ(player.PlayFlags(), unsigned(sndMemory | sndAsync | sndLoop | sndNoStop | sndNoDefault));
    int before = 0, after = 0;
    player.BeforePlay = [&](QObject*) { ++before; };
    player.AfterPlay = [&](QObject*) { ++after; };
    player.SetEnabled(false);
    // A disabled player sends no wave to the output, but BeforePlay and AfterPlay each still run
    // once.
    player.Play();
    EXPECT_TRUE(out.waves.isEmpty());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
}
