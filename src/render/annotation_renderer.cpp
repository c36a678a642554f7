#include "render/annotation_renderer.h"

#include "core/capture_error.h"
#include "core/image_operations.h"
#include "core/large_image.h"
#include "core/parallel_for.h"
#include "render/gaussian_blur.h"
#include "render/system_font.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The blur marks that change something, with their pixel footprints.
struct BlurMarks {
    std::vector<QRectF> regions;
    std::vector<QRect> footprints;
};

BlurMarks blurMarks(const QList<Annotation> &annotations, QSize size)
{
    BlurMarks marks;
    for (const Annotation &a : annotations) {
        const QRect footprint = redactionFootprint(a, size);
        if (a.tool == AnnotationTool::blur && !footprint.isEmpty()) {
            marks.regions.push_back(blurRegion(a, size));
            marks.footprints.push_back(footprint);
        }
    }
    return marks;
}

// The pixelated regions of `annotations`, in list order.
std::vector<QRect> pixelatedRegions(const QList<Annotation> &annotations, QSize size)
{
    std::vector<QRect> regions;
    for (const Annotation &a : annotations) {
        if (a.tool == AnnotationTool::pixelate)
            regions.push_back(redactionFootprint(a, size));
    }
    return regions;
}

// `area` grown by every pixelated region that reaches into it, until none reaches further: the
// part of the base that pixelating `area` reads (a region's blocks read its own pixels only).
QRect pixelationReadArea(QRect area, const std::vector<QRect> &pixelated)
{
    for (bool grew = true; grew;) {
        grew = false;
        for (const QRect &region : pixelated) {
            if (!region.isEmpty() && region.intersects(area) && !area.contains(region)) {
                area |= region;
                grew = true;
            }
        }
    }
    return area;
}

// `part` of the base with the pixelated regions applied, as a Format_ARGB32_Premultiplied copy;
// `part` must be closed under pixelationReadArea.
Expected<QImage> pixelatedPart(const QImage &base, const QRect &part, const std::vector<QRect> &pixelated)
{
    Expected<QImage> copy = bitmapRepresentation(base.copy(part));
    if (!copy)
        return copy.error();
    if (copy->size() != part.size())
        return CaptureError::emptyCapture;
    for (const QRect &region : pixelated) {
        if (!region.isEmpty() && part.contains(region))
            pixelate(*copy, region.translated(-part.topLeft()));
    }
    return copy;
}

// The blurred pixels of each blur mark within `area`, made from `blurRows` by the columns pass
// before any pixel is written: patches[i] holds rects[i] of the blurred image (empty where mark
// i misses the area).
struct BlurPatches {
    std::vector<QImage> patches;
    std::vector<QRect> rects;
};

std::optional<BlurPatches> blurPatches(const BlurMarks &marks, const QRect &area, const QImage &blurRows,
                                       QSize size)
{
    const double sigma = blurSigma(size);
    BlurPatches result{std::vector<QImage>(marks.footprints.size()),
                       std::vector<QRect>(marks.footprints.size())};
    QRect bounds;
    qint64 columns = 0;
    for (std::size_t i = 0; i < marks.footprints.size(); ++i) {
        result.rects[i] = marks.footprints[i].intersected(area);
        bounds |= result.rects[i];
        columns += result.rects[i].width();
    }
    if (!bounds.isEmpty() && blurRows.size() != size)
        return std::nullopt;
    // A column costs about the same whichever of its rows are kept: when the regions' columns add
    // up to more than their bounds have, one pass over the bounds serves every region.
    const bool together = !bounds.isEmpty() && columns > bounds.width();
    const QImage shared = together ? gaussianBlurColumns(blurRows, sigma, bounds) : QImage();
    for (std::size_t i = 0; i < marks.footprints.size(); ++i) {
        if (result.rects[i].isEmpty())
            continue;
        if (together) {
            result.rects[i] = bounds;
            result.patches[i] = shared;
        } else {
            result.patches[i] = gaussianBlurColumns(blurRows, sigma, result.rects[i]);
        }
        if (result.patches[i].isNull())
            return std::nullopt;
    }
    return result;
}

