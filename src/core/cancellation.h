#pragma once

#include "core/error.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace lumisnap {

// The one error of a task that stopped because it was cancelled. Callers end silently on it.
enum class CancelledError {
    cancelled,
};

template <> struct ErrorTraits<CancelledError> {
    static constexpr const char *domain = "CancelledError";
    static QString message(CancelledError) { return QStringLiteral("The operation was cancelled."); }
};

class CancellationRegistration;

// Cooperative cancellation for tasks on the main thread: the owner keeps a TaskHandle and the
// task checks its CancellationToken at every wait. Cancelling is idempotent.
class CancellationToken {
public:
    bool isCancelled() const { return m_state && m_state->cancelled; }

    // Calls `callback` once when the token is cancelled (at once if it already is). The callback
    // stays registered only while the returned registration lives, so a waiter that has gone
    // leaves nothing behind.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    friend class TaskHandle;
    friend class CancellationRegistration;
    struct State {
        bool cancelled = false;
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::function<void()>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

// Owns one callback of a token; unregisters it when destroyed. Movable, not copyable.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(CancellationRegistration &&other) noexcept
        : m_state(std::move(other.m_state)), m_id(other.m_id)
    {
        other.m_state.reset();
    }
    CancellationRegistration &operator=(CancellationRegistration &&other) noexcept
    {
        if (this != &other) {
            unregister();
            m_state = std::move(other.m_state);
            m_id = other.m_id;
            other.m_state.reset();
        }
        return *this;
    }
    ~CancellationRegistration() { unregister(); }

private:
    friend class CancellationToken;
    CancellationRegistration(std::weak_ptr<CancellationToken::State> state, std::uint64_t id)
        : m_state(std::move(state)), m_id(id)
    {
    }
    void unregister()
    {
        if (auto state = m_state.lock())
            state->callbacks.erase(m_id);
        m_state.reset();
    }

    std::weak_ptr<CancellationToken::State> m_state;
    std::uint64_t m_id = 0;
};

inline CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const
{
    if (!m_state)
        return {};
    if (m_state->cancelled) {
        callback();
        return {};
    }
    const std::uint64_t id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return CancellationRegistration(m_state, id);
}

class TaskHandle {
public:
    TaskHandle() { m_token.m_state = std::make_shared<CancellationToken::State>(); }

    CancellationToken token() const { return m_token; }
    bool isCancelled() const { return m_token.isCancelled(); }
    // Callbacks still registered, for tests that check waiters clean up after themselves.
    std::size_t pendingCallbacks() const { return m_token.m_state->callbacks.size(); }

    void cancel()
    {
        auto &state = *m_token.m_state;
        if (state.cancelled)
            return;
        state.cancelled = true;
        auto callbacks = std::move(state.callbacks);
        state.callbacks.clear();
        for (auto &[id, callback] : callbacks)
            callback();
    }

private:
    CancellationToken m_token;
};

// `co_await sleepFor(duration, token)` suspends on the main event loop for `duration` (a
// monotonic, precise timer) and resumes early when the token is cancelled. It yields true when
// the full wait elapsed and false when it was cancelled. The timer and the token's callback
// belong to the awaiter and go with it once the task has resumed.
class SleepAwaiter {
public:
    SleepAwaiter(std::chrono::milliseconds duration, CancellationToken token)
        : m_duration(duration), m_token(std::move(token))
    {
    }

    bool await_ready() const { return m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [handle] { handle.resume(); });
        // A cancellation may come from inside another callback: resume on the next turn of the
        // event loop rather than inside the canceller's stack frame.
        m_registration = m_token.onCancel([timer = m_timer.get()] { timer->start(0); });
        m_timer->start(m_duration);
    }

    bool await_resume() const { return !m_token.isCancelled(); }

private:
    std::chrono::milliseconds m_duration;
    CancellationToken m_token;
    std::unique_ptr<QTimer> m_timer;
    CancellationRegistration m_registration;
};

inline SleepAwaiter sleepFor(std::chrono::milliseconds duration, CancellationToken token = {})
{
    return SleepAwaiter(duration, std::move(token));
}

} // namespace lumisnap
