#include "render/background_composer.h"

#include "app/capture_error.h"
#include "app/image_operations.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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

QRect visiblePixelBounds(const QImage &image)
{
    const QRect whole = image.rect();
    if (image.isNull() || !image.hasAlphaChannel())
        return whole;
    QImage scan = image;
    if (scan.format() != QImage::Format_ARGB32 && scan.format() != QImage::Format_ARGB32_Premultiplied)
        scan = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = scan.width();
    const int h = scan.height();
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(scan.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if ((row[x] >> 24) > 1) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = y;
            }
        }
    }
    if (maxX < 0)
        return whole;
    return QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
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
    const QRect content = layout.contentRect.toRect();
    if (content.isEmpty() || !image.rect().contains(content) || !std::isfinite(layout.borderWidth) ||
        layout.borderWidth < 0)
        return CaptureError::emptyCapture;
    const int border = int(layout.borderWidth);
    const int wc = content.width() + 2 * border;
    const int hc = content.height() + 2 * border;
    QImage canvas(wc, hc, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return CaptureError::emptyCapture;
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath outer;
        const double r = canvasCornerRadius(wc, hc);
        outer.addRoundedRect(QRectF(0, 0, wc, hc), r, r);
        const QList<QColor> colors = gradientColors(style);
        if (colors.size() == 1) {
            painter.fillPath(outer, colors.first());
        } else {
            QLinearGradient gradient(0, 0, wc, hc);
            const double stops[] = {0, 0.55, 1};
            for (int i = 0; i < colors.size() && i < 3; ++i)
                gradient.setColorAt(stops[i], colors[i]);
            painter.fillPath(outer, gradient);
        }
        QPainterPath inner;
        inner.addRoundedRect(QRectF(border, border, content.width(), content.height()), layout.cornerRadius,
                             layout.cornerRadius);
        painter.setClipPath(inner);
        QImage crop = image.copy(content);
        crop.setDevicePixelRatio(1);
        painter.drawImage(QPoint(border, border), crop);
    }
    const double sx = image.width() / std::max(1.0, image.deviceIndependentSize().width());
    canvas.setDevicePixelRatio(sx);
    return canvas;
}

} // namespace lumisnap
