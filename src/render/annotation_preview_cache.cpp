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

// One update in progress: its inputs and what its steps have made so far.
struct AnnotationPreviewCache::Pass {
    explicit Pass(const QImage &source) : source(source) {}

    const QImage &source;
    QList<Annotation> redactions;
    bool background = false;
    CaptureBackgroundStyle style = CaptureBackgroundStyle::coast;
    // Identity, not content: the same image object (a copy shares its key until either detaches).
    bool sameSource = false;
    // The same source with a raster to change in place.
    bool incremental = false;
    std::optional<BackgroundLayout> layout;
    // The rows pass of the blur's input, taken from the cache on the same source.
    QImage blurRows;
    // Whether blurRows belongs to the new redactions rather than to the cached ones.
    bool rowsForNew = false;
    // The pixels that can differ from the cached raster, and where they are.
    RedactionChange change;
    // The base image with the new redactions, and the area of it that was rendered again.
    QImage image;
    QRect changed;
};

Expected<void> AnnotationPreviewCache::update(const QImage &source, const QList<Annotation> &annotations,
                                              bool background, CaptureBackgroundStyle style)
{
    if (source.isNull())
        return CaptureError::emptyCapture;

    Pass pass(source);
    for (const Annotation &annotation : annotations) {
        if (isRedaction(annotation.tool))
            pass.redactions.append(annotation);
    }
    pass.background = background;
    pass.style = style;
    pass.sameSource = m_source && m_source->cacheKey() == source.cacheKey();
    if (pass.sameSource && m_redactions == pass.redactions && m_background == background &&
        (!background || m_backgroundStyle == style))
        return {};

    // The layout belongs to the source: measured once, on the base image, like the exported frame.
    pass.layout = pass.sameSource ? m_layout : std::nullopt;
    if (background && !pass.layout) {
        const Expected<BackgroundLayout> measured = backgroundLayout(source);
        if (!measured)
            return measured.error();
        pass.layout = *measured;
    }

    // 1. The base image with the redactions: on the same source, the cached one with only the
    //    area that can differ rendered again; otherwise rendered from scratch.
    pass.incremental = pass.sameSource && m_raster;
    pass.changed = QRect(QPoint(0, 0), source.size());
    if (Expected<void> rows = updateBlurRows(pass); !rows)
        return rows.error();
    pass.rowsForNew = m_redactions != pass.redactions || !pass.sameSource;
    if (Expected<void> redacted = pass.incremental ? redactInPlace(pass) : redactFromScratch(pass); !redacted)
        return redacted.error();

    // 2. The raster: the redacted image itself, or framed on the background.
    Expected<Raster> raster = frame(pass);
    if (!raster)
        return raster.error();

    if (!pass.sameSource)
        m_sourceCopy = QImage();
    m_blurRows = std::move(pass.blurRows);
    m_source = source;
    m_redactions = std::move(pass.redactions);
    m_background = background;
    m_backgroundStyle = style;
    m_layout = pass.layout;
    const QRect rasterArea = pass.changed;
    m_raster = std::move(*raster);
    Q_EMIT rasterChanged(rasterArea);
    return {};
}

Error AnnotationPreviewCache::abandon(Pass &pass, Error error, bool rowsStillValid)
{
    // The rows pass is kept only while it still belongs to the cached redactions.
    if (rowsStillValid && pass.sameSource)
        m_blurRows = std::move(pass.blurRows);
    return error;
}

// The blurred pixels come from the rows pass of the blur's input, made once for the source and
// then redone only for the rows a pixelation change touches.
Expected<void> AnnotationPreviewCache::updateBlurRows(Pass &pass)
{
    const QRect whole(QPoint(0, 0), pass.source.size());
    pass.blurRows = pass.sameSource ? std::move(m_blurRows) : QImage();
    pass.change = RedactionChange{whole, whole};
    if (pass.incremental)
        pass.change = m_redactions == pass.redactions
                          ? RedactionChange{}
                          : redactionChange(m_redactions, pass.redactions, pass.source.size());
    if (pass.blurRows.isNull()) {
        Expected<QImage> rows = blurInputRows(pass.source, pass.redactions);
        if (!rows)
            return rows.error();
        pass.blurRows = std::move(*rows);
    } else if (!pass.change.pixelated.isEmpty()) {
        const Expected<void> updated =
            updateBlurInputRows(pass.blurRows, pass.source, pass.redactions, pass.change.pixelated.top(),
                                pass.change.pixelated.bottom() + 1);
        if (!updated)
            return abandon(pass, updated.error(), false);
    }
    return {};
}

