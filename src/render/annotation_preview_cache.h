#pragma once

#include "core/capture_types.h"
#include "core/error.h"
#include "render/background_composer.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>

#include <optional>

namespace lumisnap {

// The editor's pixel-work preview of one capture: the base image with only its redactions
// (pixelate, blur) applied and, when the background is on, framed on it. Re-renders only when
// the source image object, the redactions, the background flag or (with the background on) the
// style changed, so ordinary drawing never re-runs the blur or the composition.
//
// When one redaction is added, removed or changed on the same source, only the pixels it can
// change are rendered again, in place; the result is always pixel for pixel what a render from
// scratch gives. The blurred pixels come from the blur's rows pass over the whole image, made
// when the preview is first rendered for a source, so that a blur mark costs the columns pass
// over its own columns alone; a pixelation change redoes the rows pass for its rows only (and,
// since every column reads them, every blurred region). Turning the background on or off, or
// changing its style, re-frames the cached redactions without rendering them again.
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

    // Readers keep a reference, not a copy: a copy of the image would make the next in-place
    // update copy the whole raster.
    const std::optional<Raster> &raster() const { return m_raster; }

    // Brings the raster up to date. On failure everything stays as it was, so the same inputs
    // are tried again next time.
    Expected<void> update(const QImage &source, const QList<Annotation> &annotations, bool background,
                          CaptureBackgroundStyle style);

    // Makes, ahead of time, the private copy of the source that the first redaction is rendered
    // into, so that adding it costs only its own pixels (and the blur's rows pass, should an
    // earlier failure have dropped it). The editor calls this when a redaction drag begins. Does
    // nothing when the copy exists or the preview already has one.
    void prepareForRedaction();

Q_SIGNALS:
    // The raster changed within `area` (in pixels of the raster image); the whole image when it
    // was replaced.
    void rasterChanged(const QRect &area);

private:
    struct Pass;
    // The steps of update(); each fails with everything cached as it was (see abandon()).
    Expected<void> updateBlurRows(Pass &pass);
    Expected<void> redactInPlace(Pass &pass);
    Expected<void> redactFromScratch(Pass &pass);
    Expected<Raster> frame(Pass &pass);
    Error abandon(Pass &pass, Error error, bool rowsStillValid);

    // The base image with the redactions applied: the raster itself without background.
    QImage &redacted() { return m_background ? m_redacted : m_raster->image; }
    // A private, writable copy of `image` (the prepared one when it is a copy of the source).
    QImage privateCopy(const QImage &image);

    std::optional<Raster> m_raster;
    std::optional<QImage> m_source;
    QList<Annotation> m_redactions;
    bool m_background = false;
    CaptureBackgroundStyle m_backgroundStyle = CaptureBackgroundStyle::coast;
    // With the background on: the redacted base image that the raster frames.
    QImage m_redacted;
    // The layout measured on the source, while the background is on.
    std::optional<BackgroundLayout> m_layout;
    // The source's pixels, prepared for the first redaction.
    QImage m_sourceCopy;
    // The blur's rows pass over the source with the cached pixelations (blurInputRows), as large
    // as the source itself. Kept for as long as this cache shows that source, because a blurred
    // pixel reads its whole column of it: with it at hand adding or removing a blur mark costs
    // the columns pass over that mark's columns, not a blur of the whole frame. Null only after a
    // failed update; made again on the next one.
    QImage m_blurRows;
};

} // namespace lumisnap
