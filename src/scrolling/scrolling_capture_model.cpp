#include "scrolling/scrolling_capture_model.h"

#include "core/capture_error.h"
#include "core/logging.h"
#include "scrolling/scrolling_capture_error.h"

#include <QCoreApplication>

#include <algorithm>

namespace lumisnap {

namespace {

QString readyText()
{
    return QCoreApplication::translate("lumisnap::ScrollingCaptureModel",
                                       "Ready to capture. Auto-Scroll will move the page for you.");
}
QString autoScrollText()
{
    return QCoreApplication::translate("lumisnap::ScrollingCaptureModel",
                                       "Scrolling and capturing… You can pause or finish at any time.");
}
QString manualText()
{
    return QCoreApplication::translate("lumisnap::ScrollingCaptureModel",
                                       "Scroll down slowly. New content is captured automatically.");
}
QString pausingText()
{
    return QCoreApplication::translate("lumisnap::ScrollingCaptureModel",
                                       "Pausing after the current section…");
}
QString pausedText()
{
    return QCoreApplication::translate("lumisnap::ScrollingCaptureModel",
                                       "Paused. Resume to continue, or Done to keep this capture.");
}
QString finishingText()
{
    return QCoreApplication::translate("lumisnap::ScrollingCaptureModel", "Finishing the current section…");
}
QString composingText()
{
    return QCoreApplication::translate("lumisnap::ScrollingCaptureModel", "Creating your screenshot…");
}
QString noMoreMovementText()
{
    return QCoreApplication::translate(
        "lumisnap::ScrollingCaptureModel",
        "No more movement detected. Click Done, or Resume if more content loads.");
}
QString didNotMoveText()
{
    return QCoreApplication::translate(
        "lumisnap::ScrollingCaptureModel",
        "The page did not move. Turn off Auto-Scroll to scroll manually, or choose a different area.");
}

Expected<std::unique_ptr<AsyncScrollingImageStitcher>> makeStitcher(const QImage &frame)
{
    Expected<ScrollingImageStitcher> stitcher =
        ScrollingImageStitcher::create(frame, ScrollingImageStitcher::captureMaxPixels);
    if (!stitcher)
        return stitcher.error();
    return std::make_unique<AsyncScrollingImageStitcher>(std::move(*stitcher));
}

} // namespace

double ScrollingCaptureModel::scrollDistance(double height)
{
    return std::max(1.0, 0.35 * height);
}

Expected<std::unique_ptr<ScrollingCaptureModel>>
ScrollingCaptureModel::create(const QImage &initialImage, const QRectF &rect,
                              std::unique_ptr<ScrollDriver> driver)
{
    if (initialImage.isNull())
        return CaptureError::emptyCapture;
    Expected<ScrollingImageStitcher> stitcher =
        ScrollingImageStitcher::create(initialImage, ScrollingImageStitcher::captureMaxPixels);
    if (!stitcher)
        return stitcher.error();
    const double pointWidth = initialImage.deviceIndependentSize().width();
    const double scale = pointWidth > 0 ? initialImage.width() / pointWidth : 1.0;
    return std::unique_ptr<ScrollingCaptureModel>(
        new ScrollingCaptureModel(rect, scale, std::move(driver), std::move(*stitcher), initialImage));
}

ScrollingCaptureModel::ScrollingCaptureModel(const QRectF &rect, double scale,
                                             std::unique_ptr<ScrollDriver> driver,
                                             ScrollingImageStitcher stitcher, const QImage &initialImage)
    : m_pixelHeight(initialImage.height()), m_preview(initialImage), m_status(readyText()), m_rect(rect),
      m_stitcher(std::make_unique<AsyncScrollingImageStitcher>(std::move(stitcher))), m_scale(scale),
      m_driver(std::move(driver))
{
    if (const QString note = m_driver->targetNote(); !note.isEmpty())
        m_status = readyText() + QLatin1Char('\n') + note;
}

ScrollingCaptureModel::~ScrollingCaptureModel()
{
    // The tasks hold the model weakly: they end at their next step.
    m_task.cancel();
}

// --- Observable state -------------------------------------------------------------------------

void ScrollingCaptureModel::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ScrollingCaptureModel::setSections(int sections)
{
    m_sections = sections;
    Q_EMIT sectionsChanged();
}

void ScrollingCaptureModel::setPixelHeight(int height)
{
    m_pixelHeight = height;
    Q_EMIT pixelHeightChanged();
}

void ScrollingCaptureModel::setPreview(const QImage &preview)
{
    m_preview = preview;
    Q_EMIT previewChanged();
}

void ScrollingCaptureModel::setNeedsPermission(bool needs)
{
    m_needsPermission = needs;
    Q_EMIT needsPermissionChanged();
}

void ScrollingCaptureModel::setAutoScroll(bool on)
{
    m_autoScroll = on;
    Q_EMIT autoScrollChanged();
}

void ScrollingCaptureModel::setStatus(const QString &status)
{
    qCDebug(logScrolling).noquote() << "status:" << status;
    m_status = status;
    Q_EMIT statusChanged();
}

void ScrollingCaptureModel::end(std::optional<QImage> image)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_onEnd) {
        // The handler may destroy the model.
        const EndHandler onEnd = m_onEnd;
        onEnd(std::move(image));
    }
}