// Per pixel of one row of the area: how much of the unblurred pixel remains, and a patch that
// holds its blurred value.
struct RowCoverage {
    std::vector<float> keep;
    std::vector<int> patchAt;
    int from = 0; // the covered pixels of the row: [from, to)
    int to = 0;
};

// Fills `coverage` for row `y` of `area`; false when no blur mark covers any of it.
bool blurCoverage(RowCoverage &coverage, int y, const QRect &area, const BlurMarks &marks,
                  const std::vector<QRect> &patchRects)
{
    const int x0 = area.left();
    const int x1 = area.right() + 1;
    bool touched = false;
    coverage.from = x1;
    coverage.to = x0;
    for (std::size_t i = 0; i < marks.regions.size(); ++i) {
        const QRectF &r = marks.regions[i];
        const double cy = overlap(y, r.top(), r.bottom());
        if (cy <= 0 || patchRects[i].isEmpty())
            continue;
        const int left = std::max(x0, int(std::floor(r.left())));
        const int right = std::min(x1, int(std::ceil(r.right())));
        if (left >= right)
            continue;
        if (!touched) {
            coverage.keep.assign(std::size_t(area.width()), 1.0f);
            coverage.patchAt.assign(std::size_t(area.width()), -1);
        }
        touched = true;
        coverage.from = std::min(coverage.from, left);
        coverage.to = std::max(coverage.to, right);
        for (int x = left; x < right; ++x) {
            coverage.keep[x - x0] *= float(1.0 - cy * overlap(x, r.left(), r.right()));
            if (coverage.patchAt[x - x0] < 0)
                coverage.patchAt[x - x0] = int(i);
        }
    }
    return touched;
}

// Mixes the blurred pixels into row `y` (`dst`) by their coverage.
void mixBlurredRow(quint32 *dst, int y, int x0, const RowCoverage &coverage, const BlurPatches &blurred)
{
    for (int x = coverage.from; x < coverage.to; ++x) {
        const float k = coverage.keep[x - x0];
        if (k >= 1)
            continue;
        const auto i = std::size_t(coverage.patchAt[x - x0]);
        const QRect &rect = blurred.rects[i];
        const quint32 pixel = reinterpret_cast<const quint32 *>(
            blurred.patches[i].constScanLine(y - rect.top()))[x - rect.left()];
        if (k <= 0) {
            dst[x] = pixel;
        } else {
            quint32 mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const float a = float((dst[x] >> shift) & 0xff);
                const float b = float((pixel >> shift) & 0xff);
                mixed |= quint32(std::lround(b + (a - b) * k)) << shift;
            }
            dst[x] = mixed;
        }
    }
}

// Writes `area` of `target`: the pixelated image, which `window` holds from `windowOrigin` on,
// with the blur marks' regions replaced by the same pixels of the blurred image, which the
// columns pass makes from `blurRows` (the rows pass of the whole pixelated image). Partly
// covered edge pixels mix the two by their coverage; where regions overlap the coverages
// combine, so an overlap looks like a single region. `window` (Format_ARGB32_Premultiplied or
// Format_RGB32) must cover `area`; it may be `target` itself (then with origin 0, 0).
bool applyBlurs(QImage &target, const QImage &window, QPoint windowOrigin, const QRect &area,
                const BlurMarks &marks, const QImage &blurRows)
{
    const std::optional<BlurPatches> blurred = blurPatches(marks, area, blurRows, target.size());
    if (!blurred)
        return false;
    const bool inPlace = &window == &target;
    // An opaque window's pixels are premultiplied ones once their alpha byte is set.
    const bool opaque = window.format() == QImage::Format_RGB32;
    const int x0 = area.left();
    const int w = area.width();
    uchar *targetBits = target.bits();
    const qsizetype targetStride = target.bytesPerLine();
    const uchar *windowBits = window.constBits();
    const qsizetype windowStride = window.bytesPerLine();
    // Mixing is light work per pixel: threads pay off on smaller areas than for the blur.
    const int threads = threadsFor(qint64(area.width()) * area.height() * 4);
    std::vector<RowCoverage> scratch(threads);
    constexpr int kRowsPerItem = 16;
    parallelFor((area.height() + kRowsPerItem - 1) / kRowsPerItem, threads, [&](int item, int worker) {
        RowCoverage &coverage = scratch[worker];
        const int yEnd = std::min(area.bottom() + 1, area.top() + (item + 1) * kRowsPerItem);
        for (int y = area.top() + item * kRowsPerItem; y < yEnd; ++y) {
            auto *dst = reinterpret_cast<quint32 *>(targetBits + y * targetStride);
            if (!inPlace) {
                const uchar *src = windowBits + (y - windowOrigin.y()) * windowStride +
                                   std::ptrdiff_t(x0 - windowOrigin.x()) * 4;
                std::memcpy(dst + x0, src, std::size_t(w) * 4);
                if (opaque) {
                    for (int x = x0; x < x0 + w; ++x)
                        dst[x] |= 0xff000000u;
                }
            }
            if (blurCoverage(coverage, y, area, marks, blurred->rects))
                mixBlurredRow(dst, y, x0, coverage, *blurred);
        }
    });
    return true;
}

