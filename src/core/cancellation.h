#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace lumisnap {

// Cooperative cancellation for tasks on the main thread: the owner keeps a TaskHandle and the
// task checks its CancellationToken at every wait. Cancelling is idempotent.
class CancellationToken {
public:
    bool isCancelled() const { return m_state && m_state->cancelled; }

    // Calls `callback` once when the token is cancelled (at once if it already is).
    void onCancel(std::function<void()> callback) const
    {
        if (!m_state)
            return;
        if (m_state->cancelled)
            callback();
        else
            m_state->callbacks.push_back(std::move(callback));
    }

private:
    friend class TaskHandle;
    struct State {
        bool cancelled = false;
        std::vector<std::function<void()>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

class TaskHandle {
public:
    TaskHandle() : m_token() { m_token.m_state = std::make_shared<CancellationToken::State>(); }

    CancellationToken token() const { return m_token; }
    bool isCancelled() const { return m_token.isCancelled(); }

    void cancel()
    {
        auto &state = *m_token.m_state;
        if (state.cancelled)
            return;
        state.cancelled = true;
        auto callbacks = std::move(state.callbacks);
        for (auto &callback : callbacks)
            callback();
    }

private:
    CancellationToken m_token;
};

// `co_await sleepFor(duration, token)` suspends on the main event loop for `duration` (a
// monotonic, precise timer) and resumes early when the token is cancelled. It yields true when
// the full wait elapsed and false when it was cancelled.
class SleepAwaiter {
public:
    SleepAwaiter(std::chrono::milliseconds duration, CancellationToken token)
        : m_duration(duration), m_token(std::move(token))
    {
    }

    bool await_ready() const { return m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        auto resumeOnce = [resumed, handle, weakTimer = std::weak_ptr<QTimer>(timer)]() mutable {
            if (*resumed)
                return;
            *resumed = true;
            if (auto t = weakTimer.lock())
                t->stop();
            handle.resume();
        };
        m_timer = timer;
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), resumeOnce);
        // A cancellation may come from inside another callback: resume on the next turn of the
        // event loop rather than inside the canceller's stack frame.
        m_token.onCancel([timer, resumeOnce]() mutable {
            QTimer::singleShot(0, timer.get(), resumeOnce);
        });
        timer->start(m_duration);
    }

    bool await_resume() const { return !m_token.isCancelled(); }

private:
    std::chrono::milliseconds m_duration;
    CancellationToken m_token;
    std::shared_ptr<QTimer> m_timer;
};

inline SleepAwaiter sleepFor(std::chrono::milliseconds duration, CancellationToken token = {})
{
    return SleepAwaiter(duration, std::move(token));
}

} // namespace lumisnap
