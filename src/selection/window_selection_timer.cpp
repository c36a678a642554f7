#include "selection/window_selection_timer.h"

#include <QTimer>

namespace lumisnap {

namespace {

class EventLoopTimer : public WindowSelectionTimer {
public:
    EventLoopTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // The callback may stop or restart this timer, or end its owner: call a copy.
            const std::function<void()> callback = m_callback;
            if (callback)
                callback();
        });
    }

    void start(std::chrono::milliseconds interval, bool repeating, std::function<void()> callback) override
    {
        m_callback = std::move(callback);
        m_timer.setSingleShot(!repeating);
        m_timer.start(interval);
    }

    void stop() override
    {
        m_timer.stop();
        m_callback = nullptr;
    }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

} // namespace

std::unique_ptr<WindowSelectionTimer> makeEventLoopTimer()
{
    return std::make_unique<EventLoopTimer>();
}

} // namespace lumisnap
