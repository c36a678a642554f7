#include "render/annotation_renderer.h"

#include "core/capture_error.h"
#include "core/image_operations.h"
#include "core/large_image.h"
#include "render/gaussian_blur.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace lumisnap {

namespace {

// Marks may reach past the image; coordinates further than this many image sizes outside are
// pulled in to that distance, which keeps every pixel computation finite and in range.
constexpr double kReach = 16;

std::optional<QPointF> usablePoint(QPointF p)
{
    if (std::isnan(p.x()) || std::isnan(p.y()))
        return std::nullopt;
    return QPointF(std::clamp(p.x(), -kReach, 1 + kReach), std::clamp(p.y(), -kReach, 1 + kReach));
}

// The mark's normalised rectangle, or nothing when a coordinate is NaN.
std::optional<QRectF> usableRect(const Annotation &a)
{
    const auto s = usablePoint(a.start);
    const auto e = usablePoint(a.end);
    if (!s || !e)
        return std::nullopt;
    return QRectF(QPointF(std::min(s->x(), e->x()), std::min(s->y(), e->y())),
                  QPointF(std::max(s->x(), e->x()), std::max(s->y(), e->y())));
}

void pixelate(QImage &bitmap, QRect region)
{
    const int w = region.width();
    const int h = region.height();
    if (w < 2 || h < 2)
        return;
    const int cell = pixelateCellSize(w, h);
    const int half = cell / 2;
    const int x0 = region.left();
    const int x1 = region.left() + w;
    const int y1 = region.top() + h;
    std::vector<quint32> colours((w + cell - 1) / cell);
    for (int t = region.top(); t < y1; t += cell) {
        // Read the whole block row's centre pixels before writing over them.
        const auto *centreRow =
            reinterpret_cast<const quint32 *>(bitmap.constScanLine(std::min(t + half, y1 - 1)));
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const int u = x0 + int(i) * cell;
            colours[i] = centreRow[std::min(u + half, x1 - 1)];
        }
        const int bottom = std::min(t + cell, y1);
        for (int y = t; y < bottom; ++y) {
            auto *row = reinterpret_cast<quint32 *>(bitmap.scanLine(y));
            for (std::size_t i = 0; i < colours.size(); ++i) {
                const int u = x0 + int(i) * cell;
                std::fill(row + u, row + std::min(u + cell, x1), colours[i]);
            }
        }
    }
}

// How much of the pixel span [p, p + 1) lies inside [lo, hi).
inline double overlap(int p, double lo, double hi)
{
    return std::clamp(std::min(p + 1.0, hi) - std::max(double(p), lo), 0.0, 1.0);
}

// Replaces the regions of `bitmap` by the same pixels of `blurred`. Partly covered edge pixels
// mix the two by their coverage; where regions overlap the coverages combine, so an overlap looks
// like a single region.
void compositeRegions(QImage &bitmap, const QImage &blurred, const std::vector<QRectF> &regions)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    std::vector<float> keep(w); // per pixel of a row: how much of the unblurred pixel remains
    for (int y = 0; y < h; ++y) {
        bool touched = false;
        int from = w, to = 0;
        for (const QRectF &r : regions) {
            const double cy = overlap(y, r.top(), r.bottom());
            if (cy <= 0)
                continue;
            const int left = std::max(0, int(std::floor(r.left())));
            const int right = std::min(w, int(std::ceil(r.right())));
            if (left >= right)
                continue;
            if (!touched)
                std::fill(keep.begin(), keep.end(), 1.0f);
            touched = true;
            from = std::min(from, left);
            to = std::max(to, right);
            for (int x = left; x < right; ++x)
                keep[x] *= float(1.0 - cy * overlap(x, r.left(), r.right()));
        }
        if (!touched)
            continue;
        auto *dst = reinterpret_cast<quint32 *>(bitmap.scanLine(y));
        const auto *src = reinterpret_cast<const quint32 *>(blurred.constScanLine(y));
        for (int x = from; x < to; ++x) {
            const float k = keep[x];
            if (k <= 0) {
                dst[x] = src[x];
            } else if (k < 1) {
                quint32 mixed = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const float a = float((dst[x] >> shift) & 0xff);
                    const float b = float((src[x] >> shift) & 0xff);
                    mixed |= quint32(std::lround(b + (a - b) * k)) << shift;
                }
                dst[x] = mixed;
            }
        }
    }
}

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

