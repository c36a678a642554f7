#include "scrolling/scrolling_image_stitcher.h"

#include "scrolling/scrolling_capture_error.h"

#include <QCoroFuture>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>

namespace lumisnap {

namespace {

constexpr int minFrameWidth = 40;
constexpr int minFrameHeight = 60;
constexpr double movementScore = 0.2;
constexpr double minTexture = 8.0;
constexpr int previewMaxWidth = 192;
constexpr int previewMaxHeight = 296;

// Pieces hold the frames' pixels in a 32-bit format: the three such formats stay as they are,
// others become straight ARGB32 (or RGB32 without alpha). Premultiplying would change the
// colours of nearly transparent pixels.
QImage::Format pieceFormat(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image.format();
    default:
        return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
}

QImage asPiece(const QImage &image)
{
    const QImage::Format format = pieceFormat(image);
    return image.format() == format ? image : image.convertToFormat(format);
}

} // namespace

int minOverlap(int viewportHeight)
{
    const int preferred = viewportHeight < 960 ? 96 : viewportHeight / 10;
    return std::min(preferred, viewportHeight / 2);
}

QSize previewSize(int width, int height)
{
    const double scale = std::min({1.0, double(previewMaxHeight) / height, double(previewMaxWidth) / width});
    return {std::max(1, int(width * scale)), std::max(1, int(height * scale))};
}

Expected<void> ScrollingImageStitcher::checkFirstFrameSize(QSize size, qint64 maxPixels)
{
    if (size.width() < minFrameWidth || size.height() < minFrameHeight)
        return ScrollingCaptureError::invalidImage;
    if (maxPixels / size.height() < size.width())
        return ScrollingCaptureError::limitReached;
    return {};
}

Expected<ScrollingImageStitcher> ScrollingImageStitcher::create(const QImage &firstFrame, qint64 maxPixels)
{
    const int w = firstFrame.isNull() ? 0 : firstFrame.width();
    const int h = firstFrame.isNull() ? 0 : firstFrame.height();
    if (const Expected<void> accepted = checkFirstFrameSize({w, h}, maxPixels); !accepted)
        return accepted.error();
    auto samples = makeSamples(firstFrame);
    if (!samples)
        return samples.error();

    ScrollingImageStitcher stitcher;
    stitcher.m_last = std::move(*samples);
    stitcher.m_parts = {firstFrame};
    stitcher.m_height = h;
    stitcher.m_width = w;
    stitcher.m_viewportHeight = h;
    stitcher.m_maxPixels = maxPixels;
    return stitcher;
}

Expected<AppendResult> ScrollingImageStitcher::append(const QImage &frame, const CancelCheck &cancel)
{
    if (frame.isNull())
        return ScrollingCaptureError::invalidImage;
    if (frame.width() != m_width || frame.height() != m_viewportHeight)
        return ScrollingCaptureError::changedSize;
    auto samples = makeSamples(frame);
    if (!samples)
        return samples.error();

    if (overlapScore(m_last, *samples, 0) < movementScore)
        return AppendResult{int(m_parts.size()), m_height, 0};

    const auto match = findOffset(m_last, *samples, minOverlap(m_viewportHeight), cancel);
    if (!match)
        return match.error();
    const int rows = match->offset;
    if (rows == 0)
        return ScrollingCaptureError::noOverlap;
    if (!(overlapTexture(m_last, rows) > minTexture))
        return ScrollingCaptureError::noOverlap;
    if (!match->unique)
        return ScrollingCaptureError::noOverlap;
    if (m_maxPixels / m_width < qint64(m_height) + rows)
        return ScrollingCaptureError::limitReached;

    QImage piece = asPiece(frame.copy(0, m_viewportHeight - rows, m_width, rows));
    if (piece.isNull())
        return ScrollingCaptureError::invalidImage;
    piece.setDevicePixelRatio(1.0);

    if (isCancelled(cancel))
        return CancelledError::cancelled;

    m_parts.append(std::move(piece));
    m_height += rows;
    m_last = std::move(*samples);
    return AppendResult{int(m_parts.size()), m_height, rows};
}

Expected<QImage> ScrollingImageStitcher::makeImage(const CancelCheck &cancel) const
{
    // One format for all: the pieces' own when they share it.
    QImage::Format format = pieceFormat(m_parts.first());
    for (const QImage &part : m_parts) {
        if (pieceFormat(part) != format)
            format = QImage::Format_ARGB32;
    }
    QImage image(m_width, m_height, format);
    if (image.isNull())
        return ScrollingCaptureError::invalidImage;
    const std::size_t rowBytes = std::size_t(m_width) * 4;
    int top = 0;
    for (const QImage &part : m_parts) {
        if (isCancelled(cancel))
            return CancelledError::cancelled;
        const QImage piece = part.format() == format ? part : part.convertToFormat(format);
        if (piece.isNull())
            return ScrollingCaptureError::invalidImage;
        for (int y = 0; y < piece.height(); ++y)
            std::memcpy(image.scanLine(top + y), piece.constScanLine(y), rowBytes);
        top += piece.height();
    }
    return image;
}

Expected<QImage> ScrollingImageStitcher::makePreview(const CancelCheck &cancel) const
{
    const QSize size = previewSize(m_width, m_height);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return ScrollingCaptureError::invalidImage;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(double(size.width()) / m_width, double(size.height()) / m_height);
    int top = 0;
    for (const QImage &piece : m_parts) {
        if (isCancelled(cancel))
            return CancelledError::cancelled;
        painter.drawImage(QRectF(0, top, m_width, piece.height()), piece,
                          QRectF(0, 0, piece.width(), piece.height()));
        top += piece.height();
    }
    painter.end();
    return image;
}

AsyncScrollingImageStitcher::AsyncScrollingImageStitcher(ScrollingImageStitcher stitcher)
    : m_stitcher(std::make_unique<ScrollingImageStitcher>(std::move(stitcher))),
      m_closing(std::make_shared<std::atomic<bool>>(false))
{
    m_pool.setMaxThreadCount(1);
}

AsyncScrollingImageStitcher::~AsyncScrollingImageStitcher()
{
    m_closing->store(true);
    m_pool.waitForDone();
}

namespace {

// The coroutine holds nothing but the future and the token's callback, so it outlives the
// stitcher safely; the callback is unregistered here, on the main thread, once the job is done.
template <typename T> QCoro::Task<T> awaitFuture(QFuture<T> future, CancellationRegistration registration)
{
    Q_UNUSED(registration);
    co_return co_await future;
}

} // namespace

// Each request first checks whether it was cancelled while it waited in the queue.
template <typename T, typename Operation>
QCoro::Task<Expected<T>> AsyncScrollingImageStitcher::enqueue(const CancellationToken &token,
                                                              Operation operation)
{
    // The token lives on the main thread; the worker only reads this flag.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    CancellationRegistration registration = token.onCancel([cancelled] { cancelled->store(true); });
    CancelCheck cancel = [cancelled, closing = m_closing] {
        return cancelled->load() || closing->load();
    };
    auto job = [operation = std::move(operation), cancel = std::move(cancel)]() -> Expected<T> {
        if (isCancelled(cancel))
            return CancelledError::cancelled;
        return operation(cancel);
    };
    return awaitFuture(QtConcurrent::run(&m_pool, std::move(job)), std::move(registration));
}

QCoro::Task<Expected<AppendResult>> AsyncScrollingImageStitcher::append(QImage frame, CancellationToken token)
{
    return enqueue<AppendResult>(
        token, [stitcher = m_stitcher.get(), frame = std::move(frame)](const CancelCheck &cancel) {
            return stitcher->append(frame, cancel);
        });
}

QCoro::Task<Expected<QImage>> AsyncScrollingImageStitcher::makeImage(CancellationToken token)
{
    return enqueue<QImage>(token, [stitcher = m_stitcher.get()](const CancelCheck &cancel) {
        return stitcher->makeImage(cancel);
    });
}

QCoro::Task<Expected<QImage>> AsyncScrollingImageStitcher::makePreview(CancellationToken token)
{
    return enqueue<QImage>(token, [stitcher = m_stitcher.get()](const CancelCheck &cancel) {
        return stitcher->makePreview(cancel);
    });
}

} // namespace lumisnap