// --- Commands ---------------------------------------------------------------------------------

void ScrollingCaptureModel::start()
{
    if (m_phase != Phase::ready && m_phase != Phase::paused)
        return;
    if (m_autoScroll && !m_driver->hasPermission()) {
        setNeedsPermission(true);
        // The user asked to start: once allowed, start without being asked twice, unless the
        // capture has moved on meanwhile (Auto-Scroll off, started by hand, ended).
        m_driver->requestPermission([self = QPointer(this)] {
            if (self && !self->m_ended && self->m_needsPermission && self->m_autoScroll &&
                self->m_driver->hasPermission())
                self->start();
        });
        setStatus(m_driver->permissionMessage());
        return;
    }
    setNeedsPermission(false);
    if (Expected<void> prepared = m_driver->prepare(); !prepared) {
        setStatus(prepared.error().message());
        return;
    }
    m_pauseRequested = false;
    m_finishRequested = false;
    setPhase(Phase::capturing);
    setStatus(m_autoScroll ? autoScrollText() : manualText());
    m_task = TaskHandle();
    run(QPointer(this), m_task.token());
}

void ScrollingCaptureModel::pause()
{
    if (m_phase != Phase::capturing)
        return;
    m_pauseRequested = true;
    setStatus(pausingText());
}

void ScrollingCaptureModel::finish()
{
    switch (m_phase) {
    case Phase::closed:
    case Phase::finishing:
        return;
    case Phase::capturing:
        m_finishRequested = true;
        setStatus(finishingText());
        return;
    case Phase::ready:
    case Phase::paused:
        setPhase(Phase::finishing);
        m_task = TaskHandle();
        complete(QPointer(this), m_task.token());
        return;
    }
}

void ScrollingCaptureModel::cancel()
{
    if (m_phase == Phase::closed)
        return;
    setPhase(Phase::closed);
    m_task.cancel();
    end(std::nullopt);
}

// --- The loop ---------------------------------------------------------------------------------

QCoro::Task<> ScrollingCaptureModel::fail(QPointer<ScrollingCaptureModel> self, Error error,
                                          CancellationToken token)
{
    if (!self || self->m_phase == Phase::closed)
        co_return;
    self->setPhase(Phase::paused);
    const bool permission = error.is(ScrollDriverError::permission);
    self->setStatus(permission ? self->m_driver->permissionMessage() : error.message());
    if (permission)
        self->setNeedsPermission(true);
    if (self->m_finishRequested)
        co_await complete(self, token);
}

QCoro::Task<> ScrollingCaptureModel::complete(QPointer<ScrollingCaptureModel> self, CancellationToken token)
{
    if (!self || self->m_phase == Phase::closed)
        co_return;
    self->setPhase(Phase::finishing);
    self->setStatus(composingText());
    Expected<QImage> image = co_await self->m_stitcher->makeImage(token);
    if (!self)
        co_return;
    if (image && token.isCancelled())
        image = CancelledError::cancelled;
    if (!image) {
        if (self->m_phase != Phase::closed) {
            self->setPhase(Phase::paused);
            self->setStatus(image.error().message());
        }
        co_return;
    }
    if (self->m_phase == Phase::closed)
        co_return;
    QImage result = std::move(*image);
    result.setDevicePixelRatio(self->m_scale);
    self->setPhase(Phase::closed);
    self->end(std::move(result));
}

QCoro::Task<Expected<QImage>> ScrollingCaptureModel::waitAndCapture(QPointer<ScrollingCaptureModel> self,
                                                                    std::chrono::milliseconds delay,
                                                                    CancellationToken token)
{
    const bool waited = co_await self->m_driver->wait(delay, token);
    if (!self || !waited || token.isCancelled())
        co_return CancelledError::cancelled;
    if (Expected<void> valid = self->m_driver->validate(); !valid)
        co_return valid.error();
    Expected<QImage> frame = co_await self->m_driver->capture();
    if (frame && token.isCancelled())
        co_return CancelledError::cancelled;
    co_return frame;
}

QCoro::Task<> ScrollingCaptureModel::run(QPointer<ScrollingCaptureModel> self, CancellationToken token)
{
    // Every suspension may outlive the model: each step checks `self` after each one.
    if (!self->m_hasStarted && !co_await captureFirstFrame(self, token))
        co_return;
    int stillSections = 0;
    for (;;) {
        if (!co_await beginSection(self, token))
            co_return;
        const bool scrolled = self->m_autoScroll;
        const std::optional<AppendResult> appended = co_await captureSection(self, scrolled, token);
        if (!appended)
            co_return;
        const std::optional<int> still =
            co_await recordSection(self, *appended, scrolled, stillSections, token);
        if (!still)
            co_return;
        stillSections = *still;
    }
}

