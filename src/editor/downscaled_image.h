#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace lumisnap {

// A smaller copy of a large raster for showing it on screen, each pixel the average of the
// raster pixels it covers, so that a 5K capture shows without aliasing. A change to part of the
// raster is carried over by recomputing only the pixels that show that part; every pixel is
// computed the same way whichever part is recomputed.
class DownscaledImage {
public:
    // Recomputes the whole copy at `size` (at most the raster's size on each side).
    void reset(const QImage &raster, QSize size);
    // Recomputes the pixels that show `rasterArea` of the (same-sized) raster.
    void update(const QImage &raster, const QRect &rasterArea);

    const QImage &image() const { return m_image; }
    QSize rasterSize() const { return m_rasterSize; }

private:
    void compute(const QImage &raster, const QRect &area);

    QImage m_image;
    QSize m_rasterSize;
};

} // namespace lumisnap
