#pragma once

#include "core/cancellation.h"
#include "core/error.h"

#include <QCoroTask>
#include <QImage>

#include <chrono>
#include <functional>

namespace lumisnap {

// Errors of the scroll driver, in their fixed order.
enum class ScrollDriverError {
    permission,
    noTarget,
    targetChanged,
    eventUnavailable,
    // One wheel click already moves the content further than the region can follow.
    stepTooLarge,
};

template <> struct ErrorTraits<ScrollDriverError> {
    static constexpr const char *domain = "ScrollDriverError";
    static QString message(ScrollDriverError error);
};

// The platform side of a scrolling capture: it checks the window under the region, scrolls its
// content, captures the region and waits. The scrolling capture model depends only on this
// interface; every call is made on the main thread.
class ScrollDriver {
public:
    virtual ~ScrollDriver() = default;

    // Whether this program may post input events, and asking the system for it: where the
    // system asks the user, `granted` is called later (never from within the call) on a yes.
    virtual bool hasPermission() = 0;
    virtual void requestPermission(std::function<void()> granted) = 0;
    // What to tell the user while hasPermission() is false.
    virtual QString permissionMessage() const { return Error(ScrollDriverError::permission).message(); }
    // What the panel says once, before the capture starts, about how the target is watched; empty
    // where nothing needs saying.
    virtual QString targetNote() const { return {}; }
    // Readies the target before capturing (brings its window forward).
    virtual Expected<void> prepare() = 0;
    // Checks that the target is still in place and uncovered.
    virtual Expected<void> validate() = 0;
    // Scrolls the content down by about `distance` points.
    virtual Expected<void> scroll(double distance) = 0;
    // The region's pixels. Implementations must not touch the driver once they have suspended:
    // the model may be gone by the time the capture completes.
    virtual QCoro::Task<Expected<QImage>> capture() = 0;
    // Suspends for `duration`; yields false when `token` was cancelled before it elapsed.
    virtual QCoro::Task<bool> wait(std::chrono::milliseconds duration, CancellationToken token) = 0;

    // The frame taken after the last scroll was stitched and added `addedRows` rows (0 when the
    // content did not move). Drivers that translate distances into steps learn from this.
    virtual void scrollMeasured(int addedRows) { (void)addedRows; }
    // The frame taken after the last scroll could not be aligned with `error`: the error to show.
    virtual Error explainAlignmentFailure(const Error &error) { return error; }
};

} // namespace lumisnap
