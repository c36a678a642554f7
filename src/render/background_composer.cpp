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
    // The content must be a whole-pixel part of the image, and the border a sane whole width.
    const QRectF &wanted = layout.contentRect;
    if (!(std::isfinite(wanted.x()) && std::isfinite(wanted.y()) && std::isfinite(wanted.width()) &&
          std::isfinite(wanted.height()) && std::isfinite(layout.borderWidth) &&
          std::isfinite(layout.cornerRadius)))
        return CaptureError::emptyCapture;
    if (wanted.x() < 0 || wanted.y() < 0 || wanted.right() > image.width() ||
        wanted.bottom() > image.height() || layout.borderWidth < 0 || layout.borderWidth > 1 << 16)
        return CaptureError::emptyCapture;
    const QRect content = wanted.toRect();
    if (content.isEmpty() || !image.rect().contains(content))
        return CaptureError::emptyCapture;
    const int border = int(std::lround(layout.borderWidth));
    const int wc = content.width() + 2 * border;
    const int hc = content.height() + 2 * border;

    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage canvas = newLargeImage(wc, hc, QImage::Format_ARGB32_Premultiplied);
    if (source.isNull() || canvas.isNull())
        return CaptureError::emptyCapture;

    const GradientTable table = gradientTable(gradientColors(style));
    const RoundedRect outer{0, 0, double(wc), double(hc), canvasCornerRadius(wc, hc)};
    const RoundedRect inner{double(border), double(border), double(border + content.width()),
                            double(border + content.height()), std::max(0.0, layout.cornerRadius)};
    // The gradient runs from the top-left to the bottom-right corner: t is the pixel centre's
    // projection on that diagonal.
    const double diagonal = double(wc) * wc + double(hc) * hc;
    const double step = wc / diagonal * (kStops - 1);
    const int outerCorner = int(std::ceil(outer.radius));
    const int innerCorner = int(std::ceil(inner.radius));

    uchar *canvasBits = canvas.bits();
    const qsizetype canvasStride = canvas.bytesPerLine();
    auto composeRow = [&](int y) {
        auto *row = reinterpret_cast<quint32 *>(canvasBits + y * canvasStride);
        const double t0 = (0.5 * wc + (y + 0.5) * hc) / diagonal * (kStops - 1);
        auto background = [&](int x) {
            const int index = std::clamp(int(t0 + x * step + 0.5), 0, kStops - 1);
            return table[std::size_t(index)];
        };
        const bool contentRow = y >= border && y < border + content.height();
        const int gapFrom = contentRow ? border : wc;
        const int gapTo = contentRow ? border + content.width() : wc;
        for (int x = 0; x < gapFrom; ++x)
            row[x] = background(x);
        for (int x = gapTo; x < wc; ++x)
            row[x] = background(x);
        if (contentRow) {
            const auto *src =
                reinterpret_cast<const quint32 *>(source.constScanLine(content.top() + y - border)) +
                content.left();
            quint32 *dst = row + border;
            const int n = content.width();
            std::memcpy(dst, src, std::size_t(n) * 4);
            quint32 opaque = 0xff000000u;
            for (int i = 0; i < n; ++i)
                opaque &= src[i];
            if (opaque != 0xff000000u) {
                for (int i = 0; i < n; ++i) {
                    if (qAlpha(src[i]) != 255)
                        dst[i] = sourceOver(src[i], 1, background(border + i));
                }
            }
            if (inner.inCornerRows(y)) {
                auto clipCorner = [&](int from, int to) {
                    for (int x = std::max(from, border); x < std::min(to, border + n); ++x) {
                        const double cover = inner.coverage(x, y);
                        if (cover < 1)
                            row[x] = sourceOver(src[x - border], cover, background(x));
                    }
                };
                clipCorner(border, border + innerCorner);
                clipCorner(border + n - innerCorner, border + n);
            }
        }
        if (outer.inCornerRows(y)) {
            // The canvas's own corners clip everything drawn, content included.
            auto clipCorner = [&](int from, int to) {
                for (int x = std::max(0, from); x < std::min(to, wc); ++x)
                    row[x] = scaled(row[x], outer.coverage(x, y));
            };
            clipCorner(0, outerCorner);
            clipCorner(wc - outerCorner, wc);
        }
    };
    constexpr int kRowsPerItem = 32;
    parallelFor((hc + kRowsPerItem - 1) / kRowsPerItem, threadsFor(qint64(wc) * hc), [&](int item, int) {
        for (int y = item * kRowsPerItem; y < std::min(hc, (item + 1) * kRowsPerItem); ++y)
            composeRow(y);
    });

    const double sx = image.width() / std::max(1.0, image.deviceIndependentSize().width());
    canvas.setDevicePixelRatio(sx);
    return canvas;
}

} // namespace lumisnap
