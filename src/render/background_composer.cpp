#include "render/background_composer.h"

#include "core/capture_error.h"
#include "core/large_image.h"
#include "core/parallel_for.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace lumisnap {

QRectF BackgroundLayout::sourceFrame() const
{
    const double wc = canvasWidth();
    const double hc = canvasHeight();
    if (wc <= 0 || hc <= 0)
        return {};
    return {(borderWidth - contentRect.x()) / wc, (borderWidth - contentRect.y()) / hc, sourcePixelWidth / wc,
            sourcePixelHeight / hc};
}

QRectF BackgroundLayout::contentFrame() const
{
    const double wc = canvasWidth();
    const double hc = canvasHeight();
    if (wc <= 0 || hc <= 0)
        return {};
    return {borderWidth / wc, borderWidth / hc, contentRect.width() / wc, contentRect.height() / hc};
}

double BackgroundLayout::cornerRadiusFraction() const
{
    const double wc = canvasWidth();
    return wc > 0 ? cornerRadius / wc : 0;
}

double backgroundBorderWidth(double contentWidth, double contentHeight)
{
    return std::ceil(std::min(120.0, 0.08 * std::max(contentWidth, contentHeight)));
}

double contentCornerRadius(double contentWidth, double contentHeight)
{
    return std::min(48.0, 0.035 * std::min(contentWidth, contentHeight));
}

double canvasCornerRadius(double canvasWidth, double canvasHeight)
{
    return std::min(64.0, 0.045 * std::min(canvasWidth, canvasHeight));
}

namespace {

// The bounding box of the pixels for which visible(row, x) holds; an empty rectangle when none
// does. Once the first visible row has set a left and right end, the rows below only need to be
// searched outside that span, so an opaque frame costs a few pixels per row.
template <typename Visible> QRect visibleBox(const QImage &image, const Visible &visible)
{
    const int w = image.width();
    const int h = image.height();
    auto anyVisible = [&](const uchar *row, int from, int to) {
        for (int x = from; x < to; ++x) {
            if (visible(row, x))
                return true;
        }
        return false;
    };
    int top = 0;
    while (top < h && !anyVisible(image.constScanLine(top), 0, w))
        ++top;
    if (top == h)
        return {};
    int bottom = h - 1;
    while (!anyVisible(image.constScanLine(bottom), 0, w))
        --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < left; ++x) {
            if (visible(row, x)) {
                left = x;
                break;
            }
        }
        for (int x = w - 1; x > right; --x) {
            if (visible(row, x)) {
                right = x;
                break;
            }
        }
    }
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

QRect visibleBoxOf(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return visibleBox(image, [](const uchar *row, int x) {
            return (reinterpret_cast<const quint32 *>(row)[x] >> 24) > 1;
        });
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return visibleBox(image, [](const uchar *row, int x) { return row[4 * x + 3] > 1; });
    default: {
        // Other formats: read the colour at 16 bits per channel; visible above 1/255 alpha.
        const QImage wide = image.convertToFormat(QImage::Format_RGBA64);
        if (wide.isNull())
            return {};
        return visibleBox(wide, [](const uchar *row, int x) {
            return reinterpret_cast<const quint16 *>(row)[4 * x + 3] > 257;
        });
    }
    }
}

// Opaque premultiplied colours along the gradient, t = 0 to 1 in kStops steps.
constexpr int kStops = 1024;
using GradientTable = std::array<quint32, kStops>;

GradientTable gradientTable(const QList<QColor> &colours)
{
    GradientTable table{};
    const double locations[] = {0, 0.55, 1};
    const int n = int(std::min<qsizetype>(colours.size(), 3));
    for (int i = 0; i < kStops; ++i) {
        const double t = double(i) / (kStops - 1);
        QColor c = n > 0 ? colours[0] : QColor(Qt::black);
        for (int k = 1; k < n; ++k) {
            if (t <= locations[k]) {
                const double f = (t - locations[k - 1]) / (locations[k] - locations[k - 1]);
                const QColor &a = colours[k - 1];
                const QColor &b = colours[k];
                c = QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f),
                                     float(a.greenF() + (b.greenF() - a.greenF()) * f),
                                     float(a.blueF() + (b.blueF() - a.blueF()) * f));
                break;
            }
            c = colours[k];
        }
        table[i] = qRgb(c.red(), c.green(), c.blue());
    }
    return table;
}

// A rounded rectangle with whole-pixel edges, and how much of a pixel it covers.
struct RoundedRect {
    double left, top, right, bottom, radius;

    bool inCornerRows(int y) const
    {
        const double cy = y + 0.5;
        return cy < top + radius || cy > bottom - radius;
    }
    double coverage(int x, int y) const
    {
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        if (cx < left || cx > right || cy < top || cy > bottom)
            return 0;
        const double dx = std::max({left + radius - cx, cx - (right - radius), 0.0});
        const double dy = std::max({top + radius - cy, cy - (bottom - radius), 0.0});
        if (dx == 0 || dy == 0)
            return 1;
        return std::clamp(radius - std::hypot(dx, dy) + 0.5, 0.0, 1.0);
    }
};

