#pragma once

// A 24-bit pixel buffer (blue, green, red; rows padded to four bytes) with a linear blend, for
// the cross-fade of the image buttons.

#include <QImage>
#include <QPainter>

class TEffectBmp {
public:
    TEffectBmp(int width, int height);
    // A buffer with the pixels of a picture.
    static TEffectBmp CreateFromBitmap(const QImage& bitmap);

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    // Bytes of the buffer.
    int Size() const { return int(m_image.sizeInBytes()); }
    int RowStride() const { return int(m_image.bytesPerLine()); }
    uchar* Bits() { return m_image.bits(); }

    void Draw(QPainter& painter, int x, int y) const;
    // Nothing for a buffer of another size; else every byte becomes
    // round((1 - x) * own + x * other), x clamped to 0..1.
    void Blend(const TEffectBmp& other, double x);

    // Row access.
    uchar* ScanLine(int row) { return m_image.scanLine(row); }
    void GetRow(int row, uchar* out) const;
    void SetRow(int row, const uchar* in);

    const QImage& Image() const { return m_image; }

private:
    explicit TEffectBmp(QImage image) : m_image(std::move(image)) {}
    QImage m_image;
};
