#include "render/annotation_preview_cache.h"

#include "core/capture_error.h"

namespace lumisnap {

AnnotationPreviewCache::AnnotationPreviewCache(QObject *parent) : QObject(parent) {}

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

    Raster raster{source, QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1), 0};
    if (!redactions.isEmpty()) {
        Expected<QImage> rendered = m_exportService.renderAnnotations(source, redactions);
        if (!rendered)
            return rendered.error();
        raster.image = std::move(rendered).value();
    }
    if (background) {
        // Measured on the base image, like the exported frame.
        const Expected<BackgroundLayout> layout = m_exportService.backgroundLayout(source);
        if (!layout)
            return layout.error();
        Expected<QImage> composed = m_exportService.composeBackground(raster.image, *layout, style);
        if (!composed)
            return composed.error();
        raster = Raster{std::move(composed).value(), layout->sourceFrame(), layout->contentFrame(),
                        layout->cornerRadiusFraction()};
    }

    m_source = source;
    m_redactions = std::move(redactions);
    m_background = background;
    m_backgroundStyle = style;
    m_raster = std::move(raster);
    Q_EMIT rasterChanged();
    return {};
}

} // namespace lumisnap
