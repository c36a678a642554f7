#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumisnap {

// A Gaussian blur of 32-bit premultiplied images that treats the image as extended infinitely by
// repeating its edge pixels. A recursive filter (fourth-order Deriche, as two damped-oscillator
// pairs run forwards and backwards), so the cost does not depend on sigma.
//
// Each row and column is filtered in tiles anchored at the image's origin; a tile's run starts
// a margin of several sigma before the tile and ends that margin after it. A blurred pixel
// therefore depends only on the image's pixels within that reach, and blurring any part of an
// image gives, bit for bit, the pixels that blurring the whole image gives there, at a cost that
// follows the part's size rather than the image's.
class GaussianBlur {
public:
    GaussianBlur(QSize imageSize, double sigma);

    QSize imageSize() const { return m_imageSize; }
    double sigma() const { return m_sigma; }
    // How far a tile's run reaches beyond the tile, in pixels.
    int margin() const { return m_margin; }
    int tileSize() const { return m_tile; }

    // The pixels that blurring `rect` reads: `rect` grown to whole tiles and then by the margin,
    // clipped to the image.
    QRect readArea(const QRect &rect) const;
    // The pixels whose blurred value reads some pixel of `rect` (the reverse of readArea).
    QRect influenceArea(const QRect &rect) const;

    // The blurred pixels of `rect` (clipped to the image) as a new Format_ARGB32_Premultiplied
    // image of that size. `source` holds the image's pixels from `sourceOrigin` on and must cover
    // readArea(rect), in Format_ARGB32_Premultiplied or Format_RGB32 (read as opaque whatever its
    // alpha byte holds); otherwise the result is null. Runs on up to `maxThreads` threads (0: as
    // many as the machine has).
    QImage blur(const QImage &source, QPoint sourceOrigin, const QRect &rect, int maxThreads = 0) const;

    // Blurs the whole of `image` in place; false (and the image unchanged) for images that are
    // not Format_ARGB32_Premultiplied or not of this blur's size.
    bool blurInPlace(QImage &image, int maxThreads = 0) const;

private:
    // The start of the tile holding `position`, and the end of the tile holding `position - 1`
    // (at most `length`).
    int tileStart(int position) const { return position / m_tile * m_tile; }
    int tileEnd(int position, int length) const;
    // The columns the passes produce for `rect`: its whole strips of eight.
    QRect outputColumns(const QRect &rect) const;
    // Blurs `rect` (inside the image) into `outBits`, which holds outputColumns(rect).
    bool blurInto(const QImage &source, QPoint sourceOrigin, const QRect &rect, uchar *outBits,
                  qsizetype outStride, int maxThreads) const;

    QSize m_imageSize;
    double m_sigma;
    int m_margin;
    int m_tile;
};

// Blurs the whole image in place with a Gaussian of the given sigma (in pixels); see
// GaussianBlur. Images in other formats than Format_ARGB32_Premultiplied are left unchanged and
// false is returned.
bool gaussianBlur(QImage &image, double sigma, int maxThreads = 0);

} // namespace lumisnap