// The cached redacted image with only the changed area rendered again.
Expected<void> AnnotationPreviewCache::redactInPlace(Pass &pass)
{
    pass.changed = pass.change.area;
    QImage &slot = redacted();
    if (pass.changed.isEmpty()) {
        pass.image = std::move(slot);
    } else if (pass.redactions.isEmpty()) {
        // Back to the source itself; the buffer, restored to its pixels, waits for the next
        // redaction.
        QImage buffer = std::move(slot);
        if (buffer.isDetached() && buffer.format() == QImage::Format_ARGB32_Premultiplied &&
            renderRedactions(buffer, pass.source, {}, pass.changed, pass.blurRows))
            m_sourceCopy = std::move(buffer);
        pass.image = pass.source;
    } else {
        // Written in place when nobody else holds the pixels (the source itself never is).
        QImage buffer = std::move(slot);
        if (!buffer.isDetached() || buffer.format() != QImage::Format_ARGB32_Premultiplied ||
            buffer.cacheKey() == pass.source.cacheKey())
            buffer = privateCopy(buffer);
        const Expected<void> rendered =
            renderRedactions(buffer, pass.source, pass.redactions, pass.changed, pass.blurRows);
        if (!rendered) {
            // The buffer's pixels are still those of the cached redactions.
            if (!buffer.isNull())
                slot = std::move(buffer);
            else
                slot = pass.source;
            return abandon(pass, rendered.error(), !pass.rowsForNew);
        }
        pass.image = std::move(buffer);
    }
    return {};
}

Expected<void> AnnotationPreviewCache::redactFromScratch(Pass &pass)
{
    if (pass.redactions.isEmpty()) {
        pass.image = pass.source;
        return {};
    }
    QImage buffer = privateCopy(pass.source);
    if (buffer.isNull())
        return abandon(pass, CaptureError::emptyCapture, !pass.rowsForNew);
    const Expected<void> rendered =
        renderRedactions(buffer, pass.source, pass.redactions, pass.changed, pass.blurRows);
    if (!rendered)
        return abandon(pass, rendered.error(), !pass.rowsForNew);
    pass.image = std::move(buffer);
    return {};
}

// The raster for the redacted image; an unchanged frame is composed again only where the
// redacted image changed. Leaves in pass.changed the area of the raster that changed.
Expected<AnnotationPreviewCache::Raster> AnnotationPreviewCache::frame(Pass &pass)
{
    Raster raster{QImage(), QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1), 0};
    if (!pass.background) {
        const bool sameFrame = pass.incremental && !m_background;
        if (!sameFrame)
            pass.changed = QRect(QPoint(0, 0), pass.source.size());
        raster.image = std::move(pass.image);
        m_redacted = QImage();
        return raster;
    }
    const BackgroundLayout &layout = *pass.layout;
    const bool sameFrame = pass.incremental && m_background && m_backgroundStyle == pass.style;
    if (sameFrame) {
        QImage canvas = std::move(m_raster->image);
        if (!canvas.isDetached()) {
            Expected<QImage> copy = bitmapRepresentation(canvas);
            if (copy)
                canvas = std::move(*copy);
        }
        const Expected<QRect> composed =
            composeBackgroundArea(canvas, pass.image, layout, pass.style, pass.changed);
        if (!composed) {
            m_raster->image = std::move(canvas);
            redacted() = std::move(pass.image);
            return abandon(pass, composed.error(), !pass.rowsForNew);
        }
        raster.image = std::move(canvas);
        pass.changed = *composed;
    } else {
        Expected<QImage> composed = composeBackground(pass.image, layout, pass.style);
        if (!composed) {
            if (pass.incremental)
                redacted() = std::move(pass.image);
            return abandon(pass, composed.error(), !pass.rowsForNew);
        }
        raster.image = std::move(*composed);
        pass.changed = raster.image.rect();
    }
    raster.sourceFrame = layout.sourceFrame();
    raster.contentFrame = layout.contentFrame();
    raster.cornerRadiusFraction = layout.cornerRadiusFraction();
    m_redacted = std::move(pass.image);
    return raster;
}

} // namespace lumisnap
