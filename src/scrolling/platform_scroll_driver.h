#pragma once

#include "core/platform.h"
#include "scrolling/scroll_driver.h"
#include "scrolling/wheel_calibration.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <functional>
#include <optional>

namespace lumisnap {

// The window that receives the scroll events. Everything in root coordinates (pixels, y down).
struct ScrollTarget {
    qint32 pid = 0;       // the owner's process id, 0 when the window does not tell
    quint32 windowID = 0; // the client window
    QRect bounds;         // its frame, as the window list reported it when it was found
    QPoint point;         // the centre of the captured region: scroll events go here
    QRect captureBounds;  // the captured region

    friend bool operator==(const ScrollTarget &, const ScrollTarget &) = default;
};

// The window of another program under the centre of `captureBounds`: the frontmost on-screen
// window on layer 0 that is not ours (`ownPid`) and holds the centre. When that window does not
// hold the whole region there is no target. `windows` is front to back.
std::optional<ScrollTarget> findScrollTarget(const QList<PlatformWindow> &windows, const QRect &captureBounds,
                                             qint32 ownPid);

// Walks `windows` (front to back) down to the target: the target must still have its bounds,
// and no window of another program in front of it (except fully transparent ones) may overlap
// the region. Our own windows are skipped: they are kept out of captures anyway.
Expected<void> validateScrollTarget(const ScrollTarget &target, const QList<PlatformWindow> &windows,
                                    qint32 ownPid);

// The frames (root coordinates) of this program's visible top-level windows that take mouse
// input: a scroll posted inside one of them would reach us instead of the target.
QList<QRect> ownInputWindowFrames();

// The scroll driver on the desktop: wheel clicks through the platform's synthetic input at the
// centre of the region, captures through the screen capture service. The target is searched
// once, when the driver is built.
class PlatformScrollDriver : public ScrollDriver {
public:
    using OwnWindowFrames = std::function<QList<QRect>()>;

    // `rect` is the region in the global space (points).
    PlatformScrollDriver(Platform &platform, const QRectF &rect,
                         OwnWindowFrames ownWindowFrames = ownInputWindowFrames);
    // The capture has ended: the platform lets go of the input access it was given for it.
    ~PlatformScrollDriver() override;

    const std::optional<ScrollTarget> &target() const { return m_target; }
    const WheelCalibration &calibration() const { return m_calibration; }
    // The region's pixels per point.
    double scale() const { return m_scale; }

    bool hasPermission() override;
    void requestPermission(std::function<void()> granted) override;
    QString permissionMessage() const override;
    QString targetNote() const override { return m_unwatchedNote; }
    Expected<void> prepare() override;
    Expected<void> validate() override;
    Expected<void> scroll(double distance) override;
    QCoro::Task<Expected<QImage>> capture() override;
    QCoro::Task<bool> wait(std::chrono::milliseconds duration, CancellationToken token) override;
    void scrollMeasured(int addedRows) override;
    Error explainAlignmentFailure(const Error &error) override;

private:
    Platform &m_platform;
    const QRectF m_rect;
    const OwnWindowFrames m_ownWindowFrames;
    double m_scale = 1.0;
    std::optional<ScrollTarget> m_target;
    // Where the platform cannot tell where other programs' windows are, the region itself is the
    // target: nothing to activate, nothing to check but this program's own windows. Says why.
    QString m_unwatchedNote;
    WheelCalibration m_calibration;
    int m_lastClicks = 0; // clicks of the last scroll, 0 once its outcome is known
};

} // namespace lumisnap