QPen strokePen(const QColor &colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawMark(QPainter &painter, const Annotation &a, QSize size, int stepNumber)
{
    const auto start = usablePoint(a.start);
    const auto end = usablePoint(a.end);
    if (!start || !end)
        return;
    const double w = size.width();
    const double h = size.height();
    const AnnotationMetrics m = annotationMetrics(size, a.width);
    const QColor colour = color(a.color);
    const QPointF ps(start->x() * w, start->y() * h);
    const QPointF pe(end->x() * w, end->y() * h);
    const QRectF rect = QRectF(ps, pe).normalized();

    switch (a.tool) {
    case AnnotationTool::step: {
        const double r = m.stepRadius;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(ps, r, r);
        painter.setPen(Qt::white);
        painter.setFont(systemFont(r, QFont::Bold));
        painter.drawText(QRectF(ps.x() - 2 * r, ps.y() - 2 * r, 4 * r, 4 * r), Qt::AlignCenter,
                         QString::number(stepNumber));
        return;
    }
    case AnnotationTool::text:
        if (a.text.isEmpty())
            return;
        painter.setPen(colour);
        painter.setFont(systemFont(m.textSize, QFont::DemiBold));
        painter.drawText(QRectF(ps, QSizeF(0, 0)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, a.text);
        return;
    case AnnotationTool::arrow: {
        painter.setPen(strokePen(colour, m.strokeWidth));
        painter.drawLine(ps, pe);
        const double theta = std::atan2(pe.y() - ps.y(), pe.x() - ps.x());
        const double spread = std::numbers::pi / 7;
        const double l = m.arrowHeadLength;
        const QPointF head[] = {pe - l * QPointF(std::cos(theta - spread), std::sin(theta - spread)), pe,
                                pe - l * QPointF(std::cos(theta + spread), std::sin(theta + spread))};
        painter.drawPolyline(head, 3);
        return;
    }
    case AnnotationTool::line:
        painter.setPen(strokePen(colour, m.strokeWidth));
        painter.drawLine(ps, pe);
        return;
    case AnnotationTool::rectangle:
        painter.setPen(strokePen(colour, m.strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect, m.cornerRadius, m.cornerRadius);
        return;
    case AnnotationTool::ellipse:
        painter.setPen(strokePen(colour, m.strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(rect);
        return;
    case AnnotationTool::highlighter: {
        QColor translucent = colour;
        translucent.setAlphaF(0.35f);
        painter.setPen(strokePen(translucent, m.highlighterWidth));
        painter.drawLine(ps, pe);
        return;
    }
    case AnnotationTool::pixelate:
    case AnnotationTool::blur:
        return;
    }
}

} // namespace

AnnotationMetrics annotationMetrics(QSize imagePixels, StrokeWidth width)
{
    AnnotationMetrics m;
    m.baseWidth = std::min(imagePixels.width(), imagePixels.height()) * lineWidthFactor(width);
    m.strokeWidth = std::max(1.0, m.baseWidth);
    m.arrowHeadLength = std::max(18.0, 4 * m.strokeWidth);
    m.cornerRadius = 1.5 * m.strokeWidth;
    m.highlighterWidth = 4 * m.strokeWidth;
    m.textSize = std::max(11.0, 6 * m.baseWidth);
    m.stepRadius = std::max(11.0, 3 * m.baseWidth);
    return m;
}

int pixelateCellSize(int regionWidth, int regionHeight)
{
    return std::min(32, std::max(8, std::min(regionWidth, regionHeight) / 7));
}

double blurSigma(QSize imagePixels)
{
    return std::max(6.0, 0.012 * std::min(imagePixels.width(), imagePixels.height()));
}

QRect pixelateRegion(const Annotation &annotation, QSize imagePixels)
{
    const auto r = usableRect(annotation);
    if (!r)
        return {};
    const double w = imagePixels.width();
    const double h = imagePixels.height();
    const int x0 = int(std::clamp(std::floor(w * r->left()), 0.0, w));
    const int y0 = int(std::clamp(std::floor(h * r->top()), 0.0, h));
    const int x1 = int(std::clamp(std::ceil(w * r->right()), 0.0, w));
    const int y1 = int(std::clamp(std::ceil(h * r->bottom()), 0.0, h));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QRectF blurRegion(const Annotation &annotation, QSize imagePixels)
{
    const auto r = usableRect(annotation);
    if (!r)
        return {};
    return QRectF(r->left() * imagePixels.width(), r->top() * imagePixels.height(),
                  r->width() * imagePixels.width(), r->height() * imagePixels.height());
}

Expected<QImage> renderAnnotations(const QImage &base, const QList<Annotation> &annotations)
{
    Expected<QImage> working = bitmapRepresentation(base);
    if (!working)
        return working.error();
    QImage bitmap = std::move(*working);
    const QSize size = bitmap.size();

    for (const Annotation &a : annotations) {
        if (a.tool == AnnotationTool::pixelate)
            pixelate(bitmap, pixelateRegion(a, size));
    }

    std::vector<QRectF> blurRegions;
    for (const Annotation &a : annotations) {
        if (a.tool != AnnotationTool::blur)
            continue;
        const QRectF region = blurRegion(a, size);
        // Regions under a pixel wide or high are skipped; those wholly outside change nothing.
        if (region.width() >= 1 && region.height() >= 1 && region.intersects(QRectF(bitmap.rect())))
            blurRegions.push_back(region);
    }
    if (!blurRegions.empty()) {
        QImage blurred = largeImageCopy(bitmap, bitmap.format());
        if (blurred.isNull() || !gaussianBlur(blurred, blurSigma(size)))
            return CaptureError::emptyCapture;
        compositeRegions(bitmap, blurred, blurRegions);
    }

    const bool draws = std::any_of(annotations.begin(), annotations.end(),
                                   [](const Annotation &a) { return !isRedaction(a.tool); });
    if (draws) {
        const qreal ratio = bitmap.devicePixelRatio();
        bitmap.setDevicePixelRatio(1); // one drawing unit is one pixel
        {
            QPainter painter;
            if (!painter.begin(&bitmap)) {
                bitmap.setDevicePixelRatio(ratio);
                return CaptureError::emptyCapture;
            }
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            int steps = 0;
            for (const Annotation &a : annotations) {
                if (isRedaction(a.tool))
                    continue;
                if (a.tool == AnnotationTool::step)
                    ++steps;
                painter.save();
                drawMark(painter, a, size, steps);
                painter.restore();
            }
        }
        bitmap.setDevicePixelRatio(ratio);
    }
    return bitmap;
}

} // namespace lumisnap
