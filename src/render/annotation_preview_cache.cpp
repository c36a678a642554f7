#include "render/annotation_preview_cache.h"

#include "core/capture_error.h"
#include "core/image_operations.h"
#include "render/annotation_renderer.h"

#include <utility>

namespace lumisnap {

AnnotationPreviewCache::AnnotationPreviewCache(QObject *parent) : QObject(parent) {}

QImage AnnotationPreviewCache::privateCopy(const QImage &image)
{
    if (!m_sourceCopy.isNull() && m_source && image.cacheKey() == m_source->cacheKey())
        return std::exchange(m_sourceCopy, QImage());
    Expected<QImage> copy = bitmapRepresentation(image);
    return copy ? std::move(*copy) : QImage();
}

void AnnotationPreviewCache::prepareForRedaction()
{
    if (!m_source || !m_raster)
        return;
    if (m_blurRows.isNull()) {
        Expected<QImage> rows = blurInputRows(*m_source, m_redactions);
        if (rows)
            m_blurRows = std::move(*rows);
    }
    // The copy is only needed while the preview still shows the source itself.
    if (!m_sourceCopy.isNull() || redacted().cacheKey() != m_source->cacheKey())
        return;
    Expected<QImage> copy = bitmapRepresentation(*m_source);
    if (copy)
        m_sourceCopy = std::move(*copy);
}

Expected<void> AnnotationPreviewCache::update(const QImage &source, const QList<Annotation> &annotations,
                                              bool background, CaptureBackgroundStyle style)
{
    if (source.isNull())
        return CaptureError::emptyCapture;

    QList<Annotation> redactions;
    for (const Annotation &annotation : annotations) {
        if (isRedaction(annotation.tool))
            redactions.append(annotation);
    }

    // Identity, not content: the same image object (a copy shares its key until either detaches).
    const bool sameSource = m_source && m_source->cacheKey() == source.cacheKey();
    if (sameSource && m_redactions == redactions && m_background == background &&
        (!background || m_backgroundStyle == style))
        return {};

    // The layout belongs to the source: measured once, on the base image, like the exported frame.
    std::optional<BackgroundLayout> layout = sameSource ? m_layout : std::nullopt;
    if (background && !layout) {
        const Expected<BackgroundLayout> measured = backgroundLayout(source);
        if (!measured)
            return measured.error();
        layout = *measured;
    }

    // 1. The base image with the redactions: on the same source, the cached one with only the
    //    area that can differ rendered again; otherwise rendered from scratch. Either way the
    //    blurred pixels come from the rows pass of the blur's input, made once for the source and
    //    then redone only for the rows a pixelation change touches.
    const QRect whole(QPoint(0, 0), source.size());
    QImage image;
    QRect changed = whole; // in pixels of `image`
    const bool incremental = sameSource && m_raster;
    QImage blurRows = sameSource ? std::move(m_blurRows) : QImage();
    // On failure the rows pass is kept only while it still belongs to the cached redactions.
    auto fail = [&](Error error, bool rowsStillValid) {
        if (rowsStillValid && sameSource)
            m_blurRows = std::move(blurRows);
        return error;
    };
    RedactionChange change{whole, whole};
    if (incremental)
        change = m_redactions == redactions ? RedactionChange{}
                                            : redactionChange(m_redactions, redactions, source.size());
    if (blurRows.isNull()) {
        Expected<QImage> rows = blurInputRows(source, redactions);
        if (!rows)
            return rows.error();
        blurRows = std::move(*rows);
    } else if (!change.pixelated.isEmpty()) {
        const Expected<void> updated = updateBlurInputRows(
            blurRows, source, redactions, change.pixelated.top(), change.pixelated.bottom() + 1);
        if (!updated)
            return fail(updated.error(), false);
    }
    // From here on the rows pass belongs to the new redactions.
    const bool rowsForNew = m_redactions != redactions || !sameSource;
    if (incremental) {
        changed = change.area;
        QImage &slot = redacted();
        if (changed.isEmpty()) {
            image = std::move(slot);
        } else if (redactions.isEmpty()) {
            // Back to the source itself; the buffer, restored to its pixels, waits for the next
            // redaction.
            QImage buffer = std::move(slot);
            if (buffer.isDetached() && buffer.format() == QImage::Format_ARGB32_Premultiplied &&
                renderRedactions(buffer, source, {}, changed, blurRows))
                m_sourceCopy = std::move(buffer);
            image = source;
        } else {
            // Written in place when nobody else holds the pixels (the source itself never is).
            QImage buffer = std::move(slot);
            if (!buffer.isDetached() || buffer.format() != QImage::Format_ARGB32_Premultiplied ||
                buffer.cacheKey() == source.cacheKey())
                buffer = privateCopy(buffer);
            const Expected<void> rendered = renderRedactions(buffer, source, redactions, changed, blurRows);
            if (!rendered) {
                // The buffer's pixels are still those of the cached redactions.
                if (!buffer.isNull())
                    slot = std::move(buffer);
                else
                    slot = source;
                return fail(rendered.error(), !rowsForNew);
            }
            image = std::move(buffer);
        }
    } else if (!redactions.isEmpty()) {
        QImage buffer = privateCopy(source);
        if (buffer.isNull())
            return fail(CaptureError::emptyCapture, !rowsForNew);
        const Expected<void> rendered = renderRedactions(buffer, source, redactions, whole, blurRows);
        if (!rendered)
            return fail(rendered.error(), !rowsForNew);
        image = std::move(buffer);
    } else {
        image = source;
    }

    // 2. The raster: the redacted image itself, or framed on the background; an unchanged frame
    //    is composed again only where the redacted image changed.
    Raster raster{QImage(), QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1), 0};
    QRect rasterArea;
    if (background) {
        const bool sameFrame = incremental && m_background && m_backgroundStyle == style;
        if (sameFrame) {
            QImage canvas = std::move(m_raster->image);
            if (!canvas.isDetached()) {
                Expected<QImage> copy = bitmapRepresentation(canvas);
                if (copy)
                    canvas = std::move(*copy);
            }
            const Expected<QRect> composed = composeBackgroundArea(canvas, image, *layout, style, changed);
            if (!composed) {
                m_raster->image = std::move(canvas);
                redacted() = std::move(image);
                return fail(composed.error(), !rowsForNew);
            }
            raster.image = std::move(canvas);
            rasterArea = *composed;
        } else {
            Expected<QImage> composed = composeBackground(image, *layout, style);
            if (!composed) {
                if (incremental)
                    redacted() = std::move(image);
                return fail(composed.error(), !rowsForNew);
            }
            raster.image = std::move(*composed);
            rasterArea = raster.image.rect();
        }
        raster.sourceFrame = layout->sourceFrame();
        raster.contentFrame = layout->contentFrame();
        raster.cornerRadiusFraction = layout->cornerRadiusFraction();
        m_redacted = std::move(image);
    } else {
        const bool sameFrame = incremental && !m_background;
        rasterArea = sameFrame ? changed : whole;
        raster.image = std::move(image);
        m_redacted = QImage();
    }

    if (!sameSource)
        m_sourceCopy = QImage();
    m_blurRows = std::move(blurRows);
    m_source = source;
    m_redactions = std::move(redactions);
    m_background = background;
    m_backgroundStyle = style;
    m_layout = layout;
    m_raster = std::move(raster);
    Q_EMIT rasterChanged(rasterArea);
    return {};
}

} // namespace lumisnap
