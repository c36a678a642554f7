#pragma once

#include "core/cancellation.h"
#include "core/error.h"
#include "scrolling/row_signature.h"

#include <QImage>
#include <QList>
#include <QThreadPool>

#include <QCoroTask>

#include <atomic>
#include <memory>

namespace lumisnap {

// The viewport rows that every alignment keeps overlaid: 96 (h div 10 from 960 rows on), at
// most half the viewport.
int minOverlap(int viewportHeight);

struct AppendResult {
    int sections = 0;    // stored pieces
    int pixelHeight = 0; // total height of the pieces
    int addedRows = 0;   // rows this frame added; 0 when it showed no movement

    friend bool operator==(const AppendResult &, const AppendResult &) = default;
};

// Joins the frames of a scrolling capture into one tall image. Each frame shows the same fixed
// viewport after the content moved further down; only its new bottom rows are kept. Every
// operation is synchronous and checks `cancel` in its long loops; a failing operation changes
// nothing. See AsyncScrollingImageStitcher for use from the main thread.
class ScrollingImageStitcher {
public:
    // The pixel limit of a scrolling capture's image.
    static constexpr qint64 captureMaxPixels = 32'000'000;

    // Starts from `firstFrame`, kept unchanged as the top piece. Fails with invalidImage for a
    // frame under 40 x 60 pixels and with limitReached when it alone exceeds `maxPixels`.
    static Expected<ScrollingImageStitcher> create(const QImage &firstFrame, qint64 maxPixels);
    // The check create() makes on the first frame's size, for callers that know the size before
    // they have the pixels.
    static Expected<void> checkFirstFrameSize(QSize size, qint64 maxPixels);

    // Aligns `frame` (the same size as the first) with the last accepted one and keeps the rows
    // it adds at the bottom. Fails with changedSize, noOverlap, limitReached, invalidImage or
    // CancelledError.
    Expected<AppendResult> append(const QImage &frame, const CancelCheck &cancel = {});

    // All pieces stacked top to bottom, width() x height() pixels. The pixels are the frames' own:
    // in the frames' format when they share one of RGB32, ARGB32 and ARGB32_Premultiplied, else
    // in straight ARGB32.
    Expected<QImage> makeImage(const CancelCheck &cancel = {}) const;

    // The pieces so far reduced to fit 192 x 296 pixels, never enlarged.
    Expected<QImage> makePreview(const CancelCheck &cancel = {}) const;

    const Samples &last() const { return m_last; }
    const QList<QImage> &parts() const { return m_parts; }
    int height() const { return m_height; }
    int width() const { return m_width; }
    int viewportHeight() const { return m_viewportHeight; }
    qint64 maxPixels() const { return m_maxPixels; }

private:
    ScrollingImageStitcher() = default;

    Samples m_last;
    QList<QImage> m_parts;
    int m_height = 0;
    int m_width = 0;
    int m_viewportHeight = 0;
    qint64 m_maxPixels = 0;
};

// The size of the preview of a width x height image: scaled to fit 192 x 296, never enlarged.
QSize previewSize(int width, int height);

// The stitcher as a serialised object: its operations run one at a time, in the order they were
// requested, on a worker thread of its own, and are awaited from coroutines on the main thread.
// Cancelling a request's token stops it at its next check. Destroying the stitcher cancels the
// requests still queued and waits for the running one.
class AsyncScrollingImageStitcher {
public:
    explicit AsyncScrollingImageStitcher(ScrollingImageStitcher stitcher);
    ~AsyncScrollingImageStitcher();

    AsyncScrollingImageStitcher(const AsyncScrollingImageStitcher &) = delete;
    AsyncScrollingImageStitcher &operator=(const AsyncScrollingImageStitcher &) = delete;

    QCoro::Task<Expected<AppendResult>> append(QImage frame, CancellationToken token = {});
    QCoro::Task<Expected<QImage>> makeImage(CancellationToken token = {});
    QCoro::Task<Expected<QImage>> makePreview(CancellationToken token = {});

private:
    template <typename T, typename Operation>
    QCoro::Task<Expected<T>> enqueue(const CancellationToken &token, Operation operation);

    std::unique_ptr<ScrollingImageStitcher> m_stitcher;
    std::shared_ptr<std::atomic<bool>> m_closing;
    // Declared last so that it is destroyed first, waiting for its jobs while the rest lives.
    QThreadPool m_pool;
};

} // namespace lumisnap