QPen strokePen(const QColor &colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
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

QRect redactionFootprint(const Annotation &annotation, QSize imagePixels)
{
    const QRect image(QPoint(0, 0), imagePixels);
    switch (annotation.tool) {
    case AnnotationTool::pixelate: {
        const QRect region = pixelateRegion(annotation, imagePixels);
        return region.width() >= 2 && region.height() >= 2 ? region : QRect();
    }
    case AnnotationTool::blur: {
        const QRectF region = blurRegion(annotation, imagePixels);
        // Regions under a pixel wide or high are skipped; those wholly outside change nothing.
        if (!(region.width() >= 1 && region.height() >= 1) || !region.intersects(QRectF(image)))
            return {};
        const int left = int(std::floor(region.left()));
        const int top = int(std::floor(region.top()));
        return QRect(QPoint(left, top),
                     QPoint(int(std::ceil(region.right())) - 1, int(std::ceil(region.bottom())) - 1))
            .intersected(image);
    }
    default:
        return {};
    }
}

RedactionChange redactionChange(const QList<Annotation> &before, const QList<Annotation> &after,
                                QSize imagePixels)
{
    // The lists share a beginning and an end; the marks between differ.
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;

    RedactionChange change;
    auto addChanged = [&](const Annotation &a) {
        const QRect footprint = redactionFootprint(a, imagePixels);
        if (a.tool == AnnotationTool::pixelate)
            change.pixelated |= footprint;
        change.area |= footprint;
    };
    for (qsizetype i = prefix; i < before.size() - suffix; ++i)
        addChanged(before[i]);
    for (qsizetype i = prefix; i < after.size() - suffix; ++i)
        addChanged(after[i]);
    // Later pixelated regions take their blocks' colours from what the earlier ones left.
    if (!change.pixelated.isEmpty()) {
        for (qsizetype i = after.size() - suffix; i < after.size(); ++i) {
            if (after[i].tool != AnnotationTool::pixelate)
                continue;
            const QRect footprint = redactionFootprint(after[i], imagePixels);
            if (footprint.intersects(change.pixelated))
                change.pixelated |= footprint;
        }
        change.area |= change.pixelated;
        // The rows pass carries a changed pixel along its whole row, the columns pass along every
        // column: each blurred pixel can change.
        for (const QRect &footprint : blurMarks(after, imagePixels).footprints)
            change.area |= footprint;
    }
    return change;
}

Expected<QImage> blurInputRows(const QImage &base, const QList<Annotation> &annotations)
{
    Expected<QImage> working = bitmapRepresentation(base);
    if (!working)
        return working.error();
    QImage rows = std::move(*working);
    for (const QRect &region : pixelatedRegions(annotations, rows.size())) {
        if (!region.isEmpty())
            pixelate(rows, region);
    }
    if (!gaussianBlurRows(rows, blurSigma(rows.size()), 0, rows.height()))
        return CaptureError::emptyCapture;
    return rows;
}

Expected<void> updateBlurInputRows(QImage &rows, const QImage &base, const QList<Annotation> &annotations,
                                   int fromRow, int toRow)
{
    const QSize size = base.size();
    if (base.isNull() || rows.size() != size || rows.format() != QImage::Format_ARGB32_Premultiplied)
        return CaptureError::emptyCapture;
    const int from = std::max(0, fromRow);
    const int to = std::min(size.height(), toRow);
    if (from >= to)
        return {};
    const std::vector<QRect> pixelated = pixelatedRegions(annotations, size);
    const QRect part = pixelationReadArea(QRect(0, from, size.width(), to - from), pixelated);
    const Expected<QImage> input = pixelatedPart(base, part, pixelated);
    if (!input)
        return input.error();
    // Row addresses from one bits() call each.
    uchar *bits = rows.bits();
    const uchar *source = input->constBits();
    const std::size_t bytes = std::size_t(size.width()) * 4;
    for (int y = from; y < to; ++y)
        std::memcpy(bits + y * rows.bytesPerLine(), source + (y - part.top()) * input->bytesPerLine(), bytes);
    if (!gaussianBlurRows(rows, blurSigma(size), from, to))
        return CaptureError::emptyCapture;
    return {};
}

Expected<void> renderRedactions(QImage &target, const QImage &base, const QList<Annotation> &annotations,
                                const QRect &wanted, const QImage &blurRows)
{
    const QSize size = base.size();
    if (base.isNull() || target.size() != size || target.format() != QImage::Format_ARGB32_Premultiplied)
        return CaptureError::emptyCapture;
    const QRect area = wanted.intersected(QRect(QPoint(0, 0), size));
    if (area.isEmpty())
        return {};

    const BlurMarks blurs = blurMarks(annotations, size);
    const std::vector<QRect> pixelated = pixelatedRegions(annotations, size);
    // The blurred pixels come from the rows pass; the unblurred ones of the area are read from
    // the base, with every pixelated region that reaches into the area.
    const QRect needed = pixelationReadArea(area, pixelated);
    const bool pixelates = std::any_of(pixelated.begin(), pixelated.end(),
                                       [&](const QRect &region) { return region.intersects(needed); });
    const bool readable =
        base.format() == QImage::Format_ARGB32_Premultiplied || base.format() == QImage::Format_RGB32;
    // Without pixelated regions there, a screenshot's pixels are read as they are.
    if (!pixelates && readable) {
        if (!applyBlurs(target, base, QPoint(0, 0), area, blurs, blurRows))
            return CaptureError::emptyCapture;
        return {};
    }
    const Expected<QImage> window = pixelatedPart(base, needed, pixelated);
    if (!window)
        return window.error();
    if (!applyBlurs(target, *window, needed.topLeft(), area, blurs, blurRows))
        return CaptureError::emptyCapture;
    return {};
}

void drawAnnotation(QPainter &painter, const Annotation &a, QSize size, int stepNumber)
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

void drawAnnotations(QPainter &painter, const QList<Annotation> &annotations, QSize imagePixels,
                     const QUuid &skip)
{
    int steps = 0;
    for (const Annotation &a : annotations) {
        if (isRedaction(a.tool))
            continue;
        if (a.tool == AnnotationTool::step)
            ++steps;
        if (!skip.isNull() && a.id == skip)
            continue;
        painter.save();
        drawAnnotation(painter, a, imagePixels, steps);
        painter.restore();
    }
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

    // The blurred pixels of the marks' regions: the rows pass over the whole pixelated image,
    // then the columns pass over the regions' columns only.
    const BlurMarks blurs = blurMarks(annotations, size);
    if (!blurs.regions.empty()) {
        QImage rows = largeImageCopy(bitmap, bitmap.format());
        if (rows.isNull() || !gaussianBlurRows(rows, blurSigma(size), 0, size.height()) ||
            !applyBlurs(bitmap, bitmap, QPoint(0, 0), bitmap.rect(), blurs, rows))
            return CaptureError::emptyCapture;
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
            drawAnnotations(painter, annotations, size);
        }
        bitmap.setDevicePixelRatio(ratio);
    }
    return bitmap;
}

} // namespace lumisnap
