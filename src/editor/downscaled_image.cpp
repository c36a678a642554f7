#include "editor/downscaled_image.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumisnap {

namespace {

// The raster pixels [first, last) that output pixel i covers, for `count` output pixels over
// `length` raster pixels.
struct Span {
    int first, last;
};

Span spanOf(int i, int count, int length)
{
    const int first = int(std::floor(double(i) * length / count));
    const int last = std::max(first + 1, int(std::floor(double(i + 1) * length / count)));
    return {first, std::min(last, length)};
}

} // namespace

void DownscaledImage::reset(const QImage &raster, QSize size)
{
    m_rasterSize = raster.size();
    size = size.boundedTo(raster.size()).expandedTo(QSize(1, 1));
    if (raster.isNull()) {
        m_image = QImage();
        return;
    }
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    compute(raster, m_image.rect());
}

void DownscaledImage::update(const QImage &raster, const QRect &rasterArea)
{
    if (m_image.isNull() || raster.size() != m_rasterSize) {
        reset(raster, m_image.size());
        return;
    }
    const QRect area = rasterArea.intersected(raster.rect());
    if (area.isEmpty())
        return;
    // Output pixels whose span meets the area: one more on each side covers the rounding.
    const double sx = double(m_image.width()) / raster.width();
    const double sy = double(m_image.height()) / raster.height();
    const QRect out(
        QPoint(int(std::floor(area.left() * sx)) - 1, int(std::floor(area.top() * sy)) - 1),
        QPoint(int(std::ceil((area.right() + 1) * sx)), int(std::ceil((area.bottom() + 1) * sy))));
    compute(raster, out.intersected(m_image.rect()));
}

void DownscaledImage::compute(const QImage &source, const QRect &area)
{
    if (area.isEmpty())
        return;
    // Screenshots are read as they are (opaque ones whatever their alpha byte holds).
    const bool opaque = source.format() == QImage::Format_RGB32;
    const QImage raster = source.format() == QImage::Format_ARGB32_Premultiplied || opaque
                              ? source
                              : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = m_image.width();
    const int h = m_image.height();
    std::vector<Span> columns(std::size_t(area.width()));
    for (int x = area.left(); x <= area.right(); ++x)
        columns[std::size_t(x - area.left())] = spanOf(x, w, raster.width());
    uchar *bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    const qint64 work = qint64(area.width()) * area.height() * raster.width() / std::max(1, w);
    parallelFor(area.height(), threadsFor(work), [&](int row, int) {
        const int y = area.top() + row;
        const Span rows = spanOf(y, h, raster.height());
        auto *out = reinterpret_cast<quint32 *>(bits + y * stride);
        for (int x = area.left(); x <= area.right(); ++x) {
            const Span &cols = columns[std::size_t(x - area.left())];
            quint32 sum[4] = {0, 0, 0, 0};
            for (int sy = rows.first; sy < rows.last; ++sy) {
                const auto *line = reinterpret_cast<const quint32 *>(raster.constScanLine(sy));
                for (int sx = cols.first; sx < cols.last; ++sx) {
                    const quint32 p = line[sx];
                    sum[0] += p & 0xff;
                    sum[1] += (p >> 8) & 0xff;
                    sum[2] += (p >> 16) & 0xff;
                    sum[3] += p >> 24;
                }
            }
            const quint32 n = quint32((rows.last - rows.first) * (cols.last - cols.first));
            if (opaque)
                sum[3] = 255 * n;
            quint32 pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= ((sum[c] + n / 2) / n) << (8 * c);
            out[x] = pixel;
        }
    });
}

} // namespace lumisnap
