#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace lumisnap {

// A timer of the window selection: the pointer poll and the arming delay. Tests hand the
// selection timers they fire by hand instead of waiting.
class WindowSelectionTimer {
public:
    virtual ~WindowSelectionTimer() = default;
    // Calls `callback` once after `interval`, or every `interval` when `repeating`. Starting a
    // running timer starts it anew.
    virtual void start(std::chrono::milliseconds interval, bool repeating,
                       std::function<void()> callback) = 0;
    // Nothing more is called until the next start.
    virtual void stop() = 0;
};

using WindowSelectionTimerFactory = std::function<std::unique_ptr<WindowSelectionTimer>()>;

// Timers on the main event loop (precise QTimer).
std::unique_ptr<WindowSelectionTimer> makeEventLoopTimer();

} // namespace lumisnap