// Premultiplied `over` drawn with coverage `cover` onto premultiplied `under`.
quint32 sourceOver(quint32 over, double cover, quint32 under)
{
    const double keep = 1 - cover * qAlpha(over) / 255.0;
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double v = ((over >> shift) & 0xff) * cover + ((under >> shift) & 0xff) * keep;
        out |= quint32(std::clamp(std::lround(v), 0L, 255L)) << shift;
    }
    return out;
}

quint32 scaled(quint32 pixel, double cover)
{
    return cover >= 1 ? pixel : sourceOver(pixel, cover, 0);
}

} // namespace

QRect visiblePixelBounds(const QImage &image)
{
    const QRect whole = image.rect();
    if (image.isNull() || !image.hasAlphaChannel())
        return whole;
    const QRect box = visibleBoxOf(image);
    return box.isEmpty() ? whole : box;
}

Expected<BackgroundLayout> backgroundLayout(const QImage &image)
{
    if (image.isNull())
        return CaptureError::emptyCapture;
    BackgroundLayout layout;
    layout.sourcePixelWidth = image.width();
    layout.sourcePixelHeight = image.height();
    layout.contentRect = QRectF(visiblePixelBounds(image));
    layout.borderWidth = backgroundBorderWidth(layout.contentRect.width(), layout.contentRect.height());
    layout.cornerRadius = contentCornerRadius(layout.contentRect.width(), layout.contentRect.height());
    return layout;
}

namespace {

// The geometry and colours of one framed canvas, and how to compose any of its pixels. Every
// pixel is composed by the same code whether the whole canvas or a part of it is made.
class CanvasComposer {
public:
    // Null when the layout does not describe a whole-pixel part of the image.
    static std::optional<CanvasComposer> make(const QImage &image, const BackgroundLayout &layout,
                                              CaptureBackgroundStyle style)
    {
        // The content must be a whole-pixel part of the image, and the border a sane whole width.
        const QRectF &wanted = layout.contentRect;
        if (!(std::isfinite(wanted.x()) && std::isfinite(wanted.y()) && std::isfinite(wanted.width()) &&
              std::isfinite(wanted.height()) && std::isfinite(layout.borderWidth) &&
              std::isfinite(layout.cornerRadius)))
            return std::nullopt;
        if (wanted.x() < 0 || wanted.y() < 0 || wanted.right() > image.width() ||
            wanted.bottom() > image.height() || layout.borderWidth < 0 || layout.borderWidth > 1 << 16)
            return std::nullopt;
        const QRect content = wanted.toRect();
        if (content.isEmpty() || !image.rect().contains(content))
            return std::nullopt;
        // A corner rounds at most half the content's shorter side.
        const double radius =
            std::clamp(layout.cornerRadius, 0.0, std::min(content.width(), content.height()) / 2.0);
        return CanvasComposer(content, int(std::lround(layout.borderWidth)), radius, style);
    }

    QSize canvasSize() const { return {m_wc, m_hc}; }
    // Where pixel (x, y) of the source lands on the canvas.
    QPoint canvasOffset() const { return QPoint(m_border - m_content.left(), m_border - m_content.top()); }

    // Composes columns [x0, x1) of canvas row y from `source` (Format_ARGB32_Premultiplied).
    void composeRow(quint32 *row, int y, int x0, int x1, const QImage &source) const
    {
        const double t0 = (0.5 * m_wc + (y + 0.5) * m_hc) / m_diagonal * (kStops - 1);
        auto background = [&](int x) {
            // Per pixel, so no call to lround: adding a half and truncating rounds every value
            // the clamp keeps.
            // NOLINTNEXTLINE(bugprone-incorrect-roundings)
            const int index = std::clamp(int(t0 + x * m_step + 0.5), 0, kStops - 1);
            return m_table[std::size_t(index)];
        };
        const bool contentRow = y >= m_border && y < m_border + m_content.height();
        const int gapFrom = contentRow ? m_border : m_wc;
        const int gapTo = contentRow ? m_border + m_content.width() : m_wc;
        for (int x = x0; x < std::min(x1, gapFrom); ++x)
            row[x] = background(x);
        for (int x = std::max(x0, gapTo); x < x1; ++x)
            row[x] = background(x);
        if (contentRow) {
            const int from = std::max(x0, gapFrom);
            const int to = std::min(x1, gapTo);
            // Canvas column x shows source pixel x - border of the content row.
            const auto *src =
                reinterpret_cast<const quint32 *>(source.constScanLine(m_content.top() + y - m_border)) +
                m_content.left();
            const int b = m_border;
            if (from < to) {
                std::memcpy(row + from, src + (from - b), std::size_t(to - from) * 4);
                quint32 opaque = 0xff000000u;
                for (int x = from; x < to; ++x)
                    opaque &= src[x - b];
                if (opaque != 0xff000000u) {
                    for (int x = from; x < to; ++x) {
                        if (qAlpha(src[x - b]) != 255)
                            row[x] = sourceOver(src[x - b], 1, background(x));
                    }
                }
                if (m_inner.inCornerRows(y)) {
                    const int innerCorner = int(std::ceil(m_inner.radius));
                    auto clipCorner = [&](int cornerFrom, int cornerTo) {
                        for (int x = std::max(cornerFrom, from); x < std::min(cornerTo, to); ++x) {
                            const double cover = m_inner.coverage(x, y);
                            if (cover < 1)
                                row[x] = sourceOver(src[x - b], cover, background(x));
                        }
                    };
                    clipCorner(gapFrom, gapFrom + innerCorner);
                    clipCorner(gapTo - innerCorner, gapTo);
                }
            }
        }
        if (m_outer.inCornerRows(y)) {
            // The canvas's own corners clip everything drawn, content included.
            const int outerCorner = int(std::ceil(m_outer.radius));
            auto clipCorner = [&](int cornerFrom, int cornerTo) {
                for (int x = std::max(x0, cornerFrom); x < std::min(x1, cornerTo); ++x)
                    row[x] = scaled(row[x], m_outer.coverage(x, y));
            };
            clipCorner(0, outerCorner);
            clipCorner(m_wc - outerCorner, m_wc);
        }
    }