QCoro::Task<bool> ScrollingCaptureModel::captureFirstFrame(QPointer<ScrollingCaptureModel> self,
                                                           CancellationToken token)
{
    // The selection may have changed since the initial image was taken.
    Expected<QImage> frame = co_await waitAndCapture(self, firstFrameDelay, token);
    if (!self)
        co_return false;
    if (!frame) {
        co_await fail(self, frame.error(), token);
        co_return false;
    }
    Expected<std::unique_ptr<AsyncScrollingImageStitcher>> stitcher = makeStitcher(*frame);
    if (!stitcher) {
        co_await fail(self, stitcher.error(), token);
        co_return false;
    }
    self->m_stitcher = std::move(*stitcher);
    self->setSections(1);
    self->setPixelHeight(frame->height());
    QImage preview = *frame;
    if (self->m_rect.width() > 0)
        preview.setDevicePixelRatio(preview.width() / self->m_rect.width());
    self->setPreview(preview);
    self->m_hasStarted = true;
    co_return true;
}

QCoro::Task<bool> ScrollingCaptureModel::beginSection(QPointer<ScrollingCaptureModel> self,
                                                      CancellationToken token)
{
    if (self->m_pauseRequested || self->m_finishRequested) {
        if (self->m_phase == Phase::closed)
            co_return false;
        if (self->m_finishRequested) {
            co_await complete(self, token);
            co_return false;
        }
        self->setPhase(Phase::paused);
        self->setStatus(pausedText());
        co_return false;
    }
    if (token.isCancelled()) {
        co_await fail(self, CancelledError::cancelled, token);
        co_return false;
    }
    if (Expected<void> valid = self->m_driver->validate(); !valid) {
        co_await fail(self, valid.error(), token);
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<AppendResult>>
ScrollingCaptureModel::captureSection(QPointer<ScrollingCaptureModel> self, bool scrolled,
                                      CancellationToken token)
{
    if (scrolled) {
        if (Expected<void> moved = self->m_driver->scroll(scrollDistance(self->m_rect.height())); !moved) {
            co_await fail(self, moved.error(), token);
            co_return std::nullopt;
        }
    }
    std::chrono::milliseconds settle = scrolled ? scrollSettleDelay : manualPollDelay;
    Expected<AppendResult> appended = ScrollingCaptureError::invalidImage;
    for (int alignRetries = 0;; ++alignRetries) {
        Expected<QImage> frame = co_await waitAndCapture(self, settle, token);
        if (!self)
            co_return std::nullopt;
        if (!frame) {
            co_await fail(self, frame.error(), token);
            co_return std::nullopt;
        }
        appended = co_await self->m_stitcher->append(std::move(*frame), token);
        if (!self)
            co_return std::nullopt;
        if (appended || !appended.error().is(ScrollingCaptureError::noOverlap) ||
            alignRetries == maxAlignRetries)
            break;
        // A frame that could not be aligned is taken again after a pause.
        settle = realignDelay;
    }
    if (!appended) {
        Error error = appended.error();
        if (scrolled && error.is(ScrollingCaptureError::noOverlap))
            error = self->m_driver->explainAlignmentFailure(error);
        co_await fail(self, error, token);
        co_return std::nullopt;
    }
    co_return *appended;
}

QCoro::Task<std::optional<int>> ScrollingCaptureModel::recordSection(QPointer<ScrollingCaptureModel> self,
                                                                     AppendResult appended, bool scrolled,
                                                                     int stillSections,
                                                                     CancellationToken token)
{
    if (token.isCancelled()) {
        co_await fail(self, CancelledError::cancelled, token);
        co_return std::nullopt;
    }
    if (self->m_phase == Phase::closed)
        co_return std::nullopt;
    self->setSections(appended.sections);
    self->setPixelHeight(appended.pixelHeight);
    if (scrolled)
        self->m_driver->scrollMeasured(appended.addedRows);

    if (appended.addedRows > 0) {
        Expected<QImage> preview = co_await self->m_stitcher->makePreview(token);
        if (!self)
            co_return std::nullopt;
        if (preview && token.isCancelled())
            preview = CancelledError::cancelled;
        if (!preview) {
            co_await fail(self, preview.error(), token);
            co_return std::nullopt;
        }
        self->setPreview(*preview);
        co_return 0;
    }
    // Manual scrolling is simply polled.
    if (!self->m_autoScroll)
        co_return stillSections;
    if (stillSections + 1 < idleSectionsToStop) {
        const bool rested = co_await self->m_driver->wait(idleDelay, token);
        if (!self)
            co_return std::nullopt;
        if (!rested) {
            co_await fail(self, CancelledError::cancelled, token);
            co_return std::nullopt;
        }
        co_return stillSections + 1;
    }
    self->setPhase(Phase::paused);
    self->setStatus(self->m_sections >= 2 ? noMoreMovementText() : didNotMoveText());
    if (self->m_finishRequested)
        co_await complete(self, token);
    co_return std::nullopt;
}

} // namespace lumisnap
