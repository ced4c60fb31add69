/*
 * Holds the pixels in a QImage with three bytes per pixel, so a row's colour bytes are Width() * 3
 * long and can be mixed or copied byte by byte. Blend mixes an equal-sized buffer in place, and
 * GetRow/SetRow copy one row without its padding.
 */
#include "uVXGifffBmp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A negative size becomes 0 and gives an empty image; the fill makes every new buffer start black.
TEffectBmp::TEffectBmp(int width, int height)
    : m_image(std::max(width, 0), std::max(height, 0), QImage::Format_BGR888)
{
    m_image.fill(Qt::black);
}

TEffectBmp TEffectBmp::CreateFromBitmap(const QImage& bitmap)
{
    return TEffectBmp(bitmap.convertToFormat(QImage::Format_BGR888));
}

void TEffectBmp::Draw(QPainter& painter, int x, int y) const
{
    painter.drawImage(x, y, m_image);
}

void TEffectBmp::Blend(const TEffectBmp& other, double x)
{
    if (other.Width() != Width() || other.Height() != Height())
        return;
    x = std::clamp(x, 0.0, 1.0);
    const int rowBytes = Width() * 3;
    for (int row = 0; row < Height(); ++row) {
        uchar* own = m_image.scanLine(row);
        const uchar* theirs = other.m_image.constScanLine(row);
        for (int i = 0; i < rowBytes; ++i) {
            // Example: own 100, other 200, x 0.25 gives round(75 + 50) = 125.
            const double v = std::round((1.0 - x) * own[i] + x * theirs[i]);
            own[i] = uchar(std::clamp(v, 0.0, 255.0));
        }
    }
}

void TEffectBmp::GetRow(int row, uchar* out) const
{
    std::memcpy(out, m_image.constScanLine(row), size_t(Width()) * 3);
}

void TEffectBmp::SetRow(int row, const uchar* in)
{
    std::memcpy(m_image.scanLine(row), in, size_t(Width()) * 3);
}