    // Composes `area` of `canvas` (of canvasSize()) on several threads.
    void compose(QImage &canvas, const QRect &area, const QImage &source) const
    {
        uchar *bits = canvas.bits();
        const qsizetype stride = canvas.bytesPerLine();
        const int x0 = area.left();
        const int x1 = area.right() + 1;
        constexpr int kRowsPerItem = 32;
        parallelFor((area.height() + kRowsPerItem - 1) / kRowsPerItem,
                    threadsFor(qint64(area.width()) * area.height()), [&](int item, int) {
                        const int yEnd = std::min(area.bottom() + 1, area.top() + (item + 1) * kRowsPerItem);
                        for (int y = area.top() + item * kRowsPerItem; y < yEnd; ++y)
                            composeRow(reinterpret_cast<quint32 *>(bits + y * stride), y, x0, x1, source);
                    });
    }

private:
    CanvasComposer(QRect content, int border, double cornerRadius, CaptureBackgroundStyle style)
        : m_content(content), m_border(border), m_wc(content.width() + 2 * border),
          m_hc(content.height() + 2 * border),
          m_table(gradientTable(gradientColors(style))), m_outer{0, 0, double(m_wc), double(m_hc),
                                                                 canvasCornerRadius(m_wc, m_hc)},
          m_inner{double(border), double(border), double(border + content.width()),
                  double(border + content.height()), cornerRadius},
          // The gradient runs from the top-left to the bottom-right corner: t is the pixel
          // centre's projection on that diagonal.
          m_diagonal(double(m_wc) * m_wc + double(m_hc) * m_hc), m_step(m_wc / m_diagonal * (kStops - 1))
    {
    }

    QRect m_content;
    int m_border;
    int m_wc, m_hc;
    GradientTable m_table;
    RoundedRect m_outer, m_inner;
    double m_diagonal, m_step;
};

QImage premultiplied(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

Expected<QImage> composeBackground(const QImage &image, const std::optional<BackgroundLayout> &givenLayout,
                                   CaptureBackgroundStyle style)
{
    if (image.isNull())
        return CaptureError::emptyCapture;
    BackgroundLayout layout;
    if (givenLayout) {
        layout = *givenLayout;
    } else {
        auto measured = backgroundLayout(image);
        if (!measured)
            return measured.error();
        layout = *measured;
    }
    const std::optional<CanvasComposer> composer = CanvasComposer::make(image, layout, style);
    if (!composer)
        return CaptureError::emptyCapture;
    const QImage source = premultiplied(image);
    const QSize size = composer->canvasSize();
    QImage canvas = newLargeImage(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
    if (source.isNull() || canvas.isNull())
        return CaptureError::emptyCapture;
    composer->compose(canvas, canvas.rect(), source);

    const double sx = image.width() / std::max(1.0, image.deviceIndependentSize().width());
    canvas.setDevicePixelRatio(sx);
    return canvas;
}

Expected<QRect> composeBackgroundArea(QImage &canvas, const QImage &image, const BackgroundLayout &layout,
                                      CaptureBackgroundStyle style, const QRect &imageArea)
{
    if (image.isNull())
        return CaptureError::emptyCapture;
    const std::optional<CanvasComposer> composer = CanvasComposer::make(image, layout, style);
    if (!composer || canvas.size() != composer->canvasSize() ||
        canvas.format() != QImage::Format_ARGB32_Premultiplied)
        return CaptureError::emptyCapture;
    const QRect area = imageArea.translated(composer->canvasOffset()).intersected(canvas.rect());
    if (area.isEmpty())
        return area;
    const QImage source = premultiplied(image);
    if (source.isNull())
        return CaptureError::emptyCapture;
    composer->compose(canvas, area, source);
    return area;
}

} // namespace lumisnap
