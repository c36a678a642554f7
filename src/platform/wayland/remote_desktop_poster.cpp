#include "platform/wayland/remote_desktop_poster.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace lumisnap {

using namespace std::chrono_literals;

namespace {

// The desktop's dialog waits for the user.
constexpr auto consentDeadline = 120s;
// A few frames of the compositor.
constexpr unsigned long pointerSettleMs = 150;

class RemoteDesktopPoster : public WheelPoster {
public:
    RemoteDesktopPoster(QDBusConnection bus, std::function<QList<QRect>()> screens)
        : m_portal(std::make_unique<RemoteDesktopPortal>(std::move(bus))), m_screens(std::move(screens))
    {
    }

    bool hasConsent() override { return m_portal->isOpen(); }

    void requestConsent(std::function<void(Expected<void>)> answered) override
    {
        m_waiting.push_back(std::move(answered));
        if (m_asking)
            return;
        m_asking = true;
        ask();
    }

    void endSession() override { m_portal->close(); }

    bool placesPointerAbsolutely() const override { return m_screens().size() == 1; }

    Expected<void> postWheelClicks(QPoint rootPoint, QRect, int clicks) override
    {
        if (m_screens().size() == 1) {
            if (Expected<void> placed = place(rootPoint); !placed)
                return placed;
        }
        if (Expected<void> turned = m_portal->turnWheel(clicks); !turned)
            return Error::system(turned.error().message());
        return {};
    }

    Expected<void> movePointer(QPoint rootPoint, QRect) override
    {
        if (m_screens().size() != 1)
            return Error::system(QCoreApplication::translate(
                "lumisnap::RemoteDesktopPoster",
                "The pointer cannot be placed on a desktop with several screens."));
        return place(rootPoint);
    }

    QString consentAdvice() const override
    {
        return QCoreApplication::translate(
            "lumisnap::RemoteDesktopPoster",
            "Auto-Scroll turns the wheel through the desktop's remote desktop service, which asks "
            "first: in its dialog, turn on \"Allow remote interaction\" and choose Share, and the "
            "capture starts. Or turn off Auto-Scroll and scroll yourself: every new frame is captured "
            "as it comes.");
    }

private:
    // Into the bottom-right corner of the one screen, where the compositor holds the pointer
    // however far it is pushed, then back from there onto `rootPoint`.
    Expected<void> place(QPoint rootPoint)
    {
        const QRect screen = m_screens().constFirst();
        const QPointF beyond(4.0 * screen.width(), 4.0 * screen.height());
        if (Expected<void> moved = m_portal->movePointerBy(beyond); !moved)
            return Error::system(moved.error().message());
        if (Expected<void> moved = m_portal->movePointerBy(QPointF(rootPoint - screen.bottomRight())); !moved)
            return Error::system(moved.error().message());
        // GNOME finds the window under a moved pointer on its next frame; a wheel turned before
        // that goes to the window the pointer left.
        QThread::msleep(pointerSettleMs);
        return {};
    }

    QCoro::Task<> ask()
    {
        const QPointer<RemoteDesktopPortal> portal(m_portal.get());
        const Expected<void> answer = co_await m_portal->open(consentDeadline);
        if (!portal)
            co_return;
        m_asking = false;
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto &answered : waiting) {
            if (answered)
                answered(answer);
        }
    }

    std::unique_ptr<RemoteDesktopPortal> m_portal;
    std::function<QList<QRect>()> m_screens;
    std::vector<std::function<void(Expected<void>)>> m_waiting;
    bool m_asking = false;
};

} // namespace

std::unique_ptr<WheelPoster> makeRemoteDesktopPoster(QDBusConnection bus,
                                                     std::function<QList<QRect>()> screens)
{
    return std::make_unique<RemoteDesktopPoster>(std::move(bus), std::move(screens));
}

} // namespace lumisnap
