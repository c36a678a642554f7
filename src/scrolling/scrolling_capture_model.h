#pragma once

#include "core/cancellation.h"
#include "core/error.h"
#include "scrolling/scroll_driver.h"
#include "scrolling/scrolling_image_stitcher.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lumisnap {

// One scrolling capture: the state the controls show, and the capture loop. The loop works in
// sections (scroll or let the user scroll, let the content settle, capture the region, stitch
// the frame); pause and finish requests are honoured between sections. Failures never end the
// capture: they pause it with their message as the status. Lives on the main thread; the loop
// and the final composition run as tasks there that hold the model weakly.
//
// Observable fields notify on every assignment, even of an equal value.
class ScrollingCaptureModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { ready, capturing, paused, finishing, closed };
    Q_ENUM(Phase)

    using EndHandler = std::function<void(std::optional<QImage>)>;

    // The waits of the loop.
    static constexpr std::chrono::milliseconds firstFrameDelay{350};
    static constexpr std::chrono::milliseconds scrollSettleDelay{650};
    static constexpr std::chrono::milliseconds manualPollDelay{60};
    static constexpr std::chrono::milliseconds idleDelay{600};
    static constexpr std::chrono::milliseconds realignDelay{400};
    // Re-captures of a section whose frame could not be aligned.
    static constexpr int maxAlignRetries = 2;
    // Consecutive Auto-Scroll sections without movement that pause the capture.
    static constexpr int idleSectionsToStop = 3;

    // The distance one Auto-Scroll section scrolls, in points, for a region `height` points tall.
    static double scrollDistance(double height);

    // Starts from the image of the selected region (`rect`, global space, points). Fails with
    // CaptureError::emptyCapture for a null image and with the stitcher's creation errors.
    static Expected<std::unique_ptr<ScrollingCaptureModel>>
    create(const QImage &initialImage, const QRectF &rect, std::unique_ptr<ScrollDriver> driver);
    ~ScrollingCaptureModel() override;

    // --- Observable state ---------------------------------------------------------------------
    Phase phase() const { return m_phase; }
    // Stored pieces of the stitched image.
    int sections() const { return m_sections; }
    // Height in pixels of the stitched image so far.
    int pixelHeight() const { return m_pixelHeight; }
    QImage preview() const { return m_preview; }
    // Event posting is not allowed; the controls offer the settings.
    bool needsPermission() const { return m_needsPermission; }
    // Read afresh whenever the loop needs it, so modes can change between sections.
    bool autoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool on);
    QString status() const { return m_status; }
    void setStatus(const QString &status);

    // --- Fixed ----------------------------------------------------------------------------------
    QRectF rect() const { return m_rect; }
    // Pixels per point of the initial image.
    double scale() const { return m_scale; }
    ScrollDriver &driver() const { return *m_driver; }

    // Called once when the capture ends: with the final image, or with none when cancelled.
    void setOnEnd(EndHandler onEnd) { m_onEnd = std::move(onEnd); }

    // --- Commands -------------------------------------------------------------------------------
    // Starts or resumes capturing (ready or paused only).
    void start();
    // Pauses after the current section (capturing only).
    void pause();
    // Finishes: after the current section while capturing, at once when ready or paused.
    void finish();
    // Ends without a result.
    void cancel();

Q_SIGNALS:
    void phaseChanged();
    void sectionsChanged();
    void pixelHeightChanged();
    void previewChanged();
    void needsPermissionChanged();
    void autoScrollChanged();
    void statusChanged();

private:
    ScrollingCaptureModel(const QRectF &rect, double scale, std::unique_ptr<ScrollDriver> driver,
                          ScrollingImageStitcher stitcher, const QImage &initialImage);

    void setPhase(Phase phase);
    void setSections(int sections);
    void setPixelHeight(int height);
    void setPreview(const QImage &preview);
    void setNeedsPermission(bool needs);
    void end(std::optional<QImage> image);

    // The capture loop, one section at a time until it pauses, fails, finishes or is cancelled.
    // Each step below takes a live `self` and reports when the loop ends (false, or none) after
    // acting on why; `self` may be gone by then.
    static QCoro::Task<> run(QPointer<ScrollingCaptureModel> self, CancellationToken token);
    // Captures the first real frame, which replaces the initial image.
    static QCoro::Task<bool> captureFirstFrame(QPointer<ScrollingCaptureModel> self, CancellationToken token);
    // Acts on a requested pause or finish, a cancellation or a target that is no longer in place.
    static QCoro::Task<bool> beginSection(QPointer<ScrollingCaptureModel> self, CancellationToken token);
    // One step: scrolls when `scrolled`, then captures the region and appends the frame.
    static QCoro::Task<std::optional<AppendResult>> captureSection(QPointer<ScrollingCaptureModel> self,
                                                                   bool scrolled, CancellationToken token);
    // Shows a captured section; the number of sections in a row that showed no movement.
    static QCoro::Task<std::optional<int>> recordSection(QPointer<ScrollingCaptureModel> self,
                                                         AppendResult appended, bool scrolled,
                                                         int stillSections, CancellationToken token);
    // Waits `delay`, checks that the target is still in place and captures the region: the frame,
    // or why there is none (cancelled when the wait was cut short or the task cancelled meanwhile).
    // The caller checks `self` afterwards.
    static QCoro::Task<Expected<QImage>> waitAndCapture(QPointer<ScrollingCaptureModel> self,
                                                        std::chrono::milliseconds delay,
                                                        CancellationToken token);
    static QCoro::Task<> complete(QPointer<ScrollingCaptureModel> self, CancellationToken token);
    // A failure of the loop: pauses with the error's message, then completes when a finish was
    // requested.
    static QCoro::Task<> fail(QPointer<ScrollingCaptureModel> self, Error error, CancellationToken token);

    Phase m_phase = Phase::ready;
    int m_sections = 1;
    int m_pixelHeight = 0;
    QImage m_preview;
    bool m_needsPermission = false;
    bool m_autoScroll = true;
    QString m_status;
    EndHandler m_onEnd;
    const QRectF m_rect;
    std::unique_ptr<AsyncScrollingImageStitcher> m_stitcher;
    const double m_scale;
    const std::unique_ptr<ScrollDriver> m_driver;
    TaskHandle m_task;
    bool m_pauseRequested = false;
    bool m_finishRequested = false;
    bool m_hasStarted = false;
    bool m_ended = false;
};

} // namespace lumisnap
