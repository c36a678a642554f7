#pragma once

#include "core/capture_types.h"
#include "core/error.h"
#include "render/image_export_service.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>

#include <optional>

namespace lumisnap {

// The editor's pixel-work preview of one capture: the base image with only its redactions
// (pixelate, blur) applied and, when the background is on, framed on it. Re-renders only when
// the source image object, the redactions, the background flag or (with the background on) the
// style changed, so ordinary drawing never re-runs the blur or the composition.
class AnnotationPreviewCache : public QObject {
    Q_OBJECT
public:
    // One rendered preview. Frames are fractions of the raster's size, origin top-left.
    struct Raster {
        QImage image;
        QRectF sourceFrame;              // where the whole base image lies
        QRectF contentFrame;             // where the visible (trimmed) screenshot lies
        double cornerRadiusFraction = 0; // the content's corner radius over the raster's width
    };

    explicit AnnotationPreviewCache(QObject *parent = nullptr);

    const std::optional<Raster> &raster() const { return m_raster; }

    // Brings the raster up to date. On failure everything stays as it was, so the same inputs
    // are tried again next time.
    Expected<void> update(const QImage &source, const QList<Annotation> &annotations, bool background,
                          CaptureBackgroundStyle style);

Q_SIGNALS:
    // The raster was replaced.
    void rasterChanged();

private:
    std::optional<Raster> m_raster;
    std::optional<QImage> m_source;
    QList<Annotation> m_redactions;
    bool m_background = false;
    CaptureBackgroundStyle m_backgroundStyle = CaptureBackgroundStyle::coast;
    ImageExportService m_exportService;
};

} // namespace lumisnap
